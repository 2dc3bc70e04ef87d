// Conversion between code page 1251 (Windows Cyrillic), in which Tovik keeps
// its texts, and UTF-16, which the window and the voice take.
//
// Every byte of code page 1251 has a UTF-16 unit, so reading never loses
// anything (the one unassigned byte, 0x98, stands for U+0098 and comes back
// as 0x98). Characters that code page 1251 cannot hold are written as "?".
#pragma once

#include <string>
#include <string_view>

class QString;

std::u16string Cp1251ToUtf16(std::string_view text);
std::string Utf16ToCp1251(std::u16string_view text);

// The same at the window: QString holds UTF-16.
QString Cp1251ToQString(std::string_view text);
std::string QStringToCp1251(const QString& text);

// UTF-8 (our source files, file-system paths) into code page 1251 and back.
std::string Utf8ToCp1251(std::string_view text);
std::string Cp1251ToUtf8(std::string_view text);
