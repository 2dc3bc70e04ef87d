// The compound-file reader and the Word layer: structure checks with their
// codes, stream reading through the FAT and the mini stream, the FIB of
// Word 6/95 and Word 97, and the piece table.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "cfb_builder.h"
#include "readers/compound_file.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace cfbtest;
using muldo::Docfile;

namespace {

class CompoundFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::FreshTempDir("muldo_cfb"); }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& bytes, const std::string& name = "t.doc") {
    const std::string path = (dir_ / name).string();
    WriteFile(path, bytes);
    return path;
  }
  int OpenBytes(const std::string& bytes) { return doc_.Open(Write(bytes)); }
  // Takes the length from textCount, so the copy does not depend on a terminator.
  std::u16string Text() const { return std::u16string(doc_.text.get(), doc_.textCount); }

  fs::path dir_;
  Docfile doc_;
};

// The smallest document the tests start from: one UTF-16 piece with counts that match its text. A
// test then changes one field and keeps the rest valid.
Word97 SimpleWord97(const std::u16string& text = u"Привет\r") {
  Word97 w;
  w.pieces = {{text, false}};
  w.counts = CountsOf(text);
  return w;
}

TEST_F(CompoundFileTest, Word97TextFromUtf16AndEightBitPieces) {
  // 8-bit pieces are Windows-1252 whatever the document's language, also in
  // the bytes 0x80 to 0x9F; Russian text lies in the UTF-16 pieces.
  Word97 w;
  w.pieces = {{u"Один ", false}, {u"société “introdução” – fin… ", true}, {u"четыре\r", false}};
  const std::u16string all = u"Один société “introdução” – fin… четыре\r";
  w.counts = CountsOf(all);
  ASSERT_EQ(OpenBytes(w.File()), 0);
  EXPECT_EQ(doc_.wordVersion, 8);
  EXPECT_EQ(Text(), all);
  EXPECT_EQ(doc_.ccpText, all.size());
}

TEST_F(CompoundFileTest, AWord97VersionNumberUnderAnotherMagicNumberIsReadAsWord97) {
  // Word 97 (193), 2000 (217), 2003 (268), 2007 (274) under a magic number
  // of no version; a version number of none of them is still refused.
  for (uint16_t nFib : {uint16_t{193}, uint16_t{217}, uint16_t{268}, uint16_t{274}}) {
    Word97 w = SimpleWord97();
    w.magic = 0xA699;
    w.nFib = nFib;
    ASSERT_EQ(OpenBytes(w.File()), 0) << nFib;
    EXPECT_EQ(doc_.wordVersion, 8);
    EXPECT_EQ(Text(), u"Привет\r");
  }
  for (uint16_t nFib : {uint16_t{0}, uint16_t{150}, uint16_t{0x0200}}) {
    Word97 w = SimpleWord97();
    w.magic = 0xA699;
    w.nFib = nFib;
    EXPECT_EQ(OpenBytes(w.File()), muldo::DOCFILE_FIB_MAGIC) << nFib;
  }
}

TEST_F(CompoundFileTest, TextInADingbatFontGivesItsPicturesNotTheLettersOfItsCodes) {
  // Fonts 0 Times New Roman, 1 Symbol, 2 Wingdings, 3 Monotype Sorts. Each
  // part of the text below is one character run.
  struct Part {
    std::u16string text;
    std::string sprms;
  };
  const Part parts[] = {
      {u"Пункт ", Word97::Fonts(0, 0)},
      // Wingdings ❖ and ▪ as private-use units and as plain codes; its blank.
      {u"\xF076 v\xF0A7\xF020", Word97::Fonts(2, 2)},
      // Monotype Sorts ✓ as a digit and as a private-use unit; a picture that is no bullet.
      {u"3\xF033"
       u"A",
       Word97::Fonts(3, 3)},
      // Symbol-font letters stay the Symbol font's codes.
      {u"\xF061"
       u"a",
       Word97::Fonts(1, 1)},
      // Symbol characters: the symbol run's font and code, not the "(" that stands for them.
      {u"(", Word97::Symbol(2, 0xF0D8)},
      {u"(", Word97::Symbol(1, 0xF0B7)},
      {u"(", Word97::Symbol(1, 0x61)},
      {u"(", Word97::Symbol(0, 0x2022)},
      {u"(", Word97::Symbol(0, 0x85)},  // a control code gives no control character
      {u"(", Word97::Fonts(0, 0)},
      // ASCII in the ASCII font, the other characters in the other font.
      {u"v\u00B7\xF0A7", Word97::Fonts(2, 0)},
      {u"v\u00B7", Word97::Fonts(0, 2)},
      // A field's instruction stays as it is; its result is text of the font.
      {u"\x13 SYMBOL \x14v\x15", Word97::Fonts(2, 2)},
      {u"\r", ""},
  };
  Word97 w;
  w.fonts = {u"Times New Roman", u"Symbol", u"Wingdings", u"Monotype Sorts"};
  std::u16string text;
  for (const Part& part : parts) {
    const uint32_t from = static_cast<uint32_t>(text.size());
    text += part.text;
    w.charRuns.push_back({from, static_cast<uint32_t>(text.size()), part.sprms});
  }
  // An 8-bit piece in Wingdings after it.
  w.pieces = {{text, false}, {u"vA\r", true}};
  w.charRuns.push_back(
      {static_cast<uint32_t>(text.size()), static_cast<uint32_t>(text.size() + 2), Word97::Fonts(2, 2)});
  w.counts = CountsOf(text + u"vA\r");
  ASSERT_EQ(OpenBytes(w.File()), 0);
  EXPECT_EQ(Text(),
            u"Пункт - --\u00A0--#\xF061"
            u"a-\xF0B7\xF061\u2022((-\u00B7-v#\x13 SYMBOL \x14-\x15\r-#\r");

  // Without a font table, or with no dingbat font in it, the text is as it stands.
  w.fonts = {u"Times New Roman", u"Symbol", u"Arial", u"Wingdings 2"};
  w.charRuns.pop_back();
  for (auto& run : w.charRuns)
    if (run.sprms.size() == 9) run.sprms = Word97::Fonts(1, 1);  // no symbol runs
  ASSERT_EQ(OpenBytes(w.File()), 0);
  EXPECT_EQ(Text(), text + u"vA\r");
  w.fonts.clear();
  ASSERT_EQ(OpenBytes(w.File()), 0);
  EXPECT_EQ(Text(), text + u"vA\r");
}

TEST_F(CompoundFileTest, BrokenFontTablesAndCharacterRunsNeverAddControlsOrLoseText) {
  Word97 w;
  w.fonts = {u"Times New Roman", u"Wingdings", u"Monotype Sorts"};
  const std::u16string text = u"Текст \xF076v3(\xF0A7 конец\r";
  w.pieces = {{text, false}};
  w.counts = CountsOf(text);
  w.charRuns = {{0, 6, Word97::Fonts(0, 0)},   {6, 8, Word97::Fonts(1, 1)},
                {8, 9, Word97::Fonts(2, 2)},   {9, 10, Word97::Symbol(1, 0xF0D8)},
                {10, 11, Word97::Fonts(1, 1)}, {11, 18, Word97::Fonts(0, 0)}};
  std::string table;
  const std::string word = w.WordStream(&table);
  const uint32_t fontsAt = Get32(word, 274), fontsLength = Get32(word, 278);
  const uint32_t pageAt = Get32(table, Get32(word, 250) + 8) * 512;
  ASSERT_LE(fontsAt + fontsLength, table.size());
  ASSERT_LE(pageAt + 512, word.size());
  // Every byte of the font table and of the run page set to 0, 0x7F and
  // 0xFF in turn: the text keeps its length, and a unit is the one written
  // or a folded one, never a control character.
  auto check = [&](const std::string& wordBytes, const std::string& tableBytes, const std::string& what) {
    ASSERT_EQ(OpenBytes(Build(
                  {{u"Root Entry", 5, ""}, {u"WordDocument", 2, wordBytes}, {u"1Table", 2, tableBytes}})),
              0)
        << what;
    ASSERT_EQ(doc_.textCount, text.size()) << what;
    for (size_t k = 0; k < text.size(); ++k) {
      if (doc_.text[k] != text[k]) {
        EXPECT_GE(doc_.text[k], 0x20) << what << " unit " << k;
      }
    }
  };
  for (const char value : {'\x00', '\x7F', '\xFF'}) {
    for (uint32_t i = 0; i < fontsLength; ++i) {
      std::string broken = table;
      broken[fontsAt + i] = value;
      check(word, broken, "font table byte " + std::to_string(i));
    }
    for (uint32_t i = 0; i < 512; ++i) {
      std::string broken = word;
      broken[pageAt + i] = value;
      check(broken, table, "run page byte " + std::to_string(i));
    }
  }
  check(word, table, "whole");
  EXPECT_EQ(Text(), u"Текст ----- конец\r");
}

TEST(WindowsCharToUnicodeTest, TheSharedCodePageTablesWithNoControlForAnUndefinedByte) {
  using muldo::WindowsCharToUnicode;
  const struct {
    uint8_t byte;
    int codePage;
    char16_t unit;
  } cases[] = {
      {0x41, 1252, u'A'},
      {0xE9, 1252, u'é'},
      {0x80, 1252, u'€'},
      {0xB9, 1250, u'ą'},
      {0xE1, 1253, u'α'},
      {0xFD, 1254, u'ı'},
      {0xE8, 1257, u'č'},
      {0xE0, 1251, u'а'},
      // Bytes the code page leaves undefined are no character (they once
      // came out as C1 controls).
      {0x81, 1252, 0xFFFD},
      {0x8D, 1252, 0xFFFD},
      {0x9D, 1252, 0xFFFD},
      {0x81, 1250, 0xFFFD},
      {0xAA, 1253, 0xFFFD},
      {0x8E, 1254, 0xFFFD},
      {0xA1, 1257, 0xFFFD},
      // A code page the tables do not hold reads as Windows-1251.
      {0xE0, 932, u'а'},
      {0xE0, 0, u'а'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowsCharToUnicode(c.byte, c.codePage), c.unit)
        << std::hex << int(c.byte) << " " << std::dec << c.codePage;
}

TEST(ListIndexOfOverridesTest, EachOverrideFindsTheListOfItsId) {
  using muldo::ListIndexOfOverrides;
  using Ids = std::vector<uint32_t>;
  using Indexes = std::vector<int32_t>;
  EXPECT_EQ(ListIndexOfOverrides({7, 9, 11}, {9, 7, 12, 11, 9}), (Indexes{1, 0, -1, 2, 1}));
  EXPECT_EQ(ListIndexOfOverrides({}, {1, 2}), (Indexes{-1, -1}));
  EXPECT_EQ(ListIndexOfOverrides({3}, {}), Indexes{});
  // Of lists that share an id, the last is the one.
  EXPECT_EQ(ListIndexOfOverrides({5, 6, 5}, {5, 6}), (Indexes{2, 1}));
  // A large table in reverse order: every override still finds its own list.
  Ids lists, overrides;
  for (uint32_t i = 0; i < 30000; ++i) {
    lists.push_back(100000 - i);
    overrides.push_back(100000 - 29999 + i);
  }
  const Indexes found = ListIndexOfOverrides(lists, overrides);
  ASSERT_EQ(found.size(), overrides.size());
  for (size_t k = 0; k < found.size(); ++k) EXPECT_EQ(found[k], static_cast<int32_t>(29999 - k)) << k;
}

TEST_F(CompoundFileTest, AnUndefinedByteOfAnEightBitPieceIsNoControlCharacter) {
  Word97 w;
  w.pieces = {
      {u"a\x81"
       u"b\x9D\r",
       true}};
  w.counts = CountsOf(w.pieces[0].text);
  ASSERT_EQ(OpenBytes(w.File()), 0);
  EXPECT_EQ(Text(), u"a\uFFFDb\uFFFD\r");
}

TEST_F(CompoundFileTest, Word6TextInTheCodePageOfItsLanguage) {
  struct Case {
    uint16_t lid;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {0x0419, "\xCF\xF0\xE8\xE2\xE5\xF2 \x97 \xB8\r", u"Привет — ё\r"},  // Russian
      {0x0000, "\xCF\xF0\xE8\xE2\xE5\xF2\r", u"Привет\r"},                // no language: as ever
      {0x0422, "\xB2\xBF\r", u"Ії\r"},                                    // Ukrainian
      {0x040C, "soci\xE9t\xE9 \x93\xE0\x94\r", u"société “à”\r"},         // French
      {0x0816, "introdu\xE7\xE3o\r", u"introdução\r"},                    // Portuguese
      {0x0409, "fin\x85 \x96 \x92\r", u"fin… – ’\r"},                     // English
      {0x0415, "\xBF\xF3\xB3w \x9C\r", u"żółw ś\r"},                      // Polish
      {0x0408, "\xE1\xE2\r", u"αβ\r"},                                    // Greek
      {0x041F, "\xFE\xF0\r", u"şğ\r"},                                    // Turkish
  };
  for (const Case& c : cases)
    for (bool complex : {false, true}) {
      ASSERT_EQ(OpenBytes(Word6Bytes(c.bytes, CountsOf(c.text), complex, c.lid)), 0) << c.lid;
      EXPECT_EQ(Text(), c.text) << std::hex << c.lid << " " << complex;
    }

  // The fonts' character sets: a font of another script overrules a Western
  // language stamp, not a stamp of another script; a Western text whose
  // letters are mostly those of 0xC0 to 0xFF is Russian typed in fonts that
  // gave Cyrillic letters under a Western set.
  struct FontCase {
    uint16_t lid;
    std::vector<uint8_t> fonts;
    std::string bytes;
    std::u16string text;
  };
  const std::string privet = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0 \x97 ok\r";
  const FontCase fontCases[] = {
      {0x0409, {0, 2, 0, 204}, privet, u"Привет, мир — ok\r"},
      {0x0409, {0, 2, 0}, privet, u"Привет, мир — ok\r"},
      {0x0409, {}, privet, u"Привет, мир — ok\r"},
      {0x0419, {238}, privet, u"Привет, мир — ok\r"},
      {0x0409, {0, 238}, "\xBF\xF3\xB3w\r", u"żółw\r"},
      {0x040C, {0, 2}, "soci\xE9t\xE9\r", u"société\r"},
      {0x040C,
       {0, 2},
       "\xC0 la \xE9"
       "cole\r",
       u"À la école\r"},
  };
  for (const FontCase& c : fontCases) {
    ASSERT_EQ(OpenBytes(Word6Bytes(c.bytes, CountsOf(c.text), true, c.lid, c.fonts)), 0) << c.lid;
    EXPECT_EQ(Text(), c.text) << std::hex << c.lid << " " << c.fonts.size();
  }
  // A font table that does not parse says nothing: the language decides.
  std::string file = Word6Bytes("\xE0 la r\xE8gle\r", CountsOf(u"à la règle\r"), false, 0x040C, {204});
  ASSERT_EQ(OpenBytes(file), 0);
  EXPECT_EQ(Text(), u"а la rиgle\r");
  const size_t record = file.find(std::string("\x07\x00\x90\x01\xCC", 5));
  ASSERT_NE(record, std::string::npos);
  file[record] = 0x30;  // a record longer than the table
  ASSERT_EQ(OpenBytes(file), 0);
  EXPECT_EQ(Text(), u"à la règle\r");
}

TEST_F(CompoundFileTest, Word6OfTheMacintoshAndOfTheFarEastEditions) {
  // Word for the Macintosh: the FIB's numbers high byte first, or the
  // Macintosh character set named by chse; the Far East editions: magic
  // numbers of their own, and double-byte text in the code page of the
  // language, whose second bytes stand as units 0 so that the positions
  // keep counting bytes.
  Word6Form mac;  // 0xA5DC, written high byte first
  mac.nFib = 101;
  mac.bigEndian = true;
  Word6Form macChse;
  macChse.chse = 256;
  Word6Form farEast;
  farEast.magic = 0xA697;
  farEast.nFib = 104;
  const std::u16string zero(1, u'\0');
  struct Case {
    const char* what;
    Word6Form form;
    uint16_t lid;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"Mac, Russian", mac, 0x0419, "\x8F\xF0\xE8\xE2\xE5\xF2 \xDE\xDD\r", u"Привет ёЁ\r"},
      {"Mac, English", mac, 0x0409, "caf\x8E \xD2x\xD3 \xD1\r", u"café “x” —\r"},
      {"Mac character set", macChse, 0x0409, "caf\x8E\r", u"café\r"},
      {"Mac character set, Russian", macChse, 0x0419, "\x8F\xF0\xE8\xE2\xE5\xF2\r", u"Привет\r"},
      {"Chinese (GBK)", farEast, 0x0804, "GB \xD6\xD0\xCE\xC4 ok\r",
       u"GB 中" + zero + u"文" + zero + u" ok\r"},
      {"Chinese (Big5)", farEast, 0x0404, "\xA4\xA4\xA4\xE5\r", u"中" + zero + u"文" + zero + u"\r"},
      {"Japanese", farEast, 0x0411, "\x93\xFA\xB1\x96\x7B\r", u"日" + zero + u"ｱ本" + zero + u"\r"},
      // A lead byte without its second byte is no character; what follows stays.
      {"Korean", farEast, 0x0412, "\xC7\xD1 \xC0\r", u"한" + zero + u" \uFFFD\r"},
  };
  for (const Case& c : cases) {
    // The complex form splits the text in the middle, here between characters.
    ASSERT_EQ(OpenBytes(Word6Bytes(c.bytes, CountsOf(c.text), false, c.lid, {}, c.form)), 0) << c.what;
    EXPECT_EQ(doc_.wordVersion, 6);
    EXPECT_EQ(Text(), c.text) << c.what;
    ASSERT_EQ(OpenBytes(Word6Bytes(c.bytes, CountsOf(c.text), true, c.lid, {}, c.form)), 0) << c.what;
    EXPECT_EQ(Text(), c.text) << c.what << " complex";
  }
  // A double-byte character cut by a piece's end is no character, and takes
  // nothing of the next piece.
  ASSERT_EQ(OpenBytes(Word6Bytes("\x93\xFA\x96\x7B\xB1\r", CountsOf(u"123456"), true, 0x0411, {}, farEast)),
            0);
  EXPECT_EQ(Text(), u"日" + zero + u"\uFFFD{ｱ\r");
  // Another magic number with a version number of no Word 6/95 is still refused.
  for (uint16_t nFib : {uint16_t{0}, uint16_t{100}, uint16_t{106}}) {
    Word6Form other = farEast;
    other.nFib = nFib;
    EXPECT_EQ(OpenBytes(Word6Bytes("x\r", CountsOf(u"x\r"), false, 0, {}, other)), muldo::DOCFILE_FIB_MAGIC)
        << nFib;
  }
  // A password-protected Mac file says so.
  std::string locked = Word6Bytes("x\r", CountsOf(u"x\r"), false, 0x0409, {}, mac);
  ASSERT_EQ(OpenBytes(locked), 0);
  const size_t miniAt = Layout::SectorOffset(Get32(locked, Layout::SectorOffset(Get32(locked, 48)) + 116));
  locked[miniAt + 10] = 0x01;  // fEncrypted, high byte first
  EXPECT_EQ(OpenBytes(locked), muldo::DOCFILE_ENCRYPTED);
}

TEST_F(CompoundFileTest, TextLongerThanTheStreamsHoldIsRefused) {
  // Lengths in the FIB that no stream of this size can fill: nothing of that
  // size is asked for.
  for (const Counts& counts :
       {Counts{0xFFFFFFF0u, 0, 0, 0, 0, 0, 0, 0}, Counts{7, 0x7FFFFFFF, 0, 0, 0, 0, 0, 0x7FFFFFFF},
        Counts{5000, 0, 0, 0, 0, 0, 0, 0}}) {
    Word97 w = SimpleWord97();
    w.counts = counts;
    EXPECT_EQ(OpenBytes(w.File()), muldo::DOCFILE_TEXT_TOO_LONG) << counts[0];
    EXPECT_EQ(doc_.text, nullptr);
  }
  EXPECT_EQ(OpenBytes(Word6File(u"Текст\r", {0x40000000u, 0, 0, 0, 0, 0, 0, 0})),
            muldo::DOCFILE_TEXT_TOO_LONG);

  // A piece table that names the same text again and again: the text would
  // be longer than the "WordDocument" stream.
  Word97 w;
  const std::u16string piece(100, u'ж');
  w.pieces.assign(12, Piece{piece, false});
  w.counts = {1000, 0, 0, 0, 0, 0, 0, 0};
  std::string table;
  std::string word = w.WordStream(&table);
  // Every descriptor names the first piece's text.
  const size_t descriptors = 16 + 6 + 5 + 4 * 13;
  const uint32_t first = Get32(table, descriptors + 2);
  for (size_t i = 1; i < 12; ++i) Put32(table, descriptors + 8 * i + 2, first);
  word.resize(word.size() - 11 * 200);  // the stream holds the one piece
  ASSERT_LT(word.size(), 12u * 200u);
  EXPECT_EQ(OpenBytes(Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {u"1Table", 2, table}})),
            muldo::DOCFILE_TEXT_TOO_LONG);
  // The same table over a stream that does hold all of it reads.
  w.pieces.assign(5, Piece{piece, false});
  w.counts = {500, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(OpenBytes(w.File()), 0);
  EXPECT_EQ(doc_.textCount, 500u);
}

TEST_F(CompoundFileTest, PasswordProtectedDocumentsAreRefusedByTheirFib) {
  // The encryption flag of the FIB's flags word (bit 8) in both versions,
  // alone (RC4) or with the obfuscation bit (XOR); other flags read.
  struct Case {
    bool word6;
    uint8_t flags11;
    int code;
  };
  const Case cases[] = {
      {false, 0x01, muldo::DOCFILE_ENCRYPTED},
      {false, 0x81, muldo::DOCFILE_ENCRYPTED},
      {false, 0x03, muldo::DOCFILE_ENCRYPTED},
      {true, 0x01, muldo::DOCFILE_ENCRYPTED},
      {false, 0x80, 0},
      {false, 0x0C, 0},
      {true, 0x0E, 0},
  };
  for (const Case& c : cases) {
    std::string word, table;
    if (c.word6) {
      const std::string file = Word6File(u"Привет\r", CountsOf(u"Привет\r"));
      ASSERT_EQ(OpenBytes(file), 0);
      word.assign(reinterpret_cast<const char*>(doc_.wordStream.get()), doc_.wordStreamSize);
    } else {
      Word97 w = SimpleWord97();
      w.useOneTable = (c.flags11 & 0x02) != 0;
      word = w.WordStream(&table);
    }
    word[11] = static_cast<char>(c.flags11);
    std::vector<Entry> entries = {{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}};
    if (!c.word6) entries.push_back({(c.flags11 & 0x02) ? u"1Table" : u"0Table", 2, table});
    EXPECT_EQ(OpenBytes(Build(entries)), c.code) << c.word6 << " " << int(c.flags11);
    EXPECT_EQ(muldo::WordStreamIsEncrypted(reinterpret_cast<const uint8_t*>(word.data()),
                                           static_cast<uint32_t>(word.size())),
              c.code != 0);
  }
  // The FIB's first fields are not encrypted, so the rest of it is never
  // taken for text lengths.
  EXPECT_EQ(doc_.Open(std::string(TEST_SOURCE_DIR) + "/converter/tests/fixtures/doc/password97.doc"),
            muldo::DOCFILE_ENCRYPTED);
  EXPECT_EQ(muldo::DocfileErrorText(muldo::DOCFILE_ENCRYPTED),
            "[04] Документ защищён паролем: его текст зашифрован !");
}

TEST_F(CompoundFileTest, ZipPackageIsRefusedWithItsOwnCode) {
  const std::string zip = std::string("PK\x03\x04\x14\x00\x06\x00", 8) + std::string(600, 'z');
  EXPECT_EQ(OpenBytes(zip), muldo::DOCFILE_ZIP_PACKAGE);
  EXPECT_EQ(OpenBytes(zip.substr(0, 40)), muldo::DOCFILE_ZIP_PACKAGE);
}

TEST_F(CompoundFileTest, WordPerfectAndWordXmlAreRefusedWithTheirOwnCodes) {
  const std::string wordPerfect = std::string("\xFFWPC\x10\x00\x00\x00\x01\x0A\x02\x01", 12);
  EXPECT_EQ(OpenBytes(wordPerfect + std::string(900, 'w')), muldo::DOCFILE_WORDPERFECT);
  EXPECT_EQ(OpenBytes(wordPerfect), muldo::DOCFILE_WORDPERFECT);
  const std::string xml =
      "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Word.Document\"?>\n<w:wordDocument>";
  EXPECT_EQ(OpenBytes(xml), muldo::DOCFILE_WORD_XML);
  // The name space found past the first 512 bytes, as the format detection finds it.
  EXPECT_EQ(OpenBytes("<?xml version=\"1.0\"?>" + std::string(600, ' ') +
                      "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">"),
            muldo::DOCFILE_WORD_XML);
  EXPECT_EQ(OpenBytes("<?xml version=\"1.0\"?><html>" + std::string(600, ' ')), muldo::DOCFILE_SIGNATURE);
  EXPECT_EQ(muldo::DocfileErrorText(muldo::DOCFILE_WORDPERFECT),
            "[06] Это файл WordPerfect: без LibreOffice читаются только двоичные DOC файлы !");
  EXPECT_EQ(muldo::DocfileErrorText(muldo::DOCFILE_WORD_XML),
            "[07] Это файл Word 2003 XML: без LibreOffice читаются только двоичные DOC файлы !");
}

TEST_F(CompoundFileTest, WordFilesOlderThanWord6SayWhichKindTheyAre) {
  const struct {
    std::string signature;
    int code;
    std::string message;
  } cases[] = {
      {std::string("\x31\xBE\x00\x00\x00\xAB", 6), muldo::DOCFILE_WORD_FOR_DOS,
       "[08] Это файл Word для DOS или Write: без LibreOffice читаются только DOC файлы Word 6 и новее !"},
      {std::string("\x32\xBE\x00\x00\x00\xAB", 6), muldo::DOCFILE_WORD_FOR_DOS, ""},
      {std::string("\x9B\xA5\x21\x00", 4), muldo::DOCFILE_WORD_FOR_WINDOWS_2, ""},
      {std::string("\xDB\xA5\x2D\x00", 4), muldo::DOCFILE_WORD_FOR_WINDOWS_2,
       "[09] Это файл Word для Windows 1.x или 2.0: без LibreOffice читаются только DOC файлы Word 6 и новее "
       "!"},
      {std::string("\xFE\x37\x00\x1C\x00\x00", 6), muldo::DOCFILE_WORD_FOR_MAC_5, ""},
      {std::string("\xFE\x37\x00\x23\x00\x00", 6), muldo::DOCFILE_WORD_FOR_MAC_5,
       "[0A] Это файл Word для Macintosh 4.0 или 5.0: без LibreOffice читаются только DOC файлы Word 6 и "
       "новее !"},
      {std::string("\xFE\x37\x00\x24\x00\x00", 6), muldo::DOCFILE_SIGNATURE, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenBytes(c.signature + std::string(700, '\0')), c.code) << c.code;
    if (!c.message.empty()) {
      EXPECT_EQ(muldo::DocfileErrorText(c.code), c.message);
    }
  }
}

TEST_F(CompoundFileTest, TableStreamChosenByTheFibFlag) {
  for (bool one : {true, false}) {
    // Built with the stream name matching the flag, so the first open works for both values.
    // Renaming the stream afterwards leaves the flag pointing at a name that does not exist.
    Word97 w = SimpleWord97();
    w.useOneTable = one;
    EXPECT_EQ(OpenBytes(w.File()), 0) << one;
    EXPECT_EQ(Text(), u"Привет\r");
    // The other name is not looked at.
    w.tableName = one ? u"0Table" : u"1Table";
    EXPECT_EQ(OpenBytes(w.File()), muldo::DOCFILE_NO_TABLE_STREAM) << one;
  }
}

TEST_F(CompoundFileTest, TextStopsAtTheSumOfTheCounts) {
  Word97 w = SimpleWord97(u"Привет\rлишнее");
  // The piece holds 13 units but the counts add up to 4 + 2 = 6, so reading ends before the
  // paragraph mark.
  w.counts = {4, 2, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(OpenBytes(w.File()), 0);
  EXPECT_EQ(Text(), u"Привет");
  EXPECT_EQ(doc_.textLength, 6u);
}

TEST_F(CompoundFileTest, PieceTableRecords) {
  Word97 w = SimpleWord97();
  // The length is given because the string contains zero bytes. It splits into 00 07, then 01 with
  // the little-endian length 02 00 and the data xy, then 00 00. All three must be stepped over to
  // reach the piece table.
  w.clxPrefix = std::string("\x00\x07\x01\x02\x00xy\x00\x00", 9);  // type 0, type 1 of 2 bytes, type 0
  ASSERT_EQ(OpenBytes(w.File()), 0);
  EXPECT_EQ(Text(), u"Привет\r");

  // An unknown record type where the piece table is expected ends the walk with an error, not with
  // an empty text.
  w.pieceRecordType = 9;
  EXPECT_EQ(OpenBytes(w.File()), muldo::DOCFILE_PIECES_WORD8);

  // An area of skipped records only gives an empty text.
  std::string table;
  // WordStream returns the main stream and fills in the matching table stream, so a test can patch
  // either one before Build wraps them into a file.
  std::string word = SimpleWord97().WordStream(&table);
  // Offset 422 of the FIB holds the byte length of the piece area. With 6 the area ends before the
  // piece-table record, which counts as success with no text.
  Put32(word, 422, 6);  // the type-1 record alone
  ASSERT_EQ(OpenBytes(Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {u"1Table", 2, table}})), 0);
  EXPECT_EQ(doc_.textCount, 0u);

  // A piece table longer than its stream is broken, not read past the end.
  word = SimpleWord97().WordStream(&table);
  // The piece area starts at 16 in the table stream. Six bytes of skipped record and one type byte
  // come first, so this is the length field of the piece table.
  Put32(table, 16 + 6 + 1, 0x7FFFFFF0);
  EXPECT_EQ(OpenBytes(Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {u"1Table", 2, table}})),
            muldo::DOCFILE_PIECES_WORD8);
}

TEST_F(CompoundFileTest, PieceOutsideTheWordStreamIsCutShort) {
  std::string table;
  Word97 w = SimpleWord97();
  std::string word = w.WordStream(&table);
  // The piece's text starts two units before the end of the stream.
  const size_t pcd = 16 + 6 + 5 + 8;
  // The offset 35 passes the skipped record, the type and length (5 bytes) and the two character
  // positions of the single piece (8 bytes). The file position sits 2 bytes into the descriptor.
  // Four bytes before the end leave room for two UTF-16 units, so two of the seven survive.
  Put32(table, pcd + 2, static_cast<uint32_t>(word.size() - 4));
  ASSERT_EQ(OpenBytes(Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {u"1Table", 2, table}})), 0);
  EXPECT_EQ(Text(), u"т\r");
}

TEST_F(CompoundFileTest, PieceWhollyOutsideTheWordStreamIsRefused) {
  // A piece whose text starts beyond the "WordDocument" stream names text
  // the file does not hold: the document is broken, not empty.
  const size_t pcd = 16 + 6 + 5 + 8;  // the piece descriptor in the table stream
  struct Case {
    const char* what;
    bool eightBit;
    std::function<uint32_t(uint32_t)> fc;  // of the stream's size
  };
  const Case cases[] = {
      {"UTF-16 at the end", false, [](uint32_t size) { return size; }},
      {"UTF-16 on the last byte", false, [](uint32_t size) { return size - 1; }},
      {"UTF-16 far beyond", false, [](uint32_t) { return 0x3FFFFFF0u; }},
      {"8-bit at the end", true, [](uint32_t size) { return 0x40000000u | (size * 2); }},
      {"8-bit far beyond", true, [](uint32_t) { return 0x7FFFFFFEu; }},
  };
  for (const Case& c : cases) {
    Word97 w = SimpleWord97();
    w.pieces[0].eightBit = c.eightBit;
    std::string table;
    const std::string word = w.WordStream(&table);
    Put32(table, pcd + 2, c.fc(static_cast<uint32_t>(word.size())));
    EXPECT_EQ(OpenBytes(Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {u"1Table", 2, table}})),
              muldo::DOCFILE_TEXT_TOO_LONG)
        << c.what;
  }
  // A second piece beyond the stream after a good one: the same.
  Word97 w;
  w.pieces = {{u"Один ", false}, {u"два\r", false}};
  w.counts = CountsOf(u"Один два\r");
  std::string table;
  const std::string word = w.WordStream(&table);
  Put32(table, 16 + 6 + 5 + 12 + 8 + 2, static_cast<uint32_t>(word.size()) + 100);  // two pieces
  EXPECT_EQ(OpenBytes(Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {u"1Table", 2, table}})),
            muldo::DOCFILE_TEXT_TOO_LONG);
  // Word 6/95: a complex piece or the plain text's start beyond the stream.
  std::string file = Word6File(u"Текст\r", CountsOf(u"Текст\r"), true);
  Docfile probe;
  ASSERT_EQ(probe.Open(Write(file)), 0);
  const size_t miniAt = Layout::SectorOffset(Get32(file, Layout::SectorOffset(Get32(file, 48)) + 116));
  const size_t word6Pcd = miniAt + probe.fcClx + 3 + 4 + 12;
  Put32(file, word6Pcd + 2, probe.wordStreamSize);
  EXPECT_EQ(OpenBytes(file), muldo::DOCFILE_TEXT_TOO_LONG);
  file = Word6File(u"Текст\r", CountsOf(u"Текст\r"), false);
  Put32(file, miniAt + 24, 0x00FFFFFF);  // fcMin
  Put32(file, miniAt + 28, 0x01000000);  // fcMac
  EXPECT_EQ(OpenBytes(file), muldo::DOCFILE_TEXT_TOO_LONG);
}

TEST_F(CompoundFileTest, Word6PlainAndComplexTextOfNoLanguageIsWindows1251) {
  const std::u16string text = u"Съешь же ещё этих мягких булок\r";
  Counts counts = CountsOf(text);
  for (bool complex : {false, true}) {
    ASSERT_EQ(OpenBytes(Word6File(text, counts, complex)), 0) << complex;
    EXPECT_EQ(doc_.wordVersion, 6);
    EXPECT_EQ(Text(), text) << complex;
  }
}

TEST_F(CompoundFileTest, Word6BadRecordInThePieceArea) {
  std::string file = Word6File(u"Текст\r", CountsOf(u"Текст\r"), true);
  // The area begins with a type-0 record; make it type 5.
  Docfile probe;
  // Opened only to learn where the piece area begins inside the WordDocument stream.
  ASSERT_EQ(probe.Open(Write(file)), 0);
  const uint32_t clxAt = probe.fcClx;
  // The stream lies in the mini stream, which starts at the root entry's sector.
  const size_t miniAt = Layout::SectorOffset(Get32(file, Layout::SectorOffset(Get32(file, 48)) + 116));
  // Header offset 48 gives the first directory sector, and offset 116 of its first entry, the
  // root, gives the start of the mini stream. Adding clxAt works only while WordDocument comes
  // first in the mini stream and its sectors are consecutive.
  file[miniAt + clxAt] = 5;
  EXPECT_EQ(OpenBytes(file), muldo::DOCFILE_PIECES_WORD6);
}

TEST_F(CompoundFileTest, StreamsAroundTheMiniStreamCutoff) {
  for (size_t size : {size_t{1}, size_t{4095}, size_t{4096}, size_t{5000}}) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + 1);
    Word97 w = SimpleWord97();
    std::string table;
    std::string word = w.WordStream(&table);
    Layout layout;
    ASSERT_EQ(
        OpenBytes(Build(
            {{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {u"1Table", 2, table}, {u"Data", 2, data}},
            &layout)),
        0);
    EXPECT_EQ(layout.inMini[3], size < 4096);
    const int32_t i = doc_.FindEntry(2, u"Data", static_cast<int32_t>(doc_.EntryChild(doc_.rootIndex)));
    ASSERT_EQ(i, 3);
    std::unique_ptr<uint8_t[]> out;
    ASSERT_EQ(doc_.ReadStream(out, i), 0) << size;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.get()), size), data) << size;
  }
}

// Breaks one thing in a valid file and expects its code.
struct BrokenCase {
  const char* what;
  int code;
  std::function<void(std::string&, const Layout&)> breakIt;
};

TEST_F(CompoundFileTest, BrokenFilesGiveTheirCodes) {
  const std::string word = [] {
    std::string t;
    return SimpleWord97(u"Длинный текст для потока в секторах\r").WordStream(&t);
  }();
  std::string table;
  SimpleWord97(u"Длинный текст для потока в секторах\r").WordStream(&table);
  // A big WordDocument stream (read through the FAT) and a small table stream.
  std::string bigWord = word + std::string(6000, 'x');
  Layout layout;
  const std::string good =
      Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, bigWord}, {u"1Table", 2, table}}, &layout);
  ASSERT_EQ(OpenBytes(good), 0);
  const size_t dir = Layout::SectorOffset(layout.dirStart);
  const size_t fat = Layout::SectorOffset(layout.fatSectorNumbers[0]);
  const uint32_t wordStart = layout.startSector[1];
  const uint32_t wordSectors = (static_cast<uint32_t>(bigWord.size()) + 511) / 512;

  const std::vector<BrokenCase> cases = {
      {"short file", muldo::DOCFILE_SHORT_HEADER, [](std::string& f, const Layout&) { f.resize(300); }},
      {"signature", muldo::DOCFILE_SIGNATURE, [](std::string& f, const Layout&) { f[7] = 0; }},
      {"version 4", muldo::DOCFILE_HEADER_VALUES,
       [](std::string& f, const Layout&) {
         Put16(f, 26, 4);
         Put16(f, 30, 12);
       }},
      {"byte order", muldo::DOCFILE_HEADER_VALUES,
       [](std::string& f, const Layout&) { Put16(f, 28, 0xFEFF); }},
      {"directory sector count", muldo::DOCFILE_HEADER_VALUES,
       [](std::string& f, const Layout&) { Put32(f, 40, 1); }},
      {"no FAT sectors", muldo::DOCFILE_FAT_TOO_SMALL,
       [](std::string& f, const Layout&) { Put32(f, 44, 0); }},
      {"FAT entry beyond the file", muldo::DOCFILE_FAT_ENTRY,
       [&](std::string& f, const Layout& l) { Put32(f, fat + 4 * l.dirStart, 5000); }},
      {"mini-FAT entry beyond its table", muldo::DOCFILE_MINI_FAT_ENTRY,
       [&](std::string& f, const Layout& l) { Put32(f, Layout::SectorOffset(l.miniFatStart), 100000); }},
      {"directory in a circle", muldo::DOCFILE_DIRECTORY_CHAIN,
       [&](std::string& f, const Layout& l) { Put32(f, fat + 4 * l.dirStart, l.dirStart); }},
      {"entry 0 not the root", muldo::DOCFILE_NO_ROOT_TYPE,
       [&](std::string& f, const Layout&) { f[dir + 66] = 1; }},
      {"mini stream size", muldo::DOCFILE_MINI_STREAM_SIZE,
       [&](std::string& f, const Layout&) { Put32(f, dir + 120, Get32(f, dir + 120) + 1); }},
      {"root name", muldo::DOCFILE_NO_ROOT_ENTRY, [&](std::string& f, const Layout&) { Put16(f, dir, 'X'); }},
      {"no WordDocument", muldo::DOCFILE_NO_WORD_STREAM,
       [&](std::string& f, const Layout&) { Put16(f, dir + 128, 'X'); }},
      {"siblings in a circle", muldo::DOCFILE_NO_WORD_STREAM,
       [&](std::string& f, const Layout&) {
         Put16(f, dir + 128, 'X');
         Put32(f, dir + 256 + 72, 1);  // 1 -> 2 -> 1
       }},
      {"stream chain one sector short", muldo::DOCFILE_FAT_CHAIN,
       [&](std::string& f, const Layout&) { Put32(f, fat + 4 * (wordStart + wordSectors - 2), kEnd); }},
      {"stream size one sector longer than its chain", muldo::DOCFILE_FAT_CHAIN,
       [&](std::string& f, const Layout&) { Put32(f, dir + 128 + 120, Get32(f, dir + 128 + 120) + 512); }},
      {"stream size far beyond the file", muldo::DOCFILE_FAT_CHAIN,
       [&](std::string& f, const Layout&) { Put32(f, dir + 128 + 120, 0xFFFFFFF0); }},
      {"stream chain through a free sector", muldo::DOCFILE_SECTOR_RANGE,
       [&](std::string& f, const Layout&) { Put32(f, fat + 4 * wordStart, kFree); }},
      {"mini chain of the wrong length", muldo::DOCFILE_MINI_CHAIN,
       [&](std::string& f, const Layout&) { Put32(f, dir + 256 + 120, Get32(f, dir + 256 + 120) + 64); }},
      {"mini start beyond the mini-FAT", muldo::DOCFILE_MINI_CHAIN,
       [&](std::string& f, const Layout&) { Put32(f, dir + 256 + 116, 0x00FFFFFF); }},
      {"cut short inside the first FAT sector", muldo::DOCFILE_SHORT_SECTOR,
       [&](std::string& f, const Layout&) { f.resize(512 + 100); }},
      {"stream starts beyond the file", muldo::DOCFILE_SECTOR_RANGE,
       [&](std::string& f, const Layout&) { Put32(f, dir + 128 + 116, 100000); }},
      {"a chain into the cut-off end", muldo::DOCFILE_FAT_ENTRY,
       [&](std::string& f, const Layout&) {
         f.resize(Layout::SectorOffset(wordStart + wordSectors - 1) + 100);
       }},
      {"FIB magic", muldo::DOCFILE_FIB_MAGIC,
       [&](std::string& f, const Layout&) { Put16(f, Layout::SectorOffset(wordStart), 0x1234); }},
  };
  for (const BrokenCase& c : cases) {
    std::string file = good;
    c.breakIt(file, layout);
    EXPECT_EQ(OpenBytes(file), c.code) << c.what;
  }
}

TEST_F(CompoundFileTest, NotACompoundFileOrNoFile) {
  // Long enough to hold a full header, so the signature is what fails and not the length.
  EXPECT_EQ(OpenBytes(std::string(2000, 'a')), muldo::DOCFILE_SIGNATURE);
  EXPECT_EQ(doc_.Open((dir_ / "missing.doc").string()), muldo::DOCFILE_OPEN);
}

TEST_F(CompoundFileTest, StreamNamesMatchInAnyLetterCase) {
  // The compound file compares directory names without regard to case, as
  // the programs that write and read such files do.
  std::string table;
  const std::string word = SimpleWord97().WordStream(&table);
  const struct {
    std::u16string root, word, table;
  } cases[] = {
      {u"Root Entry", u"worddocument", u"1TABLE"},
      {u"ROOT ENTRY", u"WORDDOCUMENT", u"1table"},
      {u"root entry", u"WordDocument", u"1Table"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(OpenBytes(Build({{c.root, 5, ""}, {c.word, 2, word}, {c.table, 2, table}})), 0)
        << std::string(c.word.begin(), c.word.end());
    EXPECT_EQ(Text(), u"Привет\r");
  }
  // A name that differs in more than case is still another name.
  EXPECT_EQ(OpenBytes(Build({{u"Root Entry", 5, ""}, {u"WordDocuments", 2, word}, {u"1Table", 2, table}})),
            muldo::DOCFILE_NO_WORD_STREAM);
  EXPECT_EQ(OpenBytes(Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {u"1Tabl", 2, table}})),
            muldo::DOCFILE_NO_TABLE_STREAM);
}

TEST_F(CompoundFileTest, WordDocumentUnderAStorageIsNotFound) {
  std::string table;
  const std::string word = SimpleWord97().WordStream(&table);
  std::vector<Entry> entries = {{u"Root Entry", 5, ""}, {u"ObjectPool", 1, ""}, {u"WordDocument", 2, word}};
  // WordDocument hangs below the storage ObjectPool, and the search does not go down into
  // storages. Passing false to Build keeps the links set here by hand.
  entries[0].child = 1;
  entries[1].child = 2;
  EXPECT_EQ(OpenBytes(Build(entries, nullptr, false)), muldo::DOCFILE_NO_WORD_STREAM);
  // Found among the siblings on the left as well as on the right.
  entries[1].child = kFree;
  // ObjectPool is now childless, with WordDocument on its left and the table stream, entry 3, on
  // its right, so both belong to the root's own level.
  entries[1].left = 2;
  entries.push_back({u"1Table", 2, table});
  entries[1].right = 3;
  EXPECT_EQ(OpenBytes(Build(entries, nullptr, false)), 0);
}

TEST_F(CompoundFileTest, MoreThan109FatSectorsThroughTheDifat) {
  // About 7.5 MB of stream needs more FAT sectors than the header lists.
  std::string table;
  const std::string word = SimpleWord97().WordStream(&table) + std::string(7500000, 'x');
  Layout layout;
  std::string file =
      Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {u"1Table", 2, table}}, &layout);
  ASSERT_GT(layout.fatSectors, 109u);
  ASSERT_EQ(OpenBytes(file), 0);
  EXPECT_EQ(Text(), u"Привет\r");

  std::string noDifat = file;
  Put32(noDifat, 72, 0);
  EXPECT_EQ(OpenBytes(noDifat), muldo::DOCFILE_NO_DIFAT);

  // The DIFAT chain ends before the FAT is complete.
  std::string shortDifat = file;
  Put32(shortDifat, 44, Get32(file, 44) + 127);
  const size_t difat = Layout::SectorOffset(Get32(file, 68));
  for (uint32_t e = layout.fatSectors - 109; e < 127; ++e)
    Put32(shortDifat, difat + 4 * e, layout.fatSectorNumbers[0]);
  EXPECT_EQ(OpenBytes(shortDifat), muldo::DOCFILE_DIFAT_SHORT);
}

TEST_F(CompoundFileTest, ReopenReleasesTheEarlierFile) {
  ASSERT_EQ(OpenBytes(SimpleWord97(u"Первый\r").File()), 0);
  ASSERT_EQ(doc_.Open(Write(SimpleWord97(u"Второй\r").File(), "second.doc")), 0);
  EXPECT_EQ(Text(), u"Второй\r");
  EXPECT_EQ(OpenBytes(std::string(100, 'x')), muldo::DOCFILE_SHORT_HEADER);
  // A failed open must not leave the text or stream index of the earlier document behind.
  EXPECT_EQ(doc_.textCount, 0u);
  EXPECT_EQ(doc_.wordIndex, -1);
}

TEST(DocfileErrorTextTest, MessageByClass) {
  EXPECT_EQ(muldo::DocfileErrorText(0x1001), "[01] Файл не открывается !");
  EXPECT_EQ(muldo::DocfileErrorText(0x2005), "[05] Файл не читается !");
  EXPECT_EQ(muldo::DocfileErrorText(0x3009), "[09] Нет свободной памяти !");
  EXPECT_EQ(muldo::DocfileErrorText(0x4005), "[05] Данный формат DOC файла не поддерживается !");
  EXPECT_EQ(muldo::DocfileErrorText(0x5011), "[11] Неверный формат DOC файла !");
  EXPECT_EQ(muldo::DocfileErrorText(0x5015), "[15] Неверный формат DOC файла !");
  // A Word 2007 package says what the own reader takes.
  EXPECT_EQ(muldo::DocfileErrorText(0x4003),
            "[03] Это файл Word 2007 и новее (DOCX): без LibreOffice читаются только двоичные DOC файлы !");
  EXPECT_EQ(muldo::DocfileErrorText(0x6001), "[6001] Неизвестная ошибка DOC файла !");
}

}  // namespace
