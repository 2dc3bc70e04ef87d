// Paragraph joining and dehyphenation.
#include "joining.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "input/codepage.h"
#include "input/codepage_tables.h"
#include "options.h"
#include "run_state.h"
#include "spell_engine.h"

namespace muldo {

namespace {

// Words handed to the spellers: both halves of a seam, cp1251, NUL-terminated.
constexpr std::size_t kSpellScratchSize = 32768;
char SpellScratch[kSpellScratchSize];

uint8_t Dos(char16_t c) { return UnicodeToDosChar(c); }

bool IsLetter(char16_t c) {
  const uint8_t k = CaseClass[Dos(c)];
  return k == 'A' || k == 'a';
}

// The words of the book as read, for the seams that the speller cannot
// settle: a broken word that the dictionary does not know is taken as a
// word when the book uses another form of it (the same letters up to its
// ending) unbroken somewhere. Built on the first such seam of a file.
class BookWords {
 public:
  void Reset(const std::vector<Abzac>* lines) {
    lines_ = lines;
    words_.clear();
    built_ = false;
  }

  // Whether the book has, unbroken, a word that starts with the joined word
  // less at most three letters of its ending, all of them taken from the
  // right half, and that ends no more than three letters after that stem;
  // and does not have the halves joined by a hyphen (that form is the
  // formatter's to find).
  bool HasFormOf(const std::u16string& left, const std::u16string& right) {
    if (!lines_) return false;
    Build();
    // Only the parts around the seam of a hyphenated word.
    std::u16string l = Lower(left), r = Lower(right);
    if (const std::size_t h = l.rfind(u'-'); h != std::u16string::npos) l.erase(0, h + 1);
    if (const std::size_t h = r.find(u'-'); h != std::u16string::npos) r.resize(h);
    if (std::binary_search(words_.begin(), words_.end(), l + u'-' + r)) return false;
    const std::u16string joined = l + r;
    for (std::size_t cut = 0; cut <= 3 && cut + 2 <= r.size(); ++cut) {
      const std::u16string stem = joined.substr(0, joined.size() - cut);
      if (stem.size() < kShortestStem) break;
      for (auto it = std::lower_bound(words_.begin(), words_.end(), stem);
           it != words_.end() && it->compare(0, stem.size(), stem) == 0; ++it)
        if (it->size() <= stem.size() + 3 && it->find(u'-', stem.size()) == std::u16string::npos) return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t kShortestStem = 5;

  static std::u16string Lower(const std::u16string& w) {
    std::u16string out = w;
    for (char16_t& c : out) {
      if ((c >= u'А' && c <= u'Я') || (c >= u'A' && c <= u'Z'))
        c = static_cast<char16_t>(c + 0x20);
      else if (c == u'Ё')
        c = u'ё';
    }
    return out;
  }

  // Runs of letters with the hyphens inside them; the two pieces of a word
  // broken at a line end are left out.
  void Build() {
    if (built_) return;
    built_ = true;
    bool brokenBefore = false;
    for (const Abzac& a : *lines_) {
      const std::u16string& t = a.wideText;
      std::size_t end = t.size();
      while (end > 0 && (IsSpace(t[end - 1]) || IsMark(t[end - 1]))) --end;
      const bool broken = end >= 2 && t[end - 1] == u'-' && IsLetter(t[end - 2]);
      bool first = true;
      for (std::size_t i = 0; i < end;) {
        if (!IsLetter(t[i])) {
          ++i;
          continue;
        }
        std::u16string w;
        while (i < end &&
               (IsLetter(t[i]) || IsMark(t[i]) || (t[i] == u'-' && i + 1 < end && IsLetter(t[i + 1])))) {
          if (!IsMark(t[i])) w += t[i];
          ++i;
        }
        const bool lastPiece = broken && i + 1 >= end;
        if (!(first && brokenBefore) && !lastPiece) words_.push_back(Lower(w));
        first = false;
      }
      brokenBefore = broken;
    }
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
  }

  const std::vector<Abzac>* lines_ = nullptr;
  std::vector<std::u16string> words_;
  bool built_ = false;
};

BookWords Book;

// A paragraph text ends at its first NUL unit. The units are tested a block
// at a time, which the compiler turns into a few vector instructions.
void CutAtNul(std::u16string& text) {
  const char16_t* p = text.data();
  const std::size_t n = text.size();
  constexpr std::size_t kBlock = 32;
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    bool nul = false;
    for (std::size_t j = 0; j < kBlock; ++j) nul |= p[i + j] == 0;
    if (nul) break;
  }
  while (i < n && p[i] != 0) ++i;
  if (i < n) text.resize(i);
}

// Removes up to limit leading blanks (limit < 0: all of them); marks met
// among them move to the front in their order. Returns the blanks removed.
int StripLeadingBlanks(std::u16string& text, int limit) {
  std::u16string marks;
  int removed = 0;
  std::size_t i = 0;
  while (i < text.size() && (limit < 0 || removed < limit)) {
    const char16_t c = text[i];
    if (IsMark(c)) {
      marks += c;
    } else if (IsSpace(c)) {
      ++removed;
    } else {
      break;
    }
    ++i;
  }
  if (i > 0) text.replace(0, i, marks);
  return removed;
}

int ArgMax(const int (&counts)[256]) {
  int best = 0;
  for (int i = 1; i < 256; ++i)
    if (counts[i] > counts[best]) best = i;
  return best;
}

void ClearStatistics() {
  std::fill(std::begin(ParagraphStats.lowerIndentCount), std::end(ParagraphStats.lowerIndentCount), 0);
  std::fill(std::begin(ParagraphStats.otherIndentCount), std::end(ParagraphStats.otherIndentCount), 0);
  std::fill(std::begin(ParagraphStats.lengthCount), std::end(ParagraphStats.lengthCount), 0);
  ParagraphStats.otherStarts = 0;
  ParagraphStats.lowerStarts = 0;
}

// Empty lines that an RTF spacing of v twips stands for (200 twips a line).
int SpacingLines(int v) {
  if (v <= 0) return 0;
  if (v < 200) return 1;
  return v / 200;
}

bool StartsWith3(const std::u16string& t, char16_t c) {
  return t.size() >= 3 && t[0] == c && t[1] == c && t[2] == c;
}

bool EndsWith3(const std::u16string& t, char16_t c) {
  const std::size_t n = t.size();
  return n > 3 && t[n - 1] == c && t[n - 2] == c && t[n - 3] == c;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A blank after leading dots, or a number followed by '.', opens a paragraph
// ("1. Глава", "... и так"); marks are passed over.
bool StartRule(const std::u16string& t) {
  std::size_t i = 0;
  while (i < t.size() && (IsMark(t[i]) || t[i] == u'.')) ++i;
  if (i >= t.size()) return false;
  if (IsSpace(t[i])) return true;
  if (!IsDigit(t[i])) return false;
  while (i < t.size() && (IsMark(t[i]) || IsDigit(t[i]))) ++i;
  return i < t.size() && t[i] == u'.';
}

bool StartsParagraph(const Abzac& cur, const Abzac& prev) {
  if (cur.emptyBefore > 0) return true;
  if (cur.abzacFlags != prev.abzacFlags) return true;
  if (cur.abzacFlags & ABZ_LIST_ITEM) return true;
  // Box-drawing lines keep their layout: never run into one another.
  if (cur.abzacFlags & ABZ_PSEUDOGRAPHICS) return true;
  const std::u16string& t = cur.wideText;
  if (!t.empty() && t[0] == MARK_FOOTNOTE) return true;
  if (cur.fi > 10) return true;
  if (StartsWith3(t, u'-') || StartsWith3(t, u'_')) return true;
  if (EndsWith3(prev.wideText, u'-') || EndsWith3(prev.wideText, u'_')) return true;
  return StartRule(t);
}

void TakeLineProperties(const Abzac& a) {
  Line.LineFlags = a.abzacFlags;
  PAP = ParagraphPropertiesOf(a);
  Line.PendingEmptyLines = a.emptyBefore;
}

void MarkUnresolved(Document& doc) {
  --Line.count;  // the hyphen
  AppendChar(doc, u'^', LINE_REBUILT);
  ++UnresolvedJoinCount;
}

// A line that ends in a dash typed as two or more hyphens after a blank
// ("сказал --"): the next line starts a new word, as after a single " -".
bool DashAtLineEnd(const char16_t* buf, int count) {
  int i = count - 1;
  while (i >= 0 && (buf[i] == u'-' || IsMark(buf[i]))) --i;
  int hyphens = 0;
  for (int k = i + 1; k < count; ++k) hyphens += buf[k] == u'-';
  return hyphens >= 2 && i >= 0 && IsSpace(buf[i]);
}

// The halves of a seam (marks left out) against the book's words.
bool BookHasFormOf(const char16_t* buf, int leftStart, int leftEnd, const std::u16string& cur,
                   std::size_t rightEnd) {
  std::u16string left, right;
  for (int i = leftStart; i < leftEnd; ++i)
    if (!IsMark(buf[i])) left += buf[i];
  for (std::size_t i = 0; i < rightEnd; ++i)
    if (!IsMark(cur[i])) right += cur[i];
  return Book.HasFormOf(left, right);
}

// Decides what joins the line built so far and cur, the line that continues it.
void JoinSeam(Document& doc, const std::u16string& cur) {
  const char16_t* buf = Line.LineBuffer;
  const int count = Line.count;
  const char16_t h = buf[count - 1];
  char16_t before = u' ';
  if (count >= 4 && IsMark(buf[count - 2]))
    before = buf[count - 3];
  else if (count >= 3)
    before = buf[count - 2];

  if (h != u'-' || IsSpace(before) || DashAtLineEnd(buf, count)) {
    AppendChar(doc, u' ', LINE_REBUILT);
    return;
  }

  char16_t first = cur.empty() ? 0 : cur[0];
  if (IsMark(first)) first = cur.size() > 1 ? cur[1] : 0;
  const uint8_t sb = ScriptCase[Dos(before)];
  const uint8_t sf = ScriptCase[Dos(first)];
  const bool cyrillic = (sb == 'r' && sf == 'r') || (sb == 'R' && sf == 'R');
  const bool latin = (sb == 'a' && sf == 'a') || (sb == 'A' && sf == 'A');
  if (!cyrillic && !latin) return;  // a real hyphen: cur follows directly

  // Left half: the word in front of the hyphen, earlier hyphens included.
  int leftStart = count - 2;
  while (leftStart > 0) {
    const char16_t c = buf[leftStart - 1];
    if (!(IsMark(c) || IsLetter(c) || c == u'-')) break;
    --leftStart;
  }
  // Right half: cur's letters and hyphens from its start.
  std::size_t rightEnd = 0;
  while (rightEnd < cur.size() && (IsMark(cur[rightEnd]) || IsLetter(cur[rightEnd]) || cur[rightEnd] == u'-'))
    ++rightEnd;

  SpellEngine* speller = cyrillic ? RussianSpeller.get() : EnglishSpeller.get();
  // Units left + hyphen + right + NUL, marks included, bound the bytes needed.
  const std::size_t need = static_cast<std::size_t>(count - 1 - leftStart) + 1 + rightEnd + 1;
  // The speller's self-test (and so its loading) waits for the first seam
  // that asks it.
  if (need > kSpellScratchSize || !speller || !HyphenCheckOn(cyrillic)) {
    MarkUnresolved(doc);
    return;
  }

  std::size_t n = 0;
  for (int i = leftStart; i < count - 1; ++i)
    if (!IsMark(buf[i])) SpellScratch[n++] = static_cast<char>(DosToWin(Dos(buf[i])));
  const std::size_t hyphenAt = n;
  SpellScratch[n++] = '-';
  for (std::size_t i = 0; i < rightEnd; ++i)
    if (!IsMark(cur[i])) SpellScratch[n++] = static_cast<char>(DosToWin(Dos(cur[i])));
  SpellScratch[n] = '\0';

  const bool hyphenated = speller->Check(SpellScratch) == 0;
  // Both halves may be words by chance ("кирпич-ник"): a book that uses
  // another form of the whole, and never the hyphenated one, settles it.
  if (hyphenated && !BookHasFormOf(buf, leftStart, count - 1, cur, rightEnd)) return;
  if (hyphenated) {
    --Line.count;
    return;
  }
  std::memmove(SpellScratch + hyphenAt, SpellScratch + hyphenAt + 1, n - hyphenAt);
  if (speller->Check(SpellScratch) == 0 || BookHasFormOf(buf, leftStart, count - 1, cur, rightEnd)) {
    --Line.count;  // only a line break: the word is whole without it
    return;
  }
  // A word broken inside a hyphenated one ("Пи-" "рог-курник"), whose other
  // parts the speller does not know: the broken part alone decides.
  const std::string joined(SpellScratch, n - 1);
  const std::size_t lastHyphen = joined.rfind('-', hyphenAt == 0 ? 0 : hyphenAt - 1);
  const std::size_t partStart = lastHyphen == std::string::npos || hyphenAt == 0 ? 0 : lastHyphen + 1;
  std::size_t partEnd = joined.find('-', hyphenAt);
  if (partEnd == std::string::npos) partEnd = joined.size();
  if (partStart > 0 || partEnd < joined.size()) {
    std::string part = joined.substr(partStart, partEnd - partStart);
    const std::size_t at = hyphenAt - partStart;
    if (at > 0 && at < part.size()) {
      std::string hyphenatedPart = part;
      hyphenatedPart.insert(at, 1, '-');
      if (speller->Check(hyphenatedPart.c_str()) == 0) return;  // keep the hyphen
      if (speller->Check(part.c_str()) == 0) {
        --Line.count;
        return;
      }
    }
  }
  MarkUnresolved(doc);
}

// Clean-up of one joined paragraph: leading blanks into leadSpaces, runs of
// one kind of blank down to one.
void CleanText(Abzac& a) {
  a.leadSpaces += StripLeadingBlanks(a.wideText, -1);
  // In place: the text only shrinks, and each unit is compared with the one
  // that stood before it in the text as it came.
  std::u16string& t = a.wideText;
  const std::size_t n = t.size();
  std::size_t i = 0;
  while (i < n && IsMark(t[i])) ++i;
  if (i < n) ++i;
  std::size_t w = i;
  for (char16_t previous = i > 0 ? t[i - 1] : 0; i < n; ++i) {
    const char16_t c = t[i];
    t[w] = c;
    // Units rarely repeat, so the blank test is seldom reached.
    w += !(previous == c && IsSpace(c));
    previous = c;
  }
  t.resize(w);
}

}  // namespace

int AnalyseParagraphs(Document& doc, int second) {
  const int* lengths = ParagraphStats.lengthCount;
  int width = 0;
  long long total = 0;
  for (int len = 1; len < 256; ++len) {
    if (lengths[len] > 0) width = len;
    total += lengths[len];
  }
  while (width > 0 && lengths[width] < total / 100) --width;
  if (doc.lineWidth == -1) doc.lineWidth = width;

  int result = 0;
  int common;
  if (ParagraphStats.otherStarts / 5 < ParagraphStats.lowerStarts) {
    common = ArgMax(ParagraphStats.lowerIndentCount);
  } else {
    result |= kLinesMostlyCapitalised;
    common = ArgMax(ParagraphStats.otherIndentCount);
  }
  const int indent = common + 1;
  ParagraphStats.stripWidth = std::max(ParagraphStats.stripWidth, indent + second);

  std::size_t spaced = 0;
  for (Abzac& a : doc.paragraphs) {
    if (a.abzacFlags & ABZ_PSEUDOGRAPHICS) continue;
    CutAtNul(a.wideText);
    a.leadSpaces = StripLeadingBlanks(a.wideText, indent) + second;
    if (a.emptyBefore != 0) ++spaced;
  }
  if (spaced > doc.paragraphs.size() / 2) result |= kParagraphsSpaced;
  return result;
}

int JoinLines(Document& doc) {
  doc.lineWidth = -1;
  EndLine(doc, LINE_STRUCTURED);  // a line still pending in the line builder
  ParagraphStats.stripWidth = 0;

  // RTF paragraph spacing becomes empty lines.
  std::vector<Abzac>& paras = doc.paragraphs;
  for (std::size_t i = 0; i < paras.size(); ++i) {
    if (!(paras[i].abzacFlags & ABZ_STRUCTURED)) continue;
    if (i > 0) paras[i].emptyBefore += SpacingLines(paras[i].sb);
    if (i + 1 < paras.size()) paras[i + 1].emptyBefore += SpacingLines(paras[i].sa);
  }

  int r = AnalyseParagraphs(doc, 0);
  const int type = ConvertOptions.paragraphType;
  const bool join = type == PARAGRAPHS_JOINED || (type == PARAGRAPHS_AUTO && !(r & kLinesMostlyCapitalised));

  if (join) {
    ClearStatistics();
    std::vector<Abzac> lines = std::move(doc.paragraphs);
    doc.paragraphs.clear();
    Book.Reset(&lines);
    if (!lines.empty()) {
      TakeLineProperties(lines[0]);
      Line.count = 0;
      Line.LastLineLoneHash = false;
      for (std::size_t k = 0; k < lines.size(); ++k) {
        const Abzac& cur = lines[k];
        if (k > 0 && StartsParagraph(cur, lines[k - 1])) {
          EndLine(doc, LINE_REBUILT);
          TakeLineProperties(cur);
        }
        while (Line.count > 0 && IsSpace(Line.LineBuffer[Line.count - 1])) --Line.count;
        if (Line.count > 0) JoinSeam(doc, cur.wideText);
        AppendChars(doc, cur.wideText.data(), cur.wideText.size(), LINE_REBUILT);
      }
      EndLine(doc, LINE_REBUILT);
    }
    Book.Reset(nullptr);
    r = AnalyseParagraphs(doc, 1);
  }

  doc.lineIndent = ParagraphStats.stripWidth - 1;

  // Clean-up and squeezing of empty lines.
  const bool squeeze = ConvertOptions.squeezeEmptyLines && (r & kParagraphsSpaced);
  int previousEmpty = 0;
  for (std::size_t k = 0; k < paras.size(); ++k) {
    Abzac& a = paras[k];
    if (a.abzacFlags & ABZ_PSEUDOGRAPHICS) continue;
    // AnalyseParagraphs has just cut these very texts at their first NUL.
    CleanText(a);
    const int empty = a.emptyBefore;
    if (squeeze) {
      const bool last = k + 1 == paras.size();
      if ((previousEmpty != 0 || k == 1) && empty != 0 && (last || paras[k + 1].emptyBefore != 0))
        a.emptyBefore = empty > 2 ? 1 : empty / 2;
      previousEmpty = empty;
    }
  }

  if (!paras.empty() && paras.back().wideText == u"\x1A") paras.pop_back();
  return 1;
}

}  // namespace muldo
