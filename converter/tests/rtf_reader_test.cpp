// The RTF reader: keywords, characters and their code pages, groups and
// destinations, format marks, paragraph and page properties, tables (nested
// ones too), pictures, fields, footnotes, errors, files that LibreOffice
// writes, and whole runs of the program.
#include "readers/rtf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console.h"
#include "options.h"
#include "paragraph.h"
#include "readers/rtf_keywords.h"
#include "run_state.h"
#include "test_support.h"

namespace muldo {
namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::SplitLines;
using testsupport::Utf8ToUtf16;
using testsupport::WriteFile;

const std::string kFixtures = std::string(TEST_SOURCE_DIR) + "/converter/tests/fixtures/rtf";

// The mask ignores the low four bits, so marks with different format bits are all removed. The
// footnote mark 0x8011 becomes 0x8010 under it and stays in the text.
std::u16string WithoutFormatMarks(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s) {
    if ((c & 0xFFF0) != MARK_FORMAT) out += c;
  }
  return out;
}

class RtfReader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::FreshTempDir("muldo_rtf", true);
    // The expected messages are UTF-8 literals, so the console has to write that code set.
    SetConsoleCodeSet(kConsoleUtf8);
    SetDefaultOptions(ConvertOptions);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    // These global pointers may refer to main_ and footnotes_, which are destroyed with the
    // fixture, so they must not outlive it.
    ParagraphStats.mainDocument = nullptr;
    ParagraphStats.footnoteDocument = nullptr;
  }

  // Reads rtf as one file of a run: the per-file state reset, then the reader;
  // the console output goes to message_.
  int Read(const std::string& rtf) {
    const fs::path path = dir_ / "book.rtf";
    WriteFile(path, rtf);
    return ReadPath(path.string());
  }
  int ReadPath(const std::string& path) {
    ResetPerFileState(main_, footnotes_);
    ::testing::internal::CaptureStdout();
    const int result = ReadRtf(path, main_);
    ConsoleFlush();
    message_ = ::testing::internal::GetCapturedStdout();
    return result;
  }
  // The text of every paragraph of the main Document.
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> texts;
    for (const Abzac& a : main_.paragraphs) texts.push_back(a.wideText);
    return texts;
  }
  std::u16string FirstText() const {
    return main_.paragraphs.empty() ? u"<none>" : main_.paragraphs[0].wideText;
  }
  // Reads each case's RTF; its first paragraph is to hold the case's text.
  struct TextCase {
    std::string rtf;
    std::u16string text;
  };
  void ExpectFirstTexts(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
      EXPECT_EQ(Read(c.rtf), 1) << c.rtf << message_;
      EXPECT_EQ(FirstText(), c.text) << c.rtf;
    }
  }
  // Reads each case's RTF with no message; its paragraphs are to hold the
  // case's texts, and the braces are to need mending or not.
  struct TextsCase {
    std::string rtf;
    std::vector<std::u16string> texts;
  };
  void ExpectTexts(const std::vector<TextsCase>& cases, bool bracesMended) {
    for (const TextsCase& c : cases) {
      EXPECT_EQ(Read(c.rtf), 1) << c.rtf << message_;
      EXPECT_EQ(message_, "") << c.rtf;
      EXPECT_EQ(Texts(), c.texts) << c.rtf;
      EXPECT_EQ(RtfBracesUnbalanced, bracesMended ? 1 : 0) << c.rtf;
    }
  }

  fs::path dir_;
  Document main_, footnotes_;
  std::string message_;
};

using TextList = std::vector<std::u16string>;

TEST(RtfKeywords, TheTableIsSortedAndEveryRowIsFound) {
  ASSERT_EQ(kRtfKeywordCount, 108);
  for (int i = 0; i < kRtfKeywordCount; ++i) {
    const RtfKeyword& row = RtfKeywordTable[i];
    if (i > 0) {
      // Byte order, as unsigned bytes.
      const std::string_view a = RtfKeywordTable[i - 1].keyword, b = row.keyword;
      EXPECT_TRUE(std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                               [](char x, char y) { return uint8_t(x) < uint8_t(y); }))
          << a << " before " << b;
    }
    EXPECT_EQ(FindRtfKeyword(row.keyword), &row) << row.keyword;
  }
  for (const char* unknown : {"", "ulnone", "pa", "parx", "B", "Par", "\x80", "zzz", "fldrslt", "chftn"}) {
    EXPECT_EQ(FindRtfKeyword(unknown), nullptr) << unknown;
  }
  for (const char* known :
       {"ansicpg", "cpg", "cs", "deff", "f", "fcharset", "nestcell", "nestrow", "nonesttables"}) {
    EXPECT_NE(FindRtfKeyword(known), nullptr) << known;
  }
  const RtfKeyword* pgnstart = FindRtfKeyword("pgnstart");
  ASSERT_NE(pgnstart, nullptr);
  EXPECT_EQ(pgnstart->useDefault, 1);
  EXPECT_EQ(FindRtfKeyword("\\")->index, 92);
  EXPECT_EQ(FindRtfKeyword("\n")->index, 13);
}

// The text has no \par, so the reader itself has to finish the last line at the end of the file.
TEST_F(RtfReader, OneGroupGivesOneStructuredParagraph) {
  ASSERT_EQ(Read("{\\rtf1 Hello}"), 1);
  EXPECT_EQ(message_, "");
  ASSERT_EQ(Texts(), TextList{u"Hello"});
  EXPECT_EQ(main_.paragraphs[0].abzacFlags, ABZ_STRUCTURED);
  EXPECT_EQ(ParagraphStats.codePage, 1);
}

TEST_F(RtfReader, BrokenFilesGiveTheirErrorNumber) {
  const struct {
    const char* rtf;
    int error;
  } cases[] = {
      {"{\\rtf1 \\'zz}", 4},
      {"{\\rtf1 a\\", 7},
      {"{\\rtf1 \\li-", 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.rtf), 0) << c.rtf;
    EXPECT_EQ(message_, "\n     ОШИБКА: Неверный RTF файл (ERR" + std::to_string(c.error) + ") !\n") << c.rtf;
  }
}

TEST_F(RtfReader, BracesThatDoNotBalanceAreMendedAndTheTextKept) {
  ExpectTexts(
      {
          // A "}" beyond the outermost group ends the document.
          {"{\\rtf1 a\\par b}}", {u"a", u"b"}},
          {"{\\rtf1 a}} more text{\\b x}", {u"a"}},
          {"}{\\rtf1 a}", {}},
          // Groups open at the end of the file are closed there: a footnote ends
          // and the main line goes on, a field's instruction is read.
          {"{\\rtf1 a\\par {\\b b",
           {u"a",
            u"\x8001"
            u"b"}},
          {"{\\rtf1 a{\\footnote note", {u"a\x8011", u"\x8011note"}},
          {"{\\rtf1 {\\field{\\*\\fldinst SYMBOL 65 \\\\f \"Arial\"", {u"A"}},
          {"{\\rtf1 a{\\*\\unknown b{", {u"a"}},
          {"{\\rtf1 a\\'4", {u"a"}},
          {"{\\rtf1 a{\\*\\blob\\bin9 xy", {u"a"}},
      },
      true);
  // The next file starts with no open group, and a file that balances gives no warning.
  ASSERT_EQ(Read("{\\rtf1 {\\b x}}\r\n"), 1);
  EXPECT_EQ(Texts(), TextList{u"\x8001x"});
  EXPECT_EQ(RtfBracesUnbalanced, 0);
}

TEST_F(RtfReader, GroupsNestedBeyondWhatCanBeHeldEndWithTheGroupError) {
  const auto nested = [](size_t depth) {
    return "{\\rtf1 " + std::string(depth, '{') + "word" + std::string(depth, '}') + "}";
  };
  // 100,000 groups open at once are read; a million are refused without
  // holding a save for each.
  ASSERT_EQ(Read(nested(99999)), 1) << message_;
  EXPECT_EQ(Texts(), TextList{u"word"});
  EXPECT_EQ(Read(nested(1000000)), 0);
  EXPECT_EQ(message_, "\n     ОШИБКА: Неверный RTF файл (ERR2) !\n");
  // The next file is read as usual.
  ASSERT_EQ(Read("{\\rtf1 next}"), 1);
  EXPECT_EQ(Texts(), TextList{u"next"});
}

TEST_F(RtfReader, AFileThatCannotBeOpened) {
  EXPECT_EQ(ReadPath((dir_ / "missing.rtf").string()), 0);
  EXPECT_EQ(message_, "\n     ОШИБКА: Файл не открывается !\n");
}

TEST_F(RtfReader, AFileAfterABrokenOneStartsAfresh) {
  ASSERT_EQ(Read("{\\rtf1 {\\b\\qc shown{\\*\\unknown hidden}\\'zz"), 0);
  ASSERT_EQ(Read("{\\rtf1 text}"), 1);
  ASSERT_EQ(Texts(), TextList{u"text"});
  EXPECT_EQ(main_.paragraphs[0].alignment, ALIGN_LEFT);
}

TEST_F(RtfReader, CharactersEscapesAndUnicode) {
  const struct {
    const char* rtf;
    std::u16string text;
  } cases[] = {
      {"{\\rtf1 \\'e0\\'C0\\'80}", u"аАЂ"},
      {"{\\rtf1 \\u1040?b}", u"Аb"},
      {"{\\rtf1 {\\uc0\\u1040}?}", u"А?"},
      {"{\\rtf1 \\uc2\\u1040 ab c}", u"А c"},
      {"{\\rtf1 \\u-3913?}", u"\xF0B7"},
      {"{\\rtf1 \\u1040\\'3fb}", u"Аb"},
      {"{\\rtf1 \\u1040{b}}", u"Аb"},
      {"{\\rtf1 \\u1040}", u"А"},
      {"{\\rtf1 \\uc-1\\u1040 ab}", u"Аab"},  // a negative count drops nothing
      {"{\\rtf1 \\u1040\\par b}", u"Аb"},     // the line end is the fallback
      {"{\\rtf1 a\\~b\\_c\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\tab d}",
       u"a\u00A0b\u001Ec\u2014\u2013\u2018\u2019\u00AB\u00BB\u2022 d"},
      {"{\\rtf1 \\{\\}\\\\\\emspace\\enspace x}", u"{}\\  x"},
      {"{\\rtf1 a\r\nb\rc\nd}", u"abcd"},
      {"{\\rtf1 \\\xE0x\\-y\\:z}", u"xyz"},  // control symbols that are not in the table
      {"{\\rtf1 {\\*\\unknownword text}x}", u"x"},
      {"{\\rtf1 {\\unknownword text}}", u"text"},
      {"{\\rtf1 {\\fonttbl{\\f0 Times;}}{\\info{\\title T}}{\\*\\generator G;}x}", u"x"},
      {"{\\rtf1 {\\*\\blob\\bin3 {}\\}x}", u"x"},  // binary data may hold braces
      {"{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefgh12345678901234567890123 x}", u"x"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read(c.rtf), 1) << c.rtf << message_;
    EXPECT_EQ(FirstText(), c.text) << c.rtf;
  }
}

TEST_F(RtfReader, TheStarDropsAGroupOnlyRightAfterItsBraceAndBeforeAnUnknownWord) {
  ExpectFirstTexts({
      // In the middle of a group \* means nothing.
      {"{\\rtf1 {\\loch\\f2\\*\\cs7\\cf0 The quick brown fox}}", u"The quick brown fox"},
      {"{\\rtf1 a\\*\\unknown b{\\b\\*\\other c}}", u"ab\u8001c"},
      // Right after "{" it drops the group when the word after it is unknown,
      // and nothing when the reader knows the word and it opens no destination.
      {"{\\rtf1 {\\*\\unknown x}y}", u"y"},
      {"{\\rtf1 {\r\n\\*\\unknown x}y}", u"y"},
      {"{\\rtf1 {\\*\\cs7 styled}}", u"styled"},
      {"{\\rtf1 {\\*\\par x}}", u"x"},
      {"{\\rtf1 {\\*\\comment x}y}", u"y"},
      // It applies to the control word right after it, to no later one.
      {"{\\rtf1 {\\*x\\unknown y}z}", u"xyz"},
      {"{\\rtf1 {\\*{}\\unknown y}z}", u"yz"},
      {"{\\rtf1 {\\* \\unknown y}z}", u" yz"},
  });
}

TEST_F(RtfReader, BinaryDataIsAsLongAsItsOwnCount) {
  ExpectTexts(
      {
          // \bin alone is \bin0: no data, whatever number an earlier word carried.
          {"{\\rtf1 \\paperw2147483647 a{\\*\\blob\\bin}b\\par c}", {u"ab", u"c"}},
          {"{\\rtf1 \\li720 a\\bin {b}}", {u"ab"}},
          // A count of 0 or below announces no data either.
          {"{\\rtf1 a\\bin0 {b}}", {u"ab"}},
          {"{\\rtf1 a{\\*\\blob\\bin-5 }b}", {u"ab"}},
          // A count takes exactly that many bytes, braces and backslashes too.
          {"{\\rtf1 a{\\*\\blob\\bin4 }{\\\\}b}", {u"ab"}},
      },
      false);
}

TEST_F(RtfReader, TextInTheRangeOfTheInTextMarksIsNoMark) {
  // U+8011 is the footnote mark's unit: as text it neither makes a footnote
  // reference nor takes the footnotes to its paragraph.
  ASSERT_EQ(Read("{\\rtf1\\ansi A\\u32785 ?B\\u32785 ?{\\footnote F1}\\par C{\\footnote F2}\\par}"), 1);
  EXPECT_EQ(Texts(), (TextList{u"A\uFFFDB\uFFFD\u8011", u"C\u8011", u"\u8011F1", u"\u8011F2"}));
  ExpectFirstTexts({
      // The ends of the marks' range (U+8000, U+8FFF, as numbers of both signs)
      // and the characters just outside it.
      {"{\\rtf1 \\uc0\\u32767\\u32768\\u-32768\\u36863\\u-28673\\u36864}",
       u"\u7FFF\uFFFD\uFFFD\uFFFD\uFFFD\u9000"},
      // 自 and 花, and a format mark's unit in a dingbat font's text.
      {"{\\rtf1{\\fonttbl{\\f1 Wingdings;}}\\uc0 \\u33258\\u33457{\\f1\\u32769}}", u"\uFFFD\uFFFD\uFFFD"},
  });
}

TEST_F(RtfReader, EightBitTextIsReadInTheCodePageInForce) {
  // A font table of a Western (f0), a Central European (f1), a Cyrillic (f2),
  // a Greek (f3, by \cpg) and a symbol font (f4), as Word writes them.
  const std::string fonts =
      "{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
      "{\\f1\\fswiss\\fcharset238\\fprq2 Arial CE;}{\\f2\\froman\\fcharset204 Times New Roman Cyr;}"
      "{\\f3\\fnil\\cpg1253 Greek;}{\\f4\\ftech\\fcharset2 Symbol;}}";
  const struct {
    std::string rtf;
    std::u16string text;
  } cases[] = {
      // The document's code page.
      {"{\\rtf1\\ansi\\ansicpg1250 \\'bf\\'f3\\'b3w \\'9f\\'e6}", u"żółw źć"},
      {"{\\rtf1\\ansi\\ansicpg1252 M\\'fcller \\'e4\\'f6\\'df \\'80}", u"Müller äöß €"},
      {"{\\rtf1\\ansi\\ansicpg1253 \\'e1\\'e2\\'e3 \\'c1}", u"αβγ Α"},
      {"{\\rtf1\\ansi\\ansicpg1254 \\'fe\\'f0\\'fd\\'dd}", u"şğıİ"},
      {"{\\rtf1\\ansi\\ansicpg1257 \\'e0\\'e8\\'fb\\'ef}", u"ąčūļ"},
      {"{\\rtf1\\ansi\\ansicpg1255 \\'e0\\'e1}", u"אב"},
      {"{\\rtf1\\ansi\\ansicpg1256 \\'c7\\'e1}", u"\u0627\u0644"},
      {"{\\rtf1\\ansi\\ansicpg1258 \\'e0\\'f5}", u"\u00E0\u01A1"},
      {"{\\rtf1\\ansi\\ansicpg874 \\'a1\\'e0}", u"\u0E01\u0E40"},
      {"{\\rtf1\\ansi\\ansicpg1251 \\'e0\\'98}", u"а\u25A0"},
      // None: Windows-1251; one that is known neither here nor to iconv
      // gives no letters, and surely no Cyrillic ones.
      {"{\\rtf1\\ansi \\'e0\\'c0}", u"аА"},
      {"{\\rtf1\\ansi\\ansicpg7777 a\\'e0}", u"a\uFFFD"},
      {"{\\rtf1\\ansi\\ansicpg0 \\'e0}", u"а"},
      // Raw 8-bit bytes are text of the same code page.
      {"{\\rtf1\\ansi\\ansicpg1252 \xE4\xFC}", u"äü"},
      // The font's \fcharset or \cpg before the document's page.
      {"{\\rtf1\\ansi\\ansicpg1252\\deff0" + fonts + "\\f1 \\'bf\\f0 \\'e4\\f2 \\'e0\\f3 \\'e1}", u"żäаα"},
      {"{\\rtf1\\ansi\\ansicpg1251\\deff0" + fonts + "\\f1 \\'bf\\f0 \\'e0\\f4 \\'e0}", u"żаа"},
      {"{\\rtf1\\ansi\\ansicpg1250" + fonts + "\\f2 \\'e0\\f0 \\'bf}", u"аż"},
      // The default font counts until a \f, and again after \plain; a group
      // gives its font back at its end.
      {"{\\rtf1\\ansi\\ansicpg1252\\deff1" + fonts + "\\'bf\\f0 \\'bf\\plain \\'bf}", u"ż¿ż"},
      {"{\\rtf1\\ansi\\ansicpg1252" + fonts + "\\f2 \\'e0{\\f1 \\'bf}\\'e0}", u"аżа"},
      // Fonts of the style sheet are no change of font; \fcharset outside
      // the font table says nothing.
      {"{\\rtf1\\ansi" + fonts + "{\\stylesheet{\\f1 Normal;}}\\'bf\\fcharset238\\'bf}", u"її"},
      // A \cpg stands before the font's \fcharset; a page that is not known counts as none.
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset238\\cpg1252 A;}{\\f1\\fcharset238\\cpg7777 B;}}\\'e4\\f1 "
       "\\'e4}",
       u"ää"},
      // Fonts in the old form, without a group of their own.
      {"{\\rtf1\\ansi{\\fonttbl\\f0\\fcharset238 A;\\f1\\fcharset161 B;}\\'bf\\f1 \\'e1}", u"żα"},
      // Control words stand for their characters whatever the code page.
      {"{\\rtf1\\ansi\\ansicpg874 \\ldblquote x\\rdblquote\\~\\emdash}", u"«x»\u00A0\u2014"},
      // An unassigned byte is no character.
      {"{\\rtf1\\ansi\\ansicpg1252 a\\'81b}", u"a\uFFFDb"},
      // A SYMBOL field of an ordinary font gives the document's character.
      {"{\\rtf1\\ansi\\ansicpg1250 {\\field{\\*\\fldinst SYMBOL 191 \\\\f \"Arial\"}{\\fldrslt }}}", u"ż"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read(c.rtf), 1) << c.rtf << message_;
    EXPECT_EQ(FirstText(), c.text) << c.rtf;
  }
  // The next file starts with no code page and no fonts of its own.
  ASSERT_EQ(Read("{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset161 G;}}\\f0\\'e1}"), 1);
  ASSERT_EQ(Read("{\\rtf1 \\f0\\'e1}"), 1);
  EXPECT_EQ(FirstText(), u"б");
}

TEST_F(RtfReader, CodePagesWithoutATableAreDecodedThroughIconv) {
  const std::string japaneseFont = "{\\fonttbl{\\f0\\fcharset0 Times;}{\\f1\\fcharset128 MS Mincho;}}";
  ExpectFirstTexts({
      // 日本 in Shift-JIS: the two bytes of a character as hex escapes, as raw
      // bytes, and one of each; a trail byte in the ASCII range (ア is 83 41).
      {"{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b}", u"日本"},
      {"{\\rtf1\\ansi\\ansicpg932 \x93\xfa\x83\x41}", u"日ア"},
      {"{\\rtf1\\ansi\\ansicpg932 \\'93\xfa\x96\\'7b}", u"日本"},
      {"{\\rtf1\\ansi\\ansicpg932 \\'83A\\'83\\'41 A}", u"アア A"},
      // A single-byte character of the page (half-width katakana).
      {"{\\rtf1\\ansi\\ansicpg932 \\'b1}", u"\uFF71"},
      // 中文 in GBK, 한국 in Korean, 中 in Big5, 가 in Johab.
      {"{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}", u"中文"},
      {"{\\rtf1\\ansi\\ansicpg949 \\'c7\\'d1\\'b1\\'b9}", u"한국"},
      {"{\\rtf1\\ansi\\ansicpg950 \\'a4\\'a4}", u"中"},
      {"{\\rtf1\\ansi\\ansicpg1361 \\'88\\'61}", u"가"},
      // The font's character set names the page, in a document of another one.
      {"{\\rtf1\\ansi\\ansicpg1252\\deff0" + japaneseFont + "\\'e9{\\f1 \\'93\\'fa}\\'e9}", u"é日é"},
      // Word's form: \u with the page's two bytes as its fallback.
      {"{\\rtf1\\ansi\\ansicpg932\\uc2 \\u26085\\'93\\'fa\\u26412\\'96\\'7b}", u"日本"},
      // A character cut short by a line end, a \u, a change of page or the end
      // of the file is no character; what cut it is itself.
      {"{\\rtf1\\ansi\\ansicpg932 \\'93\\line x}", u"\uFFFD"},
      {"{\\rtf1\\ansi\\ansicpg932\\uc0 \\'93\\u1040 x}", u"\uFFFDАx"},
      {"{\\rtf1\\ansi\\ansicpg1252" + japaneseFont + "{\\f1 \\'93}\\'e9}", u"\uFFFDé"},
      {"{\\rtf1\\ansi\\ansicpg932 x\\'93}", u"x\uFFFD"},
      // A byte that continues no character, and a lead byte before one.
      {"{\\rtf1\\ansi\\ansicpg932 \\'a0\\'81 x}", u"\uFFFD\uFFFD x"},
      // 自 (U+81EA) is in the in-text marks' range: no character here.
      {"{\\rtf1\\ansi\\ansicpg932 \\'8e\\'a9.}", u"\uFFFD."},
      // A character beyond U+FFFF (GB18030's four bytes of U+20000).
      {"{\\rtf1\\ansi\\ansicpg54936 \\'95\\'32\\'82\\'36.}", u"\uFFFD."},
      // Single-byte pages without a table: DOS, KOI8-R, Mac Cyrillic, ISO 8859-5,
      // Western DOS; UTF-8.
      {"{\\rtf1\\ansi\\ansicpg866 \\'a0\\'8f}", u"аП"},
      {"{\\rtf1\\ansi\\ansicpg20866 \\'c1\\'f0}", u"аП"},
      {"{\\rtf1\\ansi\\ansicpg10007 \\'e0\\'8f}", u"аП"},
      {"{\\rtf1\\ansi\\ansicpg28595 \\'d0\\'bf}", u"аП"},
      {"{\\rtf1\\ansi\\ansicpg437 caf\\'82}", u"café"},
      {"{\\rtf1\\ansi\\ansicpg65001 \\'d0\\'b0\\'e2\\'82\\'ac}", u"а€"},
      // A SYMBOL field of an ordinary font in such a page: its lone byte.
      {"{\\rtf1\\ansi\\ansicpg866 {\\field{\\*\\fldinst SYMBOL 160 \\\\f \"Arial\"}{\\fldrslt }}}", u"а"},
      {"{\\rtf1\\ansi\\ansicpg932 {\\field{\\*\\fldinst SYMBOL 147 \\\\f \"Arial\"}{\\fldrslt }}}",
       u"\uFFFD"},
  });
  // The line end after a cut character still ends the line.
  ASSERT_EQ(Read("{\\rtf1\\ansi\\ansicpg932 \\'93\\par \\'93\\'fa}"), 1);
  EXPECT_EQ(Texts(), (TextList{u"\uFFFD", u"日"}));
}

TEST_F(RtfReader, LineEnds) {
  // A backslash before a line break acts like \par, and CR LF after it counts as one break. The
  // second \par in a row ends an empty line, which is counted in front of "b".
  ASSERT_EQ(Read("{\\rtf1 a\\par\\par b\\line c\\\nd\\\r\ne\\row f}"), 1);
  EXPECT_EQ(Texts(), (TextList{u"a", u"b", u"c", u"d", u"e", u"f"}));
  EXPECT_EQ(main_.paragraphs[1].emptyBefore, 1);
  EXPECT_EQ(main_.paragraphs[2].emptyBefore, 0);
  // \sectd ends the line, even an empty one.
  ASSERT_EQ(Read("{\\rtf1 \\sectd a\\sectd b}"), 1);
  EXPECT_EQ(Texts(), (TextList{u"a", u"b"}));
  EXPECT_EQ(main_.paragraphs[0].emptyBefore, 1);
}

TEST_F(RtfReader, FormatMarksFollowTheCharacterProperties) {
  const struct {
    const char* rtf;
    std::u16string text;
  } cases[] = {
      {"{\\rtf1 \\b x\\b0 y}", u"\x8001x\x8000y"},
      {"{\\rtf1 x{\\i}y{\\b\\i\\ul z}}", u"xy\x8007z"},  // no mark without a character after it
      {"{\\rtf1 \\b2 x\\b256 y}", u"\x8001x\x8000y"},    // a byte store keeps the low 8 bits
      {"{\\rtf1 \\ul x\\ulnone y\\plain z}", u"\x8002xy\x8000z"},
      {"{\\rtf1 {\\i x}y}", u"\x8004x\x8000y"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read(c.rtf), 1) << c.rtf;
    EXPECT_EQ(FirstText(), c.text) << c.rtf;
  }
}

TEST_F(RtfReader, ParagraphPropertiesGoIntoTheParagraphsAndAreRestoredByGroups) {
  // A paragraph gets the properties in force when its line ends, not when it starts: \qj comes
  // after D and still justifies it. The group around C restores the earlier alignment when it
  // closes.
  ASSERT_EQ(Read("{\\rtf1 \\li720\\ri360\\fi-360\\sb120\\sa240\\qc A\\par\\pard B\\par"
                 "{\\qr C\\par}D\\qj\\par\\ql E\\par}"),
            1);
  ASSERT_EQ(main_.paragraphs.size(), 5u);
  const Abzac& a = main_.paragraphs[0];
  EXPECT_EQ(a.li, 720);
  EXPECT_EQ(a.ri, 360);
  EXPECT_EQ(a.fi, -360);
  EXPECT_EQ(a.sb, 120);
  EXPECT_EQ(a.sa, 240);
  EXPECT_EQ(a.alignment, ALIGN_CENTRE);
  const Abzac& b = main_.paragraphs[1];
  EXPECT_EQ(b.li + b.ri + b.fi + b.sb + b.sa + b.alignment, 0);
  EXPECT_EQ(main_.paragraphs[2].alignment, ALIGN_RIGHT);
  EXPECT_EQ(main_.paragraphs[3].alignment, ALIGN_JUSTIFY);
  EXPECT_EQ(main_.paragraphs[4].alignment, ALIGN_LEFT);
}

TEST_F(RtfReader, PageGeometryIsTakenAtTheFirstCharacter) {
  // The first character x fixes the page, so the later \paperw5000 has no effect.
  ASSERT_EQ(Read("{\\rtf1 \\paperw11906\\paperh16838\\margl1134\\margr567\\margt1000\\margb900"
                 "\\pgnstart5\\landscape0\\facingp x\\paperw5000 y}"),
            1);
  // The lowest bit tells that the page geometry has been taken.
  EXPECT_EQ(main_.docFlags & 1, 1);
  EXPECT_EQ(main_.paperw, 11906);
  EXPECT_EQ(main_.paperh, 16838);
  EXPECT_EQ(main_.margl, 1134);
  EXPECT_EQ(main_.margr, 567);
  EXPECT_EQ(main_.margt, 1000);
  EXPECT_EQ(main_.margb, 900);
  EXPECT_EQ(main_.pgnstart, 1);   // the row's default, whatever the number
  EXPECT_EQ(main_.landscape, 1);  // likewise
  EXPECT_EQ(main_.facingp, 1);

  // A keyword without a number takes the default of its row, while a measure that is not named at
  // all stays 0.
  ASSERT_EQ(Read("{\\rtf1 \\paperw\\margl x}"), 1);
  EXPECT_EQ(main_.paperw, 12240);
  EXPECT_EQ(main_.margl, 1800);
  EXPECT_EQ(main_.paperh, 0);

  // \sectd prints a line end, so the page width after it comes too late.
  ASSERT_EQ(Read("{\\rtf1 \\sectd\\paperw5000 x}"), 1);
  EXPECT_EQ(main_.docFlags & 1, 1);
  EXPECT_EQ(main_.paperw, 0);
}

TEST_F(RtfReader, TableCellsGiveHashMarksInFileOutputOrWithTheOption) {
  // Either setting is enough to turn cell ends into "#". With both off, a cell end becomes a
  // blank, the last of which is trimmed, and TableSeen stays 0, so the status line will not
  // announce a table.
  const struct {
    int outputToFile;
    uint8_t tableMarks;
    std::u16string text;
    uint8_t tableSeen;
  } cases[] = {
      {1, 0, u"A # B #", 1},
      {0, 1, u"A # B #", 1},
      {0, 0, u"A B", 0},
  };
  for (const auto& c : cases) {
    ConvertOptions.outputToFile = c.outputToFile;
    ConvertOptions.tableMarks = c.tableMarks;
    ASSERT_EQ(Read("{\\rtf1 A\\cell B\\cell\\row C}"), 1);
    EXPECT_EQ(Texts(), (TextList{c.text, u"C"})) << c.outputToFile << int(c.tableMarks);
    EXPECT_EQ(TableSeen, c.tableSeen);
  }
}

TEST_F(RtfReader, ATableInsideATableCellHasCellsAndRowsOfItsOwn) {
  ConvertOptions.outputToFile = 1;
  // As Word and LibreOffice write it: the row end stands in the row's
  // properties, and the group for readers without nested tables is dropped.
  ASSERT_EQ(Read("{\\rtf1 A\\par 1\\nestcell 2\\nestcell{\\*\\nesttableprops\\trowd\\cellx100\\nestrow}"
                 "{\\nonesttables\\par}3\\nestcell{\\*\\nesttableprops\\nestrow}{\\nonesttables\\par}\\cell "
                 "B\\cell\\row}"),
            1);
  EXPECT_EQ(Texts(), (TextList{u"A", u"1 # 2 #", u"3 #", u" # B #"}));
  // A \nestrow in the text itself ends the row too; one in another dropped group does not.
  ASSERT_EQ(Read("{\\rtf1 1\\nestcell\\nestrow 2\\nestcell{\\*\\other\\nestrow}\\nestrow}"), 1);
  EXPECT_EQ(Texts(), (TextList{u"1 #", u"2 #"}));

  // nested_table_libreoffice.html saved as RTF by LibreOffice Writer.
  ASSERT_EQ(ReadPath(kFixtures + "/nested_table_libreoffice.rtf"), 1);
  std::vector<std::u16string> texts;
  for (const Abzac& a : main_.paragraphs) texts.push_back(WithoutFormatMarks(a.wideText));
  EXPECT_EQ(texts, (TextList{u"outer A", u"1 # 2 #", u"3 # 4 #", u" #  #  #", u"after"}));

  // The cells of a nested row written inside its row properties keep their letters.
  ASSERT_EQ(ReadPath(kFixtures + "/nested_cells_in_row_properties.rtf"), 1);
  EXPECT_EQ(Texts(), (TextList{u"Внешняя таблица:", u"Левая # один # два #", u" #", u"Конец."}));
}

TEST_F(RtfReader, PicturesBecomeNumberedPlaceholders) {
  // The second picture holds two raw bytes that are both closing braces. They are skipped as data,
  // and the third brace ends the group; counted as syntax, they would close the document too
  // early.
  const std::string rtf = "{\\rtf1 a{\\pict\\pngblip 89504e47}b{\\pict\\bin2 }}}c}";
  ASSERT_EQ(Read(rtf), 1);
  EXPECT_EQ(PictureSeen, 1);
  ASSERT_EQ(Texts(), (TextList{u"a", u"[Image001]", u"b", u"[Image002]", u"c"}));
  EXPECT_EQ(main_.paragraphs[1].emptyBefore, 2);
  EXPECT_EQ(main_.paragraphs[2].emptyBefore, 2);
  // Every file counts from 1.
  ASSERT_EQ(Read(rtf), 1);
  EXPECT_EQ(main_.paragraphs[1].wideText, u"[Image001]");

  // Without placeholders the text runs on, with an empty line before it.
  ConvertOptions.pictureInfo = 0;
  ASSERT_EQ(Read(rtf), 1);
  // The picture is still noticed when its placeholder is switched off.
  EXPECT_EQ(PictureSeen, 1);
  ASSERT_EQ(Texts(), TextList{u"abc"});
  EXPECT_EQ(main_.paragraphs[0].emptyBefore, 1);
}

TEST_F(RtfReader, APictureWrittenTwiceCountsOnce) {
  // The copy under \*\shppict is skipped and the one under \nonshppict is counted. With the first
  // form alone, as in the second read, no picture is seen.
  ASSERT_EQ(Read("{\\rtf1 {\\*\\shppict{\\pict 00}}{\\nonshppict{\\pict 00}}x}"), 1);
  EXPECT_EQ(Texts(), (TextList{u"[Image001]", u"x"}));
  ASSERT_EQ(Read("{\\rtf1 {\\*\\shppict{\\pict 00}}x}"), 1);
  EXPECT_EQ(PictureSeen, 0);
  EXPECT_EQ(Texts(), TextList{u"x"});
}

TEST_F(RtfReader, SymbolFieldsAndOtherFields) {
  const auto field = [](const std::string& instruction, const std::string& result = "x") {
    return "{\\rtf1 {\\field{\\*\\fldinst " + instruction + "}{\\fldrslt " + result + "}}}";
  };
  const std::string longTail(300, 'z');
  const struct {
    std::string rtf;
    std::u16string text;
  } cases[] = {
      {field("SYMBOL 183 \\\\f \"Symbol\" \\\\s 10"), u"\xF0B7x"},
      {field("SYMBOL 300 \\\\f \"Symbol\""), u"\xF000x"},
      {field("SYMBOL  51  \\\\F  \"MARLETT\""), u"\x25C4x"},
      {field("SYMBOL 61 \\\\f \"Webdings\""), u"\x2022x"},
      {field("SYMBOL 62 \\\\f \"Webdings\""), u"#x"},
      {field("SYMBOL 65 \\\\f \"Wingdings\""), u"#x"},
      {field("SYMBOL 32 \\\\f \"Wingdings\""), u"\u00A0x"},
      // Bullets of the dingbat fonts are the bullet's look-alike, not a letter or digit.
      {field("SYMBOL 167 \\\\f \"Wingdings\" \\\\s 10"), u"-x"},
      {field("SYMBOL 118 \\\\f \"Wingdings\""), u"-x"},
      {field("SYMBOL 110 \\\\f \"Monotype Sorts\" \\\\s 10"), u"-x"},
      {field("SYMBOL 51 \\\\f \"Monotype Sorts\""), u"-x"},
      {field("SYMBOL 51 \\\\f \"Zapf Dingbats\""), u"-x"},
      {field("SYMBOL 65 \\\\f \"Monotype Sorts\""), u"#x"},
      {field("SYMBOL 65 \\\\f \"Wingdings 2\""), u"#x"},
      {field("SYMBOL 65 \\\\f \"Wingdings"), u"x"},  // a two-word name without its second word
      {field("SYMBOL 192 \\\\f \"Arial\""), u"Аx"},
      {field("SYMBOL 65 \\\\f \"Arial\" " + longTail), u"Ax"},
      {field("{SYMBOL 65 }{\\\\f \"Arial\"}"), u"Ax"},  // groups inside the instruction
      {field("SYMBOL 65"), u"x"},
      {field("SYMBOL 65 \\\\h \"Arial\""), u"x"},
      {field("symbol 65 \\\\f \"Arial\""), u"x"},
      {field("HYPERLINK \"http://example.org\"", "link"), u"link"},
      {field("PAGE", "7"), u"7"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read(c.rtf), 1) << c.rtf;
    EXPECT_EQ(FirstText(), c.text) << c.rtf;
  }
}

TEST_F(RtfReader, TextInADingbatFontGivesItsPicturesNotTheLettersOfItsCodes) {
  // Word's and LibreOffice's forms of a font table: a panose group and an
  // alternative name inside the entry, a blank before the ";", the old form
  // without groups; f5 is no dingbat font ("Wingdings 2").
  const std::string head =
      "{\\rtf1\\ansi\\ansicpg1251\\uc0{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}"
      "{\\f1\\fnil\\fcharset2{\\*\\panose 05000000000000000000}Wingdings;}"
      "{\\f2\\fnil\\fcharset2 Monotype Sorts{\\*\\falt Arial};}{\\f3\\ftech\\fcharset2 Symbol;}"
      "{\\f4\\fnil zapf dingbats ;}{\\f5\\fnil\\fcharset2 Wingdings 2;}}\\f0 ";
  const struct {
    std::string body;
    std::u16string text;
  } cases[] = {
      // Wingdings bullets as private-use units, as codes and as bytes: ❖ ➢ ■ ▪ ✓.
      {"{\\f1 \\u-3978\\u-3928 v\\u-3984 \\'a7\\'fc}.", u"------."},
      // Its other pictures, and the blanks between them.
      {"{\\f1 A \\u-4031  \\'b7}", u"# # #"},
      // Monotype Sorts and Zapf Dingbats: the check marks at "3" and "4", ● at "l".
      {"{\\f2 3 \\'34 \\u-3988}{\\f4 3l}", u"- - ---"},
      {"{\\f2 A}", u"#"},
      // The font's blank in LibreOffice's form (\u61472, U+F020) is the no-break space.
      {"{\\f2 3\\u61472 3}", u"-\u00A0-"},
      // Symbol-font letters stay the Symbol font's codes, as before.
      {"{\\f3 \\u-3999\\u-3998 a\\'e1}",
       u"\xF061\xF062"
       u"aб"},
      // A font the table does not name, and one of another name, is no dingbat font.
      {"{\\f9 v}{\\f5 v\\u-3978}",
       u"v"
       u"v\xF076"},
      // The font ends with its group; the text around it is the document's.
      {"\\'e0{\\f1 v}v\\f1 v\\plain v", u"а-v-v"},
      // \uc1: the fallback character of a \u is skipped, not folded.
      {"{\\f1\\uc1 \\u-3978 v}.", u"-."},
      // A SYMBOL field gives its own font's character whatever font is current.
      {"{\\f1 {\\field{\\*\\fldinst SYMBOL 65 \\\\f \"Arial\"}{\\fldrslt }}}", u"A"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read(head + c.body + "}"), 1) << c.body << message_;
    EXPECT_EQ(FirstText(), c.text) << c.body;
  }
  // A font defined again takes its new name.
  ASSERT_EQ(Read("{\\rtf1{\\fonttbl{\\f1 Wingdings;}{\\f1 Arial;}}\\f1 v}"), 1);
  EXPECT_EQ(FirstText(), u"v");
  // The next file starts without the fonts of the last one.
  ASSERT_EQ(Read("{\\rtf1\\f1 v}"), 1);
  EXPECT_EQ(FirstText(), u"v");
}

TEST_F(RtfReader, FootnotesFollowTheMainTextAndTheMainLineGoesOn) {
  ASSERT_EQ(Read("{\\rtf1 \\li720\\b Main\\b0{\\super\\chftn}{\\footnote\\pard\\plain\\chftn Note\\par two.}"
                 " goes on.\\par Second.}"),
            1);
  ASSERT_EQ(main_.paragraphs.size(), 4u);
  const Abzac& first = main_.paragraphs[0];
  EXPECT_EQ(first.wideText, u"\x8001Main\x8000\x8011 goes on.");
  EXPECT_EQ(first.li, 720);  // the footnote's \pard stays inside it
  EXPECT_EQ(first.abzacFlags, ABZ_STRUCTURED);
  EXPECT_EQ(main_.paragraphs[1].wideText, u"Second.");  // the last line, though it has no \par
  EXPECT_EQ(main_.paragraphs[2].wideText, u"\x8011Note");
  EXPECT_EQ(main_.paragraphs[3].wideText, u"two.");
  for (int i : {2, 3}) {
    EXPECT_EQ(main_.paragraphs[i].abzacFlags, ABZ_STRUCTURED | ABZ_FOOTNOTE) << i;
    EXPECT_EQ(main_.paragraphs[i].li, 0) << i;
  }
  EXPECT_EQ(footnotes_.paragraphs.size(), 2u);

  // A \par at the end of the footnote gives no empty footnote line; a
  // footnote inside a footnote is ignored; \* before \footnote changes nothing.
  ASSERT_EQ(Read("{\\rtf1 a{\\*\\footnote n{\\footnote m}\\par}b\\par c{\\footnote o}}"), 1);
  EXPECT_EQ(Texts(), (TextList{u"a\x8011"
                               u"b",
                               u"c\x8011", u"\x8011nm", u"\x8011o"}));
  EXPECT_EQ(main_.paragraphs[3].emptyBefore, 0);
}

// Words of four letters and single blanks, exactly length units long, ending in a letter.
std::string WordsOfLength(size_t length) {
  std::string text;
  for (size_t i = 0; text.size() < length; ++i) text += (i % 5 == 4) ? ' ' : char('a' + i % 26);
  text.resize(length);
  if (text.back() == ' ') text.back() = 'z';
  return text;
}

TEST_F(RtfReader, AFootnoteAfterALongMainLineLosesNothing) {
  for (size_t length : {32700u, 32759u, 32760u, 32762u, 32764u, 32765u, 32766u, 32767u, 32768u, 40000u,
                        65531u, 65532u, 65533u}) {
    const std::string mainText = WordsOfLength(length);
    ASSERT_EQ(Read("{\\rtf1 " + mainText + "{\\footnote Note text.}\\'e0 goes on.\\par}"), 1) << length;
    ASSERT_EQ(footnotes_.paragraphs.size(), 1u) << length;
    ASSERT_GE(main_.paragraphs.size(), 2u) << length;
    const Abzac& note = main_.paragraphs.back();
    EXPECT_EQ(note.wideText, u"\x8011Note text.") << length;
    EXPECT_EQ(note.abzacFlags, ABZ_STRUCTURED | ABZ_FOOTNOTE) << length;
    // The main text, joined again at its cuts, is all there once.
    std::u16string joined;
    for (size_t i = 0; i + 1 < main_.paragraphs.size(); ++i) {
      const Abzac& a = main_.paragraphs[i];
      EXPECT_EQ(a.abzacFlags, ABZ_STRUCTURED) << length << " " << i;
      EXPECT_LE(a.wideText.size(), 32766u) << length << " " << i;
      joined += (i == 0 ? u"" : u" ") + a.wideText;
    }
    EXPECT_EQ(joined, Utf8ToUtf16(mainText) +
                          u"\x8011"
                          u"а goes on.")
        << length;
  }
}

TEST_F(RtfReader, ALibreOfficeBookReadsAsItsText) {
  ASSERT_EQ(ReadPath(kFixtures + "/shinel_libreoffice.rtf"), 1);
  // The fixture is lines 1-4 and 14-20 of the corpus text, saved as RTF by LibreOffice Writer.
  std::vector<std::u16string> expected;
  std::ifstream in(TEST_CORPUS_DIR "/gogol_shinel.txt");
  std::string line;
  for (int n = 1; std::getline(in, line) && n <= 20; ++n) {
    if (n > 4 && n < 14) continue;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) expected.push_back(Utf8ToUtf16(line));
  }
  // Also catches a corpus file that could not be opened, which would leave the list empty.
  ASSERT_EQ(expected.size(), 9u);
  std::vector<std::u16string> texts;
  // Character formatting in the saved file may put marks between words, and this test compares the
  // wording alone.
  for (const Abzac& a : main_.paragraphs) texts.push_back(WithoutFormatMarks(a.wideText));
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(main_.paperw, 11906);
  EXPECT_EQ(main_.margl, 1134);
  EXPECT_EQ(PictureSeen, 0);
}

TEST_F(RtfReader, ALibreOfficeDocumentWithFormatsTableAndFootnote) {
  // mixed_libreoffice.html saved as RTF by LibreOffice Writer.
  ASSERT_EQ(ReadPath(kFixtures + "/mixed_libreoffice.rtf"), 1);
  std::vector<std::u16string> texts;
  for (const Abzac& a : main_.paragraphs) texts.push_back(WithoutFormatMarks(a.wideText));
  EXPECT_EQ(texts, (TextList{u"Шинель, жирный и курсив текст.\x8011 Дальше.", u"Один # Два #",
                             u"Три # Четыре #", u"Конец", u"\x8011Сноска о шинели."}));
  EXPECT_NE(main_.paragraphs[0].wideText.find(u"\x8001жирный\x8000"), std::u16string::npos);
  EXPECT_NE(main_.paragraphs[0].wideText.find(u"\x8004курсив\x8000"), std::u16string::npos);
  EXPECT_EQ(main_.paragraphs[3].alignment, ALIGN_CENTRE);
  EXPECT_EQ(main_.paragraphs[4].abzacFlags & ABZ_FOOTNOTE, ABZ_FOOTNOTE);
  EXPECT_EQ(TableSeen, 1);
}

// Whole runs of the built program.

const std::string kRule55(55, '_');

// The program's standard output; it is to end with exit code 0.
std::string RunMuldo(const std::vector<std::string>& args) {
  const RunResult run = testsupport::RunMuldo(args);
  // This has to be EXPECT, because the ASSERT macros return without a value and do not compile in
  // a function that returns one.
  EXPECT_EQ(run.exitCode, 0);
  return run.out;
}

std::string Cp1251ToUtf8(const std::string& bytes) {
  std::u16string text;
  for (char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    if (c < 0x80) {
      text += static_cast<char16_t>(c);
    } else if (c >= 0xC0) {  // the Russian letters А..я
      text += static_cast<char16_t>(0x410 + (c - 0xC0));
    } else {
      text += u'?';
    }
  }
  return testsupport::Utf16ToUtf8(text);
}

TEST_F(RtfReader, TheMakersCallOnAnRtfBook) {
  const fs::path book = dir_ / "book.rtf";
  // Works on a copy in the temporary folder, because the program may write its output beside the
  // input.
  fs::copy_file(kFixtures + "/mixed_libreoffice.rtf", book);
  const std::vector<std::string> lines = SplitLines(RunMuldo({"-oWr55wCzbzgzi", book.string(), ">", "null"}));
  ASSERT_GE(lines.size(), 14u);
  EXPECT_EQ(lines[6], "");
  // The maker passes zb and zi: table and picture marks on the console too.
  EXPECT_EQ(lines[7], "Преобразование " + book.string() + " [RTF] <W>... #t");
  EXPECT_EQ(lines[8], kRule55);
  EXPECT_EQ(lines[9], "");
  // The end is checked from the back, because the number of text lines depends on how the
  // paragraphs wrap.
  EXPECT_EQ(lines[lines.size() - 3], kRule55);
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines[lines.size() - 1], "");
  std::string text;
  // Covers the text between the two rules. Adding 3 to i avoids subtracting from an unsigned size.
  for (size_t i = 10; i + 3 < lines.size(); ++i) {
    // The output is cp1251, one byte per character, so the byte count is the width of the line.
    EXPECT_LE(lines[i].size(), 55u) << i;
    text += Cp1251ToUtf8(lines[i]) + "\n";
  }
  // The output lines are joined with line breaks, so a phrase is found only while it stays on one
  // line; a change of margin or fixture text can split it. The footnote mark is printed as "*".
  EXPECT_NE(text.find("жирный и курсив текст.* Дальше."), std::string::npos) << text;
  EXPECT_NE(text.find("* Сноска о шинели."), std::string::npos) << text;
  EXPECT_NE(text.find("Один # Два #"), std::string::npos) << text;
  // wC sends the text to the console, so no file may appear.
  EXPECT_FALSE(fs::exists(dir_ / "book.txt"));
}

// A footnote text is indented and wrapped like the paragraphs of its book,
// whether or not the file gives the page, the paragraphs are short or long,
// or the note has a \pard of its own; after their paragraph and at the end.
TEST_F(RtfReader, FootnoteTextsStandAtTheParagraphIndentWithOrWithoutAPage) {
  const std::string notes =
      "\\pard Some text here with a note"
      "{\\footnote\\pard\\plain {\\super\\chftn} The note text is here.}\\par"
      "\\pard Other paragraph of text"
      "{\\footnote\\pard\\plain F2 note two\\par\\pard Its second paragraph.}\\par}";
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "Long paragraph text ";
  const struct {
    const char* what;
    std::string rtf;
  } books[] = {
      {"no page", "{\\rtf1\\ansi" + notes},
      {"page", "{\\rtf1\\ansi\\paperw12240\\margl1440\\margr1440" + notes},
      {"long paragraphs", "{\\rtf1\\ansi\\pard " + longText + "\\par" + notes},
      {"notes without \\pard",
       "{\\rtf1\\ansi Some text here with a note{\\footnote  The note text is here.}\\par "
       "Other paragraph of text{\\footnote F2 note two\\par Its second paragraph.}\\par}"},
  };
  const struct {
    const char* option;
    std::vector<std::string> lines;
  } placements[] = {
      {"-ZNwC", {"     * The note text is here.", "     * F2 note two", "     Its second paragraph."}},
      {"-ZNwCzsE", {"     {1} The note text is here.", "     {2} F2 note two", "     Its second paragraph."}},
  };
  const fs::path book = dir_ / "notes.rtf";
  for (const auto& b : books) {
    WriteFile(book, b.rtf);
    for (const auto& p : placements) {
      const std::vector<std::string> lines = SplitLines(RunMuldo({p.option, book.string()}));
      for (const std::string& expected : p.lines)
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), expected) != lines.end())
            << b.what << " " << p.option << ": " << expected;
    }
  }
}

TEST_F(RtfReader, FileOutputShowsTheMarksInTheStatusLine) {
  const fs::path book = dir_ / "marks.rtf";
  // The file holds a table row and a picture, so that both signs must show. No zb or zi is given:
  // by default the program writes to a file, which is enough for "#", and picture placeholders are
  // on.
  WriteFile(book, "{\\rtf1 \\'cf\\'e5\\'f0\\'e2\\'fb\\'e9 A\\cell B\\cell\\row {\\pict 00}\\par end\\par}");
  const std::vector<std::string> lines = SplitLines(RunMuldo({"-oW", book.string()}));
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[7], "Преобразование " + book.string() + " [RTF] <W>... #i #t");
  // The output takes the name of the input with the extension txt, in the same folder.
  const std::string written = ReadFile(dir_ / "marks.txt");
  EXPECT_NE(written.find("\xCF\xE5\xF0\xE2\xFB\xE9"), std::string::npos);  // "Первый" in cp1251
  EXPECT_NE(written.find("A # B #"), std::string::npos) << written;
  EXPECT_NE(written.find("[Image001]"), std::string::npos) << written;
  EXPECT_TRUE(fs::exists(book));  // an RTF input is never moved away
}

TEST_F(RtfReader, LettersOfOtherCodePagesFoldToTheirLookAlikesInTheOutput) {
  const struct {
    const char* name;
    const char* rtf;
    const char* written;  // in cp1251
  } cases[] = {
      {"polish.rtf", "{\\rtf1\\ansi\\ansicpg1250 \\'bf\\'f3\\'b3w \\'9f\\'e6\\par}", "zolw zc"},
      {"german.rtf", "{\\rtf1\\ansi\\ansicpg1252 M\\'fcller \\'e4\\'f6\\par}", "Muller ao"},
      {"mixed.rtf",
       "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}"
       "\\f1 \\'ea\\'ee\\'f2 \\f0 caf\\'e9\\par}",
       "\xEA\xEE\xF2 cafe"},
  };
  for (const auto& c : cases) {
    const fs::path book = dir_ / c.name;
    WriteFile(book, c.rtf);
    RunMuldo({"-oW", book.string()});
    fs::path written = book;
    written.replace_extension(".txt");
    EXPECT_NE(ReadFile(written).find(c.written), std::string::npos) << c.name << ": " << ReadFile(written);
  }
}

TEST_F(RtfReader, CharactersTheOutputCannotHoldAreWrittenAsHashes) {
  const struct {
    const char* name;
    const char* rtf;
    const char* written;  // in cp1251
  } cases[] = {
      // Japanese text (東京, fullwidth ＡＢ, half-width ｱ): no Cyrillic letters for it.
      {"japanese.rtf",
       "{\\rtf1\\ansi\\ansicpg932 Tokyo \\'93\\'8c\\'8b\\'9e, \\'82\\'60\\'82\\'61 \\'b1\\par}",
       "     Tokyo ##, ## #\r\n"},
      // 自 and 花 among Russian letters.
      {"ideographs.rtf", "{\\rtf1\\ansi \\'e0\\u33258 ?\\u33457 ?\\'e0\\par}", "     \xE0##\xE0\r\n"},
  };
  for (const auto& c : cases) {
    const fs::path book = dir_ / c.name;
    WriteFile(book, c.rtf);
    RunMuldo({"-oW", book.string()});
    fs::path written = book;
    written.replace_extension(".txt");
    EXPECT_EQ(ReadFile(written), c.written) << c.name;
  }
}

TEST_F(RtfReader, ABrokenRtfBookStillGivesTenLines) {
  const fs::path book = dir_ / "broken.rtf";
  WriteFile(book, "{\\rtf1 {\\b not a hex digit\\'zz\\par}}");
  const std::vector<std::string> lines = SplitLines(RunMuldo({"-oWr55wCzbzgzi", book.string()}));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[7], "Преобразование " + book.string() + " [RTF] <W>.");
  EXPECT_EQ(lines[8], "     ОШИБКА: Неверный RTF файл (ERR4) !");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "");
  EXPECT_FALSE(fs::exists(dir_ / "broken.txt"));
}

TEST_F(RtfReader, ABookWhoseBracesDoNotBalanceIsConvertedWithAWarning) {
  const struct {
    const char* name;
    const char* rtf;
  } cases[] = {
      {"unclosed.rtf", "{\\rtf1 {\\b never closed\\par}"},
      {"overclosed.rtf", "{\\rtf1 {\\b never closed\\par}}}"},
  };
  for (const auto& c : cases) {
    const fs::path book = dir_ / c.name;
    WriteFile(book, c.rtf);
    const std::vector<std::string> lines = SplitLines(RunMuldo({"-oWr55wCzbzgzi", book.string()}));
    ASSERT_GE(lines.size(), 14u) << c.name;
    EXPECT_EQ(lines[7], "Преобразование " + book.string() + " [RTF] <W>...") << c.name;
    EXPECT_EQ(lines[8], "     ПРЕДУПРЕЖДЕНИЕ: Непарные скобки в RTF файле !") << c.name;
    EXPECT_EQ(lines[9], kRule55) << c.name;
    EXPECT_EQ(lines[11].find("never closed"), lines[11].size() - 12) << lines[11];
    EXPECT_EQ(lines[lines.size() - 3], kRule55) << c.name;
  }
}

}  // namespace
}  // namespace muldo
