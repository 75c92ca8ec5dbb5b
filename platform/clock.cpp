#include "platform/clock.h"

#include <QElapsedTimer>

namespace {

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
