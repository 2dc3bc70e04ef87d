// The pronunciation dictionary: entries of the form text "=" pronunciation,
// kept in list order in "Tovik.dic" in the program folder, one entry a line
// in code page 1251.  Everything here works on the plain list of entries;
// the window keeps that list in its ListBoxDic.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovik {

// Raised by the formatter when the dictionary's entries would make a block
// grow beyond what any real pronunciation gives: entries that feed each
// other (a pronunciation holding the text of a later entry) can double the
// text with each entry. The message names the entry (code page 1251).
class EDictionaryGrowth : public std::runtime_error {
 public:
  EDictionaryGrowth(const std::string& entry, std::size_t limit)
      : std::runtime_error("The pronunciation dictionary makes the block longer than " +
                           std::to_string(limit) + " characters at the entry \"" + entry +
                           "\": check the entries whose pronunciation holds the text of a later entry."),
        Entry(entry) {}
  std::string Entry;  // the entry that would grow the block too far
};

// The text (key) of an entry: what stands before its first "=", empty when
// it has none.
std::string DictionaryEntryText(const std::string& entry);

// The pronunciation of an entry: what stands after its first "=", the whole
// entry when it has none.
std::string DictionaryEntryPronunciation(const std::string& entry);

// "Tovik.dic" in the program folder.
std::string DictionaryFileName();

// Reads the entries of a dictionary file: lines ended by CR LF, LF or CR.
// False, and the list untouched, when the file cannot be read.
bool LoadDictionaryFile(const std::string& path, std::vector<std::string>& entries);

// Drops every entry that is exactly "=".
void RemoveEmptyDictionaryEntries(std::vector<std::string>& entries);

// Writes the entries, each followed by CR LF, replacing the file whole (see
// ReplaceFileWhole).  Throws std::runtime_error when the file cannot be
// written; the old file is then left as it was.
void SaveDictionaryFile(const std::string& path, const std::vector<std::string>& entries);

// Index of the last entry that fits the word, or -1.
//  exact: the entry's text, "*" and "+" removed, equals the word.
//  otherwise: the entry's text, "*" and "+" removed, read as a
//  case-insensitive regular expression, occurs in the word.  A text that is
//  no valid expression raises ERegExpr.
int FindInDictionary(const std::vector<std::string>& entries, const std::string& word, bool exact);

// The dictionary's entries in code page 1251, kept beside the window's list
// and changed with it, and the number of entries of each search text (the
// text, "*" and "+" removed), so that the exact search needs neither the
// list nor a pass over every entry.
class TDictionaryIndex {
 public:
  void Reset(std::vector<std::string> entries);
  void Insert(std::size_t row, std::string entry);
  void Erase(std::size_t first, std::size_t count);
  void Set(std::size_t row, std::string entry);

  const std::vector<std::string>& Entries() const { return entries_; }
  // FindInDictionary(Entries(), word, true).
  int FindExact(const std::string& word) const;

 private:
  void Count(const std::string& entry, int by);

  std::vector<std::string> entries_;
  std::unordered_map<std::string, int> texts_;
};

// What the proper-name search reports while it runs.
struct TProperSearchReport {
  // A status text (code page 1251).
  std::function<void(const std::string& text)> Status;
  // Block `block` (from 0) of `blockCount` is being searched; -1: the search
  // is over or has not begun (the progress bar goes back to its minimum).
  std::function<void(int block, int blockCount)> Progress;
};

// Names in the proper-name list order: sorted as Cp1251CompareText sorts, a
// name that differs from one already there only in letter case is not added.
void AddProperName(std::vector<std::string>& names, const std::string& name);

}  // namespace tovik
