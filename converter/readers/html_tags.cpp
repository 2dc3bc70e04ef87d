// The HTML reader's tag actions.
#include "readers/html_tags.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "options.h"
#include "run_state.h"

namespace muldo {

// Turns each complete HTML tag into line ends, marks and state changes for the line being built.
// HtmlTagAction is the way in: it first handles the elements that suppress text, returns while any
// suppression is on, then serves the plain format tags from a table and the other tags from a
// switch. Its helpers keep the nesting in HtmlTags (format depths, list counters, an alignment
// stack), share Html with the lexer and hand the current alignment on through PAP.alignment.
// ResetHtmlTagState has to run before each file, or tags left open in the last one would carry
// over.
HtmlTagState HtmlTags;

void ResetHtmlTagState() { HtmlTags = HtmlTagState{}; }

namespace {

enum class Tag {
  Address,
  Bold,      // b, big, strong
  Indented,  // blockquote, dir, dl
  Br,
  Center,
  Italic,  // cite, em, i, var
  Dd,
  Div,
  Dt,
  Form,
  Heading,  // h1 .. h6
  Hr,
  Html,
  Li,
  Ol,
  P,
  Pre,
  Strike,  // s
  Script,
  Style,
  Table,
  Td,
  Th,
  Title,
  Tr,
  Underline,  // u
  Ul,
  Xml,
  Other,
};

struct TagRow {
  const char* name;
  Tag tag;
};

// Sorted by name, so that the rows of one first letter stand together.
const TagRow kTagRows[] = {
    {"address", Tag::Address}, {"b", Tag::Bold},        {"big", Tag::Bold},    {"blockquote", Tag::Indented},
    {"br", Tag::Br},           {"center", Tag::Center}, {"cite", Tag::Italic}, {"dd", Tag::Dd},
    {"dir", Tag::Indented},    {"div", Tag::Div},       {"dl", Tag::Indented}, {"dt", Tag::Dt},
    {"em", Tag::Italic},       {"form", Tag::Form},     {"h1", Tag::Heading},  {"h2", Tag::Heading},
    {"h3", Tag::Heading},      {"h4", Tag::Heading},    {"h5", Tag::Heading},  {"h6", Tag::Heading},
    {"hr", Tag::Hr},           {"html", Tag::Html},     {"i", Tag::Italic},    {"li", Tag::Li},
    {"ol", Tag::Ol},           {"p", Tag::P},           {"pre", Tag::Pre},     {"s", Tag::Strike},
    {"script", Tag::Script},   {"strong", Tag::Bold},   {"style", Tag::Style}, {"table", Tag::Table},
    {"td", Tag::Td},           {"th", Tag::Th},         {"title", Tag::Title}, {"tr", Tag::Tr},
    {"u", Tag::Underline},     {"ul", Tag::Ul},         {"var", Tag::Italic},  {"xml", Tag::Xml},
};
constexpr int kTagRowCount = sizeof kTagRows / sizeof kTagRows[0];

// Compares case-sensitively, so the name must already be in lower case. The loop stops at the
// first row whose initial is greater, which holds only while kTagRows stays sorted; a row out of
// order could become unreachable. An empty name matches nothing and gives Tag::Other.
Tag FindTag(const char* name) {
  const char first = name[0];
  for (int i = 0; i < kTagRowCount && kTagRows[i].name[0] <= first; ++i) {
    if (kTagRows[i].name[0] == first && std::strcmp(kTagRows[i].name, name) == 0) return kTagRows[i].tag;
  }
  return Tag::Other;
}

// Kinds of the alignment entries: who pushed them.
enum AlignKind : int {
  KIND_BASE = 0,
  KIND_P = 1,
  KIND_DIV = 2,
  KIND_CENTER = 3,
  KIND_HEADING = 4,
  KIND_TD = 5,
  KIND_TH = 6,
  KIND_TR = 7,
};

// The kind sits in the top four bits and the ALIGN_ value in the low four: a div entry is 2 * 4096
// + value, and shifting by 12 gives 2 again.
int KindOf(uint16_t entry) { return entry >> 12; }

bool TableMarksOn() { return ConvertOptions.outputToFile || ConvertOptions.tableMarks; }

// Only the first of several nested starts writes a mark. The mark carries the whole new set of
// bits, not just the change: bold and then italic inside it writes 1, then 1 | 4 = 5.
void OpenFormat(Document& doc, uint16_t bit, int& depth) {
  ++depth;
  if (!(HtmlTags.FormatBits & bit)) {
    HtmlTags.FormatBits |= bit;
    HtmlAppendChar(doc, static_cast<char16_t>(MARK_FORMAT | HtmlTags.FormatBits));
  }
}

// An end tag without a start is ignored. The bit goes off only when the depth returns to 0, so in
// a heading that contains b the inner end tag (depth 2 to 1) leaves the heading bold.
void CloseFormat(Document& doc, uint16_t bit, int& depth) {
  if (depth <= 0) return;
  if (--depth == 0) {
    HtmlTags.FormatBits &= static_cast<uint16_t>(~bit);
    HtmlAppendChar(doc, static_cast<char16_t>(MARK_FORMAT | HtmlTags.FormatBits));
  }
}

// Format bits of the format marks.
constexpr uint16_t kBold = 1;
constexpr uint16_t kUnderline = 2;
constexpr uint16_t kItalic = 4;
constexpr uint16_t kStrike = 8;

// The tags that only switch a format bit on at their start and off at their
// end (address is a block too: it begins on a new line).
struct FormatTagRow {
  Tag tag;
  uint16_t bit;
  // Names the nesting counter in HtmlTagState. Address and the italic tags point to the same one,
  // so they nest within each other and the italic bit lasts until the outermost of them ends.
  int HtmlTagState::*depth;
  int newLines;  // line ends before the switch, at the start and at the end
};
constexpr FormatTagRow kFormatTagRows[] = {
    {Tag::Address, kItalic, &HtmlTagState::ItalicDepth, 1},
    {Tag::Bold, kBold, &HtmlTagState::BoldDepth, 0},
    {Tag::Italic, kItalic, &HtmlTagState::ItalicDepth, 0},
    {Tag::Underline, kUnderline, &HtmlTagState::UnderlineDepth, 0},
    {Tag::Strike, kStrike, &HtmlTagState::StrikeDepth, 0},
};

const FormatTagRow* FindFormatTag(Tag tag) {
  for (const FormatTagRow& row : kFormatTagRows) {
    if (row.tag == tag) return &row;
  }
  return nullptr;
}

void CopyAlignment() { PAP.alignment = HtmlTags.AlignStack[HtmlTags.AlignTop] & 15; }

// A block that starts or ends first ends an open paragraph's alignment.
void PopParagraphEntry() {
  // One step is enough: PushAlignment calls this before it adds an entry, so a paragraph entry can
  // only be the top one.
  if (HtmlTags.AlignTop > 0 && KindOf(HtmlTags.AlignStack[HtmlTags.AlignTop]) == KIND_P) --HtmlTags.AlignTop;
}

// The open paragraph's entry goes first, so a new block never inherits from it. AlignTop is then
// at least 1, which keeps entry 0 as the base and makes the read of the entry below valid.
void PushAlignment(const ParamList& params, int kind) {
  PopParagraphEntry();
  if (HtmlTags.AlignTop < kAlignStackSize - 1) ++HtmlTags.AlignTop;  // a full stack overwrites its top
  int value;
  if (kind == KIND_CENTER) {
    value = ALIGN_CENTRE;
  } else if (kind == KIND_P || kind == KIND_DIV || kind == KIND_HEADING) {
    // Without a usable align attribute these blocks take over the alignment of the enclosing
    // entry; table cells and rows start from left instead, whatever surrounds them.
    value = HtmlAlignment(params, HtmlTags.AlignStack[HtmlTags.AlignTop - 1] & 15);
  } else {
    value = HtmlAlignment(params, ALIGN_LEFT);
  }
  HtmlTags.AlignStack[HtmlTags.AlignTop] = static_cast<uint16_t>(kind * 4096 + value);
  CopyAlignment();
}

// Pops only a matching kind, so a stray end tag cannot remove another element's entry. With a div
// and an open p on the stack, the end of the div drops the p entry first, then its own. For KIND_P
// the first call has already done the work.
void PopAlignment(int kind) {
  PopParagraphEntry();
  if (kind != KIND_P && HtmlTags.AlignTop > 0 && KindOf(HtmlTags.AlignStack[HtmlTags.AlignTop]) == kind) {
    --HtmlTags.AlignTop;
  }
  CopyAlignment();
}

// The counter entry of a list level; levels past the last entry share it.
uint16_t& CounterAt(int level) {
  return HtmlTags.ListCounters[level < kListCounterCount ? level : kListCounterCount - 1];
}

// The level rises before the counter is stored, so the outer list keeps its own: after an inner
// list ends, an outer one that stood at 3 goes on with 3.
void EnterList(uint16_t counter) {
  ++Html.ListLevel;
  CounterAt(Html.ListLevel) = counter;
}

void LeaveList() {
  if (Html.ListLevel > 0) --Html.ListLevel;
}

void TableMark(Document& doc) {
  if (!TableMarksOn()) return;
  HtmlAppendChar(doc, u'#');
  TableSeen = 1;
}

void ItemMark(Document& doc) {
  uint16_t& counter = CounterAt(Html.ListLevel);
  if (counter == 0) {
    HtmlAppendChar(doc, u'-');
    HtmlAppendChar(doc, u' ');
    return;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%u. ", static_cast<unsigned>(counter));
  for (const char* p = text; *p; ++p) HtmlAppendChar(doc, static_cast<char16_t>(*p));
  // Stops at the largest 16-bit value; wrapping to 0 would turn the following items into bullets.
  if (counter < 65535) ++counter;
}

// The end of a cell: a blank and a table mark (when marks are on), then a blank.
void EndCell(Document& doc) {
  // With marks on, a cell "a" becomes "a # "; without them just "a ", which still separates it
  // from the next cell.
  if (TableMarksOn()) {
    HtmlAppendChar(doc, u' ');
    TableMark(doc);
  }
  HtmlAppendChar(doc, u' ');
}

// A row without cell text leaves nothing, not even the empty lines before it.
void DropEmptyRow() {
  // Blanks and table marks do not count as cell text; any other character keeps the row as it is.
  for (int i = 0; i < Line.count; ++i) {
    const char16_t c = Line.LineBuffer[i];
    if (!IsSpace(c) && c != u'#') return;
  }
  Line.count = 0;
  Line.PendingEmptyLines = 0;
  Line.LineFlags = 0;
}

void Paragraph(Document& doc, const ParamList& params, bool closing) {
  // Start and end tags share this flag, so an end of p followed directly by a new p gives one
  // break, not two. It is set after HtmlNewLines because ending a line clears it.
  if (!Html.ParagraphBreakDone) {
    HtmlNewLines(doc, 2);
    Html.ParagraphBreakDone = 1;
  }
  if (closing) {
    PopAlignment(KIND_P);
  } else {
    PushAlignment(params, KIND_P);
  }
}

}  // namespace

int HtmlAlignment(const ParamList& params, int defaultAlignment) {
  // Starts at 1 because element 0 is the tag itself.
  for (size_t i = 1; i < params.size(); ++i) {
    if (strcasecmp(params[i].paramName, "align") != 0) continue;
    const char* value = params[i].paramValue;
    if (strcasecmp(value, "left") == 0) return ALIGN_LEFT;
    if (strcasecmp(value, "right") == 0) return ALIGN_RIGHT;
    if (strcasecmp(value, "center") == 0) return ALIGN_CENTRE;
    if (strcasecmp(value, "justify") == 0) return ALIGN_JUSTIFY;
    // The first align attribute decides even when its value is unknown; later ones are not looked
    // at.
    return defaultAlignment;
  }
  return defaultAlignment;
}

void HtmlTagAction(const ParamList& params, Document& doc) {
  if (params.empty()) return;
  const bool closing = params[0].isClosing != 0;
  const Tag tag = FindTag(params[0].paramName);

  // These four act also inside suppressed text; their bits do not nest.
  switch (tag) {
    case Tag::Script:
      Html.SkipText = closing ? Html.SkipText & ~SKIP_SCRIPT : Html.SkipText | SKIP_SCRIPT;
      return;
    case Tag::Style:
      Html.SkipText = closing ? Html.SkipText & ~SKIP_STYLE : Html.SkipText | SKIP_STYLE;
      return;
    case Tag::Xml: Html.SkipText = closing ? Html.SkipText & ~SKIP_XML : Html.SkipText | SKIP_XML; return;
    case Tag::Title:
      if (closing) {
        Html.SkipText &= ~SKIP_TITLE;
      } else if (!ConvertOptions.htmlTitle) {
        // Set only when the option does not ask for the title; otherwise its text flows out like
        // other text. The end tag clears the bit in either case.
        Html.SkipText |= SKIP_TITLE;
      }
      return;
    default: break;
  }
  // Tags inside suppressed text must not touch depths, lists or alignment, so nothing below runs
  // for them.
  if (Html.SkipText != 0) return;

  HtmlTagState& t = HtmlTags;
  if (const FormatTagRow* row = FindFormatTag(tag)) {
    if (row->newLines > 0) HtmlNewLines(doc, row->newLines);
    if (closing) {
      CloseFormat(doc, row->bit, t.*row->depth);
    } else {
      OpenFormat(doc, row->bit, t.*row->depth);
    }
    return;
  }
  switch (tag) {
    case Tag::Indented:
      // The level changes before HtmlNewLines, which indents the new line by it.
      if (closing) {
        LeaveList();
      } else {
        // The current counter is passed by value, so items in a blockquote within a numbered list
        // carry on its numbers: at 3 they are 3, 4 and so on, while the outer list still resumes
        // at 3.
        EnterList(CounterAt(Html.ListLevel));
      }
      HtmlNewLines(doc, 2);
      break;
    case Tag::Ol:
      if (closing) {
        LeaveList();
      } else {
        EnterList(1);
      }
      HtmlNewLines(doc, 2);
      break;
    case Tag::Ul:
      if (closing) {
        LeaveList();
        HtmlNewLines(doc, 3);
      } else {
        EnterList(0);
        HtmlNewLines(doc, 2);
      }
      break;
    case Tag::Br:
    case Tag::Dt:
      if (!closing) HtmlNewLines(doc, 1);
      break;
    case Tag::Dd:
      if (!closing) {
        HtmlNewLines(doc, 1);
        // The same width as one list level, but for this line only, as ListLevel is unchanged.
        for (int i = 0; i < 5; ++i) HtmlAppendChar(doc, u' ');
      }
      break;
    case Tag::Li:
      if (!closing) {
        HtmlNewLines(doc, 1);
        ItemMark(doc);
      }
      break;
    case Tag::Center:
      // Ends the pending line while the previous alignment still stands in PAP; only then is the
      // stack changed.
      HtmlNewLines(doc, 1);
      if (closing) {
        PopAlignment(KIND_CENTER);
      } else {
        PushAlignment(params, KIND_CENTER);
      }
      break;
    case Tag::Div:
      HtmlNewLines(doc, 1);
      if (closing) {
        PopAlignment(KIND_DIV);
      } else {
        PushAlignment(params, KIND_DIV);
      }
      break;
    case Tag::Form: HtmlNewLines(doc, 2); break;
    case Tag::Heading:
      if (closing) {
        // The reverse of the start: the mark that ends bold goes onto the heading's own line, and
        // the alignment is popped only after that line has ended.
        CloseFormat(doc, kBold, t.BoldDepth);
        HtmlNewLines(doc, 2);
        PopAlignment(KIND_HEADING);
      } else {
        HtmlNewLines(doc, 2);
        OpenFormat(doc, kBold, t.BoldDepth);
        PushAlignment(params, KIND_HEADING);
      }
      break;
    case Tag::Hr:
      if (!closing) {
        HtmlNewLines(doc, 1);
        HtmlAppendChar(doc, MARK_RULE);
        HtmlNewLines(doc, 1);
      }
      break;
    case Tag::Html:
      if (closing) HtmlClosed = 1;
      break;
    case Tag::P: Paragraph(doc, params, closing); break;
    case Tag::Pre:
      if (closing) {
        // The guard keeps a stray end tag from making the level negative, which would cancel a
        // later start.
        if (Html.PreLevel > 0) --Html.PreLevel;
      } else {
        ++Html.PreLevel;
      }
      HtmlNewLines(doc, 2);
      break;
    case Tag::Table:
      if (TableMarksOn()) {
        // With marks on, the start and the end of a table each get a line holding a single mark.
        HtmlNewLines(doc, 1);
        TableMark(doc);
      }
      HtmlNewLines(doc, 1);
      break;
    case Tag::Td:
      if (closing) {
        EndCell(doc);
        PopAlignment(KIND_TD);
      } else {
        PushAlignment(params, KIND_TD);
      }
      break;
    case Tag::Th:
      if (closing) {
        CloseFormat(doc, kBold, t.BoldDepth);
        EndCell(doc);
        PopAlignment(KIND_TH);
      } else {
        OpenFormat(doc, kBold, t.BoldDepth);
        PushAlignment(params, KIND_TH);
      }
      break;
    case Tag::Tr:
      if (closing) {
        HtmlAppendChar(doc, u' ');
        TableMark(doc);
        // Has to follow the last mark and precede any line end, since it examines the row while it
        // is still in the line buffer.
        DropEmptyRow();
        PopAlignment(KIND_TR);
      } else {
        HtmlNewLines(doc, 1);
        PushAlignment(params, KIND_TR);
      }
      break;
    default: break;
  }
}

}  // namespace muldo
