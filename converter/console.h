// Console output: texts are kept as UTF-8 in the source and converted to the
// terminal's character set when they are written; book text goes out as the
// bytes of the output code page.
#pragma once

#include <string>
#include <string_view>

namespace muldo {

// Console character sets: 0 is UTF-8, the others are CodePage indexes.
constexpr int kConsoleUtf8 = 0;

// Reads the terminal's character set from the locale (LC_CTYPE).
void ConsoleInit();

// Gives each of the standard descriptors 0, 1 and 2 that is closed a
// read-only /dev/null, so that no file opened later takes its number and
// every write to a closed standard output fails (and is reported).
void GuardStandardFiles();
int ConsoleCodeSet();
void SetConsoleCodeSet(int codeSet);

// The console character set that a locale codeset name stands for; UTF-8 for
// names it does not know.
int ConsoleCodeSetFromName(std::string_view codeset);

// A UTF-8 text in the given console character set. Characters the set lacks
// become what the code-page tables give for them.
std::string ConsoleEncode(std::string_view utf8, int codeSet);

// A file-system path made fit for one console line: control characters
// (a line feed in a file name among them) are shown as "?".
std::string ConsolePathText(std::string_view path);

// Writes a console text (UTF-8) in the terminal's character set to standard output.
void ConsoleWrite(std::string_view utf8);
// Writes bytes to standard output as they are.
void ConsoleWriteRaw(std::string_view bytes);
void ConsoleFlush();

// Standard output that cannot be written: the first failure (errno) is
// reported on standard error at once, and nothing more is written to
// standard output for the rest of the run, so no text reaches it with a
// hole in it. The writes above call it themselves; the writer of the book
// text calls it for its own writes to standard output.
void ConsoleOutputFailed(int error);
// The errno of that first failure; 0 while every console write went through.
int ConsoleError();

// Why a write or a file operation failed, for the errno values a user
// meets, in Russian.
std::string FailureReason(int error);

// A console text already encoded for the terminal, for the interruption
// handler, which may not allocate.
struct PreparedText {
  char bytes[256];
  int length = 0;
};
PreparedText PrepareConsoleText(std::string_view utf8);
// Async-signal-safe: writes straight to the standard output descriptor.
void ConsoleWritePrepared(const PreparedText& text);

}  // namespace muldo
