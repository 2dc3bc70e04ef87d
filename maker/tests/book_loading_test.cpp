// Loading a book through the converter: the child-process layer, the
// power-off command, TTextProcessor::LoadText with a stand-in converter and
// with the real muldo of the build, and the window's book opening and block
// view.
#include "core/cp1251.h"
#include "core/fb2.h"
#include "core/lang_text.h"
#include "core/text_processor.h"
#include "platform/message_box.h"
#include "platform/power.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "ui/form_main.h"
#include "test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace tovik;

namespace fs = std::filesystem;

namespace {

const std::string kBuild = TEST_BUILD_DIR;
const std::string kFixtures = TEST_SOURCE_DIR "/maker/tests/fixtures/fictionbook/";
const std::string kCorpus = TEST_CORPUS_DIR;

using tovik_test::ReadFile;
using tovik_test::WriteFile;

// The text in another code page (iconv of the C library); characters the
// code page lacks are left out.
std::string Recode(const std::string& utf8, const char* codePage, const char* from = "UTF-8") {
  iconv_t cd = ::iconv_open(codePage, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "no iconv for " << codePage;
    return std::string();
  }
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    if (::iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) {
      // A character the code page lacks: skip it (its whole UTF-8 sequence).
      ++in;
      --inLeft;
      while (std::string(from) == "UTF-8" && inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
        ++in;
        --inLeft;
      }
    }
  }
  ::iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// A folder of its own for each test, removed afterwards.
class TempDir : public tovik_test::TempDir {
 public:
  TempDir() : tovik_test::TempDir("tovik-load-") {}
};

// Keeps PATH for the test and puts it back.
class PathGuard {
 public:
  PathGuard() : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {}
  ~PathGuard() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

// ---------------------------------------------------------------- processes

TEST(RunAndCapture, ReadsAllOutputAndFeedsInputWithEndOfTextByte) {
  TempDir dir;
  // Saves its input, writes its arguments one per line and 300000 bytes.
  const std::string child = dir.Script("child",
                                       "cat > \"$0.in\"\n"
                                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
                                       "head -c 300000 /dev/zero | tr '\\0' 'x'\n");
  std::string output;
  const std::vector<std::string> argv = {child, "a b", "\"q\"", "\xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0",
                                         ">",   ""};
  ASSERT_TRUE(RunAndCapture(argv, "in", output));
  EXPECT_EQ(output.substr(0, 22), "a b\n\"q\"\n\xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0\n>\n\n");
  EXPECT_EQ(output.size(), 22u + 300000u);
  EXPECT_EQ(ReadFile(child + ".in"), std::string("in\x1a"));
}

TEST(RunAndCapture, ChildWritingMuchToStandardErrorDoesNotHang) {
  TempDir dir;
  const std::string child = dir.Script("noisy", "head -c 2000000 /dev/zero >&2\necho done\n");
  std::string output;
  ASSERT_TRUE(RunAndCapture({child}, "", output));
  EXPECT_EQ(output, "done\n");
}

TEST(RunAndCapture, ChildThatLeavesLargeInputUnreadDoesNotEndTheCaller) {
  TempDir dir;
  const std::string child = dir.Script("deaf", "exec 0<&-\necho ok\n");
  std::string output;
  ASSERT_TRUE(RunAndCapture({child}, std::string(1 << 20, 'y'), output));
  EXPECT_EQ(output, "ok\n");
}

// The window system of the tests: Qt's offscreen platform.
void MakeApplication() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "tovik_test_book_loading";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// A child that waits (ten seconds at most) for the file named by its
// argument: "started", then "seen", or "late" when the file did not come.
std::string FlagWaiter(const TempDir& dir) {
  return dir.Script("waiter",
                    "echo started\n"
                    "i=0\n"
                    "while [ ! -e \"$1\" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
                    "if [ -e \"$1\" ]; then echo seen; else echo late; fi\n");
}

TEST(RunAndCapture, HandlesTheWindowMessagesWhileTheChildRuns) {
  MakeApplication();
  TempDir dir;
  // The file comes from a timer of the caller's event loop, some time after
  // the child has started (past the one pass of messages at its start).
  const std::string flag = dir / "flag";
  const std::string child = FlagWaiter(dir);
  QTimer::singleShot(200, [flag] { WriteFile(flag, ""); });
  std::string output;
  ASSERT_TRUE(RunAndCapture({child, flag}, "", output));
  EXPECT_EQ(output, "started\nseen\n");
}

TEST(RunAndCapture, MissingProgramIsNotStarted) {
  TempDir dir;
  PathGuard path;
  ::setenv("PATH", dir.Path().c_str(), 1);
  std::string output = "old";
  EXPECT_FALSE(RunAndCapture({"no-such-program-t2"}, "", output, dir.Path()));
  EXPECT_TRUE(output.empty());
  EXPECT_FALSE(RunAndCapture({dir / "missing"}, "", output));
  EXPECT_FALSE(RunAndCapture({}, "", output));
  // Found, but the system cannot start it: its interpreter is missing.
  const std::string orphan = dir / "orphan";
  WriteFile(orphan, "#!" + dir / "no-such-shell" + "\necho started\n");
  fs::permissions(orphan, fs::perms::owner_all);
  EXPECT_FALSE(RunAndCapture({orphan}, "", output));
  EXPECT_TRUE(output.empty());
}

TEST(FindProgram, ProgramFolderFirstThenPath) {
  TempDir own, onPath, cwd;
  PathGuard path;
  own.Script("tool", "exit 0\n");
  onPath.Script("tool", "exit 0\n");
  onPath.Script("other", "exit 0\n");
  cwd.Script("local", "exit 0\n");
  WriteFile(onPath / "plain", "not executable");
  ::setenv("PATH", (":" + onPath.Path() + "::").c_str(), 1);
  const fs::path oldCwd = fs::current_path();
  fs::current_path(cwd.Path());

  EXPECT_EQ(FindProgram("tool", own.Path()), own / "tool");
  EXPECT_EQ(FindProgram("tool", own.Path() + "/"), own / "tool");
  EXPECT_EQ(FindProgram("other", own.Path()), onPath / "other");
  EXPECT_EQ(FindProgram("plain", own.Path()), "");
  EXPECT_EQ(FindProgram("local", own.Path()), "");  // empty PATH entries are not the current folder
  EXPECT_EQ(FindProgram(onPath / "other"), onPath / "other");
  fs::current_path(oldCwd);
}

TEST(RunProgram, WaitsForTheEndWhileProcessingMessages) {
  TempDir dir;
  const std::string child = dir.Script("slow", "sleep 0.3\n: > \"$0.done\"\nexit 3\n");
  int calls = 0;
  int exitCode = 0;
  ASSERT_TRUE(RunProgram(
      {child},
      [&] {
        ++calls;
        return true;
      },
      &exitCode));
  EXPECT_TRUE(fs::exists(child + ".done"));
  EXPECT_EQ(exitCode, 3);
  EXPECT_GE(calls, 1);
}

TEST(RunProgram, StopsWaitingWhenTheApplicationTerminates) {
  TempDir dir;
  const std::string child = dir.Script("forever", "sleep 30\n");
  int exitCode = 0;
  ASSERT_TRUE(RunProgram(
      {child}, [] { return false; }, &exitCode));
  EXPECT_EQ(exitCode, -1);
}

// True while a process of that id exists (and is not a zombie of ours).
bool ProcessAlive(const std::string& pidFile) {
  std::ifstream in(pidFile);
  pid_t pid = 0;
  if (!(in >> pid) || pid <= 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(RunProgram, AWaitGivenUpOrStoppedEndsTheProgramAndWhatItStarted) {
  TempDir dir;
  // The program starts a child of its own, then waits for it; a marker
  // would show that either went on after the wait.
  const std::string child = dir.Script(
      "tree", "sleep 5 &\necho $! > \"$0.grandchild\"\necho $$ > \"$0.pid\"\nwait\n: > \"$0.done\"\n");
  auto started = [&] { return fs::exists(child + ".grandchild") && fs::exists(child + ".pid"); };

  struct Case {
    const char* how;
    bool byStop;
  };
  for (const Case& c : {Case{"the wait is given up", false}, Case{"another thread ends it", true}}) {
    SCOPED_TRACE(c.how);
    fs::remove(child + ".grandchild");
    fs::remove(child + ".pid");
    TProgramStop stop;
    std::thread stopper;
    int exitCode = 0;
    if (c.byStop) {
      stopper = std::thread([&] {
        while (!started()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop.End();
      });
      ASSERT_TRUE(RunProgram(
          {child}, [] { return true; }, &exitCode, std::string(), &stop));
      stopper.join();
    } else {
      ASSERT_TRUE(RunProgram(
          {child}, [&] { return !started(); }, &exitCode));
    }
    EXPECT_EQ(exitCode, -1);
    EXPECT_FALSE(ProcessAlive(child + ".pid"));
    // The program's own child is ended with it.
    for (int i = 0; i < 100 && ProcessAlive(child + ".grandchild"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(ProcessAlive(child + ".grandchild"));
    EXPECT_FALSE(fs::exists(child + ".done"));
  }

  // An ended stop starts nothing more.
  TProgramStop ended;
  ended.End();
  fs::remove(child + ".pid");
  EXPECT_TRUE(RunProgram(
      {child}, [] { return true; }, nullptr, std::string(), &ended));
  EXPECT_FALSE(fs::exists(child + ".pid"));
}

// ---------------------------------- the converter does not outlive Tovik

// The process group of a process (from /proc), 0 when there is none.
pid_t ProcessGroupOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  char state = 0;
  pid_t parent = 0, group = 0;
  fields >> state >> parent >> group;
  return group;
}

pid_t PidIn(const std::string& pidFile) {
  std::ifstream in(pidFile);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// Waits (ten seconds at most) until the process of the pid file has started
// or, with `gone`, is gone.
void AwaitProcess(const std::string& pidFile, bool gone) {
  for (int i = 0; i < 1000 && ProcessAlive(pidFile) == gone; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(RunAndCapture, ChildLeadsAProcessGroupOfItsOwn) {
  TempDir dir;
  // The child's group, seen in a grandchild that stays a moment longer.
  const std::string child = dir.Script("group", "sleep 5 >/dev/null 2>&1 &\necho $$ $!\n");
  std::string output;
  ASSERT_TRUE(RunAndCapture({child}, "", output));
  std::istringstream pids(output);
  pid_t pid = 0, grandchild = 0;
  ASSERT_TRUE(pids >> pid >> grandchild) << output;
  const pid_t group = ProcessGroupOf(grandchild);
  ::kill(grandchild, SIGKILL);
  EXPECT_EQ(group, pid);
  EXPECT_NE(group, ::getpgrp());  // not Tovik's group
}

// Tovik killed (kill -9) while the converter works: the converter goes too,
// instead of running on without anybody to read its text.
TEST(RunAndCapture, ChildDiesWithTovik) {
  TempDir dir;
  const std::string child = dir.Script("endless", "echo $$ > \"$0.pid\"\nexec sleep 30\n");
  const pid_t tovik = ::fork();
  ASSERT_GE(tovik, 0);
  if (tovik == 0) {
    std::string output;
    RunAndCapture({child}, "", output);
    ::_exit(0);
  }
  AwaitProcess(child + ".pid", false);
  const bool started = ProcessAlive(child + ".pid");
  ::kill(tovik, SIGKILL);
  ::waitpid(tovik, nullptr, 0);
  AwaitProcess(child + ".pid", true);
  const bool survived = ProcessAlive(child + ".pid");
  if (survived) ::kill(PidIn(child + ".pid"), SIGKILL);
  EXPECT_TRUE(started);
  EXPECT_FALSE(survived);
}

// A stop ended during the capture ends a child that never ends of itself
// (it ignores SIGTERM) and what it started, and the capture returns.
TEST(RunAndCapture, AStopEndsAChildThatNeverEnds) {
  TempDir dir;
  const std::string child =
      dir.Script("stubborn", "trap '' TERM\necho $$ > \"$0.pid\"\nwhile :; do sleep 1; done\n");
  TProgramStop stop;
  std::thread stopper([&] {
    AwaitProcess(child + ".pid", false);
    stop.End();
  });
  std::string output;
  EXPECT_TRUE(RunAndCapture({child}, "", output, std::string(), &stop));
  stopper.join();
  EXPECT_FALSE(ProcessAlive(child + ".pid"));

  // An ended stop starts nothing more.
  fs::remove(child + ".pid");
  output = "old";
  EXPECT_TRUE(RunAndCapture({child}, "", output, std::string(), &stop));
  EXPECT_TRUE(output.empty());
  EXPECT_FALSE(fs::exists(child + ".pid"));
}

// The user's keys and clicks during the capture wait until it is over, and
// then come in their order.
TEST(RunAndCapture, UserInputWaitsUntilTheCaptureIsOver) {
  MakeApplication();

  QLineEdit edit;
  edit.show();
  QApplication::setActiveWindow(&edit);
  edit.setFocus();
  QApplication::processEvents();

  TempDir dir;
  const std::string flag = dir / "flag";
  const std::string child = FlagWaiter(dir);
  QString during = "not typed";
  QTimer::singleShot(100, [&] {
    QTest::keyClick(edit.windowHandle(), Qt::Key_A);
    QTest::keyClick(edit.windowHandle(), Qt::Key_B);
    during = edit.text();
    WriteFile(flag, "");
  });
  std::string output;
  ASSERT_TRUE(RunAndCapture({child, flag}, "", output));
  EXPECT_EQ(output, "started\nseen\n");
  EXPECT_EQ(during, "");
  QApplication::processEvents();
  EXPECT_EQ(edit.text(), "ab");
}

TEST(RunProgram, MissingProgramIsNotStarted) {
  TempDir dir;
  EXPECT_FALSE(RunProgram({dir / "missing"}, [] { return true; }));
}

// ------------------------------------------------------------------ power

TEST(ShutDownComputer, DefaultCommandIsSystemctlPoweroff) {
  ::unsetenv("TOVIK_POWEROFF_COMMAND");
  SetPowerOffCommand({});
  EXPECT_EQ(PowerOffCommand(ShutDownPowerOff | ShutDownForce),
            (std::vector<std::string>{"systemctl", "poweroff"}));
  EXPECT_EQ(PowerOffCommand(ShutDownReboot), (std::vector<std::string>{"systemctl", "reboot"}));
  EXPECT_TRUE(PowerOffCommand(ShutDownLogOff).empty());
  EXPECT_FALSE(ShutDownComputer(ShutDownLogOff));  // nothing is run for a log-off
}

TEST(ShutDownComputer, RunsTheConfiguredCommandAsArgumentVector) {
  TempDir dir;
  const std::string marker = dir / "powered off";
  const std::string tool = dir.Script("poweroff-tool", "printf '%s|' \"$@\" > \"$0.args\"\nexit \"$1\"\n");

  ::setenv("TOVIK_POWEROFF_COMMAND", (tool + " 0 now;rm *").c_str(), 1);
  EXPECT_EQ(PowerOffCommand(12), (std::vector<std::string>{tool, "0", "now;rm", "*"}));
  EXPECT_TRUE(ShutDownComputer(12));
  EXPECT_EQ(ReadFile(tool + ".args"), "0|now;rm|*|");

  ::setenv("TOVIK_POWEROFF_COMMAND", (tool + " 1").c_str(), 1);
  EXPECT_FALSE(ShutDownComputer(12));  // refused

  // A setting wins over the environment.
  SetPowerOffCommand({tool, "0", marker});
  EXPECT_TRUE(ShutDownComputer(12));
  EXPECT_EQ(ReadFile(tool + ".args"), "0|" + marker + "|");
  SetPowerOffCommand({});

  ::setenv("TOVIK_POWEROFF_COMMAND", (dir / "missing").c_str(), 1);
  EXPECT_FALSE(ShutDownComputer(12));
  ::unsetenv("TOVIK_POWEROFF_COMMAND");
}

// ------------------------------------------------- loading with a stand-in

// A converter stand-in that prints the given number of lines ("line 1" ...)
// and records its arguments.
struct FakeConverter {
  TempDir folder;
  std::string Install(int lines) {
    return folder.Script("muldo",
                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                         "i=1; while [ $i -le " +
                             std::to_string(lines) + " ]; do printf 'line %d\\r\\n' $i; i=$((i+1)); done\n");
  }
};

class LoadTextWithStandIn : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramFolderForTesting(converter.folder.Path()); }
  void TearDown() override { SetProgramFolderForTesting(""); }
  FakeConverter converter;
  TempDir books;
};

TEST_F(LoadTextWithStandIn, KeepsTheFirstLineAndDropsTheNextNine) {
  converter.Install(14);
  const std::string book = books / "b.txt";
  WriteFile(book, "x");
  TTextProcessor tp;
  ASSERT_TRUE(tp.LoadText(book));
  EXPECT_EQ(tp.Lines, (std::vector<std::string>{"line 1", "line 11", "line 12", "line 13", "line 14"}));
  EXPECT_EQ(tp.TextFileName, book);
  EXPECT_EQ(tp.TextLength, 9 * 8 + 5 * 9);  // the whole output, heading included
  // Three arguments: no ">" or "null" reach the converter.
  EXPECT_EQ(ReadFile(converter.folder / "muldo.args"), "-oWr55wCzbzgzi\n" + book + "\n");
}

TEST_F(LoadTextWithStandIn, TenLinesLoadNineFail) {
  struct Case {
    int lines;
    bool loaded;
    std::vector<std::string> remains;
  };
  const Case cases[] = {
      {11, true, {"line 1", "line 11"}},
      {10, true, {"line 1"}},
      {9, false, {"line 1"}},
      {1, false, {"line 1"}},
      {0, false, {}},
  };
  const std::string book = books / "b.txt";
  WriteFile(book, "x");
  for (const Case& c : cases) {
    converter.Install(c.lines);
    TTextProcessor tp;
    tp.TextFileName = "/old/book.txt";
    EXPECT_EQ(tp.LoadText(book), c.loaded) << c.lines;
    EXPECT_EQ(tp.Lines, c.remains) << c.lines;
    EXPECT_EQ(tp.TextFileName, c.loaded ? book : "") << c.lines;
  }
}

TEST_F(LoadTextWithStandIn, NullFileInTheCurrentFolderIsNotConverted) {
  converter.Install(12);
  const fs::path oldCwd = fs::current_path();
  fs::current_path(books.Path());
  WriteFile(books / "null", "a stray file");
  WriteFile(books / ">", "another");
  TTextProcessor tp;
  ASSERT_TRUE(tp.LoadText(books / "b.txt"));
  fs::current_path(oldCwd);
  const std::string args = ReadFile(converter.folder / "muldo.args");
  EXPECT_EQ(args.find("null"), std::string::npos) << args;
  EXPECT_EQ(args.find(">"), std::string::npos) << args;
}

TEST_F(LoadTextWithStandIn, PathTheConverterWouldReadAsMaskGoesThroughAPlainLink) {
  converter.Install(10);
  for (const char* name : {"a?.txt", "b*.txt", "book [1].txt", "t", "D", "~x.txt", "a$b.txt"}) {
    const std::string book = books / name;
    WriteFile(book, name);
    TTextProcessor tp;
    ASSERT_TRUE(tp.LoadText(book)) << name;
    EXPECT_EQ(tp.TextFileName, book);
    const std::string args = ReadFile(converter.folder / "muldo.args");
    const std::string given = args.substr(args.find('\n') + 1, args.size() - args.find('\n') - 2);
    EXPECT_NE(given, book) << name;
    EXPECT_EQ(given.find_first_of("*?[~$"), std::string::npos) << given;
    EXPECT_EQ(fs::path(given).filename().string().substr(0, 4), "book") << given;
    EXPECT_FALSE(fs::exists(fs::symlink_status(given))) << "link left behind: " << given;
    EXPECT_FALSE(fs::exists(fs::path(given).parent_path())) << given;
  }
  // A plain path goes as it is.
  const std::string plain = books / "plain book.txt";
  WriteFile(plain, "x");
  TTextProcessor tp;
  ASSERT_TRUE(tp.LoadText(plain));
  EXPECT_EQ(ReadFile(converter.folder / "muldo.args"), "-oWr55wCzbzgzi\n" + plain + "\n");
}

TEST_F(LoadTextWithStandIn, MissingConverterFailsAndKeepsThePreviousBlocks) {
  PathGuard path;
  ::setenv("PATH", books.Path().c_str(), 1);  // no muldo anywhere
  TTextProcessor tp;
  tp.Blocks = {"old block"};
  tp.TextFileName = "/old/book.txt";
  EXPECT_FALSE(tp.LoadText(books / "b.txt"));
  EXPECT_TRUE(tp.TextFileName.empty());
  EXPECT_EQ(tp.Blocks, (std::vector<std::string>{"old block"}));
}

// The stand-in copies the text it was given, so the test sees what the
// converter saw.
std::string InstallCopyingConverter(FakeConverter& converter) {
  return converter.folder.Script("muldo",
                                 "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                                 "cp \"$2\" \"$0.seen\" 2>/dev/null\n"
                                 "i=1; while [ $i -le 10 ]; do echo head; i=$((i+1)); done\n");
}

TEST_F(LoadTextWithStandIn, FictionBookGoesThroughTheTemporaryTextWhichIsDeleted) {
  InstallCopyingConverter(converter);
  fs::copy_file(TEST_SOURCE_DIR "/maker/data/FB2_2_txt.xml", converter.folder / "FB2_2_txt.xml");
  const std::string temporary = converter.folder / "Fb2_2_txt.txt";

  for (const char* name : {"book_utf8.fb2", "book_cp1251.fb2"}) {
    fs::remove(converter.folder / "muldo.seen");
    TTextProcessor tp;
    ASSERT_TRUE(tp.LoadText(kFixtures + name)) << name;
    EXPECT_EQ(tp.TextFileName, kFixtures + name);
    // Tovik's own text: plain text in code page 1251, whatever it holds.
    EXPECT_EQ(ReadFile(converter.folder / "muldo.args"), "-oWr55vTiWwCzbzgzi\n" + temporary + "\n");
    EXPECT_FALSE(fs::exists(temporary)) << name;
    const std::string seen = ReadFile(converter.folder / "muldo.seen");
    // Code page 1251, CR LF line ends, one indented paragraph per line.
    EXPECT_NE(
        seen.find("\r\n   " + Utf8ToCp1251("Итак, в одном департаменте служил один чиновник.") + "\r\n"),
        std::string::npos)
        << name;
    EXPECT_NE(seen.find(Utf8ToCp1251("   Ещё ты дремлешь,\r\n   друг прелестный.\r\n")), std::string::npos);
  }
}

TEST_F(LoadTextWithStandIn, FictionBookThatCannotBeReadGoesToTheConverterWithoutItsPictures) {
  InstallCopyingConverter(converter);
  fs::copy_file(TEST_SOURCE_DIR "/maker/data/FB2_2_txt.xml", converter.folder / "FB2_2_txt.xml");
  const std::string temporary = converter.folder / "Fb2_2_txt.txt";
  TTextProcessor tp;

  // Nothing of it can be recovered: it goes on as it is, for the converter
  // to read by its content, but its binary element goes nowhere.
  ASSERT_TRUE(tp.LoadText(kFixtures + "not_xml.fb2"));
  EXPECT_EQ(ReadFile(converter.folder / "muldo.args"), "-oWr55wCzbzgzi\n" + temporary + "\n");
  EXPECT_EQ(ReadFile(converter.folder / "muldo.seen"),
            WithoutBinaryElements(ReadFile(kFixtures + "not_xml.fb2")));
  EXPECT_EQ(tp.TextFileName, kFixtures + "not_xml.fb2");
  EXPECT_FALSE(fs::exists(temporary));

  // A book without pictures goes on as the book itself.
  const std::string plain = books.File("plain.fb2", "no markup at all, only text");
  ASSERT_TRUE(tp.LoadText(plain));
  EXPECT_EQ(ReadFile(converter.folder / "muldo.args"), "-oWr55wCzbzgzi\n" + plain + "\n");

  // Without the stylesheet the same happens to a good book.
  fs::remove(converter.folder / "FB2_2_txt.xml");
  ASSERT_TRUE(tp.LoadText(kFixtures + "book_utf8.fb2"));
  EXPECT_EQ(ReadFile(converter.folder / "muldo.args"), "-oWr55wCzbzgzi\n" + temporary + "\n");
  const std::string seen = ReadFile(converter.folder / "muldo.seen");
  EXPECT_EQ(seen.find("iVBORw0KGgo"), std::string::npos) << seen;
  EXPECT_NE(seen.find("<p>Итак, в одном департаменте служил один чиновник.</p>"), std::string::npos) << seen;
  EXPECT_FALSE(fs::exists(temporary));
}

// Characters that code page 1251 lacks reach the converter as their
// look-alikes, without the accents, never as "?".
TEST_F(LoadTextWithStandIn, FictionBookCharactersOutsideTheCodePageAreFolded) {
  InstallCopyingConverter(converter);
  fs::copy_file(TEST_SOURCE_DIR "/maker/data/FB2_2_txt.xml", converter.folder / "FB2_2_txt.xml");
  TTextProcessor tp;
  ASSERT_TRUE(tp.LoadText(kFixtures + "accents.fb2"));
  EXPECT_EQ(ReadFile(converter.folder / "muldo.seen"),
            Utf8ToCp1251("\r\n   Знаки\r\n\r\n\r\n"
                         "   Cafe naive facade, Aero, Lodz.\r\n"
                         "   Замок и замок; большую часть пути; й ещё ёлка.\r\n"
                         "   Слово logos, звук [kaet], 1/2 часа, fine,   , xy.\r\n\r\n"));
}

TEST_F(LoadTextWithStandIn, FictionBookTransformationFailureIsAnError) {
  converter.Install(10);
  WriteFile(converter.folder / "FB2_2_txt.xml", "<?xml version='1.0'?><not-a-stylesheet/>");
  TTextProcessor tp;
  EXPECT_THROW(tp.LoadText(kFixtures + "book_utf8.fb2"), std::exception);
  EXPECT_FALSE(fs::exists(converter.folder / "muldo.args"));  // the converter was not run
  EXPECT_FALSE(fs::exists(converter.folder / "Fb2_2_txt.txt"));
}

// ------------------------------------------------- loading with real muldo

class LoadTextWithMuldo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBuild + "/muldo")) GTEST_SKIP() << "muldo is not built";
    // A program folder of the test's own with the converter beside it.
    fs::create_symlink(kBuild + "/muldo", folder / "muldo");
    fs::copy_file(TEST_SOURCE_DIR "/maker/data/FB2_2_txt.xml", folder / "FB2_2_txt.xml");
    SetProgramFolderForTesting(folder.Path());
  }
  void TearDown() override { SetProgramFolderForTesting(""); }

  // A corpus book in the given code page, under the given name. With
  // `common`, only the characters that all five code pages hold.
  std::string CorpusBook(const std::string& corpusName, const char* codePage, const std::string& name,
                         bool common = false) {
    std::string utf8 = ReadFile(kCorpus + "/" + corpusName);
    if (common)
      for (const char* cp : {"CP1251", "CP866", "KOI8-R", "MAC-CYRILLIC", "ISO-8859-5"})
        utf8 = Recode(Recode(utf8, cp), "UTF-8", cp);
    const std::string bytes = Recode(utf8, codePage);
    const std::string path = books / name;
    WriteFile(path, bytes);
    return path;
  }

  TempDir folder;
  TempDir books;
};

// Muldo's console output around the text: the closing rule and an empty line.
void ExpectTextBody(const TTextProcessor& tp) {
  ASSERT_GE(tp.Lines.size(), 3u);
  EXPECT_EQ(tp.Lines.front(), "");
  EXPECT_EQ(tp.Lines.back(), "");
  EXPECT_EQ(tp.Lines[tp.Lines.size() - 2], std::string(55, '_'));
}

TEST_F(LoadTextWithMuldo, CorpusBookInEveryCodePageLoadsTheSameText) {
  TTextProcessor reference;
  const std::string refPath = CorpusBook("gogol_nos.txt", "CP1251", "nos.txt", true);
  ASSERT_TRUE(reference.LoadText(refPath));
  ExpectTextBody(reference);
  // The text is code page 1251 and holds the story's opening words.
  std::string all;
  for (const std::string& l : reference.Lines) all += l + "\n";
  EXPECT_NE(all.find(Utf8ToCp1251("Марта")), std::string::npos);
  EXPECT_GT(reference.Lines.size(), 1000u);
  EXPECT_GT(reference.TextLength, static_cast<int32_t>(all.size()));  // heading lines included

  reference.SplitIntoBlocks(false, false, "", "");
  const size_t blocks = reference.Blocks.size();
  EXPECT_GE(blocks, 2u);
  // Every block but the last holds more than 5 minutes at 7350 a minute.
  for (size_t i = 0; i + 1 < blocks; ++i) EXPECT_GT(reference.Blocks[i].size(), 5u * 7350u);

  for (const char* codePage : {"CP866", "KOI8-R", "ISO-8859-5", "MAC-CYRILLIC"}) {
    TTextProcessor tp;
    ASSERT_TRUE(
        tp.LoadText(CorpusBook("gogol_nos.txt", codePage, std::string("nos-") + codePage + ".txt", true)))
        << codePage;
    EXPECT_EQ(tp.Lines.size(), reference.Lines.size()) << codePage;
    EXPECT_EQ(tp.Lines, reference.Lines) << codePage;
    tp.SplitIntoBlocks(false, false, "", "");
    EXPECT_EQ(tp.Blocks.size(), blocks) << codePage;
  }
}

// A book named .fb2 that is a pipe or a device (the last book of the
// settings, say) fails to load at once: neither step reads it.
TEST_F(LoadTextWithMuldo, PipeOrDeviceNamedAsFictionBookFailsWithoutReading) {
  const std::string fifo = books / "pipe.fb2";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = books / "zero.fb2";
  fs::create_symlink("/dev/zero", device);
  for (const std::string& path : {fifo, device}) {
    TTextProcessor tp;
    EXPECT_FALSE(tp.LoadText(path)) << path;
    EXPECT_EQ(tp.TextFileName, "") << path;
  }
}

TEST_F(LoadTextWithMuldo, PathWithBlanksQuotesAndCyrillicLoads) {
  const std::string name =
      "\xd0\x9d\xd0\xbe\xd1\x81 \"\xd0\x93\xd0\xbe\xd0\xb3\xd0\xbe\xd0\xbb\xd1\x8c\" 'x' .txt";
  const std::string path = CorpusBook("gogol_nos.txt", "CP1251", name);
  TTextProcessor tp;
  ASSERT_TRUE(tp.LoadText(path));
  EXPECT_EQ(tp.TextFileName, path);
  ExpectTextBody(tp);
  EXPECT_GT(tp.Lines.size(), 1000u);
}

TEST_F(LoadTextWithMuldo, BookNamedLikeAMaskLoadsOnlyItself) {
  TTextProcessor reference;
  ASSERT_TRUE(reference.LoadText(CorpusBook("gogol_nos.txt", "CP1251", "nos.txt")));
  // Other books in the same folder that a mask would take as well.
  CorpusBook("gogol_shinel.txt", "CP1251", "ab.txt");
  CorpusBook("gogol_shinel.txt", "CP1251", "b1.txt");
  for (const char* name : {"a?.txt", "b[1].txt", "t", "~nos.txt"}) {
    TTextProcessor tp;
    ASSERT_TRUE(tp.LoadText(CorpusBook("gogol_nos.txt", "CP1251", name))) << name;
    EXPECT_EQ(tp.Lines, reference.Lines) << name;
  }
}

TEST_F(LoadTextWithMuldo, HtmlNamedBookIsReadAsHtml) {
  // The same plain text under two names: only the HTML name makes the
  // converter use its HTML reader, which its status line reports.
  const std::string text = "Simple text line one.\r\nSecond line.\r\n";
  struct Case {
    const char* name;
    const char* tag;
  };
  for (const Case& c : {Case{"Page.Html", "[HTM]"}, Case{"page.txt", "[TXT]"}}) {
    const std::string path = books / c.name;
    WriteFile(path, text);
    std::string output;
    ASSERT_TRUE(RunAndCapture(TTextProcessor::ConverterArguments(path, path), "", output));
    const size_t status = output.find(path);
    ASSERT_NE(status, std::string::npos) << output;
    EXPECT_EQ(output.compare(status + path.size() + 1, 5, c.tag), 0) << output.substr(status);
    TTextProcessor tp;
    EXPECT_TRUE(tp.LoadText(path)) << c.name;
  }
}

TEST_F(LoadTextWithMuldo, MissingBookOrMissingConverterFails) {
  TTextProcessor tp;
  EXPECT_FALSE(tp.LoadText(books / "no-such-book.txt"));
  EXPECT_TRUE(tp.TextFileName.empty());

  fs::remove(folder / "muldo");
  PathGuard path;
  ::setenv("PATH", books.Path().c_str(), 1);
  const std::string book = CorpusBook("gogol_nos.txt", "CP1251", "nos.txt");
  EXPECT_FALSE(tp.LoadText(book));
  EXPECT_TRUE(tp.TextFileName.empty());
}

TEST_F(LoadTextWithMuldo, FictionBookInBothEncodingsLoads) {
  std::vector<std::string> first;
  for (const char* name : {"book_utf8.fb2", "book_cp1251.fb2"}) {
    TTextProcessor tp;
    ASSERT_TRUE(tp.LoadText(kFixtures + name)) << name;
    EXPECT_EQ(tp.TextFileName, kFixtures + name);
    EXPECT_FALSE(fs::exists(folder / "Fb2_2_txt.txt"));
    std::string all;
    for (const std::string& l : tp.Lines) all += l + "\n";
    EXPECT_NE(all.find(Utf8ToCp1251("чиновник")), std::string::npos) << name;
    EXPECT_EQ(all.find("<"), std::string::npos) << name;
    if (first.empty())
      first = tp.Lines;
    else
      EXPECT_EQ(tp.Lines, first);
  }
}

TEST_F(LoadTextWithMuldo, BrokenFictionBookLoadsAsRecoveredAndLeavesNoTemporaryText) {
  TTextProcessor tp;
  ASSERT_TRUE(tp.LoadText(kFixtures + "broken.fb2"));
  EXPECT_FALSE(fs::exists(folder / "Fb2_2_txt.txt"));
  EXPECT_EQ(tp.TextFileName, kFixtures + "broken.fb2");
  std::string all;
  for (const std::string& l : tp.Lines) all += l + "\n";
  EXPECT_NE(Cp1251ToUtf8(all).find("     Второй абзац той же книги."), std::string::npos)
      << Cp1251ToUtf8(all);
}

// FictionBook books from the world: every word of the text comes through,
// in its own letters and paragraphs, and nothing else.
TEST_F(LoadTextWithMuldo, FictionBookComesOutWholeAndWithoutItsPictures) {
  struct Case {
    const char* name;
    std::vector<const char*> present;  // whole lines, or parts of a line
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      // A literal tag name in the text makes it no HTML page.
      {"literal_tags.fb2",
       {"     Заголовок страницы пишут в  теге  <title>,  а  всю", "страницу в <html>.",
        "     Тело страницы лежит в <body>, шапка в <head>.", "     Третий абзац идёт после них.",
        "     Четвёртый абзац заканчивает книгу."},
       {}},
      // Typographic quotes and dashes of an English book are no KOI8-R.
      {"english_quotes.fb2", {"\"News?\" he asked", "Pages 5-7"}, {"fNews", "5V7"}},
      // Not well-formed: read as recovered, without the document info.
      {"mismatched.fb2",
       {"     Глава первая", "     Начало главы первой.", "     Глава вторая", "     Текст второй главы."},
       {"sf_history", "example.org", "BookMaker", "0F1E2D3C", "/9j/"}},
      {"undeclared_cp1251.fb2",
       {"     Глава без объявления", "     Книга в кодировке Windows-1251 без объявления XML."},
       {"iVBOR"}},
      // Nothing to recover: read as it is, but for its pictures.
      {"not_xml.fb2", {"     Последняя строка."}, {"iVBOR", "binary"}},
  };
  for (const Case& c : cases) {
    TTextProcessor tp;
    ASSERT_TRUE(tp.LoadText(kFixtures + c.name)) << c.name;
    EXPECT_FALSE(fs::exists(folder / "Fb2_2_txt.txt"));
    std::string all;
    for (const std::string& l : tp.Lines) all += l + "\n";
    const std::string text = Cp1251ToUtf8(all);
    for (const char* part : c.present)
      EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << part << "\n" << text;
    for (const char* part : c.absent)
      EXPECT_EQ(text.find(part), std::string::npos) << c.name << ": " << part << "\n" << text;
  }
}

// ------------------------------------------------------------ the window

using tovik_test::Lang;

class OpenTextFileInWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MakeApplication(); }

  void SetUp() override {
    SetProgramFolderForTesting(converter.folder.Path());
    SetMessageRecorder([this](const TMessage& m) { messages.push_back(m.Text); });
    form = new TFormMain();
    form->CreateTextProcessor();
    form->FlatEditDestinationFolder->setText(QString::fromUtf8(books.Path()));
  }
  void TearDown() override {
    delete form;
    SetMessageRecorder({});
    SetProgramFolderForTesting("");
  }

  FakeConverter converter;
  TempDir books;
  TFormMain* form = nullptr;
  std::vector<QString> messages;
};

TEST_F(OpenTextFileInWindow, LoadedBookShowsCaptionBlockAndStatistics) {
  // 10 heading lines, then 2000 lines of 40 characters, every fifth indented.
  converter.folder.Script(
      "muldo",
      "i=1; while [ $i -le 10 ]; do echo h; i=$((i+1)); done\n"
      "i=1; while [ $i -le 2000 ]; do\n"
      "  if [ $((i % 5)) -eq 0 ]; then printf ' %039d\\r\\n' $i; else printf '%040d\\r\\n' $i; fi\n"
      "  i=$((i+1)); done\n");
  const std::string book = books / "\xd0\x9d\xd0\xbe\xd1\x81.txt";
  WriteFile(book, "x");
  ASSERT_TRUE(form->OpenTextFile(book, false));

  TTextProcessor& tp = *TextProcessor;
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("\xd0\x9d\xd0\xbe\xd1\x81.txt - Tovik"));
  EXPECT_FALSE(form->FlatPanelData->isHidden());
  EXPECT_EQ(form->FlatEditTextFile->text(), QString::fromUtf8(book));
  EXPECT_EQ(form->State, TRunState::Ready);
  EXPECT_EQ(form->ProgressBarWrite->value(), form->ProgressBarWrite->minimum());
  EXPECT_TRUE(messages.empty());

  ASSERT_GT(tp.Blocks.size(), 1u);
  EXPECT_EQ(tp.BlockNumber, 1);
  EXPECT_EQ(form->MemoText->Text(), Cp1251ToQString(tp.GetBlock(1)).replace("\r\n", "\n"));
  EXPECT_TRUE(form->FlatSpinEditIntegerStartFrom->isEnabled());
  EXPECT_EQ(form->FlatSpinEditIntegerStartFrom->Hint(),
            Lang("BlocksCount") + ": " + QString::number(tp.Blocks.size()));
  // 20 + 2000 * 42 characters: 82 kB, 0 hours at 7350 a minute.
  EXPECT_EQ(tp.TextLength, 20 + 2000 * 42);
  EXPECT_EQ(form->LabelTextData->text(), "82 " + Lang("kB") + ", 0 " + Lang("hr") + ", " +
                                             QString::number(tp.Blocks.size()) + " " + Lang("bl"));
}

TEST_F(OpenTextFileInWindow, FailedLoadShowsFileNotFoundAndEmptiesTheBookEdit) {
  PathGuard path;
  ::setenv("PATH", books.Path().c_str(), 1);
  const std::string book = books / "missing \"book\".txt";
  struct Case {
    const char* name;
    int lines;
  };
  for (const Case& c : {Case{"converter prints too little", 9}, Case{"no converter", -1}}) {
    messages.clear();
    if (c.lines >= 0)
      converter.Install(c.lines);
    else
      fs::remove(converter.folder / "muldo");
    form->FlatEditTextFile->setText("/old/book.txt");
    form->setWindowTitle("old - Tovik");
    EXPECT_FALSE(form->OpenTextFile(book, true)) << c.name;
    ASSERT_EQ(messages.size(), 1u) << c.name;
    EXPECT_EQ(messages[0], Lang("FileNotFound") + ": " + QString::fromUtf8(book)) << c.name;
    EXPECT_TRUE(form->FlatEditTextFile->text().isEmpty()) << c.name;
    EXPECT_TRUE(TextProcessor->TextFileName.empty()) << c.name;
    EXPECT_EQ(form->State, TRunState::NotReady) << c.name;
    EXPECT_EQ(form->windowTitle(), "old - Tovik") << c.name;  // the caption stays
    EXPECT_EQ(form->FlatSpinEditIntegerStartFrom->Value(), 1) << c.name;
  }
}

// Closing the window while a book loads ends the converter at once (here
// one that ignores SIGTERM and would go on for twenty seconds): the load
// gives up without a message, and the book open before stays the book.
TEST_F(OpenTextFileInWindow, CloseDuringTheLoadEndsTheConverterAndTheLoad) {
  const std::string converterPid = converter.folder / "muldo.pid";
  converter.folder.Script("muldo",
                          "trap '' TERM\necho $$ > \"$0.pid\"\n"
                          "i=0; while [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n"
                          "i=1; while [ $i -le 12 ]; do echo line; i=$((i+1)); done\n");
  form->FlatEditTextFile->setText("/old/book.txt");
  const std::string book = books / "b.txt";
  WriteFile(book, "x");
  bool closed = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!closed && ProcessAlive(converterPid)) {
      closed = true;
      form->close();
    }
  });
  poll.start(20);
  EXPECT_FALSE(form->OpenTextFile(book, true));
  poll.stop();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(ProcessAlive(converterPid));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(TextProcessor->TextFileName, "/old/book.txt");
}

TEST_F(OpenTextFileInWindow, EmptyPathOnlyUpdatesReadyStateAndStartBlock) {
  form->FlatSpinEditIntegerStartFrom->SetValue(7);
  EXPECT_FALSE(form->OpenTextFile("", false));
  EXPECT_EQ(form->FlatSpinEditIntegerStartFrom->Value(), 7);
  EXPECT_EQ(form->LabelMessage->text(), Lang("SetData"));  // no load was begun
  EXPECT_EQ(form->State, TRunState::NotReady);
  EXPECT_FALSE(form->OpenTextFile("", true));
  EXPECT_EQ(form->FlatSpinEditIntegerStartFrom->Value(), 1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(OpenTextFileInWindow, FictionBookTransformationFailureIsReportedAndTheLoadAbandoned) {
  converter.Install(10);
  WriteFile(converter.folder / "FB2_2_txt.xml", "<?xml version='1.0'?><not-a-stylesheet/>");
  form->FlatEditTextFile->setText("/old/book.txt");
  EXPECT_FALSE(form->OpenTextFile(kFixtures + "book_utf8.fb2", false));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(form->LabelMessage->text(), Lang("Formatting") + "...");
  EXPECT_EQ(form->ProgressBarWrite->value(), form->ProgressBarWrite->maximum());
  EXPECT_FALSE(fs::exists(converter.folder / "Fb2_2_txt.txt"));
}

TEST_F(OpenTextFileInWindow, UpdateBlocksStatisticsLine) {
  TTextProcessor& tp = *TextProcessor;
  struct Case {
    int32_t length;
    int speed;
    const char* kb;
    const char* hours;
  };
  const Case cases[] = {
      {0, 130, "0", "0"},
      {1536, 130, "2", "0"},                  // 1.5 goes to the even neighbour
      {2560, 130, "2", "0"},                  // 2.5 too
      {3584, 130, "4", "0"},                  // 3.5 goes up
      {7350 * 60 * 5 / 2, 130, "1077", "2"},  // 2.5 hours: 2
      {7350 * 60 * 7 / 2, 130, "1507", "4"},  // 3.5 hours: 4
  };
  for (const Case& c : cases) {
    tp.TextLength = c.length;
    tp.SpeedRead = tp.SpeedNote = c.speed;
    form->UpdateBlocks();
    EXPECT_EQ(form->LabelTextData->text(),
              QString(c.kb) + " " + Lang("kB") + ", " + c.hours + " " + Lang("hr") + ", 1 " + Lang("bl"))
        << c.length;
  }
  // The end-of-text block counts; spoken numbers reach the memo.
  form->FlatCheckBoxEndOfText->SetChecked(true);
  form->FlatCheckBoxSayBlocks->SetChecked(true);
  tp.TextLength = 0;
  form->UpdateBlocks();
  EXPECT_EQ(form->LabelTextData->text(), "0 " + Lang("kB") + ", 0 " + Lang("hr") + ", 2 " + Lang("bl"));
  EXPECT_EQ(form->MemoText->Text(), Lang("BlockN") + " 1.\n\n");
}

TEST_F(OpenTextFileInWindow, UpdateBlocksShowsTheCurrentBlockAndClampsTheStartBlock) {
  TTextProcessor& tp = *TextProcessor;
  tp.SpeedRead = tp.SpeedDial = tp.SpeedNote = 0;
  tp.BlockLength = 1;
  tp.Lines = {std::string(701, 'a'), " " + std::string(701, 'b'), " c"};
  tp.BlockNumber = 2;
  form->UpdateBlocks();
  EXPECT_EQ(form->MemoText->Text(), QString(701, 'b'));
  EXPECT_EQ(form->FlatSpinEditIntegerStartFrom->Value(), 2);

  tp.BlockNumber = 9;  // names no block: back to 1
  form->UpdateBlocks();
  EXPECT_EQ(tp.BlockNumber, 1);
  EXPECT_EQ(form->FlatSpinEditIntegerStartFrom->Value(), 1);
  EXPECT_EQ(form->MemoText->Text(), QString(701, 'a'));
}

TEST_F(OpenTextFileInWindow, RealMuldoBookLoadsInTheWindow) {
  if (!fs::exists(kBuild + "/muldo")) GTEST_SKIP() << "muldo is not built";
  fs::create_symlink(kBuild + "/muldo", converter.folder / "muldo");
  const std::string book = books / "shinel.txt";
  WriteFile(book, Recode(ReadFile(kCorpus + "/gogol_shinel.txt"), "CP1251"));
  ASSERT_TRUE(form->OpenTextFile(book, true));
  EXPECT_EQ(form->State, TRunState::Ready);
  EXPECT_EQ(form->windowTitle(), "shinel.txt - Tovik");
  const TTextProcessor& tp = *TextProcessor;
  // About 118 kB of UTF-8 are some 65 000 characters of code page 1251.
  EXPECT_GT(tp.TextLength, 50000);
  EXPECT_GE(tp.Blocks.size(), 2u);
  EXPECT_EQ(form->FlatSpinEditIntegerStartFrom->Value(), 1);
  EXPECT_TRUE(form->LabelTextData->text().endsWith(QString::number(tp.Blocks.size()) + " " + Lang("bl")));
}

}  // namespace
