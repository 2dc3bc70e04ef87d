// Paragraph joining: rebuilds hard-wrapped lines into paragraphs, settles the
// line-end hyphens (asking the spellers), marks undecided seams with '^' for the
// formatter, moves leading blanks into leadSpaces and squeezes empty lines.
#pragma once

#include "paragraph.h"

namespace muldo {

// Bits of the result of AnalyseParagraphs.
constexpr int kLinesMostlyCapitalised = 1;  // each line is taken as a paragraph
constexpr int kParagraphsSpaced = 2;        // most paragraphs have empty lines before

// Statistics step: sets lineWidth when it is -1, raises stripWidth, strips the
// common indent into leadSpaces. second: 0 on the lines as read, 1 after joining.
int AnalyseParagraphs(Document& doc, int second);

// Joins the lines of the main Document into paragraphs; always 1.
int JoinLines(Document& doc);

}  // namespace muldo
