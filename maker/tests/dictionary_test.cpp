// The pronunciation dictionary: the file (line ends, empty entries, "="
// entries, a missing file, a failed write) and the search.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/dictionary.h"
#include "core/lang_text.h"
#include "core/regexpr.h"
#include "core/text_processor.h"
#include "fixtures/cp1251/cp1251_text.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "ui/form_main.h"
#include "test_support.h"

using namespace tovik;

namespace {

const std::string kFixtures = std::string(TEST_SOURCE_DIR) + "/maker/tests/fixtures/cp1251/";

// Runs a whole list of literals through W, in order, so that expected entries can be compared with
// loaded ones in a single check.
std::vector<std::string> Cp(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& s : utf8) out.push_back(W(s));
  return out;
}

using tovik_test::ReadFile;

// Gives each test an empty folder and deletes it afterwards. TearDown also runs after a failed
// ASSERT, so an aborted test leaves no files for the next one to read.
class DictionaryFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = tovik_test::FreshTestFolder("tovik_dic_", "_"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Only builds the name. Nothing is created on disk, which is why the same helper also serves for
  // a file that must not exist.
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

}  // namespace

// An entry has no escape for "=": the first one ends the text and later ones belong to the
// pronunciation, so "a=b=c" gives "a" and "b=c". Without any "=" the whole entry counts as
// pronunciation and the text is empty. The search and the panel tests below depend on this.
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
  // A line end closes an entry; it does not separate two. So "\r\n" holds one empty entry, while
  // an empty file holds none. In the mixed case CR LF closes "a=1", the lone LF closes an empty
  // entry, the first CR closes "b=2", the next CR LF closes another empty entry, and "c" counts
  // although nothing closes it.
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
      // Binary mode keeps the line ends byte for byte on each platform, and trunc drops the bytes
      // of the previous case. The inner block closes the stream, so the data is on disk before the
      // loader opens the file.
      std::ofstream out(Path("Tovik.dic"), std::ios::binary | std::ios::trunc);
      out << c.bytes;
    }
    // The leftover entry shows that a successful load replaces the list; if it appended, "old"
    // would come first in the comparison.
    std::vector<std::string> entries{"old"};
    ASSERT_TRUE(LoadDictionaryFile(Path("Tovik.dic"), entries)) << c.name;
    EXPECT_EQ(entries, c.entries) << c.name;
  }
}

TEST_F(DictionaryFile, LfAndCrOnlyFilesAreWrittenBackWithCrLf) {
  std::vector<std::string> entries;
  ASSERT_TRUE(LoadDictionaryFile(kFixtures + "lf_only.dic", entries));
  // Loading filters nothing: the empty entry and "=" both arrive in the list. Dropping entries is
  // a separate step that the caller takes before saving.
  EXPECT_EQ(entries, Cp({"кот=кит", "", "мо+локо=мол>око", "=", "без знака"}));
  // Removes the entry "=" but not the entry without any characters, which is then written as a
  // bare CR LF.
  RemoveEmptyDictionaryEntries(entries);
  SaveDictionaryFile(Path("Tovik.dic"), entries);
  EXPECT_EQ(ReadFile(Path("Tovik.dic")), W("кот=кит\r\n\r\nмо+локо=мол>око\r\nбез знака\r\n"));

  ASSERT_TRUE(LoadDictionaryFile(kFixtures + "cr_only.dic", entries));
  EXPECT_EQ(entries, Cp({"кот=кит", "молоко=мол>око", ""}));
  // The new content is shorter than what the first half of the test wrote to the same file, so the
  // comparison also shows that a save leaves no tail of the old bytes.
  SaveDictionaryFile(Path("Tovik.dic"), entries);
  EXPECT_EQ(ReadFile(Path("Tovik.dic")), W("кот=кит\r\nмолоко=мол>око\r\n\r\n"));
}

TEST_F(DictionaryFile, EntriesThatAreExactlyEqualsAreDroppedOnSave) {
  // The two adjacent "=" entries catch a removal loop that skips an element after erasing one.
  // "==" and " =" must survive, because the whole entry has to equal "=".
  std::vector<std::string> entries = Cp({"кот=кит", "=", "=", "пёс=пёсик", "==", " =", "="});
  RemoveEmptyDictionaryEntries(entries);
  EXPECT_EQ(entries, Cp({"кот=кит", "пёс=пёсик", "==", " ="}));
  SaveDictionaryFile(Path("Tovik.dic"), entries);
  EXPECT_EQ(ReadFile(Path("Tovik.dic")), W("кот=кит\r\nпёс=пёсик\r\n==\r\n =\r\n"));
  // Saving an empty list still writes: it cuts the existing file down to zero bytes instead of
  // leaving the former entries there.
  SaveDictionaryFile(Path("Tovik.dic"), {});
  EXPECT_EQ(ReadFile(Path("Tovik.dic")), "");
}

TEST_F(DictionaryFile, AMissingFileLeavesTheListAsItWas) {
  std::vector<std::string> entries{"a=b"};
  EXPECT_FALSE(LoadDictionaryFile(Path("none.dic"), entries));
  EXPECT_FALSE(LoadDictionaryFile(dir_.string(), entries));  // a folder
  ASSERT_EQ(::mkfifo(Path("pipe.dic").c_str(), 0600), 0);
  EXPECT_FALSE(LoadDictionaryFile(Path("pipe.dic"), entries));  // no writer: no wait for one
  EXPECT_EQ(entries, std::vector<std::string>{"a=b"});
}

TEST_F(DictionaryFile, AFileThatCannotBeCreatedRaisesAnError) {
  // Missing parent folders are not created on the way. The second check uses a folder as the file
  // name, which cannot be opened for writing either.
  EXPECT_THROW(SaveDictionaryFile(Path("no/such/folder/Tovik.dic"), {"a=b"}), std::runtime_error);
  EXPECT_THROW(SaveDictionaryFile(dir_.string(), {"a=b"}), std::runtime_error);
}

TEST_F(DictionaryFile, ASaveThatFailsHalfwayLeavesTheOldFile) {
  const std::string before = W("кот=кит\r\n");
  tovik_test::WriteFile(Path("Tovik.dic"), before);
  {
    tovik_test::FileSizeLimit fullDisk(16);  // a full disk
    EXPECT_THROW(SaveDictionaryFile(Path("Tovik.dic"), Cp({"кот=кит", "молоко=мол>око", "пёс=пёсик"})),
                 std::runtime_error);
  }
  EXPECT_EQ(ReadFile(Path("Tovik.dic")), before);
  EXPECT_EQ(tovik_test::FolderNames(dir_), std::vector<std::string>{"Tovik.dic"});  // no remains
}

TEST_F(DictionaryFile, ASaveThroughALinkKeepsTheLinkAndThePermissions) {
  tovik_test::WriteFile(Path("words.dic"), "a=b\r\n");
  std::filesystem::permissions(Path("words.dic"), std::filesystem::perms(0640));
  std::filesystem::create_symlink("words.dic", Path("Tovik.dic"));
  SaveDictionaryFile(Path("Tovik.dic"), {"c=d"});
  EXPECT_TRUE(std::filesystem::is_symlink(Path("Tovik.dic")));
  EXPECT_EQ(ReadFile(Path("words.dic")), "c=d\r\n");
  EXPECT_EQ(std::filesystem::status(Path("words.dic")).permissions(), std::filesystem::perms(0640));
}

TEST(DictionarySearch, FindsTheLastEntryWhoseTextOccursInTheWord) {
  const std::vector<std::string> entries =
      Cp({"пёс=пёсик", "кот=кит", "без знака", "", "=", "КОТ=кот", "*=звезда", " \t=пусто", "мо+локо=мол>око",
          "ко*т*=кот", "(ёж|уж)=змея", "[а-я]ма=мама", "т.к.=так как"});
  struct Case {
    const char* word;
    int expected;
  };
  const Case cases[] = {
      {"котёнок", 9},  // "ко*т*" without its stars is кот, and it comes last
      {"ко", -1},      // the entry must occur in the word, not the other way round
      {"ПЁСИК", 0},    // letter case is ignored
      {"молоко", 8},   // "+" is left out of the expression
      {"ёжик", 10},    // the text is an expression
      {"УЖИН", 10},   {"зима", 11}, {"текст", 12},  // "." is any character
      {"", -1},                                     // empty and blank texts are never searched
      {"собака", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindInDictionary(entries, W(c.word), false), c.expected) << c.word;
}

// With true as the last argument no expression is involved and letter case counts: "Иван" and
// "иван" are different entries, and "ИВАН" finds neither. The marks are taken out of the entry
// first, so "мо+локо" equals "молоко".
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
  // The texts are, in turn, an unclosed set, a stray closing bracket, an unclosed group, a lone
  // backslash and a repeat whose minimum exceeds its maximum.
  for (const char* key : {"[кот=кит", "кот)=кит", "(кот=кит", "\\=x", "a{3,1}=x"}) {
    // The valid entry does not occur in the word, so the search gets to the broken one from
    // whichever end of the list it starts.
    EXPECT_THROW(FindInDictionary(Cp({"пёс=пёсик", key}), W("котёнок"), false), ERegExpr) << key;
    // The exact search reads no expression.
    EXPECT_EQ(FindInDictionary(Cp({key}), W("котёнок"), true), -1) << key;
  }
}

// ---- the dictionary panel of the window -------------------------------------

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

class DictionaryPanel : public tovik_test::WindowTest<TMessage> {
 protected:
  DictionaryPanel() : WindowTest("tovik_dic_", "_") {}
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  void WriteDic(const std::string& utf8) { std::ofstream(Path("Tovik.dic"), std::ios::binary) << W(utf8); }
  static QStringList Items(TFormMain* f) {
    QStringList items;
    for (int i = 0; i < f->ListBoxDic->count(); ++i) items << f->ListBoxDic->item(i)->text();
    return items;
  }
  static int Selected(TFormMain* f) {
    int row = f->ListBoxDic->currentRow();
    return row >= 0 && f->ListBoxDic->item(row)->isSelected() ? row : -1;
  }
  static void Select(TFormMain* f, int row) {  // as the user does it
    f->ListBoxDic->setCurrentRow(row);
  }
  static std::vector<QString> Edits(TFormMain* f) {
    return {f->FlatEditFind->text(), f->FlatEditText->text(), f->FlatEditPron->text()};
  }
};

}  // namespace

TEST_F(DictionaryPanel, LoadingSelectsTheFirstEntryAndClosingSavesWithCrLf) {
  WriteDic("кот=ко>т\n=\nИван=Ива>н\n=\n=\nбез знака\n");
  TFormMain* f = Open();
  EXPECT_EQ(Items(f), (QStringList{Q("кот=ко>т"), "=", Q("Иван=Ива>н"), "=", "=", Q("без знака")}));
  EXPECT_EQ(Selected(f), 0);
  EXPECT_EQ(Edits(f), (std::vector<QString>{Q("кот"), Q("кот"), Q("ко>т")}));
  // Destroying the window is what saves the dictionary, so the file may be read only after this
  // line. The three "=" entries are visible in the list until then and vanish only from the file.
  delete FormMain;
  FormMain = nullptr;
  EXPECT_EQ(ReadFile(Path("Tovik.dic")), W("кот=ко>т\r\nИван=Ива>н\r\nбез знака\r\n"));
}

TEST_F(DictionaryPanel, ADictionaryThatCannotBeSavedIsReportedAndTheSettingsAreSaved) {
  WriteDic("кот=кит\n");
  TFormMain* f = Open();
  f->ListBoxDic->addItem(Q("пёс=пёсик"));
  // Tovik.dic cannot be replaced: a folder has taken its place.
  std::filesystem::remove(Path("Tovik.dic"));
  std::filesystem::create_directory(Path("Tovik.dic"));
  delete FormMain;
  FormMain = nullptr;
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].Kind, TMessageKind::Error);
  EXPECT_TRUE(messages_[0].Text.contains("Tovik.dic")) << messages_[0].Text.toStdString();
  EXPECT_TRUE(std::filesystem::is_directory(Path("Tovik.dic")));
  EXPECT_NE(ReadFile(Path("Tovik.ini")).find("IsExtCompressor="), std::string::npos);
}

// Both files refused at the close (a full disk): both failures are said, in
// Russian, with the reason, and both files keep what they held.
TEST_F(DictionaryPanel, WhenNeitherFileCanBeSavedBothFailuresAreSaidInRussian) {
  std::string dic;
  for (int i = 0; i < 100; ++i) dic += "слово" + std::to_string(i) + "=слово\n";
  WriteDic(dic);
  const std::string ini = "[Other]\r\n" + std::string(2000, 'x') + "\r\n";
  std::ofstream(Path("Tovik.ini"), std::ios::binary) << ini;
  TFormMain* f = Open();
  f->ListBoxDic->addItem(Q("пёс=пёсик"));
  {
    tovik_test::FileSizeLimit full(1000);  // each file is larger
    delete FormMain;
    FormMain = nullptr;
  }
  ASSERT_EQ(messages_.size(), 2u);
  const QString reason = Q("файл больше допустимого размера");
  for (const TMessage& m : messages_) {
    EXPECT_EQ(m.Kind, TMessageKind::Error);
    EXPECT_TRUE(m.Text.contains(reason)) << m.Text.toStdString();
  }
  EXPECT_TRUE(messages_[0].Text.contains(Q("словарь")) && messages_[0].Text.contains("Tovik.dic"))
      << messages_[0].Text.toStdString();
  EXPECT_TRUE(messages_[1].Text.contains("Tovik.ini")) << messages_[1].Text.toStdString();
  EXPECT_EQ(ReadFile(Path("Tovik.dic")), W(dic));
  EXPECT_EQ(ReadFile(Path("Tovik.ini")), ini);
  (void)f;
}

// A missing file is a normal start: no message appears, and the list gets one selected entry that
// typing can fill.
TEST_F(DictionaryPanel, WithoutAFileTheDictionaryHoldsOneNewEmptyEntry) {
  TFormMain* f = Open();
  EXPECT_EQ(Items(f), QStringList{QString()});
  EXPECT_EQ(Selected(f), 0);
  EXPECT_EQ(Edits(f), (std::vector<QString>{"", "", ""}));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(DictionaryPanel, SaveReportsAFolderThatCannotBeWritten) {
  TFormMain* f = Open();
  // The folder is looked up at the time of saving, so redirecting it after Open is enough to make
  // the save fail.
  SetProgramFolderForTesting((folder_ / "missing").string());
  EXPECT_THROW(f->SaveDictionary(), std::runtime_error);
  // Put back before the fixture closes the window, since closing saves the dictionary once more.
  SetProgramFolderForTesting(folder_.string());
}

TEST_F(DictionaryPanel, SelectingFillsTheEditsAndWritesNothingBack) {
  WriteDic("кот=кит\nбез знака\nа=б=в\n");
  TFormMain* f = Open();
  Select(f, 1);
  EXPECT_EQ(Edits(f), (std::vector<QString>{"", "", Q("без знака")}));
  Select(f, 2);
  EXPECT_EQ(Edits(f), (std::vector<QString>{Q("а"), Q("а"), Q("б=в")}));
  // Filling the edits from code changes their text just as typing does. If that were written back,
  // selecting row 1 would already have turned "без знака" into "=без знака".
  EXPECT_EQ(Items(f), (QStringList{Q("кот=кит"), Q("без знака"), Q("а=б=в")}));

  // Typing writes the entry at once; two emptied edits leave "=".
  Select(f, 1);
  f->FlatEditText->setText(Q("без"));
  EXPECT_EQ(f->ListBoxDic->item(1)->text(), Q("без=без знака"));
  f->FlatEditText->setText(QString());
  f->FlatEditPron->setText(QString());
  EXPECT_EQ(f->ListBoxDic->item(1)->text(), "=");
  EXPECT_EQ(f->FlatEditFind->text(), "");
}

TEST_F(DictionaryPanel, FindSelectsTheLastFittingEntryOrEmptiesTheEdits) {
  WriteDic("пёс=пёсик\nкот=кит\nсобака\nКОТ=ко>т\n");
  TFormMain* f = Open();
  // "кот" occurs in the word for rows 1 and 3, and the last one wins. The find edit is then
  // overwritten with the text of the entry found.
  f->FlatEditFind->setText(Q("котёнок"));
  f->FlatSpeedButtonFind->click();
  EXPECT_EQ(Selected(f), 3);
  EXPECT_EQ(Edits(f), (std::vector<QString>{Q("КОТ"), Q("КОТ"), Q("ко>т")}));

  // Enter in the find edit searches as well.
  f->FlatEditFind->setText(Q("пёсик"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers the key at once and does not take ownership, so the event may live on the
  // stack and the result can be checked on the next line.
  QApplication::sendEvent(f->FlatEditFind, &enter);
  EXPECT_EQ(Selected(f), 0);

  // No entry occurs in "ко". Row 0 stays highlighted although the three edits are emptied, so from
  // here on the edits no longer belong to the highlighted row.
  f->FlatEditFind->setText(Q("ко"));
  f->FlatSpeedButtonFind->click();
  EXPECT_EQ(Selected(f), 0);
  EXPECT_EQ(Edits(f), (std::vector<QString>{"", "", ""}));

  // Typing now starts a new entry; entry 0 stays as it is.
  f->FlatEditText->setText(Q("кошка"));
  // The first edit has already appended and selected the new entry; this one must complete that
  // same entry. Otherwise there would be two new rows instead of one.
  f->FlatEditPron->setText(Q("ко>шка"));
  EXPECT_EQ(Items(f),
            (QStringList{Q("пёс=пёсик"), Q("кот=кит"), Q("собака"), Q("КОТ=ко>т"), Q("кошка=ко>шка")}));
  EXPECT_EQ(Selected(f), 4);
}

TEST_F(DictionaryPanel, AnInvalidExpressionIsReportedAndChangesNothing) {
  WriteDic("кот=кит\n[кот=кит\n");
  TFormMain* f = Open();
  Select(f, 0);
  f->FlatEditFind->setText(Q("котёнок"));
  f->FlatSpeedButtonFind->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].Kind, TMessageKind::Error);
  // Said in Russian, with the entry that is no expression.
  EXPECT_TRUE(messages_[0].Text.contains(Q("«[кот» нельзя искать"))) << messages_[0].Text.toStdString();
  EXPECT_FALSE(messages_[0].Text.contains("TRegExpr"));
  EXPECT_EQ(Selected(f), 0);
  EXPECT_EQ(Edits(f), (std::vector<QString>{Q("котёнок"), Q("кот"), Q("кит")}));
  EXPECT_EQ(Items(f), (QStringList{Q("кот=кит"), Q("[кот=кит")}));
}

TEST_F(DictionaryPanel, NewAndDeleteKeepAnEntrySelected) {
  WriteDic("а=1\nб=2\nв=3\n");
  TFormMain* f = Open();
  f->FlatSpeedButtonNew->click();
  EXPECT_EQ(Items(f), (QStringList{Q("а=1"), Q("б=2"), Q("в=3"), ""}));
  EXPECT_EQ(Selected(f), 3);
  EXPECT_EQ(Edits(f), (std::vector<QString>{"", "", ""}));

  Select(f, 1);
  f->FlatSpeedButtonDelete->click();  // the next entry takes its place
  EXPECT_EQ(Items(f), (QStringList{Q("а=1"), Q("в=3"), ""}));
  EXPECT_EQ(Selected(f), 1);
  EXPECT_EQ(Edits(f), (std::vector<QString>{Q("в"), Q("в"), Q("3")}));

  Select(f, 2);
  f->FlatSpeedButtonDelete->click();  // the last one: the new last is selected
  EXPECT_EQ(Selected(f), 1);
  // Two entries are left, with "в=3" selected. This click removes it and selects "а=1"; the next
  // click removes that one and leaves the list to be refilled with an empty entry.
  f->FlatSpeedButtonDelete->click();
  f->FlatSpeedButtonDelete->click();  // the only one: a new empty entry
  EXPECT_EQ(Items(f), QStringList{QString()});
  EXPECT_EQ(Selected(f), 0);
  EXPECT_EQ(Edits(f), (std::vector<QString>{"", "", ""}));
}

TEST_F(DictionaryPanel, F2PutsAStressMarkAtTheCaret) {
  WriteDic("молоко=молоко\n");
  TFormMain* f = Open();
  // Sends the key straight to the pronunciation edit, so the test does not depend on which control
  // has the focus.
  auto f2 = [&] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F2, Qt::ShiftModifier);
    QApplication::sendEvent(f->FlatEditPron, &key);
  };
  // Position 6 is behind the last letter. The mark is inserted there and the caret ends up in
  // front of it, so it stays at 6 instead of moving to 7.
  f->FlatEditPron->setCursorPosition(6);
  f2();
  EXPECT_EQ(f->FlatEditPron->text(), Q("молоко>"));
  EXPECT_EQ(f->FlatEditPron->cursorPosition(), 6);
  EXPECT_EQ(f->ListBoxDic->item(0)->text(), Q("молоко=молоко>"));

  f->FlatEditPron->setText(Q("молоко"));
  // setText moves the caret to the end, so the position has to be set after it.
  f->FlatEditPron->setCursorPosition(0);
  f2();
  EXPECT_EQ(f->FlatEditPron->text(), Q(">молоко"));
  EXPECT_EQ(f->FlatEditPron->cursorPosition(), 0);

  f->FlatEditPron->setText(Q("молоко"));
  // Selects the letters at 3 and 4, which puts Qt's caret at 5. The mark goes to the start of the
  // selection, not to the caret, and the selected letters are not replaced as they would be by
  // typing.
  f->FlatEditPron->setSelection(3, 2);  // "ок" stays
  f2();
  EXPECT_EQ(f->FlatEditPron->text(), Q("мол>око"));
  EXPECT_EQ(f->FlatEditPron->cursorPosition(), 3);
}

TEST_F(DictionaryPanel, ProperNamesAreAddedOnceAndNothingIsSelected) {
  WriteDic("Иван=Ива>н\n");
  TFormMain* f = Open();
  ASSERT_NE(TextProcessor, nullptr);
  // Set after Open, once the text processor exists. "Иван" is already in the dictionary and "Пётр"
  // occurs twice but gives one entry; "Потом", "ИВАН" and "пётр" give none.
  TextProcessor->Blocks = {W("сказал Иван и Пётр. Потом ИВАН и пётр и Пётр.")};
  f->FlatSpeedButtonPropers->click();
  EXPECT_EQ(Items(f), (QStringList{Q("Иван=Ива>н"), "=", Q("Пётр=Пётр")}));
  // New entries go to the end of the list, and neither the selection nor the edits follow them,
  // unlike an entry made with the New button.
  EXPECT_EQ(Selected(f), 0);
  EXPECT_EQ(Edits(f), (std::vector<QString>{Q("Иван"), Q("Иван"), Q("Ива>н")}));
  EXPECT_EQ(f->LabelMessage->text(), Cp1251ToQString(GetLangText("FoundPropers")));
  EXPECT_EQ(f->ProgressBarWrite->value(), f->ProgressBarWrite->minimum());

  // A second search adds nothing: "=" now stands for the empty name.
  f->FlatSpeedButtonPropers->click();
  EXPECT_EQ(f->ListBoxDic->count(), 3);
}

// The window looks entries up in an index kept with the list: whatever
// changes the list (loading, typing, New, Delete, proper names, saving,
// loading again), the index holds the list's items and the exact search
// answers as a search over them does.
TEST_F(DictionaryPanel, TheIndexFollowsEveryChangeOfTheList) {
  WriteDic("кот=кит\nИван=Ива>н\nмо+локо=мол>око\n=\n");
  TFormMain* f = Open();
  const std::vector<std::string> words = Cp({"кот", "Иван", "молоко", "мо+локо", "", "пёс", "Пётр", "Ив"});
  auto check = [&](const char* step) {
    std::vector<std::string> items;
    for (const QString& item : Items(f)) items.push_back(QStringToCp1251(item));
    EXPECT_EQ(f->DictionaryEntries(), items) << step;
    for (const std::string& word : words)
      EXPECT_EQ(f->FindInDictionary(word, true), FindInDictionary(items, word, true))
          << step << " " << U(word);
  };
  check("loaded");
  Select(f, 0);
  f->FlatEditText->setText(Q("пёс"));
  check("typed a text");
  f->FlatEditPron->setText(Q("пё>с"));
  check("typed a pronunciation");
  f->FlatSpeedButtonNew->click();
  f->FlatEditText->setText(Q("Ив"));
  check("new entry");
  Select(f, 1);
  f->FlatSpeedButtonDelete->click();
  check("deleted");
  TextProcessor->Blocks = {W("сказал Пётр и Иван, потом Пётр.")};
  f->FlatSpeedButtonPropers->click();
  check("proper names");
  f->SaveDictionary();
  check("saved");
  WriteDic("Пётр=Пё>тр\nкот=кот\n");
  f->LoadDictionary();
  check("loaded again");
}

// Widgets need a QApplication before the first of them is constructed, so the program has a main
// of its own.
int main(int argc, char** argv) { return tovik_test::RunWindowTests(argc, argv); }
