// Child processes over posix_spawn.
#include "platform/process.h"

#include "platform/event_loop.h"
#include "platform/program_folder.h"

#include <QCoreApplication>

#include <chrono>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tovik {

namespace {

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// A pipe whose two ends lie above the standard streams, so that setting up
// the child's streams never overwrites one of them (Tovik may have been
// started with a standard stream closed).
bool MakePipe(Fd& readEnd, Fd& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int& fd : fds) {
    if (fd < 3) {
      const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      ::close(fd);
      fd = moved;
    }
  }
  readEnd.reset(fds[0]);
  writeEnd.reset(fds[1]);
  return fds[0] >= 0 && fds[1] >= 0;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Spawn attributes and file actions, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling and an empty mask,
    // whatever Tovik has set for itself.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  // The child leads a process group of its own, so that ending it also
  // ends the programs it has started.
  void ownGroup() {
    posix_spawnattr_setpgroup(&attr, 0);
    short flags = 0;
    posix_spawnattr_getflags(&attr, &flags);
    posix_spawnattr_setflags(&attr, flags | POSIX_SPAWN_SETPGROUP);
  }
  void closeTheRest() {
    // Nothing of Tovik's own beyond the three standard streams reaches
    // the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  }
};

bool Spawn(const std::vector<std::string>& argv, const std::string& programFolder, SpawnSetup& setup,
           pid_t& pid) {
  if (argv.empty() || argv[0].empty()) return false;
  const std::string program = FindProgram(argv[0], programFolder);
  if (program.empty()) return false;

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  setup.closeTheRest();
  return ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, args.data(), environ) == 0;
}

// Reaps the child; gives up after `patienceMs` (a child that closed its
// output but goes on running is left to itself).
void Reap(pid_t pid, int patienceMs, int* exitCode) {
  int status = 0;
  for (int waited = 0;; waited += 10) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return;
    }
    if (r < 0 && errno != EINTR) break;
    if (waited >= patienceMs) break;
    ::usleep(10000);
  }
  if (exitCode) *exitCode = -1;
}

}  // namespace

std::string FindProgram(const std::string& name, const std::string& programFolder) {
  if (name.empty()) return std::string();
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();

  std::string folder = programFolder.empty() ? ProgramFolder() : programFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (IsExecutableFile(folder + name)) return folder + name;

  const char* path = std::getenv("PATH");
  if (!path) return std::string();
  std::string list(path);
  size_t begin = 0;
  while (begin <= list.size()) {
    size_t end = list.find(':', begin);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(begin, end - begin);
    // An empty entry would mean the current folder; it is not searched.
    if (!dir.empty()) {
      if (dir.back() != '/') dir += '/';
      if (IsExecutableFile(dir + name)) return dir + name;
    }
    begin = end + 1;
  }
  return std::string();
}

namespace {

// How often the window is repainted while a child's output is read.
constexpr auto kCaptureMessagesEvery = std::chrono::milliseconds(50);

// The window messages that are waiting, but for the user's own input: the
// window repaints and its timers run while the converter works, and the
// clicks and keys wait until the book is loaded, so that no second load or
// run can start on a half-loaded book.
void ProcessMessagesWhileCapturing() {
  if (QCoreApplication::instance() && !QCoreApplication::closingDown())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

bool RunAndCapture(const std::vector<std::string>& argv, const std::string& input, std::string& output,
                   const std::string& programFolder) {
  output.clear();

  Fd inRead, inWrite, outRead, outWrite;
  if (!MakePipe(inRead, inWrite) || !MakePipe(outRead, outWrite)) return false;

  // The input and its end-of-text byte go into the pipe before the child
  // starts; what does not fit is written while the output is read.
  std::string feed = input;
  feed.push_back(static_cast<char>(26));
  ::fcntl(inWrite.get(), F_SETFL, O_NONBLOCK);
  size_t fed = 0;
  while (fed < feed.size()) {
    const ssize_t n = ::write(inWrite.get(), feed.data() + fed, feed.size() - fed);
    if (n > 0) {
      fed += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  if (fed == feed.size()) inWrite.reset();

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, inRead.get(), 0);
  posix_spawn_file_actions_adddup2(&setup.actions, outWrite.get(), 1);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (!Spawn(argv, programFolder, setup, pid)) return false;

  inRead.reset();
  ProcessWindowMessages();
  outWrite.reset();

  // A child that leaves its input unread must not end Tovik with SIGPIPE.
  sigset_t pipeSet, oldSet;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
  bool pipeRaised = false;

  char buffer[1001];
  auto messagesDone = std::chrono::steady_clock::now();
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now - messagesDone >= kCaptureMessagesEvery) {
      ProcessMessagesWhileCapturing();
      messagesDone = std::chrono::steady_clock::now();
    }
    pollfd fds[2] = {{outRead.get(), POLLIN, 0}, {inWrite.get(), POLLOUT, 0}};
    const nfds_t count = inWrite.get() >= 0 ? 2 : 1;
    const int waitMs = static_cast<int>(kCaptureMessagesEvery.count());
    const int ready = ::poll(fds, count, waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;  // nothing yet: the messages first
    if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = ::write(inWrite.get(), feed.data() + fed, feed.size() - fed);
      if (n > 0) fed += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || fed == feed.size()) {
        if (n < 0 && errno == EPIPE) pipeRaised = true;
        inWrite.reset();
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(outRead.get(), buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      break;  // end of the child's output
    }
  }
  inWrite.reset();

  if (pipeRaised) {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&oldSet, SIGPIPE)) {
      const timespec zero{0, 0};
      sigtimedwait(&pipeSet, nullptr, &zero);
    }
  }
  pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);

  Reap(pid, 2000, nullptr);
  return true;
}

namespace {

bool DefaultProcessMessages() {
  if (QCoreApplication::closingDown()) return false;
  ProcessWindowMessages();
  return !QCoreApplication::closingDown();
}

}  // namespace

void TProgramStop::End() {
  std::lock_guard<std::mutex> hold(lock_);
  ended_ = true;
  if (group_ > 0) ::kill(-group_, SIGTERM);
}

bool TProgramStop::Ended() const {
  std::lock_guard<std::mutex> hold(lock_);
  return ended_;
}

namespace {

// Ends the child's process group: SIGTERM, up to half a second to go, then
// SIGKILL for whatever is left of the group. Reaps the child; its wait
// status, or 0 when it cannot be had.
int EndProgramGroup(pid_t pid) {
  ::kill(-pid, SIGTERM);
  int status = 0;
  for (int waited = 0; waited < 500; waited += 10) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      ::kill(-pid, SIGKILL);  // the programs it started, if any stayed
      return status;
    }
    if (r < 0 && errno != EINTR) return 0;
    ::usleep(10000);
  }
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

}  // namespace

bool RunProgram(const std::vector<std::string>& argv, const TProcessMessages& processMessages, int* exitCode,
                const std::string& programFolder, TProgramStop* stop) {
  if (exitCode) *exitCode = -1;
  // A stop that has been ended starts nothing more.
  if (stop && stop->Ended()) return true;
  SpawnSetup setup;
  setup.ownGroup();
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (!Spawn(argv, programFolder, setup, pid)) return false;

  bool giveUp = false;
  if (stop) {
    std::lock_guard<std::mutex> hold(stop->lock_);
    stop->group_ = pid;
    giveUp = stop->ended_;
  }
  while (!giveUp) {
    // Has the child ended? (It stays unreaped, so its group id cannot
    // be taken by another process while a stop may still signal it.)
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (info.si_pid != 0) break;
    if (stop && stop->Ended()) {
      giveUp = true;
      break;
    }
    const bool goOn = processMessages ? processMessages() : DefaultProcessMessages();
    if (!goOn || (stop && stop->Ended())) {
      giveUp = true;
      break;
    }
    // Up to 100 ms for the child to end; its end cuts the wait short.
    for (int slice = 0; slice < 10; ++slice) {
      siginfo_t slept{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &slept, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          slept.si_pid != 0 || (stop && stop->Ended()))
        break;
      ::usleep(10000);
    }
  }
  if (stop) {
    std::lock_guard<std::mutex> hold(stop->lock_);
    stop->group_ = 0;
  }

  int status = 0;
  if (giveUp) {
    EndProgramGroup(pid);
    return true;  // exitCode stays -1: the wait was given up
  }
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return true;
  }
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

}  // namespace tovik
