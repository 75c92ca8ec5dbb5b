#pragma once

// Records the messages logged through Qt while it lives (category, type and text), in place of
// printing them; the previous message handler comes back when it goes.

#include <QList>
#include <QString>
#include <QtGlobal>

class LogCapture {
public:
    struct Entry {
        QString category;
        QtMsgType type;
        QString text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QList<Entry>& entries() const { return m_entries; }
    // True when a warning (or worse) of Category holds Text.
    bool warned(const char* category, const QString& text) const;

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QList<Entry> m_entries;
    QtMessageHandler m_previous;
};
