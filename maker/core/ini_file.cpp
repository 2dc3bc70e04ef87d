// TIniFile: reading and writing INI files by the profile-function rules.
#include "core/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

// Reads and changes single values of an INI file, with section and key names compared without
// regard to case in code page 1251. An object holds just the file name: a read loads and splits
// the file anew, finds the line and extracts its value. A write goes the same way, alters or
// inserts lines in memory and stores the whole file again. Since each line carries its own line
// end, untouched lines go back byte for byte. The two pointers are shared by the program and stay
// null until they are assigned.
TIniFile* SettingsFile = nullptr;
TIniFile* LanguageFile = nullptr;

namespace {

// Capital letter of one byte of code page 1251 (Latin and Cyrillic).
unsigned char FoldCase(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  // The range а..я lies 0x20 above А..Я, so 0xE6 becomes 0xC6. The remaining Cyrillic letters have
  // no common distance and are listed one by one.
  if (c >= 0xE0) return static_cast<unsigned char>(c - 0x20);
  switch (c) {
    case 0xB8: return 0xA8;  // ё
    case 0x90: return 0x80;
    case 0x83: return 0x81;
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9D: return 0x8D;
    case 0x9E: return 0x8E;
    case 0x9F: return 0x8F;
    case 0xA2: return 0xA1;
    case 0xB3: return 0xB2;
    case 0xB4: return 0xA5;
    case 0xBA: return 0xAA;
    case 0xBC: return 0xA3;
    case 0xBE: return 0xBD;
    case 0xBF: return 0xAF;
    default: return c;
  }
}

bool SameName(const std::string& a, const std::string& b) {
  // Folding maps one byte to one byte, so names of different length cannot be equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// One line of the file: its text and its line end ("\r\n", "\n", "\r" or
// nothing for a last line without one).
struct Line {
  std::string text;
  std::string end;
};

bool ReadLines(const std::string& fileName, std::vector<Line>& lines) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t stop = data.find_first_of("\r\n", pos);
    Line line;
    if (stop == std::string::npos) {
      line.text = data.substr(pos);
      pos = data.size();
    } else {
      line.text = data.substr(pos, stop - pos);
      // CR LF has to be recognized as a pair, or its LF would appear as an extra empty line.
      if (data[stop] == '\r' && stop + 1 < data.size() && data[stop + 1] == '\n') {
        line.end = "\r\n";
        pos = stop + 2;
      } else {
        line.end = data.substr(stop, 1);
        pos = stop + 1;
      }
    }
    lines.push_back(std::move(line));
  }
  return true;
}

// The section name of a header line "[name]", or nothing.
std::optional<std::string> SectionName(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty() || t[0] != '[') return std::nullopt;
  std::size_t close = t.find(']');
  // A header without "]" runs to the end of the line, and text after "]" is ignored: "[ Main ] x"
  // gives "Main".
  std::string name = close == std::string::npos ? t.substr(1) : t.substr(1, close - 1);
  return Trim(name);
}

// The key of a key line, or nothing when the line holds no "=".
std::optional<std::string> KeyName(const std::string& text) {
  std::size_t eq = text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return Trim(text.substr(0, eq));
}

std::string ValueOf(const std::string& text) {
  std::string v = Trim(text.substr(text.find('=') + 1));
  // One pair of matching quotes is removed after trimming, so blanks inside the quotes survive.
  // The length test keeps a lone quote from being taken as both ends of a pair.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

// Where a key stands: the index of the section's header line (or -1), the
// index of the key's line (or -1), and the index of the section's last line
// that is not blank (the header when the section holds nothing).
struct Place {
  long section = -1;
  long key = -1;
  long lastFilled = -1;
};

Place Locate(const std::vector<Line>& lines, const std::string& section, const std::string& key) {
  Place p;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = lines[i].text;
    if (auto name = SectionName(text)) {
      if (p.section >= 0) break;  // the first matching section is the one
      inside = SameName(*name, section);
      if (inside) {
        p.section = static_cast<long>(i);
        p.lastFilled = p.section;
      }
      // A header is never tested as a key line, even when its name contains "=".
      continue;
    }
    if (!inside) continue;
    if (!Trim(text).empty()) p.lastFilled = static_cast<long>(i);
    if (p.key < 0) {
      auto name = KeyName(text);
      if (name && SameName(*name, key)) p.key = static_cast<long>(i);
    }
  }
  return p;
}

void WriteAll(const std::string& fileName, const std::string& data) {
  // The file is opened without O_TRUNC and overwritten from its start; ftruncate below cuts off
  // the old tail when the new content is shorter.
  int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw EIniFileError("Cannot write " + fileName + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < data.size()) {
    // write may accept fewer bytes than asked, so the loop goes on from the count reached; a call
    // interrupted by a signal is repeated.
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved because close may change errno before the message is built.
      int err = errno;
      ::close(fd);
      throw EIniFileError("Cannot write " + fileName + ": " + std::strerror(err));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::ftruncate(fd, static_cast<off_t>(data.size())) != 0 || ::close(fd) != 0)
    throw EIniFileError("Cannot write " + fileName + ": " + std::strerror(errno));
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::optional<std::string> TIniFile::Find(const std::string& section, const std::string& key) const {
  std::vector<Line> lines;
  if (!ReadLines(fileName_, lines)) return std::nullopt;
  Place p = Locate(lines, section, key);
  // A missing section also leaves the key at -1, so this one test covers both cases.
  if (p.key < 0) return std::nullopt;
  return ValueOf(lines[static_cast<std::size_t>(p.key)].text);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  // The default stands in only for a missing key or an unreadable file; a key with nothing after
  // "=" gives an empty string. The length limit applies to the default as well.
  std::string value = Find(section, key).value_or(defaultValue);
  if (value.size() > MaxValueLength) value.resize(MaxValueLength);
  return value;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t defaultValue) const {
  auto text = Find(section, key);
  if (!text) return defaultValue;
  if (text->size() > MaxValueLength) text->resize(MaxValueLength);
  // Text that is not a whole number in the int32_t range gives the default, just as a missing key
  // does.
  return ParseWholeNumber(*text).value_or(defaultValue);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  // A line break would split the entry and change what a later read gives.
  for (const std::string* s : {&section, &key, &value})
    if (s->find_first_of("\r\n") != std::string::npos)
      throw EIniFileError("Cannot write " + fileName_ + ": a value holds a line break");
  std::vector<Line> lines;
  ReadLines(fileName_, lines);  // a missing file is created
  Place p = Locate(lines, section, key);
  const std::string entry = key + "=" + value;
  if (p.key >= 0) {
    // The line keeps its old line end, but its text is replaced entirely, so the key takes the
    // caller's spelling and blanks around "=" disappear.
    lines[static_cast<std::size_t>(p.key)].text = entry;
  } else {
    // An unfinished last line must be closed before anything follows it. Adding y=2 to "[A]",
    // "x=1" would otherwise produce "x=1y=2" on one line.
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = "\r\n";
    if (p.section < 0) {
      lines.push_back({"[" + section + "]", "\r\n"});
      lines.push_back({entry, "\r\n"});
    } else {
      // The iterator stays valid up to the insert, since the step between changes only a string
      // inside an element.
      auto at = lines.begin() + p.lastFilled + 1;
      if (lines[static_cast<std::size_t>(p.lastFilled)].end.empty())
        lines[static_cast<std::size_t>(p.lastFilled)].end = "\r\n";
      lines.insert(at, Line{entry, "\r\n"});
    }
  }
  std::string data;
  for (const Line& l : lines) data += l.text + l.end;
  WriteAll(fileName_, data);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

std::optional<int32_t> ParseWholeNumber(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Refuses an empty text and a sign standing alone.
  if (i == text.size()) return std::nullopt;
  int64_t n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    n = n * 10 + (text[i] - '0');
    // Checked after each digit, so n cannot overflow however long the text is. The limit is
    // 2147483648, one above the largest int32_t, because "-2147483648" must still get through.
    if (n > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) n = -n;
  // With the sign applied, "2147483648" is refused here while "-2147483648" is accepted.
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(n);
}
