// Child processes over fork and exec.
#include "platform/process.h"

#include "platform/event_loop.h"
#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <chrono>
#include <memory>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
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

// Opens /dev/null above the standard streams, close-on-exec.
int OpenNullDevice() {
  const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0 || fd >= 3) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// How a child starts.
struct ChildSetup {
  // The descriptors the child gets as its standard input, output and
  // error; -1 for /dev/null.
  int streams[3] = {-1, -1, -1};
  // The child leads a process group of its own, so that ending it also
  // ends the programs it has started, and signals meant for Tovik's group
  // (the terminal's Ctrl-C) do not reach it.
  bool ownGroup = false;
  // The child is killed when the thread that started it ends: with Tovik,
  // however Tovik ends (kill -9 included).
  bool diesWithParent = false;
};

// The child's side between fork and exec: only calls that are safe after
// a fork of a process with threads. Reports the reason of a failure on
// `report` and ends.
[[noreturn]] void StartChild(const char* program, char* const* args, const int (&streams)[3],
                             const ChildSetup& setup, pid_t parent, int report, int maxFd) {
  if (setup.diesWithParent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Tovik may have ended before the request was made.
    if (::getppid() != parent) ::_exit(127);
  }
  if (setup.ownGroup) ::setpgid(0, 0);
  // Default handling of every signal, whatever Tovik has set for itself.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &byDefault, nullptr);
  int error = 0;
  for (int k = 0; k < 3 && error == 0; ++k)
    if (::dup2(streams[k], k) < 0) error = errno;
  if (error == 0) {
    // Nothing of Tovik's own beyond the three standard streams reaches the
    // child (the report pipe closes itself at the exec).
    const unsigned keep = static_cast<unsigned>(report);
    const bool closed =
        (keep == 3 || ::close_range(3, keep - 1, 0) == 0) && ::close_range(keep + 1, ~0U, 0) == 0;
    if (!closed)
      for (int fd = 3; fd < maxFd; ++fd)
        if (fd != report) ::close(fd);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program, args, environ);
    error = errno;
  }
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// Starts the program of argv[0] (searched as FindProgram says) with fork
// and exec. False when it is not found or cannot be started.
bool Spawn(const std::vector<std::string>& argv, const std::string& programFolder, const ChildSetup& setup,
           pid_t& pid) {
  if (argv.empty() || argv[0].empty()) return false;
  const std::string program = FindProgram(argv[0], programFolder);
  if (program.empty()) return false;

  // Everything the child needs is made before the fork.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Fd nullDevice;
  int streams[3];
  for (int k = 0; k < 3; ++k) {
    if (setup.streams[k] < 0 && nullDevice.get() < 0) nullDevice.reset(OpenNullDevice());
    streams[k] = setup.streams[k] >= 0 ? setup.streams[k] : nullDevice.get();
    if (streams[k] < 0) return false;
  }
  Fd reportRead, reportWrite;
  if (!MakePipe(reportRead, reportWrite)) return false;
  const long openMax = ::sysconf(_SC_OPEN_MAX);
  const int maxFd = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;
  const pid_t parent = ::getpid();

  // No handler of Tovik's may run in the child before it has put back the
  // default handling: every signal waits across the fork.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t child = ::fork();
  if (child == 0) StartChild(program.c_str(), args.data(), streams, setup, parent, reportWrite.get(), maxFd);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (child < 0) return false;
  // Either side may come first; the group must stand before anyone ends it.
  if (setup.ownGroup) ::setpgid(child, child);

  reportWrite.reset();
  int error = 0;
  ssize_t n;
  while ((n = ::read(reportRead.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (n > 0) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return false;
  }
  pid = child;
  return true;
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

void TProgramStop::End() {
  std::lock_guard<std::mutex> hold(lock_);
  ended_ = true;
  if (group_ > 0) ::kill(-group_, SIGTERM);
}

bool TProgramStop::Ended() const {
  std::lock_guard<std::mutex> hold(lock_);
  return ended_;
}

bool TProgramStop::Attach(pid_t group) {
  std::lock_guard<std::mutex> hold(lock_);
  group_ = group;
  return ended_;
}

void TProgramStop::Detach() {
  std::lock_guard<std::mutex> hold(lock_);
  group_ = 0;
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

// How often the window is repainted while a child's output is read.
constexpr auto kCaptureMessagesEvery = std::chrono::milliseconds(50);

// While a child's output is captured, the window messages are handled, a
// request to close a window among them, but the user's input to the
// windows waits: it is handled, in its order, once the capture is over, so
// that no second load or run can start on a half-loaded book. Files dragged
// onto a window meanwhile are refused.
class TInputHold : public QObject {
 public:
  TInputHold() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  }
  ~TInputHold() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    for (Held& held : held_)
      if (held.receiver) QCoreApplication::postEvent(held.receiver, held.event.release());
  }
  TInputHold(const TInputHold&) = delete;
  TInputHold& operator=(const TInputHold&) = delete;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    // The window system's input reaches a window first, which hands it on
    // to the control it is meant for.
    if (!event->spontaneous() || !receiver->isWindowType()) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: event->ignore(); return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::InputMethod:
        held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
        return true;
      default: return false;
    }
  }

 private:
  struct Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };
  std::vector<Held> held_;
};

void ProcessMessagesWhileCapturing() {
  if (QCoreApplication::instance() && !QCoreApplication::closingDown()) ProcessWindowMessages();
}

}  // namespace

bool RunAndCapture(const std::vector<std::string>& argv, const std::string& input, std::string& output,
                   const std::string& programFolder, TProgramStop* stop) {
  output.clear();
  // A stop that has been ended starts nothing more.
  if (stop && stop->Ended()) return true;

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

  ChildSetup setup;
  setup.streams[0] = inRead.get();
  setup.streams[1] = outWrite.get();
  setup.ownGroup = true;
  setup.diesWithParent = true;
  pid_t pid = 0;
  if (!Spawn(argv, programFolder, setup, pid)) return false;
  bool giveUp = stop && stop->Attach(pid);

  inRead.reset();
  TInputHold hold;
  ProcessMessagesWhileCapturing();
  outWrite.reset();

  // A child that leaves its input unread must not end Tovik with SIGPIPE.
  sigset_t pipeSet, oldSet;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
  bool pipeRaised = false;

  char buffer[1001];
  auto messagesDone = std::chrono::steady_clock::now();
  while (!giveUp) {
    const auto now = std::chrono::steady_clock::now();
    if (now - messagesDone >= kCaptureMessagesEvery) {
      ProcessMessagesWhileCapturing();
      messagesDone = std::chrono::steady_clock::now();
    }
    if (stop && stop->Ended()) {
      giveUp = true;
      break;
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
  outRead.reset();

  if (pipeRaised) {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&oldSet, SIGPIPE)) {
      const timespec zero{0, 0};
      sigtimedwait(&pipeSet, nullptr, &zero);
    }
  }
  pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);

  if (stop) stop->Detach();
  if (giveUp)
    EndProgramGroup(pid);
  else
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

bool RunProgram(const std::vector<std::string>& argv, const TProcessMessages& processMessages, int* exitCode,
                const std::string& programFolder, TProgramStop* stop) {
  if (exitCode) *exitCode = -1;
  // A stop that has been ended starts nothing more.
  if (stop && stop->Ended()) return true;
  ChildSetup setup;
  setup.ownGroup = true;
  pid_t pid = 0;
  if (!Spawn(argv, programFolder, setup, pid)) return false;

  bool giveUp = stop && stop->Attach(pid);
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
  if (stop) stop->Detach();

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
