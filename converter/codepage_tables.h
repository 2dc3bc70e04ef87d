// Constant code-page tables. The data lives in codepage_tables.inc, written by
// tools/gen_codepage_tables.py from the published code pages; do not edit it by hand.
#pragma once

#include <cstdint>

namespace muldo {

// Row 0: identity of 0x00..0x7F; rows 1..5: bytes 0x80..0xFF of WIN, DOS, KOI, MAC, ISO.
extern const char16_t ByteToUnicode[6][128];

// UTF-16 -> cp866 trie over the four nibbles of a unit, most significant first.
// Entry: 0 unmapped; 0xC000|b one byte (b == 0: empty); 0x8000|offset a string of
// ReplacementPool; any other value below 0x4000 a child node number.
constexpr int kUnicodeTrieNodes = 208;
extern const uint16_t UnicodeTrie[kUnicodeTrieNodes][16];
constexpr int kReplacementPoolSize = 650;
extern const char ReplacementPool[kReplacementPoolSize];

// cp866 bytes 0x80..0xFF to WIN, KOI, MAC and ISO (rows in that order).
extern const uint8_t DosToWinTable[128];
extern const uint8_t DosToKoiTable[128];
extern const uint8_t DosToMacTable[128];
extern const uint8_t DosToIsoTable[128];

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
