/*
 * Turns a list of strings into comma text and back, quoting entries that need it. TNameValueList
 * builds on this: FromText splits each parsed entry into name and value, and ToText joins them
 * with "=" and quotes again. Lookups walk the list in order, so the first entry of a name wins.
 */
#include "controls/comma_text.h"

namespace {

bool NeedsQuotes(const QString& entry) {
    if (entry.isEmpty()) return true;
    for (QChar c : entry)
        if (c.unicode() <= u' ' || c == u',' || c == u'"') return true;
    return false;
}

} // namespace

QString ToCommaText(const QStringList& entries) {
    QString text;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0) text += u',';
        const QString& entry = entries[i];
        if (NeedsQuotes(entry)) {
            QString quoted = entry;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            text += u'"' + quoted + u'"';
        } else {
            text += entry;
        }
    }
    return text;
}

QStringList FromCommaText(const QString& text) {
    QStringList entries;
    // Empty text gives no entries, whereas "," gives two empty entries and "a," gives "a" and "".
    if (text.isEmpty()) return entries;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (true) {
        QString entry;
        // Quoted parts and plain parts may follow each other up to the next comma.
        while (i < n && text[i] != u',') {
            if (text[i] == u'"') {
                ++i;
                while (i < n) {
                    if (text[i] == u'"') {
                        // A doubled quote inside quotes is one literal quote, so "a""b" reads as
                        // a"b; a quote that is never closed takes the rest of the text.
                        if (i + 1 < n && text[i + 1] == u'"') {
                            entry += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    entry += text[i++];
                }
            } else {
                entry += text[i++];
            }
        }
        entries.append(entry);
        if (i >= n) break;
        ++i; // the comma
    }
    return entries;
}

TNameValueList TNameValueList::FromText(const QString& commaText) {
    TNameValueList list;
    for (const QString& entry : FromCommaText(commaText)) {
        // The split is at the first "=", so "a=b=c" has name a and value "b=c".
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0)
            list.Add(entry, QString());
        else
            list.Add(entry.left(eq), entry.mid(eq + 1));
    }
    return list;
}

QString TNameValueList::ToText() const {
    QStringList entries;
    entries.reserve(m_entries.size());
    for (const Entry& e : m_entries) entries.append(e.Name + u'=' + e.Value);
    return ToCommaText(entries);
}

bool TNameValueList::Contains(const QString& name) const {
    for (const Entry& e : m_entries)
        if (e.Name == name) return true;
    return false;
}

QString TNameValueList::Value(const QString& name) const {
    for (const Entry& e : m_entries)
        if (e.Name == name) return e.Value;
    return QString();
}

int TNameValueList::Integer(const QString& name, int defaultValue) const {
    bool ok = false;
    // Blanks around the digits are dropped; "0x10" or an empty value gives the default.
    const int value = Value(name).trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool TNameValueList::Boolean(const QString& name) const { return Value(name) != QStringLiteral("FALSE"); }
