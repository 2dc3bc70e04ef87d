// Headings (detection, empty lines, centring) and plays (speaker names,
// letter-spacing, the ".pi" speaker list), on Documents built here and end to
// end through the built muldo.
#include "format/format_headings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "input/codepage.h"
#include "options.h"
#include "run_state.h"
#include "test_support.h"

namespace muldo {
namespace {

namespace fs = std::filesystem;

using testsupport::ConvertText;
using testsupport::ReadFile;
using testsupport::RussianWords;
using testsupport::WriteFile;
constexpr auto kSkip = testsupport::BadInput::kSkipByte;

std::string Dos(const std::u16string& text) { return UnicodeToCodePage(text, DOS); }

const std::string kNbsp = "\xFF";

Abzac Para(const std::u16string& text, int emptyBefore = 0) {
  Abzac a;
  a.narrowText = Dos(text);
  a.narrowLength = int(a.narrowText.size());
  a.emptyBefore = emptyBefore;
  return a;
}

class HeadingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultOptions(ConvertOptions);
    dir_ = testsupport::FreshTempDir("muldo_headings");
    InputPath = (dir_ / "play.txt").string();
  }
  void TearDown() override {
    SetDefaultOptions(ConvertOptions);
    InputPath.clear();
    fs::remove_all(dir_);
  }

  fs::path dir_;
};

// ---- Step 4: headings ----

TEST_F(HeadingsTest, SameHeadingFoldsCaseAndLookAlikesAndAllowsOneFullStop) {
  struct Case {
    std::u16string text, word;
    int allowStop, result;
  } cases[] = {
      {u"ПРОЛОГ", u"пролог", 0, 0},  {u"   Пролог", u"пролог", 0, 0},  // leading blanks skipped
      {u"Пролог.", u"пролог", 0, 1},                                   // the full stop only on request
      {u"Пролог.", u"пролог", 1, 0}, {u"Пролог..", u"пролог", 1, 1},
      {u"Пролог ", u"пролог", 1, 1},  // trailing blanks count
      {u"х Х x", u"x x x", 0, 0},     // Cyrillic and Latin x in either case
      {u"Глава", u"глава", 0, 0},    {u"Главы", u"глава", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameHeading(Dos(c.text).c_str(), Dos(c.word).c_str(), c.allowStop), c.result)
        << std::string(Dos(c.text));
  }
}

TEST_F(HeadingsTest, WhichParagraphsAreHeadings) {
  struct Case {
    std::u16string text;
    bool heading;
  } cases[] = {
      {u"Глава 1", true},
      {u"ГЛАВА ПЕРВАЯ", true},
      {u"Часть II", true},
      {u"Действие третье", true},
      {u"Акт 3", true},
      {u"Книга сорок", true},
      {u"Раздел двести", true},
      {u"Глава", true},
      {u"Глава двадцать первая", true},
      {u"Лекция 5.", true},
      {u"Приложение первое", true},
      {u"Глава первый", false},
      {u"Глава 1а", false},
      {u"Главная улица", false},
      {u"12", true},
      {u"12.", true},
      {u"XIV", true},
      {u"xiv.", true},
      {u"12а", false},
      {u"XIV век", false},
      {u"12..", false},
      {u".", false},
      {u"Пролог", true},
      {u"ПРОЛОГ.", true},
      {u"* * *", true},
      {u"* * *.", true},
      {u"x x x", true},
      {u"х х х", true},
      {u"Вместо эпилога", true},
      {u"Список использованной литературы", true},
      {u"NASA", true},
      {u"ВСТУПЛЕНИЕ АВТОРА", true},
      {u"А Б", false},
      {u"...", false},
      {u"", false},
      {u"Он вошёл в комнату и сел.", false},
  };
  for (const Case& c : cases) {
    Document doc;
    doc.paragraphs = {Para(u"Текст перед ним.", 1), Para(c.text, 1)};
    MarkHeadings(doc);
    EXPECT_EQ((doc.paragraphs[1].abzacFlags & ABZ_HEADING) != 0, c.heading) << std::string(Dos(c.text));
  }
}

TEST_F(HeadingsTest, FirstParagraphIsNeverAHeadingButACentredOneIs) {
  Document doc;
  doc.paragraphs = {Para(u"Глава 1"), Para(u"Обычный текст книги."), Para(u"Слово в центре.")};
  doc.paragraphs[2].alignment = ALIGN_CENTRE;  // centred by an RTF or HTML input
  MarkHeadings(doc);
  EXPECT_EQ(doc.paragraphs[0].abzacFlags & ABZ_HEADING, 0);
  EXPECT_EQ(doc.paragraphs[1].abzacFlags & ABZ_HEADING, 0);
  EXPECT_NE(doc.paragraphs[2].abzacFlags & ABZ_HEADING, 0);
}

TEST_F(HeadingsTest, HeadingsAreSetApartByEmptyLines) {
  Document doc;
  doc.paragraphs = {
      Para(u"Начало книги."),
      Para(u"Глава 1"),       // after text: two empty lines
      Para(u"Текст главы."),  // after a heading: one
      Para(u"Письмо гласило:"),
      Para(u"Глава 2"),   // after a colon: one
      Para(u"Часть II"),  // after a heading: none added
      Para(u"Еще текст."),
      Para(u"Глава 3", 3),  // has empty lines already: kept
      Para(u"", 0),         // an empty paragraph after a heading gets none
      Para(u"Глава 4"),     // after an empty paragraph: none
      Para(u"Последний абзац.", 2),
  };
  MarkHeadings(doc);
  std::vector<int> empty;
  for (const Abzac& a : doc.paragraphs) empty.push_back(a.emptyBefore);
  EXPECT_EQ(empty, (std::vector<int>{0, 2, 1, 0, 1, 0, 1, 3, 0, 0, 2}));
  for (const Abzac& a : doc.paragraphs) EXPECT_EQ(a.alignment, ALIGN_LEFT);  // no centring without c
}

TEST_F(HeadingsTest, OptionCCentresHeadingsAndShortIsolatedParagraphs) {
  ParseOptions("-c");
  ASSERT_TRUE(ConvertOptions.centreAlways);
  Document doc;
  doc.paragraphs = {
      Para(u"Начало книги."),
      Para(u"Глава 1"),            // heading: centred
      Para(u"Короткий абзац", 1),  // empty lines around it: centred
      Para(u"...", 1),             // no token: not centred
      Para(u"Длинный абзац", 1),   // the next one has no empty line before it
      Para(u"Текст сразу следом."),
      Para(u"Абзац " + std::u16string(70, u'а'), 1),  // not shorter than r - a
      Para(u"Конец", 1),                              // the last paragraph: not centred
  };
  MarkHeadings(doc);
  std::vector<int> align;
  for (const Abzac& a : doc.paragraphs) align.push_back(a.alignment);
  EXPECT_EQ(align, (std::vector<int>{0, 2, 2, 0, 0, 0, 0, 0}));
}

// ---- Step 5: plays ----

TEST_F(HeadingsTest, SpeakerNameOpensTheParagraph) {
  struct Case {
    std::u16string text;
    int words;
    std::u16string name;  // empty: no name
  } cases[] = {
      {u"ГАМЛЕТ. Быть или не быть", 1, u"ГАМЛЕТ"},
      {u"Гамлет (в сторону). Да.", 1, u""},  // the blank before '(' is the first blank
      {u"Гамлет (в сторону). Да.", 2, u"Гамлет"},
      {u"Гамлет, принц датский.", 2, u""},  // ',' before the '.'
      {u"Гамлет! Стой.", 2, u""},
      {u"Я. Нет.", 1, u""},      // one byte
      {u"гамлет. Да.", 1, u""},  // no capital first
      {u"Первый могильщик. Копай.", 2, u"Первый могильщик"},
      {u"Первый могильщик. Копай.", 1, u""},
      {u"Первый  могильщик. Копай.", 2, u""},  // two blanks: the second one is the X-th
      {u"Гамлет.. Да", 1, u"Гамлет"},
      {u"Гамлет\u00A0. Да", 1, u"Гамлет"},  // a non-breaking space before the stop is dropped
      {u"Гамлет", 1, u""},                  // no '.' or '('
      {u"Тот, кто. Да", 3, u""},
  };
  for (const Case& c : cases) {
    const Abzac a = Para(c.text);
    const int len = FindSpeakerName(a, c.words);
    EXPECT_EQ(a.narrowText.substr(0, size_t(len)), Dos(c.name))
        << std::string(Dos(c.text)) << " zp" << c.words;
  }
}

TEST_F(HeadingsTest, LetterSpacingPutsNonBreakingSpacesBetweenLetters) {
  EXPECT_EQ(LetterSpaceName(Dos(u"ГАМЛЕТ")), Dos(u"Г") + kNbsp + Dos(u"А") + kNbsp + Dos(u"М") + kNbsp +
                                                 Dos(u"Л") + kNbsp + Dos(u"Е") + kNbsp + Dos(u"Т"));
  EXPECT_EQ(LetterSpaceName(Dos(u"Яг Ка")),
            Dos(u"Я") + kNbsp + Dos(u"г") + kNbsp + " " + Dos(u"К") + kNbsp + Dos(u"а"));
  // Digits and hyphens get nothing before them, nor does a letter after them.
  EXPECT_EQ(LetterSpaceName(Dos(u"Ab-c2d")), "A" + kNbsp + "b-c2d");
}

TEST_F(HeadingsTest, RepeatedSpeakersAreSpacedAndListedBesideTheInput) {
  ConvertOptions.playSpacing = 2;
  Document doc;
  doc.paragraphs = {
      Para(u"ГАМЛЕТ. Быть или не быть"),
      Para(u"Офелия (в сторону). Принц!"),
      Para(u"ГАМЛЕТ. Что?"),
      Para(u"Входит Гамлет."),  // stage directions, never counted
      Para(u"Входит Гамлет."),
      Para(u"Офелия уходит."),
      Para(u"Офелия уходит."),
      Para(u"У окна."),
      Para(u"У окна."),
      Para(u"Полоний. Ах."),  // met once: not spaced
      Para(u"Офелия. Прощайте."),
  };
  const std::vector<DeLi> speakers = SpacePlaySpeakers(doc);
  ASSERT_EQ(speakers.size(), 3u);
  EXPECT_EQ(speakers[0].speakerName, Dos(u"ГАМЛЕТ"));
  EXPECT_EQ(speakers[0].speakerCount, 2);
  EXPECT_EQ(speakers[1].speakerName, Dos(u"Офелия"));
  EXPECT_EQ(speakers[1].speakerCount, 2);
  EXPECT_EQ(speakers[2].speakerName, Dos(u"Полоний"));
  EXPECT_EQ(speakers[2].speakerCount, 1);

  const std::string hamlet = LetterSpaceName(Dos(u"ГАМЛЕТ"));
  const std::string ophelia = LetterSpaceName(Dos(u"Офелия"));
  EXPECT_EQ(doc.paragraphs[0].narrowText, hamlet + Dos(u". Быть или не быть"));
  EXPECT_EQ(doc.paragraphs[1].narrowText, ophelia + Dos(u" (в сторону). Принц!"));
  EXPECT_EQ(doc.paragraphs[2].narrowText, hamlet + Dos(u". Что?"));
  EXPECT_EQ(doc.paragraphs[3].narrowText, Dos(u"Входит Гамлет."));
  EXPECT_EQ(doc.paragraphs[9].narrowText, Dos(u"Полоний. Ах."));
  for (const Abzac& a : doc.paragraphs) EXPECT_EQ(a.narrowLength, int(a.narrowText.size()));

  // The list is in the output code page (cp866 by default), lines end in CR LF.
  EXPECT_EQ(ReadFile(dir_ / "play.pi"),
            "2\t" + hamlet + "\r\n2\t" + ophelia + "\r\n\r\n1\t" + Dos(u"Полоний") + "\r\n");

  // In another output code page; an existing list is replaced.
  ConvertOptions.outputCodePage = WIN;
  doc.paragraphs = {Para(u"Яго. Да."), Para(u"Яго. Нет.")};
  SpacePlaySpeakers(doc);
  EXPECT_EQ(ReadFile(dir_ / "play.pi"), "2\t\xDF\xA0\xE3\xA0\xEE\r\n\r\n");
}

TEST_F(HeadingsTest, SpeakerListIsWrittenEvenWhenEmptyAndNeverOverTheInput) {
  ConvertOptions.playSpacing = 1;
  Document doc;
  doc.paragraphs = {Para(u"Просто текст без имён.")};
  SpacePlaySpeakers(doc);
  EXPECT_EQ(ReadFile(dir_ / "play.pi"), "\r\n");

  EXPECT_EQ(SpeakerListPath("/a/b.txt"), "/a/b.pi");
  EXPECT_EQ(SpeakerListPath("/a.d/book"), "/a.d/book.pi");
  EXPECT_EQ(SpeakerListPath("/a/.hidden"), "/a/.hidden.pi");
  EXPECT_EQ(SpeakerListPath("b.tar.txt"), "b.tar.pi");

  // An input that is itself named ".pi" keeps its content.
  InputPath = (dir_ / "scene.pi").string();
  WriteFile(InputPath, "the input");
  doc.paragraphs = {Para(u"Яго. Да."), Para(u"Яго. Нет.")};
  SpacePlaySpeakers(doc);
  EXPECT_EQ(ReadFile(InputPath), "the input");
  EXPECT_EQ(doc.paragraphs[0].narrowText, LetterSpaceName(Dos(u"Яго")) + Dos(u". Да."));

  // A list that cannot be created is skipped; the spacing still happens.
  InputPath = (dir_ / "missing" / "play.txt").string();
  doc.paragraphs = {Para(u"Яго. Да."), Para(u"Яго. Нет.")};
  SpacePlaySpeakers(doc);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_EQ(doc.paragraphs[1].narrowText, LetterSpaceName(Dos(u"Яго")) + Dos(u". Нет."));
}

TEST_F(HeadingsTest, AVeryLongNameIsSpacedWhole) {
  ConvertOptions.playSpacing = 1;
  const std::u16string longName(20000, u'Ж');
  Document doc;
  doc.paragraphs = {Para(longName + u". Да."), Para(longName + u". Нет.")};
  SpacePlaySpeakers(doc);
  EXPECT_EQ(doc.paragraphs[0].narrowText.size(), 39999u + 5u);
  EXPECT_EQ(doc.paragraphs[0].narrowLength, 39999 + 5);
  EXPECT_EQ(doc.paragraphs[0].narrowText.substr(39999), Dos(u". Да."));
}

// ---- End to end: the built muldo on small books ----

// Runs the built muldo with args (no shell) in dir and returns its standard output.
std::string RunMuldo(const std::vector<std::string>& args, const std::string& dir) {
  return testsupport::RunMuldo(args, testsupport::InheritedUtf8RunIn(dir)).out;
}

// The lines of text as std::getline reads them.
std::vector<std::string> Lines(const std::string& text) {
  return testsupport::SplitLines(text, testsupport::FinalLine::kOnlyIfNotEmpty);
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

class HeadingsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(TEST_BUILD_DIR "/muldo"));
    dir_ = testsupport::FreshTempDir("muldo_headings_e2e");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A UTF-8 file given in code page 1251 under dir_.
  std::string Put(const std::string& name, const std::string& utf8) {
    WriteFile(dir_ / name, ConvertText(utf8, "CP1251", "UTF-8", kSkip));
    return (dir_ / name).string();
  }
  std::string Fixture(const std::string& name) {
    return Put(name, ReadFile(fs::path(TEST_SOURCE_DIR) / "converter/tests/fixtures/headings" / name));
  }
  // The muldo console output as UTF-8 lines (output code page 1251).
  std::vector<std::string> Run(const std::vector<std::string>& args) {
    return Lines(ConvertText(RunMuldo(args, dir_.string()), "UTF-8", "CP1251", kSkip));
  }
  static int Find(const std::vector<std::string>& lines, const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (Trim(lines[i]) == text) return int(i);
    }
    return -1;
  }

  fs::path dir_;
};

TEST_F(HeadingsEndToEnd, ChapterHeadingsStandApartAndCentreWithOptionC) {
  const std::string path = Fixture("book.txt");
  const std::vector<std::string> lines = Run({"-ZN", "-oWwC", path});
  const int ch1 = Find(lines, "Глава 1"), ch2 = Find(lines, "ГЛАВА ВТОРАЯ");
  const int part = Find(lines, "Часть II"), ch21 = Find(lines, "Глава двадцать первая");
  ASSERT_GT(ch1, 2);
  ASSERT_GT(ch2, 2);
  ASSERT_GT(part, 2);
  // Two empty lines after text, one after a colon, none between two headings,
  // one after every heading.
  EXPECT_EQ(lines[ch1 - 1], "");
  EXPECT_EQ(lines[ch1 - 2], "");
  EXPECT_NE(lines[ch1 - 3], "");
  EXPECT_EQ(lines[ch1 + 1], "");
  EXPECT_EQ(lines[ch2 - 1], "");
  EXPECT_NE(lines[ch2 - 2], "");
  EXPECT_EQ(lines[part - 1], "");
  EXPECT_EQ(lines[part - 2], "");
  EXPECT_EQ(ch21, part + 1);
  EXPECT_EQ(lines[ch21 + 1], "");
  EXPECT_NE(lines[ch21 + 2], "");

  // Option c centres the headings and the short paragraph between empty lines.
  const std::vector<std::string> centred = Run({"-ZN", "-oWwCc", path});
  for (const char* text : {"Глава 1", "Часть II", "Конец"}) {
    const int i = Find(centred, text);
    ASSERT_GT(i, 0) << text;
    const std::u16string wide = [&] {
      const std::string le = ConvertText(text, "UTF-16LE", "UTF-8", kSkip);
      return std::u16string(reinterpret_cast<const char16_t*>(le.data()), le.size() / 2);
    }();
    EXPECT_EQ(centred[i].find_first_not_of(' '), (76 - wide.size()) / 2) << text;
  }

  // With c- nothing is set apart: the heading follows its text directly.
  const std::vector<std::string> plain = Run({"-ZN", "-oWwCc-", path});
  const int p1 = Find(plain, "Глава 1");
  ASSERT_GT(p1, 0);
  EXPECT_NE(plain[p1 - 1], "");
  EXPECT_NE(plain[p1 + 1], "");
}

TEST_F(HeadingsEndToEnd, TovikConsoleLayoutHoldsWithHeadings) {
  const std::string path = Fixture("book.txt");
  // The banner and status lines are in the terminal's UTF-8, the text in cp1251.
  const std::vector<std::string> lines =
      Lines(RunMuldo({"-oWr55wCzbzgzi", path, ">", "null"}, dir_.string()));
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(59, '-'));
  EXPECT_EQ(lines[5], std::string(59, '-'));
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "Преобразование " + path + " [TXT] <W>...");
  EXPECT_EQ(lines[8], std::string(55, '_'));
  EXPECT_EQ(lines[9], "");
  EXPECT_NE(lines[10], "");  // the first paragraph is never a heading
  EXPECT_EQ(lines[lines.size() - 2], std::string(55, '_'));
  EXPECT_EQ(lines.back(), "");
  const int ch1 = Find(lines, ConvertText("Глава 1", "CP1251", "UTF-8", kSkip));
  ASSERT_GT(ch1, 10);
  EXPECT_EQ(lines[ch1 - 1], "");
  EXPECT_EQ(lines[ch1 - 2], "");
  EXPECT_EQ(lines[ch1 + 1], "");
  for (size_t i = 10; i < lines.size(); ++i) EXPECT_LE(lines[i].size(), 55u) << i;
}

TEST_F(HeadingsEndToEnd, PlaySpeakersAreLetterSpacedAndListed) {
  const std::string path = Fixture("play.txt");
  const std::string out = RunMuldo({"-ZN", "-oWwCzp2", path}, dir_.string());
  const auto W = [](const char* utf8) { return ConvertText(utf8, "CP1251", "UTF-8", kSkip); };
  const std::string olga = W("О\u00A0л\u00A0ь\u00A0г\u00A0а");
  const std::string chebutykinWin = DosTextToCodePage(LetterSpaceName(Dos(u"Чебутыкин")), WIN);
  const std::string irinaWin = DosTextToCodePage(LetterSpaceName(Dos(u"Ирина")), WIN);
  EXPECT_NE(out.find(olga + W(". Отец умер")), std::string::npos);
  EXPECT_NE(out.find(chebutykinWin + W(" (в дверях). Черта")), std::string::npos);
  EXPECT_NE(out.find(irinaWin + W(". Зачем")), std::string::npos);
  EXPECT_NE(out.find(W("Первый могильщик. Копай")), std::string::npos);  // met once
  EXPECT_NE(out.find(W("Входит Чебутыкин.")), std::string::npos);        // stage direction
  EXPECT_NE(out.find(W("Маша уходит.")), std::string::npos);

  EXPECT_EQ(ReadFile(dir_ / "play.pi"), "2\t" + olga + "\r\n2\t" + irinaWin + "\r\n2\t" + chebutykinWin +
                                            "\r\n\r\n1\t" + W("Первый могильщик") + "\r\n");
}

TEST_F(HeadingsEndToEnd, RealPlaysKeepEveryWordAndListTheirSpeakers) {
  struct Play {
    const char* file;
    const char* speaker;  // a speaker met many times
  } plays[] = {{"chekhov_tri_sestry.txt", "Ольга"}, {"pushkin_boris_godunov.txt", nullptr}};
  for (const Play& p : plays) {
    SCOPED_TRACE(p.file);
    const std::string utf8 = ReadFile(fs::path(TEST_CORPUS_DIR) / p.file);
    const std::string path = Put("book.txt", utf8);
    std::string spaced = RunMuldo({"-ZN", "-oWwCzp2", path}, dir_.string());
    std::string plain = RunMuldo({"-ZN", "-oWwC", path}, dir_.string());
    ASSERT_GT(spaced.size(), 10000u);
    // Apart from the spacing, the text is the one without zp, word for word
    // (non-breaking spaces taken out of both: Pushkin spaces names with them himself).
    std::erase(spaced, '\xA0');
    std::erase(plain, '\xA0');
    const std::vector<std::u16string> words = RussianWords(ConvertText(spaced, "UTF-8", "CP1251", kSkip));
    EXPECT_GT(words.size(), 10000u);
    EXPECT_EQ(words, RussianWords(ConvertText(plain, "UTF-8", "CP1251", kSkip)));

    const std::string list = ConvertText(ReadFile(dir_ / "book.pi"), "UTF-8", "CP1251", kSkip);
    ASSERT_NE(list.find("\r\n\r\n"), std::string::npos);
    if (p.speaker) {
      // Ольга opens well over fifty speeches; her spaced name heads a line of the first section.
      std::string spaced;
      const std::string le = ConvertText(p.speaker, "UTF-16LE", "UTF-8", kSkip);
      for (size_t i = 0; i < le.size(); i += 2) {
        if (i) spaced += "\u00A0";
        spaced += ConvertText(le.substr(i, 2), "UTF-8", "UTF-16LE", kSkip);
      }
      const size_t at = list.find("\t" + spaced + "\r\n");
      ASSERT_NE(at, std::string::npos);
      EXPECT_LT(at, list.find("\r\n\r\n"));
      const size_t lineStart = list.rfind('\n', at) == std::string::npos ? 0 : list.rfind('\n', at) + 1;
      EXPECT_GT(std::stoi(list.substr(lineStart, at - lineStart)), 50);
    }
  }
}

}  // namespace
}  // namespace muldo
