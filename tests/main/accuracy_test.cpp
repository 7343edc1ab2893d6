#include "support/form_fixture.h"
#include "support/time_zone.h"
#include "support/truth_server.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

namespace horavane {

namespace {

using namespace std::chrono_literals;

// The server's time is the machine's less 123.456 s; each clock's error is
// measured against it at the moment of the write.
constexpr std::int64_t Shift = -123456000;

class AccuracyTest : public FormFixture {
protected:
    ScopedTimeZone machineZone{"EST5"};

    TFormMain& ready(const TruthDaytimeServer& server) {
        TFormMain& f = create();
        f.Edit1->setText(QStringLiteral("127.0.0.1"));
        f.Edit2->setText(QString::number(server.port()));
        f.Edit4->setText(QStringLiteral("5"));
        f.ComboBox1->setCurrentIndex(1);
        return f;
    }
};

// One query: the server stamps at 0.9 of its second, 150 ms each way. The
// second it names is 0.9 s behind; the middle of it is within half a second.
TEST_F(AccuracyTest, OneQueryIsWithinHalfASecond) {
    TruthDaytimeServer server(Shift, 150ms);
    TruthClock truthClock(0, Shift);
    clockInUse = &truthClock;
    TFormMain& f = ready(server);
    server.waitForPhase(0.75);
    f.Button2->click();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
    ASSERT_EQ(truthClock.errors.size(), 1u);
    EXPECT_LE(std::abs(truthClock.errors[0]), 520000) << truthClock.errors[0];
    EXPECT_EQ(server.accepted(), 1) << "a click asks once";
}

// The daily setting, its 4 s spacing shortened: a clock that was exactly
// right, first asked at 0.7 of the server's second, ends within 50 ms after
// five timed queries (a few more when the loaded machine jitters) and is
// said to have been right.
TEST_F(AccuracyTest, FiveTimedQueriesAreWithinFiftyMilliseconds) {
    TruthDaytimeServer server(Shift, 20ms);
    TruthClock truthClock(Shift, Shift);
    clockInUse = &truthClock;
    serverQueryIntervalMs = 300;
    TFormMain& f = ready(server);
    std::set<QString> seen;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] { seen.insert(f.StatusBar1->SimpleText()); });
    watcher.start(10);
    server.waitForPhase(0.68);
    f.setTheTime(SettingInProgress::Origin::User, 5);
    watcher.stop();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
    EXPECT_GE(server.accepted(), 5);
    EXPECT_LE(server.accepted(), 7);
    ASSERT_EQ(truthClock.errors.size(), 1u) << "written once";
    EXPECT_LE(std::abs(truthClock.errors[0]), 50000) << truthClock.errors[0];
    EXPECT_LE(std::abs(truthClock.errors[0]), f.lastSetting().uncertainty);
    EXPECT_TRUE(f.Label4->toolTip().startsWith("The clock was right to"))
        << f.Label4->toolTip().toStdString();
    EXPECT_EQ(seen.count(QStringLiteral("Refining the time, 3 of 5")), 1u);
}

// One query leaves half a second unknown, and the tool tip says no more: a
// clock that was right agreed to within half a second, whatever the phase
// of the server's second; a clock 3 s fast was about 3 s fast.
TEST_F(AccuracyTest, OneQuerySaysWhatItKnows) {
    struct Case {
        std::int64_t clockOff; // the clock less the truth
        double phase;          // of the server's second at its stamp
        const char* tip;
    };
    const Case cases[] = {
        {0, 0.1, "The clock was right to within half a second"},
        {0, 0.9, "The clock was right to within half a second"},
        {3000000, 0.1, "The clock was about 3 s fast before this setting"},
        {3000000, 0.9, "The clock was about 3 s fast before this setting"},
    };
    TruthDaytimeServer server(Shift, 0ms);
    for (const Case& c : cases) {
        TruthClock truthClock(Shift + c.clockOff, Shift);
        clockInUse = &truthClock;
        TFormMain& f = ready(server);
        server.waitForPhase(c.phase);
        f.Button2->click();
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
        EXPECT_EQ(f.Label4->toolTip().toStdString(), c.tip) << c.phase;
        ASSERT_EQ(truthClock.errors.size(), 1u);
        EXPECT_LE(std::abs(truthClock.errors[0]), f.lastSetting().uncertainty) << c.phase;
    }
}

// What happens while a query waits moves nothing: the busy box a second
// click opens (its loop nested for 3 s), or the program held 1.5 s (a busy
// or swapping machine) just as the reply comes. The round trip, the
// uncertainty and the written instant are as without it; a clock 2 s fast
// is set to within what the one reply proves.
TEST_F(AccuracyTest, ALateReadMovesNothing) {
    struct Case {
        const char* what;
        std::function<void(TFormMain&)> meanwhile; // 30 ms into the query
        int boxes;
    };
    const Case cases[] = {
        {"nothing", nullptr, 0},
        {"a second click's box open 3 s",
         [this](TFormMain& f) {
             dialogs.delayMs = 3000;
             f.Button2->click();
         },
         1},
        {"the program held 1.5 s", [](TFormMain&) { std::this_thread::sleep_for(1500ms); }, 0},
    };
    TruthDaytimeServer server(Shift, 100ms);
    serverQueryIntervalMs = 300;
    for (const Case& c : cases) {
        TruthClock truthClock(Shift + 2000000, Shift);
        clockInUse = &truthClock;
        dialogs.shown.clear();
        dialogs.delayMs = 0;
        TFormMain& f = ready(server);
        QTimer meanwhile;
        meanwhile.setSingleShot(true);
        if (c.meanwhile) {
            QObject::connect(&meanwhile, &QTimer::timeout, [&] { c.meanwhile(f); });
            meanwhile.start(30);
        }
        f.Button2->click();
        ASSERT_EQ(dialogs.shown.size(), static_cast<std::size_t>(c.boxes)) << c.what;
        ASSERT_EQ(truthClock.errors.size(), 1u) << c.what;
        const std::int64_t uncertainty = f.lastSetting().uncertainty;
        EXPECT_LE(std::abs(truthClock.errors[0]), uncertainty) << c.what;
        // Half a second and half the round trip of about 0.2 s; read late,
        // the round trip would take in the 1.5 or 3 s.
        EXPECT_LT(uncertainty, 800000) << c.what;
        const auto records = hive.ReadSettings();
        ASSERT_FALSE(records.empty()) << c.what;
        EXPECT_GE(records.back().roundTripMicros, 200000) << c.what;
        EXPECT_LT(records.back().roundTripMicros, 800000) << c.what;
    }
}

// The refinement with one bad reply, the server's delays scripted per
// query on a 20 ms path: a reply whose way back took 280 ms (its round trip
// blurs it), or one stamped 2 s before it was asked for (it meets none of
// the others: set aside, and another query takes its place). Either way the
// clock ends within 50 ms, with at most seven queries, none closer than
// the turn.
TEST_F(AccuracyTest, OneBadReplyCannotSpoilTheRefinement) {
    using Delays = TruthDaytimeServer::Delays;
    struct Case {
        const char* what;
        Delays bad;
        int setAside;
    };
    const Case cases[] = {
        {"uneven", {20ms, 280ms, 0ms}, 0},
        {"stale", {20ms, 20ms, 2000ms}, 1},
    };
    for (const Case& c : cases) {
        TruthDaytimeServer server(Shift, 20ms);
        server.script([&c](int connection) {
            return connection == 2 ? c.bad : Delays{20ms, 20ms, 0ms};
        });
        TruthClock truthClock(Shift, Shift);
        clockInUse = &truthClock;
        serverQueryIntervalMs = 300;
        TFormMain& f = ready(server);
        std::set<QString> seen;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout,
                         [&] { seen.insert(f.StatusBar1->SimpleText()); });
        watcher.start(10);
        server.waitForPhase(0.55);
        f.setTheTime(SettingInProgress::Origin::User, 5);
        watcher.stop();
        EXPECT_TRUE(dialogs.shown.empty()) << c.what << dialogs.shown.front().text.toStdString();
        ASSERT_EQ(truthClock.errors.size(), 1u) << c.what;
        EXPECT_LE(std::abs(truthClock.errors[0]), 50000) << c.what << ": " << truthClock.errors[0];
        EXPECT_EQ(f.lastSetting().setAside, c.setAside) << c.what;
        EXPECT_EQ(f.lastSetting().replies, server.accepted()) << c.what;
        EXPECT_LE(server.accepted(), 7) << c.what;
        EXPECT_GE(server.accepted(), 5 + c.setAside) << c.what;
        if (c.setAside > 0) {
            EXPECT_EQ(seen.count(QStringLiteral("Refining the time, 6 of 6")), 1u) << c.what;
        }
        const auto accepted = server.acceptTimes();
        for (std::size_t i = 1; i < accepted.size(); ++i) {
            EXPECT_GE(accepted[i] - accepted[i - 1], 300ms) << c.what << ", query " << i + 1;
        }
    }
}

// A query after the first that fails ends the refinement: the clock is
// written once, from the first two replies, and no error is shown.
TEST_F(AccuracyTest, AFailedQueryKeepsTheEstimateSoFar) {
    TruthDaytimeServer server(Shift, 20ms);
    server.failFrom(3);
    TruthClock truthClock(0, Shift);
    clockInUse = &truthClock;
    serverQueryIntervalMs = 300;
    TFormMain& f = ready(server);
    f.setTheTime(SettingInProgress::Origin::User, 5);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
    EXPECT_EQ(server.accepted(), 3);
    ASSERT_EQ(truthClock.errors.size(), 1u) << "written once";
    // Two replies leave a quarter of a second in doubt, some slack for the
    // delays of a loaded machine.
    EXPECT_LE(std::abs(truthClock.errors[0]), 300000) << truthClock.errors[0];
    EXPECT_TRUE(f.Label4->text().startsWith(QStringLiteral("Time last set on ")));
}

// A first query that fails is the run's error, as for a click.
TEST_F(AccuracyTest, AFailedFirstQueryIsTheError) {
    TruthDaytimeServer server(Shift, 0ms);
    server.failFrom(1);
    TruthClock truthClock(0, Shift);
    clockInUse = &truthClock;
    serverQueryIntervalMs = 300;
    TFormMain& f = ready(server);
    application.Guard([&] { f.setTheTime(SettingInProgress::Origin::User, 5); });
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Connection closed by the server without a reply (127.0.0.1)");
    EXPECT_EQ(server.accepted(), 1);
    EXPECT_TRUE(truthClock.errors.empty());
}

} // namespace

} // namespace horavane
