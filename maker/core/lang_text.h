// The UI-text table: every text Tovik shows, looked up by key. 77 keys may
// be replaced by section "Main" of the language file "Tovik.lng"; each has a
// built-in Russian default. "ExtCompressorError", "Email", "URL" and
// "Version" are fixed. Texts are code page 1251.
#pragma once

#include <string>
#include <vector>

// The text of `key` (exact, case-sensitive); an empty text for an unknown or
// empty key. Reads LanguageFile anew at every call; without a language file
// object every text is its default.
std::string GetLangText(const std::string& key);

// The 81 keys in the order in which they are tested.
const std::vector<std::string>& LangTextKeys();
// The built-in default of a key (before the "/n" and "/t" escapes), or the
// fixed text; empty for an unknown key.
std::string LangTextDefault(const std::string& key);
