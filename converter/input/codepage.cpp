// Code-page conversion over the constant tables of codepage_tables.inc.
#include "input/codepage.h"

#include <initializer_list>
#include <utility>

namespace muldo {

#include "input/codepage_tables.inc"

namespace {

// Trie entries: 0 unmapped, 0xC000|byte, 0x8000|pool offset, else a child node.
constexpr uint16_t kByteLeaf = 0xC000;
constexpr uint16_t kStringLeaf = 0x8000;
constexpr uint16_t kChildLimit = 0x4000;

char DosResult[8];

}  // namespace

char16_t CharToUnicode(uint8_t b, int cp) {
  if (b < 0x80) return b;
  if (cp < WIN || cp > ISO) return b;
  return ByteToUnicode[cp][b - 0x80];
}

const char* UnicodeToDos(char16_t c) {
  uint16_t entry = UnicodeTrie[0][c >> 12];
  int shift = 8;
  while (entry != 0 && entry < kChildLimit && shift >= 0) {
    if (entry >= kUnicodeTrieNodes) {
      entry = 0;
      break;
    }
    entry = UnicodeTrie[entry][(c >> shift) & 15];
    shift -= 4;
  }
  if ((entry & kByteLeaf) == kByteLeaf) {
    DosResult[0] = static_cast<char>(entry & 0xFF);
    DosResult[1] = 0;
    return DosResult;
  }
  if ((entry & kByteLeaf) == kStringLeaf) {
    int offset = entry & 0xFFF;
    if (offset < kReplacementPoolSize) {
      int i = 0;
      // Pool strings are at most five bytes; the bound keeps a bad table from overrunning.
      while (i < 5 && offset + i < kReplacementPoolSize && ReplacementPool[offset + i]) {
        DosResult[i] = ReplacementPool[offset + i];
        ++i;
      }
      DosResult[i] = 0;
      return DosResult;
    }
  }
  DosResult[0] = '#';
  DosResult[1] = 0;
  return DosResult;
}

uint8_t UnicodeToDosChar(char16_t c) { return static_cast<uint8_t>(UnicodeToDos(c)[0]); }

uint8_t DosToCodePage(uint8_t b, int cp) {
  // "§" is the one printable character the narrow text holds as a control byte.
  if (b == kDosSectionSign) return cp >= WIN && cp <= ISO ? DosSectionSignOut[cp] : b;
  if (b < 0x80) return b;
  switch (cp) {
    case WIN: return DosToWinTable[b - 0x80];
    case KOI: return DosToKoiTable[b - 0x80];
    case MAC: return DosToMacTable[b - 0x80];
    case ISO: return DosToIsoTable[b - 0x80];
    default: return b;
  }
}

uint8_t DosToWin(uint8_t b) { return DosToCodePage(b, WIN); }

bool IsNbsp(uint8_t b, int cp) {
  switch (cp) {
    case WIN:
    case ISO: return b == 0xA0;
    case DOS: return b == 0xFF;
    case KOI: return b == 0x9A;
    case MAC: return b == 0xCA;
    default: return false;
  }
}

namespace {

// Bullet shapes of the dingbat fonts by code, one bit per code.
struct BulletCodes {
  constexpr BulletCodes(std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto& [first, last] : ranges)
      for (int c = first; c <= last; ++c) bits[c >> 6] |= uint64_t{1} << (c & 63);
  }
  bool Has(uint8_t code) const { return (bits[code >> 6] >> (code & 63)) & 1; }
  uint64_t bits[4] = {};
};

// Wingdings: ● ❍ ■ □ ◻ ❑ ❒ ⬧ ⧫ ◆ ❖ ⬥ ⌧ (0x6C-0x78), · • ▪ ○ ⭕ ◯ ◉ ◎ ◉ ▪ ◻ (0x9E-0xA8),
// ✦ ★ (0xAA-0xAB), the arrowheads and arrows 0xD8-0xF0, ✗ ✘ ✓ ✔ ☒ ☑ (0xFB-0xFE).
constexpr BulletCodes kWingdingsBullets = {
    {0x6C, 0x78}, {0x9E, 0xA8}, {0xAA, 0xAB}, {0xD8, 0xF0}, {0xFB, 0xFE}};
// Monotype Sorts and Zapf Dingbats: ✓ ✔ ✕ ✖ ✗ ✘ (0x33-0x38), the stars 0x48-0x5F,
// ● ❍ ■ ❏ ❐ ❑ ❒ ▲ ▼ ◆ ❖ ◗ (0x6C-0x77), ♣ ♦ ♥ ♠ (0xA8-0xAB), the arrows 0xD4-0xFE.
constexpr BulletCodes kDingbatsBullets = {
    {0x33, 0x38}, {0x48, 0x5F}, {0x6C, 0x77}, {0xA8, 0xAB}, {0xD4, 0xFE}};

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

int SymbolFontKindOf(std::string_view fontName) {
  if (SameNameNoCase(fontName, "Wingdings")) return FONTKIND_WINGDINGS;
  for (std::string_view name :
       {"Monotype Sorts", "Zapf Dingbats", "ZapfDingbats", "ITC Zapf Dingbats", "Dingbats"})
    if (SameNameNoCase(fontName, name)) return FONTKIND_DINGBATS;
  return FONTKIND_SYMBOL;
}

char16_t SymbolFontChar(int kind, uint8_t code) {
  // Code 0x20 of a dingbat font is its blank (LibreOffice writes the blanks
  // of such text as U+F020): the no-break space, as the Symbol font's blank
  // and Webdings' give.
  if (kind != FONTKIND_SYMBOL && code == 0x20) return 0x00A0;
  switch (kind) {
    case FONTKIND_WINGDINGS: return kWingdingsBullets.Has(code) ? u'-' : u'#';
    case FONTKIND_DINGBATS: return kDingbatsBullets.Has(code) ? u'-' : u'#';
    default: return static_cast<char16_t>(0xF000 + code);
  }
}

char16_t FoldSymbolFontUnit(char16_t unit, int kind) {
  if (kind == FONTKIND_SYMBOL) return unit;
  if (unit >= 0xF020 && unit <= 0xF0FF) return SymbolFontChar(kind, static_cast<uint8_t>(unit & 0xFF));
  if (unit > 0x20 && unit <= 0xFF) return SymbolFontChar(kind, static_cast<uint8_t>(unit));
  return unit;
}

std::string UnicodeToCodePage(std::u16string_view text, int cp) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    for (const char* p = UnicodeToDos(c); *p; ++p)
      out += static_cast<char>(DosToCodePage(static_cast<uint8_t>(*p), cp));
  }
  return out;
}

std::string DosTextToCodePage(std::string_view dosText, int cp) {
  std::string out(dosText);
  for (char& ch : out) ch = static_cast<char>(DosToCodePage(static_cast<uint8_t>(ch), cp));
  return out;
}

std::u16string CodePageToUnicode(std::string_view bytes, int cp) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char ch : bytes) out += CharToUnicode(static_cast<uint8_t>(ch), cp);
  return out;
}

}  // namespace muldo
