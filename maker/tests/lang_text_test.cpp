// The UI-text table: defaults, the language file, escapes and fixed texts;
// and the code page 1251 conversion the texts pass through.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QLocale>
#include <QString>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "core/cp1251.h"
#include "core/ini_file.h"
#include "core/lang_text.h"
#include "platform/program_folder.h"
#include "test_support.h"

using namespace tovik;

namespace fs = std::filesystem;

namespace {

// GetLangText returns code page 1251 bytes, so expected texts written as UTF-8 must pass through
// here before they are compared.
std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

// Lookups go through the global LanguageFile, which only borrows the object that file_ owns.
// TearDown must reset it, because file_ dies with the fixture and a later lookup would follow a
// dangling pointer. Tovik.lng itself does not exist until a test calls Lng.
class LangTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = tovik_test::FreshTestFolder("tovik-lng-");
    file_ = std::make_unique<TIniFile>((folder_ / "Tovik.lng").string());
    LanguageFile = file_.get();
  }
  void TearDown() override {
    LanguageFile = nullptr;
    fs::remove_all(folder_);
  }
  void Lng(const std::string& cp1251) { tovik_test::WriteFile(folder_ / "Tovik.lng", cp1251); }

  fs::path folder_;
  std::unique_ptr<TIniFile> file_;
};

TEST_F(LangTextTest, TheTableHas81DistinctKeys) {
  const auto& keys = LangTextKeys();
  EXPECT_EQ(keys.size(), 81u);
  // The set drops duplicates, so its size equals the table's only if no key occurs twice.
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 81u);
  EXPECT_EQ(keys.front(), "Start");
  EXPECT_EQ(keys.back(), "Version");
}

TEST_F(LangTextTest, WithoutALanguageFileEveryTextIsItsDefault) {
  for (const std::string& key : LangTextKeys()) {
    if (key == "Info" || key == "NoEngine") continue;  // escapes applied
    EXPECT_EQ(GetLangText(key), LangTextDefault(key)) << key;
  }
  const std::pair<const char*, const char*> samples[] = {
      {"Start", "Пуск"},
      {"PressStart", "Нажмите кнопку \"Пуск\" для начала записи."},
      {"kB", "K\xD0\xB1"},  // Latin K, Cyrillic б
      {"Terminated",
       "Обработка блок"
       "a прервана."},  // Latin a
      {"256", "Высокое качество - 128 кб/с"},
      {"wav", "Без сжатия (wav)"},
      {"SpeakError", "Ошибка при "},
      {"Version", "0.9.0"},
      {"Email", "mailto:"},
      {"NoEngine",
       "Для использования программы необходимо установить SpeechAPI 5.\r\nПрограмма остановлена."},
  };
  for (auto [key, text] : samples) EXPECT_EQ(GetLangText(key), W(text)) << key;
  EXPECT_EQ(GetLangText(""), "");
  EXPECT_EQ(GetLangText("start"), "");  // the program's own keys are case-sensitive
  EXPECT_EQ(GetLangText("Unknown"), "");
}

TEST_F(LangTextTest, LanguageFileNamesMatchWithoutLetterCase) {
  // Section and key names differ from the program's in letter case, and the Settings line adds
  // blanks and quotes that must be removed.
  Lng(W("[MAIN]\r\nSTART=Поехали\r\npause=\r\n  Settings = 'Параметры' \r\n[Other]\r\nTest=x\r\n"));
  EXPECT_EQ(GetLangText("Start"), W("Поехали"));
  EXPECT_EQ(GetLangText("Pause"), "");  // present but empty: not the default
  EXPECT_EQ(GetLangText("Settings"), W("Параметры"));
  EXPECT_EQ(GetLangText("Test"), W("Проверить"));  // only section Main is read
}

TEST_F(LangTextTest, LongTextsAreCutAt2047Characters) {
  // 0xE0 is one letter in code page 1251 but would take two bytes in UTF-8, so this shows that the
  // limit counts code page bytes.
  Lng("[Main]\r\nStart=" + std::string(2100, '\xE0') + "\r\n");
  EXPECT_EQ(GetLangText("Start"), std::string(2047, '\xE0'));
}

TEST_F(LangTextTest, EscapesOnlyInInfoAndNoEngine) {
  // The same value under three keys: Info turns both /n and /t into CRLF and a tab, NoEngine turns
  // only /n, and Start keeps the text as it is.
  Lng("[Main]\r\nInfo=a/nb/tc\r\nNoEngine=a/nb/tc\r\nStart=a/nb/tc\r\n");
  EXPECT_EQ(GetLangText("Info"), "a\r\nb\tc");
  EXPECT_EQ(GetLangText("NoEngine"), "a\r\nb/tc");
  EXPECT_EQ(GetLangText("Start"), "a/nb/tc");
}

TEST_F(LangTextTest, FixedTextsIgnoreTheLanguageFile) {
  // Taken before Lng writes the file, so these are the built-in texts.
  const std::string fixedBefore[] = {GetLangText("ExtCompressorError"), GetLangText("Email"),
                                     GetLangText("URL"), GetLangText("Version")};
  Lng("[Main]\r\nExtCompressorError=x\r\nEmail=mailto:a@b\r\nURL=http://x\r\nVersion=9\r\n");
  EXPECT_EQ(GetLangText("ExtCompressorError"), fixedBefore[0]);
  EXPECT_EQ(GetLangText("Email"), fixedBefore[1]);
  EXPECT_EQ(GetLangText("URL"), fixedBefore[2]);
  EXPECT_EQ(GetLangText("Version"), fixedBefore[3]);
}

TEST_F(LangTextTest, EveryLookupReadsTheFileAnew) {
  Lng("[Main]\r\nStart=one\r\n");
  EXPECT_EQ(GetLangText("Start"), "one");
  // The file changes under the same TIniFile object, so a value kept from the first lookup would
  // fail here.
  Lng("[Main]\r\nStart=two\r\n");
  EXPECT_EQ(GetLangText("Start"), "two");
}

TEST_F(LangTextTest, UrlIsTheReadmeBesideTheProgramAsAFileUrl) {
  SetProgramFolderForTesting("/opt/Мой Tovik");
  std::string url = GetLangText("URL");
  // The folder is a program-wide setting, so it is put back before the check, and later tests do
  // not see it.
  SetProgramFolderForTesting("");
  // The path is encoded from its UTF-8 bytes, not from code page 1251: М becomes %D0%9C and the
  // blank %20, while the slashes stay.
  EXPECT_EQ(url, "file:///opt/%D0%9C%D0%BE%D0%B9%20Tovik/README.md");
}

TEST_F(LangTextTest, HelpAndSampleTextsHaveTheirShape) {
  std::string info = GetLangText("Info");
  EXPECT_LE(LangTextDefault("Info").size(), TIniFile::MaxValueLength);
  EXPECT_NE(info.find("\r\n\r\n\t1. "), std::string::npos);
  EXPECT_NE(info.find("\r\n\t3. "), std::string::npos);
  EXPECT_NE(info.find("\t Ctrl + Enter\t"), std::string::npos);
  EXPECT_NE(info.find("(Qt)"), std::string::npos);
  EXPECT_EQ(info.find("/n"), std::string::npos);
  // a stopped run stops speaking at once; the help must not promise more
  EXPECT_EQ(info.find(W("дочитает")), std::string::npos);
  EXPECT_NE(info.find(W("прекратятся сразу")), std::string::npos);
  // the hint of the pronunciation edit tells where the stress mark goes
  const std::string hint = GetLangText("WordPron");
  EXPECT_NE(hint.find(W("знак > перед ударной гласной или сразу после неё")), std::string::npos) << hint;

  // Two lines, each opened by five blanks; the second is a dialogue line
  // with an author's remark between two "--".
  std::string sample = GetLangText("TestText");
  std::size_t brk = sample.find("\r\n");
  ASSERT_NE(brk, std::string::npos);
  std::string first = sample.substr(0, brk), second = sample.substr(brk + 2);
  EXPECT_EQ(first.rfind("     ", 0), 0u);
  EXPECT_NE(first[5], ' ');
  EXPECT_EQ(second.rfind("     -- ", 0), 0u);
  EXPECT_NE(second.find(" -- ", 8), second.rfind(" -- "));
  EXPECT_EQ(second.find("\r\n"), std::string::npos);
  EXPECT_NE(sample.back(), '\n');
}

TEST_F(LangTextTest, QtsOwnTextsFollowTheLanguageOfTheUiTexts) {
  int argc = 1;
  char name[] = "tovik_test_lang_text";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (QCoreApplication::instance() == nullptr) app = std::make_unique<QCoreApplication>(argc, argv);
  // (Qt's Russian texts write the OK button in Latin letters, as "OK")
  auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
  auto open = [] { return QCoreApplication::translate("QFileDialog", "&Open"); };
  struct Case {
    const char* lng;
    bool russian;
  };
  const Case table[] = {
      {"", true},  // the built-in texts
      {"[Main]\r\nStart=Start\r\nSettings=Settings\r\nDictionary=Dictionary\r\nAbout=Help\r\n"
       "Voice=Voice\r\nCompression=Compression\r\nTest=Test\r\n",
       false},
      {"[Main]\r\nStart=Go\r\n", true},  // one English caption among Russian ones
  };
  for (const Case& c : table) {
    Lng(c.lng);
    EXPECT_EQ(UiTextsAreRussian(), c.russian) << c.lng;
    // read from the program folder when no language file is open yet
    LanguageFile = nullptr;
    SetProgramFolderForTesting(folder_.string());
    EXPECT_EQ(UiTextsAreRussian(), c.russian) << c.lng;
    EXPECT_EQ(InstallQtTranslations(), c.russian) << c.lng;
    SetProgramFolderForTesting("");
    LanguageFile = file_.get();
    if (c.russian) {
      EXPECT_EQ(cancel(), QStringLiteral("Отмена"));
      EXPECT_EQ(QLocale().language(), QLocale::Russian);
      EXPECT_EQ(open(), QStringLiteral("&Открыть"));
    } else {
      EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
      EXPECT_EQ(QLocale(), QLocale::system());
      EXPECT_EQ(open(), QStringLiteral("&Open"));
    }
  }
  Lng("[Main]\r\nStart=Start\r\nSettings=Settings\r\nDictionary=Dictionary\r\nAbout=Help\r\n"
      "Voice=Voice\r\nCompression=Compression\r\nTest=Test\r\n");
  EXPECT_FALSE(InstallQtTranslations());  // takes back the Russian texts of before
  EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
  EXPECT_EQ(QLocale(), QLocale::system());
}

TEST(Cp1251, EveryByteSurvivesARoundTrip) {
  // Holds the zero byte, which must not end the string, and 0x98, which has no character in code
  // page 1251 but must still come back unchanged.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf16ToCp1251(Cp1251ToUtf16(all)), all);
  EXPECT_EQ(QStringToCp1251(Cp1251ToQString(all)), all);
}

TEST(Cp1251, ConvertsRussianLettersAndMarksWhatItCannotHold) {
  EXPECT_EQ(Cp1251ToUtf16("\xC0\xFF\xA8\xB8\xB9\x97"), u"АяЁё№—");
  EXPECT_EQ(Utf16ToCp1251(u"Ёж"), "\xA8\xE6");
  // One question mark for each character, not for each UTF-8 byte.
  EXPECT_EQ(Utf16ToCp1251(u"日本"), "??");
  EXPECT_EQ(Utf16ToCp1251(u"a\U0001F600b"), "a?b");  // one mark for a surrogate pair
  EXPECT_EQ(Cp1251ToUtf8(Utf8ToCp1251("Привет")), "Привет");
}

// UTF-8 and UTF-16 by hand: every length of sequence, and what cannot be
// converted becomes U+FFFD without swallowing the text after it.
TEST(Utf8, ConvertsEveryLengthAndReplacesWhatIsMalformed) {
  EXPECT_EQ(Utf16ToUtf8(u"aЖ€\U0001F600"), "a\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16("a\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80"), u"aЖ€\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD83D)) + u"x"), "\xEF\xBF\xBDx");  // unpaired surrogate
  struct Case {
    const char* utf8;
    std::u16string expected;
  } const cases[] = {
      {"\x80x", u"\uFFFDx"},                              // a continuation byte without its lead
      {"\xFFx", u"\uFFFDx"},                              // no lead byte of UTF-8
      {"\xD0x", u"\uFFFDx"},                              // the sequence ends too early
      {"x\xE2\x82", u"x\uFFFD\uFFFD"},                    // cut short at the end
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.utf8;
}

}  // namespace
