// Code pages: byte to UTF-16, UTF-16 to the internal cp866 narrow text,
// cp866 to the output code pages, and the cp866 class tables.
#pragma once

#include <cstdint>

namespace muldo {

enum CodePage : int {
  CP_AUTO = 0,
  WIN = 1,
  DOS = 2,
  KOI = 3,
  MAC = 4,
  ISO = 5,
};

// Console tag letters by CodePage index.
constexpr const char* kCodePageLetters = "?WDKMI";

char16_t CharToUnicode(uint8_t b, int cp);
// cp866 form of c (at most 5 bytes, NUL-terminated) in a static buffer the next call overwrites.
const char* UnicodeToDos(char16_t c);
// First byte of UnicodeToDos(c); 0 for the empty result.
uint8_t UnicodeToDosChar(char16_t c);
uint8_t DosToCodePage(uint8_t b, int cp);
uint8_t DosToWin(uint8_t b);
bool IsNbsp(uint8_t b, int cp);

// The class tables (CharClass, CaseClass, ScriptCase, FoldTable) are declared
// in codepage_tables.h by the code-page module.

}  // namespace muldo
