/*
 * Reads a program file's version resource into plain fields: the version texts, the language and
 * its name, and a translation key. It also attaches the program icon. A file without a resource,
 * or one whose reading throws, leaves the texts empty; the failure is only logged.
 */
#include "shell/version_information.h"

#include "platform/version_resource.h"
#include "shell/logging.h"
#include "shell/program_images.h"

#include <QFileInfo>

TVersionInformation::TVersionInformation(const QString& fileName) : FileName(fileName) {
    try {
        FullPath = QFileInfo(fileName).absoluteFilePath();
        VersionResource res;
        // A file without a resource keeps only FileName and FullPath; the other fields stay empty.
        if (!ReadVersionResource(fileName, res)) return;
        // Only the program's own file has a resource here, and with it the program icon.
        Icon = ProgramIcon();

        FirstLanguageName = ::LanguageName(res.language);
        LanguageName = FirstLanguageName;
        // Portuguese is 1 only for language id 1046 and 0 for any other.
        Portuguese = res.language == 1046 ? 1 : 0;
        // Each number becomes four upper-case hexadecimal digits. For example, language 1046 (416
        // hex) with code page 1252 (4E4 hex) gives "041604E4".
        TranslationKey = QStringLiteral("%1%2")
                             .arg(res.language, 4, 16, QLatin1Char('0'))
                             .arg(res.codePage, 4, 16, QLatin1Char('0'))
                             .toUpper();
        // A name absent from the resource gives an empty string.
        const auto text = [&](const char* name) { return res.strings.value(QString::fromLatin1(name)); };
        FileVersion = text("FileVersion");
        FileDescription = text("FileDescription");
        LegalCopyright = text("LegalCopyright");
        ProductVersion = text("ProductVersion");
        ProductName = text("ProductName");
        CompanyName = text("CompanyName");
        InternalName = text("InternalName");
        OriginalFileName = text("OriginalFileName");
    } catch (const std::exception& e) {
        // An unreadable resource leaves the texts empty.
        qCWarning(lcShell) << "Version information of" << fileName << "unreadable:" << e.what();
    }
}
