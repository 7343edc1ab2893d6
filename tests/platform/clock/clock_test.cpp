#include "platform/clock/simulated_clock.h"
#include "platform/clock/system_clock.h"
#include "platform/errors.h"
#include "support/printers.h"
#include "support/private_bus.h"
#include "support/sandbox.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace horavane {

namespace {

std::string failureOf(Clock& clock, std::int64_t utcMicros) {
    try {
        return clock.SetTime(utcMicros) == WaitEnd::Done ? "" : "not done";
    } catch (const Exception& e) {
        return e.message();
    }
}

constexpr std::int64_t Target = 963799773LL * 1000000 + 250000; // 2000-07-17 02:09:33.25 UTC

TEST(SimulatedClockTest, MovesItsOwnTimeOnly) {
    SimulatedClock clock;
    const std::int64_t before = RealTimeMicros();
    EXPECT_EQ(failureOf(clock, Target), "");
    EXPECT_GE(clock.NowMicros(), Target);
    EXPECT_LE(clock.NowMicros(), Target + 2000000);
    EXPECT_GE(RealTimeMicros(), before) << "the machine's clock is untouched";
}

TEST(SimulatedClockTest, RefusesWhatTheSystemRefuses) {
    SimulatedClock clock;
    for (const std::int64_t bad :
         {std::int64_t{-1}, std::int64_t{-86400000000LL}, std::int64_t{9223372036LL} * 1000000}) {
        EXPECT_EQ(failureOf(clock, bad), "The clock could not be set: Invalid argument") << bad;
    }
    EXPECT_EQ(failureOf(clock, 0), "");
}

TEST(SimulatedClockTest, ChosenByTheEnvironment) {
    qputenv("HORAVANE_CLOCK", "simulated");
    EXPECT_NE(dynamic_cast<SimulatedClock*>(MakeClockFromEnvironment().get()), nullptr);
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
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/horavane-test-bus");
    SystemClock clock;
    EXPECT_EQ(failureOf(clock, Target), "The clock could not be set: Operation not permitted");
}

TEST_F(SystemClockTest, TimedatedGetsTheDifferenceRelativeAndInteractive) {
    PrivateBus bus;
    ASSERT_TRUE(bus.started());
    bus.becomeSystemBus();
    FakeTimedated timedated;
    ASSERT_TRUE(timedated.attach(bus.address()));
    SystemClock clock;
    const std::int64_t before = RealTimeMicros();
    EXPECT_EQ(failureOf(clock, Target), "");
    const std::int64_t after = RealTimeMicros();
    EXPECT_EQ(timedated.calls, 1);
    // The difference from a moment just before the call, so timedated adds
    // it to the clock as it reads once the password is given.
    EXPECT_LE(timedated.usec, Target - before);
    EXPECT_GE(timedated.usec, Target - after);
    EXPECT_TRUE(timedated.relative);
    EXPECT_TRUE(timedated.interactive);

    struct Refusal {
        const char* name;
        const char* text;
        const char* message;
    };
    const Refusal refusals[] = {
        {"org.freedesktop.timedate1.AutomaticTimeSyncEnabled",
         "Automatic time synchronization is enabled",
         "The clock could not be set: Automatic time synchronization is enabled. The system "
         "already keeps this clock in time; to let Horavane set it, turn automatic time "
         "synchronization off in the system's date and time settings (timedatectl set-ntp "
         "false)."},
        {"org.freedesktop.DBus.Error.AccessDenied", "Permission denied",
         "The clock could not be set: Permission denied"},
    };
    for (const auto& r : refusals) {
        timedated.errorName = QString::fromLatin1(r.name);
        timedated.errorText = QString::fromLatin1(r.text);
        EXPECT_EQ(failureOf(clock, Target), r.message);
    }
}

TEST_F(SystemClockTest, AWriteIsDoneOnlyOnceTimedatedHasAnswered) {
    PrivateBus bus;
    ASSERT_TRUE(bus.started());
    bus.becomeSystemBus();
    FakeTimedated timedated;
    timedated.hold = true; // as while polkit asks for the password
    ASSERT_TRUE(timedated.attach(bus.address()));
    SystemClock clock;
    // Answered while the write waits for it.
    timedated.onCall = [&timedated] {
        QTimer::singleShot(100, [&timedated] { timedated.answerHeld(); });
    };
    EXPECT_EQ(clock.SetTime(Target), WaitEnd::Done);
    // The program ends while timedated still waits: the wait returns, the
    // call has not finished, and the write is no success.
    timedated.onCall = [] {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    };
    EXPECT_EQ(clock.SetTime(Target), WaitEnd::Abandoned);
    EXPECT_EQ(timedated.calls, 2);
}

TEST_F(SystemClockTest, ABusWithoutTimedatedFallsBackToClockSettime) {
    PrivateBus bus;
    ASSERT_TRUE(bus.started());
    bus.becomeSystemBus();
    SystemClock clock;
    EXPECT_EQ(failureOf(clock, Target), "The clock could not be set: Operation not permitted");
}

} // namespace

} // namespace horavane
