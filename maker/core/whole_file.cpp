#include "core/whole_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tovik {

namespace {

// The file a link points to, so that the link itself stays a link.
std::string Target(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;  // a dangling link: replaced as it stands
  std::string target(resolved);
  std::free(resolved);
  return target;
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string SystemErrorText(int error) {
  switch (error) {
    case ENOSPC: return "нет места на диске";
    case EDQUOT: return "исчерпана дисковая квота";
    case EFBIG: return "файл больше допустимого размера";
    case EACCES:
    case EPERM: return "нет прав на запись";
    case EROFS: return "диск только для чтения";
    case EISDIR: return "на месте файла стоит папка";
    case ENOENT:
    case ENOTDIR: return "папка не найдена";
    case ENAMETOOLONG: return "слишком длинное имя";
    case EIO: return "ошибка ввода-вывода";
    case ENOMEM: return "недостаточно памяти";
    default: return "системная ошибка " + std::to_string(error);
  }
}

bool ReadRegularFile(const std::string& path, std::string& data, std::size_t maxBytes) {
  data.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= maxBytes;
  if (ok) data.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (ok && done < data.size()) {
    const ssize_t n = ::read(fd, &data[done], data.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;  // the file has shrunk meanwhile
    } else if (errno != EINTR) {
      ok = false;
    }
  }
  ::close(fd);
  data.resize(ok ? done : 0);
  return ok;
}

namespace {

// A name for the temporary file beside the target: "." + name + "." and six
// random letters or digits.
std::string TemporaryName(const std::string& folder, const std::string& name) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
    for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
  std::string result = folder + "." + name + ".";
  for (unsigned char r : random) result += letters[r % (sizeof letters - 1)];
  return result;
}

// Writes, sets the mode and syncs; false with errno set on failure.
bool Fill(int fd, mode_t mode, const std::string& data) {
  return ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
}

enum class TUnnamed { Done, Failed, NotPossible };

// The new contents in a file without a name (O_TMPFILE), which gets one only
// when it is complete: a program killed during the write leaves nothing
// behind. NotPossible where the file system (or /proc) does not allow it.
TUnnamed ReplaceThroughUnnamedFile(const std::string& target, const std::string& folder,
                                   const std::string& name, mode_t mode, const std::string& data, int& err) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return TUnnamed::NotPossible;
  if (!Fill(fd, mode, data)) {
    err = errno;
    ::close(fd);
    return TUnnamed::Failed;
  }
  // The complete file is linked under a name of its own, which then takes
  // the old file's place in one step.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::string temp;
  int linked = -1;
  for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
    temp = TemporaryName(folder, name);
    linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno != EEXIST) break;
  }
  const int linkError = errno;
  ::close(fd);
  if (linked != 0) {
    if (linkError == ENOENT || linkError == EXDEV || linkError == EPERM || linkError == EOPNOTSUPP)
      return TUnnamed::NotPossible;  // no /proc, or links not allowed: a named file then
    err = linkError;
    return TUnnamed::Failed;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    return TUnnamed::Failed;
  }
  return TUnnamed::Done;
}

}  // namespace

bool ReplaceFileWhole(const std::string& path, const std::string& data, std::string& error) {
  const std::string target = Target(path);
  // A file the user may not write (made read-only, say) is refused as a
  // write into it would be, although the folder would take a new one.
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
    error = SystemErrorText(errno);
    return false;
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

  // The new file gets the old one's permissions, or those a newly created
  // file would get.
  struct stat old;
  mode_t mode;
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  int err = 0;
  switch (ReplaceThroughUnnamedFile(target, folder, name, mode, data, err)) {
    case TUnnamed::Done: return true;
    case TUnnamed::Failed: error = SystemErrorText(err); return false;
    case TUnnamed::NotPossible: break;
  }

  // Where a file cannot be made without a name: a named temporary file.
  std::string pattern = folder + "." + name + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = SystemErrorText(errno);
    return false;
  }
  bool ok = Fill(fd, mode, data);
  err = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.data(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.data());
    error = SystemErrorText(err);
  }
  return ok;
}

}  // namespace tovik
