// The office layer with stand-in soffice programs: the profile kept between
// runs (and what happens when it is busy or was left incomplete), and a stop
// request that ends soffice and its children at once, in the reader and in a
// whole muldo run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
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
  EXPECT_EQ(testsupport::WaitForExit(muldo), 0);
  EXPECT_NE(out.find("Работа программы прервана !"), std::string::npos) << out;
  // The second document was never started.
  EXPECT_EQ(out.find("features.doc"), std::string::npos) << out;
  const pid_t child = PidIn(childPid);
  for (int i = 0; i < 200 && Alive(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Alive(child));
  EXPECT_EQ(EntriesInTemp(), 0u);
}

}  // namespace
