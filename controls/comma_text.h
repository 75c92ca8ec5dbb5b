#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Comma text: a list of entries separated by commas. An entry holding a blank, a comma or a
// double quote (or nothing at all) is enclosed in double quotes, inner quotes doubled.
QString ToCommaText(const QStringList& entries);
QStringList FromCommaText(const QString& text);

// An ordered list of Name=Value entries kept as comma text. Names may repeat; lookups take the
// first entry of a name.
class TNameValueList {
public:
    struct Entry {
        QString Name;
        QString Value;
    };

    TNameValueList() = default;
    // Each entry is split at its first "="; an entry without one is a name with an empty value.
    static TNameValueList FromText(const QString& commaText);
    QString ToText() const;

    void Add(const QString& name, const QString& value) { m_entries.append({name, value}); }
    void AddInteger(const QString& name, int value) { Add(name, QString::number(value)); }
    void AddBoolean(const QString& name, bool value) { Add(name, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE")); }

    bool Contains(const QString& name) const;
    QString Value(const QString& name) const;
    // Decimal; a missing or bad value gives the default.
    int Integer(const QString& name, int defaultValue) const;
    // False only for the exact text "FALSE"; a missing value is true.
    bool Boolean(const QString& name) const;

    const QList<Entry>& Entries() const { return m_entries; }
    int Count() const { return int(m_entries.size()); }

private:
    QList<Entry> m_entries;
};
