// The DOC reader: a Word document into paragraphs of the file's main and
// footnote Documents. By default LibreOffice converts the document to RTF,
// which the RTF reader reads; with option zw the own compound-file reader
// takes the text straight from the "WordDocument" stream.
#pragma once

#include <string>

#include "paragraph.h"
#include "platform/office.h"

namespace muldo {

class Docfile;

// The office session of the run, started at the first document that goes
// the office way and ended by QuitWord at the end of the run.
extern OfficeSession WordApp;

// Reads the DOC file at path into mainDocument (ParagraphStats.mainDocument;
// the per-file state has been reset). Prints its own error message.
// 1 on success, 0 on failure.
int ReadDoc(const std::string& path, Document& mainDocument);

// Converts the document at path to a temporary RTF file (prefix "z" in
// TempDir) and returns its path, or an empty string.
std::string ConvertDocWithWord(const std::string& path);

// Ends the office session of the run, if one was started.
void QuitWord();

// Turns the text of an opened Docfile into lines of mainDocument: Word's
// special characters become line ends, table and footnote marks and picture
// placeholders; footnotes and endnotes follow the main text.
void WalkDocText(const Docfile& docfile, Document& mainDocument);

}  // namespace muldo
