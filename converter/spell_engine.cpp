#include "spell_engine.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/registry.h"

namespace muldo {

// ---------------------------------------------------------------- ctring

namespace {

char* CopyText(const char* s, unsigned& len) {
  len = s ? static_cast<unsigned>(std::strlen(s)) : 0;
  char* t = new char[len + 1];
  if (len) std::memcpy(t, s, len);
  t[len] = '\0';
  return t;
}

}  // namespace

ctring::ctring(const char* s) : text(CopyText(s, len)) {}

ctring::ctring(int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", n);
  text = CopyText(digits, len);
}

ctring::ctring(const ctring& other) : text(CopyText(other.text, len)) {}

ctring& ctring::operator=(const ctring& other) {
  if (this != &other) {
    unsigned n;
    char* t = CopyText(other.text, n);
    delete[] text;
    text = t;
    len = n;
  }
  return *this;
}

ctring::~ctring() { delete[] text; }

ctring& ctring::Append(const ctring& other) {
  const unsigned otherLen = other.len;  // other may be this string itself
  char* t = new char[len + otherLen + 1];
  std::memcpy(t, text, len);
  std::memcpy(t + len, other.text, otherLen);
  t[len + otherLen] = '\0';
  delete[] text;
  text = t;
  len = static_cast<unsigned>(std::strlen(text));
  return *this;
}

// ---------------------------------------------------------------- JoinPath

std::unique_ptr<char[]> JoinPath(const char* directory, const char* name) {
  if (!directory && !name) return nullptr;
  std::string dir = directory ? directory : "";
  std::string result = dir;
  if (name) {
    if (*name == '\\') ++name;
    if (dir.empty() || dir.back() != '\\') result += '\\';
    result += name;
  }
  auto out = std::make_unique<char[]>(result.size() + 1);
  std::memcpy(out.get(), result.c_str(), result.size() + 1);
  return out;
}

// ---------------------------------------------------------------- SpellEngine

namespace {

constexpr int kPathSize = 1024;
const char kProofingToolsKey[] = "Software\\Microsoft\\Shared Tools\\Proofing Tools\\";

// cp1251 bytes of Ё and ё, and of Е and е.
constexpr char kCapitalYo = '\xA8', kSmallYo = '\xB8';
constexpr char kCapitalYe = '\xC5', kSmallYe = '\xE5';

}  // namespace

SpellEngine::SpellEngine(int languageId, const char* userDictionary, const char* engine,
                         const char* mainDictionary) {
  Init(languageId, userDictionary, engine, mainDictionary);
}

void SpellEngine::Init(int languageId, const char* userDictionary, const char* engine,
                       const char* mainDictionary) {
  userDictionaryOpen = 0;
  lcid = languageId;
  ready = 0;
  state = 0;
  if (languageId <= 0) return;

  char engineBuffer[kPathSize] = "";
  char mainBuffer[kPathSize] = "";
  char userBuffer[kPathSize] = "";
  ctring key(kProofingToolsKey);
  key.Append(ctring("Spelling\\")).Append(ctring(lcid)).Append(ctring("\\Normal"));

  auto take = [](const char* given, char* buffer, const char* key, const char* value) {
    if (given) {
      std::snprintf(buffer, kPathSize, "%s", given);
    } else if (!ReadRegistryString(RegistryRoot::LocalMachine, key, value, buffer, kPathSize)) {
      buffer[0] = '\0';
    }
  };
  take(engine, engineBuffer, key.text, "Engine");
  take(mainDictionary, mainBuffer, key.text, "Dictionary");
  take(userDictionary, userBuffer, kProofingToolsKey, "Custom Dictionaries\\1");
  enginePath = ctring(engineBuffer);
  mainDictionaryPath = ctring(mainBuffer);
  userDictionaryPath = ctring(userBuffer);

  if (!library_.Load(enginePath.text)) return;  // state 0
  if (!library_.CanSpell()) {
    state = 1;
    return;
  }
  if (!dictionary_.Open(library_, mainDictionaryPath.text)) {
    state = 2;
    return;
  }
  state = 4;
  if (OpenUserDictionary(userDictionaryPath.text) == 0) {
    userDictionaryOpen = 1;
  } else {
    state = 3;
  }
  ready = 1;
}

SpellEngine::~SpellEngine() {
  dictionary_.Close();
  library_.Unload();
  ready = 0;
}

int SpellEngine::OpenUserDictionary(const char* path) {
  if (!dictionary_.IsOpen() || !library_.CanAddWords()) return -1;
  const char* p = path ? path : userDictionaryPath.text;
  if (!*p) return 1;
  return dictionary_.AddWordList(p);
}

bool SpellEngine::Accepts(const char* word) {
  if (dictionary_.Spell(word)) return true;
  // The dictionary may hold a word only with "е" where the text has "ё".
  if (!std::strchr(word, kCapitalYo) && !std::strchr(word, kSmallYo)) return false;
  std::string plain = word;
  for (char& c : plain) {
    if (c == kCapitalYo) c = kCapitalYe;
    if (c == kSmallYo) c = kSmallYe;
  }
  return dictionary_.Spell(plain.c_str()) != 0;
}

uint16_t SpellEngine::Check(const char* word) {
  if (!ready || !word) return 0;
  if (!Accepts(word)) return 1;
  // The dictionary takes any two words joined by a hyphen. A hyphen whose
  // removal gives a word of its own is a misspelling of that word
  // ("пара-граф" for "параграф"), not a compound like "кое-как".
  const std::size_t n = std::strlen(word);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (word[i] != '-' || word[i - 1] == '-' || word[i + 1] == '-') continue;
    std::string joined(word, i);
    joined.append(word + i + 1);
    if (Accepts(joined.c_str())) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- globals

std::unique_ptr<SpellEngine> RussianSpeller;
std::unique_ptr<SpellEngine> EnglishSpeller;
uint8_t RussianHyphenCheck = 0;
uint8_t EnglishHyphenCheck = 0;

void CreateSpellers() {
  RussianSpeller = std::make_unique<SpellEngine>(1049);
  EnglishSpeller = std::make_unique<SpellEngine>(1033);
}

void DestroySpellers() {
  EnglishSpeller.reset();
  RussianSpeller.reset();
}

namespace {

bool PassesSelfTest(SpellEngine* speller, const char* good, const char* bad) {
  return speller && speller->Check(good) == 0 && speller->Check(bad) != 0;
}

}  // namespace

void RunSpellSelfTest() {
  // "эксперт" and "уксперт" in code page 1251.
  RussianHyphenCheck =
      PassesSelfTest(RussianSpeller.get(), "\xFD\xEA\xF1\xEF\xE5\xF0\xF2", "\xF3\xEA\xF1\xEF\xE5\xF0\xF2")
          ? 1
          : 0;
  EnglishHyphenCheck = PassesSelfTest(EnglishSpeller.get(), "future", "fetere") ? 1 : 0;
}

}  // namespace muldo
