#pragma once

#include <QMap>
#include <QString>

#include <cstdint>

// The version resource of a program file. On this platform only the program's own file has
// one, built from the project version the build was configured with.
struct VersionResource {
    std::uint16_t language = 0; // the translation: language id and code page
    std::uint16_t codePage = 0;
    QMap<QString, QString> strings; // "FileVersion", "ProductName", ...
};

// Fills `resource` and returns true when `fileName` is the running program's file; false (and
// an empty resource) for any other file.
bool ReadVersionResource(const QString& fileName, VersionResource& resource);

// The name of a language identifier as the system would show it ("Português (Brasil)").
QString LanguageName(int languageId);
