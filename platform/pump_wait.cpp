#include "platform/pump_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    while (true) {
        if (done()) return true;
        if (deadline.hasExpired()) return false;
        // Wake at least every 10 ms so conditions set without an event (flags, clocks) are seen.
        const qint64 left = deadline.isForever() ? 10 : std::clamp<qint64>(deadline.remainingTime(), 0, 10);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, int(left));
    }
}

void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}
