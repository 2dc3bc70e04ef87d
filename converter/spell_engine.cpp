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
                         const char* mainDictionary, Loading loading) {
  Init(languageId, userDictionary, engine, mainDictionary);
  if (loading == Loading::Now) Load();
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
}

void SpellEngine::Load() {
  if (loaded_) return;
  loaded_ = true;
  if (lcid <= 0) return;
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
  if (lcid == 1049 && !dictionary_.LetterPairs(letterPairs_)) letterPairs_.clear();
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
  Load();
  answers_.clear();  // the new words may change earlier answers
  if (!dictionary_.IsOpen() || !library_.CanAddWords()) return -1;
  const char* p = path ? path : userDictionaryPath.text;
  if (!*p) return 1;
  const int result = dictionary_.AddWordList(p);
  // The user's words may put letters side by side that no dictionary word does.
  if (result == 0 && !letterPairs_.empty()) dictionary_.AddLetterPairs(p, letterPairs_);
  return result;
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
    if (cp >= 0x410 && cp <= 0x44F)
      out += static_cast<char>(0xC0 + (cp - 0x410));
    else if (cp == 0x401)
      out += '\xA8';
    else if (cp == 0x451)
      out += '\xB8';
  }
  return out;
}

std::string LowerWin(std::string s) {
  for (char& c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0xC0 && b <= 0xDF)
      c = static_cast<char>(b + 0x20);
    else if (b >= 'A' && b <= 'Z')
      c = static_cast<char>(b + 0x20);
    else if (b == 0xA8)
      c = '\xB8';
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
    const char* endings[][2] = {{"ье", "ие"}, {"ья", "ия"},     {"ьем", "ием"},   {"ью", "ию"},
                                {"ьи", "ии"}, {"ьям", "иям"},   {"ьях", "иях"},   {"ьями", "иями"},
                                {"вши", "в"}, {"стию", "стью"}, {"лися", "лись"}, {"лася", "лась"}};
    for (auto& e : endings) olderEndings.emplace_back(Win(e[0]), Win(e[1]));
    for (const char* p :
         {"без", "бес",  "в",    "во",  "вз",  "вс",   "воз", "вос", "вы", "до",  "за", "из",  "ис",   "на",
          "над", "наи",  "недо", "не",  "ни",  "низ",  "нис", "о",   "об", "обо", "от", "ото", "пере", "по",
          "под", "пред", "пре",  "при", "про", "полу", "раз", "рас", "с",  "со",  "су", "у",   "через"})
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

bool IsCyrillicLower(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0xE0 || b == 0xB8;
}

bool IsCyrillicUpper(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0xC0 && b <= 0xDF) || b == 0xA8;
}

bool EndsWithAny(const std::string& s, const std::vector<std::string>& tails, std::size_t minStem,
                 std::size_t* tailLength = nullptr) {
  for (const auto& t : tails)
    if (EndsWith(s, t, minStem)) {
      if (tailLength) *tailLength = t.size();
      return true;
    }
  return false;
}

// How Russian words are made from the words a dictionary lists: the forms
// that a dictionary of today's language leaves out but a book is full of.
struct RussianWordForms {
  // Surnames and patronymics by their endings ("Прозорова", "Самосвистовым",
  // "Загозианский", "Пафнутьевич", "Ростиславной", "Иваныч").
  std::vector<std::string> surnames, patronymics;
  // Comparatives ("поспешнее", "населенней") and superlatives
  // ("убедительнейше", "торжественнейший") of adjectives.
  std::vector<std::string> comparatives, superlatives;
  // Endings of the adjective that a comparative is made from.
  std::vector<std::string> adjectiveEndings;
  // Short forms and adverbs ("неприветно", "недвижны").
  std::vector<std::string> shortEndings;
  // Reflexive verbs: the particle after a consonant and after a vowel.
  std::string sya, s;
  // "противуположность" for "противоположность".
  std::string olderPrefix, todayPrefix;
  // The particles that stand after a hyphen ("я-то", "да-с", "на-ка",
  // "он-де", "Я-те", "фу-ты"), the short words that stand before one
  // ("ей-богу"), and those that stand between two ("точь-в-точь",
  // "мать-и-мачеха", "Ростов-на-Дону").
  std::vector<std::string> particles, shortLeading, linkingWords;
  std::string vowels;
  // "жизнию" for "жизнью".
  std::string iu, softIu;
  // Parts written solid with a word that are not prefixes of the dictionary's
  // words: "полгорсти", "самонужнейшем".
  std::vector<std::string> solidPrefixes;
  // Older stems: "осьмнадцать", "обработывать", "физиогномия", "мильон",
  // "фамилиарный".
  std::vector<std::pair<std::string, std::string>> olderStems;
  // Numerals in front of a word ("девятипудового", "пятисотрублевой").
  std::vector<std::string> numerals;
  // The vowels that link the two stems of a compound ("звукосогласный",
  // "древнекняжеского"), and the endings of the word the first stem comes
  // from.
  std::string linkO, linkE;
  std::vector<std::string> stemEndings;
  // Diminutive and disparaging suffixes ("французишке", "смазливенькую",
  // "гвоздочками"), the endings after them, and the endings (or suffixes) of
  // the word they are made from ("гвоздь", "нашивка", "глазенок").
  std::vector<std::string> diminutives, diminutiveEndings, baseEndings;
  // Passive participles ("лелеянные", "взбунтован", "почувствовано"),
  // gerunds ("прибавя", "ограничась", "соображая") and the infinitives they
  // are made from.
  std::vector<std::string> participles, gerunds, infinitiveVowels;
  std::string infinitive;
  // Nouns of quality and of state made from adjectives and nouns
  // ("замасленностью", "отлогостями", "асессорство").
  std::vector<std::string> qualityNouns, stateNouns;
  // Plural endings of nouns whose plural the dictionary lacks ("свистами",
  // "брюхами", "гумнам", "кладях"), and the endings of the singular.
  std::vector<std::string> pluralEndings, singularEndings;
  // The commonest endings of nouns, adjectives and verbs, for a form whose
  // stem the dictionary knows with another one.
  std::vector<std::string> endings;

  RussianWordForms() {
    // With "о" for the villages named after them ("Захарьево").
    std::vector<std::string> cases = {"", "а", "у", "ым", "ой", "ом", "е", "ы", "ых", "ыми", "ою", "о"};
    for (const char* stem : {"ов", "ев", "ёв", "ин", "ын"})
      for (const auto& c : cases) surnames.push_back(Win(stem) + Win(c.c_str()));
    for (const char* stem : {"ск", "цк"})
      for (const char* c : {"ий", "ая", "ого", "ому", "им", "ом", "ой", "ую", "ие", "их", "ими", "ою"})
        surnames.push_back(Win(stem) + Win(c));
    for (const char* stem : {"ович", "евич", "ьич", "ыч", "аич"})
      for (const char* c : {"", "а", "у", "ем", "е", "и", "ей", "ам", "ами", "ах"})
        patronymics.push_back(Win(stem) + Win(c));
    for (const char* stem : {"овн", "евн", "ичн", "вн"})
      for (const char* c : {"а", "ы", "е", "у", "ой", "ою"}) patronymics.push_back(Win(stem) + Win(c));
    for (const char* e : {"ее", "ей"}) comparatives.push_back(Win(e));
    for (const char* e : {"ейший", "ейшая", "ейшее", "ейшего", "ейшему", "ейшим", "ейшем", "ейшей", "ейшую",
                          "ейшие", "ейших", "ейшими", "ейшею", "ейше"})
      superlatives.push_back(Win(e));
    for (const char* e : {"ый", "ий", "ой"}) adjectiveEndings.push_back(Win(e));
    for (const char* e : {"о", "а", "ы"}) shortEndings.push_back(Win(e));
    sya = Win("ся");
    s = Win("сь");
    olderPrefix = Win("противу");
    todayPrefix = Win("противо");
    for (const char* p : {"то", "с", "ка", "де", "те", "ко", "тка", "на", "ты"}) particles.push_back(Win(p));
    for (const char* p : {"а", "в", "во", "до", "за", "и", "из", "к", "на", "не", "о", "от", "по", "с", "со"})
      linkingWords.push_back(Win(p));
    for (const char* p : {"ей"}) shortLeading.push_back(Win(p));
    vowels = Win("аеёиоуыэюя");
    iu = Win("ию");
    softIu = Win("ью");
    for (const char* p : {"пол", "само"}) solidPrefixes.push_back(Win(p));
    const char* stems[][2] = {{"осьмн", "восемн"},       {"осьм", "восьм"},     {"отыва", "атыва"},
                              {"физиогном", "физионом"}, {"мильон", "миллион"}, {"фамилиарн", "фамильярн"}};
    for (auto& st : stems) olderStems.emplace_back(Win(st[0]), Win(st[1]));
    for (const char* num : {"двух",    "трех",    "четырех",    "пяти",     "шести",    "семи",   "восьми",
                            "девяти",  "десяти",  "двенадцати", "двадцати", "тридцати", "сорока", "сто",
                            "двухсот", "трехсот", "пятисот",    "тысяче",   "много",    "одно",   "четверо"})
      numerals.push_back(Win(num));
    linkO = Win("о");
    linkE = Win("е");
    for (const char* e : {"", "а", "я", "ь", "о", "ый", "ий", "ой"}) stemEndings.push_back(Win(e));
    for (const char* d : {"ишк", "еньк", "оньк", "очк", "ечк", "ушк", "юшк"}) diminutives.push_back(Win(d));
    for (const char* e : {"",   "а",  "и",  "у",  "е",   "о",   "ой", "ою", "ам", "ами", "ах", "ом", "ов",
                          "ая", "ую", "ий", "ое", "ого", "ому", "ым", "ые", "ых", "ими", "им", "ей", "ие"})
      diminutiveEndings.push_back(Win(e));
    for (const char* e : {"", "а", "я", "о", "ь", "ый", "ий", "ой", "ок", "ек", "ка"})
      baseEndings.push_back(Win(e));
    for (const char* e : {"нный", "нная", "нное", "нного", "нному", "нным", "нном", "нной", "нную", "нные",
                          "нных", "нными", "н", "на", "но", "ны", "ну"})
      participles.push_back(Win(e));
    for (const char* e : {"ясь", "ась", "я", "а"}) gerunds.push_back(Win(e));
    infinitive = Win("ть");
    for (const char* v : {"и", "а", "я", "е"}) infinitiveVowels.push_back(Win(v));
    for (const char* e : {"ость", "ости", "остью", "остей", "остям", "остями", "остях"})
      qualityNouns.push_back(Win(e));
    for (const char* e : {"ство", "ства", "ству", "ством", "стве"}) stateNouns.push_back(Win(e));
    for (const char* e : {"ами", "ями", "ам", "ям", "ах", "ях"}) pluralEndings.push_back(Win(e));
    for (const char* e : {"", "о", "а", "я", "ь", "е"}) singularEndings.push_back(Win(e));
    for (const char* e :
         {"",    "а",   "я",   "о",   "е",   "и",   "ы",    "у",    "ю",   "ь",   "й",   "ой",
          "ый",  "ий",  "ая",  "ое",  "ом",  "ем",  "ам",   "ям",   "ах",  "ях",  "ов",  "ев",
          "ей",  "ую",  "ть",  "ся",  "сь",  "л",   "ла",   "ло",   "ли",  "ет",  "ит",  "ут",
          "ют",  "ат",  "ят",  "ого", "его", "ому", "ему",  "ыми",  "ими", "ами", "ями", "ать",
          "ять", "ить", "еть", "ешь", "ишь", "лся", "лась", "лось", "лись"})
      endings.push_back(Win(e));
  }

  bool IsVowel(char c) const { return vowels.find(c) != std::string::npos; }

  bool IsParticle(const std::string& lower) const { return IsOneOf(lower, particles); }
  bool IsLinkingWord(const std::string& lower) const { return IsOneOf(lower, linkingWords); }
  static bool IsOneOf(const std::string& lower, const std::vector<std::string>& words) {
    for (const auto& w : words)
      if (w == lower) return true;
    return false;
  }

  // A capitalised word in lower case after its first letter that ends as a
  // surname or a patronymic does, with at least three letters before that.
  bool LooksLikeName(const std::string& word, bool patronymicsToo) const {
    if (word.size() < 5 || !IsCyrillicUpper(word[0])) return false;
    for (std::size_t i = 1; i < word.size(); ++i)
      if (!IsCyrillicLower(word[i])) return false;
    const std::string lower = LowerWin(word);
    return EndsWithAny(lower, surnames, 3) || (patronymicsToo && EndsWithAny(lower, patronymics, 3));
  }
};

const RussianWordForms& WordForms() {
  static const RussianWordForms forms;
  return forms;
}

// A hyphen next to a part of one or two letters joins a real word only in a
// few ways: a particle after it ("я-то", "да-с"), a sound drawn out or
// repeated ("ну-у", "да-да", "ох-хо-хо"), or a short word that takes one
// ("ей-богу"), or a short word between two others ("точь-в-точь").
// Elsewhere the short part is the piece of a broken word that happens to be
// a word itself ("Ас-тлей", "де-рев", "вся-ку").
bool ShortPartFitsHyphen(const std::string& left, const std::string& right, bool rightIsMiddle,
                         bool leftIsMiddle) {
  if (left.size() > 2 && right.size() > 2) return true;
  const RussianWordForms& forms = WordForms();
  if (forms.IsParticle(right) || left == right) return true;
  if ((rightIsMiddle && forms.IsLinkingWord(right)) || (leftIsMiddle && forms.IsLinkingWord(left)))
    return true;
  for (const auto& p : forms.shortLeading)
    if (left == p) return true;
  const std::string& shorter = left.size() <= right.size() ? left : right;
  const std::string& longer = left.size() <= right.size() ? right : left;
  // A short echo: every letter of the shorter part is one of the longer one's.
  if (longer.size() > 3) return false;
  for (char c : shorter)
    if (longer.find(c) == std::string::npos) return false;
  return true;
}

constexpr std::size_t kLongestWordForm = 64;
// The shortest stem that a word with another ending is taken from.
constexpr std::size_t kShortestKnownStem = 5;

// cp1251 bytes of Ё and ё, and of Е and е.
constexpr char kCapitalYo = '\xA8', kSmallYo = '\xB8';
constexpr char kCapitalYe = '\xC5', kSmallYe = '\xE5';

}  // namespace

bool SpellEngine::Accepts(const char* word) { return Accepts(std::string(word), 2, true); }

bool SpellEngine::Accepts(const std::string& word, int prefixesLeft, bool derive) {
  if (dictionary_.Spell(word.c_str())) return true;
  std::string plain = word;
  // The dictionary may hold a word only with "е" where the text has "ё".
  for (char& c : plain) {
    if (c == kCapitalYo) c = kCapitalYe;
    if (c == kSmallYo) c = kSmallYe;
  }
  if (plain != word && dictionary_.Spell(plain.c_str())) return true;
  if (lcid != 1049) return false;
  // Two letters that no word of the dictionary has side by side make no
  // form of its words either: such a run of letters is not taken apart.
  if (!LettersCanStandTogether(plain)) return false;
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
      if (Accepts(lower.substr(p.size()), prefixesLeft - 1, derive)) return true;
    }
  }
  // No word of the language is longer; the forms below would try every
  // split of a longer run of letters.
  if (!derive || plain.size() > kLongestWordForm) return false;
  if (plain.find('-') == std::string::npos) return AcceptsWordForm(plain, prefixesLeft, true, true);
  // A hyphenated word whose parts are all words or word forms:
  // "травяно-зеленый", "просвещенья-то", "Чепраков-полковник".
  if (plain.front() == '-' || plain.back() == '-' || plain.find("--") != std::string::npos) return false;
  std::vector<std::string> parts;
  bool shortPart = false;
  for (std::size_t start = 0; start < plain.size();) {
    std::size_t end = plain.find('-', start);
    if (end == std::string::npos) end = plain.size();
    parts.push_back(plain.substr(start, end - start));
    shortPart = shortPart || end - start <= 2;
    start = end + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    // A particle after a word: "он-де", "сказал-де", as "я-то".
    if (i > 0 && WordForms().IsParticle(LowerWin(part))) continue;
    // Only the forms that a piece of a broken word hardly ever takes by
    // chance: no prefix taken off ("ни-ловки", "пере-резы"), no comparative
    // ("положи-тельнее"), no reflexive ("перерезы-валась"), and no name
    // next to a particle ("Манилов-ка").
    if (Accepts(part, 0, false)) continue;
    if (!AcceptsWordForm(part, 0, false, !shortPart)) return false;
  }
  return true;
}

// Forms made from a known word by the regular means of the language, and
// names by their endings, for a word without a hyphen. A part of a
// hyphenated word (wholeWord false) takes only the forms that a piece of a
// broken word hardly ever takes by chance.
bool SpellEngine::AcceptsWordForm(const std::string& plain, int prefixesLeft, bool wholeWord, bool names) {
  const RussianWordForms& forms = WordForms();
  if (names && forms.LooksLikeName(plain, true)) return true;
  const std::string lower = LowerWin(plain);
  const std::size_t n = lower.size();
  std::size_t tail = 0;
  // Older spellings: "противуположность", "жизнию", "осьмнадцать",
  // "обработывать".
  if (lower.compare(0, forms.olderPrefix.size(), forms.olderPrefix) == 0 &&
      n >= forms.olderPrefix.size() + 4 &&
      Accepts(forms.todayPrefix + lower.substr(forms.olderPrefix.size()), prefixesLeft, wholeWord))
    return true;
  if (n >= 5 && lower.compare(n - 2, 2, forms.iu) == 0 && !forms.IsVowel(lower[n - 3]) &&
      dictionary_.Spell((lower.substr(0, n - 2) + forms.softIu).c_str()))
    return true;
  for (const auto& [older, today] : forms.olderStems) {
    const std::size_t at = lower.find(older);
    if (at == std::string::npos) continue;
    std::string form = lower;
    form.replace(at, older.size(), today);
    if (Accepts(form, prefixesLeft, false)) return true;
  }
  // A short form or an adverb of a known adjective: "неприветно", "недвижны".
  if (EndsWithAny(lower, forms.shortEndings, 4, &tail)) {
    const std::string stem = lower.substr(0, n - tail);
    for (const auto& e : forms.adjectiveEndings)
      if (dictionary_.Spell((stem + e).c_str())) return true;
  }
  if (AcceptsDiminutive(lower)) return true;
  if (!wholeWord) return false;
  // "полгорсти", "самонужнейшем".
  for (const auto& p : forms.solidPrefixes)
    if (n >= p.size() + 4 && lower.compare(0, p.size(), p) == 0 && Accepts(lower.substr(p.size()), 0, true))
      return true;
  if (AcceptsCompound(lower)) return true;
  // A comparative or a superlative of a known adjective.
  if (EndsWithAny(lower, forms.superlatives, 3, &tail) || EndsWithAny(lower, forms.comparatives, 3, &tail)) {
    const std::string stem = lower.substr(0, n - tail);
    for (const auto& e : forms.adjectiveEndings)
      if (dictionary_.Spell((stem + e).c_str())) return true;
  }
  if (AcceptsVerbForm(lower)) return true;
  // A plural of a known noun.
  if (EndsWithAny(lower, forms.pluralEndings, 3, &tail)) {
    const std::string stem = lower.substr(0, n - tail);
    for (const auto& e : forms.singularEndings)
      if (dictionary_.Spell((stem + e).c_str())) return true;
  }
  // A noun of quality from a known adjective, of state from a known noun.
  if (EndsWithAny(lower, forms.qualityNouns, 3, &tail)) {
    const std::string stem = lower.substr(0, n - tail);
    for (const auto& e : forms.adjectiveEndings)
      if (dictionary_.Spell((stem + e).c_str())) return true;
  }
  if (EndsWithAny(lower, forms.stateNouns, 4, &tail) && dictionary_.Spell(lower.substr(0, n - tail).c_str()))
    return true;
  // Only for the word itself, not for what is left after a prefix.
  if (prefixesLeft == 2 && AcceptsOtherEnding(lower)) return true;

  // A reflexive form of a known verb form: "ся" after a consonant or a
  // participle ("окотившаяся"), "сь" after a vowel.
  if (n >= 6) {
    const std::string particle = lower.substr(n - 2);
    const bool afterVowel = forms.IsVowel(lower[n - 3]);
    if (particle == forms.sya || (particle == forms.s && afterVowel))
      if (Accepts(lower.substr(0, n - 2), prefixesLeft, false)) return true;
  }
  return false;
}

// Two stems joined by a linking vowel, or a numeral in front of a word:
// "звукосогласный", "свежеразрытые", "девятипудового".
bool SpellEngine::AcceptsCompound(const std::string& lower) {
  const RussianWordForms& forms = WordForms();
  const std::size_t n = lower.size();
  for (const auto& num : forms.numerals)
    if (n >= num.size() + 5 && lower.compare(0, num.size(), num) == 0 &&
        dictionary_.Spell(lower.c_str() + num.size()))
      return true;
  for (std::size_t k = 3; k + 6 <= n; ++k) {
    if (lower.compare(k, 1, forms.linkO) != 0 && lower.compare(k, 1, forms.linkE) != 0) continue;
    if (!dictionary_.Spell(lower.c_str() + k + 1)) continue;
    const std::string stem = lower.substr(0, k);
    for (const auto& e : forms.stemEndings)
      if (dictionary_.Spell((stem + e).c_str())) return true;
  }
  return false;
}

// A passive participle or a gerund of a known verb.
bool SpellEngine::AcceptsVerbForm(const std::string& lower) {
  const RussianWordForms& forms = WordForms();
  const std::size_t n = lower.size();
  std::size_t tail = 0;
  // The stem of a participle ends in the vowel before the infinitive's "ть":
  // "лелея|нные" from "лелеять".
  if (EndsWithAny(lower, forms.participles, 4, &tail) && forms.IsVowel(lower[n - tail - 1]) &&
      dictionary_.Spell((lower.substr(0, n - tail) + forms.infinitive).c_str()))
    return true;
  // A gerund takes the place of the infinitive's vowel and "ть":
  // "прибав|я" from "прибавить", "огранич|ась" from "ограничить".
  if (EndsWithAny(lower, forms.gerunds, 4, &tail) && !forms.IsVowel(lower[n - tail - 1])) {
    const std::string stem = lower.substr(0, n - tail);
    for (const auto& v : forms.infinitiveVowels)
      if (dictionary_.Spell((stem + v + forms.infinitive).c_str())) return true;
  }
  return false;
}

// A form whose stem the dictionary knows with another ending: the word
// ends in an ending of the language, and its stem with another one is a
// known word ("проникнуло" beside "проникнул").
bool SpellEngine::AcceptsOtherEnding(const std::string& lower) {
  const RussianWordForms& forms = WordForms();
  for (std::size_t cut = 1; cut <= 4; ++cut) {
    if (lower.size() < cut + kShortestKnownStem) break;
    const std::string stem = lower.substr(0, lower.size() - cut);
    if (!WordForms().IsOneOf(lower.substr(stem.size()), forms.endings)) continue;
    for (const auto& e : forms.endings)
      if (dictionary_.Spell((stem + e).c_str())) return true;
  }
  return false;
}

bool SpellEngine::LettersCanStandTogether(const std::string& word) const {
  if (letterPairs_.empty()) return true;
  const std::string lower = LowerWin(word);
  for (std::size_t i = 1; i < lower.size(); ++i) {
    const auto a = static_cast<unsigned char>(lower[i - 1]);
    const auto b = static_cast<unsigned char>(lower[i]);
    if (a < 0xE0 || b < 0xE0) continue;  // a hyphen, or a letter outside the alphabet
    if (!letterPairs_[a * 256 + b]) return false;
  }
  return true;
}

// A diminutive or disparaging form of a known word.
bool SpellEngine::AcceptsDiminutive(const std::string& lower) {
  const RussianWordForms& forms = WordForms();
  for (const auto& d : forms.diminutives) {
    for (std::size_t at = lower.find(d, 3); at != std::string::npos; at = lower.find(d, at + 1)) {
      bool endingFits = false;
      const std::string ending = lower.substr(at + d.size());
      for (const auto& e : forms.diminutiveEndings)
        if (e == ending) endingFits = true;
      if (!endingFits) continue;
      const std::string stem = lower.substr(0, at);
      for (const auto& e : forms.baseEndings)
        if (dictionary_.Spell((stem + e).c_str())) return true;
    }
  }
  return false;
}

uint16_t SpellEngine::Check(const char* word) {
  if (!word) return 0;
  Load();
  if (!ready) return 0;
  // Longer runs of letters are no word; the judgement below would try
  // every split of them.
  if (std::strlen(word) > kLongestCheckedWord) return 1;
  std::string key = word;
  if (auto known = answers_.find(key); known != answers_.end()) return known->second;
  const uint16_t answer = Judge(word);
  if (answers_.size() >= HunspellDictionary::kRememberedWords) answers_.clear();
  answers_.emplace(std::move(key), answer);
  return answer;
}

uint16_t SpellEngine::Judge(const char* word) {
  // Letters that no word of the dictionary has side by side: no word.
  if (lcid == 1049 && !LettersCanStandTogether(word)) return 1;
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
        if (!Russian().PrefixCompound(left, right) || Accepts(w.substr(0, i) + w.substr(i + 1), 0, false))
          return 1;
        partStart = i + 1;
        continue;
      }
      if (!ShortPartFitsHyphen(left, right, partEnd<n, partStart> 0)) return 1;
      // "Плюш-кину", "Кошка-рев": a surname broken where both pieces happen
      // to be words.
      if (WordForms().LooksLikeName(w.substr(0, i) + w.substr(i + 1), false)) return 1;
    }
    if (Accepts(w.substr(0, i) + w.substr(i + 1), 2, false)) return 1;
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
  RussianSpeller =
      std::make_unique<SpellEngine>(1049, nullptr, nullptr, nullptr, SpellEngine::Loading::OnFirstWord);
  EnglishSpeller =
      std::make_unique<SpellEngine>(1033, nullptr, nullptr, nullptr, SpellEngine::Loading::OnFirstWord);
}

void DestroySpellers() {
  EnglishSpeller.reset();
  RussianSpeller.reset();
}

namespace {

bool PassesSelfTest(SpellEngine* speller, const char* good, const char* bad) {
  return speller && speller->Check(good) == 0 && speller->Check(bad) != 0;
}

// Self-tests scheduled and not yet run: Russian, English.
bool SelfTestDue[2] = {false, false};

void RunRussianSelfTest() {
  SelfTestDue[0] = false;
  // "эксперт" and "уксперт" in code page 1251.
  RussianHyphenCheck =
      PassesSelfTest(RussianSpeller.get(), "\xFD\xEA\xF1\xEF\xE5\xF0\xF2", "\xF3\xEA\xF1\xEF\xE5\xF0\xF2")
          ? 1
          : 0;
}

void RunEnglishSelfTest() {
  SelfTestDue[1] = false;
  EnglishHyphenCheck = PassesSelfTest(EnglishSpeller.get(), "future", "fetere") ? 1 : 0;
}

}  // namespace

void RunSpellSelfTest() {
  RunRussianSelfTest();
  RunEnglishSelfTest();
}

void ScheduleSpellSelfTest() {
  RussianHyphenCheck = 0;
  EnglishHyphenCheck = 0;
  SelfTestDue[0] = true;
  SelfTestDue[1] = true;
}

bool HyphenCheckOn(bool cyrillic) {
  if (cyrillic) {
    if (SelfTestDue[0]) RunRussianSelfTest();
    return RussianHyphenCheck == 1;
  }
  if (SelfTestDue[1]) RunEnglishSelfTest();
  return EnglishHyphenCheck == 1;
}

}  // namespace muldo
