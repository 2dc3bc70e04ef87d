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
// Every read looks at the file anew; nothing is cached. Values are code page
// 1251 bytes; the path is the system's own bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// Raised when a write cannot be done (read-only file or folder, full disk).
class EIniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  // Opening reads nothing yet; a missing file is not an error.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  static constexpr std::size_t MaxValueLength = 2047;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // The key's value as a whole decimal number (an optional sign and digits);
  // the default when the key is missing or its value is not such a number.
  int32_t ReadInteger(const std::string& section, const std::string& key,
                      int32_t defaultValue) const;

  // Raise EIniFileError when the file cannot be written.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);

  // The value of a key as it stands, or nothing when the file, the section
  // or the key is missing.
  std::optional<std::string> Find(const std::string& section, const std::string& key) const;

 private:
  std::string fileName_;
};

// Parses a whole decimal number: an optional "+" or "-" and at least one
// digit, nothing else, within the 32-bit range.
std::optional<int32_t> ParseWholeNumber(const std::string& text);

// The program's two INI files, opened by the main window's set-up and
// released when it is destroyed.
extern TIniFile* SettingsFile;
extern TIniFile* LanguageFile;
