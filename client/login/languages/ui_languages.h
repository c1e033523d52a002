// The language of the program's own texts. A language name ("Deutsch", "Brasil", ...) is at once the
// stored choice (client option DefaultLanguage), the base name of the translation file in the
// translations folder and the item data of the login window's language list.
//
//   loadTranslation();                 // once at start: the stored choice, else the system locale's
//   setLanguage("Deutsch");            // the login window's choice: stored and written first, then loaded
//
// UI thread only. A missing translation file leaves the texts untranslated and is not reported.
#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

class QLocale;

// The language name for the locale: the country decides first (Brazil "Brasil", Taiwan "Taiwan"), then
// the language; a language without its own translation gives "English".
const char* languageNameForLocale(const QLocale& locale);
// languageNameForLocale of the system locale.
const char* defaultLanguageName();
// The stored choice, or defaultLanguageName when none is stored (the default is not stored).
std::string currentLanguageName();
// Replaces the installed translation by the file of currentLanguageName; installed only when it loaded.
// True when a translation is installed afterwards.
bool loadTranslation();
// Stores the name, writes the options file at once, then loads its translation.
void setLanguage(const std::string& name);

// The login window's list: (display text, language name), sorted by display text as UTF-16 code units.
// "Slovak" has no row: it is only ever the system locale's default.
std::vector<std::pair<QString, QString>> loginLanguageList();
