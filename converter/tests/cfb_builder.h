// Builds small compound files and Word streams in memory for the DOC reader
// tests, with the layout known so that tests can break single fields.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace cfbtest {

// Lays out a compound file in memory from a list of entries and wraps Word streams in it. Word97
// and Word6File write the document header, text and piece table as byte strings and hand them to
// Build, which assigns sectors, fills the allocation tables and the directory and returns the
// finished bytes. Positions are settled before the file is filled, so the sizing, chaining and
// copying steps must agree on the same counts. The Layout tells a test where the parts lie, so
// that it can overwrite one field with Put16 or Put32.
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifatSect = 0xFFFFFFFC;

// Overwrites in place, low byte first, and never grows b, so at + 1 must already lie inside it.
// Bits above the low 16 are dropped.
inline void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  // Without the cast to unsigned char, a byte of 0x80 or more would be sign-extended where char is
  // signed and would set the upper bits of v.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

struct Entry {
  std::u16string name;
  int type = 2;  // 1 storage, 2 stream, 5 root
  // Only type 2 entries may carry bytes: Build gives a storage no sectors and replaces the root's
  // data with the mini stream.
  std::string data;
  uint32_t left = kFree, right = kFree, child = kFree;
};

// Where the builder put things.
struct Layout {
  uint32_t fatSectors = 0, difatSectors = 0, firstDifat = kEnd;
  uint32_t dirStart = 0, miniFatStart = kEnd, miniFatSectors = 0;
  std::vector<uint32_t> fatSectorNumbers;
  std::vector<uint32_t> startSector;  // per entry (mini sector for small streams)
  std::vector<bool> inMini;
  // The 512-byte header takes the first slot, so sector 0 starts at byte 512 and sector 3 at 2048.
  static size_t SectorOffset(uint32_t n) { return (static_cast<size_t>(n) + 1) * 512; }
  static size_t EntryOffset(const std::string& file, uint32_t dirStart, uint32_t i) {
    (void)file;
    return SectorOffset(dirStart) + i * 128;  // the directory is contiguous
  }
};

// Entry 0 is the root; without links given, the root's child is entry 1 and
// entries 1..n are chained by their right siblings.
inline std::string Build(std::vector<Entry> entries, Layout* layoutOut = nullptr, bool autoLink = true) {
  if (autoLink && entries.size() > 1) {
    entries[0].child = 1;
    for (size_t i = 1; i + 1 < entries.size(); ++i) entries[i].right = static_cast<uint32_t>(i + 1);
  }
  Layout layout;
  layout.startSector.assign(entries.size(), kEnd);
  layout.inMini.assign(entries.size(), false);

  // Mini stream: every stream below 4096 bytes, each padded to 64.
  std::string mini;
  std::vector<uint32_t> miniFat;
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].type != 2 || entries[i].data.size() >= 4096 || entries[i].data.empty()) continue;
    layout.inMini[i] = true;
    const uint32_t first = static_cast<uint32_t>(mini.size() / 64);
    const uint32_t count = static_cast<uint32_t>((entries[i].data.size() + 63) / 64);
    layout.startSector[i] = first;
    for (uint32_t k = 0; k < count; ++k) miniFat.push_back(k + 1 < count ? first + k + 1 : kEnd);
    mini += entries[i].data;
    mini.resize((mini.size() + 63) / 64 * 64, '\0');
  }
  entries[0].data = mini;

  auto sectorsFor = [](size_t bytes) { return static_cast<uint32_t>((bytes + 511) / 512); };
  const uint32_t dirSectors = sectorsFor(entries.size() * 128);
  const uint32_t miniFatSectors = static_cast<uint32_t>((miniFat.size() + 127) / 128);
  uint32_t dataSectors = dirSectors + miniFatSectors + sectorsFor(mini.size());
  for (size_t i = 1; i < entries.size(); ++i)
    if (entries[i].type == 2 && !layout.inMini[i]) dataSectors += sectorsFor(entries[i].data.size());

  uint32_t f = 1, d = 0;
  for (;;) {
    const uint32_t nf = (dataSectors + f + d + 127) / 128;
    const uint32_t nd = nf > 109 ? (nf - 109 + 126) / 127 : 0;
    if (nf == f && nd == d) break;
    f = nf;
    d = nd;
  }
  const uint32_t total = dataSectors + f + d;
  std::vector<uint32_t> fat(static_cast<size_t>(f) * 128, kFree);
  uint32_t next = 0;
  for (uint32_t k = 0; k < f; ++k) {
    layout.fatSectorNumbers.push_back(next);
    fat[next++] = kFatSect;
  }
  std::vector<uint32_t> difat;
  for (uint32_t k = 0; k < d; ++k) {
    difat.push_back(next);
    fat[next++] = kDifatSect;
  }
  auto chain = [&](uint32_t count) {
    const uint32_t first = next;
    for (uint32_t k = 0; k < count; ++k, ++next) fat[next] = k + 1 < count ? next + 1 : kEnd;
    return count ? first : kEnd;
  };
  layout.fatSectors = f;
  layout.difatSectors = d;
  layout.dirStart = chain(dirSectors);
  layout.miniFatStart = chain(miniFatSectors);
  layout.miniFatSectors = miniFatSectors;
  layout.startSector[0] = chain(sectorsFor(mini.size()));
  for (size_t i = 1; i < entries.size(); ++i)
    if (entries[i].type == 2 && !layout.inMini[i] && !entries[i].data.empty())
      layout.startSector[i] = chain(sectorsFor(entries[i].data.size()));
  (void)total;

  std::string file(512 + static_cast<size_t>(next) * 512, '\0');
  const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(file.data(), sig, 8);
  Put16(file, 24, 0x3E);
  Put16(file, 26, 3);
  Put16(file, 28, 0xFFFE);
  Put16(file, 30, 9);
  Put16(file, 32, 6);
  Put32(file, 44, f);
  Put32(file, 48, layout.dirStart);
  Put32(file, 56, 4096);
  Put32(file, 60, miniFatSectors ? layout.miniFatStart : kEnd);
  Put32(file, 64, miniFatSectors);
  Put32(file, 68, d ? difat[0] : kEnd);
  Put32(file, 72, d);
  for (uint32_t k = 0; k < 109; ++k) Put32(file, 76 + 4 * k, k < f ? layout.fatSectorNumbers[k] : kFree);

  auto sector = [&](uint32_t n) { return Layout::SectorOffset(n); };
  for (uint32_t k = 0; k < f; ++k)
    for (uint32_t e = 0; e < 128; ++e)
      Put32(file, sector(layout.fatSectorNumbers[k]) + 4 * e, fat[k * 128 + e]);
  for (uint32_t k = 0; k < d; ++k) {
    for (uint32_t e = 0; e < 127; ++e) {
      const uint32_t index = 109 + k * 127 + e;
      Put32(file, sector(difat[k]) + 4 * e, index < f ? layout.fatSectorNumbers[index] : kFree);
    }
    Put32(file, sector(difat[k]) + 4 * 127, k + 1 < d ? difat[k + 1] : kEnd);
  }
  for (size_t e = 0; e < static_cast<size_t>(miniFatSectors) * 128; ++e)
    Put32(file, sector(layout.miniFatStart + static_cast<uint32_t>(e / 128)) + 4 * (e % 128),
          e < miniFat.size() ? miniFat[e] : kFree);
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = sector(layout.dirStart) + i * 128;
    const Entry& en = entries[i];
    for (size_t c = 0; c < en.name.size() && c < 31; ++c) Put16(file, at + 2 * c, en.name[c]);
    Put16(file, at + 64, static_cast<uint32_t>((en.name.size() + 1) * 2));
    file[at + 66] = static_cast<char>(en.type);
    file[at + 67] = 1;
    Put32(file, at + 68, en.left);
    Put32(file, at + 72, en.right);
    Put32(file, at + 76, en.child);
    Put32(file, at + 116, layout.startSector[i]);
    Put32(file, at + 120, static_cast<uint32_t>(en.data.size()));
    if (i == 0 || layout.inMini[i] || en.data.empty()) continue;
    std::memcpy(file.data() + sector(layout.startSector[i]), en.data.data(), en.data.size());
  }
  if (!mini.empty()) std::memcpy(file.data() + sector(layout.startSector[0]), mini.data(), mini.size());
  for (size_t i = 1; i < entries.size(); ++i)
    if (layout.inMini[i])
      std::memcpy(file.data() + sector(layout.startSector[0]) + layout.startSector[i] * 64,
                  entries[i].data.data(), entries[i].data.size());
  if (layoutOut) *layoutOut = layout;
  return file;
}

// Windows-1251 bytes of a text of ASCII and Russian letters.
inline std::string ToCp1251(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80)
      out += static_cast<char>(c);
    else if (c >= 0x410 && c <= 0x44F)
      out += static_cast<char>(0xC0 + (c - 0x410));
    else if (c == 0x401)
      out += static_cast<char>(0xA8);
    else if (c == 0x451)
      out += static_cast<char>(0xB8);
    else
      out += '?';
  }
  return out;
}

// Windows-1252 bytes of a text of Latin-1 letters and the punctuation of
// bytes 0x80 to 0x9F, the 8-bit text of Word 97 and later.
inline std::string ToCp1252(const std::u16string& s) {
  static const char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::string out;
  for (char16_t c : s) {
    char byte = '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) byte = static_cast<char>(c);
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == c) byte = static_cast<char>(0x80 + k);
    out += byte;
  }
  return out;
}

struct Piece {
  std::u16string text;
  bool eightBit = false;  // Windows-1252, as Word 97 and later keep 8-bit text
};

// The eight sub-document lengths in Word's order: main text, footnotes,
// headers, macros, annotations, endnotes, text boxes, header text boxes.
using Counts = std::vector<uint32_t>;

inline Counts CountsOf(const std::u16string& mainText) {
  return {static_cast<uint32_t>(mainText.size()), 0, 0, 0, 0, 0, 0, 0};
}

// A Word 97 document: the pieces' text follows a 1024-byte FIB; the piece
// table lies in "1Table" (or "0Table") after a type-1 record.
struct Word97 {
  std::vector<Piece> pieces;
  Counts counts;
  bool useOneTable = true;
  std::u16string tableName;  // empty: the one the flag names
  std::string clxPrefix = std::string(
      "\x01\x03\x00"
      "abc",
      6);
  uint8_t pieceRecordType = 2;
  uint16_t magic = 0xA5EC;
  uint16_t nFib = 0;  // the version number (left 0 by default)
  // Paragraph properties (none when empty): for a paragraph, the index in
  // the text of its mark, its style and its property modifiers.
  struct Para {
    uint32_t mark;
    uint16_t istd = 0;
    std::string sprms;
  };
  std::vector<Para> paras;
  std::string styleSheet;     // the style sheet as stored (StyleSheet below)
  std::string listTables;     // the lists with their levels (ListTables below)
  std::string listOverrides;  // the list format overrides (ListOverrides below)
  // Character properties (none when empty): runs of the text units
  // [from, to), which follow one another within one piece, with their
  // property modifiers; and the font table's names by font number.
  struct CharRun {
    uint32_t from, to;
    std::string sprms;
  };
  std::vector<CharRun> charRuns;
  std::vector<std::u16string> fonts;

  std::string WordStream(std::string* table) const {
    std::string word(1024, '\0');
    Put16(word, 0, magic);
    Put16(word, 2, nFib);
    word[11] = useOneTable ? 0x02 : 0x00;
    for (int i = 0; i < 8; ++i) Put32(word, 76 + 4 * i, i < static_cast<int>(counts.size()) ? counts[i] : 0);
    std::vector<uint32_t> fcs;
    for (const Piece& p : pieces) {
      if (p.eightBit) {
        if (word.size() % 2) word += '\0';
        fcs.push_back(static_cast<uint32_t>(word.size() * 2) | 0x40000000u);
        word += ToCp1252(p.text);
      } else {
        fcs.push_back(static_cast<uint32_t>(word.size()));
        for (char16_t c : p.text) {
          word += static_cast<char>(c & 0xFF);
          word += static_cast<char>(c >> 8);
        }
      }
    }
    std::string clx = clxPrefix;
    const size_t n = pieces.size();
    std::string plc(4 * (n + 1) + 8 * n, '\0');
    uint32_t cp = 0;
    for (size_t i = 0; i < n; ++i) {
      Put32(plc, 4 * i, cp);
      cp += static_cast<uint32_t>(pieces[i].text.size());
      Put32(plc, 4 * (n + 1) + 8 * i + 2, fcs[i]);
    }
    Put32(plc, 4 * n, cp);
    clx += static_cast<char>(pieceRecordType);
    std::string len(4, '\0');
    Put32(len, 0, static_cast<uint32_t>(plc.size()));
    clx += len + plc;
    *table = std::string(16, 'T') + clx;
    Put32(word, 418, 16);
    Put32(word, 422, static_cast<uint32_t>(clx.size()));
    // Byte position of text unit k.
    auto fcOf = [&](uint32_t k) {
      for (size_t i = 0; i < n; ++i) {
        if (k < pieces[i].text.size()) {
          const uint32_t fc = fcs[i];
          return (fc & 0x40000000u) ? (fc & ~0x40000000u) / 2 + k : fc + 2 * k;
        }
        k -= static_cast<uint32_t>(pieces[i].text.size());
      }
      return 0u;
    };
    auto widthOf = [&](uint32_t k) {
      for (size_t i = 0; i < n; ++i) {
        if (k < pieces[i].text.size()) return pieces[i].eightBit ? 1u : 2u;
        k -= static_cast<uint32_t>(pieces[i].text.size());
      }
      return 2u;
    };
    if (!charRuns.empty()) {
      // One FKP page of character runs: their positions, the word offsets
      // of their modifier groups, then the groups (a length byte first).
      word.resize((word.size() + 511) / 512 * 512, '\0');
      const uint32_t pn = static_cast<uint32_t>(word.size() / 512);
      std::string page(512, '\0');
      const size_t runs = charRuns.size();
      size_t at = 4 * (runs + 1) + runs;
      for (size_t r = 0; r < runs; ++r) {
        Put32(page, 4 * r, fcOf(charRuns[r].from));
        at += at & 1;
        page[4 * (runs + 1) + r] = static_cast<char>(at / 2);
        page[at] = static_cast<char>(charRuns[r].sprms.size());
        page.replace(at + 1, charRuns[r].sprms.size(), charRuns[r].sprms);
        at += 1 + charRuns[r].sprms.size();
      }
      const uint32_t last = charRuns.back().to - 1;
      Put32(page, 4 * runs, fcOf(last) + widthOf(last));
      page[511] = static_cast<char>(runs);
      word += page;
      std::string bin(12, '\0');
      Put32(bin, 0, fcOf(charRuns.front().from));
      Put32(bin, 4, fcOf(last) + widthOf(last));
      Put32(bin, 8, pn);
      Put32(word, 250, static_cast<uint32_t>(table->size()));
      Put32(word, 254, 12);
      *table += bin;
    }
    if (!paras.empty()) {
      // One FKP page: the runs' positions, their offsets, then the groups.
      word.resize((word.size() + 511) / 512 * 512, '\0');
      const uint32_t pn = static_cast<uint32_t>(word.size() / 512);
      std::string page(512, '\0');
      const size_t runs = paras.size();
      size_t at = 4 * (runs + 1) + 13 * runs;
      for (size_t r = 0; r < runs; ++r) {
        const uint32_t fc = fcOf(paras[r].mark);
        Put32(page, 4 * r, fc);
        Put32(page, 4 * (r + 1), fc + widthOf(paras[r].mark));
      }
      // Run r reaches from mark r to mark r + 1 (the last one to the end of
      // its mark), so the marks are given in text order.
      for (size_t r = 0; r < runs; ++r) {
        at += at & 1;
        page[4 * (runs + 1) + 13 * r] = static_cast<char>(at / 2);
        const size_t size = 2 + paras[r].sprms.size();
        page[at] = 0;
        page[at + 1] = static_cast<char>((size + 1) / 2);
        Put16(page, at + 2, paras[r].istd);
        page.replace(at + 4, paras[r].sprms.size(), paras[r].sprms);
        at += 2 + 2 * ((size + 1) / 2);
      }
      page[511] = static_cast<char>(runs);
      word += page;
      std::string bin(12, '\0');
      Put32(bin, 0, fcOf(paras.front().mark));
      Put32(bin, 4, fcOf(paras.back().mark) + widthOf(paras.back().mark));
      Put32(bin, 8, pn);
      Put32(word, 258, static_cast<uint32_t>(table->size()));
      Put32(word, 262, 12);
      *table += bin;
    }
    auto append = [&](const std::string& part, size_t fibAt) {
      if (part.empty()) return;
      Put32(word, fibAt, static_cast<uint32_t>(table->size()));
      Put32(word, fibAt + 4, static_cast<uint32_t>(part.size()));
      *table += part;
    };
    append(styleSheet, 162);
    if (!fonts.empty()) {
      // The font table: the count, no extra data, then each font: its
      // length, 39 bytes of fixed fields and the name with a closing NUL.
      std::string fontTable(4, '\0');
      Put16(fontTable, 0, static_cast<uint32_t>(fonts.size()));
      for (const std::u16string& name : fonts) {
        std::string ffn(39, '\0');
        for (char16_t c : name + u'\0') {
          ffn += static_cast<char>(c & 0xFF);
          ffn += static_cast<char>(c >> 8);
        }
        fontTable += static_cast<char>(ffn.size()) + ffn;
      }
      append(fontTable, 274);
    }
    append(listTables, 738);
    append(listOverrides, 746);
    return word;
  }

  // Character property modifiers of Word 97: the ASCII font and the font
  // of the other characters; a symbol character of font ftc, code xchar.
  static std::string Fonts(uint16_t ascii, uint16_t other) {
    std::string s("\x4F\x4A\0\0\x51\x4A\0\0", 8);
    Put16(s, 2, ascii);
    Put16(s, 6, other);
    return s;
  }
  static std::string Symbol(uint16_t ftc, uint16_t xchar) {
    std::string s("\x55\x08\x01\x09\x6A\0\0\0\0", 9);
    Put16(s, 5, ftc);
    Put16(s, 7, xchar);
    return s;
  }

  // Paragraph property modifiers of Word 97.
  static std::string InTable() { return std::string("\x16\x24\x01", 3); }
  static std::string RowEnd() { return std::string("\x16\x24\x01\x17\x24\x01", 6); }
  static std::string ListItem(uint16_t list, uint8_t level = 0) {
    std::string s("\x0A\x26", 2);
    s += static_cast<char>(level);
    s += std::string("\x0B\x46\0\0", 4);
    Put16(s, 5, list);
    return s;
  }

  // A style sheet of paragraph styles, each given by its base style
  // (0xFFF: none) and property modifiers.
  struct Style {
    uint16_t base = 0xFFF;
    std::string sprms;
  };
  static std::string StyleSheet(const std::vector<Style>& styles) {
    std::string out(2 + 4, '\0');
    Put16(out, 0, 4);
    Put16(out, 2, static_cast<uint32_t>(styles.size()));
    Put16(out, 4, 10);
    for (const Style& st : styles) {
      std::string std(10, '\0');
      Put16(std, 2, 1 | (static_cast<uint32_t>(st.base) << 4));
      Put16(std, 4, 2);
      std += std::string("\x01\0S\0\0\0", 6);  // the name "S"
      std::string upx(2, '\0');
      Put16(upx, 0, static_cast<uint32_t>(2 + st.sprms.size()));
      upx += std::string(2, '\0') + st.sprms;
      if (upx.size() % 2) upx += '\0';
      std += upx + std::string(2, '\0');
      std::string length(2, '\0');
      Put16(length, 0, static_cast<uint32_t>(std.size()));
      out += length + std;
    }
    return out;
  }

  // Lists of one level each: id, first number, number form, level text.
  struct ListLevel {
    uint32_t id;
    int32_t startAt;
    uint8_t form;
    std::u16string text;
  };
  static std::string ListTables(const std::vector<ListLevel>& lists) {
    std::string out(2, '\0');
    Put16(out, 0, static_cast<uint32_t>(lists.size()));
    for (const ListLevel& l : lists) {
      std::string lstf(28, '\0');
      Put32(lstf, 0, l.id);
      lstf[26] = 1;  // one level
      out += lstf;
    }
    for (const ListLevel& l : lists) {
      std::string lvl(28 + 2, '\0');
      Put32(lvl, 0, static_cast<uint32_t>(l.startAt));
      lvl[4] = static_cast<char>(l.form);
      Put16(lvl, 28, static_cast<uint32_t>(l.text.size()));
      for (char16_t c : l.text) {
        lvl += static_cast<char>(c & 0xFF);
        lvl += static_cast<char>(c >> 8);
      }
      out += lvl;
    }
    return out;
  }
  static std::string ListOverrides(const std::vector<uint32_t>& ids) {
    std::string out(4, '\0');
    Put32(out, 0, static_cast<uint32_t>(ids.size()));
    for (uint32_t id : ids) {
      std::string lfo(16, '\0');
      Put32(lfo, 0, id);
      out += lfo;
    }
    return out;
  }

  std::string File() const {
    std::string table;
    std::string word = WordStream(&table);
    std::u16string name = tableName.empty() ? (useOneTable ? u"1Table" : u"0Table") : tableName;
    return Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {name, 2, table}});
  }
};

// How a Word 6/95 FIB is written: its magic number and version, the byte
// order of its numbers (Word for the Macintosh writes them high byte first)
// and the character set of its text (chse: 0 Windows, 256 Macintosh).
struct Word6Form {
  uint16_t magic = 0xA5DC;
  uint16_t nFib = 0;
  bool bigEndian = false;
  uint16_t chse = 0;
};

// A Word 6/95 document with its text straight from fcMin to fcMac, or, when
// complex, through a piece table in the "WordDocument" stream. The text is
// given as Windows-1251 (ToCp1251) or as the bytes themselves; lid is the
// language the document is stamped with, fonts the character sets of the
// font table (none when empty).
inline std::string Word6Bytes(const std::string& bytes, const Counts& counts, bool complex = false,
                              uint16_t lid = 0, const std::vector<uint8_t>& fonts = {},
                              const Word6Form& form = {}) {
  auto put16 = [&](std::string& b, size_t at, uint32_t v) {
    if (!form.bigEndian) return Put16(b, at, v);
    b[at] = static_cast<char>((v >> 8) & 0xFF);
    b[at + 1] = static_cast<char>(v & 0xFF);
  };
  auto put32 = [&](std::string& b, size_t at, uint32_t v) {
    if (!form.bigEndian) return Put32(b, at, v);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
  };
  std::string word(1024, '\0');
  put16(word, 0, form.magic);
  put16(word, 2, form.nFib);
  put16(word, 6, lid);
  put16(word, 20, form.chse);
  for (int i = 0; i < 8; ++i) put32(word, 52 + 4 * i, counts[i]);
  if (!complex) {
    put32(word, 24, 1024);
    put32(word, 28, static_cast<uint32_t>(1024 + bytes.size()));
    word += bytes;
  } else {
    put16(word, 10, 0x0004);  // fComplex
    // Two pieces, the second half first in the stream.
    const size_t half = bytes.size() / 2;
    const uint32_t secondAt = 1024, firstAt = static_cast<uint32_t>(1024 + bytes.size() - half);
    word += bytes.substr(half) + bytes.substr(0, half);
    std::string plc(4 * 3 + 8 * 2, '\0');
    put32(plc, 0, 0);
    put32(plc, 4, static_cast<uint32_t>(half));
    put32(plc, 8, static_cast<uint32_t>(bytes.size()));
    put32(plc, 12 + 2, firstAt);
    put32(plc, 20 + 2, secondAt);
    std::string clx = std::string("\x00\x00", 2) + '\x02' + std::string(4, '\0') + plc;
    put32(clx, 3, static_cast<uint32_t>(plc.size()));
    put32(word, 352, static_cast<uint32_t>(word.size()));
    put32(word, 356, static_cast<uint32_t>(clx.size()));
    word += clx;
  }
  if (!fonts.empty()) {
    // The table's size, then one record per font: its length less one, the
    // family byte, the weight, the character set, the alternative name's
    // place and the name "F" with its NUL.
    std::string table(2, '\0');
    for (uint8_t charset : fonts)
      table += std::string("\x07\x00\x90\x01", 4) + static_cast<char>(charset) + std::string("\0F\0", 3);
    put16(table, 0, static_cast<uint32_t>(table.size()));
    put32(word, 0xD0, static_cast<uint32_t>(word.size()));
    put32(word, 0xD4, static_cast<uint32_t>(table.size()));
    word += table;
  }
  return Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}});
}

inline std::string Word6File(const std::u16string& text, const Counts& counts, bool complex = false) {
  return Word6Bytes(ToCp1251(text), counts, complex);
}

using testsupport::WriteFile;

}  // namespace cfbtest
