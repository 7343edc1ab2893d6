#include "platform/clock/simulated_clock.h"
#include "platform/clock/system_clock.h"
#include "platform/errors.h"
#include "support/printers.h"
#include "support/private_bus.h"
#include "support/sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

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

// The simulated clock's file in a folder of the test's own.
class SimulatedClockTest : public ::testing::Test {
protected:
    std::string file() const { return folder.path().toStdString() + "/horavane-simulated-clock"; }
    void write(const std::string& text) const {
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << text;
    }
    std::string read() const {
        std::ifstream in(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string readingFailure(Clock& clock) {
        try {
            (void)clock.NowMicros();
            return "";
        } catch (const Exception& e) {
            return e.message();
        }
    }

    QTemporaryDir folder;
};

TEST_F(SimulatedClockTest, MovesItsOwnTimeOnly) {
    SimulatedClock clock(file());
    const std::int64_t before = RealTimeMicros();
    EXPECT_EQ(failureOf(clock, Target), "");
    EXPECT_GE(clock.NowMicros(), Target);
    EXPECT_LE(clock.NowMicros(), Target + 2000000);
    EXPECT_GE(RealTimeMicros(), before) << "the machine's clock is untouched";
}

TEST_F(SimulatedClockTest, RefusesWhatTheSystemRefuses) {
    SimulatedClock clock(file());
    for (const std::int64_t bad :
         {std::int64_t{-1}, std::int64_t{-86400000000LL}, std::int64_t{9223372036LL} * 1000000}) {
        EXPECT_EQ(failureOf(clock, bad), "The clock could not be set: Invalid argument") << bad;
    }
    EXPECT_EQ(read(), "") << "nothing written for a refused setting";
    EXPECT_EQ(failureOf(clock, 0), "");
}

TEST_F(SimulatedClockTest, ChosenByTheEnvironmentInTheRuntimeFolder) {
    qputenv("XDG_RUNTIME_DIR", folder.path().toUtf8());
    qputenv("HORAVANE_CLOCK", "simulated");
    const auto chosen = MakeClockFromEnvironment();
    const auto* simulated = dynamic_cast<SimulatedClock*>(chosen.get());
    ASSERT_NE(simulated, nullptr);
    EXPECT_EQ(simulated->file(), file());
    qputenv("HORAVANE_CLOCK", "");
    EXPECT_NE(dynamic_cast<SystemClock*>(MakeClockFromEnvironment().get()), nullptr);
}

// Two copies of the program, or the program and a tool, on one file: what
// one sets the other reads, and the file says it in one line.
TEST_F(SimulatedClockTest, TwoCopiesShareOneClock) {
    SimulatedClock first(file());
    SimulatedClock second(file());
    const std::int64_t start = RealTimeMicros();
    EXPECT_LE(second.NowMicros() - RealTimeMicros(), 1000) << "no file: no offset";
    EXPECT_EQ(failureOf(first, Target), "");
    EXPECT_GE(second.NowMicros(), Target);
    EXPECT_LE(second.NowMicros(), Target + 2000000);
    const std::string line = read();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    const long long offset = std::stoll(line);
    EXPECT_LE(std::abs(Target - start - offset), 2000000) << line;
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1) << "no file left beside it";
    // A tool sets it: a second fast, with or without the line feed.
    write("1000000\n");
    EXPECT_NEAR(static_cast<double>(first.NowMicros() - RealTimeMicros()), 1e6, 1e5);
    write("-2500000");
    EXPECT_NEAR(static_cast<double>(second.NowMicros() - RealTimeMicros()), -2.5e6, 1e5);
    write("+0");
    EXPECT_NEAR(static_cast<double>(first.NowMicros() - RealTimeMicros()), 0, 1e5);
}

// A file that is not an offset is an error that names the file, once; the
// readings go on from the last offset read until it reads well again.
TEST_F(SimulatedClockTest, ADamagedFileIsNamed) {
    const std::string damages[] = {
        "",
        "abc\n",
        "12 34\n",
        "1.5\n",
        "1500000\n\n",
        "--5\n",
        "999999999999999999999\n",
        std::string(100, '7'),
        "-100000000000000000\n",
        std::string("15\0 00\n", 7),
    };
    for (const std::string& damage : damages) {
        SimulatedClock clock(file());
        write("3000000\n");
        EXPECT_EQ(readingFailure(clock), "") << damage;
        write(damage);
        const std::string failure = readingFailure(clock);
        EXPECT_NE(failure.find("The simulated clock's file " + file()), std::string::npos)
            << "'" << damage << "': " << failure;
        EXPECT_EQ(readingFailure(clock), "") << "said once: " << damage;
        EXPECT_NEAR(static_cast<double>(clock.NowMicros() - RealTimeMicros()), 3e6, 1e5) << damage;
        write("4000000");
        EXPECT_NEAR(static_cast<double>(clock.NowMicros() - RealTimeMicros()), 4e6, 1e5) << damage;
        write(damage);
        EXPECT_NE(readingFailure(clock), "") << "a new damage is said again: " << damage;
    }
    // A folder where the file should be.
    std::remove(file().c_str());
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(file())));
    SimulatedClock clock(file());
    EXPECT_EQ(readingFailure(clock),
              "The simulated clock's file " + file() + " cannot be read: Is a directory");
}

TEST_F(SimulatedClockTest, ASettingReplacesADamagedFile) {
    write("garbage");
    SimulatedClock clock(file());
    EXPECT_EQ(failureOf(clock, Target), "");
    EXPECT_EQ(readingFailure(clock), "");
    EXPECT_GE(clock.NowMicros(), Target);
    // A folder that cannot take the file: the setting says where.
    SimulatedClock nowhere("/nonexistent-horavane-folder/clock");
    EXPECT_EQ(failureOf(nowhere, Target),
              "The clock could not be set: cannot write /nonexistent-horavane-folder/clock: No "
              "such file or directory");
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
