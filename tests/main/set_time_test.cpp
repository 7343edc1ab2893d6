#include "main/history_window.h"
#include "main/server_time_estimate.h"
#include "main/time_texts.h"
#include "platform/clock/simulated_clock.h"
#include "platform/clock/system_clock.h"
#include "platform/session/classic_timer.h"
#include "support/daytime_server.h"
#include "support/form_fixture.h"
#include "support/hive_inspector.h"
#include "support/private_bus.h"
#include "support/sandbox.h"
#include "support/server_time.h"
#include "support/time_zone.h"
#include "support/truth_server.h"
#include "support/unanswering_listener.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace horavane {

namespace {

using Server = LoopbackDaytimeServer;
constexpr int Eastern = 1;

// The window, activated so its settings are shown, pointed at a loopback
// daytime server whose reply is 2000-07-17 02:09:33 UTC, which is
// 2000-07-16 21:09:33 Eastern standard time. The machine's own zone is
// Eastern standard time all year, unless a test chooses another.
class SetTimeTest : public FormFixture {
protected:
    // The machine's clock stands at the server's time unless a test moves
    // it: these tests are about the setting, not about how far one may move
    // the clock (far_step_test.cpp).
    SetTimeTest() { clock.now = setInstant; }

    ScopedTimeZone machineZone{"EST5"};
    const std::int64_t replyInstant = UtcMicros(2000, 7, 17, 2, 9, 33);
    // What the clock gets when no time passes on the monotonic clock during
    // the query (the tests that expect it use the fake that stands still):
    // the middle of the second the server named.
    const std::int64_t setInstant = replyInstant + 500000;

    TFormMain& ready(std::uint16_t port, const char* host = "127.0.0.1") {
        TFormMain& f = create();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        f.Edit1->setText(QString::fromLatin1(host));
        f.Edit2->setText(QString::number(port));
        f.Edit4->setText(QStringLiteral("5"));
        f.ComboBox1->setCurrentIndex(Eastern);
        f.CheckBox1->setChecked(false);
        return f;
    }
    // A click on "Set The Time", as the user makes it.
    void click(TFormMain& f) { f.Button2->click(); }

    std::vector<std::string> shownTexts() const {
        std::vector<std::string> t;
        for (const auto& s : dialogs.shown) {
            t.push_back(s.kind + ": " + s.text.toStdString());
        }
        return t;
    }
    std::string storedLastSet() { return HiveInspector(hive.path()).value("LastSet"); }

    // Clicks "Set The Time" with the turns kept on the fake monotonic clock
    // (monotonicInUse), which nothing but this moves: at each look, every
    // 50 ms, `look` runs, the status bar is noted, and while it counts down
    // a wait the clock moves 100 ms on. A query that starts before its turn
    // is thus seen at the next look, and no bound rests on the real clock.
    // Returns the status bar's texts.
    std::vector<QString> clickOnTheFakeClock(
        TFormMain& f, const std::function<void()>& look = [] {}) {
        std::vector<QString> seen;
        QTimer looker;
        QObject::connect(&looker, &QTimer::timeout, [&] {
            look();
            seen.push_back(f.StatusBar1->SimpleText());
            if (seen.back().startsWith(QStringLiteral("Waiting"))) {
                monotonic.advance(std::chrono::milliseconds(100));
            }
        });
        looker.start(50);
        click(f);
        looker.stop();
        look();
        return seen;
    }
    static bool waited(const std::vector<QString>& seen) {
        return std::any_of(seen.begin(), seen.end(), [](const QString& s) {
            return s.startsWith(QStringLiteral("Waiting"));
        });
    }
    static bool saw(const std::vector<QString>& seen, const char* text) {
        return std::find(seen.begin(), seen.end(), QString::fromLatin1(text)) != seen.end();
    }
};

TEST_F(SetTimeTest, SetsTheClockShowsAndRecordsIt) {
    monotonicInUse = &monotonic;
    Server server;
    TFormMain& f = ready(server.port());
    click(f);
    EXPECT_TRUE(dialogs.shown.empty()) << shownTexts().front();
    // One write of the whole instant the server named.
    EXPECT_EQ(clock.writes, std::vector<std::int64_t>{setInstant});
    EXPECT_EQ(f.Label3->text(), "07/16/2000   9:09:33 PM");
    EXPECT_EQ(f.Label4->text(), "Time last set on 07/16/2000 at 9:09:32 PM");
    EXPECT_EQ(storedLastSet(), std::string("Time last set on 07/16/2000 at 9:09:32 PM") + '\0');
    EXPECT_EQ(History.LastSetDayMark, "07/16/2000");
    EXPECT_EQ(History.TodayDayMark, "07/16/2000");
    EXPECT_EQ(f.StatusBar1->SimpleText(), "Disconnected");
    EXPECT_FALSE(f.DaytimeClient1->IsConnected());
    EXPECT_EQ(f.DaytimeClient1->ReportLevel, 2);
    EXPECT_EQ(f.DaytimeClient1->Host, "127.0.0.1");
    EXPECT_EQ(f.DaytimeClient1->Port, server.port());
}

TEST_F(SetTimeTest, EachSettingThatWroteTheClockJoinsTheHistory) {
    monotonicInUse = &monotonic;
    Server server;
    TFormMain& f = ready(server.port());
    clock.now = setInstant - 1800000; // 1.8 s slow
    click(f);
    ASSERT_TRUE(dialogs.shown.empty()) << shownTexts().front();
    const auto records = hive.ReadSettings();
    ASSERT_EQ(records.size(), 1u);
    const SettingRecord& r = records[0];
    EXPECT_EQ(r.atMicros, setInstant);
    EXPECT_EQ(r.server, "127.0.0.1");
    EXPECT_EQ(r.address, "127.0.0.1");
    EXPECT_EQ(r.offsetMicros, 1800000);
    EXPECT_EQ(r.uncertaintyMicros, 500000) << "one reply: half a second either way";
    EXPECT_EQ(r.roundTripMicros, 0) << "the monotonic clock stood still";
    EXPECT_EQ(r.queries, 1);
    EXPECT_EQ(r.by, SettingRecord::By::User);
    // The window, open meanwhile, shows the next one as it comes.
    f.History1->trigger();
    ASSERT_NE(f.historyWindow(), nullptr);
    EXPECT_EQ(f.historyWindow()->Table->rowCount(), 1);
    // The same server is asked again only after its turn, 4 s later.
    monotonic.advance(std::chrono::seconds(5));
    click(f);
    EXPECT_EQ(hive.ReadSettings().size(), 2u);
    EXPECT_EQ(f.historyWindow()->Table->rowCount(), 2);
}

TEST_F(SetTimeTest, AHistoryThatCannotBeWrittenIsSaidOnceAndTheSettingGoesOn) {
    monotonicInUse = &monotonic;
    serverQueryIntervalMs = 0;
    // Ours, but with a table of that name the program did not make.
    ASSERT_TRUE(hive.OpenKey("HORAVANE.INI", true));
    ASSERT_TRUE(HiveInspector(hive.path()).exec("CREATE TABLE setting_history(note TEXT)"));
    Server server;
    TFormMain& f = ready(server.port());
    for (int run = 0; run < 2; ++run) {
        click(f);
        EXPECT_EQ(clock.writes.size(), static_cast<std::size_t>(run + 1));
        EXPECT_EQ(History.LastSetDayMark, "07/16/2000") << "the setting finished";
        QCoreApplication::sendPostedEvents(&f, QEvent::MetaCall);
    }
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"exception: The settings file " + hive.path() +
                                                     " could not be written; this setting is not "
                                                     "in the history."});
    EXPECT_EQ(storedLastSet(), std::string("Time last set on 07/16/2000 at 9:09:32 PM") + '\0');
}

TEST_F(SetTimeTest, AForeignSettingsFileIsNamedOnceAndTheClockStillSet) {
    monotonicInUse = &monotonic;
    QDir().mkpath(configHome.path() + "/horavane");
    std::ofstream(hive.path()).close();
    ASSERT_TRUE(
        HiveInspector(hive.path()).exec("CREATE TABLE notes(body TEXT); PRAGMA user_version = 2;"));
    const auto bytes = [this] {
        std::ifstream in(hive.path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    Server server;
    TFormMain& f = ready(server.port());
    ASSERT_EQ(dialogs.shown.size(), 1u) << "named at start-up";
    dialogs.shown.clear();
    click(f);
    EXPECT_EQ(clock.writes, std::vector<std::int64_t>{setInstant});
    EXPECT_EQ(f.Label4->text(), "Time last set on 07/16/2000 at 9:09:32 PM");
    EXPECT_EQ(History.LastSetDayMark, "07/16/2000");
    EXPECT_EQ(f.StatusBar1->SimpleText(),
              "Settings are not being saved: the settings file cannot be written");
    application.Guard([&] { f.Shutdown1Click(); });
    form.reset();
    EXPECT_TRUE(dialogs.shown.empty()) << shownTexts().front();
    EXPECT_EQ(bytes(), before);
}

TEST_F(SetTimeTest, TheClockGetsTheServersInstantWhateverTheMachinesZone) {
    monotonicInUse = &monotonic;
    struct Case {
        const char* zone;
        const char* clockText; // the machine's own local time after the setting
    };
    const Case cases[] = {
        {"America/New_York", "07/16/2000   10:09:33 PM"},
        {"Europe/Berlin", "07/17/2000   4:09:33 AM"},
        {"EST5", "07/16/2000   9:09:33 PM"},
    };
    Server server;
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        clock.writes.clear();
        TFormMain& f = ready(server.port());
        click(f);
        EXPECT_EQ(clock.writes, std::vector<std::int64_t>{setInstant}) << c.zone;
        EXPECT_EQ(ClockText(clock.GetLocalTime()), c.clockText) << c.zone;
        // What the user reads and what is stored follow the chosen zone,
        // the live clock included.
        EXPECT_EQ(f.Label3->text(), "07/16/2000   9:09:33 PM") << c.zone;
        EXPECT_EQ(f.Label4->text(), "Time last set on 07/16/2000 at 9:09:32 PM") << c.zone;
        EXPECT_EQ(storedLastSet(), std::string("Time last set on 07/16/2000 at 9:09:32 PM") + '\0');
        EXPECT_EQ(History.LastSetDayMark, "07/16/2000") << c.zone;
    }
}

TEST_F(SetTimeTest, LastSetTextPieces) {
    struct Case {
        const char* date;
        const char* time;
        const char* text;
        int leapCode = 0;
    };
    const Case cases[] = {
        {"00-01-05", "05:05:09", "Time last set on 01/05/2000 at 12:05:08 AM"},
        {"26-12-16", "17:30:45", "Time last set on 12/16/2026 at 12:30:44 PM"},
        {"26-12-16", "17:30:00", "Time last set on 12/16/2026 at 12:30:00 PM"},
        {"16-12-31", "23:59:60", "Time last set on 12/31/2016 at 6:59:59 PM", 1},
    };
    for (const auto& c : cases) {
        const std::string reply = Server::NistReply(c.date, c.time, 0, c.leapCode);
        Server server(Server::Mode::Reply, reply);
        clock.now = ReplyInstantMicros(reply);
        TFormMain& f = ready(server.port());
        click(f);
        EXPECT_EQ(f.Label4->text().toStdString(), c.text);
        EXPECT_EQ(History.LastSetDayMark, std::string(c.text).substr(17, 10));
    }
}

TEST_F(SetTimeTest, TheMenuItemsRunTheSameCommand) {
    Server server;
    TFormMain& f = ready(server.port());
    f.About1->trigger();
    f.SetTime1->trigger();
    EXPECT_EQ(clock.writes.size(), 2u);
    EXPECT_EQ(traced("About1Click"), 2);
}

TEST_F(SetTimeTest, TimeOutText) {
    struct Case {
        const char* text;
        const char* shownAfter;
        int timeOut; // the client's, -7 when the run left it alone
        bool set;
        const char* message;
    };
    const Case cases[] = {
        {"45", "45", 45000, true, ""},
        {"0", "0", 0, true, ""},
        {"x5", "30", 30000, true, ""},
        {"4x5", "30", 30000, true, ""},
        {"45x", "30", 30000, true, ""},
        {"", "", -7, false, "exception: '' is not a valid integer value"},
        {"2147483", "2147483", 2147483000, true, ""},
        {"2147484", "2147484", -7, false, "error: The time-out must be at most 2147483 seconds."},
        {"99999999999999", "99999999999999", -7, false,
         "error: The time-out must be at most 2147483 seconds."},
    };
    Server server;
    for (const auto& c : cases) {
        // A window of its own each time: no wait for the server's turn.
        TFormMain& f = ready(server.port());
        dialogs.shown.clear();
        clock.writes.clear();
        f.DaytimeClient1->TimeOut = -7;
        f.StatusBar1->setSimpleText("");
        f.Edit4->setText(QString::fromLatin1(c.text));
        click(f);
        EXPECT_EQ(f.Edit4->text(), QString::fromLatin1(c.shownAfter)) << c.text;
        EXPECT_EQ(f.DaytimeClient1->TimeOut, c.timeOut) << c.text;
        EXPECT_EQ(clock.writes.size(), c.set ? 1u : 0u) << c.text;
        const auto shown = shownTexts();
        EXPECT_EQ(shown.empty() ? "" : shown.front(), c.message) << c.text;
        if (std::string(c.message).rfind("error:", 0) == 0) {
            EXPECT_EQ(f.StatusBar1->SimpleText(), "Disconnected") << "closed like a missing zone";
        }
    }
}

TEST_F(SetTimeTest, NoZoneResetsTheTimeOutAndDisconnects) {
    TFormMain& f = ready(1);
    f.ComboBox1->setCurrentIndex(-1);
    f.Edit4->setText("3a");
    click(f);
    EXPECT_EQ(f.Edit4->text(), "30");
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"error: You must specify a time zone."});
    EXPECT_EQ(f.StatusBar1->SimpleText(), "Disconnected");
    EXPECT_EQ(f.DaytimeClient1->ReportLevel, 0) << "the client was not configured";
    EXPECT_TRUE(clock.writes.empty());
}

TEST_F(SetTimeTest, ARunDuringAnotherRunsWaitGetsOnlyTheBusyMessage) {
    struct Case {
        const char* what;
        Server::Mode mode;
        const char* host;
        int delay;
    };
    const Case cases[] = {
        {"while resolving", Server::Mode::Reply, "time.test", 400},
        {"while connected", Server::Mode::Silent, "127.0.0.1", 0},
    };
    for (const auto& c : cases) {
        Server server(c.mode);
        resolver.setDelayMs(c.delay);
        TFormMain& f = ready(server.port(), c.host);
        f.Edit4->setText("1");
        dialogs.shown.clear();
        bool connectedThen = false;
        QTimer::singleShot(200, [&] {
            connectedThen = f.DaytimeClient1->IsConnected();
            f.Edit4->setText("7x");
            click(f);
        });
        click(f);
        const auto shown = shownTexts();
        ASSERT_GE(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0],
                  "error: You must wait until your connection is\n reset with the server and try "
                  "again.")
            << c.what;
        EXPECT_EQ(f.Edit4->text(), "7x") << "the second run stopped at once: " << c.what;
        if (c.mode == Server::Mode::Silent) {
            EXPECT_TRUE(connectedThen);
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[1], "exception: Connection Timed out (127.0.0.1)")
                << "the first run's own end";
        } else {
            EXPECT_EQ(shown.size(), 1u);
            EXPECT_EQ(clock.writes.size(), 1u) << "the first run went on";
        }
        clock.writes.clear();
    }
}

TEST_F(SetTimeTest, FailuresChangeNothing) {
    struct Case {
        const char* what;
        Server::Mode mode;
        std::string reply;
        bool closedPort;
        std::string refusal;
        const char* message;
        std::vector<std::string> pieces = {}; // sent 300 ms apart, when given
    };
    const Case cases[] = {
        {"refused connection", Server::Mode::Reply, Server::NistReply(), true, "",
         "10061:Connection refused (127.0.0.1)"},
        {"not a time", Server::Mode::Reply, Server::NistReply("xx-07-17"), false, "",
         "The time server sent something that is not a time: \\x0A51742 xx-07-17 02:09:33 50 0 0 "
         "606.6 UTC(NIST) * \\x0A"},
        {"clock refuses", Server::Mode::Reply, Server::NistReply(), false,
         "Operation not permitted", "The clock could not be set: Operation not permitted"},
        {"month 13", Server::Mode::Reply, Server::NistReply("00-13-05", "12:00:00"), false, "",
         "The time server sent a date that does not exist: 00-13-05 12:00:00"},
        {"February 30", Server::Mode::Reply, Server::NistReply("01-02-30", "12:00:00"), false, "",
         "The time server sent a date that does not exist: 01-02-30 12:00:00"},
        {"server unhealthy", Server::Mode::Reply, Server::NistReply("00-07-17", "02:09:33", 3),
         false, "",
         "The time server reports that its time cannot be trusted now (health code 3). The clock "
         "was not set; try again later or choose another server."},
        // The health that follows in a second piece still counts.
        {"unhealthy, split before the marker",
         Server::Mode::Pieces,
         "",
         false,
         "",
         "The time server reports that its time cannot be trusted now (health code 4). The clock "
         "was not set; try again later or choose another server.",
         {"\n61391 26-12-17 12:00:00", " 00 0 4 0.0 UTC(NIST) * \n"}},
        {"day number 1", Server::Mode::Reply, "\n00001 58-11-18 12:00:00 00 0 0 0.0 UTC(NIST) * \n",
         false, "", "The time server sent a date that cannot be set: 58-11-18 12:00:00"},
        {"past the clock's range", Server::Mode::Reply,
         "\n14697361-04-11 00:00:00 00 0 0 0.0 UTC(NIST) * \n", false, "",
         "The time server sent a date that cannot be set: 61-04-11 00:00:00"},
    };
    for (const auto& c : cases) {
        std::uint16_t port = 0;
        std::unique_ptr<Server> server;
        if (c.closedPort) {
            port = Server().port();
        } else if (!c.pieces.empty()) {
            server = std::make_unique<Server>(c.pieces, std::chrono::milliseconds(300));
            port = server->port();
        } else {
            server = std::make_unique<Server>(c.mode, c.reply);
            port = server->port();
        }
        clock.refusal = c.refusal;
        TRegIniFile(hive, "HORAVANE.INI")
            .WriteString("All", "LastSet", "Time last set on 12/01/2026 at 8:00:00 AM");
        TFormMain& f = ready(port);
        f.ShowTime();
        const QString label3 = f.Label3->text();
        dialogs.shown.clear();
        click(f);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{std::string("exception: ") + c.message})
            << c.what;
        EXPECT_TRUE(clock.writes.empty()) << c.what;
        EXPECT_EQ(f.Label3->text(), label3) << c.what;
        EXPECT_EQ(f.Label4->text(), "Time last set on 12/01/2026 at 8:00:00 AM") << c.what;
        EXPECT_EQ(storedLastSet(), std::string("Time last set on 12/01/2026 at 8:00:00 AM") + '\0')
            << c.what;
        EXPECT_EQ(History.LastSetDayMark, "12/01/2026") << c.what;
        EXPECT_EQ(History.TodayDayMark, "07/16/2000") << c.what;
        EXPECT_FALSE(f.DaytimeClient1->IsConnected()) << c.what;
        EXPECT_TRUE(hive.ReadSettings().empty()) << c.what << ": a setting that wrote nothing";
    }
}

// Records the status bar after each of the client's events.
void recordStatus(TFormMain& f, std::vector<std::string>& seen) {
    auto after = [&f, &seen](TSocketBase::TNotifyEvent& event) {
        event = [&f, &seen, old = event](QObject* sender) {
            old(sender);
            seen.push_back(f.StatusBar1->SimpleText().toStdString());
        };
    };
    after(f.DaytimeClient1->OnHostResolved);
    after(f.DaytimeClient1->OnConnect);
    after(f.DaytimeClient1->OnDisconnect);
}

TEST_F(SetTimeTest, StatusBarFollowsTheConnection) {
    Server server;
    struct Case {
        const char* host;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"time.test", {"Host Resolved", "Connected", "Disconnected", "Disconnected"}},
        {"127.0.0.1", {"Connected", "Disconnected", "Disconnected"}},
    };
    for (const auto& c : cases) {
        TFormMain& f = ready(server.port(), c.host);
        std::vector<std::string> seen;
        recordStatus(f, seen);
        click(f);
        EXPECT_EQ(seen, c.texts) << c.host;
        EXPECT_EQ(f.StatusBar1->SimpleText(), "Disconnected");
    }
}

TEST_F(SetTimeTest, InvalidHostDialog) {
    struct Case {
        const char* what;
        FakeDialogs::Answer answer;
        const char* error;
        std::size_t writes;
    };
    const Case cases[] = {
        {"a good host", {true, "time.test"}, "", 1},
        {"an empty host", {true, ""}, "Null Remote Address: no host was given", 0},
        {"cancel", {false, ""}, "Null Remote Address: no address was found for 'nowhere.test'", 0},
    };
    Server server;
    for (const auto& c : cases) {
        TFormMain& f = ready(server.port(), "nowhere.test");
        dialogs.shown.clear();
        dialogs.answers = {c.answer};
        clock.writes.clear();
        click(f);
        ASSERT_GE(dialogs.shown.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.shown[0].kind, "input") << c.what;
        EXPECT_EQ(dialogs.shown[0].title, "Invalid Host") << c.what;
        EXPECT_EQ(dialogs.shown[0].text, "Please Choose another host") << c.what;
        EXPECT_EQ(dialogs.lastMaxLength, 255);
        int inputs = 0;
        for (const auto& s : dialogs.shown) {
            inputs += s.kind == "input";
        }
        EXPECT_EQ(inputs, 1) << "asked once: " << c.what;
        if (*c.error != '\0') {
            EXPECT_EQ(dialogs.shown.back().text.toStdString(), c.error) << c.what;
        }
        EXPECT_EQ(clock.writes.size(), c.writes) << c.what;
        EXPECT_EQ(f.Edit1->text(), "nowhere.test") << c.what;
        if (c.writes > 0) {
            EXPECT_EQ(HiveInspector(hive.path()).value("Host"), std::string("nowhere.test") + '\0');
            EXPECT_EQ(f.DaytimeClient1->Host, "time.test");
        }
    }
}

TEST_F(SetTimeTest, OtherClientEvents) {
    TFormMain& f = create();
    struct Case {
        const char* what;
        std::function<void()> event;
        const char* status;
    };
    const Case cases[] = {
        {"connect", [&f] { f.DaytimeClient1Connect(); }, "Connected"},
        {"host resolved", [&f] { f.DaytimeClient1HostResolved(); }, "Host Resolved"},
        {"status", [&f] { f.DaytimeClient1Status("Connecting"); }, "Connecting"},
        {"disconnect", [&f] { f.DaytimeClient1Disconnect(); }, "Disconnected"},
    };
    for (const auto& c : cases) {
        f.StatusBar1->setSimpleText(QStringLiteral("before"));
        c.event();
        EXPECT_EQ(f.StatusBar1->SimpleText().toStdString(), c.status) << c.what;
    }
    EXPECT_TRUE(dialogs.shown.empty());
    // A failed connection is said in a box, and only there.
    f.DaytimeClient1ConnectionFailed();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"message: Connection Failed"});
    EXPECT_EQ(f.StatusBar1->SimpleText(), "Disconnected");
    // Without a status bar, as while the window is destroyed, the events
    // that can still come are dropped.
    TStatusBar* bar = f.StatusBar1;
    f.StatusBar1 = nullptr;
    EXPECT_NO_THROW(f.DaytimeClient1Status("later"));
    EXPECT_NO_THROW(f.DaytimeClient1Disconnect());
    f.StatusBar1 = bar;
    EXPECT_EQ(bar->SimpleText(), "Disconnected");
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(SetTimeTest, TheSimulatedClockReadsBackTheConvertedTime) {
    SimulatedClock simulated(configHome.path().toStdString() + "/simulated-clock");
    // Set as a tool sets it: a minute before the server's time.
    (void)simulated.SetTime(replyInstant - 60000000);
    clockInUse = &simulated;
    Server server;
    TFormMain& f = ready(server.port());
    click(f);
    EXPECT_TRUE(dialogs.shown.empty());
    const std::int64_t now = simulated.NowMicros();
    EXPECT_GE(now, replyInstant);
    EXPECT_LE(now, replyInstant + 2000000);
    EXPECT_EQ(f.Label3->text().left(19), "07/16/2000   9:09:3");
    // Another copy of the program, on the same file, reads the same clock.
    SimulatedClock otherCopy(simulated.file());
    EXPECT_NEAR(static_cast<double>(otherCopy.NowMicros() - simulated.NowMicros()), 0, 100000);
}

// The window reads the simulated clock every second: a file that becomes
// damaged is named in one box, not in a box a second.
TEST_F(SetTimeTest, ADamagedSimulatedClockIsNamedOnce) {
    SimulatedClock simulated(configHome.path().toStdString() + "/simulated-clock");
    clockInUse = &simulated;
    TFormMain& f = create();
    std::ofstream(simulated.file()) << "yesterday\n";
    for (int tick = 0; tick < 3; ++tick) {
        f.Timer1->OnTimer();
    }
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text.toStdString(),
              "The simulated clock's file " + simulated.file() +
                  " is damaged: 'yesterday' is not an offset in microseconds");
}

TEST_F(SetTimeTest, OneQueryEveryFourSecondsPerServer) {
    monotonicInUse = &monotonic;
    Server server;
    TFormMain& f = ready(server.port());
    click(f);
    ASSERT_EQ(clock.writes.size(), 1u);
    // The first query ended at this moment; the server's next turn is 4 s on.
    const auto turn = monotonic.at + std::chrono::seconds(4);
    monotonic.advance(std::chrono::seconds(1));

    // Meanwhile another name for another server is asked at once.
    Server other(Server::Mode::Reply, Server::NistReply(), 0, "127.0.0.2");
    resolver.add("other.test", "127.0.0.2");
    f.Edit1->setText("other.test");
    f.Edit2->setText(QString::number(other.port()));
    const std::vector<QString> otherSeen = clickOnTheFakeClock(f);
    ASSERT_EQ(other.acceptTimes().size(), 1u);
    EXPECT_FALSE(waited(otherSeen)) << "another server waited for a turn";
    EXPECT_EQ(monotonic.at, turn - std::chrono::seconds(3));
    f.Edit2->setText(QString::number(server.port()));

    // The same server again: the run waits out its turn, with the window
    // live, and is not asked before it.
    f.Edit1->setText("127.0.0.1");
    const std::vector<QString> seen = clickOnTheFakeClock(f, [&] {
        if (server.acceptTimes().size() >= 2) {
            EXPECT_GE(monotonic.at, turn) << "asked again before its turn";
        }
    });
    ASSERT_EQ(server.acceptTimes().size(), 2u);
    EXPECT_EQ(clock.writes.size(), 3u);
    EXPECT_TRUE(saw(seen, "Waiting 3 s before asking the server again"))
        << "the window answered and counted down";
}

// Another name of a server just asked waits for the server's turn as well:
// the turn is kept by address too, and counted down in the status bar.
TEST_F(SetTimeTest, AnotherNameOfTheServerWaitsForItsTurn) {
    monotonicInUse = &monotonic;
    serverQueryIntervalMs = 1500;
    Server server;
    TFormMain& f = ready(server.port());
    click(f);
    const auto turn = monotonic.at + std::chrono::milliseconds(1500);
    f.Edit1->setText("time.test"); // 127.0.0.1 by another name
    const std::vector<QString> seen = clickOnTheFakeClock(f, [&] {
        if (server.acceptTimes().size() >= 2) {
            EXPECT_GE(monotonic.at, turn) << "asked again before its turn";
        }
    });
    EXPECT_TRUE(dialogs.shown.empty()) << shownTexts().front();
    ASSERT_EQ(server.acceptTimes().size(), 2u);
    EXPECT_EQ(clock.writes.size(), 2u);
    EXPECT_TRUE(saw(seen, "Waiting 1 s before asking the server again"));
}

// A server on IPv6 alone: an IPv6 address in Host, with or without brackets,
// or given in the "Invalid Host" input, sets the clock; the Host field and
// the stored Host keep it as typed.
TEST_F(SetTimeTest, AServerOnIPv6AloneSetsTheClock) {
    if (!LoopbackSpeaksIPv6()) {
        GTEST_SKIP() << "no IPv6 on loopback here";
    }
    Server server(Server::Mode::Reply, Server::NistReply(), 0, "::1");
    struct Case {
        const char* host;
        std::vector<FakeDialogs::Answer> answers;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"::1", {}, {}},
        {"[::1]", {}, {}},
        {"nowhere.test", {{true, "[::1]"}}, {"input: Please Choose another host"}},
    };
    for (const auto& c : cases) {
        TFormMain& f = ready(server.port(), c.host);
        dialogs.shown.clear();
        dialogs.answers = {c.answers.begin(), c.answers.end()};
        clock.writes.clear();
        click(f);
        EXPECT_EQ(shownTexts(), c.shown) << c.host;
        EXPECT_EQ(clock.writes.size(), 1u) << c.host;
        EXPECT_EQ(f.Label4->text(), "Time last set on 07/16/2000 at 9:09:32 PM") << c.host;
        EXPECT_EQ(f.StatusBar1->SimpleText(), "Disconnected") << c.host;
        EXPECT_EQ(f.Edit1->text().toStdString(), c.host);
        EXPECT_EQ(HiveInspector(hive.path()).value("Host"), std::string(c.host) + '\0');
    }
}

// A name with an IPv6 and an IPv4 address, and a server on IPv4 alone: the
// IPv6 connect is refused, or never answered, and the IPv4 one sets the clock
// within the time-out: 250 ms after a connect that hangs, not at its end. The
// status bar says what it always says.
TEST_F(SetTimeTest, ANameWhoseIPv6AddressFailsSetsTheClockOverIPv4) {
    if (!LoopbackSpeaksIPv6()) {
        GTEST_SKIP() << "no IPv6 on loopback here";
    }
    using std::chrono::milliseconds;
    resolver.add("dual.test", {"::1", "127.0.0.1"});
    for (const bool hangs : {false, true}) {
        const char* what = hangs ? "IPv6 never answers" : "IPv6 refused";
        Server server;
        std::unique_ptr<UnansweringListener> silent;
        if (hangs) {
            silent = std::make_unique<UnansweringListener>("::1", server.port());
        }
        TFormMain& f = ready(server.port(), "dual.test");
        f.Edit4->setText("20");
        dialogs.shown.clear();
        clock.writes.clear();
        std::vector<std::string> seen;
        recordStatus(f, seen);
        const auto started = Server::Clock::now();
        click(f);
        const auto ended = Server::Clock::now();
        EXPECT_TRUE(dialogs.shown.empty()) << what << ": " << shownTexts().front();
        EXPECT_EQ(clock.writes.size(), 1u) << what;
        EXPECT_EQ(seen, (std::vector<std::string>{"Host Resolved", "Connected", "Disconnected",
                                                  "Disconnected"}))
            << what;
        ASSERT_EQ(server.acceptTimes().size(), 1u) << what;
        if (hangs) {
            EXPECT_GE(server.acceptTimes()[0] - started,
                      milliseconds(TDaytimeClient::NextAddressDelayMs - 5))
                << what;
        }
        EXPECT_LT(ended - started, milliseconds(10000)) << what << ": waited out the time-out";
    }
}

TEST_F(SetTimeTest, TheLastSetLabelSaysHowFarTheClockWasOff) {
    struct Case {
        std::int64_t clockAt; // the clock's reading less the server's, microseconds
        const char* tip;
        bool message; // in the daily mode, shown from the tray
    };
    const Case cases[] = {
        // One reply leaves half a second unknown: whole seconds, or "right".
        {-5000000, "The clock was about 5 s slow before this setting", true},
        {3000000, "The clock was about 3 s fast before this setting", true},
        {2100000, "The clock was about 2 s fast before this setting", true},
        {2000000, "The clock was about 2 s fast before this setting", false},
        {-600000, "The clock was about 1 s slow before this setting", false},
        {-400000, "The clock was right to within half a second", false},
        {490000, "The clock was right to within half a second", false},
        {30000, "The clock was right to within half a second", false},
    };
    monotonicInUse = &monotonic;
    Server server;
    for (const auto& c : cases) {
        TFormMain& f = ready(server.port());
        f.RadioButton1->click(); // the daily mode: the tray icon is up
        tray.messages.clear();
        clock.now = setInstant + c.clockAt;
        click(f);
        EXPECT_EQ(f.Label4->toolTip().toStdString(), c.tip);
        // The last-set text keeps the server's own second.
        EXPECT_EQ(f.Label4->text(), "Time last set on 07/16/2000 at 9:09:32 PM") << c.tip;
        ASSERT_EQ(tray.messages.size(), c.message ? 1u : 0u) << c.tip;
        if (c.message) {
            EXPECT_EQ(tray.messages[0], std::string("Horavane: ") + c.tip);
        }
    }
}

TEST_F(SetTimeTest, ARefusalFromTimedatedRecordsNothing) {
    if (!InTestSandbox()) {
        GTEST_SKIP() << "writes through the real clock writer; runs only in the test sandbox";
    }
    PrivateBus bus;
    ASSERT_TRUE(bus.started());
    bus.becomeSystemBus();
    FakeTimedated timedated;
    timedated.errorName = QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled");
    timedated.errorText = QStringLiteral("Automatic time synchronization is enabled");
    ASSERT_TRUE(timedated.attach(bus.address()));
    SystemClock system;
    clockInUse = &system;
    // The server gives the machine's own time, which the system clock reads.
    Server server(Server::Mode::Reply, TruthDaytimeServer::ReplyAt(RealTimeMicros()));
    TFormMain& f = ready(server.port());
    const QString label4 = f.Label4->text();
    click(f);
    EXPECT_EQ(timedated.calls, 1);
    EXPECT_EQ(shownTexts(),
              std::vector<std::string>{
                  "exception: The clock could not be set: Automatic time synchronization is "
                  "enabled. The system already keeps this clock in time; to let Horavane set it, "
                  "turn automatic time synchronization off in the system's date and time "
                  "settings (timedatectl set-ntp false)."});
    EXPECT_EQ(f.Label4->text(), label4);
    EXPECT_EQ(storedLastSet(), "<absent>");
    EXPECT_EQ(History.LastSetDayMark, "");
    EXPECT_TRUE(hive.ReadSettings().empty());
}

} // namespace

} // namespace horavane
