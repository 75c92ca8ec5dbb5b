#include "platform/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <map>

namespace {

// Timers and waits in real time, on QTimer.
class RealTimers {
public:
    std::uint64_t Start(int ms, QObject* context, std::function<void()> fn) {
        const std::uint64_t id = ++m_lastId;
        auto* timer = new QTimer(context);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer); // never earlier than asked
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)] {
            m_timers.erase(id);
            timer->deleteLater();
            fn();
        });
        // A timer whose context goes away goes with it.
        QObject::connect(timer, &QObject::destroyed, [this, id] { m_timers.erase(id); });
        m_timers[id] = timer;
        timer->start(std::max(ms, 0));
        return id;
    }

    void Cancel(std::uint64_t id) {
        const auto it = m_timers.find(id);
        if (it == m_timers.end()) return;
        QTimer* timer = it->second;
        m_timers.erase(it);
        timer->stop();
        timer->deleteLater();
    }

private:
    std::uint64_t m_lastId = 0;
    std::map<std::uint64_t, QTimer*> m_timers;
};

RealTimers& Real() {
    static RealTimers timers;
    return timers;
}

class SystemClock final : public Clock {
public:
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::uint32_t tickCount() const override { return static_cast<std::uint32_t>(m_timer.elapsed()); }

private:
    QElapsedTimer m_timer;
};

Clock* g_installed = nullptr;

} // namespace

Clock& SystemClockInUse() {
    static SystemClock system;
    return g_installed ? *g_installed : system;
}

void InstallClock(Clock* clock) { g_installed = clock; }

std::uint64_t Clock::startTimer(int ms, QObject* context, std::function<void()> fn) {
    return Real().Start(ms, context, std::move(fn));
}

void Clock::cancelTimer(std::uint64_t id) { Real().Cancel(id); }

void Clock::waitStep(const std::function<bool()>&, int maxMs) {
    // Wakes at least every 10 ms, so conditions set without an event (flags, other threads)
    // are seen; sleeps otherwise, leaving the processor to the threads being waited for.
    thread_local QTimer* wake = nullptr;
    if (!wake) {
        wake = new QTimer; // lives as long as the thread; one per thread, shared by nested waits
        wake->setTimerType(Qt::PreciseTimer);
        wake->setSingleShot(true);
    }
    // A wake-up already due as soon as this one would be is kept: restarting it costs more.
    const int ms = std::clamp(maxMs, 1, 10);
    if (!wake->isActive() || wake->remainingTime() > ms) wake->start(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

ClockTimer::ClockTimer(QObject* context, std::function<void()> fn) : m_context(context), m_fn(std::move(fn)) {}

ClockTimer::~ClockTimer() {
    stop();
    delete m_realTimer; // a QPointer: nothing when the context already took it
}

void ClockTimer::start() {
    stop();
    m_clock = &SystemClockInUse();
    if (!m_clock->virtualTime()) {
        if (!m_realTimer) {
            m_realTimer = new QTimer(m_context);
            m_realTimer->setSingleShot(true);
            m_realTimer->setTimerType(Qt::PreciseTimer); // never earlier than asked
            QObject::connect(m_realTimer, &QTimer::timeout, m_realTimer, [this] { Fire(); });
        }
        m_id = ~std::uint64_t(0);
        m_realTimer->start(std::max(m_interval, 0));
        return;
    }
    m_id = m_clock->startTimer(m_interval, m_context, [this] { Fire(); });
}

void ClockTimer::start(int ms) {
    m_interval = ms;
    start();
}

void ClockTimer::stop() {
    if (m_realTimer) m_realTimer->stop();
    if (m_id != 0 && m_clock && m_clock->virtualTime()) m_clock->cancelTimer(m_id);
    m_id = 0;
}

void ClockTimer::Fire() {
    m_id = 0;
    if (!m_singleShot) start(); // a repeating timer counts its next interval from now
    m_fn();
}

void ClockSingleShot(int ms, QObject* context, std::function<void()> fn) {
    SystemClockInUse().startTimer(ms, context, std::move(fn));
}

bool ClockWaitUntil(const std::function<bool()>& done, int timeoutMs) {
    Clock& clock = SystemClockInUse();
    const std::uint32_t start = clock.tickCount();
    while (true) {
        if (done()) return true;
        int left = 10;
        if (timeoutMs >= 0) {
            const std::int64_t passed = std::int64_t(std::uint32_t(clock.tickCount() - start));
            if (passed >= timeoutMs) return false;
            left = int(timeoutMs - passed);
        }
        clock.waitStep(done, left);
    }
}

void ClockWaitFor(int ms) {
    ClockWaitUntil([] { return false; }, ms);
}
