#include "platform/pump_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs, Qt::PreciseTimer);
    // Wakes the wait at least every 10 ms, and at the deadline, so conditions set without an
    // event (flags, other threads, clocks) are seen.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    while (true) {
        if (done()) return true;
        if (deadline.hasExpired()) return false;
        const qint64 left = deadline.isForever() ? 10 : std::clamp<qint64>(deadline.remainingTime(), 1, 10);
        wake.start(int(left));
        // Sleeps until an event arrives: spinning here would take the processor from the very
        // threads and programs being waited for.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}
