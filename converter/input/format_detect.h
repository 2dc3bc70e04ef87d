// Input format detection from the first bytes of a file.
#pragma once

#include <string>

namespace muldo {

enum InputFormat : int {
  FORMAT_UNREADABLE = -1,
  FORMAT_DETECT = 0,
  FORMAT_TXT = 1,
  FORMAT_RTF = 2,
  FORMAT_DOC = 3,
  FORMAT_HTM = 4,
};

// Number of bytes the decision rests on.
constexpr int kDetectBytes = 1024;

// Reads the start of the file and returns its InputFormat (-1 to 4, never 0):
// -1 when it cannot be opened, is no regular file or holds fewer than 11 bytes.
int DetectFormat(const std::string& path);

// The same decision on bytes already read (only the first kDetectBytes count).
int DetectFormatOfBytes(const unsigned char* bytes, int count);

// Whether the bytes (the start of a file, at most kDetectBytes count) begin a
// Word XML document (Word 2003 "WordML" and the flat XML that Word names
// "Word.Document"): an XML declaration, then the processing instruction
// that names Word as the document's program, or Word's XML name space.
bool IsWordXmlDocument(const unsigned char* bytes, int count);

// The word-processor files known by their first bytes (the DOC signatures).
enum DocKind : int {
  DOC_NO_SIGNATURE = 0,
  DOC_COMPOUND,            // a compound file: Word 6/95, Word 97 and later
  DOC_WORD_FOR_DOS,        // Word for DOS and Windows Write
  DOC_WORD_FOR_WINDOWS_2,  // Word for Windows 1.x and 2.0
  DOC_WORDPERFECT,         // WordPerfect 5.0 and later (FF "WPC")
  DOC_WORD_FOR_MAC_5,      // Word for the Macintosh 4.0 and 5.0
  DOC_ZIP_PACKAGE,         // Word 2007 and later (or another office package)
};
DocKind DocSignatureKind(const unsigned char* bytes, int count);

}  // namespace muldo
