// The Word layer of the own DOC reader: the File Information Block of Word
// 6/95 and Word 97 and later, the piece table into the document text, and
// what the table stream says of it: paragraph properties, styles, lists and
// fonts.
#include "readers/word_document.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "input/ansi_codepages.h"
#include "input/codepage.h"
#include "readers/compound_file.h"

namespace muldo {

int CodePageOfLanguage(uint16_t lid) {
  switch (lid & 0x3FF) {  // the primary language
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1B:
    case 0x1C:
    case 0x24: return 1250;  // Czech, Hungarian, Polish, Romanian, Slovak, Albanian, Slovenian
    case 0x1A:               // Croatian and Serbian in Latin letters, Serbian and Bosnian in Cyrillic
      return lid == 0x0C1A || lid == 0x1C1A || lid == 0x201A ? 1251 : 1250;
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
    case 0x3F:
    case 0x40:
    case 0x44:
    case 0x50:
      return 1251;  // Bulgarian, Russian, Ukrainian, Belarusian, Macedonian, Kazakh, Kyrgyz, Tatar, Mongolian
    case 0x03:
    case 0x06:
    case 0x07:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0F:
    case 0x10:
    case 0x13:
    case 0x14:
    case 0x16:
    case 0x1D:
    case 0x21:
    case 0x2D:
    case 0x36:
    case 0x38:
    case 0x3E:
    case 0x41:
    case 0x56:
      // Catalan, Danish, German, English, Spanish, Finnish, French, Icelandic, Italian, Dutch,
      // Norwegian, Portuguese, Swedish, Indonesian, Basque, Afrikaans, Faroese, Malay, Swahili, Galician
      return 1252;
    case 0x08: return 1253;  // Greek
    case 0x1F: return 1254;  // Turkish
    case 0x25:
    case 0x26:
    case 0x27: return 1257;                                        // Estonian, Latvian, Lithuanian
    case 0x04: return lid == 0x0804 || lid == 0x1004 ? 936 : 950;  // Chinese
    case 0x11: return 932;                                         // Japanese
    case 0x12: return 949;                                         // Korean
    default: return 1251;
  }
}

char16_t WindowsCharToUnicode(uint8_t b, int cp) {
  const char16_t* row = AnsiCodePageRow(cp);
  return AnsiCharToUnicode(b, row ? row : AnsiCodePageRow(1251));
}

namespace {

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// The one character of exactly these n bytes in code page cp (through the
// code-page module's decoder), or U+FFFD when they are not one character
// of the BMP outside the control characters.
char16_t PageChar(const uint8_t* bytes, size_t n, int cp) {
  CodePageDecoder decoder;
  if (n == 0 || !decoder.Start(cp)) return 0xFFFD;
  char16_t units[CodePageDecoder::kMaxUnits];
  for (size_t k = 0; k + 1 < n; ++k)
    if (decoder.Put(bytes[k], units) != 0) return 0xFFFD;
  if (decoder.Put(bytes[n - 1], units) != 1) return 0xFFFD;
  const char16_t c = units[0];
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF) ? char16_t{0xFFFD} : c;
}

// The double-byte pages of the Far East editions' text.
bool IsDoubleBytePage(int cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

bool IsLeadByte(int cp, uint8_t b) {
  if (cp == 932) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return b >= 0x81 && b <= 0xFE;
}

}  // namespace

void DecodeEightBitText(const uint8_t* bytes, uint32_t n, int cp, char16_t* out) {
  if (IsDoubleBytePage(cp)) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t b = bytes[i];
      if (b < 0x80) {
        out[i] = b;
      } else if (IsLeadByte(cp, b) && i + 1 < n && bytes[i + 1] >= 0x40) {
        out[i] = PageChar(bytes + i, 2, cp);
        out[++i] = 0;  // the second byte's place
      } else {
        out[i] = PageChar(bytes + i, 1, cp);  // the half-width kana of 932; a lone lead byte is none
      }
    }
    return;
  }
  if (cp == kMacRoman) {
    // Built once from iconv's table of the Macintosh character set.
    static const std::vector<char16_t> row = [] {
      std::vector<char16_t> r(128);
      for (int b = 0x80; b <= 0xFF; ++b) {
        const uint8_t byte = static_cast<uint8_t>(b);
        r[static_cast<size_t>(b - 0x80)] = PageChar(&byte, 1, kMacRoman);
      }
      return r;
    }();
    for (uint32_t i = 0; i < n; ++i) out[i] = bytes[i] < 0x80 ? bytes[i] : row[bytes[i] - 0x80u];
    return;
  }
  for (uint32_t i = 0; i < n; ++i)
    out[i] = cp == kMacCyrillic ? CharToUnicode(bytes[i], MAC) : WindowsCharToUnicode(bytes[i], cp);
}

FibKind KindOfFib(const uint8_t* stream, uint32_t size) {
  FibKind kind;
  if (!stream || size < 4) return kind;
  const uint16_t magic = Le16(stream);
  if (magic == 0xA5DC || magic == 0xA5EC) {
    kind.version = magic == 0xA5DC ? 6 : 8;
    return kind;
  }
  // Word 6/95 of the Far East editions stamp magic numbers of their own;
  // Word for the Macintosh writes 0xA5DC with the high byte first.
  kind.bigEndian = magic == 0xDCA5;
  const uint16_t nFib = kind.bigEndian ? Be16(stream + 2) : Le16(stream + 2);
  if (nFib >= 101 && nFib <= 105) kind.version = 6;
  // A Word 97-2007 version number (193 to 274, with the betas around them)
  // under another magic number: the layout is the version's.
  if (!kind.bigEndian && nFib >= 0xC0 && nFib <= 0x0112) kind.version = 8;
  return kind;
}

uint16_t Docfile::Word16(const uint8_t* p) const { return fibBigEndian ? Be16(p) : Le16(p); }
uint32_t Docfile::Word32(const uint8_t* p) const { return fibBigEndian ? Be32(p) : Le32(p); }

int Docfile::Word6CodePage() const {
  // The fonts' character sets are what the document says of its text; a
  // language stamp of a Western code page is overruled by a font of another
  // script (Russian text typed in a Word of another language).
  const int byLanguage = CodePageOfLanguage(lid);
  const uint8_t* words = wordStream.get();
  const uint32_t at = Word32(words + 0xD0), length = Word32(words + 0xD4);
  if (length < 2 || at >= wordStreamSize || length > wordStreamSize - at) return byLanguage;
  const uint8_t* table = words + at;
  const uint32_t size = Word16(table);
  if (size < 2 || size > length) return byLanguage;
  // The records must fill the table exactly; a table that does not parse
  // says nothing.
  std::vector<int> declared;
  uint32_t p = 2;
  while (p < size) {
    const uint32_t record = table[p] + 1u;
    if (record < 7 || record > size - p || table[p + record - 1] != 0) return byLanguage;
    switch (table[p + 4]) {
      case 204: declared.push_back(1251); break;
      case 238: declared.push_back(1250); break;
      case 161: declared.push_back(1253); break;
      case 162: declared.push_back(1254); break;
      case 186: declared.push_back(1257); break;
      default: break;  // Western, symbol, default and other sets
    }
    p += record;
  }
  if (declared.empty() || std::find(declared.begin(), declared.end(), byLanguage) != declared.end())
    return byLanguage;
  return byLanguage == 1252 ? declared.front() : byLanguage;
}

bool WordStreamIsEncrypted(const uint8_t* stream, uint32_t size) {
  if (!stream || size < 12) return false;
  const FibKind kind = KindOfFib(stream, size);
  // fEncrypted, bit 8 of the flags at byte 10, in both versions; Word 97
  // and later also set it for the XOR obfuscation (fObfuscated, bit 15).
  const uint16_t flags = kind.bigEndian ? Be16(stream + 10) : Le16(stream + 10);
  return kind.version != 0 && (flags & 0x0100) != 0;
}

int Docfile::ReadWordText() {
  const uint8_t* fib = wordStream.get();
  if (wordStreamSize < 2) return DOCFILE_FIB_MAGIC;
  const FibKind kind = KindOfFib(fib, wordStreamSize);
  if (kind.version == 0) return DOCFILE_FIB_MAGIC;
  wordVersion = kind.version;
  fibBigEndian = kind.bigEndian;
  wIdent = Word16(fib);
  // Past the FIB's first fields an encrypted document holds nothing readable.
  if (WordStreamIsEncrypted(fib, wordStreamSize)) return DOCFILE_ENCRYPTED;
  // The FIB must hold every field that is read below.
  if (wordStreamSize < (wordVersion == 6 ? 360u : 426u)) return DOCFILE_FIB_MAGIC;
  // Word 97 and later keep 8-bit ("compressed") text in Windows-1252 whatever
  // the document's language; Word 6/95 text is in the code page of the
  // language the document is stamped with, in the Macintosh character set
  // where the FIB says so (chse 256) or its numbers stand high byte first.
  lid = Word16(fib + 6);
  textCodePage = wordVersion == 8 ? 1252 : Word6CodePage();
  if (wordVersion == 6 && (fibBigEndian || Word16(fib + 20) == 256) &&
      !IsDoubleBytePage(textCodePage))
    textCodePage = textCodePage == 1251 ? kMacCyrillic : kMacRoman;
  const uint16_t flags = Word16(fib + 10);
  fibFlags10 = static_cast<uint8_t>(flags & 0xFF);
  fibFlags11 = static_cast<uint8_t>(flags >> 8);
  fcMin = Word32(fib + 24);
  fcMac = Word32(fib + 28);
  const int ccpAt = wordVersion == 6 ? 52 : 76;
  uint32_t* const counts[8] = {&ccpText, &ccpFtn, &ccpHdd, &ccpMcr, &ccpAtn, &ccpEdn, &ccpTxbx, &ccpHdrTxbx};
  uint64_t sum = 0;
  for (int i = 0; i < 8; ++i) {
    *counts[i] = Word32(fib + ccpAt + 4 * i);
    sum += *counts[i];
  }
  fcClx = Word32(fib + (wordVersion == 6 ? 352 : 418));
  lcbClx = Word32(fib + (wordVersion == 6 ? 356 : 422));

  // Every character of the text takes at least one byte of the
  // "WordDocument" stream, so longer lengths are broken.
  if (sum > wordStreamSize) return DOCFILE_TEXT_TOO_LONG;
  textLength = static_cast<uint32_t>(sum);
  // Left uninitialised: only what the pieces fill is ever touched.
  text.reset(new (std::nothrow) char16_t[static_cast<size_t>(textLength) + 16]);
  if (!text) return DOCFILE_MEM_TEXT;
  textCount = 0;

  int rc = DOCFILE_OK;
  if (wordVersion == 6) {
    auto readWord6Text = [&]() {
      spans_.clear();
      textCount = 0;
      if (fibFlags10 & 0x04) return WalkPieceTable(wordStream.get(), wordStreamSize, DOCFILE_PIECES_WORD6);
      if (fcMac > fcMin && textLength > 0 && fcMin >= wordStreamSize)
        return static_cast<int>(DOCFILE_TEXT_TOO_LONG);
      uint32_t a = 0;
      if (fcMac > fcMin && fcMin < wordStreamSize) {
        a = std::min({fcMac - fcMin, wordStreamSize - fcMin, textLength});
        DecodeEightBitText(fib + fcMin, a, textCodePage, text.get());
      }
      textCount = a;
      if (a > 0) spans_.push_back({0, a, fcMin, true});
      return static_cast<int>(DOCFILE_OK);
    };
    rc = readWord6Text();
    // Fonts of the early Russian Windows held Cyrillic letters under a
    // Western character set: a "Western" text whose letters are mostly
    // accented capitals and small letters of 0xC0 to 0xFF is such a text.
    if (rc == DOCFILE_OK && textCodePage == 1252) {
      uint32_t ascii = 0, high = 0;
      for (uint32_t k = 0; k < textCount; ++k) {
        const char16_t c = text[k];
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
          ++ascii;
        else if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7)
          ++high;
      }
      if (high > ascii) {
        textCodePage = 1251;
        rc = readWord6Text();
      }
    }
  } else {
    const char16_t* name = (fibFlags11 & 0x02) ? u"1Table" : u"0Table";
    tableIndex = FindEntry(2, name, static_cast<int32_t>(EntryChild(rootIndex)));
    if (tableIndex < 0) return DOCFILE_NO_TABLE_STREAM;
    if (int streamRc = ReadStream(tableStream, tableIndex)) return streamRc;
    tableStreamSize = EntrySize(tableIndex);
    rc = WalkPieceTable(tableStream.get(), tableStreamSize, DOCFILE_PIECES_WORD8);
    if (rc == DOCFILE_OK) {
      ReadParagraphs();
      FoldSymbolFontText();
    }
  }
  text[textCount] = 0;
  return rc;
}

int Docfile::WalkPieceTable(const uint8_t* area, uint32_t areaSize, int badRecordCode) {
  const uint8_t* words = wordStream.get();
  const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(fcClx) + lcbClx, areaSize);
  uint64_t p = fcClx;
  uint32_t a = 0;
  // Bytes of the "WordDocument" stream that the pieces name: a text that
  // needs more than the stream holds names some of its bytes twice.
  uint64_t named = 0;
  while (p < end) {
    const uint8_t type = area[p];
    if (type == 0) {
      p += 2;
    } else if (type == 1) {
      if (p + 3 > areaSize) return badRecordCode;
      p += 3 + Word16(area + p + 1);
    } else if (type == 2) {
      if (p + 5 > areaSize) return badRecordCode;
      const uint32_t length = Word32(area + p + 1);
      if (p + 5 + length > areaSize) return badRecordCode;
      if (length >= 4) {
        const uint32_t n = (length - 4) / 12;
        const uint8_t* positions = area + p + 5;
        const uint8_t* descriptors = positions + 4 * (static_cast<size_t>(n) + 1);
        for (uint32_t i = 0; i < n && a < textLength; ++i) {
          const uint32_t first = Word32(positions + 4 * i);
          const uint32_t next = Word32(positions + 4 * (i + 1));
          const uint32_t count = next > first ? next - first : 0;
          uint32_t fc = Word32(descriptors + 8 * i + 2);
          const bool eightBit = wordVersion == 6 || (fc & 0x40000000) != 0;
          if (wordVersion == 8 && eightBit) fc = (fc & ~0x40000000u) / 2;
          named += static_cast<uint64_t>(count) * (eightBit ? 1 : 2);
          if (named > wordStreamSize) return DOCFILE_TEXT_TOO_LONG;
          // A piece whose text starts beyond the stream names text that the
          // file does not hold (one that runs past its end is cut short).
          if (count > 0 && static_cast<uint64_t>(fc) + (eightBit ? 1 : 2) > wordStreamSize)
            return DOCFILE_TEXT_TOO_LONG;
          uint64_t pos = fc;
          const uint32_t start = a;
          if (eightBit) {
            const uint32_t n = static_cast<uint32_t>(
                std::min<uint64_t>({count, textLength - a, pos < wordStreamSize ? wordStreamSize - pos : 0}));
            DecodeEightBitText(words + pos, n, textCodePage, text.get() + a);
            a += n;
          } else {
            for (uint32_t c = 0; c < count && a < textLength && pos + 1 < wordStreamSize; ++c, pos += 2)
              text[a++] = Le16(words + pos);
          }
          if (a > start) spans_.push_back({start, a - start, fc, eightBit});
        }
      }
      break;  // the piece table ends the walk
    } else {
      return badRecordCode;
    }
  }
  textCount = a;
  return DOCFILE_OK;
}

namespace {

// The paragraph properties the reader uses.
struct ParagraphProps {
  bool inTable = false;
  bool rowEnd = false;
  int level = 0;      // list level, 0 to 8
  int listIndex = 0;  // 1-based index of the list format override; 0: no list
};

// Calls apply(sprm, operand) for each Word 97 property modifier of grpprl
// (n bytes). The operand length follows from the modifier's size class; a
// modifier cut off at the end is not applied.
template <typename Apply>
void ForEachSprm(const uint8_t* grpprl, size_t n, Apply apply) {
  size_t i = 0;
  while (i + 2 <= n) {
    const uint16_t sprm = Le16(grpprl + i);
    i += 2;
    size_t length = 0;
    switch (sprm >> 13) {
      case 0:
      case 1: length = 1; break;
      case 2:
      case 4:
      case 5: length = 2; break;
      case 3: length = 4; break;
      case 7: length = 3; break;
      default:  // variable: a length byte first, except for two modifiers
        if (i >= n) return;
        if (sprm == 0xD608 || sprm == 0xD606) {  // table definitions: a 16-bit length
          if (i + 2 > n) return;
          length = 2 + (Le16(grpprl + i) > 0 ? Le16(grpprl + i) - 1 : 0);
        } else if (sprm == 0xC615 && grpprl[i] == 255) {  // tab changes of the long form
          size_t at = i + 1;
          if (at >= n) return;
          at += 1 + 4 * static_cast<size_t>(grpprl[at]);
          if (at >= n) return;
          at += 1 + 3 * static_cast<size_t>(grpprl[at]);
          length = at - i;
        } else {
          length = 1 + static_cast<size_t>(grpprl[i]);
        }
        break;
    }
    if (i + length > n) return;
    apply(sprm, grpprl + i);
    i += length;
  }
}

// Applies the paragraph modifiers of grpprl (n bytes) that the reader uses to props.
void ApplyParagraphSprms(const uint8_t* grpprl, size_t n, ParagraphProps& props) {
  ForEachSprm(grpprl, n, [&](uint16_t sprm, const uint8_t* op) {
    switch (sprm) {
      case 0x2416: props.inTable = op[0] != 0; break;
      case 0x2417: props.rowEnd = op[0] != 0; break;
      case 0x260A: props.level = op[0] < 9 ? op[0] : 0; break;
      case 0x460B: props.listIndex = static_cast<int16_t>(Le16(op)); break;
      default: break;
    }
  });
}

// One list level: where its numbers start, their form and the text with the
// places of the level numbers (units 0 to 8).
struct ListLevel {
  int32_t startAt = 1;
  uint8_t form = 0;  // 0 decimal, 1/2 upper/lower Roman, 3/4 upper/lower letter, 23 bullet, 255 none
  std::u16string text;
};

struct List {
  uint32_t id = 0;
  std::vector<ListLevel> levels;  // 1 or 9
  int64_t counters[9] = {};
  bool started[9] = {};
};

// Labels longer than this are cut: real ones are a few characters, and a
// level text full of number places must not multiply the document's size.
constexpr size_t kMaxLabelLength = 64;

std::u16string Decimal(int64_t n, bool twoDigits) {
  const std::string s = std::to_string(n);
  std::u16string out(s.begin(), s.end());
  if (twoDigits && n >= 0 && n < 10) out.insert(out.begin(), u'0');
  return out;
}

std::u16string Roman(int64_t n, bool upper) {
  if (n <= 0 || n >= 4000) return Decimal(n, false);
  static const struct {
    int value;
    const char* digits;
  } kRoman[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::u16string out;
  for (const auto& r : kRoman)
    for (; n >= r.value; n -= r.value)
      for (const char* c = r.digits; *c; ++c) out += static_cast<char16_t>(upper ? *c - 'a' + 'A' : *c);
  return out;
}

std::u16string NumberText(int64_t n, uint8_t form) {
  switch (form) {
    case 1: return Roman(n, true);
    case 2: return Roman(n, false);
    case 3:
    case 4: {  // a, b, ..., z, aa, bb, ...
      if (n <= 0) return u"0";
      const char16_t letter = static_cast<char16_t>((form == 3 ? u'A' : u'a') + (n - 1) % 26);
      return std::u16string(std::min<size_t>(static_cast<size_t>((n - 1) / 26 + 1), 8), letter);
    }
    case 22: return Decimal(n, true);
    case 255: return u"";
    default: return Decimal(n, false);
  }
}

// Reads the list definitions that follow the list table at fc in the table
// stream: the count, the fixed records of the lists, then the levels of each.
std::vector<List> ReadLists(const uint8_t* table, uint32_t size, uint32_t fc, uint32_t lcb) {
  std::vector<List> lists;
  if (lcb < 2 || fc >= size || size - fc < 2) return lists;
  const int count = static_cast<int16_t>(Le16(table + fc));
  if (count <= 0 || static_cast<uint64_t>(count) * 28 + 2 > size - fc) return lists;
  std::vector<bool> simple;
  for (int i = 0; i < count; ++i) {
    const uint8_t* lstf = table + fc + 2 + 28 * static_cast<size_t>(i);
    List list;
    list.id = Le32(lstf);
    lists.push_back(list);
    simple.push_back((lstf[26] & 1) != 0);
  }
  uint64_t p = static_cast<uint64_t>(fc) + 2 + 28 * static_cast<uint64_t>(count);
  for (int i = 0; i < count; ++i) {
    const int levels = simple[i] ? 1 : 9;
    for (int l = 0; l < levels; ++l) {
      if (p + 28 > size) return lists;
      const uint8_t* lvlf = table + p;
      ListLevel level;
      level.startAt = static_cast<int32_t>(Le32(lvlf));
      level.form = lvlf[4];
      p += 28 + static_cast<uint64_t>(lvlf[24]) + lvlf[25];
      if (p + 2 > size) return lists;
      const uint32_t chars = Le16(table + p);
      p += 2;
      if (p + 2 * static_cast<uint64_t>(chars) > size) return lists;
      for (uint32_t c = 0; c < chars; ++c) level.text += static_cast<char16_t>(Le16(table + p + 2 * c));
      p += 2 * static_cast<uint64_t>(chars);
      lists[static_cast<size_t>(i)].levels.push_back(level);
    }
  }
  return lists;
}

// The list ids of the list format overrides, in their order (override k is
// referred to as k + 1).
std::vector<uint32_t> ReadListOverrides(const uint8_t* table, uint32_t size, uint32_t fc, uint32_t lcb) {
  std::vector<uint32_t> ids;
  if (lcb < 4 || fc >= size || size - fc < 4) return ids;
  const uint32_t count = Le32(table + fc);
  if (count > (size - fc - 4) / 16) return ids;
  for (uint32_t k = 0; k < count; ++k) ids.push_back(Le32(table + fc + 4 + 16 * k));
  return ids;
}

}  // namespace

std::vector<int32_t> ListIndexOfOverrides(const std::vector<uint32_t>& listIds,
                                          const std::vector<uint32_t>& overrideIds) {
  // Looked up by id, so that many list items against many lists cost no
  // more than their numbers: of lists that share an id, the last counts.
  std::unordered_map<uint32_t, int32_t> byId;
  byId.reserve(listIds.size());
  for (size_t i = 0; i < listIds.size(); ++i) byId[listIds[i]] = static_cast<int32_t>(i);
  std::vector<int32_t> indexes;
  indexes.reserve(overrideIds.size());
  for (uint32_t id : overrideIds) {
    const auto found = byId.find(id);
    indexes.push_back(found == byId.end() ? -1 : found->second);
  }
  return indexes;
}

namespace {

// The label of a list item at level in list: its numbers advanced, the
// deeper levels started again. A bullet whose character lies in the private
// area of a symbol font, or a level without text, gives "-".
std::u16string ListLabel(List& list, int level) {
  if (list.levels.empty()) return u"-";
  if (level >= static_cast<int>(list.levels.size())) level = static_cast<int>(list.levels.size()) - 1;
  const ListLevel& lvl = list.levels[static_cast<size_t>(level)];
  if (list.started[level]) {
    ++list.counters[level];
  } else {
    list.counters[level] = lvl.startAt;
    list.started[level] = true;
  }
  for (int deeper = level + 1; deeper < 9; ++deeper) list.started[deeper] = false;

  std::u16string label;
  for (char16_t c : lvl.text) {
    if (label.size() >= kMaxLabelLength) break;
    if (c < 9) {
      const size_t of = c < list.levels.size() ? c : list.levels.size() - 1;
      const int64_t n = list.started[of] ? list.counters[of] : list.levels[of].startAt;
      label += NumberText(n, list.levels[of].form);
    } else if (c >= 0xF000 && c <= 0xF0FF) {
      label += u'-';
    } else if (c >= 0x20) {
      label += c;
    }
  }
  if (label.size() > kMaxLabelLength) label.resize(kMaxLabelLength);
  if (label.empty()) {
    if (lvl.form != 23) return u"";
    label.push_back(u'-');
  }
  // A blank after the label, also where the level asks for nothing after
  // it: a number glued to the item's first word reads as one word.
  label += u' ';
  return label;
}

// The paragraph properties that the paragraph styles give (list and level),
// each style's own modifiers applied over those of its base style.
class StyleSheet {
 public:
  // The style sheet at fc (lcb bytes) in the table stream.
  StyleSheet(const uint8_t* table, uint32_t size, uint32_t fc, uint32_t lcb) {
    if (lcb < 6 || fc >= size || lcb > size - fc) return;
    const uint8_t* p = table + fc;
    const uint32_t headerSize = Le16(p);
    if (headerSize < 4 || 2 + headerSize > lcb) return;
    const uint32_t count = Le16(p + 2), baseSize = Le16(p + 4);
    uint32_t at = 2 + headerSize;
    for (uint32_t i = 0; i < count && at + 2 <= lcb; ++i) {
      const uint32_t length = Le16(p + at);
      at += 2;
      if (length > lcb - at) break;
      styles_.push_back({p + at, length});
      at += length;
    }
    baseSize_ = baseSize;
    props_.resize(styles_.size());
    state_.assign(styles_.size(), 0);
  }

  ParagraphProps Props(uint32_t istd) {
    if (istd >= styles_.size()) return {};
    if (state_[istd] == 2) return props_[istd];
    if (state_[istd] == 1) return {};  // a base chain that runs in a circle
    state_[istd] = 1;
    ParagraphProps props;
    const Style& style = styles_[istd];
    if (style.length >= 4 && (Le16(style.bytes + 2) & 0xF) == 1 && baseSize_ >= 4 &&
        baseSize_ + 2 <= style.length) {
      const uint32_t base = Le16(style.bytes + 2) >> 4;
      if (base != 0xFFF) props = Props(base);
      // The name (a count, the characters and a closing NUL), then the
      // paragraph's property group at the next even offset.
      uint32_t at = baseSize_;
      const uint32_t nameLength = Le16(style.bytes + at);
      at += 2 + 2 * (nameLength + 1);
      at += at & 1;
      if (at + 2 <= style.length) {
        const uint32_t upx = Le16(style.bytes + at);
        if (upx >= 2 && upx <= style.length - at - 2)
          ApplyParagraphSprms(style.bytes + at + 4, upx - 2, props);
      }
    }
    props.inTable = props.rowEnd = false;  // table marks belong to the paragraph itself
    props_[istd] = props;
    state_[istd] = 2;
    return props;
  }

 private:
  struct Style {
    const uint8_t* bytes;
    uint32_t length;
  };
  std::vector<Style> styles_;
  uint32_t baseSize_ = 0;
  std::vector<ParagraphProps> props_;
  std::vector<uint8_t> state_;  // 0 not read, 1 being read, 2 read
};

}  // namespace

template <typename PageFunction>
void Docfile::ForEachFkpPage(uint32_t binAt, uint32_t binLength, uint32_t entrySize,
                             PageFunction pageFunction) const {
  // The bin table in the table stream names the FKP pages of the
  // "WordDocument" stream; each page is read once, however often it is named.
  if (binLength < 12 || binAt >= tableStreamSize || binLength > tableStreamSize - binAt) return;
  const uint32_t n = (binLength - 4) / 8;
  const uint8_t* pages = tableStream.get() + binAt + 4 * (static_cast<size_t>(n) + 1);
  std::vector<bool> seen(wordStreamSize / 512, false);
  for (uint32_t b = 0; b < n; ++b) {
    const uint32_t page512 = Le32(pages + 4 * b) & 0x3FFFFF;
    const uint64_t pageAt = static_cast<uint64_t>(page512) * 512;
    if (pageAt + 512 > wordStreamSize || seen[page512]) continue;
    seen[page512] = true;
    const uint8_t* page = wordStream.get() + pageAt;
    const uint32_t crun = page[511];
    if (crun == 0 || 4 * (crun + 1) + entrySize * crun > 511) continue;
    pageFunction(page, crun);
  }
}

void Docfile::ReadParagraphs() {
  paragraphs.clear();
  if (wordVersion != 8 || !tableStream || wordStreamSize < 266) return;
  const uint8_t* words = wordStream.get();
  const uint8_t* table = tableStream.get();

  // The runs of paragraph properties: FKP pages of the "WordDocument" stream
  // named by the bin table in the table stream.
  struct Run {
    uint32_t from, to;
    ParagraphProps props;
  };
  std::vector<Run> runs;
  StyleSheet styles(table, tableStreamSize, Le32(words + 162), Le32(words + 166));
  ForEachFkpPage(Le32(words + 258), Le32(words + 262), 13, [&](const uint8_t* page, uint32_t crun) {
    for (uint32_t r = 0; r < crun; ++r) {
      Run run{Le32(page + 4 * r), Le32(page + 4 * (r + 1)), {}};
      const uint32_t at = 2u * page[4 * (crun + 1) + 13 * r];
      if (at > 0 && at < 511) {
        uint32_t size = 0, from = 0;
        if (page[at] != 0) {
          size = 2u * page[at] - 1;
          from = at + 1;
        } else {
          size = 2u * page[at + 1];
          from = at + 2;
        }
        if (size >= 2 && from + size <= 511) {
          run.props = styles.Props(Le16(page + from));
          ApplyParagraphSprms(page + from + 2, size - 2, run.props);
        }
      }
      runs.push_back(run);
    }
  });
  if (runs.empty()) return;
  std::sort(runs.begin(), runs.end(), [](const Run& x, const Run& y) { return x.from < y.from; });

  std::vector<List> lists;
  std::vector<int32_t> listOfOverride;  // index in lists for each override, -1 for none
  if (wordStreamSize >= 754) {
    lists = ReadLists(table, tableStreamSize, Le32(words + 738), Le32(words + 742));
    std::vector<uint32_t> ids;
    ids.reserve(lists.size());
    for (const List& list : lists) ids.push_back(list.id);
    listOfOverride = ListIndexOfOverrides(
        ids, ReadListOverrides(table, tableStreamSize, Le32(words + 746), Le32(words + 750)));
  }

  size_t span = 0;
  for (uint32_t k = 0; k < textCount; ++k) {
    if (text[k] != 13 && text[k] != 7) continue;
    while (span < spans_.size() && spans_[span].start + spans_[span].count <= k) ++span;
    if (span == spans_.size()) break;
    const TextSpan& s = spans_[span];
    const uint64_t fc =
        static_cast<uint64_t>(s.fc) + static_cast<uint64_t>(k - s.start) * (s.eightBit ? 1 : 2);
    auto it =
        std::upper_bound(runs.begin(), runs.end(), fc, [](uint64_t v, const Run& r) { return v < r.from; });
    DocParagraph paragraph;
    paragraph.end = k;
    if (it != runs.begin() && fc < (it - 1)->to) {
      const ParagraphProps& props = (it - 1)->props;
      paragraph.known = true;
      paragraph.inTable = props.inTable;
      paragraph.rowEnd = props.rowEnd;
      if (props.listIndex > 0 && text[k] == 13) {
        const size_t o = static_cast<size_t>(props.listIndex) - 1;
        const int32_t list = o < listOfOverride.size() ? listOfOverride[o] : -1;
        paragraph.label = list >= 0 ? ListLabel(lists[static_cast<size_t>(list)], props.level) : u"- ";
      }
    }
    paragraphs.push_back(std::move(paragraph));
  }
}

namespace {

// The names of the fonts of a Word 97 font table (SttbfFfn at fc, lcb bytes
// of the table stream), by font number; a table that does not parse gives
// the names read up to the fault.
std::vector<std::string> ReadFontNames(const uint8_t* table, uint32_t size, uint32_t fc, uint32_t lcb) {
  std::vector<std::string> names;
  if (lcb < 4 || fc >= size || lcb > size - fc) return names;
  const uint8_t* p = table + fc;
  const uint32_t count = Le16(p), extra = Le16(p + 2);
  if (count == 0xFFFF) return names;  // the extended form is no font table
  uint32_t at = 4;
  for (uint32_t i = 0; i < count && at < lcb; ++i) {
    // Each font: its length less one, then the fixed fields (39 bytes) and
    // the name in UTF-16 up to a NUL.
    const uint32_t length = p[at];
    if (length > lcb - at - 1) break;
    const uint8_t* ffn = p + at + 1;
    std::string name;
    for (uint32_t k = 39; k + 1 < length; k += 2) {
      const char16_t c = Le16(ffn + k);
      if (c == 0) break;
      name += c < 0x80 ? static_cast<char>(c) : '?';
    }
    names.push_back(std::move(name));
    at += 1 + length + extra;
  }
  return names;
}

// The fonts of a run of characters: the font numbers of ASCII (ftc0) and of
// the other characters (ftc2), and the symbol a symbol run stands for.
struct CharacterRun {
  uint32_t from = 0, to = 0;
  int asciiFont = -1, otherFont = -1;
  bool special = false;
  int symbolFont = -1;
  char16_t symbol = 0;
};

}  // namespace

void Docfile::FoldSymbolFontText() {
  if (wordVersion != 8 || !tableStream) return;
  const uint8_t* words = wordStream.get();
  const std::vector<std::string> names =
      ReadFontNames(tableStream.get(), tableStreamSize, Le32(words + 274), Le32(words + 278));
  std::vector<int> kinds;
  bool anyDingbatFont = false;
  for (const std::string& name : names) {
    kinds.push_back(SymbolFontKindOf(name));
    if (kinds.back() != FONTKIND_SYMBOL) anyDingbatFont = true;
  }
  auto kindOf = [&](int font) {
    return font >= 0 && static_cast<size_t>(font) < kinds.size() ? kinds[font] : FONTKIND_SYMBOL;
  };

  std::vector<CharacterRun> runs;
  bool anySymbol = false;
  ForEachFkpPage(Le32(words + 250), Le32(words + 254), 1, [&](const uint8_t* page, uint32_t crun) {
    for (uint32_t r = 0; r < crun; ++r) {
      CharacterRun run;
      run.from = Le32(page + 4 * r);
      run.to = Le32(page + 4 * (r + 1));
      const uint32_t at = 2u * page[4 * (crun + 1) + r];
      if (at > 0 && at < 511 && at + 1 + page[at] <= 511) {
        ForEachSprm(page + at + 1, page[at], [&](uint16_t sprm, const uint8_t* op) {
          switch (sprm) {
            case 0x4A4F: run.asciiFont = Le16(op); break;
            case 0x4A51: run.otherFont = Le16(op); break;
            case 0x0855: run.special = op[0] != 0; break;
            case 0x6A09:
              run.symbolFont = Le16(op);
              run.symbol = Le16(op + 2);
              break;
            default: break;
          }
        });
      }
      if (run.special && run.symbolFont >= 0) anySymbol = true;
      runs.push_back(run);
    }
  });
  if (runs.empty() || (!anyDingbatFont && !anySymbol)) return;
  std::sort(runs.begin(), runs.end(),
            [](const CharacterRun& x, const CharacterRun& y) { return x.from < y.from; });

  // Field instructions are left as they stand: only their results are text.
  std::vector<bool> fieldInCode;
  size_t inCode = 0;
  size_t span = 0;
  for (uint32_t k = 0; k < textCount; ++k) {
    const char16_t c = text[k];
    if (c == 19) {
      fieldInCode.push_back(true);
      ++inCode;
      continue;
    }
    if ((c == 20 || c == 21) && !fieldInCode.empty()) {
      if (fieldInCode.back()) --inCode;
      fieldInCode.back() = false;
      if (c == 21) fieldInCode.pop_back();
      continue;
    }
    if (inCode > 0 || c <= 0x20) continue;
    while (span < spans_.size() && spans_[span].start + spans_[span].count <= k) ++span;
    if (span == spans_.size()) break;
    const TextSpan& s = spans_[span];
    const uint64_t fc =
        static_cast<uint64_t>(s.fc) + static_cast<uint64_t>(k - s.start) * (s.eightBit ? 1 : 2);
    auto it = std::upper_bound(runs.begin(), runs.end(), fc,
                               [](uint64_t v, const CharacterRun& r) { return v < r.from; });
    if (it == runs.begin() || fc >= (it - 1)->to) continue;
    const CharacterRun& run = *(it - 1);
    if (run.special && run.symbolFont >= 0 && c == 0x28) {
      // A symbol character: the symbol run's font and code stand for it.
      const int kind = kindOf(run.symbolFont);
      const char16_t code = run.symbol;
      if (kind != FONTKIND_SYMBOL) {
        text[k] = SymbolFontChar(kind, static_cast<uint8_t>(code & 0xFF));
      } else if (code >= 0xF000 && code <= 0xF0FF) {
        text[k] = code;
      } else if (code < 0x100 && static_cast<size_t>(run.symbolFont) < names.size() &&
                 names[run.symbolFont] == "Symbol") {
        text[k] = static_cast<char16_t>(0xF000 + code);
      } else if ((code > 0x20 && code < 0x7F) || (code >= 0xA0 && (code < 0xD800 || code > 0xDFFF))) {
        text[k] = code;  // a character of an ordinary font; never a control or half a pair
      }
      continue;
    }
    // ASCII in the run's ASCII font; other characters in its other font,
    // but for symbol-font codes, which a dingbat ASCII font also draws.
    int kind = kindOf(run.asciiFont);
    if (c >= 0x80 && !(kind != FONTKIND_SYMBOL && c >= 0xF020 && c <= 0xF0FF))
      kind = run.otherFont >= 0 ? kindOf(run.otherFont) : kind;
    if (kind != FONTKIND_SYMBOL) text[k] = FoldSymbolFontUnit(c, kind);
  }
}

}  // namespace muldo
