#pragma once

#include <QString>
#include <QStringList>

// Command-line switches. The forms without a list look at the program's own arguments
// (QCoreApplication::arguments(), whose first entry is the program).
bool HasSwitch(const QString& name);
bool HasSwitch(const QString& name, const QStringList& arguments);
// Sets value to the parameter after the switch ("<empty>" when the switch is last); leaves it
// unchanged when the switch is absent.
void GetSwitchValue(const QString& name, QString& value);
void GetSwitchValue(const QString& name, QString& value, const QStringList& arguments);
