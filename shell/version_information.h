#pragma once

#include <QIcon>
#include <QString>

// The version resource of a program file: its texts are empty when the file has none.
class TVersionInformation {
public:
    explicit TVersionInformation(const QString& fileName);

    QString FileVersion, FileDescription, LegalCopyright, ProductVersion, ProductName, CompanyName, InternalName,
        OriginalFileName;
    QString FirstLanguageName; // the language of the resource's first translation
    QString LanguageName;      // the language of the translation used
    std::uint8_t Portuguese = 0;
    QIcon Icon; // the program icon (only the program file has one); null when there is none
    QString FileName;
    QString FullPath;
    QString TranslationKey; // language and code page as eight hexadecimal digits
};
