// Paragraph joining and dehyphenation.
#include "joining.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codepage.h"
#include "codepage_tables.h"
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
  PAP.li = a.li;
  PAP.ri = a.ri;
  PAP.fi = a.fi;
  PAP.sb = a.sb;
  PAP.sa = a.sa;
  PAP.alignment = a.alignment;
  Line.PendingEmptyLines = a.emptyBefore;
}

void MarkUnresolved(Document& doc) {
  --Line.count;  // the hyphen
  AppendChar(doc, u'^', LINE_REBUILT);
  ++UnresolvedJoinCount;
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

  if (h != u'-' || IsSpace(before)) {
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
  while (rightEnd < cur.size() &&
         (IsMark(cur[rightEnd]) || IsLetter(cur[rightEnd]) || cur[rightEnd] == u'-'))
    ++rightEnd;

  SpellEngine* speller = cyrillic ? RussianSpeller.get() : EnglishSpeller.get();
  const bool ask = speller && (cyrillic ? RussianHyphenCheck : EnglishHyphenCheck) == 1;
  // Units left + hyphen + right + NUL, marks included, bound the bytes needed.
  const std::size_t need = static_cast<std::size_t>(count - 1 - leftStart) + 1 + rightEnd + 1;
  if (!ask || need > kSpellScratchSize) {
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

  if (speller->Check(SpellScratch) == 0) return;  // the hyphen belongs to the word
  std::memmove(SpellScratch + hyphenAt, SpellScratch + hyphenAt + 1, n - hyphenAt);
  if (speller->Check(SpellScratch) == 0) {
    --Line.count;  // only a line break: the word is whole without it
    return;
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
