#include "platform/session/session_signals.h"
#include "support/log_capture.h"

#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace horavane {

namespace {

void earlierHandler(int) {}

// Each of the session's signals is carried into the event loop: the handler
// itself calls nothing, the loop calls OnSignal once per signal.
TEST(SessionSignalsTest, EachSignalReachesTheEventLoop) {
    LogCapture log;
    SessionSignals session;
    ASSERT_TRUE(session.installed());
    std::vector<int> seen;
    session.OnSignal = [&seen](int signal) {
        seen.push_back(signal);
    };
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        seen.clear();
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(seen.empty()) << "called from inside the signal handler";
        EXPECT_TRUE(QTest::qWaitFor([&seen] { return !seen.empty(); }, 10000)) << signal;
        EXPECT_EQ(seen, std::vector<int>{signal});
    }
    // Two before the loop runs: both are told.
    seen.clear();
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    EXPECT_TRUE(QTest::qWaitFor([&seen] { return seen.size() == 2; }, 10000));
    EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGHUP}));
    // And each left its line in the log, named.
    std::vector<std::string> named;
    for (const std::string& line : log.texts("horavane.session")) {
        named.push_back(line.substr(0, line.find(':')));
    }
    EXPECT_EQ(named,
              (std::vector<std::string>{"SIGTERM", "SIGHUP", "SIGINT", "SIGTERM", "SIGHUP"}));
}

TEST(SessionSignalsTest, TheSignalsGoBackToTheirEarlierHandlers) {
    struct sigaction mine {};
    mine.sa_handler = earlierHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction original {};
    ASSERT_EQ(::sigaction(SIGHUP, &mine, &original), 0);
    {
        SessionSignals session;
        ASSERT_TRUE(session.installed());
        struct sigaction during {};
        ::sigaction(SIGHUP, nullptr, &during);
        EXPECT_NE(during.sa_handler, earlierHandler);
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, earlierHandler);
    ::sigaction(SIGHUP, &original, nullptr);
}

// Taken from the process's first moments, before any object: a signal that
// comes then is not lost, and is told to the first object once the event
// loop runs. (Last in this file: the early handlers stay for the process.)
TEST(SessionSignalsTest, ASignalBeforeAnyObjectIsToldToTheFirst) {
    SessionSignals::CatchEarly();
    EXPECT_FALSE(SessionSignals::Received());
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(SessionSignals::Received());
    std::vector<int> seen;
    {
        SessionSignals session;
        ASSERT_TRUE(session.installed());
        session.OnSignal = [&seen](int signal) {
            seen.push_back(signal);
        };
        EXPECT_TRUE(QTest::qWaitFor([&seen] { return !seen.empty(); }, 10000));
        EXPECT_EQ(seen, std::vector<int>{SIGTERM});
    }
    // Gone with its object, the signals stay caught: the process lives on.
    ASSERT_EQ(::raise(SIGHUP), 0);
    SessionSignals later;
    seen.clear();
    later.OnSignal = [&seen](int signal) {
        seen.push_back(signal);
    };
    EXPECT_TRUE(QTest::qWaitFor([&seen] { return !seen.empty(); }, 10000));
    EXPECT_EQ(seen, std::vector<int>{SIGHUP});
}

} // namespace

} // namespace horavane
