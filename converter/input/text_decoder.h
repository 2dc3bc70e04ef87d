// Unicode input of the TXT and HTML readers. A byte-order mark, or a sample
// that is valid UTF-8, tells UTF-8 and UTF-16 books from the five Cyrillic
// code pages; the decoder turns such input into UTF-16 units for the line
// builder. Everything else is left to the code-page detection.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "input/byte_input.h"
#include "paragraph.h"

namespace muldo {

enum TextEncoding : int {
  ENC_CODEPAGE = 0,  // bytes of one Cyrillic code page, converted byte by byte
  ENC_UTF8 = 1,
  ENC_UTF16LE = 2,
  ENC_UTF16BE = 3,
};

// The encoding the decoder reads the open input in; ENC_CODEPAGE unless a
// reader has started decoding.
extern TextEncoding InputEncoding;

// Bytes from the start of the input checked for UTF-8.
constexpr std::size_t kUtf8SampleSize = 65536;

// Looks at the open input from its start: FF FE is UTF-16 LE, FE FF UTF-16 BE,
// EF BB BF UTF-8, and a sample of kUtf8SampleSize bytes that is valid UTF-8
// is UTF-8 too when it holds some dozens of multi-byte sequences, whatever
// their script, or fewer that are mostly letters of the usual scripts and
// signs (not characters of scripts that no Russian book is written in: a short
// Russian text in a code page can be valid UTF-8 of such a script). For a Unicode
// input the input is left at its first character (after the byte-order mark);
// otherwise it is rewound and ENC_CODEPAGE returned.
TextEncoding DetectUnicodeInput();

// The encoding of the open input for a reader: the Unicode detection when the
// input code page is automatic (cp 0), ENC_CODEPAGE otherwise. Starts
// decoding in it.
TextEncoding StartInputDecoding(int cp);

// How a text reader (TXT, HTML) reads its open input.
struct TextInput {
  TextEncoding encoding = ENC_CODEPAGE;
  int codePage = 0;  // CodePage: given or detected; for Unicode input the option's value
};

// Opens path for a text reader (OpenReaderInput) and settles how it is read:
// with the input code page automatic, a byte-order mark or a UTF-8 sample
// gives a Unicode encoding, else the code-page detection gives the code page;
// with a code page given, that one. Decoding is started in the encoding, the
// input stands at its first character, and the tag "<X>." is printed unless
// quiet. Nothing when the file cannot be opened (the message is printed).
std::optional<TextInput> OpenTextInput(const std::string& path);

// Sets InputEncoding and forgets any half-read character.
void StartDecoding(TextEncoding encoding);

// True for the units of the in-text marks (0x8000-0x8FFF).
inline bool IsMarkUnit(unsigned unit) { return (unit & 0xF000) == 0x8000; }

// The next UTF-16 unit of the input in InputEncoding (ENC_UTF8 or UTF-16),
// read through ReadByte; -1 at the end. An invalid sequence, a character
// beyond the Basic Multilingual Plane and a unit that would be an in-text
// mark all come as U+FFFD.
int ReadUnit();

// For a byte-wise reader of UTF-8 text: the character whose lead byte (0x80
// or above) has just been read; its continuation bytes are read through next
// (ReadInputByte when none is given) and the first byte that does not
// continue it is put back. U+FFFD as ReadUnit gives it.
char16_t ReadUtf8Rest(int lead, int (*next)() = nullptr);

// ReadInputByte for UTF-16 input.
int ReadUtf16AsUtf8Byte();

// The next byte of the input for a byte-wise reader (the HTML lexer): the
// bytes themselves for code-page and UTF-8 input, UTF-16 input re-encoded as
// UTF-8. Pushed-back bytes (UngetByte) come first.
inline int ReadInputByte() {
  if (InputEncoding < ENC_UTF16LE) return ReadByte();
  return ReadUtf16AsUtf8Byte();
}

// The status-line tag "<X>." of the input: "<U>." for Unicode input, else
// the letter of code page cp.
std::string EncodingTag(TextEncoding encoding, int cp);

// The plain-text reader's lines from Unicode input: every unit but CR and LF
// to AppendChar (type 0); CR, LF and CR LF each end one line, LF CR two; the
// last line is ended at the end of the input.
void ReadUnicodeLines(Document& doc);

}  // namespace muldo
