// Formatter steps of the layout: indentation inputs, then indentation,
// wrapping at the right limit, alignment and justification of every paragraph.
#pragma once

#include <cstdint>
#include <string>

#include "paragraph.h"

namespace muldo {

// What step 7 measures over the whole document for step 8.
struct IndentInputs {
  int minLi = 0;
  int minRi = 0;
  bool anyFi = false;
  int width = 0;  // paperw - margl - margr in twips; 0 without page geometry
};

// Step 7: the indentation inputs; footnote paragraphs (but the first) lose
// their empty lines before.
IndentInputs ComputeIndentInputs(Document& doc);

// Step 8: every paragraph but box-drawing and empty ones is indented, wrapped,
// aligned and justified; its output lines are joined by '\n'.
void LayoutParagraphs(Document& doc, const IndentInputs& inputs);

// The layout of one text with fixed column values (left indent of every line,
// first-line indent, right limit); alignment is an Alignment value.
std::string WrapText(const std::string& text, int left, int first, int right, int alignment, bool noJustify);

// Bytes of laid-out text that the wrapping has moved to make room for blanks
// and line ends since the start of the run: its cost in work, which grows
// with the text's length (the tests read it).
extern uint64_t WrapMovedBytes;

}  // namespace muldo
