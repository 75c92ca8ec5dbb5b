#pragma once

#include "platform/clock.h"

#include <QPointer>

#include <functional>
#include <map>
#include <utility>

// A clock in virtual time. Timers fire only when time is advanced, in the order they fall due;
// waits through the clock (ClockWaitUntil) advance it to the next timer whenever the test's
// `settled` condition says nothing is on its way in real time (a peer still answering, a
// connection being made); while a cycle sends each request as soon as the last reply is in
// (the monitoring), it moves a millisecond an exchange. Installs itself for its lifetime.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    QDateTime now() const override { return m_start.addMSecs(qint64(m_elapsed)); }
    std::uint32_t tickCount() const override { return std::uint32_t(m_tick0 + m_elapsed); }
    std::uint64_t startTimer(int ms, QObject* context, std::function<void()> fn) override;
    void cancelTimer(std::uint64_t id) override;
    void waitStep(const std::function<bool()>& done, int maxMs) override;
    bool virtualTime() const override { return true; }

    // Moves time on by `ms`, firing every timer that falls due meanwhile, each at its own time.
    void advance(int ms);
    // Milliseconds of virtual time since the clock was made.
    std::int64_t elapsed() const { return m_elapsed; }
    int pendingTimers() const { return int(m_timers.size()); }
    // Whether nothing is on its way in real time; virtual time stands still until it holds.
    void setSettled(std::function<bool()> settled) { m_settled = std::move(settled); }

private:
    struct Entry {
        std::uint64_t id;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    // Fires the first timer due at or before `limit`; false when there is none.
    bool FireNext(std::int64_t limit);

    QDateTime m_start;
    std::uint32_t m_tick0 = 1000;
    std::int64_t m_elapsed = 0;
    std::uint64_t m_lastId = 0;
    std::map<std::pair<std::int64_t, std::uint64_t>, Entry> m_timers; // (due, id) -> timer
    std::function<bool()> m_settled;
};
