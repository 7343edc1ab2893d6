// The daily setting obeys what the user chooses while it runs: suspending,
// "Only when asked" and "Set The Time" in the middle of its refinement; and
// a daily tick that meets a setting in progress.

#include "platform/session/sleep_counting_timer.h"
#include "support/daytime_server.h"
#include "support/form_fixture.h"
#include "support/hive_inspector.h"
#include "support/time_zone.h"
#include "support/truth_server.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <chrono>
#include <functional>

namespace horavane {

namespace {

using namespace std::chrono_literals;

// The machine's clock is 123.456 s behind the server's: a setting that
// wrote would say so in a message of its own.
constexpr std::int64_t Shift = -123456000;

class SettingInProgressTest : public FormFixture {
protected:
    SettingInProgressTest() {
        clockInUse = &truthClock;
        // The 4 s turn between two queries, shortened.
        serverQueryIntervalMs = 300;
    }

    // The window in the daily mode, automatic setting active, asking the
    // loopback server.
    TFormMain& daily(std::uint16_t port) {
        TFormMain& f = create();
        f.Edit1->setText(QStringLiteral("127.0.0.1"));
        f.Edit2->setText(QString::number(port));
        f.Edit4->setText(QStringLiteral("5"));
        f.ComboBox1->setCurrentIndex(1);
        f.RadioButton1->click();
        return f;
    }

    // Runs the daily setting; `act` runs once the server has answered
    // `replies` queries and the refinement waits for its next one.
    template <typename Server>
    bool runDaily(TFormMain& f, const Server& server, int replies,
                  const std::function<void()>& act) {
        bool acted = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!acted && server.accepted() == replies && !f.DaytimeClient1->IsConnected() &&
                f.StatusBar1->SimpleText() != QLatin1String("Connecting")) {
                acted = true;
                act();
            }
        });
        watch.start(2);
        bool wrote = false;
        application.Guard(
            [&] { wrote = f.setTheTime(SettingInProgress::Origin::Daily, dailyQueries); });
        EXPECT_TRUE(acted) << "never waited after reply " << replies;
        return wrote;
    }

    std::string storedLastSet() { return HiveInspector(hive.path()).value("LastSet"); }

    ScopedTimeZone machineZone{"EST5"};
    TruthClock truthClock{0, Shift};
};

// Each way the user ends or takes over the refinement, and what is left of
// it: the queries asked, the clock writes, the texts, the stored values and
// the passing message.
TEST_F(SettingInProgressTest, TheUsersChoiceWhileTheDailySettingRefines) {
    struct Case {
        const char* name;
        int when; // the replies after which the user acts
        std::function<void(TFormMain&)> act;
        int queries;
        bool writes;
        const char* status; // what the status bar says afterwards
        const char* daily;  // the stored mode
    };
    const Case cases[] = {
        {"Suspend in the window's menu after the first reply", 1,
         [](TFormMain& f) { f.Suspend2->trigger(); }, 1, false,
         "Automatic time setting is suspended", "true"},
        {"a click on the tray icon after the first reply", 1,
         [this](TFormMain&) { tray.mouse(WM_LBUTTONUP); }, 1, false,
         "Automatic time setting is suspended", "true"},
        {"\"Only when asked\" after the second reply", 2,
         [](TFormMain& f) { f.RadioButton2->click(); }, 2, false, "", "false"},
        {"\"Set The Time\" after the second reply", 2, [](TFormMain& f) { f.Button2->click(); }, 2,
         true, nullptr, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TruthDaytimeServer server(Shift, 5ms);
        truthClock.errors.clear();
        dialogs.shown.clear();
        tray.messages.clear();
        TFormMain& f = daily(server.port());
        const std::string before = storedLastSet();
        const QString labelBefore = f.Label4->text();
        const std::string markBefore = History.LastSetDayMark;
        const bool wrote = runDaily(f, server, c.when, [&f, &c] { c.act(f); });
        EXPECT_EQ(wrote, c.writes);
        EXPECT_EQ(server.accepted(), c.queries) << "no query after the user's choice";
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
        if (c.writes) {
            ASSERT_EQ(truthClock.errors.size(), 1u) << "one write, from the estimate so far";
            // Two replies leave a quarter of a second in doubt.
            EXPECT_LE(std::abs(truthClock.errors[0]), 300000) << truthClock.errors[0];
            EXPECT_TRUE(f.Label4->text().startsWith(QStringLiteral("Time last set on ")));
            EXPECT_EQ(storedLastSet(), f.Label4->text().toStdString() + '\0');
            EXPECT_EQ(tray.messages.size(), 1u) << "the usual message of a clock far off";
        } else {
            EXPECT_TRUE(truthClock.errors.empty()) << "the clock was written";
            EXPECT_EQ(f.Label4->text(), labelBefore);
            EXPECT_EQ(f.Label4->toolTip(), QString());
            EXPECT_EQ(storedLastSet(), before);
            EXPECT_TRUE(tray.messages.empty()) << tray.messages.front();
            EXPECT_EQ(f.StatusBar1->SimpleText(), QString::fromLatin1(c.status));
            EXPECT_EQ(History.LastSetDayMark, markBefore) << "the day is not done";
        }
        EXPECT_EQ(HiveInspector(hive.path()).value("Daily"), std::string(c.daily) + '\0');
    }
}

// A daily tick that comes while the user's own query waits on a silent
// server shows no box and looks again in 15 minutes, not a day later; the
// user's query goes on to its own end.
TEST_F(SettingInProgressTest, ADailyTickDuringTheUsersQueryLeavesItAlone) {
    LoopbackDaytimeServer silent(LoopbackDaytimeServer::Mode::Silent);
    TFormMain& f = daily(silent.port());
    f.Edit4->setText(QStringLiteral("1"));
    f.Timer2->setInterval(3600000);
    int tickedDuringQuery = 0;
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        tickedDuringQuery = silent.accepted();
        f.Timer2->OnTimer();
    });
    tick.start(300);
    f.Button2->click();
    EXPECT_EQ(tickedDuringQuery, 1) << "the tick came while the query waited";
    EXPECT_EQ(f.Timer2->Interval(), 900000);
    ASSERT_EQ(dialogs.shown.size(), 1u) << "only the query's own time-out";
    EXPECT_EQ(dialogs.shown[0].text.toStdString().find("wait until"), std::string::npos);
    EXPECT_EQ(silent.accepted(), 1);
}

} // namespace

} // namespace horavane
