/*
 * Answers version queries only for the running program. The file's canonical path must match the
 * program file's, and the strings come from the build-time version macro plus fixed texts.
 * LanguageName turns a stored language id back into a display name.
 */
#include "platform/version_resource.h"

#include "platform/program_folder.h"

#include <QFileInfo>

#ifndef VEXA_FILE_VERSION
#error "VEXA_FILE_VERSION must come from the build"
#endif

bool ReadVersionResource(const QString& fileName, VersionResource& resource) {
    resource = {};
    const QFileInfo file(fileName);
    const QFileInfo self(ProgramFile());
    // Canonical paths resolve symlinks and relative forms, so any path that reaches the program
    // file itself matches, and every other file leaves the resource empty.
    if (!file.exists() || file.canonicalFilePath() != self.canonicalFilePath()) return false;

    // 1046 is the id that LanguageName below names Português (Brasil). FileVersion and
    // ProductVersion both carry the same build version.
    resource.language = 1046;
    resource.codePage = 1252;
    const QString version = QStringLiteral(VEXA_FILE_VERSION);
    resource.strings = {
        {QStringLiteral("FileVersion"), version},
        {QStringLiteral("ProductVersion"), version},
        {QStringLiteral("FileDescription"), QStringLiteral("Vexa - Editor")},
        {QStringLiteral("ProductName"), QStringLiteral("Vexa")},
        {QStringLiteral("CompanyName"), QStringLiteral("Quorin")},
        {QStringLiteral("LegalCopyright"), QStringLiteral("Copyright © Quorin")},
        {QStringLiteral("InternalName"), QStringLiteral("vexa")},
        {QStringLiteral("OriginalFileName"), QStringLiteral("vexa")},
    };
    return true;
}

QString LanguageName(int languageId) {
    switch (languageId) {
    case 1046: return QStringLiteral("Português (Brasil)");
    case 2070: return QStringLiteral("Português (Portugal)");
    case 1033: return QStringLiteral("Inglês (Estados Unidos)");
    // Any other id gives an empty string.
    default: return QString();
    }
}
