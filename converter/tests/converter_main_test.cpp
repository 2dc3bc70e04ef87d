// End-to-end runs of the built program: the console layout that the audiobook
// maker counts lines of, exit codes, file output, overlong lines and interruption.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "console.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kMuldo = testsupport::MuldoPath();
const std::string kFixtures = std::string(TEST_SOURCE_DIR) + "/converter/tests/fixtures/books";
const std::string kRule59(59, '-');
const std::string kRule55(55, '_');
const std::string kTitle = "      Преобразование DOC/RTF/HTM/TXT в TXT (вер. 2.03)";

using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::SplitLines;
using testsupport::WriteFile;

// Runs muldo in folder cwd (the current one when empty) and collects its
// standard output; with signalToSend, that signal is sent once the output
// holds trigger.
RunResult RunMuldo(const std::vector<std::string>& args, const std::string& cwd = "",
                   const std::string& trigger = "", int signalToSend = 0) {
  testsupport::RunOptions options;
  options.cwd = cwd;
  // A small pipe keeps the child close behind what has been read.
  options.pipeSize = 4096;
  std::vector<std::string> argv = {kMuldo};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult run;
  testsupport::StartedProgram program;
  if (!testsupport::StartProgram(argv, options, &program)) return run;
  bool signalled = signalToSend == 0;
  char buffer[4096];
  while (!signalled) {
    const ssize_t n = ::read(program.out, buffer, sizeof buffer);
    if (n <= 0) break;
    run.out.append(buffer, static_cast<size_t>(n));
    if (run.out.find(trigger) != std::string::npos) {
      ::kill(program.pid, signalToSend);
      signalled = true;
    }
  }
  testsupport::ReadRest(program, run.out);
  run.exitCode = testsupport::WaitForExit(program);
  return run;
}

// "департамент" in code pages 1251 and 866.
const std::string kWord1251 = "\xE4\xE5\xEF\xE0\xF0\xF2\xE0\xEC\xE5\xED\xF2";
// The same word has different bytes in the two code pages, starting with E4 in 1251 and A4 in 866,
// so finding one of them shows which code page a run wrote.
const std::string kWord866 = "\xA4\xA5\xAF\xA0\xE0\xE2\xA0\xAC\xA5\xAD\xE2";

// Gives each test its own folder with a private copy of the sample book, since some runs overwrite
// their input or write beside it.
class ConverterMain : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::FreshTempDir("muldo_main", true);
    book_ = dir_ / "book.txt";
    fs::copy_file(kFixtures + "/shinel1251.txt", book_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The banner and the empty line after it, as the maker receives them.
  static void ExpectBanner(const std::vector<std::string>& lines) {
    // The banner has six lines, but the piece after the last line end counts too, so seven is the
    // least. A failed ASSERT leaves only this helper, which is why the callers check the size
    // again before they index further.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], kRule59);
    EXPECT_EQ(lines[2], kTitle);
    EXPECT_FALSE(lines[3].empty());
    EXPECT_FALSE(lines[4].empty());
    EXPECT_EQ(lines[5], kRule59);
  }

  fs::path dir_;
  fs::path book_;
};

}  // namespace

TEST_F(ConverterMain, NoArgumentsShowsTheUsage) {
  const RunResult r = RunMuldo({});
  EXPECT_EQ(r.exitCode, 1);
  const std::vector<std::string> lines = SplitLines(r.out);
  ExpectBanner(lines);
  ASSERT_EQ(lines.size(), 6u + 40u + 1u);  // banner, usage, the empty rest after the final line end
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "  Входные форматы: TXT, DOC, RTF, HTM");
  EXPECT_EQ(lines[14], "Запуск: muldo [ [-опции] файлы ]");
  EXPECT_EQ(lines[37], "  zb  - вывод символа \"#\" инф. о таблицах в консоль {on}");
  // The DOC ways this system has: LibreOffice, or the program's own complete reader.
  EXPECT_EQ(lines[12], "  Обработка DOC при помощи LibreOffice или своим чтением (zw).");
  EXPECT_EQ(lines[45], "  zw  - преобразовывать DOC файлы без LibreOffice (своим чтением) {off}");
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("Microsoft"), std::string::npos) << line;
    EXPECT_EQ(line.find("MS Word"), std::string::npos) << line;
    EXPECT_EQ(line.find("DEMO"), std::string::npos) << line;
  }
  EXPECT_EQ(lines[46], "");
}

// No shell is involved, so ">" and "null" reach the program as ordinary arguments instead of
// redirecting anything. They must not change the exit code.
TEST_F(ConverterMain, TheMakersCallLineByLine) {
  // The maker's command line: options, the quoted book, then "> null" as two arguments.
  const RunResult r = RunMuldo({"-oWr55wCzbzgzi", book_.string(), ">", "null"});
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> lines = SplitLines(r.out);
  ExpectBanner(lines);
  // Six banner lines, four up to the empty line under the opening rule, three at the end and at
  // least one line of text make 14.
  ASSERT_GE(lines.size(), 14u);
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "Преобразование " + book_.string() + " [TXT] <W>...");
  EXPECT_EQ(lines[8], kRule55);
  EXPECT_EQ(lines[9], "");
  // The end is indexed from the back because the number of text lines depends on the book.
  EXPECT_EQ(lines[lines.size() - 3], kRule55);
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines[lines.size() - 1], "");  // nothing after the final line end
  std::string text;
  // Walks only the text between the rules. With exactly 14 lines, i = 10 is the single pass, as 11
  // + 3 is no longer below 14.
  for (size_t i = 10; i + 3 < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 55u) << i;
    // The line feed is put back so that the word searched for below must stand whole within one
    // line.
    text += lines[i] + "\n";
  }
  EXPECT_NE(text.find(kWord1251), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "book.txt.bak"));  // console output touches no file
}

TEST_F(ConverterMain, AReaderFailureKeepsTenLines) {
  // A reader that gives up on a broken file: its message follows the status line.
  const fs::path broken = dir_ / "broken.rtf";
  WriteFile(broken, "{\\rtf1\\ansi\\deff0 {\\b text\\'zz}}");
  const RunResult r = RunMuldo({"-oWr55wCzbzgzi", broken.string()});
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> lines = SplitLines(r.out);
  ExpectBanner(lines);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[7], "Преобразование " + broken.string() + " [RTF] <W>.");
  EXPECT_EQ(lines[8].rfind("     ОШИБКА: ", 0), 0u) << lines[8];
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "");
}

TEST_F(ConverterMain, TheMakersHtmlCallGivesAtLeastTenLines) {
  WriteFile(dir_ / "page.htm", "<html><body><p>\xCF\xF0\xE8\xE2\xE5\xF2</p></body></html>\r\n");
  const RunResult r = RunMuldo({"-oWr55vHwCzbzgzi", (dir_ / "page.htm").string(), ">", "null"});
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> lines = SplitLines(r.out);
  ExpectBanner(lines);
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines[6], "");
  // Only the start of the status line is compared, so whatever follows the tag is left open.
  EXPECT_EQ(lines[7].rfind("Преобразование " + (dir_ / "page.htm").string() + " [HTM] ", 0), 0u) << lines[7];
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back(), "");
}

TEST_F(ConverterMain, AnUnrecognisedFileEndsWithTheUnknownTag) {
  // The .txt extension alone does not make the file a text: these ten digits get the unknown tag,
  // yet the exit code stays 0.
  WriteFile(dir_ / "short.txt", "0123456789");
  const RunResult r = RunMuldo({"-oWr55wCzbzgzi", (dir_ / "short.txt").string()});
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> lines = SplitLines(r.out);
  ExpectBanner(lines);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[7], "Преобразование " + (dir_ / "short.txt").string() + " [???]");
  EXPECT_EQ(lines[8], "");

  const RunResult quiet = RunMuldo({"-ZN", (dir_ / "short.txt").string()});
  // Quiet mode drops the banner and the file name, leaving just the tag and a line end.
  EXPECT_EQ(quiet.out, " [???]\n");
}

TEST_F(ConverterMain, QuietModeOnlyFromTheFirstArgument) {
  const RunResult quiet = RunMuldo({"-ZNoWwC", book_.string()});
  const std::vector<std::string> lines = SplitLines(quiet.out);
  ASSERT_GE(lines.size(), 4u);
  // With neither banner nor status line, the opening rule is the very first line.
  EXPECT_EQ(lines[0], std::string(76, '_'));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[lines.size() - 3], std::string(76, '_'));

  // Two near misses that must stay loud: the letters in lower case in the first argument, and the
  // right letters in the second.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-znoWwC", book_.string()},
                                               std::vector<std::string>{"-oWwC", "-ZN", book_.string()}}) {
    const RunResult loud = RunMuldo(args);
    const std::vector<std::string> l = SplitLines(loud.out);
    ExpectBanner(l);
    ASSERT_GE(l.size(), 8u);
    EXPECT_EQ(l[7], "Преобразование " + book_.string() + " [TXT] <W>...");
  }
}

TEST_F(ConverterMain, OptionsAffectOnlyLaterFiles) {
  fs::copy_file(book_, dir_ / "a.text");
  fs::copy_file(book_, dir_ / "b.text");
  // Arguments take effect from left to right: a.text is converted before -oW is seen and comes out
  // in 866, b.text after it and comes out in 1251.
  const RunResult r = RunMuldo({"a.text", "-oW", "b.text"}, dir_.string());
  EXPECT_EQ(r.exitCode, 0);
  const std::string a = ReadFile(dir_ / "a.txt"), b = ReadFile(dir_ / "b.txt");
  EXPECT_NE(a.find(kWord866), std::string::npos);
  EXPECT_NE(b.find(kWord1251), std::string::npos);
  EXPECT_NE(a.find("\r\n"), std::string::npos);  // file output ends lines with CR LF by default
  // With file output every status line is ended by the next one.
  const std::vector<std::string> lines = SplitLines(r.out);
  // Six banner lines, an empty line, two status lines and the empty rest make ten.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[7], "Преобразование a.text [TXT] <W>...");
  EXPECT_EQ(lines[8], "Преобразование b.text [TXT] <W>...");
  EXPECT_EQ(lines[9], "");
}

TEST_F(ConverterMain, TextInputIsBackedUpUnlessAskedNotTo) {
  // Read before the run, because the output of a .txt input has the same name and replaces it.
  const std::string original = ReadFile(book_);
  RunMuldo({"-e0", "book.txt"}, dir_.string());
  EXPECT_EQ(ReadFile(dir_ / "book.txt.bak"), original);
  const std::string converted = ReadFile(book_);
  EXPECT_NE(converted.find(kWord866), std::string::npos);
  EXPECT_EQ(converted.find('\r'), std::string::npos);  // e0: line feeds only

  // The backup of the first run has to go, or the check below would find it.
  fs::remove(dir_ / "book.txt.bak");
  RunMuldo({"-b", "book.txt"}, dir_.string());
  EXPECT_FALSE(fs::exists(dir_ / "book.txt.bak"));
  EXPECT_TRUE(fs::exists(book_));
}

TEST_F(ConverterMain, SeveralFilesOnTheConsole) {
  fs::copy_file(book_, dir_ / "second.txt");
  // The bare "t" stands for the text files of the current folder, here book.txt and second.txt in
  // that order.
  const RunResult r = RunMuldo({"-wC", "-r60", "t"}, dir_.string());
  const std::vector<std::string> lines = SplitLines(r.out);
  std::vector<size_t> status, rules;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("Преобразование ", 0) == 0) status.push_back(i);
    if (lines[i] == std::string(60, '_')) rules.push_back(i);
  }
  ASSERT_EQ(status.size(), 2u);
  // Each file has an opening and a closing rule, so two files give four.
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(lines[status[0]], "Преобразование book.txt [TXT] <W>...");
  EXPECT_EQ(lines[status[1]], "Преобразование second.txt [TXT] <W>...");
  EXPECT_EQ(rules[0], status[0] + 1);
  EXPECT_EQ(status[1], rules[1] + 2);  // the closing rule, an empty line, the next status line
  EXPECT_EQ(rules[3], lines.size() - 3);
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[lines.size() - 2], "");
}

TEST_F(ConverterMain, ALineLongerThanTheLineBufferKeepsEveryWord) {
  // 20,000 words on one line of about 150,000 characters.
  const char* const words[] = {"\xF1\xEB\xEE\xE2\xEE",         "\xEA\xED\xE8\xE3\xE0",
                               "\xE4\xEE\xF0\xEE\xE3\xE0",     "\xF1\xE0\xE4",
                               "\xF7\xE5\xEB\xEE\xE2\xE5\xEA", "\xEF\xE8\xF1\xFC\xEC\xEE"};
  std::string line;
  for (int i = 0; i < 20000; ++i) line += std::string(i == 0 ? "" : " ") + words[(i * 7 + i / 3) % 6];
  WriteFile(dir_ / "long.txt", line + "\r\n");
  const RunResult r = RunMuldo({"-oW", "long.txt"}, dir_.string());
  EXPECT_EQ(r.exitCode, 0);
  const auto wordsOf = [](const std::string& cp1251) {
    return testsupport::RussianWords(testsupport::ConvertText(cp1251, "UTF-8", "CP1251"));
  };
  const std::vector<std::u16string> written = wordsOf(ReadFile(dir_ / "long.txt"));
  EXPECT_EQ(written.size(), 20000u);
  EXPECT_EQ(written, wordsOf(line));
}

TEST_F(ConverterMain, OddArgumentsAreHarmless) {
  const std::string weird = (dir_ / "line\nbreak.txt").string();
  fs::copy_file(book_, weird);
  const RunResult r = RunMuldo({"-wC", std::string(120000, 'x'), std::string(5000, '*'), "/nonexistent/*.txt",
                                "-\xFF\x01zzzz", "", weird});
  EXPECT_EQ(r.exitCode, 0);
  // The line feed in the file name is shown as "?", so the status stays one line.
  EXPECT_NE(r.out.find("Преобразование " + (dir_ / "line?break.txt").string() + " [TXT] "),
            std::string::npos);
}

TEST_F(ConverterMain, InterruptionFinishesTheCurrentFileAndStops) {
  std::vector<std::string> args = {"-wC"};
  for (int i = 0; i < 60; ++i) {
    const std::string name = "copy" + std::to_string(i) + ".text";
    fs::copy_file(book_, dir_ / name);
    args.push_back(name);
  }
  for (const auto& [sig, text] : {std::pair{SIGINT, "\n\nРабота программы прервана пользователем!\n"},
                                  std::pair{SIGTERM, "\n\nРабота программы прервана !\n"},
                                  std::pair{SIGQUIT, "\n\nРабота программы прервана пользователем!\n"},
                                  std::pair{SIGHUP, "\n\nРабота программы прервана !\n"}}) {
    const RunResult r = RunMuldo(args, dir_.string(), "Преобразование copy0.text", sig);
    EXPECT_EQ(r.exitCode, 0) << sig;
    const std::string message = std::string(text) + "Завершение операции...\n";
    const size_t at = r.out.find(message);
    ASSERT_NE(at, std::string::npos) << sig;
    EXPECT_EQ(r.out.find("copy59.text"), std::string::npos) << sig;
    // Every file begun is written to its closing rule (the message may fall anywhere in the text).
    const std::vector<std::string> lines = SplitLines(std::string(r.out).erase(at, message.size()));
    const auto rules = std::count(lines.begin(), lines.end(), std::string(76, '_'));
    EXPECT_GE(rules, 2) << sig;
    EXPECT_EQ(rules % 2, 0) << sig;
    EXPECT_EQ(r.out.back(), '\n');
  }
}

namespace {

// The shinel text repeated until it is some hundred kilobytes long.
std::string LongBook() {
  const std::string one = ReadFile(kFixtures + "/shinel1251.txt");
  std::string book;
  while (book.size() < 150000) book += one + "\r\n";
  return book;
}

// Reads the program's output into out until it holds text; false at its end.
bool ReadUntil(testsupport::StartedProgram& program, std::string& out, const std::string& text) {
  char buffer[4096];
  while (out.find(text) == std::string::npos) {
    const ssize_t n = ::read(program.out, buffer, sizeof buffer);
    if (n <= 0) return false;
    out.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

TEST_F(ConverterMain, ASecondStopRequestEndsTheConversionAtOnce) {
  // The book's text goes to the console, which is not read while the
  // requests come: the conversion is still writing when they arrive.
  std::string big;
  while (big.size() < 3000000) big += LongBook();
  WriteFile(dir_ / "big.txt", big);
  fs::copy_file(book_, dir_ / "first.text");
  const std::string rule(76, '_');
  for (const auto& [first, second] :
       {std::pair{SIGTERM, SIGTERM}, std::pair{SIGINT, SIGHUP}, std::pair{SIGHUP, SIGQUIT}}) {
    fs::remove(dir_ / "first.txt");
    testsupport::RunOptions options;
    options.cwd = dir_.string();
    options.pipeSize = 4096;
    testsupport::StartedProgram muldo;
    ASSERT_TRUE(testsupport::StartProgram({kMuldo, "first.text", "-wC", "big.txt"}, options, &muldo));
    std::string out;
    ASSERT_TRUE(ReadUntil(muldo, out, rule + "\n\n")) << first;
    ::kill(muldo.pid, first);
    // The first request is taken: the texts of the interruption.
    ASSERT_TRUE(ReadUntil(muldo, out, "Завершение операции...\n")) << first;
    ::kill(muldo.pid, second);
    testsupport::ReadRest(muldo, out);
    EXPECT_EQ(testsupport::WaitForExit(muldo), 128 + second) << first;
    // The text was cut off: no closing rule.
    EXPECT_EQ(std::count(out.begin(), out.end(), '_'), 76) << first;
    // The input and the output written before stand as they were, and nothing else.
    EXPECT_EQ(ReadFile(dir_ / "big.txt"), big);
    EXPECT_NE(ReadFile(dir_ / "first.txt").find(kWord866), std::string::npos);
    EXPECT_EQ(testsupport::EntriesBelow(dir_), 4u) << first;  // book.txt, first.text, first.txt, big.txt
  }
}

TEST_F(ConverterMain, AnotherBookUnderTheOutputNameIsKeptAsBackup) {
  // book.txt is another book beside book.rtf, whose output takes its name.
  const std::string other = ReadFile(book_);
  WriteFile(dir_ / "book.rtf", "{\\rtf1\\ansi \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par}");
  RunMuldo({"book.rtf"}, dir_.string());
  EXPECT_EQ(ReadFile(dir_ / "book.txt.bak"), other);
  EXPECT_EQ(ReadFile(book_), "     \x8F\xE0\xA8\xA2\xA5\xE2\r\n");  // "Привет" in code page 866
  // With -b the file it replaces is not kept.
  fs::remove(dir_ / "book.txt.bak");
  WriteFile(book_, other);
  RunMuldo({"-b", "book.rtf"}, dir_.string());
  EXPECT_FALSE(fs::exists(dir_ / "book.txt.bak"));
  EXPECT_EQ(ReadFile(book_), "     \x8F\xE0\xA8\xA2\xA5\xE2\r\n");
}

TEST_F(ConverterMain, ANamedFileThatIsNotConvertedGetsOneLineSayingWhy) {
  for (const char* name : {"~book.txt", "a$b.txt"}) fs::copy_file(book_, dir_ / name);
  ASSERT_EQ(::mkfifo((dir_ / "pipe.txt").c_str(), 0600), 0);
  // An output name longer than a file name may be.
  const std::string longName = std::string(252, 'x') + ".d";
  fs::copy_file(book_, dir_ / longName);
  const std::string lockReason =
      "имя как у временного файла или файла блокировки (начинается с \"~\" или второй знак \"$\") !";
  const std::pair<std::string, std::string> expected[] = {
      {"~book.txt", "\n     ОШИБКА: Файл ~book.txt пропущен: " + lockReason},
      {"a$b.txt", "\n     ОШИБКА: Файл a$b.txt пропущен: " + lockReason},
      {"pipe.txt", "\n     ОШИБКА: Файл pipe.txt пропущен: это именованный канал, а не обычный файл !"},
      {"/dev/null", "\n     ОШИБКА: Файл /dev/null пропущен: это устройство, а не обычный файл !"},
      {longName,
       "\n     ОШИБКА: Не записан файл " + std::string(252, 'x') + ".txt (слишком длинное имя) !\n"},
  };
  std::vector<std::string> args;
  for (const auto& [name, message] : expected) args.push_back(name);
  for (const char* quiet : {"-oD", "-ZN"}) {
    args.insert(args.begin(), quiet);
    const RunResult r = RunMuldo(args, dir_.string());
    args.erase(args.begin());
    EXPECT_EQ(r.exitCode, 0) << quiet;
    for (const auto& [name, message] : expected) {
      const size_t at = r.out.find(message);
      EXPECT_NE(at, std::string::npos) << quiet << " " << name << "\n" << r.out;
      if (at != std::string::npos) {
        EXPECT_EQ(r.out.find(message, at + 1), std::string::npos) << name;
      }
    }
    // Not one reason in English.
    EXPECT_EQ(r.out.find("File name too long"), std::string::npos) << r.out;
  }
  EXPECT_FALSE(fs::exists(dir_ / "~book.txt.bak"));
}

// ---- outputs that cannot be written ----

namespace {

// A tmpfs of the given size mounted on a fresh folder for the test, when the
// test may mount (it runs as root, as CI does); unmounted with the object.
class ScopedTmpfs {
 public:
  ScopedTmpfs(const fs::path& at, const std::string& size) : at_(at) {
    fs::create_directories(at_);
    mounted_ = ::geteuid() == 0 && testsupport::RunProgram({"/bin/mount", "-t", "tmpfs", "-o", "size=" + size,
                                                            "tmpfs", at_.string()})
                                           .exitCode == 0;
  }
  ~ScopedTmpfs() {
    if (mounted_) testsupport::RunProgram({"/bin/umount", at_.string()});
  }
  bool mounted() const { return mounted_; }
  // Makes the file system read-only.
  bool MakeReadOnly() {
    return mounted_ &&
           testsupport::RunProgram({"/bin/mount", "-o", "remount,ro", at_.string()}).exitCode == 0;
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// Fills the file system of folder with a filler file until only about keep
// bytes are left.
void FillDisk(const fs::path& folder, std::uintmax_t keep) {
  const std::uintmax_t free = fs::space(folder).available;
  if (free > keep) WriteFile(folder / "filler", std::string(free - keep, 'x'));
}

// Names left in folder that a conversion may not leave behind.
std::vector<std::string> LeftoverTemporaries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("~muldo-", 0) == 0) names.push_back(name);
  }
  return names;
}

const std::string kNotWritten = "ОШИБКА: Не записан файл ";

}  // namespace

TEST_F(ConverterMain, AFullDiskLosesNeitherTheInputNorAnEarlierOutput) {
  const fs::path disk = dir_ / "disk";
  ScopedTmpfs tmpfs(disk, "1m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string book = LongBook();
  WriteFile(disk / "book.txt", book);
  WriteFile(disk / "novel.text", book);
  WriteFile(disk / "novel.txt", "an earlier complete output");
  WriteFile(disk / "small.text", ReadFile(book_));
  FillDisk(disk, 40000);  // room for the small book's output, not for a long one

  for (const char* options : {"-e2", "-b"}) {
    const RunResult r = RunMuldo({options, "book.txt", "novel.text", "small.text"}, disk.string());
    EXPECT_EQ(r.exitCode, 0) << options;
    // Each long book is reported with its output name and the reason.
    EXPECT_NE(r.out.find(kNotWritten + "book.txt (нет места на диске) !"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(kNotWritten + "novel.txt (нет места на диске) !"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(disk / "book.txt"), book) << options;  // the input under its own name
    EXPECT_FALSE(fs::exists(disk / "book.txt.bak")) << options;
    EXPECT_EQ(ReadFile(disk / "novel.txt"), "an earlier complete output") << options;
    EXPECT_TRUE(LeftoverTemporaries(disk).empty()) << options;
    // The run goes on with the next file, which fits.
    EXPECT_NE(ReadFile(disk / "small.txt").find(kWord866), std::string::npos) << options;
    fs::remove(disk / "small.txt");
  }
}

TEST_F(ConverterMain, AFileSizeLimitIsReportedAsAFailedWrite) {
  const std::string book = LongBook();
  WriteFile(book_, book);
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit limited = old;
  limited.rlim_cur = 65536;  // the input is read, but its output cannot grow this far
  std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const RunResult r = RunMuldo({"-b", "book.txt"}, dir_.string());
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find(kNotWritten + "book.txt (файл больше допустимого размера) !"), std::string::npos)
      << r.out;
  EXPECT_EQ(ReadFile(book_), book);
  EXPECT_TRUE(LeftoverTemporaries(dir_).empty());
}

TEST_F(ConverterMain, AnOutputThatCannotBeWrittenIsReportedAndTheInputKept) {
  const std::string original = ReadFile(book_);
  // The output name is taken by a folder.
  WriteFile(dir_ / "story.doc.text", original);
  fs::create_directory(dir_ / "story.doc.txt");
  // The backup name is taken by a folder that holds a file, so no backup can be made.
  fs::create_directory(dir_ / "book.txt.bak");
  WriteFile(dir_ / "book.txt.bak" / "keep", "x");
  const RunResult r = RunMuldo({"story.doc.text", "book.txt"}, dir_.string());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find(kNotWritten + "story.doc.txt (под этим именем стоит папка) !"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(kNotWritten + "book.txt ("), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_directory(dir_ / "story.doc.txt"));
  EXPECT_EQ(ReadFile(book_), original);
  EXPECT_EQ(ReadFile(dir_ / "story.doc.text"), original);
  EXPECT_TRUE(LeftoverTemporaries(dir_).empty());
  // Each failure ends its own status line with the message; the run's final line end follows.
  const std::vector<std::string> lines = SplitLines(r.out);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find(kNotWritten) != std::string::npos; }),
            2);

  // A folder where nothing may be written.
  const fs::path locked = dir_ / "locked";
  ScopedTmpfs tmpfs(locked, "1m");
  if (tmpfs.mounted()) {
    WriteFile(locked / "book.txt", original);
    ASSERT_TRUE(tmpfs.MakeReadOnly());
    const RunResult ro = RunMuldo({"book.txt"}, locked.string());
    EXPECT_NE(ro.out.find(kNotWritten + "book.txt (диск только для чтения) !"), std::string::npos) << ro.out;
    EXPECT_EQ(ReadFile(locked / "book.txt"), original);
  } else {
    fs::create_directory(locked);
    WriteFile(locked / "book.txt", original);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const RunResult ro = RunMuldo({"book.txt"}, locked.string());
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_NE(ro.out.find(kNotWritten + "book.txt (нет прав на запись) !"), std::string::npos) << ro.out;
    EXPECT_EQ(ReadFile(locked / "book.txt"), original);
  }
}

TEST_F(ConverterMain, ConsoleOutputThatCannotBeWrittenIsReported) {
  const std::string original = ReadFile(book_);
  // The output of the file as a run with a working console writes it.
  fs::copy_file(book_, dir_ / "reference.txt");
  RunMuldo({"-b", "reference.txt"}, dir_.string());
  const std::string reference = ReadFile(dir_ / "reference.txt");
  ASSERT_NE(reference.find(kWord866), std::string::npos);

  const fs::path disk = dir_ / "disk";
  ScopedTmpfs tmpfs(disk, "64k");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string stdoutFile;  // empty: standard output closed
    const char* reason;
    std::string book;
  };
  std::vector<Case> cases = {
      {"text to a full device", {"-ZN", "-wC", "book.txt"}, "/dev/full", "нет места на диске", original},
      {"status lines to a full device", {"-b", "book.txt"}, "/dev/full", "нет места на диске", original},
      {"status lines, standard output closed", {"-b", "book.txt"}, "", "вывод закрыт", original},
  };
  if (tmpfs.mounted()) {
    // Far more text than the disk holds.
    cases.push_back({"text to a full disk",
                     {"-wC", "book.txt"},
                     (disk / "out").string(),
                     "нет места на диске",
                     LongBook()});
  }
  for (const Case& c : cases) {
    WriteFile(book_, c.book);
    testsupport::RunOptions options;
    options.cwd = dir_.string();
    options.stdoutFile = c.stdoutFile;
    options.closeStdout = c.stdoutFile.empty();
    options.stderrFile = (dir_ / "stderr").string();
    const RunResult r = testsupport::RunMuldo(c.args, options);
    EXPECT_EQ(r.exitCode, 4) << c.what;
    const std::string err = ReadFile(dir_ / "stderr");
    EXPECT_EQ(err, std::string("\n     ОШИБКА: Не записан вывод на консоль (") + c.reason + ") !\n")
        << c.what;
    // A file output is written all the same, and nothing of the console gets into it.
    if (c.args[0] == "-b") {
      EXPECT_EQ(ReadFile(book_), reference) << c.what;
    }
  }
  // A console that takes everything: success.
  testsupport::RunOptions options;
  options.cwd = dir_.string();
  options.stdoutFile = "/dev/null";
  options.stderrFile = (dir_ / "stderr").string();
  EXPECT_EQ(testsupport::RunMuldo({"-wC", "book.txt"}, options).exitCode, 0);
  EXPECT_EQ(ReadFile(dir_ / "stderr"), "");
}

TEST_F(ConverterMain, AHugeIndentIsBoundedByTheLine) {
  // Under an address-space limit an unbounded indent runs out of memory at once.
  const RunResult r = testsupport::RunProgram(
      {"/usr/bin/prlimit", "--as=2000000000", kMuldo, "-ZN", "-a2000000000oWwC", book_.string()});
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> lines = SplitLines(r.out);
  ASSERT_GE(lines.size(), 4u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 76u);
  EXPECT_NE(r.out.find(std::string(76, '_')), std::string::npos);
  EXPECT_NE(r.out.find(kWord1251), std::string::npos);
}

TEST_F(ConverterMain, RunningOutOfMemoryEndsWithTheMessageAndCode) {
  // Four million one-letter lines make four million paragraphs: far more than
  // the limit leaves room for, while a small book runs in a sixth of it.
  std::string many;
  many.reserve(8000000);
  for (int i = 0; i < 4000000; ++i) many += "a\n";
  WriteFile(book_, many);
  const RunResult r =
      testsupport::RunProgram({"/usr/bin/prlimit", "--as=400000000", kMuldo, "-wC", "-ZN", book_.string()});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.out.find("\n     ОШИБКА: Нет свободной памяти !\n"), std::string::npos) << r.out.substr(0, 300);
}

TEST(Console, EveryFailureReasonIsRussian) {
  for (int error = 1; error < 134; ++error) {
    const std::string reason = muldo::FailureReason(error);
    EXPECT_FALSE(reason.empty()) << error;
    EXPECT_EQ(reason.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos)
        << error << ": " << reason;
  }
}

TEST(Console, CodeSetsOfTheLocale) {
  using namespace muldo;
  EXPECT_EQ(ConsoleCodeSetFromName("UTF-8"), kConsoleUtf8);
  EXPECT_EQ(ConsoleCodeSetFromName("ANSI_X3.4-1968"), kConsoleUtf8);
  EXPECT_EQ(ConsoleCodeSetFromName(""), kConsoleUtf8);
  EXPECT_EQ(ConsoleCodeSetFromName("CP1251"), 1);
  EXPECT_EQ(ConsoleCodeSetFromName("IBM866"), 2);
  EXPECT_EQ(ConsoleCodeSetFromName("KOI8-R"), 3);
  EXPECT_EQ(ConsoleCodeSetFromName("ISO-8859-5"), 5);
  // "Файл" in each console character set.
  EXPECT_EQ(ConsoleEncode("Файл", kConsoleUtf8), "Файл");
  EXPECT_EQ(ConsoleEncode("Файл 1", 1), "\xD4\xE0\xE9\xEB 1");
  EXPECT_EQ(ConsoleEncode("Файл 1", 2), "\x94\xA0\xA9\xAB 1");
  EXPECT_EQ(ConsoleEncode("Файл 1", 3), "\xE6\xC1\xCA\xCC 1");
  EXPECT_EQ(ConsoleEncode("Файл 1", 5), "\xC4\xD0\xD9\xDB 1");
  EXPECT_EQ(ConsoleEncode("\xFF"
                          "a\xD0",
                          1),
            "?a?");  // broken UTF-8 becomes "?"
}
