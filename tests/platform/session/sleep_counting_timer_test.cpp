/*
 * Runs SleepCountingTimer against a fake clock, where each case moves time forward and changes the
 * interval or the switch, and then against the machine's BootClock. After each case's steps the
 * event loop delivers what the clock's wake-up posted, and then the tick count and RemainingTime
 * are checked.
 */
#include "platform/session/sleep_counting_timer.h"
#include "support/fakes.h"

#include <QCoreApplication>
#include <QTest>
#include <ctime>
#include <gtest/gtest.h>

namespace horavane {

namespace {

// Runs what the clock's wake-up posted.
void deliver() {
    // Two passes, so that work posted while the first pass runs is also delivered before the
    // counts are checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(SleepCountingTimerTest, TicksOnTheClockThatCountsSleepWithTheClassicSemantics) {
    constexpr int Hour = 3600000;
    struct Case {
        const char* what;
        std::function<void(FakeSleepClock&, SleepCountingTimer&)> steps;
        int ticks;
        std::int64_t remaining; // -1: disabled
    };
    // Worked numbers: after Hour/2 the same interval keeps the countdown and Hour/2 more reaches
    // it; a new 2*Hour interval restarts at that point, so Hour later Hour is still left;
    // re-enabled then Hour/4 later leaves 3*Hour/4.
    const Case cases[] = {
        {"not yet due", [](auto& c, auto&) { c.pass(Hour - 1); }, 0, 1},
        {"due, the next a whole interval later", [](auto& c, auto&) { c.pass(Hour); }, 1, Hour},
        {"the same interval leaves the countdown alone",
         [](auto& c, auto& t) {
             c.pass(Hour / 2);
             t.setInterval(Hour);
             c.pass(Hour / 2);
         },
         1, Hour},
        {"another interval counts from now",
         [](auto& c, auto& t) {
             c.pass(Hour / 2);
             t.setInterval(2 * Hour);
             c.pass(Hour);
         },
         0, Hour},
        {"a sleep over several intervals gives one tick at resume",
         [](auto& c, auto&) { c.pass(5 * Hour + 10); }, 1, Hour},
        {"disabled, nothing ticks",
         [](auto& c, auto& t) {
             t.setEnabled(false);
             c.pass(3 * Hour);
         },
         0, -1},
        {"enabled again, it counts from then",
         [](auto& c, auto& t) {
             t.setEnabled(false);
             c.pass(3 * Hour);
             t.setEnabled(true);
             c.pass(Hour / 4);
         },
         0, 3 * Hour / 4},
    };
    // Each case gets a fresh clock and timer, so no case's steps carry into the next.
    for (const auto& c : cases) {
        FakeSleepClock clock;
        SleepCountingTimer timer(Hour, clock);
        int ticks = 0;
        timer.OnTimer = [&ticks] {
            ++ticks;
        };
        c.steps(clock, timer);
        deliver();
        EXPECT_EQ(ticks, c.ticks) << c.what;
        EXPECT_EQ(timer.RemainingTime(), c.remaining) << c.what;
    }
}

// Milliseconds on CLOCK_BOOTTIME, with the nanoseconds truncated rather than rounded.
std::int64_t bootTimeMs() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The machine's clock for it is the boot-time clock (the monotonic clock
// plus every suspension), and its wake-up arrives in the event loop.
TEST(SleepCountingTimerTest, TheMachinesClockIsTheBootTimeClock) {
    BootClock clock;
    // NowMs must fall between two direct reads of the boot-time clock taken around it.
    const std::int64_t before = bootTimeMs();
    const std::int64_t now = clock.NowMs();
    const std::int64_t after = bootTimeMs();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);

    int woken = 0;
    clock.OnWake = [&woken] {
        ++woken;
    };
    // WakeAt only schedules the wake-up: OnWake is not called before the event loop runs.
    clock.WakeAt(clock.NowMs() + 20);
    EXPECT_EQ(woken, 0);
    EXPECT_TRUE(QTest::qWaitFor([&woken] { return woken == 1; }, 10000));
    clock.WakeAt(clock.NowMs() - 1000); // already past: at once
    EXPECT_TRUE(QTest::qWaitFor([&woken] { return woken == 2; }, 10000));

    // A 30 ms timer on the real clock should tick at least twice well within the 10 s wait.
    SleepCountingTimer timer(30, clock);
    int ticks = 0;
    timer.OnTimer = [&ticks] {
        ++ticks;
    };
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 2; }, 10000));
}

} // namespace

} // namespace horavane
