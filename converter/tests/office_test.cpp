// The office layer with stand-in soffice programs: the profile kept between
// runs (and what happens when it is busy or was left incomplete), a stop
// request that ends soffice and its children at once, in the reader and in a
// whole muldo run, soffice's own temporary folder, the reasons given for a
// failure, and a killed run that leaves no process and no folder behind
// (also with the real soffice, where there is one).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "readers/doc_reader.h"
#include "options.h"
#include "paragraph.h"
#include "platform/office.h"
#include "run_state.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const std::string kFixtures = std::string(TEST_SOURCE_DIR) + "/converter/tests/fixtures/doc";

// True while the process exists and has not ended (a zombie has ended).
bool Alive(pid_t pid) {
  if (pid <= 0 || ::kill(pid, 0) != 0) return false;
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

pid_t PidIn(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return -1;
  return static_cast<pid_t>(std::atol(ReadFile(file).c_str()));
}

// Waits until the file exists, at most about 20 s.
bool AppearsSoon(const fs::path& file) {
  for (int i = 0; i < 2000; ++i) {
    std::error_code ec;
    if (fs::exists(file, ec) && fs::file_size(file, ec) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class OfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::FreshTempDir("muldo_office");
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "bin");
    muldo::SetDefaultOptions(muldo::ConvertOptions);
    muldo::TempDir = (dir_ / "tmp").string() + "/";
    muldo::StopRequested = 0;
    savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
    ::setenv("PATH", ((dir_ / "bin").string() + ":/bin:/usr/bin").c_str(), 1);
  }
  void TearDown() override {
    muldo::QuitWord();
    muldo::StopRequested = 0;
    ::setenv("PATH", savedPath_.c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("MULDO_OFFICE_TIMEOUT");
    fs::remove_all(dir_);
  }

  // A stand-in soffice: it writes its profile argument to the file "profile"
  // and a file "mine" into the profile, then runs body.
  void FakeOffice(const std::string& body) {
    const fs::path program = dir_ / "bin" / "soffice";
    WriteFile(program,
              "#!/bin/sh\n"
              "p=${1#-env:UserInstallation=file://}\n"
              "printf %s \"$p\" > '" +
                  (dir_ / "profile").string() +
                  "'\n"
                  "mkdir -p \"$p\" && touch \"$p/mine\"\n" +
                  body);
    fs::permissions(program, fs::perms::owner_all);
  }
  // A stand-in that starts a child which sleeps two minutes, writes the
  // child's process number to pidFile and waits for it.
  void HangingOffice(const fs::path& pidFile) {
    FakeOffice("/bin/sleep 120 &\necho $! > '" + pidFile.string() + "'\nwait\n");
  }
  // A stand-in that writes the RTF of privet.doc where it is asked to.
  void WorkingOffice() {
    FakeOffice(
        "while [ \"$1\" != --outdir ]; do shift; done\n"
        "cp '" +
        kFixtures + "/privet.rtf' \"$2/z.rtf\"\n");
  }

  std::vector<std::string> Texts(const std::string& path) {
    main_ = muldo::Document{};
    notes_ = muldo::Document{};
    muldo::ResetPerFileState(main_, notes_);
    muldo::ReadDoc(path, main_);
    if (muldo::Line.count > 0) muldo::EndLine(main_, muldo::LINE_STRUCTURED);
    std::vector<std::string> out;
    for (const muldo::Abzac& a : main_.paragraphs) out.push_back(testsupport::Utf16ToUtf8(a.wideText));
    return out;
  }
  std::string ProfileUsed() const { return ReadFile(dir_ / "profile"); }
  size_t EntriesInTemp() const { return testsupport::EntriesBelow(dir_ / "tmp"); }

  fs::path dir_;
  std::string savedPath_;
  muldo::Document main_, notes_;
};

using Lines = std::vector<std::string>;

TEST_F(OfficeTest, TheProfileIsKeptForTheNextRunAndMadeAnewWhenIncomplete) {
  WorkingOffice();
  const std::string kept = (dir_ / "cache" / "muldo" / "libreoffice").string();
  EXPECT_EQ(muldo::KeptOfficeProfileDir(), kept);
  const std::string doc = kFixtures + "/privet.doc";

  EXPECT_EQ(Texts(doc), Lines{"Привет"});
  EXPECT_EQ(ProfileUsed(), kept);
  EXPECT_TRUE(fs::exists(kept + "/muldo-ready"));
  muldo::QuitWord();
  EXPECT_EQ(EntriesInTemp(), 0u);

  // The next run starts on the same profile, with what soffice left in it.
  fs::remove(kept + "/mine");
  fs::remove(dir_ / "profile");
  WriteFile(kept + "/left-by-soffice", "x");
  EXPECT_EQ(Texts(doc), Lines{"Привет"});
  EXPECT_EQ(ProfileUsed(), kept);
  EXPECT_TRUE(fs::exists(kept + "/left-by-soffice"));
  muldo::QuitWord();

  // A profile never marked complete is made anew.
  fs::remove(kept + "/muldo-ready");
  EXPECT_EQ(Texts(doc), Lines{"Привет"});
  EXPECT_FALSE(fs::exists(kept + "/left-by-soffice"));
  EXPECT_TRUE(fs::exists(kept + "/muldo-ready"));
}

TEST_F(OfficeTest, AProfileInUseByAnotherRunIsNotShared) {
  WorkingOffice();
  const std::string kept = muldo::KeptOfficeProfileDir();
  fs::create_directories(fs::path(kept).parent_path());
  const int fd = ::open((kept + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  EXPECT_EQ(Texts(kFixtures + "/privet.doc"), Lines{"Привет"});
  const std::string used = ProfileUsed();
  EXPECT_EQ(used.rfind((dir_ / "tmp").string() + "/muldo-office-", 0), 0u) << used;
  EXPECT_FALSE(fs::exists(kept));
  muldo::QuitWord();
  EXPECT_EQ(EntriesInTemp(), 0u);
  ::close(fd);

  // With no cache folder at all, the throw-away profile serves as well.
  ::unsetenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  ::unsetenv("HOME");
  EXPECT_EQ(muldo::KeptOfficeProfileDir(), "");
  EXPECT_EQ(Texts(kFixtures + "/privet.doc"), Lines{"Привет"});
  if (home) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(OfficeTest, AStopEndsSofficeAndItsChildrenAtOnce) {
  ::setenv("MULDO_OFFICE_TIMEOUT", "120", 1);
  const fs::path childPid = dir_ / "child.pid";
  // The first document completes the kept profile; the second is stopped.
  WorkingOffice();
  EXPECT_EQ(Texts(kFixtures + "/privet.doc"), Lines{"Привет"});
  const std::string kept = muldo::KeptOfficeProfileDir();
  ASSERT_TRUE(fs::exists(kept + "/muldo-ready"));
  HangingOffice(childPid);

  std::thread stopper([&] {
    if (AppearsSoon(childPid)) muldo::StopRequested = 1;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Texts(kFixtures + "/privet.doc").empty());
  const auto waited = std::chrono::steady_clock::now() - start;
  stopper.join();
  ASSERT_EQ(muldo::StopRequested, 1);
  // Far below the two minutes the stand-in and its child would take.
  EXPECT_LT(waited, std::chrono::seconds(60));
  const pid_t child = PidIn(childPid);
  ASSERT_GT(child, 0);
  for (int i = 0; i < 200 && Alive(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Alive(child));
  // The profile that soffice was killed in is made anew by the next run.
  EXPECT_FALSE(fs::exists(kept + "/muldo-ready"));
  muldo::QuitWord();
  EXPECT_EQ(EntriesInTemp(), 0u);
}

TEST_F(OfficeTest, AStoppedRunEndsSofficeAndLeavesNoTemporaryFiles) {
  const fs::path childPid = dir_ / "child.pid";
  HangingOffice(childPid);
  testsupport::RunOptions options;
  options.environment = {"LC_ALL=C.UTF-8", "PATH=" + (dir_ / "bin").string() + ":/bin:/usr/bin",
                         "TMPDIR=" + (dir_ / "tmp").string(), "XDG_CACHE_HOME=" + (dir_ / "cache").string(),
                         "MULDO_OFFICE_TIMEOUT=120"};
  testsupport::StartedProgram muldo;
  ASSERT_TRUE(testsupport::StartProgram(
      {testsupport::MuldoPath(), "-vD", kFixtures + "/privet.doc", kFixtures + "/features.doc"}, options,
      &muldo));
  ASSERT_TRUE(AppearsSoon(childPid));
  ::kill(muldo.pid, SIGTERM);
  std::string out;
  testsupport::ReadRest(muldo, out);
  // The document was lost to the stop: the run does not end as a success.
  EXPECT_EQ(testsupport::WaitForExit(muldo), 128 + SIGTERM);
  EXPECT_NE(out.find("Работа программы прервана !"), std::string::npos) << out;
  EXPECT_NE(out.find("ОШИБКА: Файл не доступен ! Преобразование прервано.\n"), std::string::npos) << out;
  // The second document was never started.
  EXPECT_EQ(out.find("features.doc"), std::string::npos) << out;
  const pid_t child = PidIn(childPid);
  for (int i = 0; i < 200 && Alive(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Alive(child));
  EXPECT_EQ(EntriesInTemp(), 0u);
}

// The processes whose environment holds entry ("TMPDIR=..."), as pids.
std::vector<pid_t> ProcessesWithEnvironment(const std::string& entry) {
  std::vector<pid_t> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string env;
    try {
      env = ReadFile(e.path() / "environ");
    } catch (...) {
      continue;
    }
    if ((std::string(1, '\0') + env).find(std::string(1, '\0') + entry) != std::string::npos) {
      const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
      if (Alive(pid)) found.push_back(pid);
    }
  }
  return found;
}

// The children of a process.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::istringstream in(ReadFile(task.path() / "children"));
    for (pid_t child; in >> child;) children.push_back(child);
  }
  return children;
}

// Waits until the process has ended (or is a zombie), at most some 20 s.
bool EndsSoon(pid_t pid) {
  for (int i = 0; i < 2000 && Alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !Alive(pid);
}

TEST_F(OfficeTest, SofficeKeepsItsTemporaryFilesInTheSessionFolder) {
  // The stand-in notes its TMPDIR, leaves a file there as soffice does when
  // it is ended, and fails.
  FakeOffice("printf %s \"$TMPDIR\" > '" + (dir_ / "tmpdir").string() +
             "'\n"
             "touch \"$TMPDIR/lu1234.tmp\"\n"
             "exit 1\n");
  EXPECT_TRUE(Texts(kFixtures + "/privet.doc").empty());
  const std::string tmpdir = ReadFile(dir_ / "tmpdir");
  EXPECT_EQ(tmpdir, muldo::WordApp.sessionDir + "/tmp");
  EXPECT_EQ(tmpdir.rfind((dir_ / "tmp").string() + "/muldo-office-", 0), 0u) << tmpdir;
  EXPECT_TRUE(fs::exists(tmpdir + "/lu1234.tmp"));
  muldo::QuitWord();
  EXPECT_EQ(EntriesInTemp(), 0u);
}

TEST_F(OfficeTest, EveryFailureSaysWhy) {
  struct Case {
    const char* what;
    std::string program;  // the whole stand-in; empty: no soffice at all
    std::string reason;
  };
  const Case cases[] = {
      {"missing", "", "LibreOffice не найден: установите его или укажите опцию -zw."},
      {"no program", "not a program\n", "LibreOffice не запускается (не исполняемый файл)."},
      {"fails", "#!/bin/sh\nexit 3\n", "LibreOffice завершился с ошибкой (код 3)."},
      {"crashes", "#!/bin/sh\nkill -SEGV $$\n", "LibreOffice завершился с ошибкой (сигнал 11)."},
      {"writes nothing", "#!/bin/sh\nexit 0\n", "LibreOffice завершился с ошибкой: RTF файл не записан."},
      {"hangs", "#!/bin/sh\n/bin/sleep 30\n", "LibreOffice не закончил работу за 1 с."},
  };
  const fs::path program = dir_ / "bin" / "soffice";
  for (const Case& c : cases) {
    fs::remove(program);
    if (!c.program.empty()) {
      WriteFile(program, c.program);
      fs::permissions(program, fs::perms::owner_all);
    }
    testsupport::RunOptions options;
    // The stand-ins name every program by its path: PATH holds no other soffice.
    options.environment = {"LC_ALL=C.UTF-8", "PATH=" + (dir_ / "bin").string(),
                           "TMPDIR=" + (dir_ / "tmp").string(), "XDG_CACHE_HOME=" + (dir_ / "cache").string(),
                           "MULDO_OFFICE_TIMEOUT=1"};
    const testsupport::RunResult r =
        testsupport::RunMuldo({"-vDwC", kFixtures + "/privet.doc", kFixtures + "/privet.doc"}, options);
    // The run goes on with the next file and ends as a run with failed files does.
    EXPECT_EQ(r.exitCode, 0) << c.what;
    const std::string line = "\n     ОШИБКА: Файл не доступен ! " + c.reason + "\n";
    const size_t at = r.out.find(line);
    EXPECT_NE(at, std::string::npos) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find(line, at + 1), std::string::npos) << c.what;
    EXPECT_EQ(EntriesInTemp(), 0u) << c.what;
  }
}

TEST_F(OfficeTest, AKilledRunLeavesNoOfficeProcessNorFolder) {
  // The stand-in leaves a file in its TMPDIR and starts a child that leaves
  // its process group, as soffice's children may, and both wait.
  const fs::path childPid = dir_ / "child.pid";
  FakeOffice("touch \"$TMPDIR/lu1234.tmp\"\n/usr/bin/setsid /bin/sleep 120 &\necho $! > '" +
             childPid.string() + "'\nwait\n");
  const std::string marker = "TMPDIR=" + (dir_ / "tmp").string() + "/muldo-office-";
  for (const int sig : {SIGKILL, SIGHUP}) {
    fs::remove(childPid);
    testsupport::RunOptions options;
    options.environment = {"LC_ALL=C.UTF-8", "PATH=" + (dir_ / "bin").string() + ":/bin:/usr/bin",
                           "TMPDIR=" + (dir_ / "tmp").string(), "XDG_CACHE_HOME=" + (dir_ / "cache").string(),
                           "MULDO_OFFICE_TIMEOUT=120"};
    testsupport::StartedProgram muldo;
    ASSERT_TRUE(testsupport::StartProgram({testsupport::MuldoPath(), "-vDwC", kFixtures + "/privet.doc"},
                                          options, &muldo));
    ASSERT_TRUE(AppearsSoon(childPid)) << sig;
    const std::vector<pid_t> children = ChildrenOf(muldo.pid);  // the watchdog and soffice
    ASSERT_EQ(children.size(), 2u) << sig;
    ::kill(muldo.pid, sig);
    std::string out;
    testsupport::ReadRest(muldo, out);
    const int exitCode = testsupport::WaitForExit(muldo);
    if (sig == SIGKILL) {
      EXPECT_EQ(exitCode, -100 - SIGKILL);
    } else {
      // The terminal was closed: a stop request, which ends soffice and the run.
      EXPECT_EQ(exitCode, 128 + SIGHUP);
      EXPECT_NE(out.find("Работа программы прервана !"), std::string::npos) << out;
    }
    for (const pid_t child : children) EXPECT_TRUE(EndsSoon(child)) << sig;
    EXPECT_TRUE(EndsSoon(PidIn(childPid))) << sig;
    EXPECT_TRUE(ProcessesWithEnvironment(marker).empty()) << sig;
    EXPECT_EQ(EntriesInTemp(), 0u) << sig;
  }
}

TEST_F(OfficeTest, AKilledRunLeavesNothingOfTheRealSoffice) {
  if (muldo::FindProgramOnPath("soffice").empty()) GTEST_SKIP() << "no soffice";
  const std::string marker = "TMPDIR=" + (dir_ / "tmp").string() + "/muldo-office-";
  testsupport::RunOptions options;
  options.environment = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "TMPDIR=" + (dir_ / "tmp").string(),
                         "XDG_CACHE_HOME=" + (dir_ / "cache").string()};
  testsupport::StartedProgram muldo;
  ASSERT_TRUE(testsupport::StartProgram({testsupport::MuldoPath(), "-vDwC", kFixtures + "/features.doc"},
                                        options, &muldo));
  // Killed while LibreOffice runs: soffice.bin below oosplash.
  bool running = false;
  for (int i = 0; i < 4000 && !running; ++i) {
    for (const pid_t pid : ProcessesWithEnvironment(marker))
      if (ReadFile("/proc/" + std::to_string(pid) + "/comm") == "soffice.bin\n") running = true;
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::vector<pid_t> children = ChildrenOf(muldo.pid);
  ::kill(muldo.pid, SIGKILL);
  EXPECT_EQ(testsupport::WaitForExit(muldo), -100 - SIGKILL);
  if (!running) GTEST_SKIP() << "LibreOffice ended before it could be caught running";
  for (const pid_t child : children) EXPECT_TRUE(EndsSoon(child));
  EXPECT_TRUE(ProcessesWithEnvironment(marker).empty());
  EXPECT_EQ(EntriesInTemp(), 0u);
  // The kept profile that soffice was killed in is never taken as complete.
  EXPECT_FALSE(fs::exists(muldo::KeptOfficeProfileDir() + "/muldo-ready"));
}

}  // namespace
