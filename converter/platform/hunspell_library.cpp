/*
 * Binds the Hunspell C API at run time and answers spelling questions about code page 1251 words
 * through one open dictionary. Load fills the function pointers, Open borrows the library to
 * create a handle and two iconv converters, and Spell and AddWordList pass words through Convert
 * before calling the library. The dictionary keeps a pointer to the library, so the library must
 * stay loaded and alive until the dictionary is closed. The letter-pair methods bypass Hunspell
 * and read the word lists directly, folding letters into a 256 by 256 table.
 */
#include "platform/hunspell_library.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace muldo {

namespace {

// The value iconv_open returns on failure. The converter members hold it while closed, so Close
// can tell what there is to release.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// A name the module lacks leaves entry null, which is what CanSpell and CanAddWords test.
template <typename F>
void LookUp(void* module, const char* name, F& entry) {
  entry = reinterpret_cast<F>(dlsym(module, name));
}

bool Readable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool EndsWith(const std::string& s, const char* tail) {
  std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

HunspellLibrary::~HunspellLibrary() { Unload(); }

// True means the module was opened, not that every entry point was found; Open asks CanSpell for
// that.
bool HunspellLibrary::Load(const char* path) {
  Unload();
  if (!path || !*path) return false;
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
  // module's symbols out of later lookups by other modules.
  module_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module_) return false;
  LookUp(module_, "Hunspell_create", create_);
  LookUp(module_, "Hunspell_destroy", destroy_);
  LookUp(module_, "Hunspell_spell", spell_);
  LookUp(module_, "Hunspell_get_dic_encoding", encoding_);
  LookUp(module_, "Hunspell_add", add_);
  return true;
}

void HunspellLibrary::Unload() {
  create_ = nullptr;
  destroy_ = nullptr;
  spell_ = nullptr;
  encoding_ = nullptr;
  add_ = nullptr;
  if (module_) dlclose(module_);
  module_ = nullptr;
}

bool HunspellDictionary::Open(HunspellLibrary& library, const std::string& path) {
  Close();
  if (!library.CanSpell() || path.empty()) return false;
  std::string base = path;
  // Both extensions are four characters long: "ru.aff" becomes "ru", from which both file names
  // are built.
  if (EndsWith(base, ".dic") || EndsWith(base, ".aff")) base.resize(base.size() - 4);
  const std::string aff = base + ".aff";
  const std::string dic = base + ".dic";
  // The library would quietly make an empty dictionary of missing files.
  if (!Readable(aff) || !Readable(dic)) return false;

  HunspellLibrary::Handle* handle = library.create_(aff.c_str(), dic.c_str());
  if (!handle) return false;
  const char* encoding = library.encoding_(handle);
  // Hunspell's own default encoding stands in when the dictionary names none.
  std::string target = encoding && *encoding ? encoding : "ISO8859-1";
  // Dictionaries name some encodings in their own way.
  if (target == "microsoft-cp1251") target = "CP1251";
  iconv_t fromCp1251 = iconv_open(target.c_str(), "CP1251");
  iconv_t fromUtf8 = iconv_open(target.c_str(), "UTF-8");
  if (fromCp1251 == kNoConverter || fromUtf8 == kNoConverter) {
    // Either converter may have opened alone. The members are still unset here, so the handle and
    // converter must be released by hand, and the object stays closed.
    if (fromCp1251 != kNoConverter) iconv_close(fromCp1251);
    if (fromUtf8 != kNoConverter) iconv_close(fromUtf8);
    library.destroy_(handle);
    return false;
  }
  library_ = &library;
  handle_ = handle;
  dicPath_ = dic;
  encoding_ = target;
  fromCp1251_ = fromCp1251;
  fromUtf8_ = fromUtf8;
  return true;
}

// Can be called repeatedly, since everything released is reset. The answers go too, as they hold
// for one dictionary, while calls_ keeps counting.
void HunspellDictionary::Close() {
  answers_.clear();
  if (handle_ && library_ && library_->destroy_) library_->destroy_(handle_);
  handle_ = nullptr;
  library_ = nullptr;
  if (fromCp1251_ != kNoConverter) iconv_close(fromCp1251_);
  if (fromUtf8_ != kNoConverter) iconv_close(fromUtf8_);
  fromCp1251_ = kNoConverter;
  fromUtf8_ = kNoConverter;
}

bool HunspellDictionary::Convert(iconv_t converter, const char* in, std::string& out) {
  out.clear();
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  std::size_t inLeft = std::strlen(in);
  char* inPtr = const_cast<char*>(in);
  char chunk[256];
  while (inLeft > 0) {
    char* outPtr = chunk;
    std::size_t outLeft = sizeof chunk;
    std::size_t r = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(chunk, outPtr - chunk);
    // E2BIG just means chunk is full: 300 bytes of output arrive as 256, then 44. Any other error
    // is a malformed or unrepresentable character, and out then holds a partial word.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  char* outPtr = chunk;
  std::size_t outLeft = sizeof chunk;
  // Null input makes a stateful encoding write its closing shift sequence.
  iconv(converter, nullptr, nullptr, &outPtr, &outLeft);
  out.append(chunk, outPtr - chunk);
  // A word with a NUL inside after conversion would be cut short by the library.
  return out.find('\0') == std::string::npos;
}

int HunspellDictionary::AddWordList(const std::string& path) {
  if (!handle_ || !library_ || !library_->CanAddWords()) return -1;
  std::ifstream in(path, std::ios::binary);
  if (!in) return 1;
  answers_.clear();  // words added now may have been refused before
  std::string line, word;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    // A word the dictionary's encoding cannot hold is skipped without failing the list.
    if (!Convert(fromUtf8_, line.c_str() + start, word) || word.empty()) continue;
    library_->add_(handle_, word.c_str());
  }
  // Reaching the end of the file also stops getline, so bad() is what singles out a read error.
  return in.bad() ? 1 : 0;
}

namespace {

// Marks the letter pairs of the words of a word list (one word a line, its
// flags after a '/'; countLine: the first line is the word count).
bool MarkLetterPairs(const std::string& path, const std::string& encoding, bool countLine,
                     std::vector<bool>& pairs) {
  std::ifstream in(path, std::ios::binary);
  iconv_t toCp1251 = iconv_open("CP1251", encoding.c_str());
  if (!in || toCp1251 == kNoConverter) {
    if (toCp1251 != kNoConverter) iconv_close(toCp1251);
    return false;
  }
  // Capitals 0xC0..0xDF lie 0x20 below their small letters. "Ёж" (0xA8 0xE6) folds to 0xE5 0xE6
  // and marks index 229 * 256 + 230 = 58854. ASCII capitals stay as they are.
  auto lower = [](unsigned char c) -> unsigned {
    if (c >= 0xC0 && c <= 0xDF) return c + 0x20u;
    if (c == 0xA8 || c == 0xB8) return 0xE5;  // ё as е
    return c;
  };
  std::string line;
  if (countLine) std::getline(in, line);
  char out[512];
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    line.erase(0, start);
    const std::size_t cut = line.find_first_of("/\t\r ");
    if (cut != std::string::npos) line.resize(cut);
    // Words of 256 bytes or more are passed over, leaving out at least twice the input's size.
    if (line.empty() || line.size() >= sizeof out / 2) continue;
    char* inPtr = line.data();
    std::size_t inLeft = line.size();
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    // Clears any shift state left by the previous word, which may have failed midway.
    iconv(toCp1251, nullptr, nullptr, nullptr, nullptr);
    if (iconv(toCp1251, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) continue;
    const std::size_t n = static_cast<std::size_t>(outPtr - out);
    // Starts at the second letter, so a one-letter word marks nothing.
    for (std::size_t i = 1; i < n; ++i)
      pairs[lower(static_cast<unsigned char>(out[i - 1])) * 256 + lower(static_cast<unsigned char>(out[i]))] =
          true;
  }
  iconv_close(toCp1251);
  return true;
}

}  // namespace

bool HunspellDictionary::LetterPairs(std::vector<bool>& pairs) {
  pairs.assign(256 * 256, false);
  return handle_ && MarkLetterPairs(dicPath_, encoding_, true, pairs);
}

void HunspellDictionary::AddLetterPairs(const std::string& wordList, std::vector<bool>& pairs) {
  // The table must already have the size LetterPairs gives it, or the indexing would run outside
  // it. An unreadable list leaves it unchanged.
  if (pairs.size() == 256 * 256) MarkLetterPairs(wordList, "UTF-8", false, pairs);
}

int HunspellDictionary::Spell(const char* cp1251Word) {
  if (!handle_ || !cp1251Word) return 0;
  std::string key = cp1251Word;
  if (auto known = answers_.find(key); known != answers_.end()) return known->second;
  std::string word;
  int answer = 0;
  // A failed conversion is remembered as 0 too, but not counted in calls_.
  if (Convert(fromCp1251_, cp1251Word, word)) {
    ++calls_;
    answer = library_->spell_(handle_, word.c_str()) != 0 ? 1 : 0;
  }
  // Emptied before inserting, so the map stays within 131072 words.
  if (answers_.size() >= kRememberedWords) answers_.clear();
  answers_.emplace(std::move(key), answer);
  return answer;
}

}  // namespace muldo
