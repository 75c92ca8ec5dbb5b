#pragma once

#include <QLocale>

#include <memory>

// The system's default language as a Windows-style language identifier: 1046 Portuguese
// (Brazil), 2070 Portuguese (Portugal), 1033 English (United States) and so on.
class SystemLanguage {
public:
    virtual ~SystemLanguage() = default;
    virtual int languageId() const = 0;
};

// The identifier of a locale: an exact table for common locales; another territory of a
// listed language gives that language with its default sub-language; anything else 1033
// (the C locale included).
int LanguageIdOfLocale(const QLocale& locale);

// The language in use: QLocale::system() mapped by LanguageIdOfLocale, unless a test installed
// another.
int SystemLanguageId();
// Installs a language (nullptr restores the system's) and returns the previous one.
std::unique_ptr<SystemLanguage> InstallSystemLanguage(std::unique_ptr<SystemLanguage> language);

// The program speaks Portuguese (Brazil) whatever the desktop's language: Qt's own dialogs and
// standard buttons through Qt's translations, dates and month names through the default
// locale (numbers in files and on screen never follow a locale). Call once the application
// exists, before any window. False when Qt's Portuguese translations are not installed (the
// dialogs then stay in English; dates are Portuguese all the same).
bool InstallProgramLanguage();
// The program's locale: Portuguese (Brazil).
QLocale ProgramLocale();
