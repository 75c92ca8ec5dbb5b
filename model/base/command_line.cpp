#include "model/base/command_line.h"

#include <QCoreApplication>

namespace {

// Index of the first parameter (after the program name) equal to the switch, or -1.
qsizetype FindSwitch(const QString& name, const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (QString::compare(arguments[i], name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

} // namespace

bool HasSwitch(const QString& name, const QStringList& arguments) { return FindSwitch(name, arguments) >= 0; }

bool HasSwitch(const QString& name) { return HasSwitch(name, QCoreApplication::arguments()); }

void GetSwitchValue(const QString& name, QString& value, const QStringList& arguments) {
    const qsizetype i = FindSwitch(name, arguments);
    if (i < 0) return;
    value = i + 1 < arguments.size() ? arguments[i + 1] : QStringLiteral("<empty>");
}

void GetSwitchValue(const QString& name, QString& value) { GetSwitchValue(name, value, QCoreApplication::arguments()); }
