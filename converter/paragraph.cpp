// Paragraph model and line builder.
#include "paragraph.h"

#include <algorithm>

#include "input/codepage.h"
#include "input/codepage_tables.h"
#include "options.h"

namespace muldo {

LineBuilder Line;
PAPBlock PAP;
ParagraphStatistics ParagraphStats;

void ClearCurrentLine() {
  Line.count = 0;
  Line.FootnoteStart = 0;
  Line.LastLineLoneHash = false;
}

void ResetLineBuilderForFile() {
  ClearCurrentLine();
  Line.PendingEmptyLines = 0;
  Line.LineFlags = 0;
  PAP = PAPBlock{};
  std::fill(std::begin(ParagraphStats.lowerIndentCount), std::end(ParagraphStats.lowerIndentCount), 0);
  std::fill(std::begin(ParagraphStats.otherIndentCount), std::end(ParagraphStats.otherIndentCount), 0);
  std::fill(std::begin(ParagraphStats.lengthCount), std::end(ParagraphStats.lengthCount), 0);
  ParagraphStats.otherStarts = 0;
  ParagraphStats.lowerStarts = 0;
}

namespace {

bool IsBoxByte(uint8_t b) { return b >= 179 && b <= 218 && b != 196; }

// Whether each UTF-16 unit is box drawing, looked up once for the whole run,
// with the lowest such unit so that most text is settled by one comparison.
struct BoxDrawingTable {
  BoxDrawingTable() {
    for (int c = 0xFFFF; c >= 0; --c) {
      isBox[c] = IsBoxByte(UnicodeToDosChar(static_cast<char16_t>(c)));
      if (isBox[c]) lowest = static_cast<char16_t>(c);
    }
  }
  bool isBox[65536];
  char16_t lowest = 0xFFFF;
};

const BoxDrawingTable& BoxTable() {
  static const BoxDrawingTable table;
  return table;
}

}  // namespace

bool IsBoxDrawing(char16_t c) { return BoxTable().isBox[c]; }

namespace {

// Longest line the buffer holds; the terminating 0 follows it.
constexpr int kMaxLineCount = kLineBufferSize - 2;

int LineStartFor(int type) { return type == LINE_FOOTNOTE ? Line.FootnoteStart : 0; }

// Whether the text from start to end (trimmed) is a lone "#" after its leading blanks.
bool IsLoneHash(int firstNonBlank, int end) {
  return end - firstNonBlank == 1 && Line.LineBuffer[firstNonBlank] == u'#';
}

bool IsLowerStart(int firstNonBlank, int end) {
  const uint8_t b = UnicodeToDosChar(Line.LineBuffer[firstNonBlank]);
  if (CaseClass[b] == 'a') return true;
  if (b == '"' || b == '(') {
    const char16_t next = firstNonBlank + 1 < end ? Line.LineBuffer[firstNonBlank + 1] : 0;
    return CaseClass[UnicodeToDosChar(next)] == 'a';
  }
  return false;
}

}  // namespace

namespace {

void MarkBoxDrawing(char16_t c) {
  static const BoxDrawingTable& box = BoxTable();
  if (c >= box.lowest && box.isBox[c] && !ConvertOptions.formatPseudographics) {
    Line.LineFlags |= ABZ_PSEUDOGRAPHICS;
  }
}

// A full line ends at its last blank after its first word: the blank goes
// (as the trailing blanks of every line do) and the words after it begin
// the next line, so that no word is cut and joining the lines again with one
// blank gives the text back. A line without such a blank is cut where it is
// full. Both pieces keep the line's flags (a footnote stays a footnote), but
// for the box-drawing flag, which each piece's own characters give.
void EndFullLine(Document& doc, int type, bool atBlank) {
  const int carried = Line.LineFlags & ~ABZ_PSEUDOGRAPHICS;
  const int start = LineStartFor(type);
  int firstWord = start;
  while (firstWord < Line.count && IsSpace(Line.LineBuffer[firstWord])) ++firstWord;
  int cut = Line.count;
  if (!atBlank) {
    while (cut > firstWord && !IsSpace(Line.LineBuffer[cut - 1])) --cut;
    if (cut <= firstWord) cut = Line.count;
  }
  static char16_t tail[kLineBufferSize];
  const int tailLength = Line.count - cut;
  std::copy(Line.LineBuffer + cut, Line.LineBuffer + Line.count, tail);
  Line.count = cut;
  if (tailLength > 0 && (Line.LineFlags & ABZ_PSEUDOGRAPHICS) != 0) {
    Line.LineFlags = carried;
    for (int i = start; i < cut; ++i) MarkBoxDrawing(Line.LineBuffer[i]);
  }
  EndLine(doc, type);
  Line.LineFlags |= carried;
  for (int i = 0; i < tailLength; ++i) {
    Line.LineBuffer[Line.count++] = tail[i];
    MarkBoxDrawing(tail[i]);
  }
}

}  // namespace

void AppendCharSlow(Document& doc, char16_t c, int type) {
  if (c == u'\n') {
    EndLine(doc, type);
    return;
  }
  if (c == 0 || c == u'\t') c = u' ';
  if (Line.count + 2 > kLineBufferSize - 1) {
    // A blank that comes when the line is full ends it there and goes itself.
    const bool atBlank = IsSpace(c);
    EndFullLine(doc, type, atBlank);
    if (atBlank) return;
  }
  // Only a footnote that begins at the very end of a full buffer finds no room
  // after its line is ended; the buffer is never overrun.
  if (Line.count >= kMaxLineCount) return;
  Line.LineBuffer[Line.count++] = c;
  MarkBoxDrawing(c);
}

void EndLine(Document& doc, int type) {
  const int start = LineStartFor(type);
  if (Line.count < start) Line.count = start;
  // Trailing blanks go; a footnote line never trims into the main text in front of it.
  while (Line.count > start && IsSpace(Line.LineBuffer[Line.count - 1])) --Line.count;
  Line.LineBuffer[Line.count] = 0;
  const int end = Line.count;

  int firstNonBlank = start;
  while (firstNonBlank < end && IsSpace(Line.LineBuffer[firstNonBlank])) ++firstNonBlank;
  const int blanks = firstNonBlank - start;

  if (firstNonBlank == end) {
    ++Line.PendingEmptyLines;
  } else {
    const bool loneHash = IsLoneHash(firstNonBlank, end);
    if (!(loneHash && Line.LastLineLoneHash)) {
      Line.LastLineLoneHash = loneHash;
      const int length = end - start;
      ++ParagraphStats.lengthCount[std::min(length, 255)];
      if (IsLowerStart(firstNonBlank, end)) {
        ++ParagraphStats.lowerStarts;
        ++ParagraphStats.lowerIndentCount[std::min(blanks, 255)];
      } else {
        ++ParagraphStats.otherStarts;
        ++ParagraphStats.otherIndentCount[std::min(blanks, 255)];
      }

      Abzac& a = doc.paragraphs.emplace_back();
      a.wideText.assign(Line.LineBuffer + start, Line.LineBuffer + end);
      a.abzacFlags = Line.LineFlags;
      if (type == LINE_STRUCTURED) a.abzacFlags |= ABZ_STRUCTURED;
      if (type == LINE_FOOTNOTE) a.abzacFlags |= ABZ_STRUCTURED | ABZ_FOOTNOTE;
      if (type != LINE_TXT) SetParagraphProperties(a, PAP);
      a.emptyBefore = Line.PendingEmptyLines;
      a.narrowLength = length;
      Line.PendingEmptyLines = 0;
      Line.LineFlags = 0;
    }
  }
  Line.count = start;
}

}  // namespace muldo
