// The HTML reader's tag actions: line ends and empty lines around block
// elements, format marks, lists, table marks, alignment and suppressed text.
#pragma once

#include <cstdint>

#include "readers/html_lexer.h"
#include "paragraph.h"

namespace muldo {

// The state that only tags change, for one HTML file.
constexpr int kListCounterCount = 256;
constexpr int kAlignStackSize = 256;
struct HtmlTagState {
  uint16_t FormatBits = 0;  // 1 bold, 2 underline, 4 italic, 8 strike-through
  int BoldDepth = 0, ItalicDepth = 0, UnderlineDepth = 0, StrikeDepth = 0;
  // Per list level: 0 gives items a bullet "- ", n >= 1 is the next item's number.
  // Levels deeper than the last entry share it.
  uint16_t ListCounters[kListCounterCount] = {};
  // Entries kind * 4096 + ALIGN_ value; entry 0 is the base and is never popped.
  uint16_t AlignStack[kAlignStackSize] = {};
  int AlignTop = 0;
};
extern HtmlTagState HtmlTags;

// Sets the tag state to its start values (at the entry of the reader).
void ResetHtmlTagState();

// Acts on one complete tag: element 0 of params is the tag with its name
// lower-cased, the other elements its attributes.
void HtmlTagAction(const ParamList& params, Document& doc);

// The ALIGN_ value of the first "align" attribute (name and value compared
// without regard to case); defaultAlignment without one or for an unknown value.
int HtmlAlignment(const ParamList& params, int defaultAlignment);

}  // namespace muldo
