// Paragraph joining and dehyphenation on Documents built through the line
// builder, with the real spellers.
#include "joining.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "hard_wrap.h"

#include "options.h"
#include "paragraph.h"
#include "run_state.h"
#include "spell_engine.h"
#include "test_support.h"

namespace muldo {
namespace {

using testsupport::Utf16ToUtf8;
// UTF-16 form of a UTF-8 literal.
std::u16string U(const std::string& utf8) { return testsupport::Utf8ToUtf16(utf8); }

class Joining : public ::testing::Test {
 protected:
  // The spellers are created once and shared by the whole suite. Both variables are cleared first
  // so that values inherited from the calling shell cannot reach CreateSpellers.
  static void SetUpTestSuite() {
    unsetenv("MULDO_SPELL_ENGINE");
    unsetenv("MULDO_CUSTOM_DICTIONARY");
    CreateSpellers();
  }
  static void TearDownTestSuite() { DestroySpellers(); }

  void SetUp() override {
    SetDefaultOptions(ConvertOptions);
    ResetLineBuilderForFile();
    Line.count = 0;
    Line.FootnoteStart = 0;
    Line.LastLineLoneHash = false;
    UnresolvedJoinCount = 0;
    // Sets the two hyphen-check flags again from the live spellers, which undoes a test that
    // zeroed them by hand. It does not create spellers, so a test that replaces them must put
    // working ones back itself.
    RunSpellSelfTest();
    // A fatal failure here skips the test body when the framework runs SetUp. When a test calls
    // SetUp itself, it leaves just SetUp and the test carries on.
    ASSERT_EQ(RussianHyphenCheck, 1);
    ASSERT_EQ(EnglishHyphenCheck, 1);
  }

  // The lines as the TXT reader would leave them.
  static Document Read(const std::vector<std::u16string>& lines, int type = LINE_TXT) {
    Document doc;
    // EndLine runs for an empty string too; that is how tests put blank lines into a document.
    for (const auto& line : lines) {
      for (char16_t c : line) AppendChar(doc, c, type);
      EndLine(doc, type);
    }
    return doc;
  }
  static Document Read(const std::vector<std::string>& lines) {
    std::vector<std::u16string> wide;
    for (const auto& l : lines) wide.push_back(U(l));
    return Read(wide);
  }

  static std::vector<std::string> Texts(const Document& doc) {
    std::vector<std::string> out;
    for (const auto& a : doc.paragraphs) out.push_back(Utf16ToUtf8(a.wideText));
    return out;
  }

  // Two lines joined into one paragraph (joining forced).
  static std::string Seam(const std::string& first, const std::string& second) {
    ResetLineBuilderForFile();
    ConvertOptions.paragraphType = PARAGRAPHS_JOINED;
    Document doc = Read(std::vector<std::string>{first, second});
    JoinLines(doc);
    auto texts = Texts(doc);
    return texts.size() == 1 ? texts[0] : "<" + std::to_string(texts.size()) + " paragraphs>";
  }
};

using Strings = std::vector<std::string>;

TEST_F(Joining, SeamRuleWithWorkingSpellers) {
  struct Case {
    const char* first;
    const char* second;
    const char* joined;
    int unresolved;
  } cases[] = {
      {"кое-", "как", "кое-как", 0},
      {"пара-", "граф", "параграф", 0},
      {"При-", "ход", "Приход", 0},
      {"Санкт-", "Петербург", "Санкт-Петербург", 0},  // case differs: the speller is not asked
      {"страницы 1-", "2", "страницы 1-2", 0},
      {"по-", "English", "по-English", 0},  // scripts differ
      {"слово -", "дальше", "слово - дальше", 0},
      {"сказал --", "и ушел", "сказал -- и ушел", 0},  // a dash typed as two hyphens
      {"слово--", "дальше", "слово--дальше", 0},
      {"в-", "торых", "в- торых", 0},  // too short for the word rule
      {"северо-", "западный,", "северо-западный,", 0},
      {"северо-запад-", "ный", "северо-западный", 0},
      {"well-", "known", "well-known", 0},
      {"in-", "side", "inside", 0},
      {"слово", "дальше", "слово дальше", 0},
      {"слово   ", "дальше", "слово дальше", 0},
      {"чичи-", "кову", "чичи^кову", 1},  // neither form is a word: left for the formatter
  };
  for (const Case& c : cases) {
    UnresolvedJoinCount = 0;
    EXPECT_EQ(Seam(c.first, c.second), c.joined) << c.first << c.second;
    EXPECT_EQ(UnresolvedJoinCount, c.unresolved) << c.first << c.second;
  }
}

// A broken word that no speller knows is taken whole when the book uses
// another form of it unbroken; a piece of it alone, or a form that shares
// only the left half, is not enough.
TEST_F(Joining, BookFormsSettleSeamsTheSpellerCannot) {
  ConvertOptions.paragraphType = muldo::PARAGRAPHS_JOINED;
  struct Case {
    const char* name;
    Strings lines;
    const char* joined;
    int unresolved;
  } cases[] = {
      {"another case",
       {"Приехал Костанжогло.", "Мы у Костан-", "жогла были."},
       "Приехал Костанжогло. Мы у Костанжогла были.",
       0},
      {"no other form", {"Мы у Костан-", "жогла были."}, "Мы у Костан^жогла были.", 1},
      {"left half only",
       {"Костанжо и все.", "Мы у Костанжо-", "гла были."},
       "Костанжо и все. Мы у Костанжо^гла были.",
       1},
      {"pieces of broken words",
       {"Мы у Костан-", "жогла были, у Костан-", "жоглы."},
       "Мы у Костан^жогла были, у Костан^жоглы.",
       2},
      {"hyphenated form in the book",
       {"Шалды-балды и", "Шалды-", "балдой."},
       "Шалды-балды и Шалды^балдой.",
       1},
      // Both halves are words by chance: the book's "кирпичника" shows the break.
      {"halves words by chance",
       {"Пришел кирпич-", "ник, а с ним сын кирпичника."},
       "Пришел кирпичник, а с ним сын кирпичника.",
       0},
      {"halves words, no other form", {"Пришел кирпич-", "ник."}, "Пришел кирпич-ник.", 0},
      // A word broken inside a hyphenated one: the broken part alone decides.
      {"part of a compound", {"Подали пи-", "рог-курник."}, "Подали пирог-курник.", 0},
  };
  for (const Case& c : cases) {
    SetUp();
    ConvertOptions.paragraphType = muldo::PARAGRAPHS_JOINED;
    Document doc = Read(c.lines);
    JoinLines(doc);
    EXPECT_EQ(Texts(doc), Strings{c.joined}) << c.name;
    EXPECT_EQ(UnresolvedJoinCount, c.unresolved) << c.name;
  }
}

// Crafted text: many distinct pseudo-words broken at line ends. Runs of
// letters longer than a word never reach Hunspell, and a seam that comes
// back asks nothing new.
TEST_F(Joining, CraftedSeamsAreBoundedInWhatTheyAskTheSpeller) {
  ConvertOptions.paragraphType = muldo::PARAGRAPHS_JOINED;
  // Syllables of common letters, so that the words look like words.
  auto pseudoWord = [](int seed, int letters) {
    const std::u16string consonants = U("бвгдзклмнпрст"), vowels = U("аеиоу");
    std::u16string w;
    for (int i = 0; i < letters; ++i) {
      const int k = seed * 7 + i * 13 + i * i * seed;
      w += i % 2 ? vowels[k % vowels.size()] : consonants[k % consonants.size()];
    }
    return w;
  };
  std::vector<std::u16string> overlong, repeated;
  // Each seam joins the end of line k to the start of line k + 1.
  for (int k = 0; k < 200; ++k)
    overlong.push_back(pseudoWord(k, 40) + U(" и ") + pseudoWord(k + 1000, 40) + u"-");
  overlong.push_back(pseudoWord(200, 40));
  for (int k = 0; k < 200; ++k)
    repeated.push_back(pseudoWord(k % 5, 12) + U(" и ") + pseudoWord(k % 5 + 100, 12) + u"-");
  repeated.push_back(pseudoWord(0, 12));

  SpellEngine& ru = *RussianSpeller;
  Document longDoc = Read(overlong);
  const std::size_t before = ru.HunspellCalls();
  JoinLines(longDoc);
  EXPECT_EQ(ru.HunspellCalls(), before);  // every seam joins 80 letters: no word
  EXPECT_EQ(UnresolvedJoinCount, 200);

  SetUp();
  ConvertOptions.paragraphType = muldo::PARAGRAPHS_JOINED;
  Document first = Read(std::vector<std::u16string>(repeated.begin(), repeated.begin() + 6));
  JoinLines(first);
  const std::size_t afterFirst = ru.HunspellCalls();
  SetUp();
  ConvertOptions.paragraphType = muldo::PARAGRAPHS_JOINED;
  Document all = Read(repeated);
  JoinLines(all);
  EXPECT_GT(afterFirst, before);
  // The later seams repeat the first five word pairs: nothing new to ask.
  EXPECT_EQ(ru.HunspellCalls(), afterFirst);
}

TEST_F(Joining, WithoutSpellersEverySameScriptHyphenSeamIsMarked) {
  // Zeroing the flags is enough to switch the word check off, although the spellers still exist.
  // The next SetUp raises them again.
  RussianHyphenCheck = 0;
  EnglishHyphenCheck = 0;
  EXPECT_EQ(Seam("кое-", "как"), "кое^как");
  EXPECT_EQ(Seam("пара-", "граф"), "пара^граф");
  // One from each of the two pairs above, since the counter runs on through the whole test.
  EXPECT_EQ(UnresolvedJoinCount, 2);
  EXPECT_EQ(Seam("Санкт-", "Петербург"), "Санкт-Петербург");
  EXPECT_EQ(Seam("in-", "side"), "in^side");
  // "Санкт-Петербург" added nothing: its second half starts with a capital, so the hyphen is kept
  // without a speller. The third mark comes from "in^side".
  EXPECT_EQ(UnresolvedJoinCount, 3);
}

TEST_F(Joining, DamagedDictionaryLeavesTheSeamsToTheFormatter) {
  const testsupport::ScopedTempDir scratch("joining_cut");
  const std::string dir = scratch.path().string();
  scratch.File("ru.aff", "SET UTF-8\n");
  scratch.File("ru.dic", "40000\nэкс");  // cut short in its first word
  const std::pair<const char*, std::string> dictionaries[] = {{"missing", "/nonexistent/ru_RU"},
                                                              {"truncated", dir + "/ru"}};
  for (const auto& [name, path] : dictionaries) {
    setenv("MULDO_SPELL_DICTIONARY_1049", path.c_str(), 1);
    CreateSpellers();
    RunSpellSelfTest();
    EXPECT_EQ(RussianHyphenCheck, 0) << name;
    UnresolvedJoinCount = 0;
    EXPECT_EQ(Seam("пара-", "граф"), "пара^граф") << name;
    EXPECT_EQ(Seam("кое-", "как"), "кое^как") << name;
    EXPECT_EQ(UnresolvedJoinCount, 2) << name;
    EXPECT_EQ(Seam("well-", "known"), "well-known") << name;  // English is unaffected
  }
  unsetenv("MULDO_SPELL_DICTIONARY_1049");
  CreateSpellers();
}

TEST_F(Joining, MarksAroundTheSeamAreLeftOutOfTheWords) {
  ConvertOptions.paragraphType = PARAGRAPHS_JOINED;
  Document doc =
      Read(std::vector<std::u16string>{U("пара") + char16_t(0x8004) + u"-", char16_t(0x8000) + U("граф")});
  JoinLines(doc);
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  EXPECT_EQ(doc.paragraphs[0].wideText, U("пара") + char16_t(0x8004) + char16_t(0x8000) + U("граф"));
}

TEST_F(Joining, SeamTooLongForTheWordBufferIsMarked) {
  ConvertOptions.paragraphType = PARAGRAPHS_JOINED;
  const std::u16string left(20000, u'а'), right(20000, u'б');
  Document doc = Read(std::vector<std::u16string>{left + u"-", right});
  JoinLines(doc);
  EXPECT_EQ(UnresolvedJoinCount, 1);
  std::u16string all;
  for (const auto& a : doc.paragraphs) all += a.wideText;
  EXPECT_EQ(all, left + u"^" + right);
}

TEST_F(Joining, ParagraphStartRule) {
  struct Case {
    const char* line;
    bool starts;
  } cases[] = {
      {"1. Глава", true}, {"1 апреля", false}, {"1950-х", false},   {"... и так", true}, {"...и так", false},
      {"12.", true},      {"---", true},       {"___ черта", true}, {"простое", false},  {"Простое", false},
  };
  for (const Case& c : cases) {
    SetUp();
    ConvertOptions.paragraphType = PARAGRAPHS_JOINED;
    Document doc = Read(Strings{"Начало строки", c.line});
    JoinLines(doc);
    EXPECT_EQ(doc.paragraphs.size(), c.starts ? 2u : 1u) << c.line;
  }
  // After a line that ends in "---" (longer than three units) a paragraph starts;
  // after a line that is exactly "---" it does not.
  SetUp();
  ConvertOptions.paragraphType = PARAGRAPHS_JOINED;
  Document a = Read(Strings{"текст ----", "дальше"});
  JoinLines(a);
  EXPECT_EQ(a.paragraphs.size(), 2u);
  SetUp();
  Document b = Read(Strings{"начало", "---", "дальше"});
  ConvertOptions.paragraphType = PARAGRAPHS_JOINED;
  JoinLines(b);
  EXPECT_EQ(Texts(b), (Strings{"начало", "---дальше"}));
}

TEST_F(Joining, IndentedLinesStartParagraphs) {
  Document doc = Read(Strings{
      "     Первый абзац начинается здесь и",
      "продолжается на второй строке, а",
      "потом кончается.",
      "     Второй абзац идёт следом и тоже",
      "продолжается.",
      " а это строка с одним пробелом",
  });
  JoinLines(doc);
  EXPECT_EQ(Texts(doc),
            (Strings{
                "Первый абзац начинается здесь и продолжается на второй строке, а потом кончается.",
                "Второй абзац идёт следом и тоже продолжается. а это строка с одним пробелом",
            }));
  // Common indent 0 (lower-case starts), so one blank is stripped from each line;
  // after joining both paragraphs start with four blanks, the common indent of
  // the second analysis.
  EXPECT_EQ(doc.lineIndent, 5);
  EXPECT_EQ(doc.paragraphs[0].leadSpaces, 4 + 1);
  EXPECT_EQ(doc.lineWidth, 36);
}

TEST_F(Joining, CapitalisedLinesStayParagraphs) {
  Document doc = Read(Strings{"Первая строка.", "Вторая строка.", "Третья строка.", "Четвёртая строка."});
  JoinLines(doc);
  EXPECT_EQ(doc.paragraphs.size(), 4u);
  // Forced joining joins them all.
  SetUp();
  ConvertOptions.paragraphType = PARAGRAPHS_JOINED;
  Document forced = Read(Strings{"Первая строка.", "Вторая строка."});
  JoinLines(forced);
  EXPECT_EQ(Texts(forced), (Strings{"Первая строка. Вторая строка."}));
}

TEST_F(Joining, WidthIgnoresLinesRarerThanOneInAHundred) {
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) lines.push_back(std::string(i < 3 ? 70 : 50, 'x'));
  lines.push_back(std::string(120, 'x'));
  ConvertOptions.paragraphType = PARAGRAPHS_EVERY_LINE;
  Document doc = Read(lines);
  JoinLines(doc);
  EXPECT_EQ(doc.lineWidth, 70);

  SetUp();
  ConvertOptions.paragraphType = PARAGRAPHS_EVERY_LINE;
  Document few = Read(Strings{std::string(30, 'x'), std::string(120, 'x')});
  JoinLines(few);
  EXPECT_EQ(few.lineWidth, 120);

  SetUp();
  Document none;
  JoinLines(none);
  EXPECT_EQ(none.lineWidth, 0);
  EXPECT_EQ(none.lineIndent, 0);
  SetUp();
  ConvertOptions.paragraphType = PARAGRAPHS_JOINED;
  Document noneF;
  JoinLines(noneF);
  EXPECT_EQ(noneF.lineIndent, 1);
}

TEST_F(Joining, IndentTiesTakeTheSmallerIndent) {
  // Two capitalised lines with 2 blanks and two with 4: the common indent is 2,
  // so 3 blanks are stripped and the 4-blank lines keep one.
  ConvertOptions.paragraphType = PARAGRAPHS_EVERY_LINE;
  Document doc = Read(Strings{"    Один", "  Два", "    Три", "  Четыре"});
  JoinLines(doc);
  EXPECT_EQ(doc.lineIndent, 2);
  EXPECT_EQ(doc.paragraphs[0].leadSpaces, 4);
  EXPECT_EQ(doc.paragraphs[1].leadSpaces, 2);
}

TEST_F(Joining, SqueezesEvenlySpacedParagraphs) {
  struct Case {
    std::vector<int> emptyBefore;
    std::vector<int> squeezed;
  } cases[] = {
      {{0, 1, 1, 1}, {0, 0, 0, 0}},       {{1, 1, 1, 1}, {1, 0, 0, 0}},  // paragraph 0 keeps its count
      {{0, 2, 2, 2}, {0, 1, 1, 1}},       {{0, 3, 5, 1}, {0, 1, 1, 0}},
      {{0, 1, 1, 0, 1}, {0, 0, 1, 0, 1}},  // a spaced paragraph before an unspaced one keeps its count
  };
  for (const Case& c : cases) {
    SetUp();
    ConvertOptions.paragraphType = PARAGRAPHS_EVERY_LINE;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < c.emptyBefore.size(); ++i) {
      for (int e = 0; e < c.emptyBefore[i]; ++e) lines.push_back("");
      lines.push_back("Абзац " + std::to_string(i));
    }
    Document doc = Read(lines);
    JoinLines(doc);
    ASSERT_EQ(doc.paragraphs.size(), c.squeezed.size());
    for (std::size_t i = 0; i < c.squeezed.size(); ++i)
      EXPECT_EQ(doc.paragraphs[i].emptyBefore, c.squeezed[i]) << "case " << &c - cases << " paragraph " << i;
  }
  // Switched off, nothing changes.
  SetUp();
  ConvertOptions.paragraphType = PARAGRAPHS_EVERY_LINE;
  ConvertOptions.squeezeEmptyLines = 0;
  Document doc = Read(Strings{"Один", "", "Два", "", "Три"});
  JoinLines(doc);
  EXPECT_EQ(doc.paragraphs[2].emptyBefore, 1);
}

TEST_F(Joining, CleanUpCollapsesBlanksAndDropsAClosingCtrlZ) {
  ConvertOptions.paragraphType = PARAGRAPHS_EVERY_LINE;
  Document doc = Read(std::vector<std::u16string>{U("Слово   слово\u00A0 \u00A0\u00A0слово"), U("   \x1A")});
  JoinLines(doc);
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  EXPECT_EQ(doc.paragraphs[0].wideText, U("Слово слово\u00A0 \u00A0слово"));

  SetUp();
  ConvertOptions.paragraphType = PARAGRAPHS_EVERY_LINE;
  Document kept = Read(std::vector<std::u16string>{U("Текст"), U("Текст \x1A")});
  JoinLines(kept);
  EXPECT_EQ(kept.paragraphs.size(), 2u);
}

TEST_F(Joining, StructuredSpacingBecomesEmptyLines) {
  ConvertOptions.paragraphType = PARAGRAPHS_EVERY_LINE;
  ConvertOptions.squeezeEmptyLines = 0;
  Document doc;
  const int spacing[][2] = {{400, 100}, {0, 0}, {199, 0}};  // sb, sa
  for (auto& s : spacing) {
    PAP.sb = s[0];
    PAP.sa = s[1];
    for (char16_t c : U("Абзац")) AppendChar(doc, c, LINE_STRUCTURED);
    EndLine(doc, LINE_STRUCTURED);
  }
  JoinLines(doc);
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  EXPECT_EQ(doc.paragraphs[0].emptyBefore, 0);  // the first paragraph's space before is not taken
  EXPECT_EQ(doc.paragraphs[1].emptyBefore, 1);  // 100 twips after paragraph 0
  EXPECT_EQ(doc.paragraphs[2].emptyBefore, 1);
}

TEST_F(Joining, BoxDrawingLinesKeepTheirLayout) {
  ConvertOptions.paragraphType = PARAGRAPHS_JOINED;
  Document doc = Read(std::vector<std::u16string>{U("┌──┬──┐"), U("│аб│вг│"), U("└──┴──┘"), U("текст")});
  JoinLines(doc);
  EXPECT_EQ(Texts(doc), (Strings{"┌──┬──┐", "│аб│вг│", "└──┴──┘", "текст"}));
}

TEST_F(Joining, EveryParagraphTypeKeepsAllText) {
  // Arbitrary units, hyphens at line ends and marks: nothing but blanks,
  // hyphens that were breaks and the '^' marks may change.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  const char16_t pool[] = {u'а', u'б',   u'Я',   u'x',   u'Q',   u'-', u' ', u'.',
                           u'1', 0x8001, 0x8011, 0x00A0, 0x2014, u'^', 0x1A, 0x00AD};
  for (int type = 0; type < 3; ++type) {
    for (int round = 0; round < 20; ++round) {
      SetUp();
      ConvertOptions.paragraphType = static_cast<ParagraphType>(type);
      std::vector<std::u16string> lines;
      for (int l = 0; l < 30; ++l) {
        std::u16string line;
        const int len = next() % 40;
        for (int i = 0; i < len; ++i)
          line += next() % 4 == 0 ? static_cast<char16_t>(next()) : pool[next() % std::size(pool)];
        if (next() % 2) line += u'-';
        lines.push_back(line);
      }
      auto essence = [](const std::u16string& s) {
        std::u16string e;
        for (char16_t c : s)
          if (!IsSpace(c) && c != u'-' && c != u'^' && c != 0x1A && c != 0 && c != u'\n') e += c;
        return e;
      };
      std::u16string before;
      for (const auto& l : lines) before += essence(l);
      Document doc = Read(lines);
      JoinLines(doc);
      std::u16string after;
      for (const auto& a : doc.paragraphs) after += essence(a.wideText);
      // Marks may move to the front of a paragraph; compare them apart.
      auto split = [](const std::u16string& s, bool marks) {
        std::u16string r;
        for (char16_t c : s)
          if (IsMark(c) == marks) r += c;
        return r;
      };
      EXPECT_EQ(split(after, false), split(before, false)) << "type " << type << " round " << round;
      EXPECT_EQ(split(after, true).size(), split(before, true).size());
    }
  }
}

// A hard-wrapped book, hyphenated as a typesetter would, converted by muldo
// comes back as its words.
TEST(JoiningEndToEnd, HardWrappedProseComesBackAsItsWords) {
  using namespace dehyphenation;
  Hyphenator hyphenator;
  ASSERT_TRUE(hyphenator.Loaded());
  const auto paragraphs = ReadParagraphs(TEST_CORPUS_DIR "/dostoevsky_belye_nochi.txt");
  ASSERT_GT(paragraphs.size(), 100u);
  const std::string muldo = TEST_BUILD_DIR "/muldo";
  const std::string path =
      (std::filesystem::temp_directory_path() / ("joining_wrapped_" + std::to_string(getpid()) + ".txt"))
          .string();

  const std::pair<int, Layout> variants[] = {{60, Layout::Indented}, {72, Layout::BlankLines}};
  for (const auto& [width, layout] : variants) {
    const WrappedText wrapped = HardWrap(paragraphs, width, layout, hyphenator);
    std::ofstream(path, std::ios::binary) << Utf8ToCp1251(wrapped.text);
    SeamScore score[2];
    for (int engine = 0; engine < 2; ++engine) {
      std::string converted;
      ASSERT_TRUE(Convert(muldo, path, engine == 0, {}, converted));
      std::vector<Miss> misses;
      score[engine] = Score(wrapped, converted, &misses);
      SCOPED_TRACE("width " + std::to_string(width) + (engine == 0 ? " with" : " without") + " the engine");
      // No word glued to its neighbour or split at a line end between words.
      EXPECT_EQ(score[engine].restored[0], score[engine].seams[0]);
      // No hyphen of a compound silently lost: it stays, or the seam is marked.
      for (const Miss& m : misses) {
        if (m.kind == SeamKind::OwnHyphen) {
          EXPECT_TRUE(m.found.find_first_of("-^") != std::string::npos) << m.expected << " -> " << m.found;
        }
      }
    }
    ASSERT_GT(score[0].HyphenSeams(), 200u);
    EXPECT_GE(score[0].HyphenRestored() * 100, score[0].HyphenSeams() * 97);
    EXPECT_GE(score[0].AllRestored() * 1000, score[0].AllSeams() * 993);
    EXPECT_GT(score[0].HyphenRestored(), score[1].HyphenRestored());
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace muldo
