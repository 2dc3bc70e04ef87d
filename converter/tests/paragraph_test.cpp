// The line builder: lines into paragraphs, empty lines, table-mark lines,
// line statistics, box-drawing flags, line types and overlong lines.
#include "paragraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace muldo {
namespace {

// The line builder keeps its state in globals (Line, ParagraphStats, ConvertOptions), so each test
// starts by putting them back; otherwise an unfinished line or an old count from one test would
// show up in the next.
class LineBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultOptions(ConvertOptions);
    ResetLineBuilderForFile();
    Line.count = 0;
    Line.FootnoteStart = 0;
    Line.LastLineLoneHash = false;
  }
  // Options are restored here as well because a test may change them, as the box-drawing test does
  // with formatPseudographics.
  void TearDown() override { SetDefaultOptions(ConvertOptions); }

  // Feeds text as a reader would, '\n' ending lines.
  void Feed(const std::u16string& text, int type = LINE_TXT) {
    // Text without a final '\n' stays in Line, so the next Feed continues the same line, even with
    // another type. The footnote tests depend on this.
    for (char16_t c : text) AppendChar(doc, c, type);
  }

  // Paragraphs pile up here over all Feed calls of a test; a test that wants to count afresh
  // assigns Document{}.
  Document doc;
};

TEST(IsSpaceTest, BlanksOfTheLineBuilder) {
  for (char16_t c : {u'\t', u' ', u'\u00A0', u'\u2000', u'\u2005', u'\u200B', u'\u3000', u'\uFEFF'}) {
    EXPECT_TRUE(IsSpace(c)) << std::hex << int(c);
  }
  // The set is the builder's own, not Unicode's: U+202F is a space in Unicode but not here, while
  // the zero-width U+200B and U+FEFF above do count.
  for (char16_t c : {u'a', u'\n', u'\r', u'\u200C', u'\u1FFF', u'\u202F', u'\0', u'\u0436'}) {
    EXPECT_FALSE(IsSpace(c)) << std::hex << int(c);
  }
}

TEST(IsBoxDrawingTest, LinesAndCornersButNotTheHorizontalLineOrShades) {
  for (char16_t c : {u'│', u'┤', u'╬', u'┌', u'└', u'═', u'║'})
    EXPECT_TRUE(IsBoxDrawing(c)) << std::hex << int(c);
  for (char16_t c : {u'─', u'░', u'▒', u'█', u'▀', u'ж', u'A', u'-', u'|'}) {
    EXPECT_FALSE(IsBoxDrawing(c)) << std::hex << int(c);
  }
}

TEST(IsBoxDrawingTest, NothingBelowTheShortWayBoundIsBoxDrawing) {
  // ASSERT stops at the first wrong character instead of reporting thousands. The int counter
  // avoids wrapping at 16 bits.
  for (int c = 0; c < kNoBoxDrawingBelow; ++c) ASSERT_FALSE(IsBoxDrawing(char16_t(c))) << std::hex << c;
}

TEST_F(LineBuilderTest, BlankLinesCountAsEmptyLinesBeforeTheNextParagraph) {
  // Three lines hold nothing but blanks: " \t ", the empty one, and the no-break plus ideographic
  // space. Hence emptyBefore is 3, and the pending counter returns to 0 once a paragraph has taken
  // it.
  Feed(u" \t \n\n\u00A0\u3000\nТекст\n");
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  EXPECT_EQ(doc.paragraphs[0].wideText, u"Текст");
  EXPECT_EQ(doc.paragraphs[0].emptyBefore, 3);
  EXPECT_EQ(Line.PendingEmptyLines, 0);
}

TEST_F(LineBuilderTest, TrailingBlanksGoLeadingBlanksStay) {
  // Three leading blanks and five letters make 8 units; the seven blanks after them are cut. The
  // indent of 3 shows up only as the histogram index, while leadSpaces stays 0.
  Feed(u"   слово\u00A0\u2000\u200B\u3000\uFEFF \t\n");
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  const Abzac& a = doc.paragraphs[0];
  EXPECT_EQ(a.wideText, u"   слово");
  EXPECT_EQ(a.narrowLength, 8);
  EXPECT_EQ(a.leadSpaces, 0);
  EXPECT_EQ(ParagraphStats.lowerIndentCount[3], 1);
  EXPECT_EQ(ParagraphStats.lengthCount[8], 1);
}

TEST_F(LineBuilderTest, TabAndNulBecomeOneBlank) {
  Feed(u"один\tдва");
  // Sent by itself because a string literal converted to u16string would end at the NUL.
  AppendChar(doc, u'\0', LINE_TXT);
  Feed(u"три\n");
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  EXPECT_EQ(doc.paragraphs[0].wideText, u"один два три");
}

TEST_F(LineBuilderTest, RunsOfTableMarkLinesCollapseIntoOne) {
  // The first "#" is kept, the next two are dropped despite the empty line between them, and the
  // last is kept because "текст" ended the run. Dropped lines are left out of the start counts
  // too, so those add up to 3.
  Feed(u"#\n  #  \n\n#\nтекст\n#\n");
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  EXPECT_EQ(doc.paragraphs[0].wideText, u"#");
  EXPECT_EQ(doc.paragraphs[1].wideText, u"текст");
  // The empty line between dropped "#" lines still counts for the next kept line.
  EXPECT_EQ(doc.paragraphs[1].emptyBefore, 1);
  EXPECT_EQ(doc.paragraphs[2].wideText, u"#");
  EXPECT_EQ(ParagraphStats.otherStarts + ParagraphStats.lowerStarts, 3);
}

TEST_F(LineBuilderTest, LowerCaseStartsAreCountedByIndent) {
  // Opening quotes and brackets are skipped, and the character after them decides. A digit, a dash
  // or a lone quote counts as another start, even when a lower-case word follows, as in "1
  // апреля".
  struct Case {
    std::u16string line;
    bool lower;
  } cases[] = {
      {u"слово", true},   {u"Слово", false},   {u"«слово»", true},  {u"\"word\"", true},
      {u"(и так)", true}, {u"(И так)", false}, {u"«Слово»", false}, {u"1 апреля", false},
      {u"word", true},    {u"\"", false},      {u"ё", true},        {u"— да", false},
  };
  for (const Case& c : cases) {
    // Clears the counts, so every case can expect exactly 1.
    ResetLineBuilderForFile();
    Feed(u"  " + c.line + u"\n");
    EXPECT_EQ(ParagraphStats.lowerStarts, c.lower ? 1 : 0) << std::string(c.line.begin(), c.line.end());
    EXPECT_EQ(ParagraphStats.otherStarts, c.lower ? 0 : 1);
    EXPECT_EQ((c.lower ? ParagraphStats.lowerIndentCount : ParagraphStats.otherIndentCount)[2], 1);
  }
}

TEST_F(LineBuilderTest, HistogramsCapAt255) {
  // Indent 300 and length 310 both land in the last bucket, 255, but the paragraph itself keeps
  // its true length.
  Feed(std::u16string(300, u' ') + std::u16string(10, u'x') + u"\n");
  EXPECT_EQ(ParagraphStats.lowerIndentCount[255], 1);
  EXPECT_EQ(ParagraphStats.lengthCount[255], 1);
  EXPECT_EQ(doc.paragraphs[0].narrowLength, 310);
}

TEST_F(LineBuilderTest, BoxDrawingFlagsTheLineUnlessPseudographicsAreFormatted) {
  Feed(u"│ ячейка │\n──────\nтекст\n");
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  EXPECT_EQ(doc.paragraphs[0].abzacFlags, ABZ_PSEUDOGRAPHICS);
  EXPECT_EQ(doc.paragraphs[1].abzacFlags, 0);
  EXPECT_EQ(doc.paragraphs[2].abzacFlags, 0);

  ConvertOptions.formatPseudographics = 1;
  Feed(u"│ ячейка │\n");
  EXPECT_EQ(doc.paragraphs[3].abzacFlags, 0);
}

TEST_F(LineBuilderTest, LineTypesSetFlagsAndParagraphProperties) {
  // All five numbers differ, so a property stored in the wrong field would be noticed.
  PAP = PAPBlock{100, 200, 300, 400, 500, ALIGN_CENTRE};
  Line.LineFlags = ABZ_PSEUDOGRAPHICS;
  Feed(u"txt\n", LINE_TXT);
  Feed(u"rtf\n", LINE_STRUCTURED);
  Feed(u"joined\n", LINE_REBUILT);
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  const Abzac& t = doc.paragraphs[0];
  EXPECT_EQ(t.abzacFlags, ABZ_PSEUDOGRAPHICS);  // LineFlags go to the next paragraph only
  // A plain text line takes nothing from PAP, although PAP is set.
  EXPECT_EQ(t.li + t.ri + t.fi + t.sb + t.sa + t.alignment, 0);
  const Abzac& s = doc.paragraphs[1];
  EXPECT_EQ(s.abzacFlags, ABZ_STRUCTURED);
  EXPECT_EQ(s.li, 100);
  EXPECT_EQ(s.sa, 500);
  EXPECT_EQ(s.alignment, ALIGN_CENTRE);
  const Abzac& r = doc.paragraphs[2];
  // A rebuilt line takes the paragraph properties like a structured one, but does not get
  // ABZ_STRUCTURED by its type.
  EXPECT_EQ(r.abzacFlags, 0);
  EXPECT_EQ(r.fi, 300);
  EXPECT_EQ(Line.LineFlags, 0);
}

TEST_F(LineBuilderTest, FootnoteLinesStartAtFootnoteStartAndKeepTheMainLine) {
  Feed(u"Главный текст ", LINE_STRUCTURED);
  // The 14 units of main text, final blank included, stay in the buffer, and the footnote line is
  // built behind them. Its '\n' takes count back to 14, not to 0.
  Line.FootnoteStart = Line.count;
  Feed(std::u16string(1, MARK_FOOTNOTE) + u"Сноска.  \n", LINE_FOOTNOTE);
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  EXPECT_EQ(doc.paragraphs[0].wideText, std::u16string(1, MARK_FOOTNOTE) + u"Сноска.");
  EXPECT_EQ(doc.paragraphs[0].abzacFlags, ABZ_STRUCTURED | ABZ_FOOTNOTE);
  EXPECT_EQ(Line.count, Line.FootnoteStart);
  // A footnote line of blanks only does not trim into the main text in front of it.
  Feed(u"   \n", LINE_FOOTNOTE);
  // Must come before the main line ends; the paragraph is taken from FootnoteStart on, so the main
  // text in front would be left out.
  Line.FootnoteStart = 0;
  Feed(u"продолжается\n", LINE_STRUCTURED);
  ASSERT_EQ(doc.paragraphs.size(), 2u);
  EXPECT_EQ(doc.paragraphs[1].wideText, u"Главный текст продолжается");
}

TEST_F(LineBuilderTest, MarksAreOrdinaryCharactersHere) {
  const std::u16string line = std::u16string(1, char16_t(MARK_FORMAT | 1)) + u"жирно" + char16_t(MARK_FORMAT);
  Feed(line + u"\n");
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  EXPECT_EQ(doc.paragraphs[0].wideText, line);
  EXPECT_TRUE(IsMark(doc.paragraphs[0].wideText[0]));
  EXPECT_FALSE(IsMark(u'ж'));
}

TEST_F(LineBuilderTest, AnOverlongLineIsCutWithoutLoss) {
  std::u16string line;
  // Cycles through the 32 letters а to я with no blank, so there is no place to cut but the limit:
  // 32766 + 32766 + 4468 = 70000.
  for (int i = 0; i < 70000; ++i) line += char16_t(u'а' + i % 32);
  Feed(line + u"\n");
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  EXPECT_EQ(doc.paragraphs[0].wideText.size(), 32766u);
  EXPECT_EQ(doc.paragraphs[1].wideText.size(), 32766u);
  EXPECT_EQ(doc.paragraphs[0].wideText + doc.paragraphs[1].wideText + doc.paragraphs[2].wideText, line);
}

// Words of the given length and single blanks, length units in all, ending in a letter.
std::u16string Words(size_t length, size_t wordLength = 5) {
  std::u16string text;
  for (size_t i = 0; text.size() < length; ++i) {
    // With wordLength 5 the blanks fall at indexes 5, 11, 17 and so on. The text depends only on
    // the arguments, so a second call can serve as the expected value.
    text += (i % (wordLength + 1) == wordLength) ? u' ' : char16_t(u'а' + i % 32);
  }
  text.resize(length);
  // Trailing blanks are trimmed by the builder, so a final one would break the comparisons. length
  // must be at least 1 for back().
  if (text.back() == u' ') text.back() = u'я';
  return text;
}

// The texts of paragraphs from..end joined with one blank each.
std::u16string JoinedWithBlanks(const Document& doc, size_t from = 0) {
  std::u16string joined;
  for (size_t i = from; i < doc.paragraphs.size(); ++i) {
    if (i > from) joined += u' ';
    joined += doc.paragraphs[i].wideText;
  }
  return joined;
}

TEST_F(LineBuilderTest, AnOverlongLineOfWordsIsCutAtBlanks) {
  // For the 1000-letter words the last blank that fits is at index 32031, so two pieces of 32031
  // units are followed by one of 5936.
  const struct {
    const char* name;
    std::u16string line;
    size_t pieces;
  } cases[] = {
      {"short words", Words(100000), 4},
      {"long words", Words(70000, 1000), 3},
      {"words of one letter", Words(70000, 1), 3},
  };
  for (const auto& c : cases) {
    doc = Document{};
    Feed(c.line + u"\n");
    ASSERT_EQ(doc.paragraphs.size(), c.pieces) << c.name;
    for (const Abzac& a : doc.paragraphs) {
      EXPECT_LE(a.wideText.size(), 32766u) << c.name;
      EXPECT_FALSE(IsSpace(a.wideText.front()) || IsSpace(a.wideText.back())) << c.name;
    }
    // No word is cut: one blank at each cut gives the line back.
    EXPECT_EQ(JoinedWithBlanks(doc), c.line) << c.name;
  }

  // A blank that comes just when the line is full ends it and goes.
  doc = Document{};
  Feed(std::u16string(32766, u'ж') + u" слово\n");
  ASSERT_EQ(doc.paragraphs.size(), 2u);
  EXPECT_EQ(doc.paragraphs[0].wideText, std::u16string(32766, u'ж'));
  EXPECT_EQ(doc.paragraphs[1].wideText, u"слово");

  // Without a blank after its first word a line is cut where it is full.
  doc = Document{};
  // Leading blanks are no place to cut, as nothing but blanks would stand before it. They count
  // towards the limit: 3 + 32763 = 32766, leaving 7237.
  Feed(u"   " + std::u16string(40000, u'ж') + u"\n");
  ASSERT_EQ(doc.paragraphs.size(), 2u);
  EXPECT_EQ(doc.paragraphs[0].wideText, u"   " + std::u16string(32763, u'ж'));
  EXPECT_EQ(doc.paragraphs[1].wideText, std::u16string(7237, u'ж'));
  doc = Document{};
  // Here the blank after "а" is a place to cut, so the first piece is one letter long and the long
  // word starts afresh: 32766 + 7234.
  Feed(u"а " + std::u16string(40000, u'ж') + u"\n");
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  EXPECT_EQ(doc.paragraphs[0].wideText, u"а");
  EXPECT_EQ(doc.paragraphs[1].wideText, std::u16string(32766, u'ж'));
  EXPECT_EQ(doc.paragraphs[2].wideText, std::u16string(7234, u'ж'));
}

TEST_F(LineBuilderTest, ThePiecesOfACutLineKeepItsFlagsAndTheirOwnBoxDrawing) {
  // A rebuilt footnote paragraph: every piece is footnote text.
  Line.LineFlags = ABZ_STRUCTURED | ABZ_FOOTNOTE;
  // LINE_REBUILT adds no flags itself, so both come from LineFlags and have to survive each cut,
  // though they do not pass on to the next line.
  Feed(Words(70000) + u"\n", LINE_REBUILT);
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  for (const Abzac& a : doc.paragraphs) EXPECT_EQ(a.abzacFlags, ABZ_STRUCTURED | ABZ_FOOTNOTE);

  // A box-drawing character in the word carried over flags the next piece only.
  doc = Document{};
  // The last word starts at index 32760 and has 8 units, so it passes the limit after its │ has
  // been read. The cut goes back to the blank at 32759, and the flag must move with the word.
  Feed(Words(32759) + u" а│бвгдеж\n");
  ASSERT_EQ(doc.paragraphs.size(), 2u);
  EXPECT_EQ(doc.paragraphs[0].wideText, Words(32759));
  EXPECT_EQ(doc.paragraphs[0].abzacFlags, 0);
  EXPECT_EQ(doc.paragraphs[1].wideText, u"а│бвгдеж");
  EXPECT_EQ(doc.paragraphs[1].abzacFlags, ABZ_PSEUDOGRAPHICS);

  // A footnote line is cut within the footnote; the main line stays in front of it.
  doc = Document{};
  Feed(u"Главный текст ", LINE_STRUCTURED);
  Line.FootnoteStart = Line.count;
  const std::u16string note = std::u16string(1, MARK_FOOTNOTE) + Words(40000);
  Feed(note + u"\n", LINE_FOOTNOTE);
  ASSERT_EQ(doc.paragraphs.size(), 2u);
  EXPECT_EQ(JoinedWithBlanks(doc), note);
  for (const Abzac& a : doc.paragraphs) EXPECT_EQ(a.abzacFlags, ABZ_STRUCTURED | ABZ_FOOTNOTE);
  Line.FootnoteStart = 0;
  // The main line is still whole after the cut: its 14 units were neither written with a footnote
  // piece nor lost.
  Feed(u"продолжается\n", LINE_STRUCTURED);
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  EXPECT_EQ(doc.paragraphs[2].wideText, u"Главный текст продолжается");
}

}  // namespace
}  // namespace muldo
