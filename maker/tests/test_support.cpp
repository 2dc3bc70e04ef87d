/*
 * Starts and reaps child processes, lays out scripts and folders, and bends process-wide settings
 * for the length of a test. Spawn hands out a pid that its caller must pass to Wait or Stop, and
 * RunQuietly and NullSink are built on these three. The guard objects change state the whole
 * process shares (environment, descriptor 2, file size limit), so those of one kind must not
 * overlap out of order. PULSE_SERVER belongs to one guard at a time, as the destructors unset it
 * and do not bring back an earlier value.
 */
#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <algorithm>

extern char** environ;

namespace fs = std::filesystem;

namespace tovik_test {

void WriteScript(const fs::path& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

fs::path FreshTestFolder(const std::string& prefix, const std::string& separator) {
  // The pid keeps test programs running side by side apart, the test name the tests within one
  // program.
  return test_files::FreshTempFolder(prefix + std::to_string(::getpid()) + separator +
                                     test_files::CurrentTestName());
}

TempDir::TempDir(const std::string& prefix)
    : TempFolder(test_files::UniqueTempFolder(prefix)), pathText_(path().string()) {}

std::string TempDir::Script(const std::string& name, const std::string& body) const {
  const std::string p = *this / name;
  WriteScript(p, body);
  return p;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& stdoutFile,
            const std::vector<std::string>& env) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  // Borrowed pointers: args and env must stay unchanged until posix_spawnp has returned.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;  // the given values come first, so they win
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.empty() ? "/dev/null" : stdoutFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // The error comes back as the return value, and pid is unspecified then, hence the reset to -1.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  // waitpid takes 0 and negative numbers as "any child" or a process group, so they must not reach
  // it.
  if (pid > 0) waitpid(pid, &status, 0);
  return status;
}

void Stop(pid_t pid) {
  // kill(-1) would signal every process the user may signal, kill(0) the test's own group.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  Wait(pid);
}

FileSizeLimit::FileSizeLimit(std::size_t bytes) {
  // Ignored before the limit is lowered, since the signal's default action ends the process.
  oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  // Just the soft limit is changed; the hard one stays, so the destructor may raise the soft one
  // again without privileges.
  soft_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(soft_);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, oldHandler_);
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // directory_iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

int RunQuietly(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args);
  // Must come before Wait, whose 0 for "no child" would read as exit code 0.
  if (pid <= 0) return 127;
  const int status = Wait(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

NullSink::NullSink(const fs::path& dir, const std::string& sinkName)
    : socket_((dir / "native").string()), sink_(sinkName) {
  server_ = Spawn(
      {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
       "--system=false", "-L", "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1", "-L",
       "module-null-sink sink_name=" + sink_},
      {}, {"HOME=" + dir.string(), "XDG_RUNTIME_DIR=" + dir.string()});
  // Up to 100 pauses of 50 ms, so about 5 s plus the time of the checks. Running out is not
  // reported here: the test asks Ready() itself.
  for (int i = 0; i < 100 && !Ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
}

NullSink::~NullSink() {
  unsetenv("PULSE_SERVER");
  Stop(server_);
}

bool NullSink::Ready() const {
  if (server_ <= 0 || !fs::exists(socket_)) return false;
  const int status = Wait(Spawn({"pactl", "--server=unix:" + socket_, "info"}));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

pid_t NullSink::Record(const std::string& file) const {
  // A sink's ".monitor" source carries what the sink plays. parec records until it is ended, so
  // the caller has to Stop the returned pid.
  return Spawn({"parec", "--server=unix:" + socket_, "-d", sink_ + ".monitor", "--rate=22050", "--channels=1",
                "--format=s16le", "--raw", "--latency-msec=20"},
               file);
}

NoSoundOutput::NoSoundOutput(const fs::path& dir) {
  WriteFile(dir / "alsa.conf", "");
  setenv("PULSE_SERVER", ("unix:" + (dir / "no-sound-server").string()).c_str(), 1);
  setenv("ALSA_CONFIG_PATH", (dir / "alsa.conf").c_str(), 1);
}

NoSoundOutput::~NoSoundOutput() {
  unsetenv("PULSE_SERVER");
  unsetenv("ALSA_CONFIG_PATH");
}

StderrCapture::StderrCapture(const fs::path& file) : file_(file) {
  // Text still buffered belongs to the old destination, so it is flushed before descriptor 2
  // changes.
  std::fflush(stderr);
  saved_ = ::dup(2);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ::dup2(fd, 2);
  ::close(fd);
}

StderrCapture::~StderrCapture() {
  std::fflush(stderr);
  ::dup2(saved_, 2);
  ::close(saved_);
}

std::string StderrCapture::Text() const {
  std::fflush(stderr);
  return ReadFile(file_);
}

std::vector<int16_t> ReadSamples(const fs::path& path) {
  const std::string bytes = ReadFile(path);
  // An odd last byte is dropped: 5 bytes give 2 samples.
  std::vector<int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

double Rms(const std::vector<int16_t>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  // Summed as double because two squares of -32768 (2^30 each) already overflow an int.
  for (int16_t v : samples) sum += double(v) * v;
  return std::sqrt(sum / samples.size());
}

int RunWindowTests(int argc, char** argv, const QString& applicationName) {
  // Has to precede the QApplication, which picks its platform plugin while it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (!applicationName.isEmpty()) QApplication::setApplicationName(applicationName);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace tovik_test
