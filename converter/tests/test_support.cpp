/*
 * Starts programs with a chosen environment, folder and standard streams, and collects their
 * output and exit status; beside this it makes temporary folders, splits lines and converts text
 * between encodings. A run passes through StartProgram, ReadRest and WaitForExit, in that order,
 * and StartedProgram carries the process id and the pipe's reading end between them. Both members
 * go back to -1 once used up, so a repeated call finds nothing left to do. Failures to start are
 * reported as test failures as well as returned.
 */
#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace fs = std::filesystem;

namespace testsupport {

// ---- files and folders ----

fs::path FreshTempDir(const std::string& prefix, bool perTest) {
  // The process id keeps test programs that run at the same time out of each other's folders.
  std::string name = prefix + "_" + std::to_string(::getpid());
  const std::string test = perTest ? test_files::CurrentTestName() : std::string();
  if (!test.empty()) name += "_" + test;
  return test_files::FreshTempFolder(name);
}

std::size_t EntriesBelow(const fs::path& folder) {
  std::size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
    ++n;
  return n;
}

ScopedTempDir::ScopedTempDir(const std::string& prefix, bool perTest)
    : TempFolder(FreshTempDir(prefix, perTest)) {}

// ---- text ----

std::vector<std::string> SplitLines(const std::string& text, FinalLine finalLine) {
  // "a\n" gives "a" and "" with kAlways, but just "a" with kOnlyIfNotEmpty; an empty text gives
  // one empty line or none. A carriage return stays in its line.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  if (finalLine == FinalLine::kAlways || start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string ConvertText(const std::string& text, const char* to, const char* from, BadInput badInput) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  size_t used = 0;
  for (;;) {
    // Taken anew in each round, since the resize below may move the buffer; used keeps what is
    // already converted.
    char* o = out.data() + used;
    size_t outLeft = out.size() - used;
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    // Saved at once, before another call can change errno.
    const int error = errno;
    used = out.size() - outLeft;
    if (r != size_t(-1)) break;
    if (error == E2BIG) {
      out.resize(out.size() * 2);
    } else if (badInput == BadInput::kSkipByte && inLeft > 0) {
      // A sequence cut short at the end is dropped here too, byte by byte, until inLeft is 0 and
      // iconv succeeds.
      ++in;
      --inLeft;
    } else {
      break;
    }
  }
  iconv_close(cd);
  out.resize(used);
  return out;
}

std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char32_t u;
    size_t n;
    if (c < 0x80)
      u = c, n = 1;
    else if ((c & 0xE0) == 0xC0)
      u = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0)
      u = c & 0x0F, n = 3;
    else
      u = c & 0x07, n = 4;
    // Each continuation byte adds six bits: D0 9D starts as 0x10 and becomes 0x10 << 6 | 0x1D =
    // 0x41D, "Н". Nothing is validated, so the input should be UTF-8 already.
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) u = u << 6 | (utf8[i + k] & 0x3F);
    i += n;
    out += u < 0x10000 ? static_cast<char16_t>(u) : u'#';
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // U+20AC, for example, becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::vector<std::u16string> RussianWords(const std::string& utf8) {
  // Naming the byte order keeps iconv from writing a byte order mark, and the loop can join the
  // low byte with the high one after it.
  const std::string le = ConvertText(utf8, "UTF-16LE", "UTF-8", BadInput::kSkipByte);
  std::vector<std::u16string> words;
  std::u16string word;
  for (size_t i = 0; i + 1 < le.size(); i += 2) {
    const char16_t c = char16_t(uint8_t(le[i]) | (uint8_t(le[i + 1]) << 8));
    // ё (U+0451) and Ё (U+0401) lie outside the range А to я (U+0410 to U+044F).
    if ((c >= u'А' && c <= u'я') || c == u'ё' || c == u'Ё') {
      word.push_back(c);
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  // A word that runs to the end of the text has no separator after it to store it.
  if (!word.empty()) words.push_back(word);
  return words;
}

// ---- programs ----

const std::string& MuldoPath() {
  static const std::string path = std::string(TEST_BUILD_DIR) + "/muldo";
  return path;
}

std::vector<std::string> MuldoEnvironment(const std::string& path) {
  return {"LC_ALL=C.UTF-8", "PATH=" + path};
}

std::vector<std::string> InheritedEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  return env;
}

std::vector<std::string> InheritedEnvironmentInUtf8() {
  std::vector<std::string> env = {"LC_ALL=C.UTF-8"};
  for (char** e = environ; *e; ++e) {
    // The prefix "LANG" covers LANGUAGE as well; dropping inherited LC_ variables leaves a single
    // LC_ALL.
    if (std::strncmp(*e, "LC_", 3) != 0 && std::strncmp(*e, "LANG", 4) != 0) env.emplace_back(*e);
  }
  return env;
}

RunOptions InheritedUtf8RunIn(const std::string& cwd) {
  RunOptions options;
  options.cwd = cwd;
  options.environment = InheritedEnvironmentInUtf8();
  options.discardStderr = true;
  return options;
}

namespace {

// The pointers lead into strings, which must outlive them and stay unchanged; the null at the end
// is what posix_spawn needs to find the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

bool StartProgram(const std::vector<std::string>& argv, const RunOptions& options, StartedProgram* program) {
  *program = StartedProgram{};
  if (argv.empty()) {
    ADD_FAILURE() << "no program to start";
    return false;
  }
  int fds[2];
  // Close-on-exec keeps both pipe ends from leaking into the child; the copy that dup2 makes as
  // descriptor 1 stays open.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe for " << argv[0];
    return false;
  }
  if (options.pipeSize > 0) ::fcntl(fds[0], F_SETPIPE_SZ, options.pipeSize);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // closeStdout wins over stdoutFile. In both cases the child has no writing end, so a read from
  // the pipe meets its end at once.
  if (options.closeStdout) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else if (!options.stdoutFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  } else {
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  }
  // stderrFile wins over discardStderr.
  if (!options.stderrFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  } else if (options.discardStderr) {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // Actions run in the order they were added, so relative output files are opened from this
  // process's folder, while a relative argv[0] is looked up from cwd.
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  std::vector<std::string> args = argv, env = options.environment;
  std::vector<char*> argp = Pointers(args), envp = Pointers(env);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, hence strerror(rc) below instead of errno.
  const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // Our copy of the writing end is closed by now; were it open, ReadRest would never see the end
  // of the output.
  if (rc != 0) {
    ::close(fds[0]);
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
    return false;
  }
  program->pid = pid;
  program->out = fds[0];
  return true;
}

void ReadRest(StartedProgram& program, std::string& out) {
  if (program.out < 0) return;
  char buffer[4096];
  for (ssize_t n; (n = ::read(program.out, buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  ::close(program.out);
  program.out = -1;
}

int WaitForExit(StartedProgram& program) {
  // Output not yet read is given up: a child that still writes to the pipe gets SIGPIPE, which
  // would show as -113.
  if (program.out >= 0) {
    ::close(program.out);
    program.out = -1;
  }
  if (program.pid <= 0) return -1;
  int status = 0;
  while (::waitpid(program.pid, &status, 0) < 0) {
    // A signal that interrupts the wait doesn't end it.
    if (errno != EINTR) return -1;
  }
  program.pid = -1;
  // Exit codes are 0 to 255, so a signal can't be mistaken for one: SIGKILL (9) gives -109.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
}

RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult run;
  StartedProgram program;
  if (!StartProgram(argv, options, &program)) return run;
  // Reading comes before waiting, because a child that fills the pipe blocks until someone reads
  // it and would never exit.
  ReadRest(program, run.out);
  run.exitCode = WaitForExit(program);
  return run;
}

RunResult RunMuldo(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> argv = {MuldoPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, options);
}

}  // namespace testsupport
