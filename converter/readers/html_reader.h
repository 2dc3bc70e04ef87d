// The HTML reader: tags, white space and character references of one HTML
// file into the lines of its main Document.
#pragma once

#include <string>

#include "paragraph.h"

namespace muldo {

// Reads the HTML file at path into doc, in ConvertOptions.inputCodePage or the
// detected code page, or as UTF-8 or UTF-16 when detected so. Prints the
// code-page tag "<W>." ("<U>." for Unicode input; unless quiet) or the
// error message. Sets HtmlClosed to 0 at the start; the end tag of html sets
// it to 1. Returns 1 when the file was read (also when it is empty), 0 when it
// cannot be opened (doc is then left alone).
int ReadHtml(const std::string& path, Document& doc);

}  // namespace muldo
