// The clock seam the link's timers run on: the fake clock in virtual time and the system clock.
#include "platform/clock.h"
#include "tests/support/fake_clock.h"

#include <QObject>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The expected list is in virtual time: the repeating 100 ms timer fires at 100, 200 and 300, the
// 150 ms single shot and the 250 ms one-off fire between those at their own times, and the timer
// stopped before any advance never fires.
TEST(FakeClockTest, AdvancingFiresDueTimersInOrderAtTheirOwnTime) {
    FakeClock clock;
    QObject context;
    std::vector<std::pair<int, std::int64_t>> fired; // which, when
    ClockTimer repeating(&context, [&] { fired.emplace_back(0, clock.elapsed()); });
    repeating.start(100);
    ClockTimer single(&context, [&] { fired.emplace_back(1, clock.elapsed()); });
    single.setSingleShot(true);
    single.start(150);
    ClockSingleShot(250, &context, [&] { fired.emplace_back(2, clock.elapsed()); });
    ClockTimer cancelled(&context, [&] { fired.emplace_back(3, clock.elapsed()); });
    cancelled.start(50);
    cancelled.stop();

    const std::uint32_t tick = clock.tickCount();
    clock.advance(300);
    EXPECT_EQ(fired, (std::vector<std::pair<int, std::int64_t>>{{0, 100}, {1, 150}, {0, 200}, {2, 250}, {0, 300}}));
    EXPECT_EQ(clock.tickCount() - tick, 300u);
    EXPECT_FALSE(single.isActive());
    EXPECT_TRUE(repeating.isActive());

    // A wait moves virtual time on to its time-out without sleeping.
    EXPECT_FALSE(ClockWaitUntil([] { return false; }, 10000));
    // The condition never holds, so the wait runs its full 10000 ms time-out and elapsed goes from
    // 300 to 10300 with no real sleep.
    EXPECT_EQ(clock.elapsed(), 10300);
}

// The context is destroyed 10 ms before the timer is due, so advancing to 20 ms must not call into
// the dead scope.
TEST(FakeClockTest, TimerOfADestroyedContextNeverFires) {
    FakeClock clock;
    bool fired = false;
    {
        QObject context;
        ClockSingleShot(10, &context, [&] { fired = true; });
    }
    clock.advance(20);
    EXPECT_FALSE(fired);
}

// No FakeClock exists here, so these timers and ticks are the real system clock's, and the check
// only asks for at least 19 ticks for a 20 ms timer.
TEST(SystemClockTest, TimersRunInRealTime) {
    QObject context;
    bool fired = false;
    ClockTimer timer(&context, [&] { fired = true; });
    timer.setSingleShot(true);
    timer.start(20);
    const std::uint32_t start = SystemClockInUse().tickCount();
    ASSERT_TRUE(ClockWaitUntil([&] { return fired; }, 5000));
    EXPECT_GE(SystemClockInUse().tickCount() - start, 19u);
    bool cancelledFired = false;
    ClockTimer cancelled(&context, [&] { cancelledFired = true; });
    cancelled.start(5);
    cancelled.stop();
    // This waits 30 ms, past the 5 ms the stopped timer was started with, so it would have had
    // time to fire.
    ClockWaitFor(30);
    EXPECT_FALSE(cancelledFired);
}

} // namespace
