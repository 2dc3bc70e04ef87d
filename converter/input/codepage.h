// Code pages: byte to UTF-16, UTF-16 to the internal cp866 narrow text,
// cp866 to the output code pages, and the cp866 class tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/codepage_tables.h"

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

// b below 0x80: b itself; else the character of byte b in cp (1..5).
char16_t CharToUnicode(uint8_t b, int cp);
// cp866 form of c (at most 5 bytes, NUL-terminated) in a static buffer the next call overwrites:
// one byte, a replacement string, "" (c is dropped) or "#" (c has no cp866 form).
const char* UnicodeToDos(char16_t c);
// First byte of UnicodeToDos(c); 0 for the empty result.
uint8_t UnicodeToDosChar(char16_t c);
// cp866 byte to the output code page cp; DOS (and any unknown cp) leaves b
// unchanged, but for the narrow text's "§" (0x15), which no output receives as
// a control byte.
uint8_t DosToCodePage(uint8_t b, int cp);
// cp866 byte to code page 1251.
uint8_t DosToWin(uint8_t b);
// b is the no-break space of cp (0xA0 WIN/ISO, 0xFF DOS, 0x9A KOI, 0xCA MAC).
bool IsNbsp(uint8_t b, int cp);

// Codes of the picture fonts. A reader that knows the font of a character
// gives Symbol-font codes as U+F000 + code (the tables fold them as the
// Symbol font draws them). The dingbat fonts draw other shapes at the same
// codes: their bullets (squares, diamonds, arrowheads, check marks) become the
// bullet's look-alike "-", their other pictures "#", never the letter that the
// Symbol font has at that code.
enum SymbolFontKind : int {
  FONTKIND_SYMBOL = 0,     // Symbol, and any font not listed below
  FONTKIND_WINGDINGS = 1,  // Wingdings
  FONTKIND_DINGBATS = 2,   // Monotype Sorts, Zapf Dingbats (one layout)
};
// The kind of a font by its name (upper and lower case alike, without quotes).
int SymbolFontKindOf(std::string_view fontName);
// The unit to keep for code (0..255) of a font of that kind.
char16_t SymbolFontChar(int kind, uint8_t code);
// A unit of text in a font of that kind: a private-use unit U+F020-U+F0FF (the
// form Word and RTF give symbol-font codes in) or, in a dingbat font, a
// plain code 0x21-0xFF, as SymbolFontChar gives it; any other unit unchanged.
char16_t FoldSymbolFontUnit(char16_t unit, int kind);

// Whole-string helpers over the functions above.
// UTF-16 text to bytes of cp (WIN, DOS, KOI, MAC, ISO): each unit through
// UnicodeToDos, then each byte through DosToCodePage. Muldo's console texts in
// the CP866 / KOI8-R / CP1251 / ISO-8859-5 terminal codesets are made this way.
std::string UnicodeToCodePage(std::u16string_view text, int cp);
// cp866 bytes to bytes of cp, byte by byte through DosToCodePage.
std::string DosTextToCodePage(std::string_view dosText, int cp);
// Bytes of cp (1..5) to UTF-16, byte by byte through CharToUnicode.
std::u16string CodePageToUnicode(std::string_view bytes, int cp);

// The cp866 class tables (256 entries, indexed by a cp866 byte) are declared
// in codepage_tables.h: CharClass, CaseClass, ScriptCase, FoldTable.

}  // namespace muldo
