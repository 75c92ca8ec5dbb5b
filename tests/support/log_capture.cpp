/*
 * Diverts Qt's logging into the capture's own list while it lives: the constructor points a
 * file-wide pointer at that list and installs the static Handler, and the destructor puts the
 * earlier handler back and clears the pointer.
 */
#include "tests/support/log_capture.h"

namespace {
// Refers to the list of the capture made most recently; null when none is live.
QList<LogCapture::Entry>* g_entries = nullptr;
} // namespace

LogCapture::LogCapture() {
    g_entries = &m_entries;
    m_previous = qInstallMessageHandler(&LogCapture::Handler);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_previous);
    g_entries = nullptr;
}

void LogCapture::Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // A null category is stored as an empty string, and messages that arrive while the pointer is
    // null are dropped.
    if (g_entries) g_entries->append({QString::fromUtf8(context.category ? context.category : ""), type, message});
}

bool LogCapture::warned(const char* category, const QString& text) const {
    for (const Entry& e : m_entries) {
        // Warnings, critical and fatal messages count; the category must match exactly, while the
        // text needs only to be contained.
        const bool serious = e.type == QtWarningMsg || e.type == QtCriticalMsg || e.type == QtFatalMsg;
        if (serious && e.category == QLatin1String(category) && e.text.contains(text)) return true;
    }
    return false;
}
