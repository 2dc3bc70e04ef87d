// The UI-text table: every text Tovik shows, looked up by key. 77 keys may
// be replaced by section "Main" of the language file "Tovik.lng"; each has a
// built-in Russian default. "ExtCompressorError", "Email", "URL" and
// "Version" are fixed. Texts are code page 1251.
#pragma once

#include <string>
#include <vector>

namespace tovik {

// The text of `key` (exact, case-sensitive); an empty text for an unknown or
// empty key. Reads LanguageFile anew at every call; without a language file
// object every text is its default.
std::string GetLangText(const std::string& key);

// Whether the UI texts in force are Russian, as the built-in ones are: most
// of the window's first captions and hints are written in Cyrillic letters.
// Without a language file object it reads "Tovik.lng" in the program folder.
bool UiTextsAreRussian();

// Puts Qt's own texts (the standard dialogs and buttons) into the language
// of the UI texts: installs Qt's Russian translations when the UI texts are
// Russian (and makes Russian the default locale, for the dialogs' dates and
// sizes), and takes back what an earlier call did. Returns
// whether they are installed now (false also when Qt's translations are
// missing). Needs the application object.
bool InstallQtTranslations();

// The 81 keys in the order in which they are tested.
const std::vector<std::string>& LangTextKeys();
// The built-in default of a key (before the "/n" and "/t" escapes), or the
// fixed text; empty for an unknown key.
std::string LangTextDefault(const std::string& key);

}  // namespace tovik
