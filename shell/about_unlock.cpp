/*
 * Chooses the about-box unlock code and matches typed keys against it.
 */
#include "shell/about_unlock.h"

#include "platform/settings_store.h"

namespace {
bool IsCode(const QString& text) {
    if (text.size() != 8) return false;
    for (QChar c : text)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    return true;
}
} // namespace

QString DefaultAboutUnlockCode() { return QStringLiteral("QRN7V2ZK"); }

QString AboutUnlockCode() {
    // The setting is trimmed and upper-cased first, so a lower-case stored code still counts.
    const QString stored = ProgramSetting(QStringLiteral("AboutUnlockCode")).toString().trimmed().toUpper();
    return IsCode(stored) ? stored : DefaultAboutUnlockCode();
}

bool TAboutKeyBuffer::KeyPress(QChar key) {
    if (key.unicode() < 32 || key.unicode() > 127) {
        m_buffer.clear();
        return false;
    }
    m_buffer += key.toUpper();
    const qsizetype last = m_buffer.size() - 1;
    // A mismatch clears the buffer without retrying the key as a fresh start: when an 8-character
    // code has matched 3 keys and the fourth differs, the whole code must be typed again.
    if (m_buffer.size() > m_code.size() || m_buffer.at(last) != m_code.at(last)) {
        m_buffer.clear();
        return false;
    }
    if (m_buffer != m_code) return false;
    m_buffer.clear();
    return true;
}
