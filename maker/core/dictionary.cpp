// The pronunciation dictionary file and its search.
#include "core/dictionary.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/cp1251.h"
#include "core/cp1251_tables.h"
#include "core/regexpr.h"
#include "core/whole_file.h"
#include "platform/program_folder.h"

namespace tovik {

std::string DictionaryEntryText(const std::string& entry) {
  // Only the first "=" divides: "a=b=c" gives the text "a" here and the pronunciation "b=c" below.
  // An entry without "=" has no text, so its search key is empty.
  std::size_t equals = entry.find('=');
  return equals == std::string::npos ? std::string() : entry.substr(0, equals);
}

std::string DictionaryEntryPronunciation(const std::string& entry) {
  std::size_t equals = entry.find('=');
  return equals == std::string::npos ? entry : entry.substr(equals + 1);
}

std::string DictionaryFileName() { return ProgramFolder() + "Tovik.dic"; }

bool LoadDictionaryFile(const std::string& path, std::vector<std::string>& entries) {
  // A folder, a pipe or a device in the file's place is no dictionary.
  std::string text;
  // The largest size_t as the limit means the length of the file is not bounded here.
  if (!ReadRegularFile(path, text, std::numeric_limits<std::size_t>::max())) return false;

  std::vector<std::string> lines;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // A blank line becomes an empty entry, but a line end at the very end of the file adds none:
  // "a=b", CR LF, CR LF, "c=d", CR LF gives three entries, the second empty.
  while (i < n) {
    std::size_t start = i;
    while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
    lines.emplace_back(text, start, i - start);
    // CR and then LF are skipped in one pass, so the pair ends one line. LF followed by CR would
    // end two.
    if (i < n && text[i] == '\r') ++i;
    if (i < n && text[i] == '\n') ++i;
  }
  // The caller's list changes only here, after the read has succeeded.
  entries.swap(lines);
  return true;
}

void RemoveEmptyDictionaryEntries(std::vector<std::string>& entries) {
  entries.erase(std::remove(entries.begin(), entries.end(), std::string("=")), entries.end());
}

void SaveDictionaryFile(const std::string& path, const std::vector<std::string>& entries) {
  std::string data;
  std::size_t size = 0;
  // The 2 is the CR LF added to each entry below.
  for (const std::string& entry : entries) size += entry.size() + 2;
  data.reserve(size);
  for (const std::string& entry : entries) {
    data += entry;
    data += "\r\n";
  }
  // Written whole: a full disk or a read-only folder leaves the old file.
  std::string error;
  if (!ReplaceFileWhole(path, data, error))
    throw std::runtime_error("Не удаётся сохранить словарь произношения в файл " + path + ": " + error + ".");
}

namespace {

// FindInDictionary and TDictionaryIndex both take their keys from here, which keeps their exact
// searches in agreement.
std::string SearchKey(const std::string& entry) {
  std::string key = DictionaryEntryText(entry);
  key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return c == '*' || c == '+'; }), key.end());
  return key;
}

// True for an empty text as well. The cast matters where char is signed: Cyrillic letters (0xC0
// and up) would be negative and pass for control characters.
bool BlankOrControlOnly(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

int FindInDictionary(const std::vector<std::string>& entries, const std::string& word, bool exact) {
  int result = -1;
  // The loop runs to the end and a later hit overwrites an earlier one. So an invalid expression
  // raises ERegExpr even when another entry has already matched.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string key = SearchKey(entries[i]);
    if (exact) {
      if (key == word) result = static_cast<int>(i);
    } else if (!BlankOrControlOnly(key)) {
      // Blank keys never get here, since an empty expression would match every word.
      bool matches = false;
      try {
        matches = MatchesRegExpr("(?i)" + key, word);
      } catch (const ERegExpr& e) {
        // Said in the user's words, with the entry (code page 1251 as the
        // whole message).
        std::string message =
            Utf8ToCp1251("Текст записи словаря «") + DictionaryEntryText(entries[i]) +
            Utf8ToCp1251("» нельзя искать: он не является правильным регулярным выражением");
        if (e.CompilerErrorPos > 0)
          message += Utf8ToCp1251(" (ошибка в знаке ") + std::to_string(e.CompilerErrorPos) + ")";
        throw ERegExpr(message + ".", e.ErrorCode, e.CompilerErrorPos);
      }
      if (matches) result = static_cast<int>(i);
    }
  }
  return result;
}

// Keeps texts_ free of zero counts: a key is present exactly while some entry has it, which
// FindExact relies on.
void TDictionaryIndex::Count(const std::string& entry, int by) {
  const std::string key = SearchKey(entry);
  auto at = texts_.find(key);
  if (at == texts_.end()) {
    if (by > 0) texts_.emplace(key, by);
  } else if ((at->second += by) <= 0) {
    texts_.erase(at);
  }
}

void TDictionaryIndex::Reset(std::vector<std::string> entries) {
  entries_ = std::move(entries);
  texts_.clear();
  for (const std::string& entry : entries_) Count(entry, 1);
}

void TDictionaryIndex::Insert(std::size_t row, std::string entry) {
  row = std::min(row, entries_.size());
  // Counted before the move below, which may leave the string empty.
  Count(entry, 1);
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(row), std::move(entry));
}

void TDictionaryIndex::Erase(std::size_t first, std::size_t count) {
  if (first >= entries_.size()) return;
  // Subtracting cannot wrap, as first is below the size by now, whereas first + count could
  // overflow.
  count = std::min(count, entries_.size() - first);
  const auto from = entries_.begin() + static_cast<std::ptrdiff_t>(first);
  const auto to = from + static_cast<std::ptrdiff_t>(count);
  // The counts need the entries' texts, so this comes before the erase.
  for (auto it = from; it != to; ++it) Count(*it, -1);
  entries_.erase(from, to);
}

void TDictionaryIndex::Set(std::size_t row, std::string entry) {
  if (row >= entries_.size()) return;
  // With an unchanged key of count 1, the key is dropped here and put back by the next line.
  Count(entries_[row], -1);
  Count(entry, 1);
  entries_[row] = std::move(entry);
}

int TDictionaryIndex::FindExact(const std::string& word) const {
  // A word no entry has is answered without a pass over the list.
  if (texts_.find(word) == texts_.end()) return -1;
  // Walking backwards, the first hit is the last such entry, as in FindInDictionary. The test
  // precedes the decrement, so i runs from size - 1 to 0 and an empty list is skipped.
  for (std::size_t i = entries_.size(); i-- > 0;)
    if (SearchKey(entries_[i]) == word) return static_cast<int>(i);
  return -1;
}

void AddProperName(std::vector<std::string>& names, const std::string& name) {
  // The binary search needs names already sorted by this same comparison.
  auto at = std::lower_bound(
      names.begin(), names.end(), name,
      [](const std::string& a, const std::string& b) { return Cp1251CompareText(a, b) < 0; });
  // An equal name can only stand at this position. The spelling added first stays: after "Anna",
  // "ANNA" is ignored.
  if (at != names.end() && Cp1251CompareText(*at, name) == 0) return;
  names.insert(at, name);
}

}  // namespace tovik
