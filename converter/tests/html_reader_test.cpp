// The HTML reader: the lexer (tags, white space, character references, the
// end of the input), the tag actions (blocks, formats, lists, tables,
// alignment, suppressed text) and whole books through the muldo program.
#include "readers/html_reader.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "input/codepage.h"
#include "console.h"
#include "readers/html_lexer.h"
#include "readers/html_tags.h"
#include "options.h"
#include "run_state.h"
#include "test_support.h"

// The bytes this test program holds on the heap and the most it has held:
// what a tag of many attributes costs in memory.
namespace heap {
size_t live = 0;
size_t peak = 0;
}  // namespace heap

void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  heap::live += malloc_usable_size(p);
  heap::peak = std::max(heap::peak, heap::live);
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  heap::live -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace muldo {
namespace {

namespace fs = std::filesystem;

using testsupport::ConvertText;
using testsupport::ReadFile;
using testsupport::RunMuldo;
using testsupport::RunResult;
using testsupport::SplitLines;
using testsupport::Utf16ToUtf8;
using testsupport::WriteFile;
constexpr auto kGetline = testsupport::FinalLine::kOnlyIfNotEmpty;

const std::string kFixtures = std::string(TEST_SOURCE_DIR) + "/converter/tests/fixtures/html";

// A stored line as UTF-8 text, with the in-text marks shown as {F<bits>} and {HR}.
std::string Shown(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c == MARK_RULE) {
      out += "{HR}";
    } else if (IsMark(c)) {
      out += "{F" + std::to_string(c - MARK_FORMAT) + "}";
    } else {
      out += Utf16ToUtf8(std::u16string(1, c));
    }
  }
  return out;
}

class HtmlReaderTest : public ::testing::Test {
 public:
  void SetUp() override {
    SetDefaultOptions(ConvertOptions);
    ConvertOptions.quietMode = 1;
    ConvertOptions.inputCodePage = WIN;
    SetConsoleCodeSet(kConsoleUtf8);
    dir_ = testsupport::FreshTempDir("muldo_html_reader");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    SetDefaultOptions(ConvertOptions);
  }

  // Reads bytes as an HTML file; returns what the reader printed.
  std::string Read(const std::string& bytes, int* result = nullptr) {
    const fs::path p = dir_ / "page.htm";
    WriteFile(p, bytes);
    return ReadPath(p.string(), result);
  }
  std::string ReadPath(const std::string& path, int* result = nullptr) {
    footnotes_ = Document{};
    ResetPerFileState(doc_, footnotes_);
    testing::internal::CaptureStdout();
    const int r = ReadHtml(path, doc_);
    ConsoleFlush();
    if (result) *result = r;
    return testing::internal::GetCapturedStdout();
  }

  // The stored lines, each preceded by the empty lines counted before it.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const Abzac& a : doc_.paragraphs) {
      out.insert(out.end(), static_cast<size_t>(a.emptyBefore), "");
      out.push_back(Shown(a.wideText));
    }
    return out;
  }
  // The stored lines without the empty ones.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Abzac& a : doc_.paragraphs) out.push_back(Shown(a.wideText));
    return out;
  }
  std::vector<int> Alignments() const {
    std::vector<int> out;
    for (const Abzac& a : doc_.paragraphs) out.push_back(a.alignment);
    return out;
  }

  fs::path dir_;
  Document doc_, footnotes_;
};

struct TextCase {
  std::string html;
  std::vector<std::string> texts;  // the stored lines without the empty ones
};

void ExpectTexts(HtmlReaderTest& t, const std::vector<TextCase>& cases,
                 std::vector<std::string> (HtmlReaderTest::*get)() const) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.html);
    int result = 0;
    t.Read(c.html, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ((t.*get)(), c.texts);
  }
}

TEST_F(HtmlReaderTest, WhiteSpaceCollapsesOutsidePreAndStaysInside) {
  ExpectTexts(*this,
              {
                  {"a  \r\n  b", {"a b"}},
                  {"   lead\t\tand\n\n\ntrail   ", {"lead and trail"}},
                  {"a\tb", {"a b"}},
                  {std::string("a\0b", 3), {"a b"}},
                  {"<pre>a  b\n  c\r\n\r\n\td</pre>", {"a  b", "  c", " d"}},
                  {"<ul><li> x\n y</ul>", {"     - x y"}},
                  {"&nbsp; x", {"\u00A0 x"}},
              },
              &HtmlReaderTest::Texts);
}

TEST_F(HtmlReaderTest, LessThanStartsATagOnlyBeforeALetterBangQuestionOrSlash) {
  ExpectTexts(*this,
              {
                  {"a < b, 1<2, x<=y, \xC0<\xC1 > c", {"a < b, 1<2, x<=y, А<Б > c"}},
                  {"a<br>b<BR>c<Br/>d", {"a", "b", "c", "d"}},
                  {"a</ br>b", {"ab"}},  // a closing tag with an empty name
                  {"a<unknown attr=\"1\">b<?xml version=\"1.0\"?>c", {"abc"}},
                  {"a<br\nclass=x\n>b", {"a", "b"}},
                  {std::string("a<br\0>b<b>c", 11), {"ab{F1}c"}},  // a NUL in a name is "^"
                  // A quoted value runs across ">" and line ends to its closing quote.
                  {"a<span title='x > y\n z'>b<span title=\"q>c", {"ab"}},
                  // The end of the input inside a tag or right after "<".
                  {"text<b", {"text"}},
                  {"text<", {"text"}},
              },
              &HtmlReaderTest::Texts);
}

// A comment ends at its "-->", whatever tags and ">" stand inside; only where
// no "-->" follows up to the end of the page does it end at its first ">",
// as any tag does, so that a broken page keeps its text.
TEST_F(HtmlReaderTest, ACommentEndsAtItsCloseOrWithoutOneAtItsFirstGreaterThan) {
  ExpectTexts(*this,
              {
                  {"a<!-- hidden <b>bold</b> secret words -->b", {"ab"}},
                  {"a<!-- x > y -->b", {"ab"}},
                  {"a<!-- x -- y --- z ---->b", {"ab"}},
                  {"a<!---->b<!-->c<!--->d", {"abcd"}},  // the opening's dashes close an empty one
                  {"a<!--\n<p>x</p>\n-->b<!-- y -->c", {"abc"}},
                  {"<script><!-- if (a > b) x; //--></script>after", {"after"}},
                  {"a<!DOCTYPE html>b<!-x>c", {"abc"}},  // no comments: tags to their ">"
                  // Without a "-->" after it: to the first ">" outside quotes, as a tag.
                  {"keep <!-- broken <b>bold</b> text", {"keep bold text"}},
                  {"keep <!-- a='>' b > tail <!-- c > end", {"keep tail end"}},
                  {"a <!-- -> b --!> c", {"a b --!> c"}},
                  {"text <!-- to the end", {"text"}},
              },
              &HtmlReaderTest::Texts);
}

TEST_F(HtmlReaderTest, CharacterReferences) {
  ExpectTexts(*this,
              {
                  {"&amp;|&amp x|&AMP;|&lt;&gt;&quot;", {"&|& x|&AMP;|<>\""}},
                  {"&notin;|&notit;|&ampx;|&notinabcdefg;", {"∉|¬it;|&x;|¬inabcdefg;"}},
                  {"&Foo; &foo; &apos; &1; && &;", {"&Foo; &foo; &apos; &1; && &;"}},
                  {"&thetasym;&Prime;&prime;&euro;&hellip;", {"ϑ″′€…"}},
                  {"&#65;&#x41;&#X61;&#065;|&#65x|&#x41 b", {"AAaA|Ax|&#x41 b"}},
                  {"&#0; &#; &#x; &#65536; &#99999999999999; &#x10000;",
                   {"&#0; &#; &#x; &#65536; &#99999999999999; &#x10000;"}},
                  {"&#1071;&#160;\xDF", {"Я\u00A0Я"}},  // a reference is no byte of the code page
                  {"a&#10;b&#9;c", {"a", "b c"}},
                  // A reference to an in-text mark stays text.
                  {"&#32768;&#x8010;&#32785;", {"&#32768;&#x8010;&#32785;"}},
                  {"x&", {"x&"}},
                  {"x&#", {"x&#"}},
                  {"x&am", {"x&am"}},
                  {"x&amp", {"x&"}},
              },
              &HtmlReaderTest::Texts);
}

TEST_F(HtmlReaderTest, ALongDigitRunOfAReferenceStaysTextWhole) {
  for (const std::string& run : {std::string(300, '0') + "65;", std::string(1000, '7')}) {
    SCOPED_TRACE(run.size());
    Read("<p>&#" + run + "</p>");
    EXPECT_EQ(Texts(), std::vector<std::string>{"&#" + run});
  }
}

TEST_F(HtmlReaderTest, TheEntityTableHoldsTheHtml4ReferencesByLetter) {
  int rows = 0;
  size_t longest = 0;
  std::string lettersWithout;
  for (int letter = 0; letter < 256; ++letter) {
    const HtmlEntityGroup group = HtmlEntityTable(letter);
    const bool asciiLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    if (group.empty()) {
      if (asciiLetter) lettersWithout.push_back(static_cast<char>(letter));
      continue;
    }
    ASSERT_TRUE(asciiLetter) << letter;
    for (const HtmlEntity* e = group.first; e != group.last; ++e) {
      EXPECT_EQ(e->name[0], letter) << e->name;
      if (e + 1 != group.last) {
        EXPECT_LT(std::strcmp(e->name, (e + 1)->name), 0) << e->name;
      }
      longest = std::max(longest, std::strlen(e->name));
      ++rows;
    }
    EXPECT_LE(group.last - group.first, 18);
  }
  EXPECT_EQ(rows, 252);
  EXPECT_EQ(longest, 8u);
  EXPECT_EQ(lettersWithout, "FHJQVWjv");
}

TEST_F(HtmlReaderTest, BlocksFormatsAndSuppressedText) {
  ExpectTexts(*this,
              {
                  {"<b><strong>x</strong></b></b>y<i>z</i><u>u</u><s>s</s>",
                   {"{F1}x{F0}y{F4}z{F0}{F2}u{F0}{F8}s{F0}"}},
                  {"<b>a<i>b</b>c</i>", {"{F1}a{F5}b{F4}c{F0}"}},
                  {"text<p></p><p>more", {"text", "", "more"}},
                  {"a</p> \n <p>b<p>c", {"a", "", "b", "", "c"}},
                  {"<h1>Title</h1>text", {"", "", "{F1}Title{F0}", "", "text"}},
                  {"a<hr>b", {"a", "{HR}", "b"}},
                  {"<dl><dt>term<dd>meaning</dl>", {"", "", "", "     term", "          meaning"}},
                  {"<address>addr</address>", {"", "{F4}addr", "{F0}"}},
                  {"<title>T</title>x<style>p{}</style><script>var a=1;</script><xml>d</xml>y", {"xy"}},
                  // A br inside a script does nothing, and a "<" before a letter starts a tag there.
                  {"<script>a<br>b</script>c", {"c"}},
                  {"<script>if (a<b) x;</script><p>T</script>U", {"U"}},
                  // The bits do not nest: the first end clears them.
                  {"<script><script></script>x", {"x"}},
                  // Text before an element that the end of the file leaves open is kept.
                  {"before<script>inside", {"before"}},
                  {"<pre>abc<script>x\ny</script>def</pre>", {"", "", "abcdef"}},
              },
              &HtmlReaderTest::Lines);
}

TEST_F(HtmlReaderTest, TheTitleIsTextWhenAskedFor) {
  ConvertOptions.htmlTitle = 1;
  Read("a <title>T</title> b");
  EXPECT_EQ(Lines(), std::vector<std::string>{"a T b"});
}

TEST_F(HtmlReaderTest, ListsIndentAndNumberTheirItems) {
  ExpectTexts(*this,
              {
                  {"<ol><li>a<li>b</ol>", {"     1. a", "     2. b"}},
                  {"<ul><li>x</ul>", {"     - x"}},
                  {"<ol><li>a<ul><li>b</ul><li>c</ol>", {"     1. a", "          - b", "     2. c"}},
                  {"<li>x", {"- x"}},
                  {"<ol><li>a<blockquote><li>b<li>c</blockquote><li>d</ol>",
                   {"     1. a", "          2. b", "          3. c", "     2. d"}},
                  {"</ul></ol>x", {"x"}},
              },
              &HtmlReaderTest::Texts);

  Read("<ul><li>x</ul>y");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"", "", "", "     - x", "", "", "y"}));

  std::string many = "<ol>";
  for (int i = 0; i < 65537; ++i) many += "<li>";
  Read(many + "end");
  EXPECT_EQ(Texts().back(), "     65535. end");

  // Deeper than the counters reach: the counter of the deepest level is kept,
  // the indentation stops at the margin, and leaving still counts every level.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<ol>";
  deep += "<li>a<li>b";
  for (int i = 0; i < 300; ++i) deep += "</ol>";
  Read(deep + "<li>c");
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], std::string(15 * 5, ' ') + "1. a");
  EXPECT_EQ(texts[1], std::string(15 * 5, ' ') + "2. b");
  EXPECT_EQ(texts[2], "- c");
}

// Unclosed lists nested deeper than the line is wide: each level indents by
// five blanks only while they fit within the right margin, so a page of
// thousands of open lists does not give every line thousands of blanks.
TEST_F(HtmlReaderTest, ListIndentationStopsAtTheRightMargin) {
  struct Case {
    int rightMargin, levels, blanks;
  } cases[] = {
      {76, 3, 15}, {76, 15, 75}, {76, 16, 75}, {76, 2000, 75}, {40, 9, 40}, {40, 20, 40}, {4, 3, 0},
  };
  for (const Case& c : cases) {
    ConvertOptions.rightMargin = c.rightMargin;
    std::string page;
    for (int i = 0; i < c.levels; ++i) page += "<ul>x";
    Read(page);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), size_t(c.levels)) << c.levels;
    EXPECT_EQ(texts.back(), std::string(size_t(c.blanks), ' ') + "x") << c.rightMargin << " " << c.levels;
  }
}

// Of a tag's attributes only the first "align" is kept, the one attribute
// that the tag actions read: a paragraph tag of 100,000 attributes costs
// no more memory than its text, and its alignment is still the first align's.
TEST_F(HtmlReaderTest, ATagOfManyAttributesKeepsOnlyItsAlignment) {
  std::string many;
  for (int i = 0; i < 50000; ++i) many += " a";
  const std::string page = "<p" + many + " ALIGN=right align=center" + many + " class=x>text</p>";
  Read("warm-up");
  const size_t before = heap::live;
  heap::peak = before;
  Read(page);
  EXPECT_LT(heap::peak - before, page.size() + 65536);
  EXPECT_EQ(Texts(), std::vector<std::string>{"text"});
  EXPECT_EQ(Alignments(), std::vector<int>{ALIGN_RIGHT});
}

TEST_F(HtmlReaderTest, TablesGiveHashMarksWhenTheyAreOn) {
  const std::string table = "<table><tr><td>a</td><td>b</td></tr><tr></tr><tr><td></td></tr></table>after";
  ConvertOptions.outputToFile = 0;
  ConvertOptions.tableMarks = 0;
  Read(table);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"", "", "a b", "", "after"}));
  EXPECT_EQ(TableSeen, 0);

  for (int toFile : {0, 1}) {
    ConvertOptions.outputToFile = toFile;
    ConvertOptions.tableMarks = static_cast<uint8_t>(1 - toFile);
    Read(table);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"", "#", "", "a # b #  #", "", "#", "after"}));
    EXPECT_EQ(TableSeen, 1);
  }
  Read("<table><tr><th>A</th><th>B</th></tr></table>");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"#", "{F1}A{F0} # {F1}B{F0} #  #", "#"}));
}

TEST_F(HtmlReaderTest, LinesCarryTheAlignmentInForce) {
  struct Case {
    std::string html;
    std::vector<int> alignments;
  } cases[] = {
      {"<center align=right>c</center>l", {ALIGN_CENTRE, ALIGN_LEFT}},
      {"<div align=RIGHT>r</div><div align=\"Justify\">j</div>", {ALIGN_RIGHT, ALIGN_JUSTIFY}},
      {"<div align=right><p align=middle>r<p align=left>l</div>x", {ALIGN_RIGHT, ALIGN_LEFT, ALIGN_LEFT}},
      {"<div align=center><p>c</p></div>", {ALIGN_CENTRE}},
      {"<div ALIGN=right align=center>r</div>", {ALIGN_RIGHT}},
      {"<div align=right/>l", {ALIGN_LEFT}},  // the value is "right/"
      {"<h2 align=right>h</h2>", {ALIGN_RIGHT}},
      // A cell's alignment shows on lines that end inside it only.
      {"<table><tr><td align=right>a<br>b</td></tr></table>",
       {ALIGN_LEFT, ALIGN_RIGHT, ALIGN_LEFT, ALIGN_LEFT}},
      // An end tag that is not on top pops at most an open paragraph.
      {"<div align=right><center>c</div>x</center>y", {ALIGN_CENTRE, ALIGN_CENTRE, ALIGN_RIGHT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    Read(c.html);
    EXPECT_EQ(Alignments(), c.alignments);
  }

  // 256 starts: the last overwrites the top, so 255 ends reach the base.
  std::string nested;
  for (int i = 0; i < 256; ++i) nested += "<div align=right>";
  for (int i = 0; i < 254; ++i) nested += "</div>";
  Read(nested + "r</div>l</div>l");
  EXPECT_EQ(Alignments(), (std::vector<int>{ALIGN_RIGHT, ALIGN_LEFT, ALIGN_LEFT}));
}

TEST_F(HtmlReaderTest, EntryPrintsTheCodePageAndNotesTheHtmlEnd) {
  ConvertOptions.quietMode = 0;
  ConvertOptions.inputCodePage = CP_AUTO;
  const std::string text = "<html><p>Мороз и солнце; день чудесный! Еще ты дремлешь, друг прелестный.</p>";
  struct Case {
    const char* iconvName;
    const char* tag;
  } cases[] = {{"CP1251", "<W>."}, {"KOI8-R", "<K>."}, {"CP866", "<D>."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iconvName);
    int result = 0;
    EXPECT_EQ(Read(ConvertText(text, c.iconvName, "UTF-8"), &result), c.tag);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Texts(),
              std::vector<std::string>{"Мороз и солнце; день чудесный! Еще ты дремлешь, друг прелестный."});
    EXPECT_EQ(HtmlClosed, 0);
    for (const Abzac& a : doc_.paragraphs) EXPECT_EQ(a.abzacFlags & ABZ_STRUCTURED, ABZ_STRUCTURED);
  }
  ConvertOptions.inputCodePage = ISO;
  EXPECT_EQ(Read("<p>x</p></HTML>"), "<I>.");
  EXPECT_EQ(HtmlClosed, 1);
  // Only outside suppressed text.
  EXPECT_EQ(Read("<script></html></script>"), "<I>.");
  EXPECT_EQ(HtmlClosed, 0);

  // An empty file is read: one empty line.
  int result = 0;
  Read("", &result);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(doc_.paragraphs.empty());
  EXPECT_EQ(Line.PendingEmptyLines, 1);
}

TEST_F(HtmlReaderTest, AFileThatCannotBeOpenedFailsWithTheMessageEvenWhenQuiet) {
  for (uint8_t quiet : {0, 1}) {
    ConvertOptions.quietMode = quiet;
    int result = 1;
    EXPECT_EQ(ReadPath((dir_ / "missing.htm").string(), &result), "\n     ОШИБКА: Файл не открывается !\n");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(doc_.paragraphs.empty());
  }
}

// ---- whole books through the program ----

// The words of a UTF-8 text: runs of letters and digits, "ё" as "е".
std::vector<std::string> Words(const std::string& utf8) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::string ch = utf8.substr(i, n);
    i += n;
    const bool letter = std::isalnum(b) || (n == 2 && (b == 0xD0 || b == 0xD1));
    if (letter) {
      word += ch == "ё" ? "е" : ch == "Ё" ? "Е" : ch;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

class HtmlBookTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::FreshTempDir("muldo_html_book", true); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// The maker's call: banner, status line with the format and code-page tags,
// rule, the text in code page 1251 and the closing rule.
TEST_F(HtmlBookTest, TheMakersCallGivesTheLayoutItDropsAndTheWholeText) {
  const std::string expectedWords = ReadFile(kFixtures + "/nos_expected.txt");
  struct Case {
    const char* fixture;
    const char* tag;
  } cases[] = {{"nos_1251.htm", "<W>"}, {"nos_koi8r.htm", "<K>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    fs::copy_file(kFixtures + "/" + c.fixture, dir_ / "book.htm", fs::copy_options::overwrite_existing);
    const RunResult r = RunMuldo({"-oWr55vHwCzbzgzi", "book.htm", ">", "null"}, {.cwd = dir_.string()});
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<std::string> lines = SplitLines(r.out, kGetline);
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], std::string(59, '-'));
    EXPECT_EQ(lines[2], "      Преобразование DOC/RTF/HTM/TXT в TXT (вер. 2.03)");
    EXPECT_EQ(lines[5], std::string(59, '-'));
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], std::string("Преобразование book.htm [HTM] ") + c.tag + "... #t");
    EXPECT_EQ(lines[8], std::string(55, '_'));
    EXPECT_EQ(lines[9], "");
    size_t end = lines.size();
    while (end > 10 && lines[end - 1].empty()) --end;
    EXPECT_EQ(lines[end - 1], std::string(55, '_'));

    std::string text;
    for (size_t i = 10; i + 1 < end; ++i) {
      EXPECT_LE(lines[i].size(), 55u) << lines[i];
      text += lines[i] + "\n";
    }
    const std::string utf8 = ConvertText(text, "UTF-8", "CP1251");
    // "#" cells and the rule aside, every word comes out once and in order.
    EXPECT_EQ(Words(utf8), Words(expectedWords));
    // The references, as the narrowing gives them for the output, with the
    // lines joined and the justifying blanks taken out.
    std::string flat;
    for (char ch : utf8) {
      if (ch == '\n') ch = ' ';
      if (!(ch == ' ' && !flat.empty() && flat.back() == ' ')) flat.push_back(ch);
    }
    EXPECT_NE(flat.find("\"и кровь отворяют\" - не выставлено"), std::string::npos);
    EXPECT_NE(flat.find("кофий\",\u00A0- сказал"), std::string::npos);
    EXPECT_NE(flat.find("Ах"), std::string::npos) << "&#1040;";
    EXPECT_EQ(utf8.find("document"), std::string::npos);
    EXPECT_EQ(utf8.find("text-indent"), std::string::npos);
    EXPECT_EQ(utf8.find("&"), std::string::npos);
  }
}

TEST_F(HtmlBookTest, AFileWithoutTheHtmlEndIsReadWithAWarning) {
  const std::string page = ConvertText("<p>Нос майора Ковалева.</p>\n", "CP1251", "UTF-8");
  WriteFile(dir_ / "cut.htm", page);
  const RunResult r = RunMuldo({"-oWr55vHwCzbzgzi", "cut.htm"}, {.cwd = dir_.string()});
  const std::vector<std::string> lines = SplitLines(r.out, kGetline);
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[7], "Преобразование cut.htm [HTM] <W>...");
  EXPECT_EQ(lines[8], "     ПРЕДУПРЕЖДЕНИЕ: Нет закрывающего тэга </html> !");
  EXPECT_EQ(lines[9], std::string(55, '_'));
  EXPECT_NE(r.out.find(ConvertText("Нос майора Ковалева.", "CP1251", "UTF-8")), std::string::npos);

  // Found by its content and written to a file beside it.
  WriteFile(dir_ / "whole.html", "<HTML><body><p>" + page + "</body></html>");
  const RunResult f = RunMuldo({"-oW", "whole.html"}, {.cwd = dir_.string()});
  EXPECT_NE(f.out.find("Преобразование whole.html [HTM] <W>..."), std::string::npos);
  EXPECT_EQ(f.out.find("ПРЕДУПРЕЖДЕНИЕ"), std::string::npos);
  EXPECT_NE(ConvertText(ReadFile(dir_ / "whole.txt"), "UTF-8", "CP1251").find("Нос майора Ковалева."),
            std::string::npos);
}

}  // namespace
}  // namespace muldo
