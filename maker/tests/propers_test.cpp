// The proper-name search: which words it takes, the order and the letter
// case of the list, its reports, and the names of a corpus book.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cp1251_tables.h"
#include "core/dictionary.h"
#include "core/lang_text.h"
#include "core/text_processor.h"
#include "fixtures/cp1251/cp1251_text.h"

using namespace tovik;

namespace {

// Takes and returns UTF-8 so the tables below stay readable; W and U convert at the border,
// because the search itself runs on code-page-1251 blocks.
std::vector<std::string> Propers(const std::vector<std::string>& utf8Blocks) {
  TTextProcessor processor;
  for (const std::string& b : utf8Blocks) processor.Blocks.push_back(W(b));
  std::vector<std::string> out;
  for (const std::string& name : processor.FindPropers()) out.push_back(U(name));
  return out;
}

}  // namespace

TEST(FindPropers, CapitalisedWordsAfterALetterAndWhitespace) {
  struct Case {
    const char* name;
    std::vector<std::string> blocks;
    std::vector<std::string> expected;
  };
  // The empty string heads the expected list whenever there is at least one block, even if no name
  // was found. In "видел Ивана Петрова Сидорова" the first match runs from "л" to the end of
  // "Ивана", so no unused letter is left before "Петрова"; the next match starts at the last "а"
  // of "Петрова" and yields "Сидорова".
  const Case cases[] = {
      {"a sentence start is no name", {"Он сказал Иван. Потом ушёл."}, {"", "Иван"}},
      {"each match takes the letter before the next name",
       {"видел Ивана Петрова Сидорова"},
       {"", "Ивана", "Сидорова"}},
      {"one capital letter is no name, an abbreviation is", {"и Я пошёл в ООН"}, {"", "ООН"}},
      {"line ends are whitespace", {"сказал\r\n Иван"}, {"", "Иван"}},
      {"the first spelling stays", {"с Иваном и с ИВАНОМ и с иваном"}, {"", "Иваном"}},
      {"Russian order with Ё after Е, Latin and digits first",
       {"с Яковом и Борисом и с Ёжиком и с Ежовым и с Bob и с Т34 и в Alpha"},
       {"", "Alpha", "Bob", "Борисом", "Ежовым", "Ёжиком", "Т34", "Яковом"}},
      {"a name after a comma or a quotation mark is not taken", {"шёл, Иван и \"Пётр\""}, {""}},
      {"several blocks, one without names", {"и Пётр", "ничего", "и Павел"}, {"", "Павел", "Пётр"}},
      {"no blocks", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Propers(c.blocks), c.expected) << c.name;
}

TEST(FindPropers, ReportsItsStatusAndTheBlockItSearches) {
  TTextProcessor processor;
  processor.Blocks = {W("и Пётр"), W("и Павел"), W("и Иван")};
  std::vector<std::string> statuses;
  std::vector<std::pair<int, int>> steps;
  TProperSearchReport report;
  report.Status = [&](const std::string& text) { statuses.push_back(text); };
  report.Progress = [&](int block, int count) { steps.emplace_back(block, count); };
  // Three names plus the leading empty entry.
  EXPECT_EQ(processor.FindPropers(&report).size(), 4u);
  EXPECT_EQ(statuses, (std::vector<std::string>{GetLangText("FindingPropers"), GetLangText("FoundPropers")}));
  EXPECT_EQ(statuses[0], W("Поиск имён собственных..."));
  // Block -1 brackets the run before the first and after the last block; between them come
  // zero-based indexes, with the block count in every call.
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{-1, 3}, {0, 3}, {1, 3}, {2, 3}, {-1, 3}}));
}

TEST(FindPropers, NamesOfACorpusBookAreSortedWithoutCaseDuplicates) {
  std::ifstream in(std::string(TEST_CORPUS_DIR) + "/gogol_nos.txt", std::ios::binary);
  ASSERT_TRUE(in);
  std::string book((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The book in blocks of about 20000 bytes, cut at line ends.
  TTextProcessor processor;
  // The target encoding comes first, the source second.
  std::string text = Recode(book, "CP1251//TRANSLIT", "UTF-8");
  for (std::size_t start = 0; start < text.size();) {
    // The search starts 20000 bytes on, so a block may run longer, up to the next line end. The
    // line feed stays at the head of the following block, and end is always beyond start, so the
    // loop advances.
    std::size_t end = text.find('\n', std::min(text.size(), start + 20000));
    if (end == std::string::npos) end = text.size();
    processor.Blocks.push_back(text.substr(start, end - start));
    start = end;
  }
  const std::vector<std::string> names = processor.FindPropers();
  ASSERT_GT(names.size(), 10u);
  EXPECT_EQ(names[0], "");
  for (std::size_t i = 1; i < names.size(); ++i) {
    // Strictly less proves two things at once: the order, and that no two neighbours differ only
    // in case, since those would compare as 0.
    EXPECT_LT(Cp1251CompareText(names[i - 1], names[i]), 0) << U(names[i - 1]) << " / " << U(names[i]);
    EXPECT_GE(names[i].size(), 2u);
    EXPECT_EQ(Cp1251UpperChar(names[i][0]), names[i][0]) << U(names[i]);
  }
  auto has = [&](const char* name) { return std::find(names.begin(), names.end(), W(name)) != names.end(); };
  EXPECT_TRUE(has("Ковалев") || has("Ковалева"));
  EXPECT_TRUE(has("Петербурге"));
}

TEST(ProperNameList, InsertsSortedAndIgnoresCaseDuplicates) {
  std::vector<std::string> names;
  // Eight inputs leave five: "Елка" repeats "елка", "ЁЛКА" repeats "Ёлка" and "ABC" repeats "abc".
  // "Ель" follows "елка" because "ь" sorts after "к", and "Ёлка" comes last because Ё is a letter
  // of its own after Е.
  for (const char* n : {"Ёлка", "елка", "Елка", "ЁЛКА", "", "Ель", "abc", "ABC"}) AddProperName(names, W(n));
  std::vector<std::string> expected;
  for (const char* n : {"", "abc", "елка", "Ель", "Ёлка"}) expected.push_back(W(n));
  EXPECT_EQ(names, expected);
}
