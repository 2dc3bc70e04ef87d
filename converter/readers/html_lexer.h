// The HTML reader's lexer: one pass over the bytes of the file, text and white
// space into the line builder, tags into a PARAM list for the tag actions,
// character references decoded on the fly.
#pragma once

#include <cstdint>
#include <vector>

#include "paragraph.h"

namespace muldo {

// One element of a parsed tag. Element 0 is the tag itself (isClosing: "/"
// right after "<"; paramName: the tag name, lower-cased before it is acted
// upon; paramValue empty); every further element is one attribute (isClosing:
// a "/" stood before it). Names and values are raw bytes of the file, at most
// 256 of them and a terminating NUL.
constexpr int kParamTextMax = 256;
struct PARAM {
  uint8_t isClosing = 0;
  char paramName[kParamTextMax + 1] = {};
  char paramValue[kParamTextMax + 1] = {};
};
using ParamList = std::vector<PARAM>;

// SkipText bits: the text of these elements is suppressed.
enum HtmlSkipBits : int {
  SKIP_STYLE = 1,
  SKIP_SCRIPT = 2,
  SKIP_TITLE = 4,
  SKIP_XML = 8,
};

// The reader state of one HTML file that both the lexer and the tag actions
// use; reset (ResetHtmlReaderForFile) at the entry of ReadHtml, meaningless
// between files.
struct HtmlReaderState {
  int SkipText = 0;            // SKIP_ bits; while non-zero nothing is output
  int ParagraphBreakDone = 0;  // 1 right after the paragraph break of p or /p
  int PreLevel = 0;            // nesting depth of pre
  int ListLevel = 0;           // list nesting depth; 5 blanks of indentation per level (HtmlListIndent)
  int codePage = 1;            // the file's CodePage (1..5)
};
extern HtmlReaderState Html;

// Ends the current line as a structured line (type 1) and clears
// ParagraphBreakDone; nothing at all while SkipText is non-zero.
void HtmlEndLine(Document& doc);
// Appends one UTF-16 unit as a structured line's character; any unit but a
// blank or a tab clears ParagraphBreakDone. Nothing at all while SkipText is
// non-zero.
void HtmlAppendChar(Document& doc, char16_t c);
// The list indentation of a new line: five blanks per level, for no more
// levels than fit within the right margin.
int HtmlListIndent();
// n line ends, then the list indentation of the new line (HtmlListIndent).
// While SkipText is non-zero it does nothing, so the text pending on the
// current line is kept for the line that the suppressed element interrupts.
void HtmlNewLines(Document& doc, int n);

// Named character references: the 252 of HTML 4.01, case-sensitive.
struct HtmlEntity {
  const char* name;
  char16_t code;
};
// The rows whose name begins with letter, in ascending byte order of the
// names; empty for a byte that is no letter or a letter without references.
struct HtmlEntityGroup {
  const HtmlEntity* first = nullptr;
  const HtmlEntity* last = nullptr;  // one past the group's last row
  bool empty() const { return first == last; }
};
HtmlEntityGroup HtmlEntityTable(int letter);

// The reader state and the tag state as a new file finds them; codePage is
// left for ReadHtml to set.
void ResetHtmlReaderForFile();

// Reads the open InputFile (byte input) as HTML in the code page Html.codePage
// into doc: the reader state is reset first, the file is closed at the end.
void ReadHtmlInput(Document& doc);

}  // namespace muldo
