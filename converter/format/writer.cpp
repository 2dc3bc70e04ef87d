// The writer of the converted text.
#include "format/writer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "file_args.h"
#include "options.h"
#include "paragraph.h"
#include "run_state.h"

namespace muldo {

namespace {

constexpr std::string_view kFootnoteRule = "______________";  // 14 "_"

void Put(OutputStream& out, std::string_view bytes) {
  if (bytes.empty() || out.error != 0) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.file) != bytes.size())
    out.error = errno != 0 ? errno : EIO;
}

// The line end of the stream: a line feed on the console, else by eolMode.
std::string_view EolOf(const OutputStream& out) {
  static const std::string_view kEnds[] = {"\r", "\n", "\r\n"};  // by EolMode
  const EolMode mode = ConvertOptions.eolMode;
  return out.console ? "\n" : kEnds[(mode >= EOL_CR && mode <= EOL_CRLF) ? mode : EOL_CRLF];
}

// The paragraph writer gathers its bytes here and hands them to the stream in
// large pieces; Flush must be called before anything else writes to it.
class BufferedOutput {
 public:
  explicit BufferedOutput(OutputStream& out) : out_(out), eol_(EolOf(out)) { buffer_.reserve(kChunk + 4096); }
  ~BufferedOutput() { Flush(); }

  void Put(std::string_view bytes) {
    buffer_.append(bytes.data(), bytes.size());
    if (buffer_.size() >= kChunk) Flush();
  }
  void Blanks(int count) {
    if (count > 0) buffer_.append(static_cast<size_t>(count), ' ');
  }
  void Eol(long long count) {
    for (long long i = 0; i < count; ++i) Put(eol_);
  }
  // The lines of one paragraph, each but the last followed by a line end; a
  // NUL byte ends the text.
  void Lines(const std::string& text) {
    const char* p = text.data();
    const char* nul = static_cast<const char*>(std::memchr(p, '\0', text.size()));
    const char* end = nul ? nul : p + text.size();
    if (eol_ == "\n") {
      Put(std::string_view(p, static_cast<size_t>(end - p)));
      return;
    }
    for (;;) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      buffer_.append(p, static_cast<size_t>((nl ? nl : end) - p));
      if (!nl) break;
      buffer_.append(eol_.data(), eol_.size());
      p = nl + 1;
    }
    if (buffer_.size() >= kChunk) Flush();
  }
  void Flush() {
    ::muldo::Put(out_, buffer_);
    buffer_.clear();
  }

 private:
  static constexpr size_t kChunk = 1 << 18;
  OutputStream& out_;
  const std::string_view eol_;
  std::string buffer_;
};

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Whether the output name leads to the input itself.
bool IsTheInput(const std::string& inputPath, const std::string& outputPath) {
  return outputPath == inputPath || SameFile(inputPath, outputPath);
}

// Whether a file under the output name is to be kept as its backup: with
// file output, unless deleteBak, whenever such a file exists, the input
// itself or another file (an earlier output, another book).
bool BackupWanted(const std::string& outputPath) {
  if (!ConvertOptions.outputToFile || ConvertOptions.deleteBak) return false;
  struct stat st;
  return ::stat(outputPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The named temporary file of the output being written, if it has one, kept
// where the clean-up of a second stop request can read it without allocating.
char namedTemporary[PATH_MAX + 1];
volatile std::sig_atomic_t namedTemporarySet = 0;

void RecordNamedTemporary(const std::string& path) {
  const size_t n = std::min(path.size(), sizeof namedTemporary - 1);
  std::memcpy(namedTemporary, path.data(), n);
  namedTemporary[n] = 0;
  namedTemporarySet = 1;
}

// The name a file without a name is reached by while it is open.
std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A name in folder (which ends in "/" or is empty) that no file has: "~muldo-"
// and six random letters and digits. The random bytes come from the system;
// the time and the process number stand in where it gives none.
std::string RandomTemporaryName(const std::string& folder, unsigned attempt) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    unsigned long seed = static_cast<unsigned long>(::time(nullptr)) * 2654435761UL ^
                         static_cast<unsigned long>(::getpid()) * 40503UL ^ attempt * 97UL;
    for (unsigned char& b : bytes) {
      seed = seed * 6364136223846793005UL + 1442695040888963407UL;
      b = static_cast<unsigned char>(seed >> 33);
    }
  }
  std::string name = folder + "~muldo-";
  for (unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
  return name;
}

// Gives the open file without a name the name target, replacing a file that
// has it: straight to target when the name is free, else to a new name
// beside it first and then over target in one step. False with errno set.
bool LinkIntoPlace(int fd, const std::string& folder, const std::string& target) {
  const std::string self = ProcFdPath(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) return false;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = RandomTemporaryName(folder, attempt);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (std::rename(name.c_str(), target.c_str()) == 0) return true;
    const int error = errno;
    ::unlink(name.c_str());
    errno = error;
    return false;
  }
  errno = EEXIST;
  return false;
}

}  // namespace

void WriteEol(OutputStream& out, long long count) {
  const std::string_view eol = EolOf(out);
  for (long long i = 0; i < count; ++i) Put(out, eol);
}

std::string OutputPathFor(const std::string& inputPath) {
  const size_t slash = inputPath.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = inputPath.rfind('.');
  // A dot that opens the name (a hidden file) starts no extension.
  if (dot == std::string::npos || dot <= nameStart) return inputPath + ".txt";
  return inputPath.substr(0, dot) + ".txt";
}

bool ApplyBackupRule(const std::string& inputPath, const std::string& outputPath) {
  BakPath.clear();
  if (!BackupWanted(outputPath)) return true;
  BakPath = (IsTheInput(inputPath, outputPath) ? inputPath : outputPath) + ".bak";
  if (::unlink(BakPath.c_str()) != 0 && errno != ENOENT) return false;
  // A second name keeps the file under its own name until the output
  // replaces it; where the file system has no second names it is moved.
  if (::link(outputPath.c_str(), BakPath.c_str()) == 0) return true;
  return std::rename(outputPath.c_str(), BakPath.c_str()) == 0;
}

bool AllowUnnamedOutput = true;

void DiscardOutputAtOnce() {
  if (namedTemporarySet) ::unlink(namedTemporary);
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (stream_.file) std::fclose(stream_.file);
  stream_.file = nullptr;
  StopShield shield;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  namedTemporarySet = 0;
}

bool OutputFile::Open(const std::string& outputPath, const std::string& inputPath) {
  Discard();
  error_ = 0;
  stream_ = OutputStream{};
  target_ = outputPath;
  // An output name that is a link to another file than the input stands for
  // that file, as opening it for writing would. (An input that is a link is
  // replaced by the output; the file it leads to stays as it was.)
  struct stat st;
  if (outputPath != inputPath && ::lstat(outputPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      ::stat(outputPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (char* real = ::realpath(outputPath.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  // An existing output that may not be written stays as it is, as it would
  // when opened for writing; only an input kept as its backup is replaced.
  if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      !(IsTheInput(inputPath, target_) && BackupWanted(target_)) && ::access(target_.c_str(), W_OK) != 0) {
    error_ = errno;
    return false;
  }
  const size_t slash = target_.rfind('/');
  folder_ = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  // The new file gets the permissions of the one it replaces, else those of a
  // newly created file.
  mode_t mode;
  if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // A file without a name, where the file system has them, so that a run
  // killed while writing leaves nothing behind; it gets its name only when
  // it is complete.
  int fd = -1;
  if (AllowUnnamedOutput) {
    fd = ::open(folder_.empty() ? "." : folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    struct stat link;
    if (fd >= 0 && ::lstat(ProcFdPath(fd).c_str(), &link) != 0) {  // no /proc: no way to name it later
      ::close(fd);
      fd = -1;
    }
  }
  unnamed_ = fd >= 0;
  if (!unnamed_) {
    // Else a named file beginning with "~", which file arguments pass over,
    // so the file of a run that was killed while writing is never taken for
    // a book.
    StopShield shield;
    std::string pattern = folder_ + "~muldo-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      error_ = errno;
      return false;
    }
    temporary_ = pattern;
    RecordNamedTemporary(temporary_);
  }
  ::fchmod(fd, mode);
  stream_.file = ::fdopen(fd, "wb");
  if (!stream_.file) {
    error_ = errno;
    ::close(fd);
    Discard();
    return false;
  }
  return true;
}

bool OutputFile::Commit(const std::string& inputPath) {
  if (!stream_.file) {
    if (error_ == 0) error_ = EBADF;
    return false;
  }
  int error = stream_.error;
  if (error == 0 && std::fflush(stream_.file) != 0) error = errno;
  if (error == 0 && ::fsync(::fileno(stream_.file)) != 0 && errno != EINVAL && errno != EROFS) error = errno;
  // A named file is closed before it is put in place; a file without a name
  // stays open until it has its name, which is given through its descriptor.
  std::FILE* file = stream_.file;
  stream_.file = nullptr;
  if (!unnamed_) {
    if (std::fclose(file) != 0 && error == 0) error = errno;
    file = nullptr;
  }
  {
    // The backup and the output in its place are one step for a second stop
    // request: it comes before them or after both.
    StopShield shield;
    if (error == 0 && !ApplyBackupRule(inputPath, target_)) error = errno != 0 ? errno : EIO;
    if (error == 0) {
      const bool placed = unnamed_ ? LinkIntoPlace(::fileno(file), folder_, target_)
                                   : std::rename(temporary_.c_str(), target_.c_str()) == 0;
      if (!placed) {
        error = errno != 0 ? errno : EIO;
        // A backup made by moving the file goes back to its name.
        if (!BakPath.empty() && ::access(target_.c_str(), F_OK) != 0)
          std::rename(BakPath.c_str(), target_.c_str());
      }
    }
    if (error == 0) {
      temporary_.clear();
      namedTemporarySet = 0;
    }
  }
  // Its text is on the disk already, so closing it can lose nothing.
  if (file) std::fclose(file);
  if (error != 0) {
    error_ = error;
    Discard();
    return false;
  }
  return true;
}

std::string OutputFailureMessage(const std::string& outputPath, int error) {
  return "\n     ОШИБКА: Не записан файл " + outputPath + " (" + FailureReason(error) + ") !\n";
}

void WriteParagraphs(OutputStream& stream, Document& doc) {
  BufferedOutput out(stream);
  const ConvertOptionsRecord& o = ConvertOptions;
  std::vector<Abzac>& paras = doc.paragraphs;
  const size_t n = paras.size();
  long long owed = 0;
  bool written = false;
  for (size_t i = 0; i < n; ++i) {
    Abzac& p = paras[i];
    const bool isFootnote = (p.abzacFlags & ABZ_FOOTNOTE) != 0;
    if (!p.narrowText.empty() && (o.footnotesAtEnd || !isFootnote)) {
      if (FirstFootnote != 0 && i == static_cast<size_t>(FirstFootnote)) {
        out.Eol(2);
        out.Blanks(IndentWithinMargin(o));
        out.Put(kFootnoteRule);
      }
      if (FirstFootnote != 0 && isFootnote && p.footnoteRefs != 0) out.Eol(1);
      if (written) out.Eol(std::min(static_cast<long long>(o.maxEmptyLines) + 1, owed));
      owed = 0;
      out.Lines(p.narrowText);
      if (FirstFootnote != 0 && !isFootnote && p.footnoteRefs != 0) {
        out.Eol(1);
        out.Blanks(IndentWithinMargin(o));
        out.Put(kFootnoteRule);
        out.Eol(1);
        for (; p.footnoteRefs > 0; --p.footnoteRefs) {
          if (FirstFootnote <= 0 || static_cast<size_t>(FirstFootnote) >= n) continue;
          size_t j = static_cast<size_t>(FirstFootnote);
          do {
            if (!paras[j].narrowText.empty()) {
              out.Lines(paras[j].narrowText);
              out.Eol(1);
            }
            ++j;
          } while (j < n && paras[j].footnoteRefs == 0);
          FirstFootnote = static_cast<int>(j);
        }
      }
      written = true;
    }
    if (i + 1 < n) owed += paras[i + 1].emptyBefore + 1LL;
  }
}

}  // namespace muldo
