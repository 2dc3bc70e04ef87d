// The output formatter: turns the paragraphs of a file's main Document into
// the final text, in nine steps that always run in the same order.
#pragma once

#include "paragraph.h"

namespace muldo {

// Formats every paragraph of doc in place: afterwards each narrowText holds its
// output lines in the output code page, separated by '\n', and every wideText
// is empty. Sets UnresolvedJoinCount and FirstFootnote. Always returns 1.
int FormatDocument(Document& doc);

}  // namespace muldo
