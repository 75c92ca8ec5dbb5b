/*
 * Rewrites a list of bare file names into switch-and-file pairs; a list holding any switch passes
 * through as given.
 */
#include "shell/file_arguments.h"

#include <QFileInfo>

#include <algorithm>

QStringList FileArgumentsAsSwitches(const QStringList& arguments) {
    const bool anySwitch =
        std::any_of(arguments.begin(), arguments.end(), [](const QString& a) { return a.startsWith(u'-'); });
    if (anySwitch) return arguments;
    QStringList switches;
    for (const QString& file : arguments) {
        // suffix() is the text after the last dot, so "x.tar.ZKG" gives "zkg"; a name without a
        // dot gives an empty suffix and is dropped.
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix == QLatin1String("zkp") || suffix == QLatin1String("zkg") || suffix == QLatin1String("zkm") ||
            suffix == QLatin1String("zlp"))
            switches << QStringLiteral("-o") + suffix << file;
    }
    return switches;
}
