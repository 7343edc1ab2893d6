// One server's word moves the clock far only when someone says so: the
// steps at one click and daily, the question and its answers, the clock
// known wrong from before the build, and what a refused daily setting leaves
// behind (its log line, one tray message a day, the next look).

#include "main/build_date.h"
#include "platform/clock/simulated_clock.h"
#include "platform/session/sleep_counting_timer.h"
#include "support/daytime_server.h"
#include "support/form_fixture.h"
#include "support/hive_inspector.h"
#include "support/log_capture.h"
#include "support/sandbox.h"
#include "support/server_time.h"
#include "support/time_zone.h"
#include "support/truth_server.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <fstream>

namespace horavane {

namespace {

using Server = LoopbackDaytimeServer;
constexpr std::int64_t S = 1000000;
constexpr std::int64_t Day = 86400 * S;

// The window on the fake clock, which stands still, asking a loopback
// server whose reply is 2000-07-17 02:09:33 UTC (9:09:33 PM Eastern); the
// monotonic clock stands still too, so the step is exactly what the test
// places the clock at.
class FarStepTest : public FormFixture {
protected:
    FarStepTest() {
        monotonicInUse = &monotonic;
        serverQueryIntervalMs = 0;
        dailyQueries = 1;
    }

    TFormMain& ready(std::uint16_t port, bool daily) {
        TFormMain& f = create();
        f.Edit1->setText(QStringLiteral("127.0.0.1"));
        f.Edit2->setText(QString::number(port));
        f.Edit4->setText(QStringLiteral("5"));
        f.ComboBox1->setCurrentIndex(1); // Eastern
        if (daily) {
            f.RadioButton1->click(); // the icon, automatic setting active
        }
        return f;
    }
    // The daily setting, as the timer runs it.
    bool runDaily(TFormMain& f) {
        bool wrote = false;
        application.Guard(
            [&] { wrote = f.setTheTime(SettingInProgress::Origin::Daily, dailyQueries); });
        return wrote;
    }
    std::string storedLastSet() { return HiveInspector(hive.path()).value("LastSet"); }

    // Nothing of a setting: no write, the last-set text as it was, nothing
    // stored of it, no day mark, no history.
    void expectNothingRecorded(TFormMain& f, const QString& labelBefore, const std::string& what) {
        EXPECT_TRUE(clock.writes.empty()) << what;
        EXPECT_EQ(f.Label4->text(), labelBefore) << what;
        EXPECT_EQ(storedLastSet().find("07/16/2000"), std::string::npos) << what;
        EXPECT_EQ(History.LastSetDayMark, "") << what;
        EXPECT_TRUE(hive.ReadSettings().empty()) << what;
    }

    ScopedTimeZone machineZone{"EST5"};
    const std::int64_t setInstant = UtcMicros(2000, 7, 17, 2, 9, 33) + 500000;
};

// Steps up to 1000 s are made as ever; beyond, "Set The Time" asks and the
// daily mode refuses.
TEST_F(FarStepTest, WhichStepsAreMadeAskedOrRefused) {
    enum Outcome { Made, Asked, Refused };
    const struct {
        const char* what;
        std::int64_t step; // the server's time less the clock's
        Outcome click;
        Outcome daily;
        const char* howFar;
    } cases[] = {
        {"-2 days", -2 * Day, Asked, Refused, "2 days fast"},
        {"-1001 s", -1001 * S, Asked, Refused, "16 minutes 41 seconds fast"},
        {"-999 s", -999 * S, Made, Made, ""},
        {"+10 min", 600 * S, Made, Made, ""},
        {"+2 days", 2 * Day, Asked, Refused, "2 days slow"},
    };
    for (const auto& c : cases) {
        for (const bool daily : {false, true}) {
            const std::string what = std::string(c.what) + (daily ? ", daily" : ", one click");
            SCOPED_TRACE(what);
            Server server;
            clock.writes.clear();
            clock.now = setInstant - c.step;
            dialogs.shown.clear();
            dialogs.answers.assign({{true, {}}}); // "Set", when asked
            tray.messages.clear();
            TFormMain& f = ready(server.port(), daily);
            const QString before = f.Label4->text();
            bool wrote = false;
            if (daily) {
                wrote = runDaily(f);
            } else {
                f.Button2->click();
                wrote = !clock.writes.empty();
            }
            const Outcome outcome = daily ? c.daily : c.click;
            EXPECT_EQ(wrote, outcome != Refused);
            if (outcome == Refused) {
                expectNothingRecorded(f, before, what);
            } else {
                EXPECT_EQ(clock.writes, std::vector<std::int64_t>{setInstant});
                EXPECT_EQ(f.Label4->text(), "Time last set on 07/16/2000 at 9:09:32 PM");
            }
            if (outcome == Asked) {
                ASSERT_EQ(dialogs.shown.size(), 1u);
                EXPECT_EQ(dialogs.shown[0].kind, "question");
                EXPECT_EQ(dialogs.shown[0].title, "&Set");
                EXPECT_EQ(dialogs.shown[0].text.toStdString(),
                          std::string("127.0.0.1 gives the time as 07/16/2000 9:09:33 PM, Eastern "
                                      "time. Your clock is ") +
                              c.howFar + ". Set it?");
            } else {
                EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
            }
            if (outcome == Refused) {
                EXPECT_EQ(tray.messages,
                          std::vector<std::string>{
                              std::string("Horavane: The server says this clock is ") + c.howFar +
                              "; not set without you. To set it, open Horavane and press \"Set "
                              "The Time\"."});
            }
            form.reset();
            QFile::remove(QString::fromStdString(hive.path()));
            History = THistory{};
            autoSetActive = 0;
        }
    }
}

// Cancel is what the question does but for "Set": the Cancel button,
// Escape and the close box all answer so (the real box's keys are tested
// with it, in the dialogs' tests). A cancelled setting sets and records
// nothing, and the next click asks again.
TEST_F(FarStepTest, CancelSetsAndRecordsNothing) {
    Server server;
    clock.now = setInstant + 2 * Day;
    TFormMain& f = ready(server.port(), false);
    const QString before = f.Label4->text();
    f.Button2->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].end, WaitEnd::Refused);
    expectNothingRecorded(f, before, "cancelled");
    EXPECT_FALSE(f.DaytimeClient1->IsConnected());
    EXPECT_TRUE(tray.messages.empty());
    // Asked again, and set this time.
    dialogs.answers.push_back({true, {}});
    f.Button2->click();
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(clock.writes, std::vector<std::int64_t>{setInstant});
    EXPECT_EQ(hive.ReadSettings().size(), 1u);
}

// The write takes the server's time as it is when the user answers, not
// when the question was put.
TEST_F(FarStepTest, TheAnswerSetsTheTimeOfItsMoment) {
    Server server;
    clock.now = setInstant + 2 * Day;
    TFormMain& f = ready(server.port(), false);
    dialogs.answers.push_back({true, {}});
    dialogs.whileOpen = [this](const FakeDialogs::Shown&) {
        monotonic.advance(std::chrono::seconds(30));
    };
    f.Button2->click();
    EXPECT_EQ(clock.writes, std::vector<std::int64_t>{setInstant + 30 * S});
}

// A shut-down while the question is open: the box is abandoned, and
// nothing is set or recorded.
TEST_F(FarStepTest, AShutDownWhileAskingSetsNothing) {
    Server server;
    clock.now = setInstant - 2 * Day;
    TFormMain& f = ready(server.port(), false);
    dialogs.answers.push_back({true, {}});
    dialogs.whileOpen = [&f](const FakeDialogs::Shown& box) {
        if (box.kind == "question") {
            f.Shutdown1Click();
        }
    };
    application.Guard([&] { f.Button2->click(); });
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown[0].end, WaitEnd::Abandoned);
    EXPECT_TRUE(clock.writes.empty());
    EXPECT_TRUE(hive.ReadSettings().empty());
}

// A clock 20 years behind reads before the program was built: it is known
// wrong, and a server's time after the build date is set at one click and
// daily, without a question.
TEST_F(FarStepTest, AClockBeforeTheBuildDateIsSetWithoutAQuestion) {
    const std::int64_t twentyYears = 20 * 31557600LL * S;
    TruthDaytimeServer server(0, std::chrono::milliseconds(0));
    ASSERT_LT(BuildDateMicros(), server.truthMicros()) << "the build lies in the past";
    for (const bool daily : {false, true}) {
        SCOPED_TRACE(daily ? "daily" : "one click");
        const std::string file = configHome.path().toStdString() + "/simulated-clock";
        std::ofstream(file) << -twentyYears << '\n';
        SimulatedClock simulated(file);
        ASSERT_LT(simulated.NowMicros(), BuildDateMicros());
        clockInUse = &simulated;
        dialogs.shown.clear();
        TFormMain& f = ready(server.port(), daily);
        if (daily) {
            EXPECT_TRUE(runDaily(f));
        } else {
            f.Button2->click();
        }
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
        EXPECT_NEAR(static_cast<double>(simulated.NowMicros() - server.truthMicros()), 0, 5e6)
            << "set to the server's time";
        EXPECT_EQ(hive.ReadSettings().size(), daily ? 2u : 1u);
        form.reset();
        autoSetActive = 0;
    }
}

// A refused daily setting says why in the log at every look, and in the
// tray once a day; the next day it tells again.
TEST_F(FarStepTest, TheRefusalIsLoggedEachTimeAndToldInTheTrayOnceADay) {
    LogCapture log;
    Server server;
    clock.now = setInstant - (2 * Day + 3 * 3600 * S);
    TFormMain& f = ready(server.port(), true);
    const QString before = f.Label4->text();
    for (int look = 0; look < 3; ++look) {
        EXPECT_FALSE(runDaily(f));
    }
    const std::string line =
        "the server says this clock is 2 days 3 hours slow; not set without you";
    EXPECT_EQ(log.texts("horavane.daily"), std::vector<std::string>(3, line));
    EXPECT_EQ(tray.messages.size(), 1u);
    // The next day, as the window's zone tells it.
    clock.now += Day;
    EXPECT_FALSE(runDaily(f));
    ASSERT_EQ(tray.messages.size(), 2u);
    EXPECT_EQ(tray.messages[1],
              "Horavane: The server says this clock is 1 day 3 hours slow; not set without you. "
              "To set it, open Horavane and press \"Set The Time\".");
    EXPECT_TRUE(dialogs.shown.empty());
    expectNothingRecorded(f, before, "refused");
}

// A refused step is no setting: the day is not done, and the next look
// comes at the interval the timer had, as after a query that failed.
TEST_F(FarStepTest, ARefusedDailySettingLooksAgainAsAfterAFailedQuery) {
    // A network of the test's own first, then the server and the window in it.
    if (!InTestSandbox() || !IntoOwnNetworkNamespace() ||
        std::system("ip link add v0 type veth peer name v1 && ip addr add 10.213.0.1/24 dev v0 "
                    "&& ip link set v0 up && ip link set v1 up") != 0) {
        GTEST_SKIP() << "needs a network interface of its own; runs only in the test sandbox";
    }
    Server server;
    clock.now = setInstant + 2 * Day;
    TFormMain& f = ready(server.port(), true);
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.DaytimeClient1->GetLocalIP() == "10.213.0.1"; }));
    for (const int interval : {900000, 3600000}) {
        f.Timer2->setInterval(interval);
        application.Guard([&] { f.Timer2Timer(); });
        EXPECT_EQ(f.Timer2->Interval(), interval);
    }
    EXPECT_EQ(server.accepted(), 2) << "each look asked the server";
    EXPECT_TRUE(clock.writes.empty());
    EXPECT_EQ(History.LastSetDayMark, "");
}

} // namespace

} // namespace horavane
