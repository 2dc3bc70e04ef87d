// The output formatter: narrowing with rules and footnote marks, double
// hyphens, the '^' join marks and the whole-word search, the output code page,
// the indents, wrapping and justification, and the whole step order.
#include "format/format_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "input/codepage.h"
#include "input/codepage_tables.h"
#include "format/format_narrow.h"
#include "format/format_wrap.h"
#include "options.h"
#include "run_state.h"
#include "test_support.h"

namespace muldo {
namespace {

using testsupport::ConvertText;
using testsupport::ReadFile;
using testsupport::RussianWords;
using testsupport::WriteFile;
constexpr auto kSkip = testsupport::BadInput::kSkipByte;

// cp866 form of a UTF-16 text, as the narrowing makes it.
std::string Dos(const std::u16string& text) { return UnicodeToCodePage(text, DOS); }

// The second step maps each cp866 byte to exactly one cp1251 byte, so the result is as long as the
// narrowed text. A character that cp866 lacks has already been changed by Dos before that step.
std::string Win(const std::u16string& text) {
  std::string out;
  for (char c : Dos(text)) out.push_back(char(DosToCodePage(uint8_t(c), WIN)));
  return out;
}

// The lines of text as std::getline reads them.
std::vector<std::string> Lines(const std::string& text) {
  return testsupport::SplitLines(text, testsupport::FinalLine::kOnlyIfNotEmpty);
}

// A paragraph as it stands before step 1: only wideText is filled, and narrowLength holds the
// length of the wide text until NarrowParagraphs replaces it with the byte count.
Abzac Paragraph(const std::u16string& wide, int flags = 0) {
  Abzac a;
  a.wideText = wide;
  a.abzacFlags = flags;
  a.narrowLength = int(wide.size());
  return a;
}

// A paragraph as it stands after step 1, so that a later step can be tested without the narrowing.
// narrowLength has to equal the size of narrowText, which the steps keep in line with each other.
Abzac Narrow(const std::string& narrow) {
  Abzac a;
  a.narrowText = narrow;
  a.narrowLength = int(narrow.size());
  return a;
}

// One-character strings, so that the marks can be joined to u"" literals with '+'.
const std::u16string kFootnote(1, MARK_FOOTNOTE);
const std::u16string kRule(1, MARK_RULE);

class FormatTest : public ::testing::Test {
 protected:
  // ConvertOptions, FirstFootnote and UnresolvedJoinCount live outside the Document and are read
  // or written by the steps. Without this reset the result of a test would depend on the tests run
  // before it.
  void SetUp() override {
    SetDefaultOptions(ConvertOptions);
    FirstFootnote = 0;
    UnresolvedJoinCount = 0;
    doc = Document{};
    // The tests of the input layout set a width of their own.
    doc.lineWidth = 0;
  }
  void TearDown() override { SetDefaultOptions(ConvertOptions); }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Abzac& a : doc.paragraphs) out.push_back(a.narrowText);
    return out;
  }

  Document doc;
};

// ---- Step 1: narrowing ----

TEST_F(FormatTest, RuleMarkAloneBecomesALineOfHyphensAndVanishesElsewhere) {
  // With the default margin of 76 and paragraph indent of 5, a lone rule mark becomes 76 - 5 = 71
  // hyphens. Between letters the mark just disappears and the letters close up.
  doc.paragraphs = {Paragraph(kRule), Paragraph(u"до" + kRule + u"после")};
  NarrowParagraphs(doc);
  EXPECT_EQ(Texts(), (std::vector<std::string>{std::string(71, '-'), Dos(u"допосле")}));
  EXPECT_EQ(doc.paragraphs[0].narrowLength, 71);
  EXPECT_TRUE(doc.paragraphs[0].wideText.empty());

  doc.paragraphs = {Paragraph(kRule)};
  // The indent passes the margin, so the length would be 20 - 25 = -5. The rule then has to come
  // out empty; a negative count turned into an unsigned size would ask for a huge string.
  ConvertOptions.rightMargin = 20;
  ConvertOptions.paraIndent = 25;
  NarrowParagraphs(doc);
  EXPECT_EQ(doc.paragraphs[0].narrowText, "");
}

TEST_F(FormatTest, FormatMarksAndSoftHyphensLeaveNoTrace) {
  // Three marks that must give no byte at all. The sample also has a soft hyphen inside a word,
  // whose halves must close up, and angle quotes, which become plain double quotes.
  const std::u16string bold(1, char16_t(MARK_FORMAT | 1)), plain(1, MARK_FORMAT), odd(1, char16_t(0x8ABC));
  doc.paragraphs = {Paragraph(u"Это " + bold + u"жир\u00ADно" + plain + u" «так»" + odd)};
  NarrowParagraphs(doc);
  EXPECT_EQ(doc.paragraphs[0].narrowText, Dos(u"Это жирно \"так\""));
}

TEST_F(FormatTest, FootnotesAfterTheParagraphGetStarsMatchedToTheirReferences) {
  // The first paragraph holds three references and so gets one, two and three stars. The footnote
  // paragraphs below take their stars in the same order; "more of two" has no mark and continues
  // the note before it, and "four" has no reference left to match.
  doc.paragraphs = {
      Paragraph(u"a" + kFootnote + u" b" + kFootnote + u" c" + kFootnote),
      Paragraph(u"no refs"),
      Paragraph(kFootnote + u"one", ABZ_FOOTNOTE),
      Paragraph(kFootnote + u"*two", ABZ_FOOTNOTE),
      Paragraph(u"more of two", ABZ_FOOTNOTE),
      Paragraph(kFootnote + u"three", ABZ_FOOTNOTE),
      Paragraph(kFootnote + u"four", ABZ_FOOTNOTE),
  };
  doc.paragraphs[3].leadSpaces = 3;
  NarrowParagraphs(doc);
  // The second note gets "**" with no blank after it, because its own text begins with a star:
  // "**" + "*two" gives "***two". The fourth note has no matching reference, so only the blank
  // that follows the stars remains.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a* b** c***", "no refs", "* one", "***two", "more of two",
                                               "*** three", " four"}));
  // FirstFootnote is the index of the first footnote paragraph in the document, counted from 0.
  EXPECT_EQ(FirstFootnote, 2);
  std::vector<int> refs, lead;
  for (const Abzac& a : doc.paragraphs) {
    refs.push_back(a.footnoteRefs);
    lead.push_back(a.leadSpaces);
  }
  EXPECT_EQ(refs, (std::vector<int>{3, 0, 1, 1, 0, 1, 1}));
  // A footnote paragraph with a mark and no leading spaces gets the usual indent of 5. The one
  // that came with 3 keeps them, and the continuation without a mark stays at 0.
  EXPECT_EQ(lead, (std::vector<int>{0, 0, 5, 3, 0, 5, 5}));
  EXPECT_EQ(doc.paragraphs[0].footnoteNo, 3);
}

TEST_F(FormatTest, FootnotesAtTheEndAreNumberedThroughTheDocument) {
  ConvertOptions.footnotesAtEnd = 1;
  doc.paragraphs = {
      Paragraph(u"a" + kFootnote + u" b" + kFootnote), Paragraph(u"c" + kFootnote),
      Paragraph(kFootnote + u"one", ABZ_FOOTNOTE),     Paragraph(kFootnote + u"two", ABZ_FOOTNOTE),
      Paragraph(kFootnote + u"three", ABZ_FOOTNOTE),
  };
  NarrowParagraphs(doc);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a{1} b{2}", "c{3}", "{1} one", "{2} two", "{3} three"}));
  EXPECT_EQ(doc.paragraphs[0].footnoteRefs, 0);
  EXPECT_EQ(doc.paragraphs[2].footnoteRefs, 1);
  EXPECT_EQ(FirstFootnote, 2);
}

TEST_F(FormatTest, ALongParagraphKeepsEveryByte) {
  // 20,000 ellipses expand to 60,000 bytes, well past the old 32 KB buffer.
  doc.paragraphs = {Paragraph(std::u16string(20000, u'\u2026') + u"конец")};
  NarrowParagraphs(doc);
  // Each ellipsis becomes three full stops: 20,000 * 3 + 5 letters = 60,005. The substring below
  // starts five stops before the word, so it shows that the end of the text is neither cut nor
  // shifted.
  EXPECT_EQ(doc.paragraphs[0].narrowLength, 60005);
  EXPECT_EQ(doc.paragraphs[0].narrowText.substr(59995), std::string(5, '.') + Dos(u"конец"));
}

// ---- Step 2: runs of two hyphens ----

TEST_F(FormatTest, RunsOfExactlyTwoHyphensBecomeOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"a--b", "a-b"}, {"a---b", "a---b"},         {"a-b", "a-b"}, {"----", "----"}, {"--", "-"}, {"-", "-"},
      {"a--", "a-"},   {"--a--b---c", "-a-b---c"}, {"", ""},
  };
  for (const auto& [in, out] : cases) {
    doc.paragraphs = {Narrow(in)};
    ShortenDoubleHyphens(doc);
    EXPECT_EQ(doc.paragraphs[0].narrowText, out) << in;
    EXPECT_EQ(doc.paragraphs[0].narrowLength, int(out.size()));
  }
}

// ---- Step 3: '^' join marks and the whole-word search ----

TEST_F(FormatTest, FindWholeWordMatchesWholeWordsOnly) {
  struct Case {
    std::u16string word, text;
    int found;
  } cases[] = {
      {u"что", u"кое-что", 0},  {u"что", u"что это", 1},     {u"что", u"это что", 1},
      {u"что", u"это что.", 1}, {u"что", u"ничто", 0},       {u"что", u"чтобы", 0},
      {u"что", u"кое'что", 0},  {u"что", u"что5", 0},        {u"потом", u"ПОТОМ!", 1},
      {u"стол", u"на CTOл", 1}, {u"по-том", u"и по-том", 1}, {u"том", u"(том)", 1},
      {u"abc", u"xabc abc", 1}, {u"abc", u"xabc abcx", 0},   {u"ab", u"a", 0},
  };
  for (const Case& c : cases) {
    const std::string word = Dos(c.word), text = Dos(c.text);
    EXPECT_EQ(FindWholeWord(word.c_str(), text.c_str(), int(text.size())), c.found)
        << std::string(c.text.begin(), c.text.end());
  }
}

TEST_F(FormatTest, JoinMarksAreResolvedAgainstTheDocumentsOwnWords) {
  // "по^том" joins because "потом" stands whole elsewhere, and "пол^года" gets a hyphen because
  // only "пол-года" does. "не^знамо" matches neither form and keeps its mark. In the last
  // paragraph the marks have no word on at least one side, so they are not looked up.
  doc.paragraphs = {
      Narrow(Dos(u"Сначала по^том, а потом")),
      Narrow(Dos(u"пол^года и пол-года")),
      Narrow(Dos(u"не^знамо где")),
      Narrow(Dos(u"Потом снова по^том")),
      Narrow(Dos(u"^начало, конец^, слово ^ слово, -^-")),
  };
  ResolveJoinMarks(doc);
  // 0x1F marks a join, removed later by the output code page step.
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         Dos(u"Сначала по\x1Fтом, а потом"),
                         Dos(u"пол-года и пол-года"),
                         Dos(u"не^знамо где"),
                         Dos(u"Потом снова по\x1Fтом"),
                         Dos(u"^начало, конец^, слово ^ слово, -^-"),
                     }));
  // Only "не^знамо" counts: marks without a word on both sides are left in the text but not added
  // to the total.
  EXPECT_EQ(UnresolvedJoinCount, 1);
  // The words found during the search must not be carried over to the next document.
  EXPECT_TRUE(FoundWords.Words().empty());
}

// ---- Step 6: output code page ----

TEST_F(FormatTest, OutputCodePageConversionDropsJoinBytes) {
  ConvertOptions.outputCodePage = WIN;
  doc.paragraphs = {Narrow(Dos(u"Ёжик по\x1Fтом\u00A0─"))};
  ConvertToOutputCodePage(doc);
  EXPECT_EQ(doc.paragraphs[0].narrowText, Win(u"Ёжик потом\u00A0") + "-");
  // Counted after the conversion: 4 letters, a blank, 5 letters, the non-breaking space and the
  // hyphen that replaces the line-drawing character make 12. The join byte 0x1F is gone.
  EXPECT_EQ(doc.paragraphs[0].narrowLength, 12);
}

// ---- Step 8: wrapping ----

std::string Wrap(const std::string& text, int width, int first = 0, int alignment = ALIGN_LEFT,
                 bool noJustify = false, int left = 0) {
  // The right limit is counted from column 0, so the left indent is added to it and width means
  // the columns left for the text itself.
  return WrapText(text, left, first, left + width, alignment, noJustify);
}

TEST_F(FormatTest, WrappingTable) {
  struct Case {
    const char* what;
    std::string text;
    int width, first, alignment;
    std::string out;
  } cases[] = {
      {"exactly W", "aaaa bbbbb", 10, 0, ALIGN_LEFT, "aaaa bbbbb"},
      {"blank at W+1 ends the line unwidened", "aaaa bbbbb cc", 10, 0, ALIGN_LEFT, "aaaa bbbbb\ncc"},
      {"rightmost gap first", "aa bb cc ddddd", 13, 0, ALIGN_LEFT, "aa   bb    cc\nddddd"},
      {"word past the middle moves", "abcdef ghijk", 10, 0, ALIGN_LEFT, "abcdef\nghijk"},
      {"word before the middle is split", "ab cdefghijklmnop", 10, 0, ALIGN_LEFT, "ab cdefghi\njklmnop"},
      {"word longer than W", "ab cdefghijklm", 5, 0, ALIGN_LEFT, "ab\ncdefg\nhijkl\nm"},
      {"row cut at the margin", std::string(100, '='), 76, 5, ALIGN_LEFT,
       std::string(5, ' ') + std::string(71, '=')},
      {"centred row", std::string(100, '='), 76, 5, ALIGN_CENTRE, std::string(76, '=')},
      {"centred", Dos(u"Глава 1"), 76, 5, ALIGN_CENTRE, std::string(34, ' ') + Dos(u"Глава 1")},
      {"right", Dos(u"Глава 1"), 76, 5, ALIGN_RIGHT, std::string(69, ' ') + Dos(u"Глава 1")},
      {"word before a dash goes with it", "aaaaaaa bbb - cc", 11, 0, ALIGN_LEFT, "aaaaaaa\nbbb - cc"},
      {"blank after a leading dash keeps its width", Dos(u"- Да, - сказал он"), 12, 0, ALIGN_LEFT,
       Dos(u"- Да,      -\nсказал он")},
      {"line without a gap stays short", "abcdefgh ijklmnop", 10, 0, ALIGN_LEFT, "abcdefgh\nijklmnop"},
      {"tab is one blank, two blanks stay", "a\tb  c", 20, 0, ALIGN_LEFT, "a b  c"},
      {"first-line indent", "aa bb cc dd", 8, 3, ALIGN_LEFT, "   aa bb\ncc dd"},
      {"nothing but blanks", "   ", 10, 2, ALIGN_LEFT, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Wrap(c.text, c.width, c.first, c.alignment), c.out) << c.what;
  }
}

TEST_F(FormatTest, LeftIndentStandsBeforeEveryLineAndRaggedRightDoesNotWiden) {
  EXPECT_EQ(Wrap("aa bb cc ddddd", 13, 0, ALIGN_LEFT, false, 4), "    aa   bb    cc\n    ddddd");
  EXPECT_EQ(Wrap("aa bb cc ddddd", 13, 0, ALIGN_LEFT, true, 4), "    aa bb cc\n    ddddd");
  // A left indent at or beyond the right limit still lays out one column per
  // line, and the line ends at the right limit: the indent stops one column short.
  for (int left : {4, 5, 10, 2000000000}) {
    EXPECT_EQ(WrapText("ab cd", left, 0, 5, ALIGN_LEFT, false), "    a\n    b\n    c\n    d") << left;
  }
}

// Found by fuzzing the command line: option a2000000000 had the first line
// built of two thousand million blanks. An indent past the line is as wide as
// the line: the first line stays blank, as for any indent past the margin.
TEST_F(FormatTest, FirstIndentBeyondTheLineIsAsWideAsTheLine) {
  for (int first : {5, 8, 2000000000}) EXPECT_EQ(Wrap("ab cd efg", 5, first), "    \nab cd\nefg") << first;
  EXPECT_EQ(Wrap("ab cd", 5, 2000000000, ALIGN_LEFT, false, 3), "       \n   ab cd");
}

// text with every '~' made the non-breaking space of the code page.
std::string WithNbsp(std::string text, int codePage) {
  // The byte depends on the code page: 0xA0 in cp1251 and 0xFF in cp866. Because 0xFF is a letter
  // in cp1251, one value could not serve both.
  const char nbsp = char(codePage == WIN ? 0xA0 : 0xFF);
  std::replace(text.begin(), text.end(), '~', nbsp);
  return text;
}

// A dash glued to its word by a non-breaking space and a blank before a dash
// join words into one that may not fit: it is broken at its last blank or
// non-breaking space that fits, and only a run with neither is cut at the margin.
TEST_F(FormatTest, GluedWordsAreBrokenAtTheirLastSpaceThatFits) {
  struct Case {
    const char* what;
    int codePage;
    std::string text;
    int width, left, alignment;
    std::string out;
  } cases[] = {
      {"at a non-breaking space", DOS, "aa bbb~ccc~ddd", 10, 0, ALIGN_LEFT, "aa bbb~ccc\nddd"},
      {"at a blank before a dash", DOS, "aa bb -~cc -~dd", 10, 0, ALIGN_LEFT, "aa bb -~cc\n-~dd"},
      {"the shorter line is justified", DOS, "a b -~cccc -~dddd", 11, 0, ALIGN_LEFT, "a b  -~cccc\n-~dddd"},
      {"under a left indent", DOS, "aa bb -~cc -~dd", 10, 2, ALIGN_LEFT, "  aa bb -~cc\n  -~dd"},
      {"centred", DOS, "aa bb -~cc -~dd", 11, 0, ALIGN_CENTRE, "aa bb -~cc\n   -~dd"},
      {"longer than W on a line of its own", DOS, "aaaaaa bbb~ccc~ddd~eee", 8, 0, ALIGN_LEFT,
       "aaaaaa\nbbb~ccc\nddd~eee"},
      {"letters without a space are cut, the rest broken", DOS, "ab cdefghijkl~mn", 5, 0, ALIGN_LEFT,
       "ab\ncdefg\nhijkl\nmn"},
      {"cp1251 non-breaking space", WIN, "aa bbb~ccc~ddd", 10, 0, ALIGN_LEFT, "aa bbb~ccc\nddd"},
      {"0xFF is a letter in cp1251", WIN,
       "aa b\xFF\xFF"
       "ccc~d",
       6, 0, ALIGN_LEFT,
       "aa b\xFF\xFF\n"
       "ccc~d"},
  };
  for (const Case& c : cases) {
    ConvertOptions.outputCodePage = c.codePage;
    EXPECT_EQ(Wrap(WithNbsp(c.text, c.codePage), c.width, 0, c.alignment, false, c.left),
              WithNbsp(c.out, c.codePage))
        << c.what;
  }
}

// A non-breaking space at the end of a line takes its column like any other
// byte: neither justification nor right alignment pads the line past W.
TEST_F(FormatTest, NonBreakingSpaceAtALineEndKeepsTheLineWithinTheMargin) {
  // With W = 8, "aa bb~" has 6 columns when the trailing non-breaking space is counted, so the gap
  // grows by 2 and the line ends exactly at 8. Leaving that byte out of the count would give 9
  // columns. On the right-aligned side "abcdef~" counts as 7 and gets 3 blanks.
  struct Case {
    const char* what;
    int codePage;
    std::string text;
    int width, alignment;
    std::string out;
  } cases[] = {
      {"word carried over", DOS, "aa bb~ cc dd", 8, ALIGN_LEFT, "aa   bb~\ncc dd"},
      {"blank exactly at W", DOS, "aa bb~ cccc dd", 11, ALIGN_LEFT, "aa bb~ cccc\ndd"},
      {"two of them", DOS, "a b~~ ccccc dd", 11, ALIGN_LEFT, "a b~~ ccccc\ndd"},
      {"cp1251", WIN, "aa bb~ cc dd", 8, ALIGN_LEFT, "aa   bb~\ncc dd"},
      {"right-aligned line", DOS, "abcdef~ ghij k", 10, ALIGN_RIGHT, "   abcdef~\n    ghij k"},
      {"right-aligned last line", DOS, "ab~ cd", 10, ALIGN_RIGHT, "    ab~ cd"},
  };
  for (const Case& c : cases) {
    ConvertOptions.outputCodePage = c.codePage;
    const std::string out = Wrap(WithNbsp(c.text, c.codePage), c.width, 0, c.alignment);
    EXPECT_EQ(out, WithNbsp(c.out, c.codePage)) << c.what;
    // A separate check of the margin itself, which holds even if an expected string in the table
    // is changed wrongly.
    for (const std::string& line : Lines(out)) EXPECT_LE(line.size(), size_t(c.width)) << c.what;
  }
}

// Russian prose of the corpus as one cp866 paragraph of about 45 KB.
std::string CorpusParagraph() {
  std::u16string wide = testsupport::Utf8ToUtf16(ReadFile(TEST_CORPUS_DIR "/gogol_shinel.txt"));
  wide.resize(std::min<size_t>(wide.size(), 45000));
  for (char16_t& c : wide) {
    if (c == u'\n' || c == u'\r' || c == u'\t' || c == 0xA0) c = u' ';
  }
  std::string dos = Dos(wide);
  for (char& ch : dos) {
    if (uint8_t(ch) == 0xFF) ch = ' ';
  }
  return dos.substr(dos.find_first_not_of(' '));
}

// Leaves out what the wrapping may add, remove or move. If two texts agree after this, no other
// byte was lost, doubled or put in another place.
std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '\n') out.push_back(c);
  }
  return out;
}

TEST_F(FormatTest, ProseIsWrappedAndJustifiedWithoutLoss) {
  const std::string text = CorpusParagraph();
  ASSERT_GT(text.size(), 40000u);
  for (int width : {76, 55}) {
    SCOPED_TRACE(width);
    const std::string out = Wrap(text, width, 5);
    EXPECT_EQ(WithoutBlanks(out), WithoutBlanks(text));
    const std::vector<std::string> lines = Lines(out);
    ASSERT_GT(lines.size(), 500u);
    EXPECT_EQ(lines[0].substr(0, 6).find_first_not_of(' '), 5u);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), size_t(width)) << i;
      // The search starts past the blanks that are not gaps: in the first line the five columns of
      // indent are skipped, in the others the first column. A line without a gap cannot be
      // widened, and the last line of the paragraph is not justified, so both are exempt from the
      // exact width.
      const bool hasGap = lines[i].find(' ', i == 0 ? 6 : 1) != std::string::npos;
      if (i + 1 < lines.size() && hasGap) {
        EXPECT_EQ(lines[i].size(), size_t(width)) << i << ": " << lines[i];
      }
    }
  }
}

// The resolution as the design states it, one search of every paragraph per
// lookup; returns the marks left.
int ReferenceResolve(Document& doc) {
  int unresolved = 0;
  // A form once found stays found, even if a later replacement changes the paragraph in which it
  // stood. Failed lookups are not remembered, because a restored hyphen can create a form that was
  // missing before.
  std::vector<std::string> found;
  // '^' is not a part of a word, so the two halves around an unresolved mark are whole words for
  // the search.
  auto isPart = [](uint8_t b) {
    const uint8_t k = CharClass[b];
    return b == '-' || b == '\'' || k == 'R' || k == 'A' || k == 'X' || k == '1';
  };
  auto lookup = [&](const std::string& form) {
    for (const std::string& f : found) {
      if (f == form) return true;
    }
    // Searches the paragraphs in their present state, with the marks already replaced, so the
    // order in which the marks are visited affects the outcome.
    for (const Abzac& a : doc.paragraphs) {
      if (FindWholeWord(form.c_str(), a.narrowText.c_str(), int(a.narrowText.size()))) {
        found.push_back(form);
        return true;
      }
    }
    return false;
  };
  for (Abzac& a : doc.paragraphs) {
    std::string& t = a.narrowText;
    const int len = int(t.size());
    // Starts at 1 and stops before the last byte, because a mark at either end of the paragraph
    // has no word on one side.
    for (int ci = 1; ci + 1 < len; ++ci) {
      if (t[ci] != '^') continue;
      // Widens from the mark to both ends of the word, then drops hyphens and apostrophes from the
      // outer ends. They count as word parts inside a word but must not open or close the form
      // that is looked up.
      int start = ci - 1;
      while (start >= 0 && isPart(uint8_t(t[start]))) --start;
      ++start;
      while (start < ci && (t[start] == '-' || t[start] == '\'')) ++start;
      int end = ci + 1;
      while (end < len && isPart(uint8_t(t[end]))) ++end;
      while (end > ci + 1 && (t[end - 1] == '-' || t[end - 1] == '\'')) --end;
      // One side is empty, as in "слово ^ слово" or "-^-": the mark stays and is not counted.
      if (start == ci || end == ci + 1) continue;
      // In "а по^том," the mark is at 4, start is 2 and end is 8, so left is 2 bytes long and
      // right is 8 - 4 - 1 = 3; the comma is left out.
      const std::string left = t.substr(start, ci - start), right = t.substr(ci + 1, end - ci - 1);
      // The joined form is tried first, so it wins when the document holds both forms. Either
      // replacement is one byte for one byte, which keeps len and the positions valid while the
      // loop goes on.
      if (lookup(left + right)) {
        t[ci] = '\x1F';
      } else if (lookup(left + "-" + right)) {
        t[ci] = '-';
      } else {
        ++unresolved;
      }
    }
  }
  return unresolved;
}

// The first n bytes of pattern repeated.
std::string Repeated(const std::string& pattern, size_t n) {
  std::string out;
  while (out.size() < n) out += pattern;
  out.resize(n);
  return out;
}

// A paragraph with thousands of footnotes glues thousands of stars to one
// word. Splitting a word longer than the line moves each of its bytes a few
// times, not once for every line cut off before it: the bytes moved stay
// within a small multiple of the word's length, and every byte is kept.
TEST_F(FormatTest, SplittingALongWordMovesEachByteAFewTimes) {
  struct Case {
    const char* what;
    std::string word;
    int left;
  } cases[] = {
      {"footnote stars after a word", "Text" + std::string(200000, '*'), 0},
      {"letters under a left indent", Repeated("abcdefghijklmnopqrstuvwxyz", 200000), 4},
      {"non-breaking spaces inside", Repeated(std::string(49, 'b') + "~", 200000), 2},
  };
  ConvertOptions.outputCodePage = DOS;
  for (const Case& c : cases) {
    const std::string text = WithNbsp("ab " + c.word + " cd", DOS);
    WrapMovedBytes = 0;
    const std::string out = Wrap(text, 76, 5, ALIGN_LEFT, false, c.left);
    EXPECT_LE(WrapMovedBytes, 3 * text.size()) << c.what;
    // A non-breaking space where a line is broken gives way to the line end.
    const auto letters = [](const std::string& s) {
      std::string out = WithoutBlanks(s);
      std::erase(out, '\xFF');
      return out;
    };
    size_t longest = 0;
    for (const std::string& line : Lines(out)) longest = std::max(longest, line.size());
    EXPECT_EQ(longest, size_t(76 + c.left)) << c.what;
    EXPECT_TRUE(letters(out) == letters(text)) << c.what;
  }
}

TEST_F(FormatTest, ManyJoinMarksResolveAsOneSearchPerLookupWould) {
  // Corpus prose in paragraphs of 40 words, every seventh long word split by
  // a '^'; then the same paragraphs again, a third of them as they are (their
  // words join), a third with a hyphen at the mark (the hyphen is restored)
  // and a third left out (their marks stay).
  const std::string prose = CorpusParagraph();
  std::vector<std::string> plain;
  std::string current;
  int words = 0;
  for (char c : prose) {
    current.push_back(c);
    if (c == ' ' && ++words % 40 == 0) {
      plain.push_back(current);
      current.clear();
    }
  }
  auto mark = [](std::string text, char with) {
    size_t pos = 0;
    for (int w = 0; (pos = text.find(' ', pos)) != std::string::npos; ++pos, ++w) {
      const size_t next = text.find(' ', pos + 1);
      if (next != std::string::npos && next - pos >= 8 && w % 7 == 3) text.insert(pos + 4, 1, with);
    }
    return text;
  };
  std::vector<std::string> texts;
  for (const std::string& t : plain) texts.push_back(mark(t, '^'));
  for (size_t p = 0; p < plain.size(); ++p) {
    if (p % 3 == 0) texts.push_back(plain[p]);
    if (p % 3 == 1) texts.push_back(mark(plain[p], '-'));
  }
  // Last, after the index has been built: "бряка" stands whole in "зюк^бряка"
  // only until its hyphen is restored.
  for (const char16_t* t : {u"зюк^бряка", u"и зюк-бряка", u"бря^ка"}) texts.push_back(Dos(t));
  Document expected;
  for (const std::string& t : texts) {
    doc.paragraphs.push_back(Narrow(t));
    expected.paragraphs.push_back(Narrow(t));
  }
  const int unresolved = ReferenceResolve(expected);
  ResolveJoinMarks(doc);
  int joined = 0, restored = 0;
  for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
    EXPECT_EQ(doc.paragraphs[i].narrowText, expected.paragraphs[i].narrowText) << i;
    for (char c : doc.paragraphs[i].narrowText) joined += c == '\x1F';
    if (i < plain.size()) {
      restored +=
          int(std::count(doc.paragraphs[i].narrowText.begin(), doc.paragraphs[i].narrowText.end(), '-') -
              std::count(texts[i].begin(), texts[i].end(), '-'));
    }
  }
  EXPECT_GT(joined, 50);
  EXPECT_GT(restored, 50);
  EXPECT_GT(unresolved, 50);
  EXPECT_EQ(UnresolvedJoinCount, unresolved);
  EXPECT_EQ(doc.paragraphs.back().narrowText, Dos(u"бря^ка"));
}

// ---- Steps 7 and 8: indents from the options, the input layout and the page ----

TEST_F(FormatTest, PlainTextIndentsFollowTheInputLayout) {
  doc.lineWidth = 60;
  doc.lineIndent = 3;
  doc.paragraphs = {Narrow("short"), Narrow(std::string(35, 'x') + " " + std::string(34, 'y')), Narrow("two"),
                    Narrow("three")};
  doc.paragraphs[0].leadSpaces = 10;
  doc.paragraphs[1].leadSpaces = 10;
  doc.paragraphs[2].leadSpaces = 2;  // not beyond the usual indent: the option's indent
  doc.paragraphs[3].leadSpaces = 10;
  LayoutParagraphs(doc, ComputeIndentInputs(doc));
  EXPECT_EQ(doc.paragraphs[0].narrowText, std::string(16, ' ') + "short");
  // 10 * 76 / 60 + (76 - 60) / 4 = 16, lowered while text and indent pass 76.
  EXPECT_EQ(doc.paragraphs[1].narrowText,
            std::string(6, ' ') + std::string(35, 'x') + " " + std::string(34, 'y'));
  EXPECT_EQ(doc.paragraphs[2].narrowText, "     two");

  // Input as wide as the output keeps its own indent; option f fixes it.
  doc.lineWidth = 76;
  doc.paragraphs = {Narrow("a"), Narrow("b")};
  doc.paragraphs[1].leadSpaces = 9;
  LayoutParagraphs(doc, ComputeIndentInputs(doc));
  EXPECT_EQ(doc.paragraphs[1].narrowText, std::string(9, ' ') + "b");
  ConvertOptions.autoIndent = 0;
  doc.paragraphs = {Narrow("a"), Narrow("b")};
  doc.paragraphs[1].leadSpaces = 9;
  LayoutParagraphs(doc, ComputeIndentInputs(doc));
  EXPECT_EQ(doc.paragraphs[1].narrowText, "     b");
}

TEST_F(FormatTest, PageGeometryGivesLeftAndFirstLineIndents) {
  doc.docFlags = 1;
  doc.paperw = 12240;
  doc.margl = doc.margr = 1800;  // 8640 twips of text
  const std::string longText =
      "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp "
      "qqqq rrrr ssss tttt uuuu vvvv wwww xxxx";
  doc.paragraphs = {Narrow("top"), Narrow(longText), Narrow("fi 720"), Narrow("fi 1440"), Narrow("ri")};
  doc.paragraphs[1].li = 1440;
  doc.paragraphs[2].fi = 720;
  doc.paragraphs[3].fi = 1440;
  doc.paragraphs[4].ri = 2160;
  LayoutParagraphs(doc, ComputeIndentInputs(doc));

  const std::vector<std::string> lines = Lines(doc.paragraphs[1].narrowText);
  ASSERT_GE(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_not_of(' '), 12u) << line;  // 1440 * 76 / 8640
    EXPECT_LE(line.size(), 76u);
  }
  EXPECT_EQ(lines[0].size(), 76u);
  EXPECT_EQ(doc.paragraphs[2].narrowText, "     fi 720");  // t = 6: leadSpaces + a - lineIndent
  EXPECT_EQ(doc.paragraphs[3].narrowText, std::string(12, ' ') + "fi 1440");  // t = 12
  EXPECT_EQ(doc.paragraphs[4].rightLimit, 57);                                // (8640 - 2160) * 76 / 8640
  for (const Abzac& a : doc.paragraphs) EXPECT_TRUE(a.abzacFlags & ABZ_INDENT_SET);
}

// Page sizes and indents come from the file as they stand: sizes at the ends of
// the int range (found by fuzzing an RTF with \margl2147483647) must neither
// overflow nor lose the text; every line stays within the right margin.
TEST_F(FormatTest, PageSizesAtTheEndsOfTheIntRangeKeepTheText) {
  struct Page {
    int paperw, margl, margr, li, fi, ri;
  };
  const Page pages[] = {
      {12240, INT_MAX, 567, 100, 0, 0},
      {-INT_MAX, 2, 567, 0, 0, 0},
      {INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX},
      {12240, 6120, 6119, INT_MAX, INT_MAX, INT_MIN},
  };
  for (const Page& page : pages) {
    doc = Document();
    doc.docFlags = 1;
    doc.paperw = page.paperw;
    doc.margl = page.margl;
    doc.margr = page.margr;
    doc.paragraphs = {Narrow("first"), Narrow("abcd efgh ijkl mnop")};
    doc.paragraphs[1].li = page.li;
    doc.paragraphs[1].fi = page.fi;
    doc.paragraphs[1].ri = page.ri;
    LayoutParagraphs(doc, ComputeIndentInputs(doc));
    std::string letters;
    for (const std::string& line : Lines(doc.paragraphs[1].narrowText)) {
      EXPECT_LE(line.size(), 76u) << page.paperw << " " << page.margl;
      for (char c : line) {
        if (c != ' ') letters += c;
      }
    }
    EXPECT_EQ(letters, "abcdefghijklmnop") << page.paperw << " " << page.margl;
  }
}

// The first paragraph of a footnote text arrives with the count that the
// narrowing gives it (5 where it was 0) or with the blanks between the note's
// number and its text; neither is an indent of the input. Whatever the
// document's layout, the note's lines stand where an ordinary paragraph's of
// the same properties do.
TEST_F(FormatTest, AFootnoteTextIsIndentedAndWrappedLikeTheParagraphsOfItsDocument) {
  struct Case {
    const char* what;
    bool geometry;
    int lineWidth, lineIndent;
    int li, fi;
    int otherFi;  // fi of another paragraph of the document
  } cases[] = {
      {"no geometry, short paragraphs", false, 27, 0, 0, 0, 0},
      {"no geometry, long paragraphs", false, 255, 0, 0, 0, 0},
      {"no geometry, paragraphs as wide as the output", false, 76, 0, 0, 0, 0},
      {"no geometry, joined lines", false, 60, 1, 0, 0, 0},
      {"page, left indent", true, 255, 0, 720, 0, 0},
      {"page, small first-line indents", true, 255, 0, 0, 360, 360},
      {"page, wide first-line indents", true, 255, 0, 0, 1800, 1800},
      {"page, first-line indents elsewhere", true, 255, 0, 0, 0, 360},
  };
  const std::string words =
      "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp qqqq rrrr";
  for (const Case& c : cases) {
    doc = Document{};
    doc.lineWidth = c.lineWidth;
    doc.lineIndent = c.lineIndent;
    if (c.geometry) {
      doc.docFlags = 1;
      doc.paperw = 12240;
      doc.margl = doc.margr = 1440;
    }
    doc.paragraphs = {Narrow("Top"),        Narrow("Other"),       Narrow(words),
                      Narrow("* " + words), Narrow("** " + words), Narrow(words)};
    doc.paragraphs[1].fi = c.otherFi;
    for (size_t i = 2; i < doc.paragraphs.size(); ++i) {
      Abzac& p = doc.paragraphs[i];
      p.abzacFlags = ABZ_STRUCTURED | (i > 2 ? ABZ_FOOTNOTE : 0);
      p.li = c.li;
      p.fi = c.fi;
      p.leadSpaces = c.lineIndent;
    }
    doc.paragraphs[3].footnoteRefs = 1;  // opens a note
    doc.paragraphs[3].leadSpaces = 5;    // given by the narrowing
    doc.paragraphs[4].footnoteRefs = 1;
    doc.paragraphs[4].leadSpaces = c.lineIndent + 1;  // the blank after the note's number
    LayoutParagraphs(doc, ComputeIndentInputs(doc));

    // Where each line of a paragraph begins.
    auto shape = [](const Abzac& a) {
      std::vector<size_t> out;
      for (const std::string& line : Lines(a.narrowText)) out.push_back(line.find_first_not_of(' '));
      return out;
    };
    const std::vector<size_t> ordinary = shape(doc.paragraphs[2]);
    ASSERT_GE(ordinary.size(), 2u) << c.what;
    EXPECT_EQ(shape(doc.paragraphs[3]), ordinary) << c.what << ": " << doc.paragraphs[3].narrowText;
    EXPECT_EQ(shape(doc.paragraphs[4]), ordinary) << c.what << ": " << doc.paragraphs[4].narrowText;
    // A later paragraph of the same note is an ordinary paragraph too.
    EXPECT_EQ(shape(doc.paragraphs[5]), ordinary) << c.what;
    for (size_t i = 2; i < doc.paragraphs.size(); ++i) {
      for (const std::string& line : Lines(doc.paragraphs[i].narrowText))
        EXPECT_LE(line.size(), 76u) << c.what;
    }
  }
}

TEST_F(FormatTest, BoxDrawingAndEmptyParagraphsAreNotLaidOut) {
  // At 90 characters the row is wider than the margin of 76, so any wrapping or cutting would
  // show.
  const std::string table = std::string(90, '|');
  doc.paragraphs = {Narrow("a"), Narrow(table), Narrow("")};
  doc.paragraphs[1].abzacFlags = ABZ_PSEUDOGRAPHICS;
  LayoutParagraphs(doc, ComputeIndentInputs(doc));
  EXPECT_EQ(doc.paragraphs[1].narrowText, table);
  EXPECT_EQ(doc.paragraphs[2].narrowText, "");
  EXPECT_EQ(doc.paragraphs[2].narrowLength, 0);
}

TEST_F(FormatTest, FootnoteParagraphsLoseTheirEmptyLinesButTheFirstParagraphKeepsThem) {
  doc.paragraphs = {Narrow("a"), Narrow("b"), Narrow("c")};
  // All three paragraphs start with two empty lines before them; the first and third are footnotes
  // and the middle one is ordinary text.
  for (Abzac& a : doc.paragraphs) {
    a.emptyBefore = 2;
    a.abzacFlags = ABZ_FOOTNOTE;
  }
  doc.paragraphs[1].abzacFlags = 0;
  // The call is made here for its effect on the paragraphs: besides returning the indent inputs it
  // clears emptyBefore of footnotes, and its result is not needed.
  ComputeIndentInputs(doc);
  EXPECT_EQ(doc.paragraphs[0].emptyBefore, 2);
  EXPECT_EQ(doc.paragraphs[1].emptyBefore, 2);
  EXPECT_EQ(doc.paragraphs[2].emptyBefore, 0);
}

// ---- The whole formatter ----

TEST_F(FormatTest, FormatDocumentRunsTheStepsInOrder) {
  ConvertOptions.outputCodePage = WIN;
  ConvertOptions.rightMargin = 20;
  ConvertOptions.removeNbsp = 1;
  // The steps depend on each other: "по^том" can only be joined once the second paragraph has been
  // narrowed, as "потом" stands there. The rule is 20 - 5 = 15 hyphens behind the indent, and the
  // last paragraph, 5 + 15 characters, just fits the margin of 20.
  doc.paragraphs = {Paragraph(u"Сначала по^том"), Paragraph(u"потом -- всё"), Paragraph(kRule),
                    Paragraph(u"не\u00A0разрывать\u00A0их")};
  EXPECT_EQ(FormatDocument(doc), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{Win(u"     Сначала потом"), Win(u"     потом - всё"),
                                               std::string(5, ' ') + std::string(15, '-'),
                                               Win(u"     не разрывать их")}));
  EXPECT_EQ(UnresolvedJoinCount, 0);
  for (const Abzac& a : doc.paragraphs) {
    // After the run the text is held only in narrowText, and narrowLength must agree with it
    // whichever step changed it last.
    EXPECT_TRUE(a.wideText.empty());
    EXPECT_EQ(a.narrowLength, int(a.narrowText.size()));
  }

  // Without formatting the text is narrowed and converted but not laid out;
  // the non-breaking spaces of the output code page are replaced only on request.
  ConvertOptions.formatText = 0;
  ConvertOptions.removeNbsp = 0;
  ConvertOptions.outputCodePage = DOS;
  doc.paragraphs = {Paragraph(u"не\u00A0разрывать")};
  FormatDocument(doc);
  EXPECT_EQ(doc.paragraphs[0].narrowText, Dos(u"не") + "\xFF" + Dos(u"разрывать"));
  ConvertOptions.removeNbsp = 1;
  // The paragraph is built anew because the run before has emptied its wideText.
  doc.paragraphs = {Paragraph(u"не\u00A0разрывать")};
  FormatDocument(doc);
  EXPECT_EQ(doc.paragraphs[0].narrowText, Dos(u"не разрывать"));
}

// ---- End to end: the built muldo on books of the corpus ----

// Runs the built muldo with args (no shell) in dir and returns its standard output.
std::string RunMuldo(const std::vector<std::string>& args, const std::string& dir) {
  // Only the standard output is returned, so a failed run shows itself as text that is missing or
  // wrong.
  return testsupport::RunMuldo(args, testsupport::InheritedUtf8RunIn(dir)).out;
}

class MuldoEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::FreshTempDir("muldo_e2e"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Book(const std::string& corpusName) {
    return ReadFile(std::string(TEST_CORPUS_DIR "/") + corpusName);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFile(dir_ / name, bytes);
    return (dir_ / name).string();
  }

  std::filesystem::path dir_;
};

TEST_F(MuldoEndToEnd, TovikCommandLineGivesTheConsoleLayoutItRelies) {
  ASSERT_TRUE(std::filesystem::exists(TEST_BUILD_DIR "/muldo"));
  const std::string utf8 = Book("gogol_nos.txt");
  const std::string path = Write("nos.txt", ConvertText(utf8, "CP1251", "UTF-8", kSkip));
  // Tovik's call: options, the book, and the two leftovers of its "> null".
  const std::string out = RunMuldo({"-oWr55wCzbzgzi", path, ">", "null"}, dir_.string());
  const std::vector<std::string> lines = Lines(out);
  ASSERT_GT(lines.size(), 100u);

  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(59, '-'));
  EXPECT_EQ(lines[5], std::string(59, '-'));
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "Преобразование " + path + " [TXT] <W>...");
  EXPECT_EQ(lines[8], std::string(55, '_'));
  EXPECT_EQ(lines[9], "");
  EXPECT_NE(lines[10], "");
  // The output ends with the closing rule, its line end and one empty line. The text loop below
  // stops at i + 2 < lines.size() to leave these two lines out.
  ASSERT_EQ(out.substr(out.size() - 2), "\n\n");
  EXPECT_EQ(lines[lines.size() - 2], std::string(55, '_'));
  EXPECT_EQ(lines.back(), "");

  // The text: cp1251, no line past the margin, every word of the book in order.
  std::string text;
  int full = 0, shortWithGap = 0;
  for (size_t i = 10; i + 2 < lines.size(); ++i) {
    const std::string& line = lines[i];
    EXPECT_LE(line.size(), 55u) << i;
    EXPECT_EQ(line.find('\r'), std::string::npos);
    if (line.size() == 55) ++full;
    // The last line of a paragraph may be short. It is recognised by what follows it: the end of
    // the text, an empty line, or a line with the five blanks of a first-line indent.
    const bool last = i + 3 >= lines.size() || lines[i + 1].empty() || lines[i + 1].rfind("     ", 0) == 0;
    // The search from column 6 skips the indent, so a line counts here only if it had a gap that
    // could have been widened and still stayed short of 55.
    if (!last && line.size() < 55 && line.find(' ', 6) != std::string::npos) ++shortWithGap;
    text += line + "\n";
  }
  EXPECT_GT(full, 600);
  EXPECT_EQ(shortWithGap, 0);
  EXPECT_EQ(RussianWords(ConvertText(text, "UTF-8", "CP1251", kSkip)), RussianWords(utf8));
}

TEST_F(MuldoEndToEnd, EveryInputCodePageGivesTheSameText) {
  std::string sample;
  {
    std::istringstream in(Book("gogol_shinel.txt"));
    std::string line;
    for (int n = 0; n < 120 && std::getline(in, line); ++n) sample += line + "\n";
  }
  // Only what all five code pages hold: Russian letters and ASCII.
  std::string le = ConvertText(sample, "UTF-16LE", "UTF-8", kSkip);
  for (size_t i = 0; i + 1 < le.size(); i += 2) {
    const char16_t c = char16_t(uint8_t(le[i]) | (uint8_t(le[i + 1]) << 8));
    if (c > 0x7E && !((c >= u'А' && c <= u'я') || c == u'ё' || c == u'Ё')) {
      le[i] = ' ';
      le[i + 1] = 0;
    }
  }
  sample = ConvertText(le, "UTF-8", "UTF-16LE", kSkip);
  const char* pages[] = {"CP1251", "CP866", "KOI8-R", "MAC-CYRILLIC", "ISO-8859-5"};
  std::string first;
  for (const char* page : pages) {
    SCOPED_TRACE(page);
    const std::string path =
        Write(std::string("shinel_") + page + ".txt", ConvertText(sample, page, "UTF-8", kSkip));
    const std::string out = RunMuldo({"-ZN", "-oWwC", path}, dir_.string());
    ASSERT_GT(out.size(), 1000u);
    EXPECT_EQ(out.rfind(std::string(76, '_'), 0), 0u);  // quiet: the text begins with the rule
    if (first.empty()) first = out;
    EXPECT_EQ(out, first);
  }
  EXPECT_GT(RussianWords(ConvertText(first, "UTF-8", "CP1251", kSkip)).size(), 1000u);
}

TEST_F(MuldoEndToEnd, FileOutputIsWrappedAtTheDefaultMarginInCp866) {
  const std::string path = Write("book.txt", ConvertText(Book("gogol_shinel.txt"), "CP1251", "UTF-8", kSkip));
  RunMuldo({"-ZN", path}, dir_.string());
  // The result is read from the input path: the program puts its output there and keeps a ".bak"
  // file beside it.
  const std::string out = ReadFile(path);
  EXPECT_TRUE(std::filesystem::exists(path + ".bak"));
  ASSERT_GT(out.size(), 10000u);
  EXPECT_NE(out.find("\r\n"), std::string::npos);
  size_t lines = 0;
  // Steps over the two bytes of each CR LF, so end - pos is the length of the line alone.
  for (size_t pos = 0, end; (end = out.find("\r\n", pos)) != std::string::npos; pos = end + 2, ++lines) {
    EXPECT_LE(end - pos, 76u);
  }
  EXPECT_GT(lines, 500u);
  EXPECT_EQ(RussianWords(ConvertText(out, "UTF-8", "CP866", kSkip)), RussianWords(Book("gogol_shinel.txt")));
}

// Where two word lists first part, with the words around it; empty when they are equal.
std::string FirstDifference(const std::vector<std::u16string>& got, const std::vector<std::u16string>& want) {
  if (got == want) return "";
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  auto around = [i](const std::vector<std::u16string>& words) {
    std::string out;
    for (size_t k = i >= 3 ? i - 3 : 0; k < words.size() && k < i + 3; ++k)
      out += testsupport::Utf16ToUtf8(words[k]) + " ";
    return out;
  };
  return "word " + std::to_string(i) + ": got \"" + around(got) + "\", want \"" + around(want) + "\"";
}

// Every book of the corpus in each of the five input code pages, and the
// wrapper's own samples of dialogue with glued dashes and of non-breaking
// spaces before blanks, at the default margin and at Tovik's 55 columns: no
// line of the text goes past the margin and every word of the input comes out
// whole and in order.
TEST_F(MuldoEndToEnd, NoLinePastTheMarginAndEveryWordWhole) {
  struct Input {
    std::string name, bytes;
    const char* page;
  };
  std::vector<Input> inputs;
  const char* pages[] = {"CP1251", "CP866", "KOI8-R", "MAC-CYRILLIC", "ISO-8859-5"};
  for (const auto& entry : std::filesystem::directory_iterator(TEST_CORPUS_DIR)) {
    if (entry.path().extension() != ".txt" || entry.path().stem() == "README") continue;
    const std::string utf8 = ReadFile(entry.path());
    for (const char* page : pages) {
      inputs.push_back({entry.path().stem().string() + "_" + page + ".txt",
                        ConvertText(utf8, page, "UTF-8", kSkip), page});
    }
  }
  ASSERT_GE(inputs.size(), 5u * 5);
  const std::string fixtures = TEST_SOURCE_DIR "/converter/tests/fixtures/wrap/";
  for (const char* name : {"dash_nbsp_split.txt", "split_word_r55.txt"}) {
    inputs.push_back({name, ReadFile(fixtures + name), "CP1251"});
  }
  inputs.push_back({"nbsp_margin_866.txt", ReadFile(fixtures + "nbsp_margin_866.txt"), "CP866"});

  struct Margin {
    const char* options;
    size_t width;
    const char* outputPage;
  } margins[] = {{"-wC", 76, "CP866"}, {"-oWr55wCzbzgzi", 55, "CP1251"}};
  for (const Input& input : inputs) {
    const std::string path = Write(input.name, input.bytes);
    const std::vector<std::u16string> words =
        RussianWords(ConvertText(input.bytes, "UTF-8", input.page, kSkip));
    ASSERT_GT(words.size(), 10u) << input.name;
    for (const Margin& margin : margins) {
      SCOPED_TRACE(input.name + " " + margin.options);
      const std::vector<std::string> lines = Lines(RunMuldo({margin.options, path}, dir_.string()));
      // The text stands between the two rules of the margin's width.
      const std::string rule(margin.width, '_');
      const auto first = std::find(lines.begin(), lines.end(), rule);
      const auto last = std::find(lines.rbegin(), lines.rend(), rule).base() - 1;
      ASSERT_TRUE(first != lines.end() && first < last);
      std::string text;
      int beyond = 0;
      std::string example;
      for (auto line = first + 1; line != last; ++line) {
        if (line->size() > margin.width && beyond++ == 0) example = *line;
        text += *line + "\n";
      }
      EXPECT_EQ(beyond, 0) << "first: " << ConvertText(example, "UTF-8", margin.outputPage, kSkip);
      const std::string difference =
          FirstDifference(RussianWords(ConvertText(text, "UTF-8", margin.outputPage, kSkip)), words);
      EXPECT_TRUE(difference.empty()) << difference;
    }
  }
}

}  // namespace
}  // namespace muldo
