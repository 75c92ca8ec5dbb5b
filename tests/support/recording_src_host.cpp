/*
 * Records each WM_SRC_ message the editor sends to the host and renders the record as a compact
 * trace. SrcMessage appends before calling onMessage, so a callback that inspects messages already
 * sees the current one.
 */
#include "tests/support/recording_src_host.h"

#include <QStringList>

std::intptr_t RecordingSrcHost::SrcMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    const Message m{message, wParam, lParam};
    messages.push_back(m);
    if (onMessage) onMessage(m);
    // Only WM_SRC_RELEASE gets a result chosen by the test; every other message answers 0.
    return message == WM_SRC_RELEASE ? releaseResult : 0;
}

QString RecordingSrcHost::Trace() const {
    QStringList parts;
    for (const Message& m : messages) {
        QString name;
        switch (m.message) {
        case WM_SRC_RELEASE: name = QStringLiteral("RELEASE"); break;
        case WM_SRC_MOVING: name = QStringLiteral("MOVING"); break;
        case WM_SRC_SEGMENTGRAB: name = QStringLiteral("SEGMENTGRAB"); break;
        case WM_SRC_SELECTION: name = QStringLiteral("SELECTION"); break;
        case WM_SRC_CONDUITDRAW: name = QStringLiteral("CONDUITDRAW"); break;
        case WM_SRC_INCOMPATREMOVED: name = QStringLiteral("INCOMPATREMOVED"); break;
        // A message with no name here shows as its hex number, e.g. 0x401(3,0).
        default: name = QStringLiteral("0x%1").arg(m.message, 0, 16); break;
        }
        parts << QStringLiteral("%1(%2,%3)").arg(name).arg(m.wParam).arg(m.lParam);
    }
    return parts.join(QLatin1Char(' '));
}
