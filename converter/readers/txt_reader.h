// The plain-text reader: bytes of one Cyrillic code page, one paragraph per line.
#pragma once

#include <string>

#include "paragraph.h"

namespace muldo {

// Reads the TXT file at path into doc, one Abzac per input line, in
// ConvertOptions.inputCodePage or the detected code page, or as UTF-8 or
// UTF-16 when detected so. Prints the code-page tag "<W>." ("<U>." for
// Unicode input; unless quiet) or the error message. Non-zero on success, 0 when
// the file cannot be opened.
int ReadTxt(const std::string& path, Document& doc);

}  // namespace muldo
