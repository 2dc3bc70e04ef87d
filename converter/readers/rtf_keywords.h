// The RTF control words the reader knows: one sorted table and an index of
// its rows by the first byte of the keyword.
#pragma once

#include <cstdint>
#include <string_view>

namespace muldo {

enum RtfKeywordKind : uint8_t {
  KWD_CHAR = 0,         // stands for one Windows-1251 character, whatever the document's code page
  KWD_DESTINATION = 1,  // opens a destination whose text is dropped
  KWD_PROPERTY = 2,     // sets a property (index: RtfPropertyNumber)
  KWD_SPECIAL = 3,      // needs handling of its own (index: RtfSpecialNumber)
};

// Property numbers, the rows of the property table.
enum RtfPropertyNumber : int {
  IPROP_BOLD = 0,
  IPROP_ITALIC = 1,
  IPROP_UNDERLINE = 2,
  IPROP_EXPNDTW = 3,
  IPROP_LEFT_IND = 4,
  IPROP_RIGHT_IND = 5,
  IPROP_FIRST_IND = 6,
  IPROP_SPACE_AFTER = 7,
  IPROP_SPACE_BEFORE = 8,
  IPROP_COLS = 9,
  IPROP_PGNX = 10,
  IPROP_PGNY = 11,
  IPROP_XA_PAGE = 12,
  IPROP_YA_PAGE = 13,
  IPROP_XA_LEFT = 14,
  IPROP_XA_RIGHT = 15,
  IPROP_YA_TOP = 16,
  IPROP_YA_BOTTOM = 17,
  IPROP_PGN_START = 18,
  IPROP_SBK = 19,
  IPROP_PGN_FORMAT = 20,
  IPROP_FACING_P = 21,
  IPROP_LANDSCAPE = 22,
  IPROP_JUST = 23,
  IPROP_PARD = 24,
  IPROP_PLAIN = 25,
  IPROP_SECTD = 26,
  IPROP_CELL = 27,
  IPROP_FOOTNOTE = 28,
  IPROP_PICT = 29,
  IPROP_UC = 30,
  IPROP_COUNT = 31,
};

// Special keyword numbers.
enum RtfSpecialNumber : int {
  IPFN_BIN = 0,
  IPFN_HEX = 1,
  IPFN_SKIP_DEST = 2,
  IPFN_UNICODE = 3,
  IPFN_FLDINST = 4,
  IPFN_ANSICPG = 5,          // the document's code page
  IPFN_CPG = 6,              // a font's code page (font table)
  IPFN_DEFF = 7,             // the default font
  IPFN_FONT = 8,             // a font: in the font table the entry, in the text the current font
  IPFN_FCHARSET = 9,         // a font's character set (font table)
  IPFN_NESTROW = 10,         // the end of a row of a table inside a table cell
  IPFN_NESTTABLEPROPS = 11,  // the row properties of such a table: read, they hold its \nestrow
  IPFN_FONTTBL = 12,         // the font table: dropped as text, read for the fonts' code pages
  IPFN_CHARSTYLE = 13,       // a character style: known, so that \* before it drops nothing
};

struct RtfKeyword {
  std::string_view keyword;  // case matters
  int32_t defaultValue;
  uint8_t useDefault;  // the default even when the word carries a number
  RtfKeywordKind kind;
  int index;  // character code, property number or special number
};

// The table, in ascending byte order of the keywords.
extern const RtfKeyword RtfKeywordTable[];
extern const int kRtfKeywordCount;

// The row of keyword, or nullptr. Only the rows that begin with the keyword's
// first byte are searched, by halving.
const RtfKeyword* FindRtfKeyword(std::string_view keyword);

}  // namespace muldo
