// Spelling engine: one language's speller behind a single question, whether a
// word in code page 1251 is spelled correctly. The engine library and its
// dictionaries are found through the registry lookup layer and loaded at run
// time; an engine that cannot be set up accepts every word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/hunspell_library.h"

namespace muldo {

// An owned, NUL-terminated byte string on the heap.
class ctring {
 public:
  ctring(const char* s = nullptr);  // null gives the empty string
  explicit ctring(int n);           // decimal digits of n
  ctring(const ctring& other);
  ctring& operator=(const ctring& other);
  ~ctring();

  // Appends other; returns *this so that appends chain.
  ctring& Append(const ctring& other);

  char* text;    // never null
  unsigned len;  // strlen(text)
};

// directory + "\" + name, with exactly one backslash between them (one leading
// backslash of name is skipped; none is added when directory already ends with
// one or name is null). A null part counts as empty; null when both are null.
std::unique_ptr<char[]> JoinPath(const char* directory, const char* name);

class SpellEngine {
 public:
  // When the library and its dictionaries are loaded: at once, or when the
  // first word is asked (loading the Russian dictionary takes a noticeable
  // part of a second, which a run without a single seam should not pay).
  enum class Loading { Now, OnFirstWord };

  // A null path is looked up in the registry (at once, whatever the loading).
  // A language id of 0 or less leaves the paths empty and the engine not ready.
  SpellEngine(int languageId, const char* userDictionary = nullptr, const char* engine = nullptr,
              const char* mainDictionary = nullptr, Loading loading = Loading::Now);
  ~SpellEngine();
  SpellEngine(const SpellEngine&) = delete;
  SpellEngine& operator=(const SpellEngine&) = delete;

  // Opens a user dictionary (null takes userDictionaryPath): 0 on success,
  // another value when it cannot be opened, -1 when the engine cannot take one.
  int OpenUserDictionary(const char* path = nullptr);

  // 0 when the word (code page 1251, NUL-terminated) is spelled correctly;
  // always 0 when the engine is not ready. A word longer than any real word
  // (kLongestCheckedWord bytes) is not correct and is not looked up; an
  // answer once given is remembered for the run.
  uint16_t Check(const char* word);

  // Loads the library and the dictionaries unless that was done already;
  // Check and OpenUserDictionary call it. state and ready hold the outcome.
  void Load();
  bool Loaded() const { return loaded_; }

  // Lookups that reached the Hunspell library since the engine was made.
  std::size_t HunspellCalls() const { return dictionary_.SpellCalls(); }

  static constexpr std::size_t kLongestCheckedWord = 64;

  int ready = 0;  // 1 once the engine and its main dictionary are open
  // 0 library not loaded, 1 engine not initialised, 2 main dictionary not
  // opened, 3 ready without a user dictionary, 4 ready.
  int state = 0;
  int userDictionaryOpen = 0;
  ctring enginePath;
  ctring mainDictionaryPath;
  ctring userDictionaryPath;
  int lcid = 0;

 private:
  void Init(int languageId, const char* userDictionary, const char* engine, const char* mainDictionary);
  uint16_t Judge(const char* word);
  bool Accepts(const char* word);
  // derive: also take forms made from known words and names by their endings.
  bool Accepts(const std::string& word, int prefixesLeft, bool derive);
  // wholeWord: not a part of a hyphenated word; names: take names by their endings.
  bool AcceptsWordForm(const std::string& plain, int prefixesLeft, bool wholeWord, bool names);
  bool AcceptsCompound(const std::string& lower);
  bool AcceptsDiminutive(const std::string& lower);
  bool AcceptsVerbForm(const std::string& lower);
  bool AcceptsOtherEnding(const std::string& lower);
  bool LettersCanStandTogether(const std::string& word) const;

  HunspellLibrary library_;
  HunspellDictionary dictionary_;
  bool loaded_ = false;
  // Letter pairs of the dictionary's words (Russian only; empty: no check).
  std::vector<bool> letterPairs_;
  std::unordered_map<std::string, uint16_t> answers_;
};

// The two spellers of the run (language ids 1049 and 1033); null until
// CreateSpellers, which makes them in that order, each loading its
// dictionaries when it is first asked. DestroySpellers releases
// them in the opposite order.
extern std::unique_ptr<SpellEngine> RussianSpeller;
extern std::unique_ptr<SpellEngine> EnglishSpeller;
void CreateSpellers();
void DestroySpellers();

// Set to 1 by RunSpellSelfTest when the speller accepts a real word and rejects
// a wrong one; the dehyphenation asks a speller only when its flag is 1.
extern uint8_t RussianHyphenCheck;
extern uint8_t EnglishHyphenCheck;

// Start-up self-test: "эксперт"/"уксперт" for Russian, "future"/"fetere" for English.
void RunSpellSelfTest();

// The same self-test, put off for each speller until a seam first asks
// HyphenCheckOn about it: both flags stay 0 until then.
void ScheduleSpellSelfTest();

// The hyphen-check flag of the Russian (cyrillic) or the English speller,
// running its scheduled self-test first.
bool HyphenCheckOn(bool cyrillic);

}  // namespace muldo
