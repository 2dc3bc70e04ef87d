// Block cutting, the reading-speed estimate, the search from a position and
// block file names of TTextProcessor.
#include "core/text_processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tovik;

namespace {

const std::string kBlockN = "\xc1\xeb\xee\xea";         // "Блок" in code page 1251
const std::string kEndOfText = "\xca\xee\xed\xe5\xf6";  // "Конец"

// A processor that cuts blocks of 700 characters (rates 0, 0, 0; 1 minute).
TTextProcessor SmallBlocks(std::vector<std::string> lines) {
  TTextProcessor tp;
  tp.SpeedRead = tp.SpeedDial = tp.SpeedNote = 0;
  // The block size is this many minutes times CharsPerMinute(), here 1 x 700. The tables below
  // place their separators around that 700, so changing a rate or this value shifts every expected
  // cut.
  tp.BlockLength = 1;
  tp.Lines = std::move(lines);
  return tp;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST(TextProcessorDefaults, FieldsAtCreation) {
  TTextProcessor tp;
  EXPECT_EQ(tp.BlockNumber, 0);
  EXPECT_TRUE(tp.TextFileName.empty());
  EXPECT_TRUE(tp.DestinationFolder.empty());
  EXPECT_EQ(tp.TextLength, 0);
  // Three triples of speed, pitch and gain, for read, dial and note in turn. Comparing them as one
  // vector shows all nine values when one is wrong.
  EXPECT_EQ((std::vector<int>{tp.SpeedRead, tp.PitchRead, tp.GainRead, tp.SpeedDial, tp.PitchDial,
                              tp.GainDial, tp.SpeedNote, tp.PitchNote, tp.GainNote}),
            (std::vector<int>{130, 100, 0, 140, 130, 0, 130, 80, 0}));
  EXPECT_EQ(tp.BlockLength, 5);
  EXPECT_EQ(tp.Pause, 300);
  EXPECT_TRUE(tp.Blocks.empty());
  EXPECT_EQ(tp.Compression, settings::TCompression::Mp3At128);
  EXPECT_FALSE(tp.UseExtCompressor);
  EXPECT_TRUE(tp.ExtCompressor.empty());
  EXPECT_EQ(tp.BlockSeparator, "\r\n ");
  EXPECT_TRUE(tp.Lines.empty());
}

TEST(TextProcessorCharsPerMinute, RoundsTheMeanRateAndScales) {
  struct Case {
    int read, dial, note, expected;
  };
  // The expected numbers follow 350 x round((read + dial + note + 45) / 21). For 0, 0, 0 that is
  // 45 / 21 = 2.14, so 2 x 350 = 700; for 10, 10, 10 it is 75 / 21 = 3.57, so 4 x 350 = 1400; for
  // 130, 140, 130 it is 445 / 21 = 21.19, so 21 x 350 = 7350.
  const Case cases[] = {
      {0, 0, 0, 700},        {10, 10, 10, 1400}, {-10, -10, -10, 350},
      {130, 140, 130, 7350}, {-15, -15, -15, 0},  // the sum 0 gives no speed at all
      {1, 0, 0, 700},                             // 46 / 21 = 2.19 rounds down
      {10, 11, 10, 1400},                         // 76 / 21 = 3.62 rounds up
  };
  for (const Case& c : cases) {
    TTextProcessor tp;
    tp.SpeedRead = c.read;
    tp.SpeedDial = c.dial;
    tp.SpeedNote = c.note;
    EXPECT_EQ(tp.CharsPerMinute(), c.expected) << c.read << " " << c.dial << " " << c.note;
  }
}

TEST(TextProcessorPosFrom, FindsTheFirstMatchAfterThePosition) {
  struct Case {
    const char* sub;
    const char* text;
    int after;
    int expected;
  };
  // Positions count from 1, and 0 means not found. "xxabxxab" holds "ab" at 3 and 7, and the
  // result is the first match that starts later than `after`: 2 still gives 3, while 3 goes on to
  // 7.
  const Case cases[] = {
      {"ab", "xxabxxab", 0, 3},                             // 0 searches the whole text
      {"ab", "xxabxxab", 2, 3},                             // a match at after + 1 counts
      {"ab", "xxabxxab", 3, 7},                             // one at `after` itself does not
      {"ab", "xxabxxab", 7, 0},  {"ab", "xxabxxab", 8, 0},  // at the end
      {"ab", "xxabxxab", 50, 0},                            // past the end
      {"AB", "xxabxxab", 0, 0},                             // letter case counts
      {"abc", "xxab", 0, 0},                                // no partial match at the end
      {"x", "x", 0, 1},          {"ab", "", 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TTextProcessor::PosFrom(c.sub, c.text, c.after), c.expected)
        << c.sub << " in " << c.text << " after " << c.after;
}

TEST(TextProcessorSplit, EmptyTextGivesOneEmptyBlock) {
  struct Case {
    bool say, end;
    std::vector<std::string> blocks;
  };
  // A text without lines still makes one text block, so there is something to announce and to
  // number. The announcement is the block word, the number with a full stop and two line ends; the
  // end-of-text block comes as an entry of its own.
  const Case cases[] = {
      {false, false, {""}},
      {true, false, {kBlockN + " 1.\r\n\r\n"}},
      {false, true, {"", kEndOfText}},
      {true, true, {kBlockN + " 1.\r\n\r\n", kEndOfText}},
  };
  for (const Case& c : cases) {
    TTextProcessor tp = SmallBlocks({});
    tp.SplitIntoBlocks(c.say, c.end, kBlockN, kEndOfText);
    EXPECT_EQ(tp.Blocks, c.blocks) << c.say << c.end;
    // The new processor starts at 0, which names no block, so the split moves it to 1 even when
    // that block is empty.
    EXPECT_EQ(tp.BlockNumber, 1);
  }
}

TEST(TextProcessorSplit, CutsAtTheFirstIndentedLineAfterTheBlockSize) {
  // More than four times the block size, yet without an indented line after it: length alone must
  // not cut.
  const std::string longLine = Repeat('a', 3000);
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> blocks;
  };
  // Each line is joined with a "\r\n" after it, and a cut falls on "\r\n " only. Lines of 701
  // letters and " b" become 701 letters + "\r\n b\r\n": the separator starts at 702, its three
  // characters vanish, and the next block is "b\r\n". Positions count anew in each block, so in
  // the row with 700 letters b the separator behind them stands at 701 of its block and stays
  // inside, and the one after the letters c cuts.
  const Case cases[] = {
      {"no line end followed by a blank: one block, however long",
       {longLine, "b", "c"},
       {longLine + "\r\nb\r\nc\r\n"}},
      {"shorter than the block size: one block", {" one", " two", " three"}, {" one\r\n two\r\n three\r\n"}},
      {"separator beginning at position 701 is inside the block",
       {Repeat('a', 700), " b", Repeat('c', 10), " d"},
       {Repeat('a', 700) + "\r\n b\r\n" + Repeat('c', 10), "d\r\n"}},
      {"separator beginning at position 702 cuts; its blank belongs to neither block",
       {Repeat('a', 701), " b"},
       {Repeat('a', 701), "b\r\n"}},
      {"each block holds more than the size",
       {Repeat('a', 701), " " + Repeat('b', 700), " " + Repeat('c', 701), " d"},
       {Repeat('a', 701), Repeat('b', 700) + "\r\n " + Repeat('c', 701), "d\r\n"}},
      {"a text ending right after a separator gives an empty last block",
       {Repeat('a', 701), " "},
       {Repeat('a', 701), "\r\n"}},
      {"an indented first line is no cut", {" " + Repeat('a', 800)}, {" " + Repeat('a', 800) + "\r\n"}},
  };
  for (const Case& c : cases) {
    TTextProcessor tp = SmallBlocks(c.lines);
    tp.SplitIntoBlocks(false, false, kBlockN, kEndOfText);
    EXPECT_EQ(tp.Blocks, c.blocks) << c.name;
  }
}

TEST(TextProcessorSplit, SpokenNumbersAndEndOfTextBlock) {
  // Each run of 701 letters is just long enough for the separator behind it to cut, which gives
  // three text blocks.
  TTextProcessor tp = SmallBlocks({Repeat('a', 701), " " + Repeat('b', 701), " c"});
  tp.SplitIntoBlocks(true, true, kBlockN, kEndOfText);
  // An assertion that ends the test, since the lines below index Blocks up to 3.
  ASSERT_EQ(tp.Blocks.size(), 4u);
  EXPECT_EQ(tp.Blocks[0], kBlockN + " 1.\r\n\r\n" + Repeat('a', 701));
  EXPECT_EQ(tp.Blocks[1], kBlockN + " 2.\r\n\r\n" + Repeat('b', 701));
  EXPECT_EQ(tp.Blocks[2], kBlockN + " 3.\r\n\r\nc\r\n");
  EXPECT_EQ(tp.Blocks[3], kEndOfText);  // no announcement
}

TEST(TextProcessorSplit, BlockNumberIsPutBackWhenItNamesNoTextBlock) {
  // Three text blocks and, with the switch, the end-of-text block.
  const std::vector<std::string> lines = {Repeat('a', 701), " " + Repeat('b', 701), " c"};
  struct Case {
    int before;
    bool endOfText;
    int after;
  };
  // Valid numbers are 1 to 3 here. Anything else goes back to 1 and not to the nearest block: 4
  // becomes 1, not 3. With the end-of-text block Blocks has 4 entries, so the check has to count
  // text blocks and not the size of Blocks.
  const Case cases[] = {
      {0, false, 1}, {-5, false, 1}, {4, false, 1},
      {3, false, 3}, {2, false, 2},  {4, true, 1},  // the end-of-text block is never a start block
      {3, true, 3},
  };
  for (const Case& c : cases) {
    TTextProcessor tp = SmallBlocks(lines);
    // Set before the split, because the split is what corrects it.
    tp.BlockNumber = c.before;
    tp.SplitIntoBlocks(false, c.endOfText, kBlockN, kEndOfText);
    EXPECT_EQ(tp.BlockNumber, c.after) << c.before << " " << c.endOfText;
  }
}

TEST(TextProcessorSplit, ResplitReplacesTheBlocks) {
  TTextProcessor tp = SmallBlocks({Repeat('a', 701), " b"});
  tp.SplitIntoBlocks(false, true, kBlockN, kEndOfText);
  // Two text blocks and the end-of-text block, which the second split must also remove.
  ASSERT_EQ(tp.Blocks.size(), 3u);
  // Two minutes make a size of 1400, more than the 707 characters of the joined text, so no cut is
  // left.
  tp.BlockLength = 2;
  tp.SplitIntoBlocks(false, false, kBlockN, kEndOfText);
  EXPECT_EQ(tp.Blocks, (std::vector<std::string>{Repeat('a', 701) + "\r\n b\r\n"}));
}

TEST(TextProcessorGetBlock, OutOfRangeGivesEmptyText) {
  TTextProcessor tp = SmallBlocks({Repeat('a', 701), " b"});
  tp.SplitIntoBlocks(false, false, kBlockN, kEndOfText);
  ASSERT_EQ(tp.Blocks.size(), 2u);
  // Block numbers start at 1: GetBlock(1) is Blocks[0], and GetBlock(2) is the last one here.
  // Numbers on either side give an empty text and do not throw.
  EXPECT_EQ(tp.GetBlock(0), "");
  EXPECT_EQ(tp.GetBlock(-1), "");
  EXPECT_EQ(tp.GetBlock(1), Repeat('a', 701));
  EXPECT_EQ(tp.GetBlock(2), "b\r\n");
  EXPECT_EQ(tp.GetBlock(3), "");
}

TEST(TextProcessorBlockFileName, FolderBookNameAndFourDigits) {
  struct Case {
    int block;
    const char* folder;
    const char* book;
    const char* expected;
  };
  // The name is the folder, a "/", the book's file name without its path but with its extension,
  // ".Tovik/" and the number. Four digits are a minimum, not a limit: 7 becomes 0007, and 10000
  // keeps its five.
  const Case cases[] = {
      {7, "/audio", "/books/War.txt", "/audio/War.txt.Tovik/0007"},
      {1, "/audio", "/books/War.txt", "/audio/War.txt.Tovik/0001"},
      {10, "/audio", "/books/War.txt", "/audio/War.txt.Tovik/0010"},
      {999, "/audio", "/books/War.txt", "/audio/War.txt.Tovik/0999"},
      {9999, "/audio", "/books/War.txt", "/audio/War.txt.Tovik/9999"},
      {10000, "/audio", "/books/War.txt", "/audio/War.txt.Tovik/10000"},
      {0, "/audio", "/books/War.txt", "/audio/War.txt.Tovik/0000"},
      // The separator is added even after a folder that ends with one.
      {42, "/audio/", "/books/\xc2\xee\xe9\xed\xe0 \xe8 \xec\xe8\xf0.txt",
       "/audio//\xc2\xee\xe9\xed\xe0 \xe8 \xec\xe8\xf0.txt.Tovik/0042"},
      {3, "/audio", "book.fb2", "/audio/book.fb2.Tovik/0003"},
  };
  for (const Case& c : cases) {
    TTextProcessor tp;
    // Set directly, with no split before it: the name is built from the number as it stands, so 0
    // is accepted although it names no block.
    tp.BlockNumber = c.block;
    tp.DestinationFolder = c.folder;
    tp.TextFileName = c.book;
    EXPECT_EQ(tp.BlockFileName(), c.expected);
  }
}

TEST(TextProcessorConverterArguments, OptionArgumentAndSource) {
  struct Case {
    const char* book;
    const char* source;
    std::vector<std::string> expected;
  };
  // "vH" goes in after "-oWr55" for the web page extensions, in any letter case. Only the last
  // extension of the file name counts, so "p.html.txt" and a file in a folder "b.html" do without
  // it. Book and source differ in the FictionBook row alone, which shows that the last argument is
  // the source.
  const Case cases[] = {
      {"/b/War.txt", "/b/War.txt", {"muldo", "-oWr55wCzbzgzi", "/b/War.txt"}},
      {"/b/Page.Html", "/b/Page.Html", {"muldo", "-oWr55vHwCzbzgzi", "/b/Page.Html"}},
      {"/b/p.htm", "/b/p.htm", {"muldo", "-oWr55vHwCzbzgzi", "/b/p.htm"}},
      {"/b/p.SHTML", "/b/p.SHTML", {"muldo", "-oWr55vHwCzbzgzi", "/b/p.SHTML"}},
      {"/b/p.php", "/b/p.php", {"muldo", "-oWr55vHwCzbzgzi", "/b/p.php"}},
      {"/b/p.asp", "/b/p.asp", {"muldo", "-oWr55vHwCzbzgzi", "/b/p.asp"}},
      {"/b/p.html.txt", "/b/p.html.txt", {"muldo", "-oWr55wCzbzgzi", "/b/p.html.txt"}},
      {"/b.html/p", "/b.html/p", {"muldo", "-oWr55wCzbzgzi", "/b.html/p"}},
      // A FictionBook book and its temporary text never get "vH".
      {"/b/page.fb2", "/t/Fb2_2_txt.txt", {"muldo", "-oWr55wCzbzgzi", "/t/Fb2_2_txt.txt"}},
      // A relative path that would read as options.
      {"-x.txt", "-x.txt", {"muldo", "-oWr55wCzbzgzi", "./-x.txt"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TTextProcessor::ConverterArguments(c.book, c.source), c.expected) << c.book;
}

}  // namespace
