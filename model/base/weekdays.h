#pragma once

#include <QString>

// Portuguese weekday names, 1 = Monday .. 7 = Sunday.
// Sets text to the long or short name; leaves it unchanged outside 1..7.
void WeekDayName(int index, bool longName, QString& text);
// 1..7 for a short or long name in any case with blanks around it; -1 otherwise.
int WeekDayFromName(const QString& name);
