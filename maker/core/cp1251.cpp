// Conversion between code page 1251 and UTF-16, and between UTF-16 and UTF-8.
#include "core/cp1251.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace tovik {

namespace {

// UTF-16 units of the bytes 0x80 to 0xFF (0x98 is unassigned and stands for
// U+0098, so that every byte survives a round trip).
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// The inverse of kHighHalf, built once on first use. It holds no ASCII, so callers handle values
// below 0x80 themselves.
const std::unordered_map<char16_t, char>& ReverseTable() {
  static const std::unordered_map<char16_t, char> table = [] {
    std::unordered_map<char16_t, char> t;
    for (int i = 0; i < 128; ++i) t.emplace(kHighHalf[i], static_cast<char>(0x80 + i));
    return t;
  }();
  return table;
}

// Gives one byte for any code point: U+0416 is entry 70 of kHighHalf and so becomes 0x80 + 70 =
// 0xC6. The 0xFFFF test comes before the cast, which would otherwise cut a larger value down to an
// unrelated character.
char ToCp1251(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c <= 0xFFFF) {
    const auto& table = ReverseTable();
    auto it = table.find(static_cast<char16_t>(c));
    if (it != table.end()) return it->second;
  }
  return '?';
}

// The tables of the folded conversion (tools/gen_cp1251_fold.py).
struct TCodeRange {
  // Both ends belong to the range.
  char32_t First, Last;
};
struct TComposition {
  uint8_t Base;
  char16_t Mark;
  uint8_t Letter;
};
struct TLookAlike {
  char32_t Code;
  const char* Text;
};

#include "core/cp1251_fold.inc"

// The ranges must be sorted and must not overlap. The search finds the first range starting after
// c, so only the one before it can hold c. With ranges 10-20 and 30-40, the value 25 stops at 30,
// steps back to 10-20 and fails, as 25 > 20.
bool IsDropped(char32_t c) {
  const auto* end = std::end(kDroppedCharacters);
  const auto* it =
      std::upper_bound(std::begin(kDroppedCharacters), end, c,
                       [](char32_t value, const TCodeRange& range) { return value < range.First; });
  return it != std::begin(kDroppedCharacters) && c <= (it - 1)->Last;
}

// Needs kLookAlikes sorted by Code. Null means there is no entry, which the caller treats
// differently from an empty text.
const char* LookAlike(char32_t c) {
  const auto* end = std::end(kLookAlikes);
  const auto* it =
      std::lower_bound(std::begin(kLookAlikes), end, c,
                       [](const TLookAlike& entry, char32_t value) { return entry.Code < value; });
  return it != end && it->Code == c ? it->Text : nullptr;
}

// The letter that `base` (a byte of the code page) and a combining mark
// make together, or 0.
uint8_t Composed(uint8_t base, char32_t mark) {
  for (const TComposition& c : kCompositions)
    if (c.Base == base && c.Mark == mark) return c.Letter;
  return 0;
}

bool IsCyrillic(char32_t c) { return c >= 0x0400 && c <= 0x04FF; }

// The Cyrillic letter of the code page that looks like a Latin letter, or 0.
char CyrillicTwin(char latin) {
  // The pairs keep the case, and only letters whose shape matches are listed.
  static constexpr std::pair<char, char> kTwins[] = {
      {'a', '\xE0'}, {'c', '\xF1'}, {'e', '\xE5'}, {'o', '\xEE'}, {'p', '\xF0'}, {'x', '\xF5'}, {'y', '\xF3'},
      {'A', '\xC0'}, {'B', '\xC2'}, {'C', '\xD1'}, {'E', '\xC5'}, {'H', '\xCD'}, {'K', '\xCA'}, {'M', '\xCC'},
      {'O', '\xCE'}, {'P', '\xD0'}, {'T', '\xD2'}, {'X', '\xD5'}, {'Y', '\xD3'}};
  for (const auto& [l, twin] : kTwins)
    if (l == latin) return twin;
  return 0;
}

}  // namespace

// Every byte gives exactly one unit, so positions in the text stay the same. Byte 0xC0 reads entry
// 64, U+0410.
std::u16string Cp1251ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (unsigned char b : text) out.push_back(b < 0x80 ? char16_t(b) : kHighHalf[b - 0x80]);
  return out;
}

// Characters outside the code page are lost as "?", one for each character. An unpaired surrogate
// also ends as "?", through ToCp1251.
std::string Utf16ToCp1251(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a pair stands for one character outside the code page
      out.push_back('?');
      continue;
    }
    out.push_back(ToCp1251(u));
  }
  return out;
}

// Tries the least lossy result first: the character's own byte, then joining or dropping a mark,
// then a look-alike text, and a space when there is none. The output can be shorter or longer than
// the input, so positions do not carry over.
std::string Utf16ToCp1251Folded(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  // Whether the last byte written is a character of the text itself, which
  // a combining mark after it may join.
  bool baseWritten = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins the pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      baseWritten = true;
      continue;
    }
    if (c <= 0xFFFF) {
      const auto& table = ReverseTable();
      auto it = table.find(static_cast<char16_t>(c));
      if (it != table.end()) {
        out.push_back(it->second);
        baseWritten = true;
        continue;
      }
    }
    if (IsDropped(c)) {
      // baseWritten also guards out.back(), which must not be called on an empty string. A mark
      // that makes no letter with its base just disappears.
      const uint8_t letter = baseWritten ? Composed(static_cast<uint8_t>(out.back()), c) : 0;
      if (letter != 0) out.back() = static_cast<char>(letter);
      // One mark at most joins a base; a second one in a row is dropped.
      baseWritten = false;
      continue;
    }
    const char* lookAlike = LookAlike(c);
    if (lookAlike == nullptr) lookAlike = " ";
    // A Latin letter with an accent inside a Russian word (the stress
    // written as "ó") is the Cyrillic letter that looks the same.
    const char twin = lookAlike[0] != '\0' && lookAlike[1] == '\0' ? CyrillicTwin(lookAlike[0]) : 0;
    if (twin != 0) {
      // The neighbour on the left is judged by the last byte written, turned back into its UTF-16
      // unit, since a high byte may also be a quote or a dash.
      bool cyrillic = !out.empty() && static_cast<unsigned char>(out.back()) >= 0x80 &&
                      IsCyrillic(kHighHalf[static_cast<unsigned char>(out.back()) - 0x80]);
      // Without a Cyrillic letter on the left, the next character that is not dropped decides, so
      // a combining mark in between does not hide a Russian word. In "кóт" the left neighbour
      // already settles it, and the result is the bytes EA EE F2, plain "кот".
      std::size_t next = i + 1;
      while (!cyrillic && next < text.size() && IsDropped(text[next])) ++next;
      if (!cyrillic && next < text.size()) cyrillic = IsCyrillic(text[next]);
      if (cyrillic) {
        out.push_back(twin);
        baseWritten = false;
        continue;
      }
    }
    out += lookAlike;
    baseWritten = false;
  }
  return out;
}

QString Cp1251ToQString(std::string_view text) {
  std::u16string u = Cp1251ToUtf16(text);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

std::string QStringToCp1251(const QString& text) {
  return Utf16ToCp1251(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

// Malformed UTF-8 does not fail: Qt decodes it to U+FFFD, which the code page lacks, so it comes
// out as "?".
std::string Utf8ToCp1251(std::string_view text) {
  return QStringToCp1251(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string Cp1251ToUtf8(std::string_view text) { return Cp1251ToQString(text).toStdString(); }

// Always gives valid UTF-8, because a surrogate without its partner is replaced by U+FFFD. U+0416
// takes the two-byte branch: 0xC0 | 0x10 and 0x80 | 0x16, that is D0 96.
std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The lead byte tells how many continuation bytes follow, and each of them adds six bits. On an
// error one U+FFFD is written and reading resumes just one byte further, so a valid character
// right after a broken sequence is kept.
std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    uint32_t c;
    size_t extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // The last continuation byte must lie inside the text. A final E2 82 fails here, and 82 then
    // fails as a lead byte, which gives two U+FFFD.
    bool ok = i + extra < text.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
      unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (n & 0x3F);
    }
    if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    i += extra + 1;
    if (c >= 0x10000) {
      // Splits the remaining 20 bits into two halves: 0x1F600 leaves 0xF600, hence D83D and DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// A strict test of the whole data; empty and pure ASCII data pass. Russian text in code page 1251
// usually fails early: in CF F0 the first byte announces a continuation byte, and F0 is above
// 0xBF.
bool IsUtf8(std::string_view data) {
  size_t i = 0;
  const size_t n = data.size();
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(data[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    // The allowed range of the next continuation byte. The lead bytes E0 and F0 raise its lower
    // end to refuse overlong forms, ED lowers the upper end to keep out surrogates, and F4 stops
    // at U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Refuses a sequence cut off by the end of the data, before its bytes are read.
    if (n - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char c = static_cast<unsigned char>(data[i + k]);
      if (c < low || c > high) return false;
      // The narrowed range applies to the second byte only.
      low = 0x80;
      high = 0xBF;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace tovik
