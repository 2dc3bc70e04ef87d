#include "spell_engine.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

  ctring key(kProofingToolsKey);
  key.Append(ctring("Spelling\\")).Append(ctring(lcid)).Append(ctring("\\Normal"));

  // A given path is taken whole; a registry value must fit the path buffer.
  auto take = [](const char* given, const char* key, const char* value) {
    if (given) return ctring(given);
    char buffer[kPathSize];
    if (!ReadRegistryString(RegistryRoot::LocalMachine, key, value, buffer, kPathSize)) return ctring();
    return ctring(buffer);
  };
  enginePath = take(engine, key.text, "Engine");
  mainDictionaryPath = take(mainDictionary, key.text, "Dictionary");
  userDictionaryPath = take(userDictionary, kProofingToolsKey, "Custom Dictionaries\\1");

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

namespace {

// cp1251 form of a UTF-8 text of Russian letters (the tables below are written
// in UTF-8 for the reader's sake).
std::string Win(const char* utf8) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
    if (*p < 0x80) {
      out += static_cast<char>(*p++);
      continue;
    }
    const unsigned cp = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    p += 2;
    if (cp >= 0x410 && cp <= 0x44F) out += static_cast<char>(0xC0 + (cp - 0x410));
    else if (cp == 0x401) out += '\xA8';
    else if (cp == 0x451) out += '\xB8';
  }
  return out;
}

std::string LowerWin(std::string s) {
  for (char& c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0xC0 && b <= 0xDF) c = static_cast<char>(b + 0x20);
    else if (b >= 'A' && b <= 'Z') c = static_cast<char>(b + 0x20);
    else if (b == 0xA8) c = '\xB8';
  }
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail, std::size_t minStem = 0) {
  return s.size() >= tail.size() + minStem && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Russian spelling knowledge that the dictionary lacks.
struct RussianRules {
  // Endings of the older literary spelling that the dictionary holds only in
  // today's form: "заведенье" for "заведение", "спросивши" for "спросив",
  // "радостию" for "радостью", "раздавалися" for "раздавались".
  std::vector<std::pair<std::string, std::string>> olderEndings;
  // Prefixes and prepositions, which are written solid with the word after
  // them ("перетревожилась", never "пере-тревожилась").
  std::vector<std::string> prefixes;
  // The hyphenated words they do form: "по-моему", "по-русски", "во-первых",
  // "из-за", "из-под", "по-над".
  std::vector<std::string> poEndings, voEndings;
  std::string po, v, vo, iz, za, pod, nad;

  RussianRules() {
    const char* endings[][2] = {{"ье", "ие"},   {"ья", "ия"},   {"ьем", "ием"},   {"ью", "ию"},
                                {"ьи", "ии"},   {"ьям", "иям"}, {"ьях", "иях"},   {"ьями", "иями"},
                                {"вши", "в"},   {"стию", "стью"}, {"лися", "лись"}, {"лася", "лась"}};
    for (auto& e : endings) olderEndings.emplace_back(Win(e[0]), Win(e[1]));
    for (const char* p : {"без", "бес", "в", "во", "вз", "вс", "воз", "вос", "вы", "до", "за", "из", "ис",
                          "на", "над", "наи", "недо", "не", "ни", "низ", "нис", "о", "об", "обо", "от", "ото",
                          "пере", "по", "под", "пред", "пре", "при", "про", "полу", "раз", "рас", "с",
                          "со", "су", "у", "через"})
      prefixes.push_back(Win(p));
    for (const char* e : {"ому", "ему", "ски", "цки", "ьи", "ыни"}) poEndings.push_back(Win(e));
    for (const char* e : {"ых", "их"}) voEndings.push_back(Win(e));
    po = Win("по");
    v = Win("в");
    vo = Win("во");
    iz = Win("из");
    za = Win("за");
    pod = Win("под");
    nad = Win("над");
  }

  bool IsPrefix(const std::string& lower) const {
    for (const auto& p : prefixes)
      if (p == lower) return true;
    return false;
  }

  // Whether "left-right" (both lower case) is a hyphenated word that begins
  // with a prefix or preposition.
  bool PrefixCompound(const std::string& left, const std::string& right) const {
    auto endsWithAny = [&](const std::vector<std::string>& tails) {
      for (const auto& t : tails)
        if (EndsWith(right, t, 1)) return true;
      return false;
    };
    if (left == po) return endsWithAny(poEndings) || right == nad;
    if (left == v || left == vo) return endsWithAny(voEndings);
    if (left == iz) return right == za || right == pod;
    return false;
  }
};

const RussianRules& Russian() {
  static const RussianRules rules;
  return rules;
}

// cp1251 bytes of Ё and ё, and of Е and е.
constexpr char kCapitalYo = '\xA8', kSmallYo = '\xB8';
constexpr char kCapitalYe = '\xC5', kSmallYe = '\xE5';

}  // namespace

bool SpellEngine::Accepts(const char* word) { return Accepts(std::string(word), 2); }

bool SpellEngine::Accepts(const std::string& word, int prefixesLeft) {
  if (dictionary_.Spell(word.c_str())) return true;
  std::string plain = word;
  // The dictionary may hold a word only with "е" where the text has "ё".
  for (char& c : plain) {
    if (c == kCapitalYo) c = kCapitalYe;
    if (c == kSmallYo) c = kSmallYe;
  }
  if (plain != word && dictionary_.Spell(plain.c_str())) return true;
  if (lcid != 1049) return false;
  const RussianRules& rules = Russian();
  for (const auto& [older, today] : rules.olderEndings) {
    if (!EndsWith(plain, older, 2)) continue;
    const std::string form = plain.substr(0, plain.size() - older.size()) + today;
    if (dictionary_.Spell(form.c_str())) return true;
  }
  // A prefix in front of a word the dictionary knows.
  if (prefixesLeft > 0 && plain.find('-') == std::string::npos) {
    const std::string lower = LowerWin(plain);
    for (const std::string& p : rules.prefixes) {
      if (lower.size() < p.size() + 4 || lower.compare(0, p.size(), p) != 0) continue;
      if (Accepts(lower.substr(p.size()), prefixesLeft - 1)) return true;
    }
  }
  return false;
}

uint16_t SpellEngine::Check(const char* word) {
  if (!ready || !word) return 0;
  if (!Accepts(word)) return 1;
  // The dictionary takes any two words joined by a hyphen. A hyphen whose
  // removal gives a word of its own is a misspelling of that word
  // ("пара-граф" for "параграф"), not a compound like "кое-как"; so is a
  // hyphen after a prefix, outside the few words that have one.
  const std::string w = word;
  const std::size_t n = w.size();
  std::size_t partStart = 0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (w[i] != '-') continue;
    if (w[i - 1] == '-' || w[i + 1] == '-') {
      partStart = i + 1;
      continue;
    }
    std::size_t partEnd = w.find('-', i + 1);
    if (partEnd == std::string::npos) partEnd = n;
    if (lcid == 1049) {
      const std::string left = LowerWin(w.substr(partStart, i - partStart));
      const std::string right = LowerWin(w.substr(i + 1, partEnd - i - 1));
      if (Russian().IsPrefix(left)) {
        // "по-чему" is still "почему"; "по-прежнему" stays, though a prefix
        // in front of "прежнему" would make a word of it.
        if (!Russian().PrefixCompound(left, right) || Accepts(w.substr(0, i) + w.substr(i + 1), 0))
          return 1;
        partStart = i + 1;
        continue;
      }
    }
    if (Accepts(w.substr(0, i) + w.substr(i + 1), 2)) return 1;
    partStart = i + 1;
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
