// The RTF reader: one Rich Text Format file into paragraphs of the file's
// main Document, with its footnotes collected in the footnote Document and
// appended to the main one at the end of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "paragraph.h"

namespace muldo {

// Number of the last picture placeholder of the current file; the DOC
// reader numbers its pictures with it too.
extern int ImageCounter;
// Group depth inside a footnote, 0 in the main text. While it is not 0,
// RtfAppendChar sends every character to the footnote Document.
extern int RtfFootnoteDepth;

// Set when the braces of the file just read did not balance: a "}" beyond
// the outermost group ended the document there, or groups still open at the
// end of the file were closed there. The text is kept; the main program
// shows kRtfBracesWarning among the file's marks.
extern uint8_t RtfBracesUnbalanced;
inline constexpr std::string_view kRtfBracesWarning = "\n     ПРЕДУПРЕЖДЕНИЕ: Непарные скобки в RTF файле !";

// AppendChar into doc with lineType, or, inside a footnote, into
// ParagraphStats.footnoteDocument as a footnote line.
void RtfAppendChar(Document& doc, char16_t unit, int lineType);

// The reader's group, code-page and footnote state, the picture count and
// whether the page geometry was taken, as a new file finds them (also at the
// entry of ReadRtf, which the DOC reader calls for the office way).
void ResetRtfReaderForFile();

// Reads the RTF file at path into mainDocument (which is
// ParagraphStats.mainDocument; the per-file state has been reset). Prints
// the error message itself. 1 on success, 0 on failure.
int ReadRtf(const std::string& path, Document& mainDocument);

}  // namespace muldo
