// Unicode input of the TXT and HTML readers: detection and decoding.
#include "input/text_decoder.h"

#include <cstdint>

#include "input/codepage.h"
#include "input/codepage_detect.h"
#include "console.h"
#include "options.h"

namespace muldo {

TextEncoding InputEncoding = ENC_CODEPAGE;

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// A UTF-16 unit read ahead after a high surrogate that was not followed by a
// low one; it is the next unit.
bool HavePendingUnit = false;
int PendingUnit = 0;

// UTF-8 bytes of one UTF-16 input unit not yet given to the byte-wise reader.
uint8_t Utf8Queue[3];
int Utf8QueueLength = 0;
int Utf8QueuePos = 0;

// The number of continuation bytes after lead and the range of the first of
// them (the later ones are always 0x80-0xBF); 0 when lead starts no sequence.
// Overlong forms, surrogates and values beyond U+10FFFF are excluded.
int SequenceShape(int lead, int* low, int* high) {
  *low = 0x80;
  *high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) *low = 0xA0;
    if (lead == 0xED) *high = 0x9F;
    return 2;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) *low = 0x90;
    if (lead == 0xF4) *high = 0x8F;
    return 3;
  }
  return 0;
}

// The rest of a UTF-8 sequence after its lead byte (0x80 or above), its bytes
// from next(). A byte that does not continue the sequence is put back, so that
// it starts the next character; the maximal broken part gives one U+FFFD.
template <typename NextByte>
char16_t DecodeUtf8Rest(int lead, NextByte next) {
  int low = 0;
  int high = 0;
  const int count = SequenceShape(lead, &low, &high);
  if (count == 0) return kReplacement;
  unsigned value = static_cast<unsigned>(lead) & (0x3Fu >> count);
  for (int i = 0; i < count; ++i) {
    const int b = next();
    if (b < 0) return kReplacement;  // cut short by the end of the input
    if (b < low || b > high) {
      UngetByte(b);
      return kReplacement;
    }
    value = (value << 6) | (static_cast<unsigned>(b) & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  if (value > 0xFFFF || IsMarkUnit(value)) return kReplacement;
  return static_cast<char16_t>(value);
}

// One raw UTF-16 unit in the byte order of InputEncoding; -1 at the end,
// U+FFFD for an odd last byte.
int ReadRawUnit16() {
  const int first = ReadByte();
  if (first < 0) return -1;
  const int second = ReadByte();
  if (second < 0) return kReplacement;
  return InputEncoding == ENC_UTF16LE ? first | (second << 8) : (first << 8) | second;
}

int ReadUnit16() {
  int unit;
  if (HavePendingUnit) {
    HavePendingUnit = false;
    unit = PendingUnit;
  } else {
    unit = ReadRawUnit16();
  }
  if (unit < 0) return -1;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    const int next = ReadRawUnit16();
    if (next >= 0xDC00 && next <= 0xDFFF) return kReplacement;  // beyond the BMP
    HavePendingUnit = true;
    PendingUnit = next;
    return kReplacement;  // a high surrogate alone
  }
  if ((unit >= 0xDC00 && unit <= 0xDFFF) || IsMarkUnit(static_cast<unsigned>(unit))) return kReplacement;
  return unit;
}

// Valid UTF-8 with this many multi-byte sequences is UTF-8 whatever its
// script. Russian text in a Cyrillic code page is valid UTF-8 only by chance,
// for a few words: cp866 "сад рад" is Mongolian and Samaritan, a word ending
// in "р" to "я" before a blank or beginning with "а" to "п" breaks it; in the
// corpus books no piece of up to 300 characters in any of the five code pages
// holds more than five sequences and stays valid.
constexpr int kAnyScriptSequences = 32;

// Whether a character decoded from a multi-byte sequence is one that books
// hold: letters of the Latin, Greek and Cyrillic scripts with their accents,
// punctuation, currency, letterlike and mathematical signs, arrows, box
// drawing, shapes and dingbats. Text in a Cyrillic code page that happens to
// be valid UTF-8 decodes to other scripts (cp866 "сад" is Mongolian U+1824,
// "рад" Samaritan U+0824, "тал" Braille) or to C1 controls.
bool LooksLikeText(unsigned c) {
  return (c >= 0x00A0 && c <= 0x052F) ||    // Latin-1 to Cyrillic, with IPA, modifiers, accents, Greek
         (c >= 0x1E00 && c <= 0x1FFF) ||    // Latin and Greek extended
         (c >= 0x2000 && c <= 0x206F) ||    // general punctuation
         (c >= 0x20A0 && c <= 0x20CF) ||    // currency
         (c >= 0x2100 && c <= 0x23FF) ||    // letterlike, number forms, arrows, mathematics, technical
         (c >= 0x2460 && c <= 0x24FF) ||    // enclosed letters and digits
         (c >= 0x2500 && c <= 0x27BF) ||    // box drawing, blocks, shapes, symbols, dingbats
         (c >= 0xFB00 && c <= 0xFB06) ||    // Latin ligatures
         (c >= 0x1F000 && c <= 0x1FAFF) ||  // pictographs and emoji
         c == 0xFEFF || c == 0xFFFD;
}

// Whether the input from its current position is valid UTF-8 for its first
// limit bytes and holds a multi-byte sequence, and either holds at least
// kAnyScriptSequences of them (whatever their script: a Cyrillic code page
// keeps valid UTF-8 for a few words at most) or more than half of the
// characters of its multi-byte sequences look like text. A sequence cut by the
// limit counts as valid and as text; one cut by the end of the input does not
// count as a multi-byte sequence.
bool SampleIsUtf8(std::size_t limit) {
  int multiByte = 0;
  int textLike = 0;
  auto verdict = [&] {
    return multiByte > 0 && (multiByte >= kAnyScriptSequences || textLike * 2 > multiByte);
  };
  std::size_t read = 0;
  while (read < limit) {
    const int lead = ReadByte();
    if (lead < 0) break;
    ++read;
    if (lead < 0x80) continue;
    int low = 0;
    int high = 0;
    const int count = SequenceShape(lead, &low, &high);
    if (count == 0) return false;
    unsigned value = static_cast<unsigned>(lead) & (0x3Fu >> count);
    for (int i = 0; i < count; ++i) {
      if (read >= limit) {
        ++multiByte;
        ++textLike;
        return verdict();
      }
      const int b = ReadByte();
      if (b < 0) return verdict();
      ++read;
      if (b < low || b > high) return false;
      value = (value << 6) | (static_cast<unsigned>(b) & 0x3F);
      low = 0x80;
      high = 0xBF;
    }
    ++multiByte;
    if (LooksLikeText(value)) ++textLike;
  }
  return verdict();
}

}  // namespace

void StartDecoding(TextEncoding encoding) {
  InputEncoding = encoding;
  HavePendingUnit = false;
  Utf8QueueLength = 0;
  Utf8QueuePos = 0;
}

TextEncoding DetectUnicodeInput() {
  RewindInput();
  const int b0 = ReadByte();
  const int b1 = ReadByte();
  if (b0 == 0xFF && b1 == 0xFE) return ENC_UTF16LE;
  if (b0 == 0xFE && b1 == 0xFF) return ENC_UTF16BE;
  if (b0 == 0xEF && b1 == 0xBB && ReadByte() == 0xBF) return ENC_UTF8;
  RewindInput();
  const bool utf8 = SampleIsUtf8(kUtf8SampleSize);
  RewindInput();
  return utf8 ? ENC_UTF8 : ENC_CODEPAGE;
}

TextEncoding StartInputDecoding(int cp) {
  const TextEncoding encoding = cp == CP_AUTO ? DetectUnicodeInput() : ENC_CODEPAGE;
  StartDecoding(encoding);
  return encoding;
}

std::optional<TextInput> OpenTextInput(const std::string& path) {
  if (!OpenReaderInput(path)) return std::nullopt;
  TextInput input;
  input.codePage = ConvertOptions.inputCodePage;
  input.encoding = StartInputDecoding(input.codePage);
  if (input.codePage == CP_AUTO && input.encoding == ENC_CODEPAGE) {
    RewindInput();
    input.codePage = DetectCodePage();
    RewindInput();
  }
  if (!ConvertOptions.quietMode) ConsoleWrite(EncodingTag(input.encoding, input.codePage));
  return input;
}

int ReadUnit() {
  if (InputEncoding != ENC_UTF8) return ReadUnit16();
  const int b = ReadByte();
  if (b < 0x80) return b;  // also the end (-1)
  return DecodeUtf8Rest(b, [] { return ReadByte(); });
}

char16_t ReadUtf8Rest(int lead, int (*next)()) {
  if (next) return DecodeUtf8Rest(lead, next);
  return DecodeUtf8Rest(lead, [] { return ReadInputByte(); });
}

int ReadUtf16AsUtf8Byte() {
  if (ByteInput.pushBackCount > 0) return ReadByte();
  if (Utf8QueuePos < Utf8QueueLength) return Utf8Queue[Utf8QueuePos++];
  const int unit = ReadUnit16();
  if (unit < 0x80) return unit;  // also the end (-1)
  Utf8QueuePos = 0;
  if (unit < 0x800) {
    Utf8Queue[0] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
    Utf8QueueLength = 1;
    return 0xC0 | (unit >> 6);
  }
  Utf8Queue[0] = static_cast<uint8_t>(0x80 | ((unit >> 6) & 0x3F));
  Utf8Queue[1] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
  Utf8QueueLength = 2;
  return 0xE0 | (unit >> 12);
}

std::string EncodingTag(TextEncoding encoding, int cp) {
  const char letter = encoding != ENC_CODEPAGE ? 'U' : kCodePageLetters[cp];
  return std::string("<") + letter + ">.";
}

void ReadUnicodeLines(Document& doc) {
  int previous = -1;
  for (int unit = ReadUnit(); unit >= 0; previous = unit, unit = ReadUnit()) {
    if (unit == 13) {
      EndLine(doc, LINE_TXT);
    } else if (unit == 10) {
      if (previous != 13) EndLine(doc, LINE_TXT);
    } else {
      AppendChar(doc, static_cast<char16_t>(unit), LINE_TXT);
    }
  }
  EndLine(doc, LINE_TXT);
}

}  // namespace muldo
