// Constant code-page tables. The data lives in codepage_tables.inc, written by
// tools/gen_codepage_tables.py from the published code pages; do not edit it by hand.
#pragma once

#include <cstdint>

namespace muldo {

// Row 0: identity of 0x00..0x7F; rows 1..5: bytes 0x80..0xFF of WIN, DOS, KOI, MAC, ISO.
extern const char16_t ByteToUnicode[6][128];

// The UTF-16 -> cp866 trie and its string pool are private to codepage.cpp.

// cp866 bytes 0x80..0xFF to WIN, KOI, MAC and ISO (rows in that order).
extern const uint8_t DosToWinTable[128];
extern const uint8_t DosToKoiTable[128];
extern const uint8_t DosToMacTable[128];
extern const uint8_t DosToIsoTable[128];

// The narrow text's "§" (byte 0x15, its glyph in the DOS screen font) and its
// byte in each output code page by CodePage index: the code page's own "§",
// or "S" where it has none.
constexpr uint8_t kDosSectionSign = 0x15;
extern const uint8_t DosSectionSignOut[6];

// cp866 class tables.
// CharClass: '*' NUL, 'C' control, '1' digit, 'Z' punctuation and symbols,
//   'G' box drawing, 'X' letter with a look-alike in the other script,
//   'A' other Latin letter, 'R' other Cyrillic letter.
extern const uint8_t CharClass[256];
// CaseClass: 'A' capital, 'a' small letter (either script), '-' else.
extern const uint8_t CaseClass[256];
// ScriptCase: 'A'/'a' Latin, 'R'/'r' Cyrillic capital/small, '-' else.
extern const uint8_t ScriptCase[256];
// FoldTable: case- and script-blind comparison key of a byte ('*' for non-word bytes).
extern const uint8_t FoldTable[256];

}  // namespace muldo
