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

// Whether the bytes begin a WordPerfect document (5.0 and later: FF "WPC").
bool IsWordPerfectDocument(const unsigned char* bytes, int count);

}  // namespace muldo
