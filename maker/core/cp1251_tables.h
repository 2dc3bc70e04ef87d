// Character classes and letter case of code page 1251 (Windows Cyrillic).
//
// Tovik keeps all of its text in code page 1251.  The tables here give the
// case conversion of that code page (Russian, the other Cyrillic letters of
// the code page and Latin alike) and the character tables handed to the
// regular-expression engine, so that "(?i)" folds Russian letters, "\w" and
// "\b" know them, and "\s" is exactly blank, TAB, LF, CR and form feed.
#pragma once

#include <cstdint>
#include <string>

namespace tovik {

// Case of one byte of code page 1251; bytes without case come back unchanged.
char Cp1251UpperChar(char c);
char Cp1251LowerChar(char c);

// Whole texts converted to capital or small letters.
std::string Cp1251UpperCase(const std::string& text);
std::string Cp1251LowerCase(const std::string& text);

bool Cp1251IsLetter(char c);

// Three-way comparison that ignores letter case and sorts as a Russian user
// expects: other characters, digits, Latin letters, then the Cyrillic
// alphabet with Ё right after Е.  Texts that differ only in letter case
// compare equal.
int Cp1251CompareText(const std::string& a, const std::string& b);

// The regular-expression engine's character tables for code page 1251.
// Built once on first use and kept for the life of the process.
const uint8_t* Cp1251RegExprTables();

}  // namespace tovik
