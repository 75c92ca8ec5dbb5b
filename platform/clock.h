#pragma once

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>

class QObject;

// Wall clock, millisecond tick counter, timers and waits. Code whose behaviour depends on time
// asks the clock in use, so tests can run it in virtual time on a clock they advance.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual std::uint32_t tickCount() const = 0; // milliseconds since an arbitrary start, wrapping

    // Runs `fn` once, `ms` milliseconds from now, on the thread of `context` (the GUI thread),
    // unless the timer is cancelled or `context` is destroyed first. Returns the timer's id (> 0).
    // The base class runs timers and waits in real time; a virtual clock overrides all three.
    virtual std::uint64_t startTimer(int ms, QObject* context, std::function<void()> fn);
    // Cancels a timer that has not fired; unknown or fired ids are ignored.
    virtual void cancelTimer(std::uint64_t id);
    // One step of a wait: processes window messages, waiting at most `maxMs` of this clock's
    // time for one; returns early once `done` holds.
    virtual void waitStep(const std::function<bool()>& done, int maxMs);
    // Whether timers and waits run in virtual time (a test's clock) rather than in real time.
    virtual bool virtualTime() const { return false; }
};

// The clock in use (the system clock unless a test installed another).
Clock& SystemClockInUse();
// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void InstallClock(Clock* clock);

// A timer on the clock in use when it is started: single shot or repeating, restarted by
// start(). The callback runs on the thread of the context. Stops when destroyed.
class ClockTimer {
public:
    ClockTimer(QObject* context, std::function<void()> fn);
    ~ClockTimer();
    ClockTimer(const ClockTimer&) = delete;
    ClockTimer& operator=(const ClockTimer&) = delete;

    void setSingleShot(bool on) { m_singleShot = on; }
    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }
    void start();
    void start(int ms);
    void stop();
    bool isActive() const { return m_id != 0; }

private:
    void Fire();

    QObject* m_context;
    std::function<void()> m_fn;
    Clock* m_clock = nullptr;
    QPointer<QTimer> m_realTimer; // in real time, one QTimer serves every start
    std::uint64_t m_id = 0;
    int m_interval = 0;
    bool m_singleShot = false;
};

// Runs `fn` once after `ms` milliseconds of the clock in use, unless `context` goes first.
void ClockSingleShot(int ms, QObject* context, std::function<void()> fn);
// Waits while processing window messages: true as soon as `done` holds, false when `timeoutMs`
// of the clock in use passed first (a negative time-out waits for ever). Never blocks the
// thread without processing messages.
bool ClockWaitUntil(const std::function<bool()>& done, int timeoutMs);
// Processes window messages for `ms` milliseconds of the clock in use.
void ClockWaitFor(int ms);
