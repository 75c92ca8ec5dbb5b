/*
 * Maps weekday numbers 1..7 to Portuguese long and short names and back, using one seven-entry
 * table in Monday-first order.
 */
#include "model/base/weekdays.h"

#include <array>

namespace {

struct Names {
    const char16_t* longName;
    const char16_t* shortName;
};

constexpr std::array<Names, 7> kNames = {{
    {u"Segunda", u"Seg"},
    {u"Terça", u"Ter"},
    {u"Quarta", u"Qua"},
    {u"Quinta", u"Qui"},
    {u"Sexta", u"Sex"},
    {u"Sábado", u"Sáb"},
    {u"Domingo", u"Dom"},
}};

} // namespace

void WeekDayName(int index, bool longName, QString& text) {
    // An index outside 1..7 would read outside the table, so the caller's text is kept as it was.
    if (index < 1 || index > 7) return;
    const Names& n = kNames[std::size_t(index - 1)];
    text = QString::fromUtf16(longName ? n.longName : n.shortName);
}

int WeekDayFromName(const QString& name) {
    // Only surrounding blanks are removed. Accents must still match, so "Sab" does not find "Sáb".
    const QString s = name.trimmed().toUpper();
    for (int i = 1; i <= 7; ++i) {
        const Names& n = kNames[std::size_t(i - 1)];
        // The short name is tried first, then the long one; the first day that matches wins.
        if (QString::compare(s, QString::fromUtf16(n.shortName), Qt::CaseInsensitive) == 0 ||
            QString::compare(s, QString::fromUtf16(n.longName), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
