// TIniFile: Tovik's settings and language files ("Tovik.ini", "Tovik.lng").
//
// The reading and writing rules are those of the classic INI profile
// functions, on which the program relies:
//  - section and key names match without regard to letter case (code page
//    1251 letters included);
//  - a value is the rest of its line after the first "=", with the blanks
//    (spaces and TABs) around it and one enclosing pair of double or single
//    quotation marks removed;
//  - a read returns at most 2047 characters;
//  - a missing file, section or key gives the caller's default; a key with
//    an empty value gives an empty text;
//  - a write creates a missing file, replaces the key's line in place or
//    appends the key to its section (the section to the file), and leaves
//    every other line of the file as it was.
// A file opened to be kept (the settings file, which nothing else touches
// while the program runs) is read and split into lines once; its reads and
// writes then work on those lines, and the writes of an update
// (BeginUpdate ... EndUpdate) reach the file in one write. Any other file is
// read anew at every call. A write replaces the file whole: the new text goes
// to a temporary file that takes the old one's place, so a failed write
// leaves the old file as it was. Values are code page 1251 bytes; the path is
// the system's own bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovik {

// Raised when a write cannot be done (read-only file or folder, full disk).
class EIniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  // How the file is read.
  enum class TReading {
    EveryTime,  // every read and write looks at the file anew
    Once,       // the file is read once; the object keeps its lines
  };

  // Opening reads nothing yet; a missing file is not an error.
  explicit TIniFile(std::string fileName, TReading reading = TReading::EveryTime);

  const std::string& FileName() const { return fileName_; }

  static constexpr std::size_t MaxValueLength = 2047;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // The key's value as a whole decimal number (an optional sign and digits);
  // the default when the key is missing or its value is not such a number.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const;

  // Raise EIniFileError when the file cannot be written.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);

  // Between BeginUpdate and EndUpdate the writes change only the lines the
  // object keeps; EndUpdate writes the file once, when anything changed, and
  // raises EIniFileError when it cannot. Updates may be nested; the
  // outermost EndUpdate writes.
  void BeginUpdate();
  void EndUpdate();

  // The value of a key as it stands, or nothing when the file, the section
  // or the key is missing.
  std::optional<std::string> Find(const std::string& section, const std::string& key) const;

 private:
  // A key line of a section: its text in the file as read, or the text a
  // write gave it.
  struct KeyLine {
    std::size_t begin = 0, end = 0;  // the line's text in data_
    long added = -1;                 // index into the section's added lines
    bool replaced = false;
    std::string text;  // the new text when replaced
  };
  struct Section {
    std::string header;                   // "[name]" of a section added by a write
    bool added = false;                   // not in the file as read: written at its end
    std::size_t insertAt = 0;             // where new keys go: after the last line that is not blank
    bool needsLineEnd = false;            // that line ends the file without a line end
    std::vector<std::string> addedLines;  // new keys, in the order written
    std::unordered_map<std::string, KeyLine> keys;  // by capital name; the first one counts
  };

  void Load() const;
  void Forget() const;
  std::string LineText(const Section& section, const KeyLine& line) const;
  std::string Compose() const;
  void Store();

  std::string fileName_;
  TReading reading_;
  int updating_ = 0;
  bool changed_ = false;
  mutable bool loaded_ = false;
  mutable std::string data_;  // the file as read
  mutable std::vector<Section> sections_;
  mutable std::unordered_map<std::string, std::size_t> sectionIndex_;  // by capital name
};

// Parses a whole decimal number: an optional "+" or "-" and at least one
// digit, nothing else, within the 32-bit range.
std::optional<int32_t> ParseWholeNumber(const std::string& text);

// The program's two INI files, opened by the main window's set-up and
// released when it is destroyed.
extern TIniFile* SettingsFile;
extern TIniFile* LanguageFile;

}  // namespace tovik
