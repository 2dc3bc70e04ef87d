// The Windows ("ANSI") code pages that RTF and Word documents declare for
// their 8-bit text: a document's \ansicpg, a font's \cpg, or the code page
// that a font's \fcharset stands for. The single-byte pages of these texts
// have tables here; the others are decoded through iconv.
#pragma once

#include <cstdint>

namespace muldo {

// Bytes 0x80..0xFF of Windows code page codePage as UTF-16, or nullptr when
// the code page is not one of 874, 1250..1258 (1251 is the WIN row of the
// code-page tables). Unassigned bytes give U+FFFD.
const char16_t* AnsiCodePageRow(int codePage);

// Whether AnsiCodePageRow(codePage) holds a row.
inline bool IsAnsiCodePage(int codePage) { return AnsiCodePageRow(codePage) != nullptr; }

// The code page of an RTF font character set (\fcharsetN): 128 Japanese
// 932, 129 Korean 949, 130 Korean Johab 1361, 134 Simplified Chinese 936,
// 136 Traditional Chinese 950, 161 Greek 1253, 162 Turkish 1254, 163
// Vietnamese 1258, 177 Hebrew 1255, 178 Arabic 1256, 186 Baltic 1257, 204
// Cyrillic 1251, 222 Thai 874, 238 Central European 1250. 0 for every other
// set: ANSI (0) and default (1) stand for the document's own code page, and
// the symbol, OEM and Mac sets name no page of these.
int CharsetCodePage(int charset);

// b below 0x80: b itself; else the character of byte b in the code page
// (one that IsAnsiCodePage holds).
inline char16_t AnsiCharToUnicode(uint8_t b, const char16_t* row) { return b < 0x80 ? b : row[b - 0x80]; }

// Code pages without a table here are decoded through the C library's
// iconv: the double-byte pages of East Asian text (932 Japanese, 936
// Simplified and 950 Traditional Chinese, 949 and 1361 Korean) and every
// other Windows code page iconv knows (866, 437, 20866 KOI8-R, 28595 ISO
// 8859-5, 10007 Mac Cyrillic, 65001 UTF-8, 54936 GB18030 and so on).

// Whether iconv decodes Windows code page codePage. Pages of 16- and 32-bit
// units (1200, 1201, 12000, 12001) are no 8-bit text and are not decoded.
bool IsIconvCodePage(int codePage);

// Decodes the 8-bit text of one such code page byte by byte, so that the
// bytes of a character may reach the reader one at a time: a lead byte
// waits for the bytes that complete its character. A byte below 0x80 with
// no character waiting is that ASCII character, as in every code page RTF
// and Word text is written in.
class CodePageDecoder {
 public:
  // Units that one call gives at most.
  static constexpr int kMaxUnits = 16;

  // Decodes codePage from now on; an unfinished character of the page before
  // is dropped. False, and no page, when iconv does not decode it.
  bool Start(int codePage);
  // The page being decoded, 0 for none.
  int codePage() const { return codePage_; }
  // Whether a character waits for its next byte.
  bool HasPending() const { return pendingCount_ != 0; }
  // Gives the characters that byte completes to out and returns their number:
  // 0 while a character waits for more, U+FFFD for a byte that starts or
  // continues no character of the page and for a character beyond U+FFFF.
  int Put(uint8_t byte, char16_t* out);
  // The end of a run of the page's text: a character that still waits for
  // its next byte is U+FFFD. Returns the number of units given to out.
  int Finish(char16_t* out);

 private:
  static constexpr int kMaxSequence = 8;  // bytes of one character, escape sequences included
  int Decode(char16_t* out, bool atEnd);

  int codePage_ = 0;
  void* converter_ = nullptr;  // the page's iconv descriptor, kept for the run
  uint8_t pending_[kMaxSequence] = {};
  int pendingCount_ = 0;
};

// The character of byte b standing alone in codePage, a table page or an
// iconv one: U+FFFD when it is no character by itself there or iconv does
// not decode the page.
char16_t LoneByteChar(uint8_t b, int codePage);

}  // namespace muldo
