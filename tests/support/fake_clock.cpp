#include "tests/support/fake_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {
// Real time a wait gives the peers before virtual time moves on without them: a safety net
// against a settled condition that never holds, not a timing the tests rely on.
constexpr int kUnsettledLimitMs = 5000;
// Virtual time a step moves at most while a cycle of requests runs.
constexpr std::int64_t kExchangeStepMs = 1;
} // namespace

FakeClock::FakeClock(QDateTime start) : m_start(std::move(start)) { InstallClock(this); }

FakeClock::~FakeClock() { InstallClock(nullptr); }

std::uint64_t FakeClock::startTimer(int ms, QObject* context, std::function<void()> fn) {
    const std::uint64_t id = ++m_lastId;
    m_timers.emplace(std::make_pair(m_elapsed + std::max(ms, 0), id), Entry{id, context, std::move(fn)});
    return id;
}

void FakeClock::cancelTimer(std::uint64_t id) {
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
        if (it->second.id == id) {
            m_timers.erase(it);
            return;
        }
}

bool FakeClock::FireNext(std::int64_t limit) {
    while (!m_timers.empty()) {
        const auto it = m_timers.begin();
        if (it->first.first > limit) return false;
        m_elapsed = std::max(m_elapsed, it->first.first);
        Entry entry = std::move(it->second);
        m_timers.erase(it);
        if (!entry.context) continue; // its owner is gone
        entry.fn();
        return true;
    }
    return false;
}

void FakeClock::advance(int ms) {
    const std::int64_t target = m_elapsed + ms;
    do {
        for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    } while (FireNext(target));
    m_elapsed = target;
}

void FakeClock::waitStep(const std::function<bool()>& done, int maxMs) {
    QElapsedTimer real;
    real.start();
    const auto settled = [this] { return !m_settled || m_settled(); };
    // Whether the step ends with a cycle's next request on its way.
    bool inExchange = false;
    // Events already queued are handled, and bytes on their way in real time arrive, before
    // virtual time moves.
    for (int round = 0;; ++round) {
        QCoreApplication::processEvents();
        if (done()) return;
        if (settled()) {
            if (round >= 4) break;
            continue;
        }
        if (real.elapsed() > kUnsettledLimitMs) {
            qWarning("FakeClock: peers still busy after %d ms of real time; time moves on", kUnsettledLimitMs);
            break;
        }
        QTimer wake;
        wake.start(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (settled()) {
            // A reply is in. What it queued is handled; when that sends the next request at
            // once (the monitoring cycle), the peers never pause longer than this: time moves a
            // little with that request on its way.
            QCoreApplication::processEvents();
            if (done()) return;
            if (!settled()) {
                inExchange = true;
                break;
            }
        }
    }
    // One step: to the next timer, or by the time the caller waits for when that comes first.
    // In an exchange it is at most kExchangeStepMs, so a cycle of exchanges takes virtual time
    // as it would take real time, and timers fall between its exchanges.
    std::int64_t limit = m_elapsed + std::max(maxMs, 0);
    if (inExchange) limit = std::min(limit, m_elapsed + kExchangeStepMs);
    if (!FireNext(limit)) m_elapsed = limit;
}
