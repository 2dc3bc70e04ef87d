// Hunspell loaded at run time through its C API (dlopen; nothing is linked at
// build time), with words converted from code page 1251 to the dictionary's
// encoding.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace muldo {

// The library and its entry points.
class HunspellLibrary {
 public:
  struct Handle;  // the library's own dictionary object

  HunspellLibrary() = default;
  ~HunspellLibrary();
  HunspellLibrary(const HunspellLibrary&) = delete;
  HunspellLibrary& operator=(const HunspellLibrary&) = delete;

  // Loads the library (a path, or a soname searched the usual way) and looks
  // up its entry points. False when it cannot be loaded.
  bool Load(const char* path);
  void Unload();
  bool Loaded() const { return module_ != nullptr; }
  // True when the calls that spelling needs are all there.
  bool CanSpell() const { return create_ && destroy_ && spell_ && encoding_; }
  bool CanAddWords() const { return add_ != nullptr; }

  Handle* (*create_)(const char* affPath, const char* dicPath) = nullptr;
  void (*destroy_)(Handle*) = nullptr;
  int (*spell_)(Handle*, const char* word) = nullptr;
  char* (*encoding_)(Handle*) = nullptr;
  int (*add_)(Handle*, const char* word) = nullptr;

 private:
  void* module_ = nullptr;
};

// One open main dictionary with its word converter.
class HunspellDictionary {
 public:
  HunspellDictionary() = default;
  ~HunspellDictionary() { Close(); }
  HunspellDictionary(const HunspellDictionary&) = delete;
  HunspellDictionary& operator=(const HunspellDictionary&) = delete;

  // Opens path (the dictionary's name without extension, or the path of its
  // .dic or .aff file). False when a file is missing or unreadable, the library
  // refuses it, or its encoding is unknown.
  bool Open(HunspellLibrary& library, const std::string& path);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

  // Adds the words of a plain word list (UTF-8, one word a line) to the
  // dictionary for this run. 0 on success, 1 when the file cannot be read,
  // -1 when the library cannot take words.
  int AddWordList(const std::string& path);

  // 1 accepted, 0 rejected (also for a word that the dictionary's encoding
  // cannot hold). Each word is put to the library once; the answer is kept
  // (up to kRememberedWords words, then the memory starts afresh).
  int Spell(const char* cp1251Word);

  // Marks in pairs[a * 256 + b] every two letters a, b (code page 1251,
  // lower case, "ё" as "е") that stand side by side in a word of the
  // dictionary's word list. False when the list cannot be read.
  bool LetterPairs(std::vector<bool>& pairs);
  // Marks the pairs of a plain word list (UTF-8, one word a line) as well.
  void AddLetterPairs(const std::string& wordList, std::vector<bool>& pairs);

  // Words put to the library since the dictionary was made.
  std::size_t SpellCalls() const { return calls_; }

  static constexpr std::size_t kRememberedWords = 1 << 17;

 private:
  bool Convert(iconv_t converter, const char* in, std::string& out);

  HunspellLibrary* library_ = nullptr;
  HunspellLibrary::Handle* handle_ = nullptr;
  iconv_t fromCp1251_ = reinterpret_cast<iconv_t>(-1);
  iconv_t fromUtf8_ = reinterpret_cast<iconv_t>(-1);
  std::unordered_map<std::string, int> answers_;
  std::size_t calls_ = 0;
  std::string dicPath_;
  std::string encoding_;
};

}  // namespace muldo
