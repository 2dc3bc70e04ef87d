// The RTF control words the reader knows, sorted for the lookup.
#include "readers/rtf_keywords.h"

#include <cstddef>

namespace muldo {

// Ascending byte order of the keyword: FindRtfKeyword relies on it.
const RtfKeyword RtfKeywordTable[] = {
    {"\n", 0, 0, KWD_CHAR, 13},
    {"\r", 0, 0, KWD_CHAR, 13},
    {"'", 0, 0, KWD_SPECIAL, 1},
    {"*", 0, 0, KWD_SPECIAL, 2},
    {"\\", 0, 0, KWD_CHAR, 92},
    {"_", 0, 0, KWD_CHAR, 30},
    {"ansicpg", 0, 0, KWD_SPECIAL, 5},
    {"author", 0, 0, KWD_DESTINATION, 1},
    {"b", 1, 0, KWD_PROPERTY, 0},
    {"bin", 0, 0, KWD_SPECIAL, 0},
    {"bullet", 0, 0, KWD_CHAR, 149},
    {"buptim", 0, 0, KWD_DESTINATION, 1},
    {"cell", 0, 1, KWD_PROPERTY, 27},
    {"colortbl", 0, 0, KWD_DESTINATION, 1},
    {"cols", 1, 0, KWD_PROPERTY, 9},
    {"comment", 0, 0, KWD_DESTINATION, 1},
    {"cpg", 0, 0, KWD_SPECIAL, 6},
    {"creatim", 0, 0, KWD_DESTINATION, 1},
    {"cs", 0, 0, KWD_SPECIAL, 13},
    {"deff", 0, 0, KWD_SPECIAL, 7},
    {"doccomm", 0, 0, KWD_DESTINATION, 1},
    {"emdash", 0, 0, KWD_CHAR, 151},
    {"emspace", 0, 0, KWD_CHAR, 32},
    {"endash", 0, 0, KWD_CHAR, 150},
    {"enspace", 0, 0, KWD_CHAR, 32},
    {"expndtw", 0, 0, KWD_PROPERTY, 3},
    {"f", 0, 0, KWD_SPECIAL, 8},
    {"facingp", 1, 1, KWD_PROPERTY, 21},
    {"fcharset", 0, 0, KWD_SPECIAL, 9},
    {"fi", 0, 0, KWD_PROPERTY, 6},
    {"fldinst", 0, 0, KWD_SPECIAL, 4},
    {"fonttbl", 0, 0, KWD_SPECIAL, 12},
    {"footer", 0, 0, KWD_DESTINATION, 1},
    {"footerf", 0, 0, KWD_DESTINATION, 1},
    {"footerl", 0, 0, KWD_DESTINATION, 1},
    {"footerr", 0, 0, KWD_DESTINATION, 1},
    {"footnote", 0, 1, KWD_PROPERTY, 28},
    {"ftncn", 0, 0, KWD_DESTINATION, 1},
    {"ftnsep", 0, 0, KWD_DESTINATION, 1},
    {"ftnsepc", 0, 0, KWD_DESTINATION, 1},
    {"header", 0, 0, KWD_DESTINATION, 1},
    {"headerf", 0, 0, KWD_DESTINATION, 1},
    {"headerl", 0, 0, KWD_DESTINATION, 1},
    {"headerr", 0, 0, KWD_DESTINATION, 1},
    {"i", 1, 0, KWD_PROPERTY, 1},
    {"info", 0, 0, KWD_DESTINATION, 1},
    {"keywords", 0, 0, KWD_DESTINATION, 1},
    {"landscape", 1, 1, KWD_PROPERTY, 22},
    {"ldblquote", 0, 0, KWD_CHAR, 171},
    {"li", 0, 0, KWD_PROPERTY, 4},
    {"line", 0, 0, KWD_CHAR, 13},
    {"lquote", 0, 0, KWD_CHAR, 145},
    {"margb", 1440, 0, KWD_PROPERTY, 17},
    {"margl", 1800, 0, KWD_PROPERTY, 14},
    {"margr", 1800, 0, KWD_PROPERTY, 15},
    {"margt", 1440, 0, KWD_PROPERTY, 16},
    {"nestcell", 0, 1, KWD_PROPERTY, 27},
    {"nestrow", 0, 0, KWD_SPECIAL, 10},
    {"nesttableprops", 0, 0, KWD_SPECIAL, 11},
    {"nonesttables", 0, 0, KWD_DESTINATION, 1},
    {"operator", 0, 0, KWD_DESTINATION, 1},
    {"paperh", 15480, 0, KWD_PROPERTY, 13},
    {"paperw", 12240, 0, KWD_PROPERTY, 12},
    {"par", 0, 0, KWD_CHAR, 13},
    {"pard", 0, 1, KWD_PROPERTY, 24},
    {"pgndec", 0, 1, KWD_PROPERTY, 20},
    {"pgnlcltr", 4, 1, KWD_PROPERTY, 20},
    {"pgnlcrm", 2, 1, KWD_PROPERTY, 20},
    {"pgnstart", 1, 1, KWD_PROPERTY, 18},
    {"pgnucltr", 3, 1, KWD_PROPERTY, 20},
    {"pgnucrm", 1, 1, KWD_PROPERTY, 20},
    {"pgnx", 0, 0, KWD_PROPERTY, 10},
    {"pgny", 0, 0, KWD_PROPERTY, 11},
    {"pict", 0, 1, KWD_PROPERTY, 29},
    {"plain", 0, 1, KWD_PROPERTY, 25},
    {"printim", 0, 0, KWD_DESTINATION, 1},
    {"private1", 0, 0, KWD_DESTINATION, 1},
    {"qc", 2, 1, KWD_PROPERTY, 23},
    {"qj", 3, 1, KWD_PROPERTY, 23},
    {"ql", 0, 1, KWD_PROPERTY, 23},
    {"qr", 1, 1, KWD_PROPERTY, 23},
    {"rdblquote", 0, 0, KWD_CHAR, 187},
    {"revtim", 0, 0, KWD_DESTINATION, 1},
    {"ri", 0, 0, KWD_PROPERTY, 5},
    {"row", 0, 0, KWD_CHAR, 13},
    {"rquote", 0, 0, KWD_CHAR, 146},
    {"rxe", 0, 0, KWD_DESTINATION, 1},
    {"sa", 0, 0, KWD_PROPERTY, 7},
    {"sb", 0, 0, KWD_PROPERTY, 8},
    {"sbkcol", 1, 1, KWD_PROPERTY, 19},
    {"sbkeven", 2, 1, KWD_PROPERTY, 19},
    {"sbknone", 0, 1, KWD_PROPERTY, 19},
    {"sbkodd", 3, 1, KWD_PROPERTY, 19},
    {"sbkpage", 4, 1, KWD_PROPERTY, 19},
    {"sectd", 0, 1, KWD_PROPERTY, 26},
    {"stylesheet", 0, 0, KWD_DESTINATION, 1},
    {"subject", 0, 0, KWD_DESTINATION, 1},
    {"tab", 0, 0, KWD_CHAR, 9},
    {"tc", 0, 0, KWD_DESTINATION, 1},
    {"title", 0, 0, KWD_DESTINATION, 1},
    {"txe", 0, 0, KWD_DESTINATION, 1},
    {"u", 0, 0, KWD_SPECIAL, 3},
    {"uc", 1, 0, KWD_PROPERTY, 30},
    {"ul", 1, 0, KWD_PROPERTY, 2},
    {"xe", 0, 0, KWD_DESTINATION, 1},
    {"{", 0, 0, KWD_CHAR, 123},
    {"}", 0, 0, KWD_CHAR, 125},
    {"~", 0, 0, KWD_CHAR, 160},
};

// Taken from the array, so a new row needs no count to be adjusted. Row numbers are kept as
// int16_t in RtfKeywordIndex, which limits the table to 32768 rows.
const int kRtfKeywordCount = static_cast<int>(sizeof RtfKeywordTable / sizeof RtfKeywordTable[0]);

namespace {

// Gives -1, 0 or 1 in the order the table is sorted by. When one word is the beginning of the
// other, the shorter comes first: "footer" and "footerf" agree in six bytes, so the size decides
// and the result is -1.
int CompareBytes(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, because with a signed char bytes from 128 up would sort before the
    // letters.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// First and last row of the keywords that begin with each byte; -1 when none does.
struct RtfKeywordIndex {
  // Finds the groups in one pass, which needs all rows with the same first byte to stand together.
  // If they were split into two runs, the later run would overwrite first and the earlier rows
  // could no longer be found.
  RtfKeywordIndex() {
    // The arrays have no initial values of their own; -1 marks a byte that starts no keyword.
    for (int b = 0; b < 256; ++b) first[b] = last[b] = -1;
    int current = -1;
    for (int row = 0; row < kRtfKeywordCount; ++row) {
      const int b = static_cast<unsigned char>(RtfKeywordTable[row].keyword[0]);
      if (b != current) {
        // A group ends where the next one begins. "ansicpg" and "author" are rows 6 and 7; at row
        // 8, "b", the entry for 'a' is closed with last = 7.
        if (current >= 0) last[current] = static_cast<int16_t>(row - 1);
        first[b] = static_cast<int16_t>(row);
        current = b;
      }
    }
    // The final group has no successor to close it in the loop, so it is closed here.
    if (current >= 0) last[current] = static_cast<int16_t>(kRtfKeywordCount - 1);
  }
  int16_t first[256];
  int16_t last[256];
};

// Built on the first call and then reused; the language guarantees that this happens once, even
// with several threads.
const RtfKeywordIndex& KeywordIndex() {
  static const RtfKeywordIndex index;
  return index;
}

}  // namespace

// An exact, case-sensitive binary search within the group of the first byte. For "cpg" the group
// is rows 12 to 18: row 15 "comment" is smaller, row 17 "creatim" greater, row 16 matches. The
// result points into the static table, so it stays valid and is not the caller's to free.
const RtfKeyword* FindRtfKeyword(std::string_view keyword) {
  // An empty view has no first byte to read.
  if (keyword.empty()) return nullptr;
  const RtfKeywordIndex& index = KeywordIndex();
  const int b = static_cast<unsigned char>(keyword[0]);
  int low = index.first[b];
  int high = index.last[b];
  // Without this test low and high would both be -1 and the loop would read the row before the
  // table.
  if (low < 0) return nullptr;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int order = CompareBytes(keyword, RtfKeywordTable[middle].keyword);
    if (order == 0) return &RtfKeywordTable[middle];
    if (order < 0) {
      // Leaving out the middle row in both branches shrinks the range each time, so the loop ends.
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  // The range ran empty: "colour" is tried against rows 15, 13 and 14, after which low is 14 and
  // high is 13.
  return nullptr;
}

}  // namespace muldo
