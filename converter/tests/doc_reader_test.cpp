// The DOC reader: the own reader's text walk (special characters, parts,
// fields, pictures, tables, footnotes), real documents written by
// LibreOffice, the office way with the real and with stand-in soffice
// programs, and whole muldo runs with Tovik's console layout.
//
// fixtures/doc/*.doc were written from the .rtf or .html beside them with
//   soffice --headless --convert-to doc <name>.rtf
//   soffice --headless --convert-to 'doc:MS Word 97' lists.html
// and word2007.doc, a Word 2007 package under a .doc name, with
//   soffice --headless --convert-to 'docx:MS Word 2007 XML' word2007.html
// wordxml.doc, a Word 2003 XML document under a .doc name, with
//   soffice --headless --convert-to 'xml:MS Word 2003 XML' privet.rtf
// password97.doc is privet.rtf with the line "Привет secret", stored by
// LibreOffice through its UNO API with the filter "MS Word 97" and the
// Password "пароль" (RC4 CryptoAPI encryption).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cfb_builder.h"
#include "input/codepage.h"
#include "readers/compound_file.h"
#include "readers/doc_reader.h"
#include "options.h"
#include "paragraph.h"
#include "run_state.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace cfbtest;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::SplitLines;
using testsupport::Utf16ToUtf8;
using testsupport::Utf8ToUtf16;

namespace {

const std::string kFixtures = std::string(TEST_SOURCE_DIR) + "/converter/tests/fixtures/doc";

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c == muldo::MARK_FOOTNOTE ? "<F>" : Utf16ToUtf8(std::u16string(1, c));
  return out;
}

struct Para {
  std::string text;
  int emptyBefore;
  int flags;
};

class DocReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::FreshTempDir("muldo_doc");
    fs::create_directories(dir_ / "tmp");
    muldo::SetDefaultOptions(muldo::ConvertOptions);
    muldo::TempDir = (dir_ / "tmp").string() + "/";
    savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
  }
  void TearDown() override {
    muldo::QuitWord();
    ::setenv("PATH", savedPath_.c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("MULDO_OFFICE_TIMEOUT");
    fs::remove_all(dir_);
  }

  std::string Write(const std::string& bytes, const std::string& name = "t.doc") {
    const std::string path = (dir_ / name).string();
    WriteFile(path, bytes);
    return path;
  }

  // Reads path with ReadDoc as the main program would and returns the
  // paragraphs, the last pending line ended as the joining would end it.
  std::vector<Para> Read(const std::string& path, int* result = nullptr) {
    main_ = muldo::Document{};
    notes_ = muldo::Document{};
    muldo::ResetPerFileState(main_, notes_);
    const int r = muldo::ReadDoc(path, main_);
    if (result) *result = r;
    if (muldo::Line.count > 0) muldo::EndLine(main_, muldo::LINE_STRUCTURED);
    std::vector<Para> out;
    for (const muldo::Abzac& a : main_.paragraphs)
      out.push_back({Utf8(a.wideText), a.emptyBefore, a.abzacFlags});
    return out;
  }
  std::vector<std::string> Texts(const std::string& path) {
    std::vector<std::string> out;
    for (const Para& p : Read(path)) out.push_back(p.text);
    return out;
  }
  // The own reader on a Word 97 file of one piece with the given parts.
  std::vector<std::string> Walk(const std::u16string& text, Counts counts = {}) {
    muldo::ConvertOptions.noWord = 1;
    Word97 w;
    w.pieces = {{text, false}};
    w.counts = counts.empty() ? CountsOf(text) : counts;
    return Texts(Write(w.File()));
  }

  // A stand-in soffice in a folder of its own, which is then all of PATH
  // besides /bin for the shell.
  void FakeOffice(const std::string& script) {
    const fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    const fs::path program = bin / "soffice";
    WriteFile(program, "#!/bin/sh\n" + script);
    fs::permissions(program, fs::perms::owner_all);
    ::setenv("PATH", (bin.string() + ":/bin:/usr/bin/nonexistent").c_str(), 1);
  }

  size_t FilesInTemp() const { return testsupport::EntriesBelow(dir_ / "tmp"); }

  fs::path dir_;
  std::string savedPath_;
  muldo::Document main_, notes_;
};

using Lines = std::vector<std::string>;

TEST_F(DocReaderTest, ParagraphAndLineEnds) {
  EXPECT_EQ(Walk(u"Привет\r"), Lines{"Привет"});
  EXPECT_EQ(Walk(u"один\vдва\x0Eтри\x0Cчетыре\r"), (Lines{"один", "два", "три", "четыре"}));
  std::vector<Para> paras = Read(Write([] {
    Word97 w;
    w.pieces = {
        {u"a\x0C"
         u"b\r",
         false}};
    w.counts = CountsOf(
        u"a\x0C"
        u"b\r");
    return w.File();
  }()));
  ASSERT_EQ(paras.size(), 2u);
  EXPECT_EQ(paras[1].emptyBefore, 1);  // a page break leaves an empty line
  EXPECT_EQ(paras[0].flags & muldo::ABZ_STRUCTURED, 0);
}

TEST_F(DocReaderTest, SpecialCharacters) {
  EXPECT_EQ(Walk(u"полу\x1Eпрозрачный пере\x1Fнос\r"), Lines{"полу-прозрачный пере\u00ADнос"});
  // Units 3 and 4 drop what lies between them; unit 0 is nothing.
  EXPECT_EQ(Walk(std::u16string(u"видно\x03скрыто\x04 и") + u'\0' + u" это\r"), Lines{"видно и это"});
  EXPECT_EQ(Walk(u"a\tb\r"), Lines{"a b"});
}

TEST_F(DocReaderTest, TextInTheRangeOfTheMarksIsNoMark) {
  // Units 0x8000 to 0x8FFF are text (自 U+81EA, 花 U+82B1), never a format
  // change or a footnote reference: they become U+FFFD ("#" in the output),
  // and the real footnote keeps its own note.
  const std::u16string text =
      u"A\u81EAB\u8011C\u8000D\u82B1\x02 E\r"
      u"\x02 F\u8011\r";
  EXPECT_EQ(Walk(text, {12, 5, 0, 0, 0, 0, 0, 0}),
            (Lines{"A\uFFFDB\uFFFDC\uFFFDD\uFFFD<F> E", "<F> F\uFFFD"}));
  // Nor from a list's level text, nor from the code of a symbol run.
  Word97 w;
  const std::u16string items = u"x\r(\r";
  w.pieces = {{items, false}};
  w.counts = CountsOf(items);
  w.listTables = Word97::ListTables({{7, 1, 0, std::u16string(u"\x8011\0\x8001", 3)}});
  w.listOverrides = Word97::ListOverrides({7});
  w.paras = {{1, 0, Word97::ListItem(1)}, {3, 0, ""}};
  w.fonts = {u"Times New Roman", u"Wingdings"};
  w.charRuns = {{0, 2, Word97::Fonts(0, 0)}, {2, 3, Word97::Symbol(0, 0x8011)}, {3, 4, Word97::Fonts(0, 0)}};
  EXPECT_EQ(Texts(Write(w.File())), (Lines{"\uFFFD1\uFFFD x", "\uFFFD"}));
}

TEST_F(DocReaderTest, Fields) {
  // The page number goes with its code; a code that begins with a blank keeps
  // its result; a hyperlink keeps its display text.
  EXPECT_EQ(Walk(u"Стр. \x13PAGE \x14"
                 u"5\x15 дальше\r"),
            Lines{"Стр.  дальше"});
  EXPECT_EQ(Walk(u"Стр. \x13 PAGE \x14"
                 u"5\x15 дальше\r"),
            Lines{"Стр. 5 дальше"});
  EXPECT_EQ(Walk(u"См. \x13HYPERLINK \"http://x.org/\"\x14сайт\x15.\r"), Lines{"См. сайт."});
  EXPECT_EQ(Walk(u"\x13PAGE\x15конец\r"), Lines{"конец"});
}

TEST_F(DocReaderTest, FieldsInsideFieldsHideTheirCodeToTheOuterEnd) {
  // A field in the code of another: all of the outer code is hidden, the
  // outer result shown.
  EXPECT_EQ(Walk(u"А \x13IF \x13PAGE \x14"
                 u"1\x15 = 1 \"да\" \"нет\"\x14да\x15 Б\r"),
            Lines{"А да Б"});
  // A field in the result of another keeps the outer result around its own.
  EXPECT_EQ(Walk(u"\x13TOC \\o\x14\x13HYPERLINK \\l \"_Toc1\"\x14Глава\x13PAGEREF _Toc1\x14"
                 u"3\x15\x15 конец\x15\r"),
            Lines{"Глава3 конец"});
  // A PAGE field inside a hidden code and a PAGE result inside a result.
  EXPECT_EQ(Walk(u"Стр. \x13 QUOTE \x13PAGE \x14"
                 u"7\x15\x14"
                 u"8\x15 и \x13PAGE \x14"
                 u"9\x15.\r"),
            Lines{"Стр. 8 и ."});
  // Fields that never end hide nothing beyond the part of the text they stand in.
  EXPECT_EQ(Walk(u"Начало \x13 REF \x13 \x14\r"), Lines{"Начало"});
  // Ends and separators with no field open change nothing.
  EXPECT_EQ(Walk(u"\x15\x14текст\x15\r"), Lines{"текст"});
}

TEST_F(DocReaderTest, TableMarks) {
  const std::u16string row =
      u"A\x07"
      u"B\x07\x07"
      u"после\r";
  struct Case {
    int outputToFile;
    int tableMarks;
    Lines lines;
    int tableSeen;
  };
  for (const Case& c : {Case{1, 0, {"A # B #", "после"}, 1}, Case{0, 1, {"A # B #", "после"}, 1},
                        Case{0, 0, {"A B", "после"}, 0}}) {
    muldo::ConvertOptions.outputToFile = c.outputToFile;
    muldo::ConvertOptions.tableMarks = static_cast<uint8_t>(c.tableMarks);
    EXPECT_EQ(Walk(row), c.lines) << c.outputToFile << c.tableMarks;
    EXPECT_EQ(muldo::TableSeen, c.tableSeen);
  }
}

TEST_F(DocReaderTest, PartsOfTheDocument) {
  // main, footnotes, headers, macros, annotations, endnotes, text boxes, header text boxes
  const std::u16string text =
      u"Текст\x02 дальше\r"  // main
      u"\x02 Сноска\r"       // footnotes
      u"Колонтитул\r"        // headers
      u"Макро\r"             // macros
      u"Примечание\r"        // annotations
      u"\x02 Концевая\r"     // endnotes
      u"Надпись\r"           // text boxes
      u"Надпись колонтитула\r";
  const Counts counts = {14, 9, 11, 6, 11, 11, 8, 20};
  ASSERT_EQ(text.size(), 90u);
  EXPECT_EQ(Walk(text, counts), (Lines{"Текст<F> дальше", "Надпись", "<F> Сноска", "<F> Концевая"}));
  const std::vector<Para> paras = Read(Write([&] {
    Word97 w;
    w.pieces = {{text, false}};
    w.counts = counts;
    return w.File();
  }()));
  ASSERT_EQ(paras.size(), 4u);
  EXPECT_EQ(paras[0].flags & muldo::ABZ_FOOTNOTE, 0);
  EXPECT_NE(paras[2].flags & muldo::ABZ_FOOTNOTE, 0);
  EXPECT_NE(paras[3].flags & muldo::ABZ_FOOTNOTE, 0);

  // Without a main text the walk starts in the first part that has one.
  EXPECT_EQ(Walk(u"Надпись\r", {0, 0, 0, 0, 0, 0, 8, 0}), Lines{"Надпись"});
}

TEST_F(DocReaderTest, PicturesAndObjects) {
  const std::u16string text =
      u"а\x01"
      u"б\x08"
      u"в\x01"
      u"г\r";
  const std::vector<Para> with = Read(Write([&] {
    muldo::ConvertOptions.noWord = 1;
    Word97 w;
    w.pieces = {{text, false}};
    w.counts = CountsOf(text);
    return w.File();
  }()));
  std::vector<std::string> texts;
  for (const Para& p : with) texts.push_back(p.text);
  EXPECT_EQ(texts, (Lines{"а", "[Image001]", "б", "[Object001]", "в", "[Image002]", "г"}));
  ASSERT_EQ(with.size(), 7u);
  EXPECT_EQ(with[1].emptyBefore, 2);
  EXPECT_EQ(with[2].emptyBefore, 2);
  EXPECT_EQ(muldo::PictureSeen, 1);

  muldo::ConvertOptions.pictureInfo = 0;
  const std::vector<Para> without = Read(Write([&] {
    Word97 w;
    w.pieces = {{text, false}};
    w.counts = CountsOf(text);
    return w.File();
  }()));
  // The picture leaves an empty line; the text around it stays one line.
  ASSERT_EQ(without.size(), 1u);
  EXPECT_EQ(without[0].text, "абвг");
  EXPECT_EQ(muldo::PictureSeen, 1);
}

TEST_F(DocReaderTest, Word6Document) {
  muldo::ConvertOptions.noWord = 1;
  const std::u16string text = u"Старый формат\rвторой\r";
  for (bool complex : {false, true})
    EXPECT_EQ(Texts(Write(Word6File(text, CountsOf(text), complex))), (Lines{"Старый формат", "второй"}))
        << complex;
}

TEST_F(DocReaderTest, Word6OfTheMacintoshAndOfAChineseWord) {
  muldo::ConvertOptions.noWord = 1;
  Word6Form mac;
  mac.nFib = 101;
  mac.bigEndian = true;
  EXPECT_EQ(Texts(Write(Word6Bytes("\x8F\xF0\xE8\xE2\xE5\xF2\r\xEC\xE8\xF0\r", CountsOf(u"Привет\rмир\r"),
                                   true, 0x0419, {}, mac))),
            (Lines{"Привет", "мир"}));
  // The second bytes' places leave nothing in the text.
  Word6Form chinese;
  chinese.magic = 0xA699;
  chinese.nFib = 104;
  EXPECT_EQ(Texts(Write(Word6Bytes("Text \xD6\xD0\xCE\xC4 ok\r", CountsOf(u"Text 1234 ok\r"), false, 0x0804,
                                   {}, chinese))),
            Lines{"Text 中文 ok"});
}

TEST_F(DocReaderTest, BrokenFileFailsWithoutText) {
  muldo::ConvertOptions.noWord = 1;
  int result = -1;
  EXPECT_TRUE(Read(Write("это не документ Word, а простой текст"), &result).empty());
  EXPECT_EQ(result, 0);
}

TEST_F(DocReaderTest, LibreOfficeDocumentsThroughTheOwnReader) {
  muldo::ConvertOptions.noWord = 1;
  EXPECT_EQ(Texts(kFixtures + "/privet.doc"), Lines{"Привет"});

  const Lines lines = Texts(kFixtures + "/features.doc");
  auto has = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
  EXPECT_TRUE(has("Первый абзац со сноской<F>"));
  EXPECT_TRUE(has("Ссылка пример здесь."));
  EXPECT_TRUE(has("Ячейка1 # Ячейка2 #"));
  EXPECT_TRUE(has("[Image001]"));
  EXPECT_TRUE(has("Последний абзац."));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "<F> Текст сноски.");
  for (const std::string& l : lines) EXPECT_EQ(l.find("Колонтитул"), std::string::npos) << l;
}

TEST_F(DocReaderTest, ListsAndTablesAsTheDocumentHasThem) {
  // Each list item is a paragraph of its own behind its number or bullet
  // (a bullet from a symbol font becomes "-"), also right after a heading;
  // an empty cell is a cell, and only the row's own end mark ends the line.
  muldo::ConvertOptions.noWord = 1;
  muldo::ConvertOptions.outputToFile = 1;
  const std::vector<Para> paras = Read(kFixtures + "/lists.doc");
  std::vector<std::string> texts;
  for (const Para& p : paras) texts.push_back(p.text);
  EXPECT_EQ(texts, (Lines{"Что купить", "- хлеб", "- молоко", "Шаги", "1. первый шаг", "2. второй шаг",
                          "a. вложенный", "b. ещё один", "3. третий шаг", "IV. глава", "Таблица", "A # # C #",
                          "# Е # #", "Конец."}));
  ASSERT_EQ(paras.size(), texts.size());
  EXPECT_EQ(paras[0].flags & muldo::ABZ_LIST_ITEM, 0);
  EXPECT_NE(paras[1].flags & muldo::ABZ_LIST_ITEM, 0);

  // Lists whose list tables are gone still show their items as bullets.
  std::string bytes = ReadFile(kFixtures + "/lists.doc");
  muldo::Docfile probe;
  ASSERT_EQ(probe.Open(kFixtures + "/lists.doc"), 0);
  const uint8_t* entry = probe.directory.get() + 128 * static_cast<size_t>(probe.wordIndex);
  const uint32_t first =
      entry[116] | entry[117] << 8 | entry[118] << 16 | static_cast<uint32_t>(entry[119]) << 24;
  const size_t lcbPlfLst = (static_cast<size_t>(probe.fat[first]) + 1) * 512 + (742 - 512);
  Put32(bytes, lcbPlfLst, 0);
  const Lines lines = Texts(Write(bytes));
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[1], "- хлеб");
  EXPECT_EQ(lines[4], "- первый шаг");
  EXPECT_EQ(lines[9], "- глава");
}

TEST_F(DocReaderTest, ParagraphPropertiesOfTheFile) {
  muldo::ConvertOptions.noWord = 1;
  muldo::ConvertOptions.outputToFile = 1;
  // "A | (empty) | C", then "(empty) | B | (empty)": the row's own mark ends it.
  {
    Word97 w;
    const std::u16string text =
        u"A\x07\x07"
        u"C\x07\x07\x07"
        u"B\x07\x07\x07"
        u"после\r";
    w.pieces = {{text, false}};
    w.counts = CountsOf(text);
    for (uint32_t k : {1u, 2u, 4u, 6u, 8u, 9u}) w.paras.push_back({k, 0, Word97::InTable()});
    w.paras.insert(w.paras.begin() + 3, Word97::Para{5, 0, Word97::RowEnd()});
    w.paras.push_back({10, 0, Word97::RowEnd()});
    std::sort(w.paras.begin(), w.paras.end(), [](const auto& x, const auto& y) { return x.mark < y.mark; });
    EXPECT_EQ(Texts(Write(w.File())), (Lines{"A # # C #", "# B # #", "после"}));
  }
  // List items by their own properties and through their styles (style 2
  // takes its list from style 1), numbered from the list tables; items whose
  // list cannot be found, or whose style chain runs in a circle, get "-".
  {
    Word97 w;
    const std::u16string text = u"Заголовок\rодин\rдва\rтри\rчетыре\rпять\rшесть\rтекст\r";
    w.pieces = {{text, false}};
    w.counts = CountsOf(text);
    w.styleSheet = Word97::StyleSheet({{0xFFF, ""}, {0xFFF, Word97::ListItem(2)}, {1, ""}, {4, ""}, {3, ""}});
    w.listTables = Word97::ListTables({{7, 3, 0, std::u16string(u"\0.", 2)},
                                       {9, 4, 1, std::u16string(u"(\0)", 3)},
                                       {11, 1, 23, u"\xF0B7"}});
    w.listOverrides = Word97::ListOverrides({7, 9, 11});
    w.paras = {{9, 0, ""},
               {14, 0, Word97::ListItem(1)},
               {18, 2, ""},
               {22, 1, ""},
               {29, 0, Word97::ListItem(1)},
               {34, 0, Word97::ListItem(5)},
               {40, 3, Word97::ListItem(3)},
               {46, 0, ""}};
    EXPECT_EQ(Texts(Write(w.File())), (Lines{"Заголовок", "3. один", "(IV) два", "(V) три", "4. четыре",
                                             "- пять", "- шесть", "текст"}));
    // Without the style sheet and the list tables: bullets where the
    // paragraphs themselves name a list.
    w.styleSheet.clear();
    w.listTables.clear();
    w.listOverrides.clear();
    EXPECT_EQ(Texts(Write(w.File())),
              (Lines{"Заголовок", "- один", "два", "три", "- четыре", "- пять", "- шесть", "текст"}));
  }
  // A level text full of number places gives a short label.
  {
    Word97 w;
    const std::u16string text = u"пункт\r";
    w.pieces = {{text, false}};
    w.counts = CountsOf(text);
    w.listTables = Word97::ListTables({{5, 1000000, 1, std::u16string(3000, u'\0')}});
    w.listOverrides = Word97::ListOverrides({5});
    w.paras = {{5, 0, Word97::ListItem(1)}};
    const Lines lines = Texts(Write(w.File()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LE(lines[0].size(), 64u + 1 + std::string("пункт").size());
  }
}

TEST_F(DocReaderTest, EightBitTextByTheFormatsCodePage) {
  // Word 97: Windows-1252 in the 8-bit pieces; Word 6/95: the code page of
  // the document's language.
  muldo::ConvertOptions.noWord = 1;
  Word97 w;
  w.pieces = {{u"La société “x” – fin…\r", true}, {u"Привет\r", false}};
  w.counts = CountsOf(u"La société “x” – fin…\rПривет\r");
  EXPECT_EQ(Texts(Write(w.File())), (Lines{"La société “x” – fin…", "Привет"}));
  EXPECT_EQ(Texts(Write(Word6Bytes("introdu\xE7\xE3o\r", CountsOf(u"introdução\r"), false, 0x0816))),
            Lines{"introdução"});
  EXPECT_EQ(Texts(Write(Word6Bytes("\xCF\xF0\xE8\xE2\xE5\xF2\r", CountsOf(u"Привет\r"), true, 0x0419))),
            Lines{"Привет"});
}

TEST_F(DocReaderTest, Word2007PackageUnderADocName) {
  // The own reader says what it takes; nothing is read as text.
  muldo::ConvertOptions.noWord = 1;
  int result = -1;
  EXPECT_TRUE(Read(kFixtures + "/word2007.doc", &result).empty());
  EXPECT_EQ(result, 0);
  // The office way reads it.
  if (muldo::FindProgramOnPath("soffice").empty()) GTEST_SKIP() << "no soffice";
  muldo::ConvertOptions.noWord = 0;
  EXPECT_EQ(Texts(kFixtures + "/word2007.doc"), Lines{"Новый формат Word."});
}

// A WordPerfect document under a .doc name (its header: FF "WPC", the
// document's place, product and file type, version).
std::string WordPerfectFile() {
  return std::string("\xFFWPC\x10\x00\x00\x00\x01\x0A\x02\x01\x00\x00\x00\x00", 16) + "Hello";
}

TEST_F(DocReaderTest, WordPerfectAndWordXmlGoToTheOfficeNotToTheOwnReader) {
  const std::vector<std::string> files = {Write(WordPerfectFile(), "wp.doc"), kFixtures + "/wordxml.doc"};
  muldo::ConvertOptions.noWord = 1;
  for (const std::string& path : files) {
    int result = -1;
    EXPECT_TRUE(Read(path, &result).empty()) << path;
    EXPECT_EQ(result, 0) << path;
  }
  // The office way hands them on as they are.
  muldo::ConvertOptions.noWord = 0;
  FakeOffice("while [ \"$1\" != --outdir ]; do shift; done\n/bin/cp '" + kFixtures +
             "/privet.rtf' \"$2/z.rtf\"\n");
  for (const std::string& path : files) EXPECT_EQ(Texts(path), Lines{"Привет"}) << path;
  muldo::QuitWord();
  // And LibreOffice reads the Word XML document.
  ::setenv("PATH", savedPath_.c_str(), 1);
  if (muldo::FindProgramOnPath("soffice").empty()) GTEST_SKIP() << "no soffice";
  EXPECT_EQ(Texts(kFixtures + "/wordxml.doc"), Lines{"Привет"});
}

TEST_F(DocReaderTest, OfficeWayReadsTheRtfThatSofficeWrites) {
  if (muldo::FindProgramOnPath("soffice").empty()) GTEST_SKIP() << "no soffice";
  const std::vector<Para> paras = Read(kFixtures + "/features.doc");
  std::vector<std::string> texts;
  for (const Para& p : paras) texts.push_back(p.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Последний абзац."), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Ячейка1 # Ячейка2 #"), texts.end());
  ASSERT_FALSE(paras.empty());
  EXPECT_NE(paras[0].flags & muldo::ABZ_STRUCTURED, 0);
  // One session serves the next document; nothing but it stays in the
  // temporary folder, and the end of the run takes it away.
  EXPECT_EQ(Texts(kFixtures + "/privet.doc"), Lines{"Привет"});
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "tmp")) {
    ++entries;
    EXPECT_EQ(e.path().filename().string().rfind("muldo-office-", 0), 0u) << e.path();
  }
  EXPECT_EQ(entries, 1u);
  muldo::QuitWord();
  EXPECT_EQ(FilesInTemp(), 0u);
}

TEST_F(DocReaderTest, OfficeWayWithAStandInSoffice) {
  // The stand-in checks its arguments and writes the RTF where it is asked to.
  const std::string rtf = kFixtures + "/privet.rtf";
  FakeOffice(
      "case \"$1\" in -env:UserInstallation=file:///*/libreoffice) ;; *) exit 3;; esac\n"
      "[ \"$2 $3\" = '--headless --invisible' ] || exit 4\n"
      "while [ \"$1\" != --outdir ]; do shift; done\n"
      "/bin/cp '" +
      rtf + "' \"$2/z.rtf\"\n");
  const std::string input = Write("не важно", "a b;$(x).doc");
  EXPECT_EQ(Texts(input), Lines{"Привет"});
  EXPECT_TRUE(fs::exists(input));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "tmp"), fs::directory_iterator()), 1);
}

TEST_F(DocReaderTest, OfficeWayFailures) {
  struct Case {
    const char* what;
    std::string script;
  };
  const std::vector<Case> cases = {
      {"writes nothing", "exit 0\n"},
      {"fails", "exit 1\n"},
      {"hangs", "/bin/sleep 30\n"},
  };
  ::setenv("MULDO_OFFICE_TIMEOUT", "1", 1);
  for (const Case& c : cases) {
    FakeOffice(c.script);
    int result = -1;
    EXPECT_TRUE(Read(kFixtures + "/privet.doc", &result).empty()) << c.what;
    EXPECT_EQ(result, 0) << c.what;
    muldo::QuitWord();
    EXPECT_EQ(FilesInTemp(), 0u) << c.what;
  }
  // No soffice at all.
  ::setenv("PATH", (dir_ / "nothing").c_str(), 1);
  int result = -1;
  EXPECT_TRUE(Read(kFixtures + "/privet.doc", &result).empty());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(FilesInTemp(), 0u);
}

// Word files whose FIB says they are password-protected: the one LibreOffice
// wrote (RC4 CryptoAPI), and built ones with the XOR obfuscation of Word 97
// and the encryption of Word 6/95; and a Word 2007 document saved with a
// password, a compound file of its encryption data and encrypted package.
std::vector<std::string> PasswordProtectedFiles() {
  std::string table;
  Word97 w;
  w.pieces = {{u"Привет\r", false}};
  w.counts = CountsOf(u"Привет\r");
  std::string word = w.WordStream(&table);
  word[11] = static_cast<char>(word[11] | 0x81);  // fEncrypted and fObfuscated
  std::string word6 = Word6Bytes(ToCp1251(u"Привет\r"), CountsOf(u"Привет\r"));
  // The small stream lies in the mini stream, at the root entry's first sector.
  const size_t miniAt = Layout::SectorOffset(Get32(word6, Layout::SectorOffset(Get32(word6, 48)) + 116));
  word6[miniAt + 11] = static_cast<char>(word6[miniAt + 11] | 0x01);  // fEncrypted
  return {ReadFile(kFixtures + "/password97.doc"),
          Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {u"1Table", 2, table}}), word6,
          Build({{u"Root Entry", 5, ""},
                 {u"EncryptionInfo", 2, std::string(256, '\x04')},
                 {u"EncryptedPackage", 2, std::string(5000, '\x5A')}})};
}

TEST_F(DocReaderTest, PasswordProtectedFilesAreRefusedBothWays) {
  // The office way never gets them: the stand-in leaves a mark when it runs.
  FakeOffice("echo ran > '" + (dir_ / "office_ran").string() + "'\nexit 1\n");
  int n = 0;
  for (const std::string& bytes : PasswordProtectedFiles()) {
    const std::string path = Write(bytes, "locked" + std::to_string(n++) + ".doc");
    for (int noWord : {1, 0}) {
      muldo::ConvertOptions.noWord = static_cast<uint8_t>(noWord);
      int result = -1;
      EXPECT_TRUE(Read(path, &result).empty()) << path << " " << noWord;
      EXPECT_EQ(result, 0) << path << " " << noWord;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "office_ran"));
  EXPECT_EQ(FilesInTemp(), 0u);
  // A write reservation (a password for saving only) leaves the text readable.
  std::string table;
  Word97 w;
  w.pieces = {{u"Привет\r", false}};
  w.counts = CountsOf(u"Привет\r");
  std::string word = w.WordStream(&table);
  word[11] = static_cast<char>(word[11] | 0x08);  // fWriteReservation
  muldo::ConvertOptions.noWord = 1;
  EXPECT_EQ(Texts(Write(Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {u"1Table", 2, table}}))),
            Lines{"Привет"});
}

// Whole runs of the program.
// Runs muldo with PATH set to path (and TMPDIR kept).
RunResult RunMuldo(const std::vector<std::string>& args, const std::string& path) {
  testsupport::RunOptions options;
  options.environment = testsupport::MuldoEnvironment(path);
  if (const char* tmp = std::getenv("TMPDIR")) options.environment.push_back(std::string("TMPDIR=") + tmp);
  return testsupport::RunMuldo(args, options);
}

std::string Cp1251(const std::string& utf8) { return ToCp1251(Utf8ToUtf16(utf8)); }

// Tovik's command line for a .doc book.
std::vector<std::string> TovikArgs(const std::string& book) { return {"-oWr55wCzbzgzi", book, ">", "null"}; }

TEST(DocEndToEnd, TovikLayoutOfADocBook) {
  if (muldo::FindProgramOnPath("soffice").empty()) GTEST_SKIP() << "no soffice";
  const std::string book = kFixtures + "/privet.doc";
  const RunResult run = RunMuldo(TovikArgs(book), "/usr/bin:/bin");
  EXPECT_EQ(run.exitCode, 0);
  const Lines lines = SplitLines(run.out);
  ASSERT_GE(lines.size(), 14u) << run.out;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[7], "Преобразование " + book + " [DOC] <W>...");
  EXPECT_EQ(lines[8], std::string(55, '_'));
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], Cp1251("     Привет"));
  EXPECT_EQ(lines[11], std::string(55, '_'));
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines.size(), 14u);
}

TEST(DocEndToEnd, FailureMessages) {
  const std::string book = kFixtures + "/features.rtf";  // not a compound file
  // The office way without soffice: the message ends with a line end.
  RunResult run = RunMuldo({"-vD", book}, "/nonexistent");
  EXPECT_NE(run.out.find("Преобразование " + book +
                         " [DOC] <W>.\n     ОШИБКА: Файл не доступен ! LibreOffice не найден: "
                         "установите его или укажите опцию -zw.\n\n"),
            std::string::npos)
      << run.out;
  // The own reader: the message has no line end of its own; the run's final
  // line end follows.
  run = RunMuldo({"-vDzw", book}, "/nonexistent");
  const std::string tail = " [DOC] <W>.\n     ОШИБКА: [05] Данный формат DOC файла не поддерживается !\n";
  ASSERT_GE(run.out.size(), tail.size());
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << run.out;
  EXPECT_EQ(run.exitCode, 0);
}

TEST(DocEndToEnd, PasswordProtectedFileSaysSoAndWritesNothing) {
  const testsupport::ScopedTempDir scratch("muldo_doc_password");
  const fs::path& dir = scratch.path();
  const std::vector<std::string> files = PasswordProtectedFiles();
  for (size_t i = 0; i < files.size(); ++i) {
    const fs::path book = dir / ("locked" + std::to_string(i) + ".doc");
    WriteFile(book, files[i]);
    // The own reader's message has no line end of its own; the office way's has.
    for (const auto& [options, message] :
         {std::pair<std::string, std::string>{
              "-zwoW", "ОШИБКА: [04] Документ защищён паролем: его текст зашифрован !\n"},
          {"-oW", "ОШИБКА: Документ защищён паролем: его текст зашифрован !\n\n"}}) {
      const RunResult run = RunMuldo({options, book.string()}, "/nonexistent");
      EXPECT_NE(run.out.find(" [DOC] <W>.\n     " + message), std::string::npos) << options << run.out;
      EXPECT_EQ(run.out.find("Файл не доступен"), std::string::npos) << run.out;
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_FALSE(fs::exists(dir / ("locked" + std::to_string(i) + ".txt"))) << options;
    }
  }
}

TEST(DocEndToEnd, WordXmlUnderADocNameIsNoHtml) {
  // The format detection sends it the DOC way; the own reader says what it is.
  const std::string book = kFixtures + "/wordxml.doc";
  RunResult run = RunMuldo({"-zwoWwC", book}, "/nonexistent");
  EXPECT_NE(run.out.find(" [DOC] <W>.\n     ОШИБКА: [07] Это файл Word 2003 XML: без LibreOffice читаются "
                         "только двоичные DOC файлы !\n"),
            std::string::npos)
      << run.out;
  if (muldo::FindProgramOnPath("soffice").empty()) GTEST_SKIP() << "no soffice";
  run = RunMuldo({"-oWwC", book}, "/usr/bin:/bin");
  EXPECT_NE(run.out.find(" [DOC] <W>..."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(Cp1251("     Привет\n")), std::string::npos) << run.out;
}

TEST(DocEndToEnd, Word2007PackageUnderADocName) {
  const testsupport::ScopedTempDir scratch("muldo_doc_zip");
  const fs::path& dir = scratch.path();
  fs::copy_file(kFixtures + "/word2007.doc", dir / "new.doc");
  // The own reader refuses it with a message of its own and writes nothing.
  RunResult run = RunMuldo({"-zwoW", (dir / "new.doc").string()}, "/nonexistent");
  EXPECT_NE(run.out.find(" [DOC] <W>.\n     ОШИБКА: [03] Это файл Word 2007 и новее (DOCX): без LibreOffice "
                         "читаются только двоичные DOC файлы !"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(dir / "new.txt"));
  // The office way reads it like any Word document.
  if (muldo::FindProgramOnPath("soffice").empty()) GTEST_SKIP() << "no soffice";
  run = RunMuldo({"-oW", (dir / "new.doc").string()}, "/usr/bin:/bin");
  EXPECT_NE(run.out.find("[DOC] <W>..."), std::string::npos) << run.out;
  EXPECT_NE(ReadFile(dir / "new.txt").find(Cp1251("Новый формат Word.")), std::string::npos);
}

// The own reader's footnote texts are indented like its paragraphs, after
// their paragraph and at the end, with short paragraphs and with long ones.
TEST(DocEndToEnd, OwnReaderIndentsFootnoteTextsLikeTheParagraphs) {
  const testsupport::ScopedTempDir scratch("muldo_doc_notes");
  std::u16string longText;
  for (int i = 0; i < 20; ++i) longText += u"Длинный абзац текста ";
  const std::u16string notes = u"\x02 Текст сноски.\rВторой абзац сноски.\r\x02Вторая.\r";
  for (const std::u16string& before : {std::u16string(), longText + u"\r"}) {
    const std::u16string main = before + u"Абзац со сноской\x02.\rДругой абзац\x02\r";
    Word97 w;
    w.pieces = {{main + notes, false}};
    w.counts = {static_cast<uint32_t>(main.size()), static_cast<uint32_t>(notes.size()), 0, 0, 0, 0, 0, 0};
    const std::string path = (scratch.path() / "notes.doc").string();
    WriteFile(path, w.File());
    const struct {
      const char* options;
      Lines lines;
    } cases[] = {
        {"-zwoWwC", {"     * Текст сноски.", "     Второй абзац сноски.", "     * Вторая."}},
        {"-zwoWwCzsE", {"     {1} Текст сноски.", "     Второй абзац сноски.", "     {2} Вторая."}},
    };
    for (const auto& c : cases) {
      const RunResult run = RunMuldo({"-ZN", c.options, path}, "/nonexistent");
      EXPECT_EQ(run.exitCode, 0);
      const Lines lines = SplitLines(run.out);
      for (const std::string& expected : c.lines)
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), Cp1251(expected)) != lines.end())
            << c.options << " " << before.size() << ": " << expected << "\n"
            << run.out;
    }
  }
}

TEST(DocEndToEnd, OwnReaderToAFile) {
  const testsupport::ScopedTempDir scratch("muldo_doc_e2e");
  const fs::path& dir = scratch.path();
  fs::copy_file(kFixtures + "/features.doc", dir / "features.doc");
  const RunResult run = RunMuldo({"-zwoW", (dir / "features.doc").string()}, "/nonexistent");
  EXPECT_NE(run.out.find("[DOC] <W>... #i #t"), std::string::npos) << run.out;
  const std::string text = ReadFile(dir / "features.txt");
  EXPECT_NE(text.find(Cp1251("Ячейка1 # Ячейка2 #")), std::string::npos);
  EXPECT_NE(text.find(Cp1251("Текст сноски.")), std::string::npos);
  EXPECT_EQ(text.find(Cp1251("Колонтитул")), std::string::npos);
}

}  // namespace
