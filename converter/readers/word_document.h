// The Word layer of the own DOC reader (the Docfile members it fills are
// declared with the class in readers/compound_file.h): what it knows of the
// text's paragraphs and the code pages of Word's 8-bit text.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

namespace muldo {

// What the Word layer knows of a paragraph of the text: where its mark is,
// whether it lies in a table (and is a row's end mark), and the number or
// bullet that its list puts in front of it.
struct DocParagraph {
  uint32_t end = 0;    // index in Docfile::text of the paragraph's mark
  bool known = false;  // its properties were found in the file
  bool inTable = false;
  bool rowEnd = false;
  std::u16string label;  // empty when the paragraph is no list item
};

// The Windows code page of the language id lid: 1250, 1251, 1252, 1253,
// 1254 or 1257, or the double-byte 932 (Japanese), 936 (Chinese of the
// mainland and Singapore), 949 (Korean) or 950 (Chinese of Taiwan, Hong Kong
// and Macao); 1251 for a language this reader has no code page for.
int CodePageOfLanguage(uint16_t lid);
// Byte b of Windows code page cp (one of the above) as a UTF-16 unit, from
// the tables of ansi_codepages.h; a byte the code page leaves undefined gives
// U+FFFD, never a control character.
char16_t WindowsCharToUnicode(uint8_t b, int cp);

// Code pages of the 8-bit text of Word for the Macintosh.
constexpr int kMacRoman = 10000;
constexpr int kMacCyrillic = 10007;

// n bytes of the 8-bit text of a Word document in code page cp (one of
// CodePageOfLanguage, kMacRoman or kMacCyrillic) into out, one unit a byte
// (the text's character positions count bytes): a double-byte character
// gives its character, then a unit 0, which the text walk passes over. A
// byte that is no character of cp gives U+FFFD, never a control character.
void DecodeEightBitText(const uint8_t* bytes, uint32_t n, int cp, char16_t* out);

// The layout of a FIB: 6 for Word 6/95, 8 for Word 97 and later, 0 for a
// stream this reader does not take; bigEndian for a Word 6 FIB of Word for
// the Macintosh, whose numbers stand with the high byte first.
struct FibKind {
  int version = 0;
  bool bigEndian = false;
};
// The magic number decides (0xA5DC Word 6/95, 0xA5EC Word 97 and later);
// under another one, the version number nFib of Word 6/95 (101 to 105) still
// makes a Word 6/95 FIB, as the Far East editions and Word for the Macintosh
// write them.
FibKind KindOfFib(const uint8_t* stream, uint32_t size);

// Whether the "WordDocument" stream (size bytes) is that of a Word 6/95 or
// Word 97 and later document whose FIB says it is password-protected: its
// text and tables are encrypted, only the FIB's first fields are not.
bool WordStreamIsEncrypted(const uint8_t* stream, uint32_t size);

// For each list format override (by the id of the list it names), the index
// of that list among listIds, or -1 when no list has the id.
std::vector<int32_t> ListIndexOfOverrides(const std::vector<uint32_t>& listIds,
                                          const std::vector<uint32_t>& overrideIds);

}  // namespace muldo
