// File arguments and masks.
#include "file_args.h"

#include <algorithm>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "options.h"
#include "run_state.h"

namespace muldo {

namespace {

constexpr size_t kMaxMaskLength = 16384;

unsigned char Up(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 'a' + 'A') : b;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Up(a[i]) != Up(b[i])) return false;
  return true;
}

// The matcher proper: a pure function of the two positions, remembered so that
// masks with many stars stay fast on long paths.
class Matcher {
 public:
  Matcher(std::string_view mask, std::string_view name) : mask_(mask), name_(name) {
    // Without a star the walk never branches, so only starred masks need the memory.
    if (mask.find('*') != std::string_view::npos) memo_.assign((mask.size() + 1) * (name.size() + 1), -1);
  }

  bool Match(size_t mi, size_t ni) {
    if (memo_.empty()) return Compute(mi, ni);
    signed char& m = memo_[mi * (name_.size() + 1) + ni];
    if (m < 0) m = Compute(mi, ni) ? 1 : 0;
    return m == 1;
  }

 private:
  bool Compute(size_t mi, size_t ni) {
    const size_t M = mask_.size(), N = name_.size();
    if (mi == M) return ni == N;
    const unsigned char c = Up(mask_[mi]);
    if (c == '*') return Star(mi + 1, ni);
    if (c == '?') return ni < N && Match(mi + 1, ni + 1);
    if (c == '[') {
      const size_t close = mask_.find(']', mi + 1);
      if (close != std::string_view::npos) {
        if (ni >= N) return false;
        return InSet(mi + 1, close, Up(name_[ni])) && Match(close + 1, ni + 1);
      }
    }
    if (ni < N && c == Up(name_[ni])) return Match(mi + 1, ni + 1);
    if (c == '.' && ni == N) return Match(mi + 1, ni);
    return false;
  }

  // Set members from first up to (not including) close.
  bool InSet(size_t first, size_t close, unsigned char ch) const {
    for (size_t j = first; j < close;) {
      if (j + 2 < close && mask_[j + 1] == '-') {
        const unsigned char lo = Up(mask_[j]), hi = Up(mask_[j + 2]);
        if (ch >= lo && ch <= hi) return true;
        j += 3;
      } else {
        if (Up(mask_[j]) == ch) return true;
        ++j;
      }
    }
    return false;
  }

  // Tries the rest of the mask from each name position from 'from' on, the
  // empty end of the name excluded.
  bool General(size_t rest, size_t from) {
    for (size_t p = from; p < name_.size(); ++p)
      if (Match(rest, p)) return true;
    return false;
  }

  bool Star(size_t rest, size_t ni) {
    const std::string_view r = mask_.substr(rest);
    const std::string_view n = name_.substr(ni);
    if (r.empty()) return true;
    if (r[0] == '.') {
      if (r == ".*") return true;
      const size_t dot = n.find('.');
      if (r == ".") return dot == std::string_view::npos || dot == n.size() - 1;
      if (dot != std::string_view::npos) {
        const bool plain = r.find_first_of("*?[") == std::string_view::npos;
        const bool secondDot = n.find('.', dot + 1) != std::string_view::npos;
        if (plain && !secondDot) return CompareNoCase(r.substr(1), n.substr(dot + 1)) == 0;
        return General(rest, ni + dot);
      }
    }
    return General(rest, ni);
  }

  std::string_view mask_, name_;
  std::vector<signed char> memo_;
};

const std::vector<std::string_view>* ShorthandGroup(std::string_view namePart) {
  static const std::vector<std::string_view> text = {"*.txt"};
  static const std::vector<std::string_view> word = {"*.doc", "*.rtf"};
  static const std::vector<std::string_view> html = {"*.htm", "*.html", "*.shtml", "*.php", "*.asp"};
  if (EqualNoCase(namePart, "t")) return &text;
  if (EqualNoCase(namePart, "d")) return &word;
  if (EqualNoCase(namePart, "h")) return &html;
  return nullptr;
}

enum class EntryKind { kFile, kFolder, kOther };

EntryKind KindOf(const std::string& path, struct stat& st) {
  if (::stat(path.c_str(), &st) != 0) {
    // A broken link or an entry that vanished: listed like a file; reading it fails later.
    return EntryKind::kFile;
  }
  if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  return EntryKind::kOther;  // pipes, devices, sockets: never opened
}

// The names of one folder in a stable order; empty when it cannot be listed.
std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
  std::string ua(a), ub(b);
  UpperCaseInPlace(ua);
  UpperCaseInPlace(ub);
  return ua.compare(ub) < 0 ? -1 : (ua == ub ? 0 : 1);
}

void UpperCaseInPlace(std::string& s) {
  for (char& c : s) c = static_cast<char>(Up(c));
}

bool MatchMask(std::string_view mask, std::string_view name) {
  // Three or more stars in a row match exactly what two do, so longer runs are
  // shortened; then every character that must take a name character is
  // counted, and a mask that needs more characters than the name has fails at once.
  std::string m;
  m.reserve(mask.size());
  size_t needed = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    if (c == '*' && m.size() >= 2 && m[m.size() - 1] == '*' && m[m.size() - 2] == '*') continue;
    m += c;
    if (c == '[' && mask.find(']', i + 1) != std::string_view::npos) {
      const size_t close = mask.find(']', i + 1);
      m.append(mask.substr(i + 1, close - i));
      i = close;
      ++needed;
    } else if (c != '*' && c != '.') {
      ++needed;
    }
  }
  if (needed > name.size()) return false;
  // No path is this long; a longer mask can only be padding of stars and dots.
  if (m.size() > kMaxMaskLength) return false;
  return Matcher(m, name).Match(0, 0);
}

const char* SkippedFileReason(SkippedFile why) {
  switch (why) {
    case SkippedFile::kLockName:
      return "имя как у временного файла или файла блокировки (начинается с \"~\" или второй знак \"$\")";
    case SkippedFile::kPipe: return "это именованный канал, а не обычный файл";
    case SkippedFile::kDevice: return "это устройство, а не обычный файл";
    case SkippedFile::kSocket: return "это сокет, а не обычный файл";
    case SkippedFile::kNone: break;
  }
  return "";
}

SkippedFile ExpandFileArgument(FileQueue& queue, const std::string& argument) {
  const size_t slash = argument.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : argument.substr(0, slash + 1);
  const std::string_view namePart =
      slash == std::string::npos ? std::string_view(argument) : std::string_view(argument).substr(slash + 1);
  const std::vector<std::string_view>* group = ShorthandGroup(namePart);

  struct stat st;
  // An argument that names an existing file is that file, whatever wildcard
  // characters its name holds ("Война и мир [1869].txt"); only an argument
  // that names no file is a mask. Lock files stay passed over as in a
  // listing, and so do pipes, devices and sockets, which are never opened;
  // the result says why.
  if (!group && !namePart.empty() && ::stat(argument.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (S_ISFIFO(st.st_mode)) return SkippedFile::kPipe;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return SkippedFile::kDevice;
    if (S_ISSOCK(st.st_mode)) return SkippedFile::kSocket;
    if (namePart[0] == '~' || (namePart.size() > 1 && namePart[1] == '$')) return SkippedFile::kLockName;
    queue.push_back(argument);
    return SkippedFile::kNone;
  }

  std::deque<std::string> waiting;
  std::set<std::pair<dev_t, ino_t>> searched;  // folders reached through links are searched once
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) == 0) searched.insert({st.st_dev, st.st_ino});

  while (StopRequested == 0) {
    for (const std::string& name : ListFolder(folder)) {
      if (StopRequested != 0) break;
      const std::string path = folder + name;
      const EntryKind kind = KindOf(path, st);
      if (kind == EntryKind::kFolder) {
        if (ConvertOptions.recurseDirs && name != "." && name != ".." &&
            searched.insert({st.st_dev, st.st_ino}).second)
          waiting.push_back(path + "/");
        continue;
      }
      if (kind != EntryKind::kFile) continue;
      if (name[0] == '~' || (name.size() > 1 && name[1] == '$')) continue;
      bool taken = false;
      if (group) {
        for (std::string_view pattern : *group) {
          if (MatchMask(folder + std::string(pattern), path)) {
            taken = true;
            break;
          }
        }
      } else {
        taken = MatchMask(argument, path);
      }
      if (taken) queue.push_back(path);
    }
    if (waiting.empty() || StopRequested != 0) break;
    folder = std::move(waiting.front());
    waiting.pop_front();
  }
  return SkippedFile::kNone;
}

}  // namespace muldo
