// Character classes and letter case of code page 1251.
#include "core/cp1251_tables.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace tovik {

namespace {

// Capital and small letter pairs of code page 1251 outside A-Z and А-Я.
constexpr std::pair<uint8_t, uint8_t> kCyrillicPairs[] = {
    {0x80, 0x90},  // Ђ ђ
    {0x81, 0x83},  // Ѓ ѓ
    {0x8A, 0x9A},  // Љ љ
    {0x8C, 0x9C},  // Њ њ
    {0x8D, 0x9D},  // Ќ ќ
    {0x8E, 0x9E},  // Ћ ћ
    {0x8F, 0x9F},  // Џ џ
    {0xA1, 0xA2},  // Ў ў
    {0xA3, 0xBC},  // Ј ј
    {0xA5, 0xB4},  // Ґ ґ
    {0xA8, 0xB8},  // Ё ё
    {0xAA, 0xBA},  // Є є
    {0xAF, 0xBF},  // Ї ї
    {0xB2, 0xB3},  // І і
    {0xBD, 0xBE},  // Ѕ ѕ
};

struct CaseTables {
  std::array<uint8_t, 256> upper{};
  std::array<uint8_t, 256> lower{};
  std::array<bool, 256> isUpper{};
  std::array<bool, 256> isLower{};

  CaseTables() {
    for (int c = 0; c < 256; ++c) upper[c] = lower[c] = static_cast<uint8_t>(c);
    auto pair = [this](int cap, int small) {
      upper[small] = static_cast<uint8_t>(cap);
      lower[cap] = static_cast<uint8_t>(small);
      isUpper[cap] = true;
      isLower[small] = true;
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    for (int c = 0xC0; c <= 0xDF; ++c) pair(c, c + 32);
    for (auto [cap, small] : kCyrillicPairs) pair(cap, small);
  }
};

const CaseTables& Cases() {
  static const CaseTables tables;
  return tables;
}

// Sort weight of one byte, letter case already folded to small letters.
int SortWeight(uint8_t c) {
  if (c >= '0' && c <= '9') return 0x100 + c;
  if (c >= 'a' && c <= 'z') return 0x200 + c;
  if (c >= 0xE0) {  // а..я, with ё between е and ж
    int index = c - 0xE0;
    return 0x300 + (index <= 5 ? index : index + 1);
  }
  if (c == 0xB8) return 0x300 + 6;           // ё
  if (Cases().isLower[c]) return 0x400 + c;  // the other Cyrillic letters
  return c;
}

// Layout of the engine's table block: small letters, flipped case, ten
// class bitmaps of 32 bytes each, then one byte of type bits per character.
constexpr size_t kLowerOffset = 0;
constexpr size_t kFlipOffset = 256;
constexpr size_t kBitsOffset = 512;
constexpr size_t kTypesOffset = 832;
constexpr size_t kTablesLength = 1088;

enum ClassMap : size_t {
  kMapSpace = 0,
  kMapXdigit = 32,
  kMapDigit = 64,
  kMapUpper = 96,
  kMapLower = 128,
  kMapWord = 160,
  kMapGraph = 192,
  kMapPrint = 224,
  kMapPunct = 256,
  kMapCntrl = 288,
};

enum TypeBit : uint8_t {
  kTypeSpace = 0x01,
  kTypeLetter = 0x02,
  kTypeSmallLetter = 0x04,
  kTypeDigit = 0x08,
  kTypeWord = 0x10,
};

struct CharClass {
  bool space = false, xdigit = false, digit = false, upper = false, lower = false;
  bool graph = false, print = false, punct = false, cntrl = false;
};

CharClass Classify(int c) {
  const CaseTables& cases = Cases();
  CharClass k;
  if (c < 0x80) {
    // Whitespace is exactly blank, TAB, LF, CR and form feed; the vertical
    // tab is a plain control character.
    k.space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    k.digit = c >= '0' && c <= '9';
    k.xdigit = k.digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    k.upper = cases.isUpper[c];
    k.lower = cases.isLower[c];
    k.cntrl = c < 0x20 || c == 0x7F;
    k.print = !k.cntrl;
    k.graph = k.print && c != ' ';
    k.punct = k.graph && !k.digit && !k.upper && !k.lower;
  } else if (cases.isUpper[c] || cases.isLower[c]) {
    k.upper = cases.isUpper[c];
    k.lower = cases.isLower[c];
    k.graph = k.print = true;
  } else if (c != 0xA0 && c != 0x98) {
    // Quotation marks, dashes and the other signs of the code page; the
    // no-break space and the one unused code get no class at all.
    k.graph = k.print = k.punct = true;
  }
  return k;
}

std::array<uint8_t, kTablesLength> BuildRegExprTables() {
  uint32_t length = 0;
  pcre2_config(PCRE2_CONFIG_TABLES_LENGTH, &length);
  if (length != kTablesLength)
    throw std::logic_error("regular-expression engine with an unknown table layout");

  const CaseTables& cases = Cases();
  std::array<uint8_t, kTablesLength> t{};
  auto setBit = [&t](size_t map, int c) {
    t[kBitsOffset + map + c / 8] |= static_cast<uint8_t>(1u << (c % 8));
  };
  for (int c = 0; c < 256; ++c) {
    t[kLowerOffset + c] = cases.lower[c];
    t[kFlipOffset + c] = cases.isUpper[c]   ? cases.lower[c]
                         : cases.isLower[c] ? cases.upper[c]
                                            : static_cast<uint8_t>(c);
    CharClass k = Classify(c);
    bool letter = k.upper || k.lower;
    bool word = letter || k.digit || c == '_';
    if (k.space) setBit(kMapSpace, c);
    if (k.xdigit) setBit(kMapXdigit, c);
    if (k.digit) setBit(kMapDigit, c);
    if (k.upper) setBit(kMapUpper, c);
    if (k.lower) setBit(kMapLower, c);
    if (word) setBit(kMapWord, c);
    if (k.graph) setBit(kMapGraph, c);
    if (k.print) setBit(kMapPrint, c);
    if (k.punct) setBit(kMapPunct, c);
    if (k.cntrl) setBit(kMapCntrl, c);
    uint8_t types = 0;
    if (k.space) types |= kTypeSpace;
    if (letter) types |= kTypeLetter;
    if (k.lower) types |= kTypeSmallLetter;
    if (k.digit) types |= kTypeDigit;
    if (word) types |= kTypeWord;
    t[kTypesOffset + c] = types;
  }
  return t;
}

}  // namespace

char Cp1251UpperChar(char c) { return static_cast<char>(Cases().upper[static_cast<uint8_t>(c)]); }

char Cp1251LowerChar(char c) { return static_cast<char>(Cases().lower[static_cast<uint8_t>(c)]); }

std::string Cp1251UpperCase(const std::string& text) {
  std::string result(text);
  for (char& c : result) c = Cp1251UpperChar(c);
  return result;
}

std::string Cp1251LowerCase(const std::string& text) {
  std::string result(text);
  for (char& c : result) c = Cp1251LowerChar(c);
  return result;
}

bool Cp1251IsLetter(char c) {
  uint8_t b = static_cast<uint8_t>(c);
  return Cases().isUpper[b] || Cases().isLower[b];
}

int Cp1251CompareText(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int wa = SortWeight(static_cast<uint8_t>(Cp1251LowerChar(a[i])));
    int wb = SortWeight(static_cast<uint8_t>(Cp1251LowerChar(b[i])));
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

const uint8_t* Cp1251RegExprTables() {
  static const std::array<uint8_t, kTablesLength> tables = BuildRegExprTables();
  return tables.data();
}

}  // namespace tovik
