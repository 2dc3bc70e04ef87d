// The pronunciation dictionary: the file (line ends, empty entries, "="
// entries, a missing file, a failed write) and the search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "core/regexpr.h"
#include "fixtures/t4/cp1251_text.h"

namespace {

const std::string kFixtures = std::string(TEST_SOURCE_DIR) + "/maker/tests/fixtures/t4/";

std::vector<std::string> Cp(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& s : utf8) out.push_back(W(s));
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DictionaryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tovik_dic_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

}  // namespace

TEST(DictionaryEntry, TextAndPronunciationSplitAtTheFirstEquals) {
  EXPECT_EQ(DictionaryEntryText(W("кот=кит")), W("кот"));
  EXPECT_EQ(DictionaryEntryPronunciation(W("кот=кит")), W("кит"));
  EXPECT_EQ(DictionaryEntryText("a=b=c"), "a");
  EXPECT_EQ(DictionaryEntryPronunciation("a=b=c"), "b=c");
  EXPECT_EQ(DictionaryEntryText("abc"), "");
  EXPECT_EQ(DictionaryEntryPronunciation("abc"), "abc");
  EXPECT_EQ(DictionaryEntryText("="), "");
  EXPECT_EQ(DictionaryEntryPronunciation("="), "");
}

TEST_F(DictionaryFile, LinesEndAtCrLfLfOrCr) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"CR LF", "a=1\r\nb=2\r\n", {"a=1", "b=2"}},
      {"no final line end", "a=1\r\nb=2", {"a=1", "b=2"}},
      {"LF", "a=1\nb=2\n", {"a=1", "b=2"}},
      {"CR", "a=1\rb=2\r", {"a=1", "b=2"}},
      {"mixed, empty lines kept", "a=1\r\n\nb=2\r\r\nc", {"a=1", "", "b=2", "", "c"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"empty file", "", {}},
      {"one empty line", "\r\n", {""}},
  };
  for (const Case& c : cases) {
    {
      std::ofstream out(Path("Tovik.dic"), std::ios::binary | std::ios::trunc);
      out << c.bytes;
    }
    std::vector<std::string> entries{"old"};
    ASSERT_TRUE(LoadDictionaryFile(Path("Tovik.dic"), entries)) << c.name;
    EXPECT_EQ(entries, c.entries) << c.name;
  }
}

TEST_F(DictionaryFile, LfAndCrOnlyFilesAreWrittenBackWithCrLf) {
  std::vector<std::string> entries;
  ASSERT_TRUE(LoadDictionaryFile(kFixtures + "lf_only.dic", entries));
  EXPECT_EQ(entries, Cp({"кот=кит", "", "мо+локо=мол>око", "=", "без знака"}));
  RemoveEmptyDictionaryEntries(entries);
  SaveDictionaryFile(Path("Tovik.dic"), entries);
  EXPECT_EQ(ReadFile(Path("Tovik.dic")), W("кот=кит\r\n\r\nмо+локо=мол>око\r\nбез знака\r\n"));

  ASSERT_TRUE(LoadDictionaryFile(kFixtures + "cr_only.dic", entries));
  EXPECT_EQ(entries, Cp({"кот=кит", "молоко=мол>око", ""}));
  SaveDictionaryFile(Path("Tovik.dic"), entries);
  EXPECT_EQ(ReadFile(Path("Tovik.dic")), W("кот=кит\r\nмолоко=мол>око\r\n\r\n"));
}

TEST_F(DictionaryFile, EntriesThatAreExactlyEqualsAreDroppedOnSave) {
  std::vector<std::string> entries = Cp({"кот=кит", "=", "=", "пёс=пёсик", "==", " =", "="});
  RemoveEmptyDictionaryEntries(entries);
  EXPECT_EQ(entries, Cp({"кот=кит", "пёс=пёсик", "==", " ="}));
  SaveDictionaryFile(Path("Tovik.dic"), entries);
  EXPECT_EQ(ReadFile(Path("Tovik.dic")), W("кот=кит\r\nпёс=пёсик\r\n==\r\n =\r\n"));
  SaveDictionaryFile(Path("Tovik.dic"), {});
  EXPECT_EQ(ReadFile(Path("Tovik.dic")), "");
}

TEST_F(DictionaryFile, AMissingFileLeavesTheListAsItWas) {
  std::vector<std::string> entries{"a=b"};
  EXPECT_FALSE(LoadDictionaryFile(Path("none.dic"), entries));
  EXPECT_FALSE(LoadDictionaryFile(dir_.string(), entries));  // a folder
  EXPECT_EQ(entries, std::vector<std::string>{"a=b"});
}

TEST_F(DictionaryFile, AFileThatCannotBeCreatedRaisesAnError) {
  EXPECT_THROW(SaveDictionaryFile(Path("no/such/folder/Tovik.dic"), {"a=b"}), std::runtime_error);
  EXPECT_THROW(SaveDictionaryFile(dir_.string(), {"a=b"}), std::runtime_error);
}

TEST(DictionarySearch, FindsTheLastEntryWhoseTextOccursInTheWord) {
  const std::vector<std::string> entries =
      Cp({"пёс=пёсик", "кот=кит", "без знака", "", "=", "КОТ=кот", "*=звезда", " \t=пусто",
          "мо+локо=мол>око", "ко*т*=кот", "(ёж|уж)=змея", "[а-я]ма=мама", "т.к.=так как"});
  struct Case {
    const char* word;
    int expected;
  };
  const Case cases[] = {
      {"котёнок", 9},    // "ко*т*" without its stars is кот, and it comes last
      {"ко", -1},        // the entry must occur in the word, not the other way round
      {"ПЁСИК", 0},      // letter case is ignored
      {"молоко", 8},     // "+" is left out of the expression
      {"ёжик", 10},      // the text is an expression
      {"УЖИН", 10},
      {"зима", 11},
      {"текст", 12},     // "." is any character
      {"", -1},          // empty and blank texts are never searched
      {"собака", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindInDictionary(entries, W(c.word), false), c.expected) << c.word;
}

TEST(DictionarySearch, ExactSearchComparesTheTextWithoutStarsAndPluses) {
  const std::vector<std::string> entries =
      Cp({"Иван=Иван", "иван=ива>н", "мо+локо=мол>око", "без знака", "Пётр=Пётр"});
  EXPECT_EQ(FindInDictionary(entries, W("Иван"), true), 0);
  EXPECT_EQ(FindInDictionary(entries, W("иван"), true), 1);
  EXPECT_EQ(FindInDictionary(entries, W("ИВАН"), true), -1);
  EXPECT_EQ(FindInDictionary(entries, W("молоко"), true), 2);
  EXPECT_EQ(FindInDictionary(entries, W("Пётр"), true), 4);
  EXPECT_EQ(FindInDictionary(entries, "", true), 3);  // an entry without "=" has an empty text
  EXPECT_EQ(FindInDictionary({}, "x", true), -1);
}

TEST(DictionarySearch, ATextThatIsNoValidExpressionRaisesTheEngineError) {
  for (const char* key : {"[кот=кит", "кот)=кит", "(кот=кит", "\\=x", "a{3,1}=x"}) {
    EXPECT_THROW(FindInDictionary(Cp({"пёс=пёсик", key}), W("котёнок"), false), ERegExpr) << key;
    // The exact search reads no expression.
    EXPECT_EQ(FindInDictionary(Cp({key}), W("котёнок"), true), -1) << key;
  }
}
