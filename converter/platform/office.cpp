// The office layer over the soffice command line.
#include "platform/office.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "run_state.h"

extern char** environ;

namespace muldo {

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultTimeoutSeconds = 300;

// The name under which the document is handed to soffice inside the work
// folder; soffice names its output after it.
constexpr const char* kWorkInput = "z.doc";
constexpr const char* kWorkOutput = "z.rtf";

// Written into the kept profile after the first conversion that succeeds
// with it. A profile without it was never completed (its first start was cut
// short) or was in use when soffice had to be killed, and is made anew.
constexpr const char* kProfileReady = "muldo-ready";

// How RunWithTimeout ended.
enum class RunEnd { Exited0, Failed, Killed };

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// "file://" URL of an absolute path, every byte outside the unreserved set
// percent-encoded.
std::string FileUrl(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

void SleepMilliseconds(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Runs argv with /dev/null as its standard files, in a process group of its
// own, and waits up to timeoutSeconds. Past that, or as soon as a stop is
// requested, the whole group is killed.
RunEnd RunWithTimeout(const std::vector<std::string>& args, int timeoutSeconds) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return RunEnd::Failed;

  const long limitMs = static_cast<long>(timeoutSeconds) * 1000;
  long waitedMs = 0;
  long stepMs = 10;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return RunEnd::Failed;
    if (waitedMs >= limitMs || StopRequested != 0) {
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return RunEnd::Killed;
    }
    SleepMilliseconds(stepMs);
    waitedMs += stepMs;
    if (stepMs < 100) stepMs *= 2;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? RunEnd::Exited0 : RunEnd::Failed;
}

// Takes the kept profile for this run: true with the lock held, and the
// folder emptied when it was never completed. False when there is no cache
// folder or another run holds the profile.
bool TakeKeptProfile(OfficeSession& session) {
  const std::string dir = KeptOfficeProfileDir();
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(fs::path(dir).parent_path(), ec);
  if (ec) return false;
  const int fd = ::open((dir + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  if (!fs::exists(fs::path(dir) / kProfileReady, ec)) fs::remove_all(dir, ec);
  session.profileDir = dir;
  session.profileLock = fd;
  return true;
}

}  // namespace

std::string KeptOfficeProfileDir() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/muldo/libreoffice";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/muldo/libreoffice";
  return "";
}

int OfficeTimeoutSeconds() {
  if (const char* value = std::getenv("MULDO_OFFICE_TIMEOUT")) {
    char* end = nullptr;
    const long seconds = std::strtol(value, &end, 10);
    if (end != value && *end == 0 && seconds > 0 && seconds < 86400) return static_cast<int>(seconds);
  }
  return kDefaultTimeoutSeconds;
}

std::string FindProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty() || name.find('/') != std::string::npos) return "";
  std::string list = path;
  size_t start = 0;
  for (;;) {
    const size_t colon = list.find(':', start);
    std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) {
      std::error_code ec;
      const fs::path absolute = fs::absolute(candidate, ec);
      return ec ? candidate : absolute.string();
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return "";
}

bool OfficeStart(OfficeSession& session, const std::string& tempDir) {
  session = OfficeSession{};
  const std::string program = FindProgramOnPath("soffice");
  if (program.empty()) return false;
  std::string pattern = tempDir + "muldo-office-XXXXXX";
  if (!::mkdtemp(pattern.data())) return false;
  std::error_code ec;
  const fs::path absolute = fs::absolute(pattern, ec);
  session.program = program;
  session.sessionDir = ec ? pattern : absolute.string();
  if (!TakeKeptProfile(session)) session.profileDir = session.sessionDir + "/profile";
  return true;
}

bool OfficeConvertToRtf(const OfficeSession& session, const std::string& inputPath,
                        const std::string& outputPath) {
  if (session.program.empty() || session.sessionDir.empty()) return false;
  std::error_code ec;
  const fs::path input = fs::absolute(inputPath, ec);
  if (ec) return false;

  // A fresh work folder for every document: soffice writes only there, under
  // a name that the book's own name cannot change.
  const fs::path work = fs::path(session.sessionDir) / "work";
  fs::remove_all(work, ec);
  if (!fs::create_directory(work, ec) || ec) return false;
  fs::create_symlink(input, work / kWorkInput, ec);
  if (ec) {
    fs::remove_all(work, ec);
    return false;
  }

  const std::vector<std::string> args = {
      session.program, "-env:UserInstallation=" + FileUrl(session.profileDir),
      "--headless",    "--invisible",
      "--nologo",      "--norestore",
      "--nolockcheck", "--convert-to",
      "rtf",           "--outdir",
      work.string(),   (work / kWorkInput).string(),
  };
  const RunEnd end = RunWithTimeout(args, OfficeTimeoutSeconds());
  const fs::path result = work / kWorkOutput;
  bool ok = end == RunEnd::Exited0 && fs::is_regular_file(result, ec);
  if (ok) {
    fs::rename(result, outputPath, ec);
    ok = !ec;
  }
  fs::remove_all(work, ec);
  if (session.profileLock >= 0) {
    // A kill may have left the kept profile half written: the next run makes
    // it anew. A good conversion marks it as complete.
    const fs::path ready = fs::path(session.profileDir) / kProfileReady;
    if (end == RunEnd::Killed) {
      fs::remove(ready, ec);
    } else if (ok && !fs::exists(ready, ec)) {
      const int fd = ::open(ready.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
  }
  return ok;
}

void OfficeEnd(OfficeSession& session) {
  if (!session.sessionDir.empty()) {
    std::error_code ec;
    fs::remove_all(session.sessionDir, ec);
  }
  if (session.profileLock >= 0) ::close(session.profileLock);
  session = OfficeSession{};
}

}  // namespace muldo
