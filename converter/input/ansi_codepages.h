// The single-byte Windows ("ANSI") code pages that RTF and Word documents
// declare for their 8-bit text: a document's \ansicpg, a font's \cpg, or the
// code page that a font's \fcharset stands for.
#pragma once

#include <cstdint>

namespace muldo {

// Bytes 0x80..0xFF of Windows code page codePage as UTF-16, or nullptr when
// the code page is not one of 874, 1250..1258 (1251 is the WIN row of the
// code-page tables). Unassigned bytes give U+FFFD.
const char16_t* AnsiCodePageRow(int codePage);

// Whether AnsiCodePageRow(codePage) holds a row.
inline bool IsAnsiCodePage(int codePage) { return AnsiCodePageRow(codePage) != nullptr; }

// The code page of an RTF font character set (\fcharsetN): 161 Greek 1253,
// 162 Turkish 1254, 163 Vietnamese 1258, 177 Hebrew 1255, 178 Arabic 1256,
// 186 Baltic 1257, 204 Cyrillic 1251, 222 Thai 874, 238 Central European
// 1250. 0 for every other set: ANSI (0) and default (1) stand for the
// document's own code page, and the symbol, OEM, Mac and double-byte sets
// name no page of these.
int CharsetCodePage(int charset);

// b below 0x80: b itself; else the character of byte b in the code page
// (one that IsAnsiCodePage holds).
inline char16_t AnsiCharToUnicode(uint8_t b, const char16_t* row) { return b < 0x80 ? b : row[b - 0x80]; }

}  // namespace muldo
