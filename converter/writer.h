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
};

// Writes count line ends.
void WriteEol(OutputStream& out, long long count);

// The input path with its extension replaced by ".txt", or ".txt" appended
// when the name has none.
std::string OutputPathFor(const std::string& inputPath);

// The backup rule, run before the output is opened: when file output would
// overwrite the input itself and deleteBak is off, an older "<input>.bak" is
// deleted and the input is moved to that name (BakPath). False when the input
// would be overwritten but could not be moved away; the output must then not
// be written.
bool ApplyBackupRule(const std::string& inputPath, const std::string& outputPath);

// Writes the main Document's paragraphs with their empty lines and footnotes.
void WriteParagraphs(OutputStream& out, Document& doc);

}  // namespace muldo
