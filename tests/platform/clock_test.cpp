/*
 * Tests the two clocks behind the Clock interface: a simulated one that keeps its own time, and
 * the system one that writes through a clock writer on the system bus or falls back to
 * clock_settime. failureOf turns each SetLocalTime call into its error text, empty on success, and
 * epochOf turns a LocalTime into epoch seconds for range checks. The system-clock tests skip
 * outside the test sandbox, and each sets the process environment before it builds its clock.
 */
#include "errors.h"
#include "private_bus.h"
#include "sandbox.h"
#include "simulated_clock.h"
#include "system_clock.h"

#include <gtest/gtest.h>

namespace {

std::string failureOf(Clock& clock, const LocalTime& t) {
    try {
        clock.SetLocalTime(t);
        return "";
    } catch (const Exception& e) {
        return e.message();
    }
}

long long epochOf(const LocalTime& t) {
    long long s = 0;
    EXPECT_TRUE(LocalTimeToEpoch(t, s));
    return s;
}

TEST(SimulatedClockTest, MovesItsOwnTimeOnly) {
    SimulatedClock clock;
    const LocalTime target{2000, 7, 16, 21, 9, 33, 0};
    EXPECT_EQ(failureOf(clock, target), "");
    const long long got = epochOf(clock.GetLocalTime());
    // The two-second window lets the simulated time run on between the set and the read; for
    // example, a set at 21:09:33 that reads back 21:09:34 passes.
    EXPECT_GE(got, epochOf(target));
    EXPECT_LE(got, epochOf(target) + 2);
    EXPECT_GE(ReadSystemLocalTime().year, 2026) << "the machine's clock is untouched";
}

TEST(SimulatedClockTest, RefusesTimesThatDoNotExist) {
    SimulatedClock clock;
    // Each entry breaks one field: month 13, 29 February in a common year, 31 April, day 0, hour
    // 24 and minute 60.
    const LocalTime bad[] = {
        {2000, 13, 1, 0, 0, 0, 0}, {2001, 2, 29, 0, 0, 0, 0},  {2000, 4, 31, 0, 0, 0, 0},
        {2000, 7, 0, 0, 0, 0, 0},  {2000, 7, 16, 24, 0, 0, 0}, {2000, 7, 16, 1, 60, 0, 0},
    };
    for (const LocalTime& t : bad) {
        EXPECT_EQ(failureOf(clock, t), "The clock could not be set: Invalid argument");
    }
    // The same 29 February is accepted in 2000, a leap year, so the check follows the calendar
    // rather than a fixed day count per month.
    EXPECT_EQ(failureOf(clock, {2000, 2, 29, 0, 0, 0, 0}), "");
}

TEST(SimulatedClockTest, ChosenByTheEnvironment) {
    qputenv("HORAVANE_CLOCK", "simulated");
    EXPECT_NE(dynamic_cast<SimulatedClock*>(MakeClockFromEnvironment().get()), nullptr);
    // An empty value is not "simulated", so the factory gives the system clock.
    qputenv("HORAVANE_CLOCK", "");
    EXPECT_NE(dynamic_cast<SystemClock*>(MakeClockFromEnvironment().get()), nullptr);
}

// Everything below writes through the real clock writer. Outside the test
// sandbox a fallback to clock_settime would change the machine's time, so
// these run only inside it, where that call must fail. A process keeps its
// first system bus connection, so each needs a process of its own, as CTest
// gives it.
class SystemClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InTestSandbox()) {
            GTEST_SKIP() << "writes through the real clock writer; runs only in the test sandbox";
        }
    }
};

TEST_F(SystemClockTest, WithoutASystemBusClockSettimeIsRefused) {
    // Points the system bus at a socket path that does not exist, so only clock_settime is left,
    // and the sandbox refuses it.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/horavane-test-bus");
    SystemClock clock;
    EXPECT_EQ(failureOf(clock, {2000, 7, 16, 21, 9, 33, 0}),
              "The clock could not be set: Operation not permitted");
}

TEST_F(SystemClockTest, TimedatedGetsTheMomentNotRelativeAndInteractive) {
    PrivateBus bus;
    ASSERT_TRUE(bus.started());
    bus.becomeSystemBus();
    FakeTimedated timedated;
    ASSERT_TRUE(timedated.attach(bus.address()));
    SystemClock clock;
    // The last field is milliseconds: below, 250 becomes 250000 microseconds added to the epoch
    // seconds times a million.
    const LocalTime target{2000, 7, 16, 21, 9, 33, 250};
    EXPECT_EQ(failureOf(clock, target), "");
    EXPECT_EQ(timedated.calls, 1);
    EXPECT_EQ(timedated.usec, epochOf(target) * 1000000 + 250000);
    EXPECT_FALSE(timedated.relative);
    EXPECT_TRUE(timedated.interactive);

    // The fake answers the next call with this error, and the message passed on carries its text,
    // not its name.
    timedated.errorName = QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled");
    timedated.errorText = QStringLiteral("Automatic time synchronization is enabled");
    EXPECT_EQ(failureOf(clock, target),
              "The clock could not be set: Automatic time synchronization is enabled");
}

TEST_F(SystemClockTest, ABusWithoutTimedatedFallsBackToClockSettime) {
    PrivateBus bus;
    ASSERT_TRUE(bus.started());
    bus.becomeSystemBus();
    SystemClock clock;
    EXPECT_EQ(failureOf(clock, {2000, 7, 16, 21, 9, 33, 0}),
              "The clock could not be set: Operation not permitted");
}

} // namespace
