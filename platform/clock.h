#pragma once

#include <QDateTime>

#include <cstdint>

// Wall clock and millisecond tick counter. Code whose behaviour depends on time asks the clock
// in use, so tests can put it anywhere they like.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual std::uint32_t tickCount() const = 0; // milliseconds since an arbitrary start, wrapping
};

// The clock in use (the system clock unless a test installed another).
Clock& SystemClockInUse();
// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void InstallClock(Clock* clock);
