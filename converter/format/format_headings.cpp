// Headings and plays.
#include "format/format_headings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "input/codepage.h"
#include "input/codepage_tables.h"
#include "options.h"
#include "run_state.h"

namespace muldo {

namespace {

constexpr uint8_t kDosNbsp = 0xFF;

bool IsWordChar(uint8_t b) {
  const uint8_t k = CharClass[b];
  return k == 'R' || k == 'A' || k == 'X' || k == '1';
}

bool IsLetter(uint8_t b) { return CaseClass[b] == 'A' || CaseClass[b] == 'a'; }

// The cp866 form of a word of the built-in lists.
std::string Dos(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += UnicodeToDos(c);
  return out;
}

std::vector<std::string> DosList(std::initializer_list<std::u16string_view> words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (std::u16string_view w : words) out.push_back(Dos(w));
  return out;
}

// Whole-paragraph headings. The x are the Latin letter; folding lets them
// match the Cyrillic one too.
const std::vector<std::string>& HeadingTitles() {
  static const std::vector<std::string> list = DosList({
      u"пролог",
      u"эпилог",
      u"*",
      u"* *",
      u"* * *",
      u"**",
      u"***",
      u"****",
      u"*****",
      u"x",
      u"x x",
      u"x x x",
      u"xx",
      u"xxx",
      u"xxxx",
      u"xxxxx",
      u"вступление",
      u"заключение",
      u"введение",
      u"примечание",
      u"примечания",
      u"приложение",
      u"приложения",
      u"содержание",
      u"оглавление",
      u"посвящение",
      u"предисловие",
      u"вместо пролога",
      u"вместо эпилога",
      u"анонс",
      u"от автора",
      u"роман",
      u"повесть",
      u"рассказы",
      u"рассказ",
      u"пьеса",
      u"сказка",
      u"новелла",
      u"новеллы",
      u"сборник рассказов",
      u"список литературы",
      u"литература",
      u"список использованной литературы",
  });
  return list;
}

const std::vector<std::string>& OrdinalsMasculine() {
  static const std::vector<std::string> list = DosList({
      u"первый",        u"второй",        u"третий",      u"четвертый",    u"пятый",        u"шестой",
      u"седьмой",       u"восьмой",       u"девятый",     u"десятый",      u"одиннадцатый", u"двенадцатый",
      u"тринадцатый",   u"четырнадцатый", u"пятнадцатый", u"шестнадцатый", u"семнадцатый",  u"восемнадцатый",
      u"девятнадцатый", u"двадцатый",     u"тридцатый",   u"сороковой",    u"пятидесятый",  u"шестидесятый",
      u"семидесятый",   u"восьмидесятый", u"девяностый",  u"сотый",
  });
  return list;
}

const std::vector<std::string>& OrdinalsNeuter() {
  static const std::vector<std::string> list = DosList({
      u"первое",        u"второе",        u"третье",      u"четвертое",    u"пятое",        u"шестое",
      u"седьмое",       u"восьмое",       u"девятое",     u"десятое",      u"одиннадцатое", u"двенадцатое",
      u"тринадцатое",   u"четырнадцатое", u"пятнадцатое", u"шестнадцатое", u"семнадцатое",  u"восемнадцатое",
      u"девятнадцатое", u"двадцатое",     u"тридцатое",   u"сороковое",    u"пятидесятое",  u"шестидесятое",
      u"семидесятое",   u"восьмидесятое", u"девяностое",  u"сотое",
  });
  return list;
}

const std::vector<std::string>& OrdinalsFeminine() {
  static const std::vector<std::string> list = DosList({
      u"первая",        u"вторая",        u"третья",      u"четвертая",    u"пятая",        u"шестая",
      u"седьмая",       u"восьмая",       u"девятая",     u"десятая",      u"одиннадцатая", u"двенадцатая",
      u"тринадцатая",   u"четырнадцатая", u"пятнадцатая", u"шестнадцатая", u"семнадцатая",  u"восемнадцатая",
      u"девятнадцатая", u"двадцатая",     u"тридцатая",   u"сороковая",    u"пятидесятая",  u"шестидесятая",
      u"семидесятая",   u"восьмидесятая", u"девяностая",  u"сотая",
  });
  return list;
}

// First words of numbered headings, each with the ordinals of its gender.
struct HeadingWord {
  std::string word;
  const std::vector<std::string>* ordinals;
};

const std::vector<HeadingWord>& HeadingWords() {
  static const std::vector<HeadingWord> list = {
      {Dos(u"раздел"), &OrdinalsMasculine()}, {Dos(u"рассказ"), &OrdinalsMasculine()},
      {Dos(u"акт"), &OrdinalsMasculine()},    {Dos(u"действие"), &OrdinalsNeuter()},
      {Dos(u"часть"), &OrdinalsFeminine()},   {Dos(u"глава"), &OrdinalsFeminine()},
      {Dos(u"книга"), &OrdinalsFeminine()},   {Dos(u"приложение"), &OrdinalsNeuter()},
      {Dos(u"лекция"), &OrdinalsFeminine()},
  };
  return list;
}

const std::vector<std::string>& TensWords() {
  static const std::vector<std::string> list = DosList({
      u"двадцать",
      u"тридцать",
      u"сорок",
      u"пятьдесят",
      u"шестьдесят",
      u"семьдесят",
      u"восемьдесят",
      u"девяносто",
  });
  return list;
}

const std::vector<std::string>& HundredsWords() {
  static const std::vector<std::string> list = DosList({
      u"сто",
      u"двести",
      u"триста",
      u"четыреста",
      u"пятьсот",
      u"шестьсот",
      u"семьсот",
      u"восемьсот",
      u"девятьсот",
  });
  return list;
}

// Beginnings and endings of stage directions (letter case counts).
const std::vector<std::string>& PlayStartExclusions() {
  static const std::vector<std::string> list =
      DosList({u"Те же и ", u"У ", u"В ", u"На ", u"Входит ", u"Входят ", u"Уходит", u"Уходят"});
  return list;
}

const std::vector<std::string>& PlayEndExclusions() {
  static const std::vector<std::string> list = DosList({u" уходят", u" уходит"});
  return list;
}

// The bytes of a paragraph up to narrowLength, a NUL among them not yet looked for.
std::string_view Limited(const Abzac& a) {
  const size_t limit = std::min<size_t>(size_t(std::max(a.narrowLength, 0)), a.narrowText.size());
  return std::string_view(a.narrowText.data(), limit);
}

// The first bytes of text up to its first NUL, at most max of them.
std::string_view CutAtNul(std::string_view text, size_t max = std::string_view::npos) {
  text = text.substr(0, max);
  return text.substr(0, text.find('\0'));
}

// The bytes of a paragraph that count: up to narrowLength or the first NUL.
std::string_view Text(const Abzac& a) { return CutAtNul(Limited(a)); }

// The comparison key of a byte: word characters through FoldTable, every
// other byte as it is.
struct FoldKeys {
  uint8_t key[256];
  FoldKeys() {
    for (int b = 0; b < 256; ++b) key[b] = IsWordChar(uint8_t(b)) ? FoldTable[b] : uint8_t(b);
  }
};

const uint8_t* Keys() {
  static const FoldKeys keys;
  return keys.key;
}

std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// A list word as it is compared: leading blanks skipped, every byte folded.
std::string FoldedWord(const std::string& word) {
  const uint8_t* keys = Keys();
  std::string out(SkipBlanks(word));
  for (char& c : out) c = char(keys[uint8_t(c)]);
  return out;
}

std::vector<std::string> FoldedList(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const std::string& w : list) out.push_back(FoldedWord(w));
  return out;
}

// What SameHeading decides, for a text cut at its first NUL and a word that
// FoldedWord has prepared, without copying either.
bool SameFolded(std::string_view text, std::string_view folded, bool allowStop) {
  text = SkipBlanks(text);
  const size_t n = folded.size();
  if (text.size() != n && !(allowStop && text.size() == n + 1)) return false;
  const uint8_t* keys = Keys();
  for (size_t i = 0; i < n; ++i) {
    if (keys[uint8_t(text[i])] != uint8_t(folded[i])) return false;
  }
  return text.size() == n || keys[uint8_t(text[n])] == '.';
}

// The heading lists in the form SameFolded compares, built on first use.
struct FoldedHeadingWord {
  std::string word;
  const std::vector<std::string>* ordinals;
};

struct FoldedHeadingLists {
  std::vector<std::string> titles;
  std::vector<std::string> masculine, neuter, feminine;
  std::vector<FoldedHeadingWord> words;
  std::vector<std::string> tens, hundreds;
  size_t longestTitle = 0;

  FoldedHeadingLists()
      : titles(FoldedList(HeadingTitles())),
        masculine(FoldedList(OrdinalsMasculine())),
        neuter(FoldedList(OrdinalsNeuter())),
        feminine(FoldedList(OrdinalsFeminine())),
        tens(FoldedList(TensWords())),
        hundreds(FoldedList(HundredsWords())) {
    for (const HeadingWord& w : HeadingWords()) {
      const std::vector<std::string>* ordinals = w.ordinals == &OrdinalsMasculine() ? &masculine
                                                 : w.ordinals == &OrdinalsNeuter()  ? &neuter
                                                                                    : &feminine;
      words.push_back({FoldedWord(w.word), ordinals});
    }
    for (const std::string& t : titles) longestTitle = std::max(longestTitle, t.size());
  }
};

const FoldedHeadingLists& Folded() {
  static const FoldedHeadingLists lists;
  return lists;
}

bool InList(std::string_view token, const std::vector<std::string>& folded) {
  for (const std::string& w : folded) {
    if (SameFolded(token, w, false)) return true;
  }
  return false;
}

bool IsRomanLetter(uint8_t b) {
  switch (b) {
    case 'I':
    case 'V':
    case 'X':
    case 'C':
    case 'L':
    case 'M':
    case 'i':
    case 'v':
    case 'x':
    case 'c':
    case 'l':
    case 'm': return true;
    default: return false;
  }
}
bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// The text up to its first NUL is one or more bytes of the class, optionally
// followed by one '.'. Reads no further than the first byte outside the class.
template <typename Pred>
bool AllOfWithStop(std::string_view text, Pred pred) {
  auto atEnd = [&](size_t i) { return i >= text.size() || text[i] == '\0'; };
  size_t i = 0;
  while (!atEnd(i) && pred(uint8_t(text[i]))) ++i;
  if (i == 0) return false;
  return atEnd(i) || (text[i] == '.' && atEnd(i + 1));
}

template <typename Pred>
bool AllOf(std::string_view text, Pred pred) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) { return pred(uint8_t(c)); });
}

bool IsTokenDelimiter(uint8_t b) {
  return b == ' ' || b == kDosNbsp || b == '*' || b == ',' || b == '.' || b == '\t' || b == '\n';
}

// The next token of text from pos on (empty when there is none); pos moves
// past it. A NUL ends the text.
std::string_view NextToken(std::string_view text, size_t& pos) {
  size_t i = pos;
  while (i < text.size() && text[i] != '\0' && IsTokenDelimiter(uint8_t(text[i]))) ++i;
  const size_t start = i;
  while (i < text.size() && text[i] != '\0' && !IsTokenDelimiter(uint8_t(text[i]))) ++i;
  pos = i;
  return text.substr(start, i - start);
}

enum class HeadingTest { kHeading, kNoToken, kNotHeading };

// full is Limited(a): the tests stop at its first NUL themselves, so a long
// paragraph is not searched for one to its end.
HeadingTest TestHeading(const Abzac& a, std::string_view full) {
  if (a.alignment == ALIGN_CENTRE) return HeadingTest::kHeading;
  if (AllOfWithStop(full, IsDigit)) return HeadingTest::kHeading;
  if (AllOfWithStop(full, IsRomanLetter)) return HeadingTest::kHeading;

  bool lower = false, capitalPair = false;
  for (size_t i = 0; i < full.size() && full[i] != '\0' && !lower; ++i) {
    const uint8_t k = CaseClass[uint8_t(full[i])];
    if (k == 'a') lower = true;
    if (k == 'A' && i + 1 < full.size() && full[i + 1] != '\0' && CaseClass[uint8_t(full[i + 1])] == 'A') {
      capitalPair = true;
    }
  }
  if (!lower && capitalPair) return HeadingTest::kHeading;

  // Only the first 256 bytes count.
  const std::string_view head = full.substr(0, 256);
  const FoldedHeadingLists& lists = Folded();
  // A title, with its full stop, is at most one byte longer than the longest
  // entry once the leading blanks are skipped.
  const std::string_view start = CutAtNul(SkipBlanks(head), lists.longestTitle + 2);
  if (start.size() <= lists.longestTitle + 1) {
    for (const std::string& title : lists.titles) {
      if (SameFolded(start, title, true)) return HeadingTest::kHeading;
    }
  }

  size_t pos = 0;
  const std::string_view first = NextToken(head, pos);
  if (first.empty()) return HeadingTest::kNoToken;
  const FoldedHeadingWord* word = nullptr;
  for (const FoldedHeadingWord& w : lists.words) {
    if (SameFolded(first, w.word, false)) {
      word = &w;
      break;
    }
  }
  if (!word) return HeadingTest::kNotHeading;
  const std::string_view second = NextToken(head, pos);
  if (second.empty()) return HeadingTest::kHeading;  // the heading word alone
  if (AllOf(second, IsDigit) || AllOf(second, IsRomanLetter) || InList(second, *word->ordinals) ||
      InList(second, lists.tens) || InList(second, lists.hundreds)) {
    return HeadingTest::kHeading;
  }
  return HeadingTest::kNotHeading;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool IsStageDirection(std::string_view name) {
  for (const std::string& e : PlayStartExclusions()) {
    if (StartsWith(name, e)) return true;
  }
  for (const std::string& e : PlayEndExclusions()) {
    if (EndsWith(name, e)) return true;
  }
  return false;
}

bool SameFileAs(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The ".pi" list: names counted more than once letter-spaced with their
// counts, an empty line, then the names met once. CR LF line ends.
void WriteSpeakerList(const std::vector<DeLi>& speakers) {
  if (InputPath.empty()) return;
  const std::string path = SpeakerListPath(InputPath);
  // An input that is itself named ".pi" is never overwritten by its own list.
  if (path == InputPath || SameFileAs(path, InputPath)) return;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  const int cp = ConvertOptions.outputCodePage;
  for (const DeLi& d : speakers) {
    if (d.speakerCount <= 1) continue;
    std::fprintf(f, "%d\t%s\r\n", d.speakerCount,
                 DosTextToCodePage(LetterSpaceName(d.speakerName), cp).c_str());
  }
  std::fputs("\r\n", f);
  for (const DeLi& d : speakers) {
    if (d.speakerCount == 1) std::fprintf(f, "1\t%s\r\n", DosTextToCodePage(d.speakerName, cp).c_str());
  }
  std::fclose(f);
}

}  // namespace

int SameHeading(const char* text, const char* word, int allowStop) {
  const uint8_t* keys = Keys();
  while (*text == ' ') ++text;
  while (*word == ' ') ++word;
  size_t i = 0;
  while (word[i] != 0 && text[i] != 0 && keys[uint8_t(text[i])] == keys[uint8_t(word[i])]) ++i;
  if (word[i] != 0) return 1;
  if (text[i] == 0) return 0;
  return allowStop && keys[uint8_t(text[i])] == '.' && text[i + 1] == 0 ? 0 : 1;
}

void MarkHeadings(Document& doc) {
  std::vector<Abzac>& paras = doc.paragraphs;
  const int n = int(paras.size());
  const int r = ConvertOptions.rightMargin;
  const int a = ConvertOptions.paraIndent;
  const bool centre = ConvertOptions.centreAlways;
  // Whether a text is empty shows in its first byte; only the last byte of
  // the text before a heading needs the NUL that may end it.
  bool prevEmpty = n > 0 && CutAtNul(Limited(paras[0]), 1).empty();
  bool curEmpty = false;
  for (int i = 1; i < n; ++i, prevEmpty = curEmpty) {
    Abzac& cur = paras[i];
    const Abzac& prev = paras[i - 1];
    // Each text lies apart in memory: ask for the next one while this is tested.
    if (i + 1 < n) __builtin_prefetch(paras[i + 1].narrowText.data());
    const std::string_view curFull = Limited(cur);
    curEmpty = curFull.empty() || curFull[0] == '\0';
    const bool prevHeading = (prev.abzacFlags & ABZ_HEADING) != 0;
    const HeadingTest test = TestHeading(cur, curFull);
    if (test == HeadingTest::kHeading) {
      cur.abzacFlags |= ABZ_HEADING;
      if (cur.emptyBefore == 0 && !prevEmpty && !prevHeading) {
        cur.emptyBefore = Text(prev).back() == ':' ? 1 : 2;
      }
      if (centre) cur.alignment = ALIGN_CENTRE;
      continue;
    }
    // A short paragraph standing between empty lines.
    if (test == HeadingTest::kNotHeading && cur.emptyBefore != 0 && cur.narrowLength < r - a && i + 1 < n &&
        paras[i + 1].emptyBefore != 0 && centre) {
      cur.alignment = ALIGN_CENTRE;
    }
    if (cur.emptyBefore == 0 && prevHeading && !curEmpty && !prevEmpty) cur.emptyBefore = 1;
  }
}

int FindSpeakerName(const Abzac& a, int maxWords) {
  const std::string_view text = Text(a);
  if (text.empty() || CaseClass[uint8_t(text[0])] != 'A') return 0;
  int blanks = 0;
  size_t stop = std::string_view::npos;
  for (size_t i = 0; i < text.size() && blanks < maxWords; ++i) {
    const char c = text[i];
    if (c == ',' || c == '!' || c == '?' || c == ':' || c == ';') return 0;
    if (c == '.' || c == '(') {
      stop = i;
      break;
    }
    if (c == ' ') ++blanks;
  }
  if (stop == std::string_view::npos) return 0;
  size_t end = stop;
  while (end > 0) {
    const uint8_t b = uint8_t(text[end - 1]);
    if (b != '.' && b != '(' && b != kDosNbsp && b != ' ') break;
    --end;
  }
  return end < 2 ? 0 : int(end);
}

std::string LetterSpaceName(const std::string& name) {
  std::string out;
  out.reserve(name.size() * 2);
  for (size_t i = 0; i < name.size(); ++i) {
    const uint8_t b = uint8_t(name[i]);
    if (i > 0 && (IsLetter(b) || b == ' ') && IsLetter(uint8_t(name[i - 1]))) out.push_back(char(kDosNbsp));
    out.push_back(char(b));
  }
  return out;
}

std::string SpeakerListPath(const std::string& inputPath) {
  const size_t slash = inputPath.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = inputPath.rfind('.');
  // A dot that opens the name (a hidden file) starts no extension.
  if (dot == std::string::npos || dot <= nameStart) return inputPath + ".pi";
  return inputPath.substr(0, dot) + ".pi";
}

std::vector<DeLi> SpacePlaySpeakers(Document& doc) {
  const int maxWords = ConvertOptions.playSpacing;
  std::vector<DeLi> speakers;
  std::unordered_map<std::string, size_t> index;

  // Pass 1: count the names, stage directions left out.
  for (const Abzac& a : doc.paragraphs) {
    const int len = FindSpeakerName(a, maxWords);
    if (len == 0) continue;
    std::string name(a.narrowText.data(), size_t(len));
    if (IsStageDirection(name)) continue;
    const auto [it, added] = index.emplace(name, speakers.size());
    if (added) {
      speakers.push_back(DeLi{std::move(name), 1});
    } else {
      ++speakers[it->second].speakerCount;
    }
  }

  // Pass 2: letter-space every name met more than once.
  for (Abzac& a : doc.paragraphs) {
    const int len = FindSpeakerName(a, maxWords);
    if (len == 0) continue;
    const std::string name(a.narrowText.data(), size_t(len));
    const auto it = index.find(name);
    if (it == index.end() || speakers[it->second].speakerCount <= 1) continue;
    const std::string_view text = Text(a);
    std::string rebuilt = LetterSpaceName(name);
    rebuilt.append(text.substr(size_t(len)));
    a.narrowText = std::move(rebuilt);
    a.narrowLength = int(a.narrowText.size());
  }

  WriteSpeakerList(speakers);
  return speakers;
}

}  // namespace muldo
