// TIniFile: the profile-function rules for reading and writing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/dictionary.h"
#include "core/ini_file.h"
#include "test_support.h"

using namespace tovik;

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own and a path inside it. The file itself does not exist until
// Write() is called, which the tests of a missing or newly created file rely on.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = tovik_test::FreshTestFolder("tovik-ini-");
    path_ = (folder_ / "Tovik.ini").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Write(const std::string& data) { tovik_test::WriteFile(path_, data); }
  // The raw text is returned, so the comparisons below also cover the kind of each line end and
  // the blank lines.
  std::string Read() const { return tovik_test::ReadFile(path_); }

  fs::path folder_;
  std::string path_;
};

TEST_F(IniFileTest, ReadsValuesByTheProfileRules) {
  Write(
      Utf8ToCp1251("; comment\r\n"
                   "[Other]\r\n"
                   "Key=other section\r\n"
                   "  [ main ]  \r\n"
                   "Plain=text\r\n"
                   "  Padded\t=  \t value with blanks \t \r\n"
                   "Double=\"  quoted  \"\r\n"
                   "Single='single'\r\n"
                   "Unpaired=\"open\r\n"
                   "Mixed=\"a'\r\n"
                   "Equals=a=b=c\r\n"
                   "Empty=\r\n"
                   "NoEquals\r\n"
                   "Ключ=значение\r\n"
                   "Key=first\r\n"
                   "key=second\r\n"
                   "[Main]\r\n"
                   "Later=later section of the same name\r\n"));
  TIniFile ini(path_);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;  // UTF-8; nullptr: the default
  };
  // Names match without regard to case, Cyrillic included, and blanks around them are dropped.
  // Quotes are removed as a matching pair only. The first of two equal keys wins, and a second
  // section of the same name is not searched, so Later gives the default.
  const Case cases[] = {
      {"Main", "Plain", "text"},
      {"MAIN", "plain", "text"},
      {"Main", "Padded", "value with blanks"},
      {"Main", "Double", "  quoted  "},
      {"Main", "Single", "single"},
      {"Main", "Unpaired", "\"open"},
      {"Main", "Mixed", "\"a'"},
      {"Main", "Equals", "a=b=c"},
      {"Main", "Empty", ""},
      {"Main", "NoEquals", nullptr},
      {"Main", "КЛЮЧ", "значение"},
      {"Main", "Key", "first"},
      {"Other", "key", "other section"},
      {"Main", "Later", nullptr},
      {"Missing", "Plain", nullptr},
      {"Main", "Missing", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::string got = ini.ReadString(Utf8ToCp1251(c.section), Utf8ToCp1251(c.key), "default");
    // An empty value and a missing one differ: Empty= gives an empty text, while a line without an
    // equals sign counts as no entry and gives the default.
    EXPECT_EQ(got, c.expected ? Utf8ToCp1251(c.expected) : "default");
  }
}

TEST_F(IniFileTest, MissingFileGivesTheDefaults) {
  TIniFile ini((folder_ / "absent.ini").string());
  EXPECT_EQ(ini.ReadString("Main", "Start", "x"), "x");
  EXPECT_EQ(ini.ReadInteger("Main", "Start", 7), 7);
  // Reading must not create the file as a side effect.
  EXPECT_FALSE(fs::exists(folder_ / "absent.ini"));
}

TEST_F(IniFileTest, ReadsLinesEndedByLfOrNothing) {
  Write("[Main]\nA=1\nB=2");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("Main", "A", ""), "1");
  EXPECT_EQ(ini.ReadString("Main", "B", ""), "2");
}

TEST_F(IniFileTest, LongValuesAreCutAt2047Characters) {
  // The second value has exactly the greatest length, so a limit that is off by one would show
  // there.
  Write("[Main]\r\nLong=" + std::string(3000, 'x') + "\r\nExact=" + std::string(2047, 'y') + "\r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("Main", "Long", ""), std::string(2047, 'x'));
  EXPECT_EQ(ini.ReadString("Main", "Exact", ""), std::string(2047, 'y'));
}

TEST_F(IniFileTest, ReadsWholeNumbersOnly) {
  Write("[Main]\r\nA=12\r\nB=-3\r\nC=+4\r\nD=1.5\r\nE=x\r\nF=\r\nG=99999999999\r\nH=-\r\nI=\" 5\"\r\n");
  TIniFile ini(path_);
  const std::pair<const char*, int> cases[] = {{"A", 12}, {"B", -3}, {"C", 4},  {"D", -1}, {"E", -1},
                                               {"F", -1}, {"G", -1}, {"H", -1}, {"I", -1}, {"Z", -1}};
  for (auto [key, expected] : cases) EXPECT_EQ(ini.ReadInteger("Main", key, -1), expected) << key;
}

TEST_F(IniFileTest, WriteCreatesTheFileWithTheSection) {
  TIniFile ini(path_);
  ini.WriteString("Main", "TextFileName", "/books/a.txt");
  ini.WriteInteger("Main", "StartFrom", -2);
  // Each write reaches the disk at once, with no closing call. The second one finds the section
  // made by the first and does not add another.
  EXPECT_EQ(Read(), "[Main]\r\nTextFileName=/books/a.txt\r\nStartFrom=-2\r\n");
  EXPECT_EQ(ini.ReadInteger("Main", "StartFrom", 0), -2);
}

TEST_F(IniFileTest, WriteReplacesInPlaceAndLeavesOtherLinesAlone) {
  Write("; kept comment\n[main]\nvoice = \"3\"\nUnknown=kept\n\n[Other]\nVoice=other\n");
  TIniFile ini(path_);
  ini.WriteString("Main", "Voice", "5");
  ini.WriteString("Main", "Pause", "300");
  ini.WriteString("Third", "A", "b");
  // A replaced line takes the caller's spelling of the key and loses blanks and quotes, but keeps
  // its own line end. A new key goes after the section's last non-blank line, before the blank
  // one, and new lines end in CR LF. A missing section is added at the end.
  EXPECT_EQ(Read(),
            "; kept comment\n[main]\nVoice=5\nUnknown=kept\nPause=300\r\n\n[Other]\nVoice=other\n"
            "[Third]\r\nA=b\r\n");
  EXPECT_EQ(ini.ReadString("Other", "Voice", ""), "other");
}

TEST_F(IniFileTest, WriteAfterALastLineWithoutLineEnd) {
  Write("[Main]\r\nA=1");
  TIniFile ini(path_);
  ini.WriteString("Main", "B", "2");
  // The last line first gets the line end it lacked; otherwise the result would be A=1B=2.
  EXPECT_EQ(Read(), "[Main]\r\nA=1\r\nB=2\r\n");
}

TEST_F(IniFileTest, FailedWritesRaiseAndChangeNothing) {
  TIniFile nowhere((folder_ / "no such folder" / "Tovik.ini").string());
  // The missing folder is not created on the way; the write fails instead.
  EXPECT_THROW(nowhere.WriteString("Main", "A", "1"), EIniFileError);

  Write("[Main]\r\nA=1\r\n");
  TIniFile ini(path_);
  // A line break in a value would make a later read give another text.
  EXPECT_THROW(ini.WriteString("Main", "A", "two\r\nB=lines"), EIniFileError);
  EXPECT_EQ(Read(), "[Main]\r\nA=1\r\n");
}

TEST_F(IniFileTest, AKeptFileIsReadOnceAndAnUpdateWritesItOnce) {
  Write("[Main]\r\nA=1\r\n\r\n[Other]\r\nB=2\r\n");
  // With Once the object keeps the lines of its first read, so changes made to the file from
  // outside are not seen.
  TIniFile ini(path_, TIniFile::TReading::Once);
  EXPECT_EQ(ini.ReadString("Main", "A", ""), "1");
  // The lines read first are the ones the object works on.
  Write("[Main]\r\nA=changed\r\n");
  EXPECT_EQ(ini.ReadString("Main", "A", ""), "1");
  EXPECT_EQ(ini.ReadString("Other", "B", ""), "2");

  ini.BeginUpdate();
  ini.WriteString("Main", "A", "3");
  ini.WriteString("Main", "C", "4");
  ini.WriteString("New", "D", "5");
  ini.WriteString("Main", "C", "6");
  EXPECT_EQ(Read(), "[Main]\r\nA=changed\r\n");  // nothing written yet
  // Reads during an update see the values not yet on disk, here the second of the two written to
  // C.
  EXPECT_EQ(ini.ReadString("Main", "C", ""), "6");
  ini.EndUpdate();
  // The kept lines replace the whole file, so the outside change to A is gone and the Other
  // section is back. C appears once, with its last value.
  EXPECT_EQ(Read(), "[Main]\r\nA=3\r\nC=6\r\n\r\n[Other]\r\nB=2\r\n[New]\r\nD=5\r\n");
  // A file read anew at every call sees what the update wrote.
  EXPECT_EQ(TIniFile(path_).ReadString("New", "D", ""), "5");
}

// Reading once and updating in one write give the file that single writes,
// each reading the file anew, give.
TEST_F(IniFileTest, BothWaysOfReadingWriteTheSameText) {
  // The starts cover an empty file, a missing last line end, a bare header, a key before any
  // section, a section repeated in another case, trailing blank lines and a file without the Main
  // section.
  const std::string starts[] = {
      "",
      "[Main]\r\nA=1",
      "[Main]",
      "x=no section\n[main]\n  a = \"1\" \n\n\n[Other]\nA=other\n[MAIN]\nB=later section\n",
      "[Main]\r\n\r\n\r\n",
      "[Other]\r\nK=v",
  };
  for (const std::string& start : starts) {
    auto writes = [](TIniFile& ini) {
      ini.WriteString("Main", "A", "2");
      ini.WriteString("Main", "B", "3");
      ini.WriteString("Third", "C", "4");
      // The other spelling must find the key written just above and replace its value, not add a
      // second line.
      ini.WriteString("main", "b", "5");
      ini.WriteString("Third", "D", "6");
    };
    Write(start);
    TIniFile each(path_);
    writes(each);
    const std::string expected = Read();

    Write(start);
    TIniFile once(path_, TIniFile::TReading::Once);
    once.BeginUpdate();
    writes(once);
    once.EndUpdate();
    EXPECT_EQ(Read(), expected) << start;
  }
}

TEST_F(IniFileTest, ManyBlankLinesAreReadOnceAndKeptInTheirPlaces) {
  // The number is large so that work repeated over the blank lines for every key would make the
  // test noticeably slow.
  const std::string blanks(200000, '\n');
  Write("[Main]\nA=1\n" + blanks + "B=2\n" + blanks + "[Other]\nC=3\n");
  TIniFile ini(path_, TIniFile::TReading::Once);
  ini.BeginUpdate();
  for (int i = 0; i < 24; ++i) {
    const std::string key = "K" + std::to_string(i);
    EXPECT_EQ(ini.ReadString("Main", key, "none"), "none");
    ini.WriteInteger("Main", key, i);
  }
  EXPECT_EQ(ini.ReadString("Main", "B", ""), "2");
  ini.WriteString("Main", "A", "one");
  ini.EndUpdate();
  std::string added;
  for (int i = 0; i < 24; ++i) added += "K" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  // The new keys follow B=2, the last non-blank line of the section, so they stand between the two
  // runs of blank lines and not at the section's end.
  EXPECT_EQ(Read(), "[Main]\nA=one\n" + blanks + "B=2\n" + added + blanks + "[Other]\nC=3\n");
}

TEST_F(IniFileTest, APipeOrAFolderInTheFilesPlaceGivesTheDefaults) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  TIniFile pipe(path_);
  // No writer ever opens the pipe: a read that waited for one would hang.
  EXPECT_EQ(pipe.ReadString("Main", "A", "default"), "default");
  TIniFile folder(folder_.string());
  EXPECT_EQ(folder.ReadString("Main", "A", "default"), "default");
  EXPECT_THROW(folder.WriteString("Main", "A", "1"), EIniFileError);
}

TEST_F(IniFileTest, AWriteThatFailsHalfwayLeavesTheOldFile) {
  const std::string before = "[Main]\r\nA=1\r\n";
  Write(before);
  for (TIniFile::TReading reading : {TIniFile::TReading::EveryTime, TIniFile::TReading::Once}) {
    TIniFile ini(path_, reading);
    {
      // The old text is 13 bytes and fits, while the new one is over 1000 and runs into the limit
      // in the middle of writing. The inner block ends the limit before the checks.
      tovik_test::FileSizeLimit fullDisk(64);  // a full disk
      EXPECT_THROW(ini.WriteString("Main", "Long", std::string(1000, 'x')), EIniFileError);
    }
    EXPECT_EQ(Read(), before);
    EXPECT_EQ(tovik_test::FolderNames(folder_), std::vector<std::string>{"Tovik.ini"});  // no remains
  }
}

// A save killed while it writes (here by the signal of a file-size limit,
// whose default action ends the program at once, as kill -9 does) leaves
// the old file and no temporary file beside it.
TEST_F(IniFileTest, ASaveKilledDuringTheWriteLeavesNoTemporaryFile) {
  const std::string before = "[Main]\r\nA=1\r\n";
  struct Case {
    const char* file;
    std::function<void(const std::string& path)> save;
  };
  const Case cases[] = {
      {"Tovik.ini",
       [](const std::string& path) { TIniFile(path).WriteString("Main", "Long", std::string(100000, 'x')); }},
      {"Tovik.dic",
       [](const std::string& path) { SaveDictionaryFile(path, std::vector<std::string>(10000, "кот=кит")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = (folder_ / c.file).string();
    tovik_test::WriteFile(path, before);
    // The limit and the signal would end the test program itself, so the save runs in a child
    // process. The folder is shared, so the parent can inspect what the child left.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // No core file is to be written by the kill. Both saved texts are far longer than 4096
      // bytes, so the limit is met during the write.
      rlimit none{0, 0}, small{4096, 4096};
      ::setrlimit(RLIMIT_CORE, &none);
      ::setrlimit(RLIMIT_FSIZE, &small);
      ::signal(SIGXFSZ, SIG_DFL);
      // An exception must not escape into the child's copy of the test runner, which would go on
      // with the remaining tests.
      try {
        c.save(path);
      } catch (...) {
      }
      ::_exit(0);  // not killed: the write did not reach the limit
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Without proof that the signal ended the child, an untouched file could also mean that the
    // save never began.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    EXPECT_EQ(tovik_test::ReadFile(path), before);
    EXPECT_EQ(tovik_test::FolderNames(folder_), std::vector<std::string>{c.file});
    // The next case lists the same folder and expects its own file alone.
    fs::remove(path);
  }
}

TEST(WholeNumber, ParsesSignAndDigitsWithinTheRange) {
  EXPECT_EQ(ParseWholeNumber("2147483647"), 2147483647);
  // The smallest int is written as a difference because 2147483648 does not fit an int before the
  // minus sign is applied.
  EXPECT_EQ(ParseWholeNumber("-2147483648"), -2147483647 - 1);
  EXPECT_FALSE(ParseWholeNumber("2147483648"));
  // Leading blanks are refused here, so callers that want them ignored must trim first.
  // ReadInteger therefore gives the default for a quoted value that starts with a blank.
  EXPECT_FALSE(ParseWholeNumber(" 1"));
  EXPECT_FALSE(ParseWholeNumber("+"));
  EXPECT_FALSE(ParseWholeNumber("0x10"));
}

}  // namespace
