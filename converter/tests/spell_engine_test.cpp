// Spelling engine, ctring, JoinPath and the registry lookup, with the real
// Hunspell library and Debian's dictionaries.
#include "spell_engine.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry.h"

namespace muldo {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = TEST_SOURCE_DIR "/converter/tests/fixtures/dictionaries/";

std::string Cp1251(const std::string& utf8) {
  iconv_t cd = iconv_open("CP1251", "UTF-8");
  std::string out(utf8.size() + 1, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// Every test starts from the defaults of the lookup layer.
class SpellEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v :
         {"MULDO_SPELL_ENGINE", "MULDO_SPELL_ENGINE_1049", "MULDO_SPELL_ENGINE_1033",
          "MULDO_SPELL_DICTIONARY_1049", "MULDO_SPELL_DICTIONARY_1033", "MULDO_CUSTOM_DICTIONARY"})
      unsetenv(v);
  }
  void TearDown() override {
    DestroySpellers();
    RussianHyphenCheck = 0;
    EnglishHyphenCheck = 0;
  }
  fs::path TempDir() {
    fs::path dir =
        fs::temp_directory_path() / ("muldo_spell_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    dirs_.push_back(dir);
    return dir;
  }
  ~SpellEnv() override {
    for (auto& d : dirs_) fs::remove_all(d);
  }
  std::vector<fs::path> dirs_;
};

// ---------------------------------------------------------------- ctring

TEST(Ctring, MakesCopiesAndChainsAppends) {
  ctring empty(nullptr);
  EXPECT_STREQ(empty.text, "");
  EXPECT_EQ(empty.len, 0u);
  EXPECT_STREQ(ctring(-42).text, "-42");

  ctring s("Spelling\\");
  s.Append(ctring(1049)).Append(ctring("\\Normal"));
  EXPECT_STREQ(s.text, "Spelling\\1049\\Normal");
  EXPECT_EQ(s.len, std::strlen(s.text));

  s.Append(s);  // appending itself doubles it
  EXPECT_STREQ(s.text, "Spelling\\1049\\NormalSpelling\\1049\\Normal");

  ctring t("old");
  t = s;
  s = ctring("x");
  EXPECT_STREQ(t.text, "Spelling\\1049\\NormalSpelling\\1049\\Normal");
  t = t;
  EXPECT_EQ(t.len, 40u);
}

// ---------------------------------------------------------------- JoinPath

TEST(JoinPath, PutsExactlyOneBackslashBetweenTheParts) {
  struct Case {
    const char* dir;
    const char* name;
    const char* expected;
  } cases[] = {
      {"Key\\", "\\Value", "Key\\Value"},
      {"Key", "Value", "Key\\Value"},
      {"Key\\", "Value", "Key\\Value"},
      {"Key", "\\Value", "Key\\Value"},
      {"Key", nullptr, "Key"},
      {"Key\\", nullptr, "Key\\"},
      {nullptr, "Value", "\\Value"},
      {"Key", "\\\\Value", "Key\\\\Value"},  // only one leading backslash is skipped
  };
  for (const Case& c : cases) {
    auto joined = JoinPath(c.dir, c.name);
    ASSERT_TRUE(joined) << c.expected;
    EXPECT_STREQ(joined.get(), c.expected);
  }
  EXPECT_FALSE(JoinPath(nullptr, nullptr));
}

// ---------------------------------------------------------------- registry

const char kRussianKey[] = "Software\\Microsoft\\Shared Tools\\Proofing Tools\\Spelling\\1049\\Normal";

TEST_F(SpellEnv, RegistryAnswersTheProofingToolsKeysWithDebianDefaults) {
  char out[256];
  EXPECT_STREQ(ReadRegistryString(RegistryRoot::LocalMachine, kRussianKey, "Engine", out, sizeof out),
               "libhunspell-1.7.so.0");
  EXPECT_STREQ(ReadRegistryString(RegistryRoot::LocalMachine, kRussianKey, "Dictionary", out, sizeof out),
               "/usr/share/hunspell/ru_RU");
  // Keys and value names compare without regard to case; the value may carry its own key part.
  EXPECT_STREQ(
      ReadRegistryString(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\Proofing Tools\\",
                         "Spelling\\1033\\Normal\\DICTIONARY", out, sizeof out),
      "/usr/share/hunspell/en_US");
  // No custom dictionary unless one is named.
  EXPECT_EQ(
      ReadRegistryString(RegistryRoot::LocalMachine, "Software\\Microsoft\\Shared Tools\\Proofing Tools\\",
                         "Custom Dictionaries\\1", out, sizeof out),
      nullptr);
  // Only the proofing tools of machine scope are known.
  EXPECT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, kRussianKey, "Engine", out, sizeof out), nullptr);
  EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine,
                               "Software\\Microsoft\\Shared Tools\\Proofing Tools\\Spelling\\1031\\Normal",
                               "Engine", out, sizeof out),
            nullptr);
}

TEST_F(SpellEnv, RegistryReadsNothingItCannotDeliverWhole) {
  char out[8];
  std::memset(out, 'z', sizeof out);
  EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, kRussianKey, "Engine", out, sizeof out), nullptr);
  EXPECT_EQ(out[0], 'z');  // nothing written
  EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, kRussianKey, "Engine", nullptr, 8), nullptr);
  EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, kRussianKey, "Engine", out, 0), nullptr);
  // A path without a backslash names no key.
  EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, nullptr, "Engine", out, sizeof out), nullptr);
  EXPECT_EQ(out[0], 'z');

  // A DWORD reads as its decimal text.
  RegistryValue five{RegistryType::Dword, std::string("\x05\x00\x00\x00", 4)};
  ASSERT_TRUE(FormatRegistryValue(five, out, sizeof out));
  EXPECT_STREQ(out, "5");
  RegistryValue big{RegistryType::Dword, std::string("\xFF\xFF\xFF\xFF", 4)};
  EXPECT_FALSE(FormatRegistryValue(big, out, 4));  // "4294967295" does not fit
  // A string of exactly the room with its NUL fits; one byte more does not.
  RegistryValue s{RegistryType::String, "1234567"};
  EXPECT_TRUE(FormatRegistryValue(s, out, 8));
  EXPECT_STREQ(out, "1234567");
  s.data = "12345678";
  EXPECT_FALSE(FormatRegistryValue(s, out, 8));
}

TEST_F(SpellEnv, EnvironmentOverridesEachValue) {
  char out[256];
  setenv("MULDO_SPELL_ENGINE", "/opt/engine.so", 1);
  setenv("MULDO_SPELL_ENGINE_1033", "/opt/english.so", 1);
  setenv("MULDO_SPELL_DICTIONARY_1049", "", 1);  // set but empty: absent
  setenv("MULDO_CUSTOM_DICTIONARY", "/home/u/words.txt", 1);
  EXPECT_STREQ(ReadRegistryString(RegistryRoot::LocalMachine, kRussianKey, "Engine", out, sizeof out),
               "/opt/engine.so");
  EXPECT_STREQ(ReadRegistryString(RegistryRoot::LocalMachine,
                                  "Software\\Microsoft\\Shared Tools\\Proofing Tools\\Spelling\\1033\\Normal",
                                  "Engine", out, sizeof out),
               "/opt/english.so");
  EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, kRussianKey, "Dictionary", out, sizeof out),
            nullptr);
  EXPECT_STREQ(
      ReadRegistryString(RegistryRoot::LocalMachine, "Software\\Microsoft\\Shared Tools\\Proofing Tools\\",
                         "Custom Dictionaries\\1", out, sizeof out),
      "/home/u/words.txt");
}

// ---------------------------------------------------------------- engine

TEST_F(SpellEnv, RealDictionariesPassTheSelfTest) {
  CreateSpellers();
  ASSERT_TRUE(RussianSpeller && EnglishSpeller);
  RunSpellSelfTest();
  EXPECT_EQ(RussianSpeller->state, 3);  // no custom dictionary named
  EXPECT_EQ(RussianSpeller->ready, 1);
  EXPECT_EQ(RussianSpeller->lcid, 1049);
  EXPECT_STREQ(RussianSpeller->enginePath.text, "libhunspell-1.7.so.0");
  EXPECT_STREQ(RussianSpeller->mainDictionaryPath.text, "/usr/share/hunspell/ru_RU");
  EXPECT_STREQ(RussianSpeller->userDictionaryPath.text, "");
  EXPECT_EQ(EnglishSpeller->state, 3);
  EXPECT_EQ(RussianHyphenCheck, 1);
  EXPECT_EQ(EnglishHyphenCheck, 1);
}

// A run loads a speller only when a word is first asked of it, and its
// self-test waits for the first seam that needs it, with the same outcome.
TEST_F(SpellEnv, SpellersLoadWhenFirstAsked) {
  struct Case {
    const char* name;
    const char* engine;  // MULDO_SPELL_ENGINE, null for the default
    bool passes;
  } cases[] = {{"installed", nullptr, true}, {"unavailable", "", false}};
  for (const Case& c : cases) {
    if (c.engine)
      setenv("MULDO_SPELL_ENGINE", c.engine, 1);
    else
      unsetenv("MULDO_SPELL_ENGINE");
    CreateSpellers();
    EXPECT_FALSE(RussianSpeller->Loaded()) << c.name;
    EXPECT_FALSE(EnglishSpeller->Loaded()) << c.name;
    EXPECT_STREQ(RussianSpeller->mainDictionaryPath.text, "/usr/share/hunspell/ru_RU") << c.name;
    ScheduleSpellSelfTest();
    EXPECT_EQ(RussianHyphenCheck, 0) << c.name;
    EXPECT_FALSE(RussianSpeller->Loaded()) << c.name;
    EXPECT_EQ(HyphenCheckOn(true), c.passes) << c.name;
    EXPECT_EQ(RussianHyphenCheck, c.passes ? 1 : 0) << c.name;
    EXPECT_TRUE(RussianSpeller->Loaded()) << c.name;
    EXPECT_FALSE(EnglishSpeller->Loaded()) << c.name;
    EXPECT_EQ(RussianSpeller->ready, c.passes ? 1 : 0) << c.name;
    EXPECT_EQ(HyphenCheckOn(false), c.passes) << c.name;
    EXPECT_EQ(EnglishHyphenCheck, c.passes ? 1 : 0) << c.name;
    EXPECT_TRUE(EnglishSpeller->Loaded()) << c.name;
    // A flag set by hand afterwards is not overwritten by the self-test.
    RussianHyphenCheck = 0;
    EXPECT_FALSE(HyphenCheckOn(true)) << c.name;
  }
}

// What reaches Hunspell is bounded: a word is asked once however often a
// seam brings it, and a run of letters longer than a word is never asked.
TEST_F(SpellEnv, RepeatedAndOverlongWordsAreNotAskedAgain) {
  SpellEngine ru(1049);
  ASSERT_EQ(ru.ready, 1);
  const std::string words[] = {Cp1251("воз-дух"), Cp1251("воздух"), Cp1251("чичи-кову"), Cp1251("чичикову")};
  uint16_t first[4];
  for (int i = 0; i < 4; ++i) first[i] = ru.Check(words[i].c_str());
  const std::size_t calls = ru.HunspellCalls();
  EXPECT_GT(calls, 0u);
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ru.Check(words[i].c_str()), first[i]) << i;
  EXPECT_EQ(ru.HunspellCalls(), calls);

  std::string longest(SpellEngine::kLongestCheckedWord, '\xE0');
  std::string overlong = longest + "\xE1";
  overlong[30] = '-';
  EXPECT_EQ(ru.Check(overlong.c_str()), 1);
  EXPECT_EQ(ru.HunspellCalls(), calls);
  ru.Check(longest.c_str());
  EXPECT_GT(ru.HunspellCalls(), calls);  // a word of the longest length is still judged

  // Letters that no dictionary word has side by side ("ъы") make no word:
  // nothing is looked up.
  const std::size_t before = ru.HunspellCalls();
  EXPECT_EQ(ru.Check(Cp1251("перевыъыпихнутостями").c_str()), 1);
  EXPECT_EQ(ru.Check(Cp1251("перевыъы-пихнутостями").c_str()), 1);
  EXPECT_EQ(ru.HunspellCalls(), before);
  const std::size_t afterImpossible = ru.HunspellCalls();
  EXPECT_EQ(ru.Check(Cp1251("перевыкипихнутостями").c_str()), 1);
  EXPECT_GT(ru.HunspellCalls() - afterImpossible, 2u);  // a possible run of letters is taken apart
}

TEST_F(SpellEnv, HyphenatedWordsAreJudgedAsWholeWords) {
  SpellEngine ru(1049);
  SpellEngine en(1033);
  struct Case {
    SpellEngine* speller;
    const char* word;
    bool correct;
  } cases[] = {
      {&ru, "кое-как", true},
      {&ru, "параграф", true},
      {&ru, "пара-граф", false},  // a broken word, though both halves are words
      {&ru, "при-ход", false},
      {&ru, "северо-западный", true},
      {&ru, "северо-запад-ный", false},
      {&ru, "какой-то", true},
      {&ru, "Параграф", true},
      {&ru, "ещё", true},
      {&ru, "пришёл", true},
      {&ru, "уксперт", false},
      {&en, "future", true},
      {&en, "fetere", false},
      {&en, "well-known", true},
      {&en, "in-side", false},
      // Older literary endings the dictionary holds only in today's form.
      {&ru, "заведенье", true},
      {&ru, "спросивши", true},
      {&ru, "радостию", true},
      {&ru, "заведенъе", false},
      {&ru, "раздавалися", true},
      {&ru, "наиспокойнейшим", true},
      // Prefixes are written solid, outside the few hyphenated words they form.
      {&ru, "перетревожилась", true},
      {&ru, "пере-тревожилась", false},
      {&ru, "по-чему", false},
      {&ru, "по-моему", true},
      {&ru, "по-русски", true},
      {&ru, "во-первых", true},
      {&ru, "из-за", true},
      {&ru, "изза", false},
      {&ru, "вот-вот", true},
      {&ru, "вотвот", false},
      {&en, "overcame", true},
      {&en, "spoke", true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.speller->Check(Cp1251(c.word).c_str()) == 0, c.correct) << c.word;
}

// Forms the dictionary leaves out but books are full of, each made from a
// word the dictionary knows; and the near misses that must stay wrong.
TEST_F(SpellEnv, RussianWordFormsAndNamesAreWords) {
  SpellEngine ru(1049);
  ASSERT_EQ(ru.ready, 1);
  struct Case {
    const char* word;
    bool correct;
  } cases[] = {
      // A stem the dictionary knows with another ending; a particle after a word.
      {"проникнуло", true},
      {"проникнулоы", false},
      {"он-де", true},
      {"сказал-де", true},
      {"пере-де", false},
      // Surnames, patronymics and villages, capitalised and in lower case after that.
      {"Прозорова", true},
      {"Самосвистовым", true},
      {"Загозианский", true},
      {"Пафнутьевич", true},
      {"Ростиславной", true},
      {"Иваныч", true},
      {"Захарьево", true},
      {"Чичикову", true},
      {"чичикову", false},
      {"ЧИЧИКОВУ", false},
      {"Ков", false},
      // Older spellings.
      {"противуположность", true},
      {"жизнию", true},
      {"осьмнадцатилетнего", true},
      {"обработывала", true},
      {"физиогномию", true},
      {"мильонами", true},
      {"фамилиарным", true},
      {"противуксперт", false},
      // Short forms and adverbs, comparatives and superlatives of known adjectives.
      {"неприветно", true},
      {"недвижны", true},
      {"поспешнее", true},
      {"убедительнейше", true},
      {"торжественнейший", true},
      {"укспертнее", false},
      // Reflexive forms of known verb forms.
      {"вспорхнешься", true},
      {"выкуривается", true},
      {"уксперться", false},
      // Compounds: a numeral, a linking vowel, "пол" and "само" in front of a word.
      {"девятипудового", true},
      {"звукосогласный", true},
      {"древнекняжеского", true},
      {"полгорсти", true},
      {"самонужнейшем", true},
      {"звукоуксперт", false},
      {"сошкольничал", false},
      // Passive participles and gerunds of known verbs.
      {"лелеянные", true},
      {"почувствовано", true},
      {"прибавя", true},
      {"ограничась", true},
      {"соображаяся", true},
      {"укспертованы", false},
      {"укспертя", false},
      // Nouns of quality and of state.
      {"замасленностью", true},
      {"отлогостями", true},
      {"асессорство", true},
      {"укспертностью", false},
      {"укспертство", false},
      // Plurals the dictionary lacks.
      {"свистами", true},
      {"брюхами", true},
      {"кладях", true},
      {"укспертами", false},
      // Diminutive and disparaging forms.
      {"французишке", true},
      {"смазливенькую", true},
      {"гвоздочками", true},
      {"уксперточками", false},
      // Hyphenated words whose parts are such forms.
      {"травяно-зеленый", true},
      {"просвещенья-то", true},
      {"Чепраков-полковник", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ru.Check(Cp1251(c.word).c_str()) == 0, c.correct) << c.word;
}

// Two pieces of a broken word that are words by chance do not make a
// hyphenated word; real hyphenated words stay correct.
TEST_F(SpellEnv, PiecesOfABrokenWordAreNotAHyphenatedWord) {
  SpellEngine ru(1049);
  ASSERT_EQ(ru.ready, 1);
  struct Case {
    const char* word;
    bool correct;
  } cases[] = {
      // A part of one or two letters.
      {"Ас-тлей", false},
      {"де-рев", false},
      {"си-бирке", false},
      {"вся-ку", false},
      {"я-то", true},
      {"да-с", true},
      {"Вот-на", true},
      {"ну-у", true},
      {"ох-хо-хо", true},
      {"ей-богу", true},
      {"мать-и-мачеха", true},
      // A surname broken in two words.
      {"Плюш-кину", false},
      {"Кошка-рев", false},
      {"Аким-простота", true},
      {"Иван-царевич", true},
      // Parts that only a comparative, a reflexive or a name before a particle would make words.
      {"положи-тельнее", false},
      {"перерезы-валась", false},
      {"Манилов-ка", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ru.Check(Cp1251(c.word).c_str()) == 0, c.correct) << c.word;
}

TEST_F(SpellEnv, EngineMadeUnavailableAcceptsEveryWord) {
  setenv("MULDO_SPELL_ENGINE", "", 1);
  CreateSpellers();
  EXPECT_EQ(RussianSpeller->state, 0);
  EXPECT_EQ(RussianSpeller->ready, 0);
  EXPECT_STREQ(RussianSpeller->enginePath.text, "");
  EXPECT_EQ(EnglishSpeller->state, 0);
  EXPECT_EQ(RussianSpeller->Check(Cp1251("уксперт").c_str()), 0);
  EXPECT_EQ(EnglishSpeller->Check("fetere"), 0);
  EXPECT_EQ(RussianSpeller->OpenUserDictionary((kFixtures + "user_words.txt").c_str()), -1);
  RunSpellSelfTest();
  EXPECT_EQ(RussianHyphenCheck, 0);
  EXPECT_EQ(EnglishHyphenCheck, 0);
}

TEST_F(SpellEnv, SetUpStopsAtTheStepThatFails) {
  struct Case {
    const char* engine;
    std::string dictionary;
    int state;
  } cases[] = {
      {"/nonexistent/libhunspell.so", "/usr/share/hunspell/ru_RU", 0},
      {"libm.so.6", "/usr/share/hunspell/ru_RU", 1},  // a library without the speller's calls
      {"libhunspell-1.7.so.0", "/nonexistent/ru_RU", 2},
      {"libhunspell-1.7.so.0", "", 2},
      {"libhunspell-1.7.so.0", kFixtures + "unknown_encoding", 2},
      {"libhunspell-1.7.so.0", "/usr/share/hunspell/ru_RU.dic", 3},  // the .dic path names it too
  };
  for (const Case& c : cases) {
    SpellEngine e(1049, nullptr, c.engine, c.dictionary.c_str());
    EXPECT_EQ(e.state, c.state) << c.engine << " " << c.dictionary;
    EXPECT_EQ(e.ready, c.state >= 3 ? 1 : 0);
    if (!e.ready) {
      EXPECT_EQ(e.Check(Cp1251("уксперт").c_str()), 0);
    }
  }
  SpellEngine none(0);
  EXPECT_EQ(none.state, 0);
  EXPECT_STREQ(none.enginePath.text, "");
  EXPECT_EQ(none.Check("anything"), 0);
}

TEST_F(SpellEnv, UserDictionaryAddsItsWords) {
  const std::string words = kFixtures + "user_words.txt";
  SpellEngine ru(1049, words.c_str());
  EXPECT_EQ(ru.state, 4);
  EXPECT_EQ(ru.userDictionaryOpen, 1);
  EXPECT_EQ(ru.Check(Cp1251("уксперт").c_str()), 0);
  EXPECT_EQ(ru.Check(Cp1251("Чичиков").c_str()), 0);

  // A user's word with letters side by side that no dictionary word has.
  const fs::path odd = TempDir() / "odd_words.txt";
  std::ofstream(odd) << "Къынзал\n";
  EXPECT_EQ(ru.Check(Cp1251("Къынзал").c_str()), 1);
  EXPECT_EQ(ru.OpenUserDictionary(odd.c_str()), 0);
  EXPECT_EQ(ru.Check(Cp1251("Къынзал").c_str()), 0);

  setenv("MULDO_CUSTOM_DICTIONARY", words.c_str(), 1);
  SpellEngine fromRegistry(1049);
  EXPECT_EQ(fromRegistry.state, 4);

  SpellEngine missing(1049, "/nonexistent/words.txt");
  EXPECT_EQ(missing.state, 3);
  EXPECT_EQ(missing.ready, 1);
  EXPECT_EQ(missing.userDictionaryOpen, 0);
  EXPECT_NE(missing.Check(Cp1251("уксперт").c_str()), 0);
  EXPECT_EQ(missing.Check(Cp1251("эксперт").c_str()), 0);
}

TEST_F(SpellEnv, DictionaryInAnotherEncodingGetsConvertedWords) {
  SpellEngine koi(1049, nullptr, nullptr, (kFixtures + "koi8r").c_str());
  ASSERT_EQ(koi.state, 3);
  EXPECT_EQ(koi.Check(Cp1251("эксперт").c_str()), 0);
  EXPECT_NE(koi.Check(Cp1251("уксперт").c_str()), 0);
  EXPECT_NE(koi.Check("future"), 0);
  // An English dictionary cannot hold Cyrillic letters: such a word is simply wrong.
  SpellEngine en(1033);
  EXPECT_NE(en.Check(Cp1251("эксперт").c_str()), 0);
}

TEST_F(SpellEnv, DamagedDictionariesNeitherCrashNorPass) {
  fs::path dir = TempDir();
  // Truncated copies of the real dictionary, cut inside a line.
  auto copyHead = [](const fs::path& from, const fs::path& to, std::size_t bytes) {
    std::ifstream in(from, std::ios::binary);
    std::string data(bytes, '\0');
    in.read(data.data(), bytes);
    data.resize(in.gcount());
    std::ofstream(to, std::ios::binary) << data;
  };
  copyHead("/usr/share/hunspell/ru_RU.aff", dir / "cut.aff", 3000);
  copyHead("/usr/share/hunspell/ru_RU.dic", dir / "cut.dic", 20001);
  // A UTF-8 word list under a header that claims KOI8-R.
  std::ofstream(dir / "mislabelled.aff") << "SET KOI8-R\n";
  std::ofstream(dir / "mislabelled.dic") << "2\nэксперт\nкот\n";
  // Empty files.
  std::ofstream(dir / "empty.aff");
  std::ofstream(dir / "empty.dic");

  for (const char* name : {"cut", "mislabelled", "empty"}) {
    SpellEngine e(1049, nullptr, nullptr, (dir / name).c_str());
    EXPECT_GE(e.state, 2) << name;
    e.Check(Cp1251("эксперт").c_str());
    if (e.ready) {
      EXPECT_NE(e.Check(Cp1251("уксперт").c_str()), 0) << name;
    }
  }
}

TEST_F(SpellEnv, WordsOfAnyBytesAreAnswered) {
  SpellEngine ru(1049);
  ASSERT_EQ(ru.ready, 1);
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_NE(ru.Check(all.c_str()), 0);
  EXPECT_NE(ru.Check("\x98"), 0);  // a byte that code page 1251 leaves unassigned
  std::string longWord(40000, '\xE0');
  EXPECT_NE(ru.Check(longWord.c_str()), 0);
  std::string vowels(40000, '\xEE');  // "о" everywhere: a linking vowel at every place
  EXPECT_NE(ru.Check(vowels.c_str()), 0);
  std::string parts;
  for (int i = 0; i < 5000; ++i) parts += "\xE7\xEE-";
  parts += "\xE7\xEE";
  EXPECT_NE(ru.Check(parts.c_str()), 0);
  std::string hyphens(5000, '-');
  ru.Check(hyphens.c_str());
  ru.Check("");
  ru.Check("-");
  EXPECT_EQ(ru.Check(nullptr), 0);
}

}  // namespace
}  // namespace muldo
