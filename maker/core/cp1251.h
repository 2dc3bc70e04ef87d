// Conversion between code page 1251 (Windows Cyrillic), in which Tovik keeps
// its texts, and UTF-16, which the window and the voice take; and between
// UTF-16 and UTF-8, which the synthesiser and libxml2 speak.
//
// Every byte of code page 1251 has a UTF-16 unit, so reading never loses
// anything (the one unassigned byte, 0x98, stands for U+0098 and comes back
// as 0x98). Characters that code page 1251 cannot hold are written as "?",
// or as their look-alikes by the folded conversion.
#pragma once

#include <string>
#include <string_view>

class QString;

namespace tovik {

std::u16string Cp1251ToUtf16(std::string_view text);
std::string Utf16ToCp1251(std::u16string_view text);

// The same for a text that is to be read aloud (a FictionBook book's text),
// where a "?" would split a word and read as a question: a character that
// code page 1251 lacks becomes its look-alike (é e, ł l, ½ 1/2, ﬁ fi, a Greek
// letter its Latin transliteration); a combining mark is left out (the
// stress mark after a vowel), or joins the letter before it where the code
// page holds the two as one letter (и and the breve: й); so are format
// characters (zero width space, joiners) and spacing accents. A character
// without a look-alike becomes a blank.
std::string Utf16ToCp1251Folded(std::u16string_view text);

// The same at the window: QString holds UTF-16.
QString Cp1251ToQString(std::string_view text);
std::string QStringToCp1251(const QString& text);

// UTF-8 (our source files, file-system paths) into code page 1251 and back.
std::string Utf8ToCp1251(std::string_view text);
std::string Cp1251ToUtf8(std::string_view text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; a byte that does not begin a well-formed sequence (or a
// sequence cut short, a surrogate, a value beyond U+10FFFF) becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Whether text is well-formed UTF-8 throughout (no overlong forms, no
// surrogates, nothing beyond U+10FFFF).
bool IsUtf8(std::string_view text);

}  // namespace tovik
