// The office layer over the soffice command line.
#include "platform/office.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "console.h"
#include "run_state.h"

// POSIX leaves this declaration to the program. The list is passed to posix_spawn, so soffice
// inherits the converter's own environment.
extern char** environ;

namespace muldo {

namespace fs = std::filesystem;

namespace {

// In seconds, used when MULDO_OFFICE_TIMEOUT gives no usable number.
constexpr int kDefaultTimeoutSeconds = 300;

// The name under which the document is handed to soffice inside the work
// folder; soffice names its output after it.
constexpr const char* kWorkInput = "z.doc";
// Must keep the stem of kWorkInput: soffice swaps only the extension, and OfficeConvertToRtf looks
// for the result under exactly this name.
constexpr const char* kWorkOutput = "z.rtf";

// Written into the kept profile after the first conversion that succeeds
// with it. A profile without it was never completed (its first start was cut
// short) or was in use when soffice had to be killed, and is made anew.
constexpr const char* kProfileReady = "muldo-ready";

// How RunWithTimeout ended.
enum class RunEnd { Exited0, NotStarted, Failed, TimedOut, Stopped };

// ---- the processes and folders of a session, without allocating ----
//
// What follows runs in the watchdog (a child forked from a process that may
// have other threads) and in the clean-up of a second stop request (a
// signal handler, which may have interrupted the allocator), so it uses
// system calls and fixed buffers only.

constexpr size_t kMarkerSize = PATH_MAX + 32;

// A session's processes are the ones whose environment holds its TMPDIR.
// The marker is that entry with a NUL on both sides, as it stands among the
// others in /proc/<pid>/environ.
struct SessionMarks {
  char marker[kMarkerSize];  // "\0TMPDIR=<session>/tmp\0"
  size_t markerLength;
  char folder[PATH_MAX];    // the session folder
  char ready[kMarkerSize];  // the kept profile's ready file, or empty
};

bool FillMarks(SessionMarks& marks, const std::string& sessionDir, const std::string& readyFile) {
  const std::string entry = "TMPDIR=" + sessionDir + "/tmp";
  if (entry.size() + 2 > sizeof marks.marker || sessionDir.size() >= sizeof marks.folder ||
      readyFile.size() >= sizeof marks.ready)
    return false;
  marks.marker[0] = 0;
  std::memcpy(marks.marker + 1, entry.data(), entry.size());
  marks.marker[entry.size() + 1] = 0;
  marks.markerLength = entry.size() + 2;
  std::memcpy(marks.folder, sessionDir.c_str(), sessionDir.size() + 1);
  std::memcpy(marks.ready, readyFile.c_str(), readyFile.size() + 1);
  return true;
}

// "/proc/<pid>/environ" into out (at least 32 bytes).
void EnvironPath(char* out, long pid) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + pid % 10);
    pid /= 10;
  } while (pid > 0 && n < 20);
  const char* head = "/proc/";
  int k = 0;
  while (*head) out[k++] = *head++;
  while (n > 0) out[k++] = digits[--n];
  const char* tail = "/environ";
  while (*tail) out[k++] = *tail++;
  out[k] = 0;
}

bool Contains(const char* hay, size_t hayLength, const char* needle, size_t needleLength) {
  if (needleLength == 0 || hayLength < needleLength) return false;
  for (size_t i = 0; i + needleLength <= hayLength; ++i)
    if (hay[i] == needle[0] && std::memcmp(hay + i, needle, needleLength) == 0) return true;
  return false;
}

// Whether the environment of process pid holds the marker.
bool EnvironHolds(long pid, const SessionMarks& marks) {
  char path[48];
  EnvironPath(path, pid);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  constexpr size_t kChunk = 4096;
  char buffer[kChunk + kMarkerSize];
  buffer[0] = 0;  // the first entry has no NUL before it
  size_t have = 1;
  bool found = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer + have, kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
    if (Contains(buffer, have, marks.marker, marks.markerLength)) {
      found = true;
      break;
    }
    const size_t keep = std::min(have, marks.markerLength - 1);
    std::memmove(buffer, buffer + have - keep, keep);
    have = keep;
  }
  ::close(fd);
  return found;
}

void PauseMilliseconds(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

struct DirEntry64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// Sends SIGKILL to every process of the session, again and again until none
// is left running (a process that has ended has no environment to read),
// for at most some ten seconds. True when there was one.
bool KillSessionProcesses(const SessionMarks& marks) {
  const long self = ::getpid();
  bool any = false;
  for (int round = 0; round < 1000; ++round) {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return any;
    int found = 0;
    alignas(8) char buffer[4096];
    for (;;) {
      const long n = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const DirEntry64* e = reinterpret_cast<const DirEntry64*>(buffer + at);
        at += e->d_reclen;
        long pid = 0;
        const char* c = e->d_name;
        for (; *c >= '0' && *c <= '9' && pid < 100000000L; ++c) pid = pid * 10 + (*c - '0');
        if (*c != 0 || pid <= 0 || pid == self) continue;
        if (EnvironHolds(pid, marks)) {
          ::kill(static_cast<pid_t>(pid), SIGKILL);
          ++found;
        }
      }
    }
    ::close(proc);
    if (found == 0) break;
    any = true;
    PauseMilliseconds(10);
  }
  return any;
}

// Removes the entry name of folder dirFd with everything below it; links are
// removed, never followed. A folder is listed again after a pass that
// removed something, since removing entries while listing may skip some.
void RemoveTreeAt(int dirFd, const char* name, int depth) {
  if (::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT) return;
  if (errno != EISDIR && errno != EPERM) return;
  const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  for (int pass = 0; pass < 4 && depth < 48; ++pass) {
    bool listed = false;
    ::lseek(fd, 0, SEEK_SET);
    alignas(8) char buffer[2048];
    long n;
    while ((n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < n;) {
        const DirEntry64* e = reinterpret_cast<const DirEntry64*>(buffer + at);
        at += e->d_reclen;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        RemoveTreeAt(fd, e->d_name, depth + 1);
        listed = true;
      }
    }
    if (!listed) break;
  }
  ::close(fd);
  ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

// Ends whatever runs of the session and removes its folder; a kept profile
// that soffice was ended in is marked incomplete, so the next run makes it
// anew.
void SweepSession(const SessionMarks& marks) {
  if (KillSessionProcesses(marks) && marks.ready[0] != 0) ::unlink(marks.ready);
  if (marks.folder[0] != 0) RemoveTreeAt(AT_FDCWD, marks.folder, 0);
}

// The session of the run as the clean-up of a second stop request finds it.
SessionMarks runningMarks;
volatile std::sig_atomic_t runningMarksSet = 0;
volatile pid_t runningWatchdog = -1;
volatile int runningWatchdogPipe = -1;

void CloseRange(unsigned first, unsigned last) {
  if (first > last || ::syscall(SYS_close_range, first, last, 0) == 0) return;
  for (unsigned fd = first; fd <= last && fd < 65536; ++fd) ::close(static_cast<int>(fd));
}

// Closes every descriptor from 3 on but a and b (either may be -1).
void CloseAllBut(int a, int b) {
  if (a > b) std::swap(a, b);
  unsigned from = 3;
  for (int keep : {a, b}) {
    if (keep < static_cast<int>(from)) continue;
    CloseRange(from, static_cast<unsigned>(keep) - 1);
    from = static_cast<unsigned>(keep) + 1;
  }
  CloseRange(from, ~0U);
}

// The watchdog: waits until every copy of the pipe's other end is closed
// (Muldo ended the session, or died), then sweeps the session.
[[noreturn]] void RunWatchdog(int pipeEnd, int keepFd, const SessionMarks& marks) {
  ::setsid();  // out of Muldo's process group and terminal, so that what ends Muldo spares it
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
    ::sigaction(sig, &ignore, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd)
    if (null >= 0 && null != fd) ::dup2(null, fd);
  if (null > 2) ::close(null);
  // Nothing else of Muldo's stays open here: no output pipe that a reader
  // would wait on. The profile's lock is kept until the sweep is done.
  CloseAllBut(pipeEnd, keepFd);
  char byte;
  for (;;) {
    const ssize_t n = ::read(pipeEnd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  SweepSession(marks);
  ::_exit(0);
}

// Starts the watchdog of the session; false when it cannot be started (the
// session then works without one).
bool StartWatchdog(OfficeSession& session, const SessionMarks& marks) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[1]);
    RunWatchdog(fds[0], session.profileLock, marks);
  }
  ::close(fds[0]);
  if (pid < 0) {
    ::close(fds[1]);
    return false;
  }
  session.watchdog = pid;
  session.watchdogPipe = fds[1];
  return true;
}

// The environment of soffice: this process's, with TMPDIR in the session.
std::vector<std::string> OfficeEnvironment(const OfficeSession& session) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
  env.push_back("TMPDIR=" + session.sessionDir + "/tmp");
  return env;
}

// stat follows symbolic links, so a link to a program counts. The regular-file test is needed
// because a directory usually passes X_OK too.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// "file://" URL of an absolute path, every byte outside the unreserved set
// percent-encoded.
std::string FileUrl(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string url = "file://";
  // The byte is taken as unsigned so that the shift below gives an index from 0 to 15 even for
  // bytes above 127. A space (0x20) becomes "%20", the byte 0xD0 becomes "%D0".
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

// Runs argv with the environment env and /dev/null as its standard files,
// in a process group of its own, and waits up to timeoutSeconds. Past that,
// or as soon as a stop is requested, the whole group is killed, and with it
// every process of the session that has left the group. detail: errno when
// it did not start, the exit code or minus the signal when it failed.
RunEnd RunWithTimeout(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      int timeoutSeconds, const SessionMarks* marks, int* detail) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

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
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    *detail = rc;
    return RunEnd::NotStarted;
  }

  const long limitMs = static_cast<long>(timeoutSeconds) * 1000;
  long waitedMs = 0;
  long stepMs = 10;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      *detail = errno;
      return RunEnd::Failed;
    }
    if (waitedMs >= limitMs || StopRequested != 0) {
      ::kill(-pid, SIGKILL);
      if (marks) KillSessionProcesses(*marks);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      *detail = timeoutSeconds;
      return StopRequested != 0 ? RunEnd::Stopped : RunEnd::TimedOut;
    }
    PauseMilliseconds(stepMs);
    waitedMs += stepMs;
    if (stepMs < 100) stepMs *= 2;
  }
  // soffice may leave a child of its own behind when it ends.
  if (marks) KillSessionProcesses(*marks);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return RunEnd::Exited0;
  *detail = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return RunEnd::Failed;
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
    // The whole text must be a number from 1 to 86399. "60s" stops at the "s", an empty value has
    // no digits, and both give the default.
    if (end != value && *end == 0 && seconds > 0 && seconds < 86400) return static_cast<int>(seconds);
  }
  return kDefaultTimeoutSeconds;
}

std::string FindProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // A name with a slash is a path already and is refused, since only the folders of PATH are to be
  // searched.
  if (!path || name.empty() || name.find('/') != std::string::npos) return "";
  std::string list = path;
  size_t start = 0;
  for (;;) {
    const size_t colon = list.find(':', start);
    std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // An empty entry in PATH means the current folder: "/usr/bin::/bin" is searched as "/usr/bin",
    // ".", "/bin".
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
  if (program.empty()) {
    session.failure = OfficeFailure::kNotFound;
    return false;
  }
  // The folder exists only once the clean-up of a second stop request knows it.
  StopShield shield;
  std::string pattern = tempDir + "muldo-office-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    session.failure = OfficeFailure::kNoWorkFiles;
    session.failureDetail = errno;
    return false;
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(pattern, ec);
  session.program = program;
  session.sessionDir = ec ? pattern : absolute.string();
  if (!fs::create_directory(session.sessionDir + "/tmp", ec) || ec) {
    const int error = ec ? ec.value() : EIO;
    fs::remove_all(session.sessionDir, ec);
    session = OfficeSession{};
    session.failure = OfficeFailure::kNoWorkFiles;
    session.failureDetail = error;
    return false;
  }
  if (!TakeKeptProfile(session)) session.profileDir = session.sessionDir + "/profile";
  const std::string ready = session.profileLock >= 0 ? session.profileDir + "/" + kProfileReady : "";
  runningMarksSet = 0;
  if (FillMarks(runningMarks, session.sessionDir, ready)) {
    runningMarksSet = 1;
    if (StartWatchdog(session, runningMarks)) {
      runningWatchdog = session.watchdog;
      runningWatchdogPipe = session.watchdogPipe;
    }
  }
  return true;
}

std::string OfficeTemporaryFile(OfficeSession& session) {
  std::string name = session.sessionDir + "/zXXXXXX";
  const int fd = session.sessionDir.empty() ? -1 : ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    session.failure = OfficeFailure::kNoWorkFiles;
    session.failureDetail = session.sessionDir.empty() ? ENOENT : errno;
    return "";
  }
  ::close(fd);
  return name;
}

bool OfficeConvertToRtf(OfficeSession& session, const std::string& inputPath, const std::string& outputPath) {
  session.failure = OfficeFailure::kNoWorkFiles;
  session.failureDetail = 0;
  if (session.program.empty() || session.sessionDir.empty()) return false;
  std::error_code ec;
  const fs::path input = fs::absolute(inputPath, ec);
  if (ec) {
    session.failureDetail = ec.value();
    return false;
  }

  // A fresh work folder for every document: soffice writes only there, under
  // a name that the book's own name cannot change.
  const fs::path work = fs::path(session.sessionDir) / "work";
  fs::remove_all(work, ec);
  if (!fs::create_directory(work, ec) || ec) {
    session.failureDetail = ec ? ec.value() : EIO;
    return false;
  }
  fs::create_symlink(input, work / kWorkInput, ec);
  if (ec) {
    session.failureDetail = ec.value();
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
  SessionMarks marks;
  const bool marked = FillMarks(marks, session.sessionDir, "");
  int detail = 0;
  const RunEnd end = RunWithTimeout(args, OfficeEnvironment(session), OfficeTimeoutSeconds(),
                                    marked ? &marks : nullptr, &detail);
  const fs::path result = work / kWorkOutput;
  bool ok = end == RunEnd::Exited0 && fs::is_regular_file(result, ec);
  if (ok) {
    fs::rename(result, outputPath, ec);
    ok = !ec;
    if (!ok) {
      session.failure = OfficeFailure::kNoWorkFiles;
      session.failureDetail = ec.value();
    }
  }
  switch (end) {
    case RunEnd::Exited0:
      if (ok)
        session.failure = OfficeFailure::kNone;
      else if (session.failureDetail == 0)
        session.failure = OfficeFailure::kFailed;  // it wrote no RTF
      break;
    case RunEnd::NotStarted: session.failure = OfficeFailure::kNotStarted; break;
    case RunEnd::Failed: session.failure = OfficeFailure::kFailed; break;
    case RunEnd::TimedOut: session.failure = OfficeFailure::kTimedOut; break;
    case RunEnd::Stopped:
      session.failure = OfficeFailure::kInterrupted;
      StopCutConversion = 1;
      break;
  }
  if (end != RunEnd::Exited0) session.failureDetail = detail;
  fs::remove_all(work, ec);
  if (session.profileLock >= 0) {
    // A kill may have left the kept profile half written: the next run makes
    // it anew. A good conversion marks it as complete.
    const fs::path ready = fs::path(session.profileDir) / kProfileReady;
    if (end == RunEnd::TimedOut || end == RunEnd::Stopped) {
      fs::remove(ready, ec);
    } else if (ok && !fs::exists(ready, ec)) {
      const int fd = ::open(ready.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
  }
  return ok;
}

std::string OfficeFailureText(const OfficeSession& session) {
  const int detail = session.failureDetail;
  switch (session.failure) {
    case OfficeFailure::kNone: return "";
    case OfficeFailure::kNotFound: return "LibreOffice не найден: установите его или укажите опцию -zw.";
    case OfficeFailure::kNotStarted:
      return "LibreOffice не запускается (" +
             (detail == EACCES || detail == EPERM ? std::string("нет прав на запуск")
                                                  : FailureReason(detail)) +
             ").";
    case OfficeFailure::kNoWorkFiles:
      return "Не созданы рабочие файлы LibreOffice (" + FailureReason(detail != 0 ? detail : EIO) + ").";
    case OfficeFailure::kTimedOut:
      return "LibreOffice не закончил работу за " + std::to_string(detail) + " с.";
    case OfficeFailure::kInterrupted: return "Преобразование прервано.";
    case OfficeFailure::kFailed:
      if (detail > 0) return "LibreOffice завершился с ошибкой (код " + std::to_string(detail) + ").";
      if (detail < 0) return "LibreOffice завершился с ошибкой (сигнал " + std::to_string(-detail) + ").";
      return "LibreOffice завершился с ошибкой: RTF файл не записан.";
  }
  return "";
}

void OfficeEnd(OfficeSession& session) {
  if (!session.sessionDir.empty()) {
    std::error_code ec;
    fs::remove_all(session.sessionDir, ec);
  }
  {
    StopShield shield;
    runningMarksSet = 0;
    runningWatchdog = -1;
    runningWatchdogPipe = -1;
    // The watchdog finds nothing left to do, and ends.
    if (session.watchdogPipe >= 0) ::close(session.watchdogPipe);
  }
  if (session.watchdog > 0) {
    while (::waitpid(session.watchdog, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (session.profileLock >= 0) ::close(session.profileLock);
  session = OfficeSession{};
}

void EndOfficeAtOnce() {
  if (runningMarksSet) SweepSession(runningMarks);
  const int pipeEnd = runningWatchdogPipe;
  const pid_t watchdog = runningWatchdog;
  if (pipeEnd >= 0) ::close(pipeEnd);
  if (watchdog > 0) {
    while (::waitpid(watchdog, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace muldo
