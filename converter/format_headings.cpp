// Headings and plays.
#include "format_headings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "codepage.h"
#include "codepage_tables.h"
#include "options.h"
#include "run_state.h"

namespace muldo {

namespace {

// Finds headings and speaker names in paragraphs of single-byte DOS text, then adjusts spacing,
// alignment and letter-spacing to suit. MarkHeadings walks the document once and asks TestHeading
// about each paragraph from the second on; TestHeading compares text with built-in word lists
// through SameHeading. SpacePlaySpeakers works apart from that: it counts the names
// FindSpeakerName cuts off, spaces the repeated ones and writes the list beside the input. The
// word lists go through Dos first, so that they and the paragraphs are compared in one encoding.
constexpr uint8_t kDosNbsp = 0xFF;

bool IsWordChar(uint8_t b) {
  const uint8_t k = CharClass[b];
  return k == 'R' || k == 'A' || k == 'X' || k == '1';
}

bool IsLetter(uint8_t b) { return CaseClass[b] == 'A' || CaseClass[b] == 'a'; }

// The cp866 form of a word of the built-in lists.
std::string Dos(std::u16string_view text) {
  std::string out;
  // UnicodeToDos returns a shared buffer that its next call overwrites, so the result is appended
  // at once. One character may give several bytes.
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
  // Built on the first call and kept for the run, like the lists below, so callers may hold
  // references to it.
  static const std::vector<std::string> list = DosList({
      u"пролог", u"эпилог", u"*", u"* *", u"* * *", u"**", u"***", u"****", u"*****", u"x", u"x x",
      u"x x x", u"xx", u"xxx", u"xxxx", u"xxxxx", u"вступление", u"заключение", u"введение",
      u"примечание", u"примечания", u"приложение", u"приложения", u"содержание", u"оглавление",
      u"посвящение", u"предисловие", u"вместо пролога", u"вместо эпилога", u"анонс", u"от автора",
      u"роман", u"повесть", u"рассказы", u"рассказ", u"пьеса", u"сказка", u"новелла", u"новеллы",
      u"сборник рассказов", u"список литературы", u"литература", u"список использованной литературы",
  });
  return list;
}

const std::vector<std::string>& OrdinalsMasculine() {
  static const std::vector<std::string> list = DosList({
      u"первый", u"второй", u"третий", u"четвертый", u"пятый", u"шестой", u"седьмой", u"восьмой",
      u"девятый", u"десятый", u"одиннадцатый", u"двенадцатый", u"тринадцатый", u"четырнадцатый",
      u"пятнадцатый", u"шестнадцатый", u"семнадцатый", u"восемнадцатый", u"девятнадцатый",
      u"двадцатый", u"тридцатый", u"сороковой", u"пятидесятый", u"шестидесятый", u"семидесятый",
      u"восьмидесятый", u"девяностый", u"сотый",
  });
  return list;
}

const std::vector<std::string>& OrdinalsNeuter() {
  static const std::vector<std::string> list = DosList({
      u"первое", u"второе", u"третье", u"четвертое", u"пятое", u"шестое", u"седьмое", u"восьмое",
      u"девятое", u"десятое", u"одиннадцатое", u"двенадцатое", u"тринадцатое", u"четырнадцатое",
      u"пятнадцатое", u"шестнадцатое", u"семнадцатое", u"восемнадцатое", u"девятнадцатое",
      u"двадцатое", u"тридцатое", u"сороковое", u"пятидесятое", u"шестидесятое", u"семидесятое",
      u"восьмидесятое", u"девяностое", u"сотое",
  });
  return list;
}

const std::vector<std::string>& OrdinalsFeminine() {
  static const std::vector<std::string> list = DosList({
      u"первая", u"вторая", u"третья", u"четвертая", u"пятая", u"шестая", u"седьмая", u"восьмая",
      u"девятая", u"десятая", u"одиннадцатая", u"двенадцатая", u"тринадцатая", u"четырнадцатая",
      u"пятнадцатая", u"шестнадцатая", u"семнадцатая", u"восемнадцатая", u"девятнадцатая",
      u"двадцатая", u"тридцатая", u"сороковая", u"пятидесятая", u"шестидесятая", u"семидесятая",
      u"восьмидесятая", u"девяностая", u"сотая",
  });
  return list;
}

// First words of numbered headings, each with the ordinals of its gender.
struct HeadingWord {
  std::string word;
  // Points into one of the static ordinal lists, which are never changed after they are built;
  // nothing is owned here.
  const std::vector<std::string>* ordinals;
};

const std::vector<HeadingWord>& HeadingWords() {
  static const std::vector<HeadingWord> list = {
      {Dos(u"раздел"), &OrdinalsMasculine()},   {Dos(u"рассказ"), &OrdinalsMasculine()},
      {Dos(u"акт"), &OrdinalsMasculine()},      {Dos(u"действие"), &OrdinalsNeuter()},
      {Dos(u"часть"), &OrdinalsFeminine()},     {Dos(u"глава"), &OrdinalsFeminine()},
      {Dos(u"книга"), &OrdinalsFeminine()},     {Dos(u"приложение"), &OrdinalsNeuter()},
      {Dos(u"лекция"), &OrdinalsFeminine()},
  };
  return list;
}

const std::vector<std::string>& TensWords() {
  // These stand for compound numbers: in "глава двадцать первая" TestHeading sees only the second
  // word, "двадцать", which is no ordinal but must still count as a number.
  static const std::vector<std::string> list = DosList({
      u"двадцать", u"тридцать", u"сорок", u"пятьдесят", u"шестьдесят", u"семьдесят", u"восемьдесят",
      u"девяносто",
  });
  return list;
}

const std::vector<std::string>& HundredsWords() {
  static const std::vector<std::string> list = DosList({
      u"сто", u"двести", u"триста", u"четыреста", u"пятьсот", u"шестьсот", u"семьсот", u"восемьсот",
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

// The bytes of a paragraph that count: up to narrowLength or the first NUL.
std::string_view Text(const Abzac& a) {
  // A negative narrowLength counts as zero, and one beyond the stored text is cut to it. The
  // result is a view into narrowText, so it must not be used after that string is changed.
  const size_t limit = std::min<size_t>(size_t(std::max(a.narrowLength, 0)), a.narrowText.size());
  const std::string_view text(a.narrowText.data(), limit);
  return text.substr(0, text.find('\0'));
}

bool InList(const std::string& token, const std::vector<std::string>& list) {
  for (const std::string& w : list) {
    // SameHeading returns 0 for a match, in the manner of strcmp.
    if (SameHeading(token.c_str(), w.c_str(), 0) == 0) return true;
  }
  return false;
}

// strchr also finds the terminating NUL of its string, so b == 0 has to be refused separately.
bool IsRomanLetter(uint8_t b) { return std::strchr("IVXCLMivxclm", b) != nullptr && b != 0; }
bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// One or more bytes of the class, optionally followed by one '.'.
template <typename Pred>
bool AllOfWithStop(std::string_view text, Pred pred) {
  // Just one stop is dropped: "12." passes as digits, "12.." does not, and "." alone becomes empty
  // and fails.
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return pred(uint8_t(c)); });
}

template <typename Pred>
bool AllOf(std::string_view text, Pred pred) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) { return pred(uint8_t(c)); });
}

bool IsTokenDelimiter(uint8_t b) {
  return b == ' ' || b == kDosNbsp || b == '*' || b == ',' || b == '.' || b == '\t' || b == '\n';
}

// Splits at runs of delimiters and stops after maxTokens tokens. "* Глава 12." gives "Глава" and
// "12"; text made only of delimiters gives an empty vector.
std::vector<std::string> Tokens(std::string_view text, size_t maxTokens) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size() && tokens.size() < maxTokens) {
    while (i < text.size() && IsTokenDelimiter(uint8_t(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && !IsTokenDelimiter(uint8_t(text[i]))) ++i;
    // Trailing delimiters leave start at the end of the text, which must not produce an empty
    // token.
    if (i > start) tokens.emplace_back(text.substr(start, i - start));
  }
  return tokens;
}

// kNoToken is a paragraph with nothing but delimiters, or no text at all. It is kept apart from
// kNotHeading so that MarkHeadings does not centre it as a short paragraph.
enum class HeadingTest { kHeading, kNoToken, kNotHeading };

// Tries the cheap tests first and the word lists last. Centred alignment decides by itself,
// whatever the text, even when it is empty.
HeadingTest TestHeading(const Abzac& a) {
  if (a.alignment == ALIGN_CENTRE) return HeadingTest::kHeading;
  const std::string_view text = Text(a);
  if (AllOfWithStop(text, IsDigit)) return HeadingTest::kHeading;
  if (AllOfWithStop(text, IsRomanLetter)) return HeadingTest::kHeading;

  // Text in capitals needs two of them side by side and no small letter anywhere: "ГЛАВА"
  // qualifies, while "А. Б." does not, since its capitals never touch.
  bool lower = false, capitalPair = false;
  for (size_t i = 0; i < text.size() && !lower; ++i) {
    const uint8_t k = CaseClass[uint8_t(text[i])];
    if (k == 'a') lower = true;
    if (k == 'A' && i + 1 < text.size() && CaseClass[uint8_t(text[i + 1])] == 'A') capitalPair = true;
  }
  if (!lower && capitalPair) return HeadingTest::kHeading;

  // The lists hold only short entries, so the first 256 bytes are enough; the copy also gives
  // SameHeading its terminating NUL.
  const std::string head(text.substr(0, 256));
  for (const std::string& title : HeadingTitles()) {
    if (SameHeading(head.c_str(), title.c_str(), 1) == 0) return HeadingTest::kHeading;
  }

  // Two tokens decide a numbered heading; whatever follows the second is not looked at.
  const std::vector<std::string> tokens = Tokens(head, 2);
  if (tokens.empty()) return HeadingTest::kNoToken;
  const HeadingWord* word = nullptr;
  for (const HeadingWord& w : HeadingWords()) {
    if (SameHeading(tokens[0].c_str(), w.word.c_str(), 0) == 0) {
      word = &w;
      break;
    }
  }
  if (!word) return HeadingTest::kNotHeading;
  if (tokens.size() < 2) return HeadingTest::kHeading;  // the heading word alone
  const std::string& second = tokens[1];
  // The ordinal must agree in gender with the heading word: "часть вторая" is a heading, "часть
  // второй" is not. Stops are token delimiters, so "Глава 5." arrives here as plain "5".
  if (AllOf(second, IsDigit) || AllOf(second, IsRomanLetter) || InList(second, *word->ordinals) ||
      InList(second, TensWords()) || InList(second, HundredsWords())) {
    return HeadingTest::kHeading;
  }
  return HeadingTest::kNotHeading;
}

// substr clamps to the length of s, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Compares exact bytes. The blank in entries such as "У " keeps names that merely begin with that
// letter, like "Ульяна", from being taken for directions.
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
  // Catches one file reached by two spellings or a link. An error, such as a list that does not
  // exist yet, counts as different files.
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
  // A list that cannot be created is skipped silently; the document and the returned speakers are
  // not affected.
  if (!f) return;
  const int cp = ConvertOptions.outputCodePage;
  for (const DeLi& d : speakers) {
    if (d.speakerCount <= 1) continue;
    // Spacing comes before conversion because LetterSpaceName works on DOS bytes and inserts the
    // DOS no-break space.
    std::fprintf(f, "%d\t%s\r\n", d.speakerCount, DosTextToCodePage(LetterSpaceName(d.speakerName), cp).c_str());
  }
  std::fputs("\r\n", f);
  for (const DeLi& d : speakers) {
    if (d.speakerCount == 1) std::fprintf(f, "1\t%s\r\n", DosTextToCodePage(d.speakerName, cp).c_str());
  }
  std::fclose(f);
}

}  // namespace

// Returns 0 when both strings are equal after leading blanks are skipped and word characters
// folded, else 1. With allowStop the text, but not the word, may end in one extra '.'. Trailing
// blanks are not removed and prevent a match.
int SameHeading(const char* text, const char* word, int allowStop) {
  auto folded = [](const char* s) {
    while (*s == ' ') ++s;
    std::string out(s);
    for (char& c : out) {
      if (IsWordChar(uint8_t(c))) c = char(FoldTable[uint8_t(c)]);
    }
    return out;
  };
  const std::string t = folded(text);
  const std::string w = folded(word);
  if (t == w) return 0;
  if (allowStop && t == w + '.') return 0;
  return 1;
}

void MarkHeadings(Document& doc) {
  std::vector<Abzac>& paras = doc.paragraphs;
  const int n = int(paras.size());
  const int r = ConvertOptions.rightMargin;
  const int a = ConvertOptions.paraIndent;
  const bool centre = ConvertOptions.centreAlways != 0;
  // Starts at the second paragraph because each step looks back at the one before; the first is
  // never tested or flagged here. Going forward matters, as prevHeading relies on the flag the
  // previous step may have set.
  for (int i = 1; i < n; ++i) {
    Abzac& cur = paras[i];
    const Abzac& prev = paras[i - 1];
    const std::string_view prevText = Text(prev);
    const bool prevHeading = (prev.abzacFlags & ABZ_HEADING) != 0;
    const HeadingTest test = TestHeading(cur);
    if (test == HeadingTest::kHeading) {
      cur.abzacFlags |= ABZ_HEADING;
      if (cur.emptyBefore == 0 && !prevText.empty() && !prevHeading) {
        // A heading straight after ordinary text gets two empty lines, or one when that text ends
        // in ':'. Headings in a row are left as they stand.
        cur.emptyBefore = prevText.back() == ':' ? 1 : 2;
      }
      if (centre) cur.alignment = ALIGN_CENTRE;
      continue;
    }
    // A short paragraph standing between empty lines.
    if (test == HeadingTest::kNotHeading && cur.emptyBefore != 0 && cur.narrowLength < r - a && i + 1 < n &&
        paras[i + 1].emptyBefore != 0 && centre) {
      // The last paragraph never gets here, since an empty line must follow. This changes only the
      // alignment, not the heading flag, but TestHeading would take the paragraph for a heading if
      // the document were marked again.
      cur.alignment = ALIGN_CENTRE;
    }
    // Ordinary text directly under a heading is set off by one empty line.
    if (cur.emptyBefore == 0 && prevHeading && !Text(cur).empty() && !prevText.empty()) cur.emptyBefore = 1;
  }
}

// Returns the byte length of the speaker's name at the start of the paragraph, or 0 for none. The
// name begins with a capital and ends before '.' or '(', which must come before maxWords blanks
// have been passed. "Иван Петрович. Да" gives 13 with maxWords 2 but 0 with 1; a maxWords of 0
// finds nothing.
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
  // Drops blanks before the stop, so "Иван (тихо)" and "Иван. Да" both give 4 and are counted as
  // one speaker.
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
    // The no-break space goes between two letters and between a letter and a following blank, but
    // not after the blank. "Иван" grows from 4 to 7 bytes, and no name more than doubles, which
    // the reserve above relies on.
    if (i > 0 && (IsLetter(b) || b == ' ') && IsLetter(uint8_t(name[i - 1]))) out.push_back(char(kDosNbsp));
    out.push_back(char(b));
  }
  return out;
}

std::string SpeakerListPath(const std::string& inputPath) {
  // This may be a dot in a folder name; the comparison with nameStart rules it out, so "a.b/play"
  // becomes "a.b/play.pi" and "a.b/play.txt" becomes "a.b/play.pi".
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
  // Maps a name to its position in speakers rather than its address, because the vector may move
  // its elements as it grows. The vector itself keeps the order of first appearance.
  std::unordered_map<std::string, size_t> index;

  // Pass 1: count the names, stage directions left out.
  for (const Abzac& a : doc.paragraphs) {
    const int len = FindSpeakerName(a, maxWords);
    if (len == 0) continue;
    std::string name(a.narrowText.data(), size_t(len));
    if (IsStageDirection(name)) continue;
    // Names are matched byte for byte, so different letter case makes different speakers. The map
    // keeps its own copy of the name, which leaves the local one free to be moved below.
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
    // Stage directions were never entered in the index, so they drop out here without a second
    // test. The counts must be complete by now, or a name's first appearance would stay unspaced.
    if (it == index.end() || speakers[it->second].speakerCount <= 1) continue;
    const std::string_view text = Text(a);
    std::string rebuilt = LetterSpaceName(name);
    // The rest of the paragraph is read through a view of the old narrowText, so it must be copied
    // before the assignment below replaces that string.
    rebuilt.append(text.substr(size_t(len)));
    a.narrowText = std::move(rebuilt);
    // Text goes by narrowLength, so without the new length the end of the widened paragraph would
    // be cut off.
    a.narrowLength = int(a.narrowText.size());
  }

  // The speakers still hold the plain names; spacing for the list is applied only while it is
  // written.
  WriteSpeakerList(speakers);
  return speakers;
}

}  // namespace muldo
