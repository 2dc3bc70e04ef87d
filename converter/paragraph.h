// Paragraph model and line builder: every reader feeds characters to the
// line builder, which turns each line into an Abzac of the current Document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace muldo {

// In-text marks: UTF-16 code units 0x8000..0x8FFF.
constexpr char16_t MARK_FORMAT = 0x8000;    // + format bits: 1 bold, 2 underline, 4 italic, 8 strike
constexpr char16_t MARK_RULE = 0x8010;      // horizontal rule
constexpr char16_t MARK_FOOTNOTE = 0x8011;  // footnote reference / start of a footnote text
inline bool IsMark(char16_t c) { return (c & 0xF000) == 0x8000; }

enum AbzacFlag : int {
  ABZ_STRUCTURED = 1,
  ABZ_PSEUDOGRAPHICS = 2,
  ABZ_INDENT_SET = 4,
  ABZ_HEADING = 8,
  ABZ_FOOTNOTE = 16,
  ABZ_LIST_ITEM = 32,  // a list item of a document: never joined with the lines around it
};

enum Alignment : int {
  ALIGN_LEFT = 0,
  ALIGN_RIGHT = 1,
  ALIGN_CENTRE = 2,
  ALIGN_JUSTIFY = 3,
};

// Paragraph properties kept by the structured readers and the joining.
struct PAPBlock {
  int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, alignment = 0;
};

// One paragraph.
struct Abzac {
  std::u16string wideText;  // as read, with in-text marks
  std::string narrowText;   // code page 866, later the output code page; lines split by '\n'
  int abzacFlags = 0;
  int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;  // twips
  int alignment = ALIGN_LEFT;
  int emptyBefore = 0;
  int leadSpaces = 0;
  int narrowLength = 0;
  int firstIndent = 0, leftIndent = 0, rightLimit = 0;  // columns
  int footnoteRefs = 0;
  int footnoteNo = 0;
};

// An Abzac's paragraph properties (li, ri, fi, sb, sa, alignment) as a
// PAPBlock, and a PAPBlock's properties given to an Abzac.
inline PAPBlock ParagraphPropertiesOf(const Abzac& a) {
  return PAPBlock{a.li, a.ri, a.fi, a.sb, a.sa, a.alignment};
}
inline void SetParagraphProperties(Abzac& a, const PAPBlock& pap) {
  a.li = pap.li;
  a.ri = pap.ri;
  a.fi = pap.fi;
  a.sb = pap.sb;
  a.sa = pap.sa;
  a.alignment = pap.alignment;
}

// The paragraphs of one input file.
struct Document {
  std::vector<Abzac> paragraphs;
  int docFlags = 0;  // bit 0: page size and margins known
  int lineWidth = -1;
  int lineIndent = 0;
  int paperw = 0, paperh = 0, margl = 0, margt = 0, margr = 0, margb = 0;
  int pgnstart = 0;
  uint8_t facingp = 0, landscape = 0;
};

// Line statistics of the current file.
struct ParagraphStatistics {
  int lowerIndentCount[256] = {};
  int otherIndentCount[256] = {};
  int lengthCount[256] = {};
  int otherStarts = 0;
  int lowerStarts = 0;
  int stripWidth = 0;
  Document* mainDocument = nullptr;
  Document* footnoteDocument = nullptr;
  int codePage = 0;
};

// Line builder state, one instance for the whole run.
constexpr int kLineBufferSize = 32768;
struct LineBuilder {
  char16_t LineBuffer[kLineBufferSize];
  int count = 0;
  int FootnoteStart = 0;
  int PendingEmptyLines = 0;
  int LineFlags = 0;
  bool LastLineLoneHash = false;
};

extern LineBuilder Line;
extern PAPBlock PAP;
extern ParagraphStatistics ParagraphStats;

// Empties the current line (FootnoteStart 0) and forgets whether the last
// line was a lone "#": where every reader's text starts.
void ClearCurrentLine();
// The line builder as a new file finds it: the current line cleared, no
// pending empty lines, no line flags, PAP and the statistics cleared. The
// statistics' Documents are left for the caller to set.
void ResetLineBuilderForFile();

// Line types passed through AppendChar to EndLine.
enum LineType : int {
  LINE_TXT = 0,
  LINE_STRUCTURED = 1,
  LINE_REBUILT = 2,
  LINE_FOOTNOTE = 3,
};

// The code-page tables map no UTF-16 unit below this one to a box-drawing
// byte, so the common characters take the short way in AppendChar.
constexpr char16_t kNoBoxDrawingBelow = 0x2000;

// Adds one character to the current line; '\n' ends the line (EndLine).
void AppendCharSlow(Document& doc, char16_t c, int type);
inline void AppendChar(Document& doc, char16_t c, int type) {
  if (c > u'\n' && c != u'\t' && c < kNoBoxDrawingBelow && Line.count < kLineBufferSize - 2) {
    Line.LineBuffer[Line.count++] = c;
    return;
  }
  AppendCharSlow(doc, c, type);
}
// AppendChar for each of the n units at s in turn.
inline void AppendChars(Document& doc, const char16_t* s, std::size_t n, int type) {
  std::size_t i = 0;
  while (i < n) {
    // The common characters go straight into the buffer while it has room.
    int count = Line.count;
    const std::size_t room =
        count < kLineBufferSize - 2 ? static_cast<std::size_t>(kLineBufferSize - 2 - count) : 0;
    const std::size_t stop = n - i < room ? n : i + room;
    for (; i < stop; ++i) {
      const char16_t c = s[i];
      if (!(c > u'\n' && c != u'\t' && c < kNoBoxDrawingBelow)) break;
      Line.LineBuffer[count++] = c;
    }
    Line.count = count;
    if (i < n) AppendCharSlow(doc, s[i++], type);
  }
}
// Turns the current line into a paragraph of doc (or counts it as an empty line).
void EndLine(Document& doc, int type);
// The blanks of a line: TAB, space, no-break space, U+2000..U+200B, U+3000, U+FEFF.
inline bool IsSpace(char16_t c) {
  if (c > 0x20 && c < 0xA0) return false;
  return c == 0x0009 || c == 0x0020 || c == 0x00A0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000 ||
         c == 0xFEFF;
}
// Whether the character's cp866 byte is a box-drawing line or corner (not the
// single horizontal line, not the shades and blocks).
bool IsBoxDrawing(char16_t c);

}  // namespace muldo
