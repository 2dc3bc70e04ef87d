// The writer: output names, the backup rule, line ends and the paragraph
// writer with footnotes and the empty-line limit.
#pragma once

#include <cstdio>
#include <string>

namespace muldo {

struct Document;

// Where the text goes: a file (line ends by eolMode) or the console (line feeds).
struct OutputStream {
  std::FILE* file = nullptr;
  bool console = false;
  // The errno of the first write that failed, 0 while every write went
  // through; once set, nothing more is written.
  int error = 0;
};

// Writes count line ends.
void WriteEol(OutputStream& out, long long count);

// The input path with its extension replaced by ".txt", or ".txt" appended
// when the name has none.
std::string OutputPathFor(const std::string& inputPath);

// The backup rule, run once the whole output stands written under its
// temporary name: with file output and deleteBak off, a file that the output
// would replace (the input itself, an earlier output, another book of that
// name) is kept as its backup (BakPath): "<input>.bak" for the input,
// "<output>.bak" for another file, after an older file of that name is
// deleted. The file keeps its own name too where the file system allows a
// second name, so that the output replaces it in one step. False, with errno
// set, when no backup could be made; the output must then not be put in place.
bool ApplyBackupRule(const std::string& inputPath, const std::string& outputPath);

// Whether OutputFile writes into a file without a name (O_TMPFILE) where the
// file system has them; false makes it use a named file as it does where
// they are missing (for the tests of that way).
extern bool AllowUnnamedOutput;

// For the clean-up of a second stop request, which may not allocate:
// removes the named temporary file of the output being written, if there is
// one. Async-signal-safe.
void DiscardOutputAtOnce();

// The output file of one input. The text is written to a temporary file in
// the output's folder: one without a name where the file system has them
// (a run killed while writing leaves nothing behind), else "~muldo-XXXXXX";
// Commit checks that every byte reached the disk, makes the backup and only
// then puts the file in place under the output name. A file that is not
// committed is removed, so a failed or interrupted run leaves the input and
// any earlier output as they were.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file beside outputPath, the output of inputPath;
  // false (error() set) when it cannot be created.
  bool Open(const std::string& outputPath, const std::string& inputPath);
  OutputStream& stream() { return stream_; }
  // Flushes, syncs and closes the file, applies the backup rule for
  // inputPath and renames the file to the output name. False (error() set,
  // the temporary file removed, the input in its place) on any failure.
  bool Commit(const std::string& inputPath);
  // The errno of the failure.
  int error() const { return error_; }

 private:
  void Discard();

  OutputStream stream_;
  std::string target_;
  std::string folder_;     // the target's folder with its "/", or empty
  std::string temporary_;  // the named temporary file, if one is used
  bool unnamed_ = false;   // the file has no name until Commit
  int error_ = 0;
};

// The console message for an output that could not be written: its path and
// the reason for errno, each on the error line.
std::string OutputFailureMessage(const std::string& outputPath, int error);

// Writes the main Document's paragraphs with their empty lines and footnotes.
void WriteParagraphs(OutputStream& out, Document& doc);

}  // namespace muldo
