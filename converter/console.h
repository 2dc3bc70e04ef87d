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
