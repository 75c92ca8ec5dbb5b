/*
 * Resolves the program's own file and folder, with an override for tests, and derives the shipped
 * library folder and the user's project, library and macro folders from Qt's standard locations.
 */
#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {
// Empty means no override; it is changed only through OverrideProgramFolder and read by every
// ProgramFolder call.
QString g_override;
}

QString ProgramFile() { return QCoreApplication::applicationFilePath(); }

QString ProgramFolder() {
    const QString folder = g_override.isEmpty() ? QCoreApplication::applicationDirPath() : g_override;
    // A relative override is made absolute against the current directory, and cleanPath strips
    // ".." parts and trailing separators.
    return QDir::cleanPath(QDir(folder).absolutePath());
}

void OverrideProgramFolder(const QString& folder) { g_override = folder; }

// For example, /opt/vexa/bin gives /opt/vexa/Lib.
QString ProgramLibraryFolder() { return QDir::cleanPath(ProgramFolder() + QStringLiteral("/../Lib")); }

namespace {
QString UserDataFolder() { return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)); }
} // namespace

QString UserProjectsFolder() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                           QStringLiteral("/Vexa/Projetos"));
}

QString UserLibraryFolder() { return UserDataFolder() + QStringLiteral("/Lib"); }

QString UserMacroFolder() { return UserDataFolder() + QStringLiteral("/Macros"); }
