#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString g_override;
}

QString ProgramFile() { return QCoreApplication::applicationFilePath(); }

QString ProgramFolder() {
    const QString folder = g_override.isEmpty() ? QCoreApplication::applicationDirPath() : g_override;
    return QDir::cleanPath(QDir(folder).absolutePath());
}

void OverrideProgramFolder(const QString& folder) { g_override = folder; }
