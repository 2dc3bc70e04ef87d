// Helpers shared by the converter's test programs: running the built muldo
// (or any program) and collecting its output, code-page conversion through
// iconv, lines, and whole files and temporary folders (over the test_files
// library that Tovik's tests share).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace testsupport {

// ---- files and folders ----

using test_files::ReadFile;
using test_files::WriteFile;

// An empty folder "<prefix>_<pid>" (with perTest "<prefix>_<pid>_<test name>")
// under the system's temporary folder; whatever stood there is removed first.
std::filesystem::path FreshTempDir(const std::string& prefix, bool perTest = false);

// How many files and folders stand anywhere below folder.
std::size_t EntriesBelow(const std::filesystem::path& folder);

// A FreshTempDir that is removed again with the object.
class ScopedTempDir : public test_files::TempFolder {
 public:
  explicit ScopedTempDir(const std::string& prefix, bool perTest = false);
};

// ---- text ----

enum class FinalLine {
  kAlways,          // the piece after the last line feed is a line, even when empty
  kOnlyIfNotEmpty,  // as std::getline reads them: a final line feed adds no empty line
};
// The lines of text, split at each line feed.
std::vector<std::string> SplitLines(const std::string& text, FinalLine finalLine = FinalLine::kAlways);

enum class BadInput {
  kStop,      // the conversion ends at the first byte it cannot convert
  kSkipByte,  // such a byte is left out and the conversion goes on
};
// text converted from one iconv character set to another; empty when iconv
// does not know one of the names.
std::string ConvertText(const std::string& text, const char* to, const char* from,
                        BadInput badInput = BadInput::kStop);

// UTF-8 to UTF-16 and back, by hand, for the Basic Multilingual Plane: a
// character beyond it becomes "#"; a sequence cut short at the end is taken
// as far as it goes.
std::u16string Utf8ToUtf16(const std::string& utf8);
std::string Utf16ToUtf8(const std::u16string& text);

// The words of a UTF-8 text made of Russian letters only, in order.
std::vector<std::u16string> RussianWords(const std::string& utf8);

// ---- programs ----

// The built muldo.
const std::string& MuldoPath();

// "LC_ALL=C.UTF-8" and the given PATH: what muldo gets from the maker.
std::vector<std::string> MuldoEnvironment(const std::string& path = "/usr/bin:/bin");
// This process's environment as it stands.
std::vector<std::string> InheritedEnvironment();
// This process's environment with its locale replaced by "LC_ALL=C.UTF-8".
std::vector<std::string> InheritedEnvironmentInUtf8();

struct RunOptions {
  std::string cwd;                                            // empty: this process's folder
  std::vector<std::string> environment = MuldoEnvironment();  // the child's whole environment
  bool discardStderr = false;                                 // else the child writes to our standard error
  int pipeSize = 0;                                           // the output pipe's capacity; 0: the system's
  std::string stdoutFile = {};  // when set, standard output is this file (opened for writing), not the pipe
  bool closeStdout = false;     // the child starts with standard output closed
  std::string stderrFile = {};  // when set, standard error goes to this file (created anew)
};

// A run in folder cwd with this process's environment in UTF-8 and standard
// error discarded.
RunOptions InheritedUtf8RunIn(const std::string& cwd);

// A started program whose standard output is read from out; its standard
// input is /dev/null.
struct StartedProgram {
  pid_t pid = -1;
  int out = -1;
};
// Starts argv[0] (a path, no search) with argv; false (and a test failure)
// when it cannot be started.
bool StartProgram(const std::vector<std::string>& argv, const RunOptions& options, StartedProgram* program);
// Appends what is left of the program's output to out and closes the pipe.
void ReadRest(StartedProgram& program, std::string& out);
// Waits for the program to end: its exit code, or -100 - signal when a
// signal ended it.
int WaitForExit(StartedProgram& program);

struct RunResult {
  std::string out;    // standard output
  int exitCode = -1;  // see WaitForExit; -1 when the program did not start
};
// Runs argv[0] with argv to its end.
RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {});
// Runs the built muldo with args.
RunResult RunMuldo(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace testsupport
