// Byte input and code-page detection, on generated files and on the Russian
// prose of the corpus in all five code pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "input/byte_input.h"
#include "input/codepage.h"
#include "input/codepage_detect.h"
#include "test_support.h"

using namespace muldo;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScopedTempDir;
using testsupport::Utf8ToUtf16;

namespace {

// Indexed by code page number. WIN to ISO are 1 to 5, so slot 0 is only a filler.
const char* const kNames[6] = {"?", "WIN", "DOS", "KOI", "MAC", "ISO"};

// Returns file name and text pairs. The sort is there because directory iteration has no defined
// order, and failures should come up in the same order on every machine.
std::vector<std::pair<std::string, std::u16string>> Corpus() {
  std::vector<std::pair<std::string, std::u16string>> texts;
  for (const auto& e : fs::directory_iterator(TEST_CORPUS_DIR)) {
    if (e.path().extension() != ".txt") continue;
    texts.emplace_back(e.path().filename().string(), Utf8ToUtf16(ReadFile(e.path())));
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// EXPECT is used because a gtest ASSERT needs a function returning void. The trigram counters
// outlive the closed input, so a caller can still inspect them afterwards.
CodePage DetectFile(const std::string& path) {
  EXPECT_TRUE(OpenInput(path));
  RewindInput();
  CodePage cp = DetectCodePage();
  RewindInput();
  CloseInput();
  return cp;
}

// Runs a program from an argument vector, in this process's environment, and
// returns its standard output.
std::string RunProgram(const std::vector<std::string>& args) {
  // Only the standard output is passed on, so a run that fails shows up in the caller as a missing
  // tag.
  testsupport::RunOptions options;
  options.environment = testsupport::InheritedEnvironment();
  return testsupport::RunProgram(args, options).out;
}

}  // namespace

// ---------------------------------------------------------------- byte input

TEST(ByteInput, PushBackIsLastInFirstOutAndHolds256) {
  const ScopedTempDir dir("muldo_cpdetect");
  ASSERT_TRUE(OpenInput(dir.File("a", "xyz")));
  UngetByte(1);
  UngetByte(2);
  UngetByte(3);
  EXPECT_EQ(ReadByte(), 3);
  EXPECT_EQ(ReadByte(), 2);
  EXPECT_EQ(ReadByte(), 1);
  EXPECT_EQ(ReadByte(), 'x');
  // Values 0 to 256 go in and 256 finds the store full, so the reads start at 255. The file then
  // goes on at 'y', since 'x' was read above.
  for (int i = 0; i < 257; ++i) UngetByte(i);
  for (int i = 255; i >= 0; --i) ASSERT_EQ(ReadByte(), i);
  EXPECT_EQ(ReadByte(), 'y');  // the 257th value was lost
  UngetByte(7);
  RewindInput();
  EXPECT_EQ(ReadByte(), 'x');  // the rewind dropped the pending value
  CloseInput();
}

TEST(ByteInput, ReadsLargeFilesAndKeepsReturningMinusOneAtTheEnd) {
  const ScopedTempDir dir("muldo_cpdetect");
  std::string bytes;
  // The pattern repeats every 251 bytes, a prime, so a block of a power-of-two size that was
  // skipped or read twice would not match.
  for (int i = 0; i < 70000; ++i) bytes += char(i * 7 % 251);
  ASSERT_TRUE(OpenInput(dir.File("big", bytes)));
  for (int i = 0; i < 70000; ++i) ASSERT_EQ(ReadByte(), uint8_t(bytes[i])) << i;
  EXPECT_EQ(ReadByte(), -1);
  EXPECT_EQ(ReadByte(), -1);
  RewindInput();
  EXPECT_EQ(ReadByte(), uint8_t(bytes[0]));
  CloseInput();
  EXPECT_EQ(ReadByte(), -1);
  // The helper creates "x"; the suffix makes a path that does not exist. The next line checks that
  // a directory is refused as well.
  EXPECT_FALSE(OpenInput(dir.File("x", "") + ".missing"));
  EXPECT_FALSE(OpenInput(TEST_CORPUS_DIR));
  EXPECT_FALSE(InputIsOpen());
  EXPECT_EQ(ReadByte(), -1);
}

// ---------------------------------------------------------------- tables

TEST(LetterIndex, FollowsTheInputRows) {
  const std::u16string alphabet = u"абвгдежзийклмнопрстуфхцчшщъыьэюя";
  const std::u16string upper = u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
  for (int cp = WIN; cp <= ISO; ++cp) {
    for (int b = 0x80; b < 0x100; ++b) {
      char16_t c = CharToUnicode(b, cp);
      // 32 marks a byte that is no letter; 0 to 31 are the places in the alphabet, which leaves
      // out ё. Letters outside it share a neighbour's index: ё counts as е (5), є as э (29), ї as
      // и (8) and ў as у (19).
      int want = 32;
      size_t at = alphabet.find(c);
      if (at == std::u16string::npos) at = upper.find(c);
      if (at != std::u16string::npos) want = int(at);
      if (c == u'ё' || c == u'Ё') want = 5;
      if (c == u'є' || c == u'Є') want = 29;
      if (c == u'ї' || c == u'Ї') want = 8;
      if (c == u'ў' || c == u'Ў') want = 19;
      // These two rules go by byte, not by character, and come last so that they override whatever
      // CharToUnicode gave.
      if (cp == KOI && (b == 0xB6 || b == 0xA6)) want = 8;
      if (cp == KOI && (b == 0xBD || b == 0xAD)) want = 3;
      EXPECT_EQ(LetterIndex[cp - 1][b - 0x80], want) << kNames[cp] << " " << std::hex << b;
    }
  }
}

TEST(TrigramBits, HoldsRussianAndRejectsTheImpossible) {
  const std::u16string alphabet = u"абвгдежзийклмнопрстуфхцчшщъыьэюя";
  // Five bits per letter give a bit number from 0 to 32767. For "про" the indexes are 15, 16 and
  // 14, so n = (15 * 32 + 16) * 32 + 14 = 15886, which is bit 6 of byte 1985. The letters must be
  // lower case and in the alphabet: find gives no valid index for others, ё included.
  auto set = [&](const char16_t* t) {
    int n = (int(alphabet.find(t[0])) * 32 + int(alphabet.find(t[1]))) * 32 + int(alphabet.find(t[2]));
    return (TrigramBits[n / 8] & BitMask[n % 8]) != 0;
  };
  for (const char16_t* t :
       {u"про", u"при", u"что", u"ого", u"тся", u"ься", u"ъез", u"ъяс", u"бъе", u"здр", u"стр", u"нкт"})
    EXPECT_TRUE(set(t));
  for (const char16_t* t : {u"ыыы", u"ааа", u"ооо", u"ььь", u"щче", u"цью", u"ьоч", u"фыф", u"ыйы"})
    EXPECT_FALSE(set(t));
  for (char16_t a : alphabet)
    for (char16_t c : alphabet) {
      // Only е, ю and я may follow ъ (ё is folded into е). Both positions of the pair are tried:
      // at the start of a trigram and at its end.
      bool ok = c == u'е' || c == u'ю' || c == u'я';
      const char16_t first[4] = {u'ъ', c, a, 0}, middle[4] = {a, u'ъ', c, 0};
      if (!ok) {
        EXPECT_FALSE(set(first));
        EXPECT_FALSE(set(middle));
      }
    }
  // Between 9000 and 10500 of the 32768 bits, roughly 27 to 32 percent, must be set. This catches
  // a table that is largely empty or full although the samples above pass.
  int bits = 0;
  for (uint8_t byte : TrigramBits) bits += __builtin_popcount(byte);
  EXPECT_GT(bits, 9000);
  EXPECT_LT(bits, 10500);
}

TEST(BoxJoints, FollowTheGlyphs) {
  struct Case {
    // Holds at most nine glyphs, since the loop below stops at the closing NUL.
    char16_t glyphs[10];
    int code;
  };
  // The tens digit is the arm to the left and the units digit the arm to the right: 0 none, 1
  // single, 2 double. So ┤ is 10, ╞ is 2 and ╬ is 22. Vertical strokes do not count, which makes │
  // and ║ 0.
  const Case dos[] = {{u"─┴┬┼╫╨╥", 11}, {u"═╩╦╬╧╤╪", 22}, {u"┤╢╖╜┐┘", 10}, {u"╡╣╗╝╕╛", 20},
                      {u"├└┌╟╙╓", 1},   {u"╞╚╔╠╘╒", 2},   {u"│║░▒▓█▄▌", 0}};
  for (const Case& c : dos)
    for (const char16_t* g = c.glyphs; *g; ++g)
      EXPECT_EQ(BoxJoints(DOS, UnicodeToDosChar(*g)), c.code) << int(*g);
  EXPECT_EQ(BoxJoints(KOI, 0x80), 11);  // ─
  EXPECT_EQ(BoxJoints(KOI, 0xA0), 22);  // ═
  EXPECT_EQ(BoxJoints(KOI, 0xA5), 2);   // ╔
  EXPECT_EQ(BoxJoints(KOI, 0x87), 10);  // ┤
  // Some of these bytes, such as 0xA6 and 0xBD, are letters in the LetterIndex test and so must
  // not join as box drawing.
  for (int b : {0xA4, 0xA6, 0xA7, 0xAC, 0xAD, 0xB4, 0xB6, 0xB7, 0xBC, 0xBD, 0x9A, 0x9C, 0x81})
    EXPECT_EQ(BoxJoints(KOI, b), 0) << b;
  // 0xC4 is ─ in DOS but a letter in WIN; 0xE0 is a letter in DOS.
  EXPECT_EQ(BoxJoints(WIN, 0xC4), 0);
  EXPECT_EQ(BoxJoints(DOS, 0xE0), 0);
}

// ---------------------------------------------------------------- scoring

TEST(ScoreTrigram, CountsLettersAndJoiningBoxRuns) {
  ResetTrigramCounters();
  // "про" in cp1251 is a good WIN trigram; "ыыы" a bad one.
  EXPECT_FALSE(ScoreTrigram(WIN, 0xEF, 0xF0, 0xEE));
  EXPECT_FALSE(ScoreTrigram(WIN, 0xFB, 0xFB, 0xFB));
  // The counters start at 1, not 0: two trigrams make 3, and one bad one makes 2 errors.
  EXPECT_EQ(TrigramTotals[WIN], 3);
  EXPECT_EQ(TrigramErrors[WIN], 2);
  // ═══ joins in DOS; ═│═ does not; WIN and MAC never score box drawing.
  ScoreTrigram(DOS, 0xCD, 0xCD, 0xCD);
  ScoreTrigram(DOS, 0xCD, 0xB3, 0xCD);
  ScoreTrigram(DOS, 0xC9, 0xCD, 0xBB);  // ╔═╗
  // The start value plus two joining runs. In ╔═╗ each right arm meets a left arm of the same
  // kind; ═│═ adds neither to the total nor to the errors.
  EXPECT_EQ(TrigramTotals[DOS], 3);
  EXPECT_EQ(TrigramErrors[DOS], 1);
  ScoreTrigram(KOI, 0x80, 0x80, 0x80);  // ───
  EXPECT_EQ(TrigramTotals[KOI], 2);
  ScoreTrigram(MAC, 0xB0, 0xB0, 0xB0);
  EXPECT_EQ(TrigramTotals[MAC], 1);
  // More than 10,000 trigrams end the scan.
  TrigramTotals[ISO] = 10000;
  EXPECT_TRUE(ScoreTrigram(ISO, 0xDF, 0xE0, 0xDE));
}

TEST(PickCodePage, TieBreakFavoursTheCodePageThatCountedMore) {
  struct Case {
    int totals[6], errors[6];
    CodePage want;
  };
  // A ratio is the errors per hundred trigrams: 24 of 200 is 12. Entries of 1 and 1 have ratio 100
  // and so stay out of the contest. A difference of 2 still counts as a tie, one of 3 does not.
  const Case cases[] = {
      // ratios 10 and 12: the one with more trigrams wins
      {{0, 100, 200, 1, 1, 1}, {0, 10, 24, 1, 1, 1}, DOS},
      {{0, 300, 200, 1, 1, 1}, {0, 30, 24, 1, 1, 1}, WIN},
      // ratios 10 and 13: the lower ratio wins whatever the counts
      {{0, 100, 200, 1, 1, 1}, {0, 10, 26, 1, 1, 1}, WIN},
      // equal ratios keep the order WIN DOS KOI MAC ISO when the counts are equal
      {{0, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1}, WIN},
      {{0, 1, 1, 50, 1, 50}, {0, 1, 1, 5, 1, 5}, KOI},
      {{0, 1, 1, 1, 1, 50}, {0, 1, 1, 1, 1, 5}, ISO},
  };
  for (const Case& c : cases) {
    for (int cp = 1; cp <= 5; ++cp) TrigramTotals[cp] = c.totals[cp], TrigramErrors[cp] = c.errors[cp];
    EXPECT_EQ(PickCodePage(), c.want);
  }
}

// ---------------------------------------------------------------- detection

TEST(DetectCodePage, AsciiAndEmptyFilesGiveWin) {
  const ScopedTempDir dir("muldo_cpdetect");
  // With no trigram counted the code pages tie, and WIN comes first in the order.
  EXPECT_EQ(DetectFile(dir.File("empty", "")), WIN);
  EXPECT_EQ(DetectFile(dir.File("ascii", "Plain ASCII text, nothing else.\r\n")), WIN);
  EXPECT_EQ(DetectFile(dir.File("pairs", "\xE0\xE1 \xE2\xE3 \xE4")), WIN);  // no three high bytes in a row
}

TEST(DetectCodePage, BoxDrawingTablesCountForDos) {
  const ScopedTempDir dir("muldo_cpdetect");
  // Each border line of 15 glyphs holds 13 joining triples, so 20 rounds give 520. The bad trigram
  // ыыы in each round must not outweigh them.
  std::string text = UnicodeToCodePage(u"Таблица ", DOS);
  for (int i = 0; i < 20; ++i)
    text += UnicodeToCodePage(u"╔══════╦══════╗\r\n║ ыыы  ║      ║\r\n╚══════╩══════╝\r\n", DOS);
  EXPECT_EQ(DetectFile(dir.File("box", text)), DOS);
  EXPECT_GT(TrigramTotals[DOS], 200);
}

TEST(DetectCodePage, StopsAfterTenThousandTrigrams) {
  const ScopedTempDir dir("muldo_cpdetect");
  std::string text(10100, '\xEE');  // о о о ...: 10,098 letter trigrams in WIN
  text += "tail";
  ASSERT_TRUE(OpenInput(dir.File("long", text)));
  // Called directly, because DetectFile would rewind and close the input, and the test needs the
  // position where the scan stopped.
  DetectCodePage();
  int rest = 0;
  while (ReadByte() != -1) ++rest;
  CloseInput();
  // From the start value 1, 10,000 trigrams reach 10,001, the first total above the limit. They
  // take 10,002 bytes, as the first needs three and each later one a single byte more, so 102
  // remain.
  EXPECT_EQ(TrigramTotals[WIN], 10001);
  EXPECT_EQ(rest, 10100 + 4 - 10002);
}

// Every corpus text in each code page is detected as that code page, whole,
// from its first 2,000 bytes and from its first 300 bytes.
TEST(DetectCodePage, CorpusInEveryCodePage) {
  const ScopedTempDir dir("muldo_cpdetect");
  auto corpus = Corpus();
  // Without this an empty corpus would pass with nothing checked.
  ASSERT_FALSE(corpus.empty());
  for (const auto& [name, text] : corpus) {
    for (int cp = WIN; cp <= ISO; ++cp) {
      std::string bytes = UnicodeToCodePage(text, cp);
      // The code pages have one byte per character, so a cut never splits one; substr takes a
      // shorter text whole.
      for (size_t length : {bytes.size(), size_t(2000), size_t(300)}) {
        std::string path = dir.File("t", bytes.substr(0, length));
        EXPECT_EQ(DetectFile(path), cp) << name << " in " << kNames[cp] << ", " << length << " bytes";
      }
    }
  }
}

// The same through the built program: its status line shows the tag.
TEST(DetectCodePage, MuldoShowsTheDetectedCodePage) {
  const std::string muldo = std::string(TEST_BUILD_DIR) + "/muldo";
  if (!fs::exists(muldo)) GTEST_SKIP() << "muldo is not built";
  const ScopedTempDir dir("muldo_cpdetect");
  auto corpus = Corpus();
  for (const auto& [name, text] : corpus) {
    for (int cp = WIN; cp <= ISO; ++cp) {
      std::string bytes = UnicodeToCodePage(text, cp);
      for (size_t length : {size_t(2000), size_t(300)}) {
        std::string path = dir.File(name, bytes.substr(0, length));
        std::string out = RunProgram({muldo, "-oW", "-wC", path});
        std::string tag = std::string("<") + kCodePageLetters[cp] + ">.";
        EXPECT_NE(out.find(tag), std::string::npos)
            << name << " in " << kNames[cp] << ", " << length << " bytes";
      }
    }
  }
}
