// TIniFile: reading and writing INI files by the profile-function rules.
#include "core/ini_file.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "core/whole_file.h"

namespace tovik {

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

// A name in capitals, for comparing names without regard to letter case.
std::string Folded(const std::string& name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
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

}  // namespace

TIniFile::TIniFile(std::string fileName, TReading reading)
    : fileName_(std::move(fileName)), reading_(reading) {}

void TIniFile::Forget() const {
  loaded_ = false;
  data_.clear();
  sections_.clear();
  sectionIndex_.clear();
}

// Splits the file into lines once and notes, for the first section of each
// name, where its keys stand and where a new key would go. Lines before the
// first section and sections whose name came before are never looked at.
void TIniFile::Load() const {
  if (loaded_) {
    if (reading_ == TReading::Once || updating_ > 0) return;
    Forget();
  }
  // A missing file has no lines; nor has a pipe or a device in its place.
  ReadRegularFile(fileName_, data_, std::numeric_limits<std::size_t>::max());
  loaded_ = true;
  Section* current = nullptr;
  std::size_t pos = 0;
  while (pos < data_.size()) {
    std::size_t stop = data_.find_first_of("\r\n", pos);
    const std::size_t textEnd = stop == std::string::npos ? data_.size() : stop;
    std::size_t next = textEnd;
    if (stop != std::string::npos)
      next = data_[stop] == '\r' && stop + 1 < data_.size() && data_[stop + 1] == '\n' ? stop + 2 : stop + 1;
    const std::string text = data_.substr(pos, textEnd - pos);
    const bool ended = next > textEnd;
    if (auto name = SectionName(text)) {
      current = nullptr;
      const std::string folded = Folded(*name);
      if (sectionIndex_.find(folded) == sectionIndex_.end()) {
        sectionIndex_.emplace(folded, sections_.size());
        sections_.emplace_back();
        current = &sections_.back();
        current->insertAt = next;
        current->needsLineEnd = !ended;
      }
    } else if (current != nullptr && !Trim(text).empty()) {
      current->insertAt = next;
      current->needsLineEnd = !ended;
      if (auto key = KeyName(text)) {
        KeyLine line;
        line.begin = pos;
        line.end = textEnd;
        current->keys.emplace(Folded(*key), line);  // the first line of a name counts
      }
    }
    pos = next;
  }
}

std::string TIniFile::LineText(const Section& section, const KeyLine& line) const {
  if (line.added >= 0) return section.addedLines[static_cast<std::size_t>(line.added)];
  if (line.replaced) return line.text;
  return data_.substr(line.begin, line.end - line.begin);
}

std::optional<std::string> TIniFile::Find(const std::string& section, const std::string& key) const {
  Load();
  auto s = sectionIndex_.find(Folded(section));
  if (s == sectionIndex_.end()) return std::nullopt;
  const Section& sec = sections_[s->second];
  auto k = sec.keys.find(Folded(key));
  if (k == sec.keys.end()) return std::nullopt;
  return ValueOf(LineText(sec, k->second));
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

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // A line break would split the entry and change what a later read gives.
  for (const std::string* s : {&section, &key, &value})
    if (s->find_first_of("\r\n") != std::string::npos)
      throw EIniFileError("Не удаётся записать файл " + fileName_ + ": значение содержит перевод строки.");
  Load();
  const std::string folded = Folded(section);
  auto s = sectionIndex_.find(folded);
  if (s == sectionIndex_.end()) {
    // A new section goes to the end of the file.
    Section added;
    added.header = "[" + section + "]";
    added.added = true;
    s = sectionIndex_.emplace(folded, sections_.size()).first;
    sections_.push_back(std::move(added));
  }
  Section& sec = sections_[s->second];
  const std::string entry = key + "=" + value;
  auto k = sec.keys.find(Folded(key));
  if (k != sec.keys.end()) {
    KeyLine& line = k->second;
    if (line.added >= 0) {
      sec.addedLines[static_cast<std::size_t>(line.added)] = entry;
    } else {
      line.replaced = true;
      line.text = entry;
    }
  } else {
    // A new key follows the section's last line that is not blank.
    KeyLine line;
    line.added = static_cast<long>(sec.addedLines.size());
    sec.addedLines.push_back(entry);
    sec.keys.emplace(Folded(key), line);
  }
  changed_ = true;
  if (updating_ == 0) Store();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::BeginUpdate() { ++updating_; }

void TIniFile::EndUpdate() {
  if (updating_ == 0) return;
  if (--updating_ == 0 && changed_) Store();
}

// The file as read with every write applied: replaced key lines in their
// places, new keys after their section's last line that is not blank, new
// sections at the end.
std::string TIniFile::Compose() const {
  struct Edit {
    std::size_t at, length;
    bool insertion;
    std::string text;
  };
  std::vector<Edit> edits;
  for (const Section& sec : sections_) {
    if (sec.added) continue;
    for (const auto& [name, line] : sec.keys)
      if (line.replaced) edits.push_back({line.begin, line.end - line.begin, false, line.text});
    if (!sec.addedLines.empty()) {
      std::string text = sec.needsLineEnd ? "\r\n" : "";
      for (const std::string& l : sec.addedLines) text += l + "\r\n";
      edits.push_back({sec.insertAt, 0, true, std::move(text)});
    }
  }
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return a.at != b.at ? a.at < b.at : a.insertion > b.insertion;
  });
  std::string out;
  out.reserve(data_.size());
  std::size_t pos = 0;
  for (const Edit& e : edits) {
    out.append(data_, pos, e.at - pos);
    out += e.text;
    pos = e.at + e.length;
  }
  out.append(data_, pos, std::string::npos);
  for (const Section& sec : sections_) {
    if (!sec.added) continue;
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
    out += sec.header + "\r\n";
    for (const std::string& l : sec.addedLines) out += l + "\r\n";
  }
  return out;
}

void TIniFile::Store() {
  std::string error;
  const bool ok = ReplaceFileWhole(fileName_, Compose(), error);
  if (reading_ == TReading::EveryTime) Forget();
  if (!ok) throw EIniFileError("Не удаётся записать файл " + fileName_ + ": " + error + ".");
  changed_ = false;
}

std::optional<int32_t> ParseWholeNumber(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  int64_t n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    n = n * 10 + (text[i] - '0');
    if (n > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) n = -n;
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(n);
}

}  // namespace tovik
