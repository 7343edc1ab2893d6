#include "main/reply_conversion.h"
#include "platform/clock/system_clock.h"
#include "platform/session/classic_timer.h"
#include "platform/session/sleep_counting_timer.h"
#include "support/daytime_server.h"
#include "support/form_fixture.h"
#include "support/hive_inspector.h"
#include "support/ipv6_only_network.h"
#include "support/log_capture.h"
#include "support/private_bus.h"
#include "support/sandbox.h"
#include "support/server_time.h"
#include "support/time_zone.h"
#include "support/truth_server.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace horavane {

namespace {

using Server = LoopbackDaytimeServer;

class ShellTest : public FormFixture {
protected:
    // The machine's clock stands at the loopback server's time unless a test
    // moves it: a step beyond 1000 s would be refused in the daily mode
    // (far_step_test.cpp).
    ShellTest() { clock.now = ReplyInstantMicros(Server::NistReply()) + 500000; }

    void store(const char* name, const char* value) {
        TRegIniFile store(hive, "HORAVANE.INI");
        store.WriteString("All", name, value);
    }
    std::string stored(const char* name) { return HiveInspector(hive.path()).value(name); }
    // Gives this test process a network of its own: a veth pair with an
    // address, up and running. False where that cannot be arranged.
    bool withNetwork(TFormMain& f) {
        if (!IntoOwnNetworkNamespace() ||
            std::system("ip link add v0 type veth peer name v1 && ip addr add 10.213.0.1/24 dev "
                        "v0 && ip link set v0 up && ip link set v1 up") != 0) {
            return false;
        }
        for (int i = 0; i < 100 && f.DaytimeClient1->GetLocalIP() != "10.213.0.1"; ++i) {
            QTest::qWait(20);
        }
        return f.DaytimeClient1->GetLocalIP() == "10.213.0.1";
    }
};

TEST_F(ShellTest, WindowStates) {
    using Setup = std::function<void(TFormMain&)>;
    struct Case {
        const char* what;
        bool daily;
        Setup before;
        Setup action;
        bool visible;
        bool terminated;
        bool icon;
        int timer1;
        const char* status; // nullptr: not checked
    };
    const auto hide = [](TFormMain& f) {
        f.Button4->click();
    };
    const auto properties = [](TFormMain& f) {
        f.Properties1->trigger();
    };
    const auto closeBox = [](TFormMain& f) {
        f.close();
    };
    const auto hidden = [](TFormMain& f) {
        f.Button4->click();
    };
    const auto suspended = [this](TFormMain& f) {
        f.Button4->click();
        tray.mouse(WM_LBUTTONUP);
    };
    const Case cases[] = {
        {"Hide, daily mode", true, nullptr, hide, false, false, true, 86400000, nullptr},
        {"Hide, only when asked", false, nullptr, hide, false, true, false, 1000, nullptr},
        {"Properties while visible, daily", true, nullptr, properties, false, false, true, 86400000,
         nullptr},
        {"Properties while visible, only when asked", false, nullptr, properties, false, true,
         false, 1000, nullptr},
        {"Properties while hidden", true, hidden, properties, true, false, true, 1000, ""},
        {"Properties while hidden and suspended", true, suspended, properties, true, false, true,
         1000, "Automatic time setting is suspended"},
        {"close box, daily mode", true, nullptr, closeBox, false, true, false, 1000, nullptr},
        {"close box, only when asked", false, nullptr, closeBox, false, true, false, 1000, nullptr},
    };
    for (const auto& c : cases) {
        form.reset();
        // A first run each time: the last case's ending saved its settings.
        QFile::remove(QString::fromStdString(hive.path()));
        tray = FakeTrayShell{};
        autoSetActive = 0;
        application = TApplication(dialogs);
        TFormMain& f = create();
        if (c.daily) {
            f.RadioButton1->click();
        }
        f.Edit1->setText(QStringLiteral("typed.example"));
        if (c.before) {
            c.before(f);
        }
        c.action(f);
        EXPECT_EQ(f.isVisible(), c.visible) << c.what;
        EXPECT_EQ(application.Terminated(), c.terminated) << c.what;
        EXPECT_EQ(tray.present, c.icon) << c.what;
        EXPECT_EQ(f.Timer1->Interval(), c.timer1) << c.what;
        if (c.status != nullptr) {
            EXPECT_EQ(f.StatusBar1->SimpleText().toStdString(), c.status) << c.what;
        }
        // Hiding in the daily mode and every ending save what was typed.
        EXPECT_EQ(stored("Host"), std::string("typed.example") + '\0') << c.what;
        EXPECT_TRUE(dialogs.shown.empty()) << c.what;
    }
}

TEST_F(ShellTest, ThePropertiesItemSaysWhatItWillDo) {
    TFormMain& f = create();
    f.RadioButton1->click();
    EXPECT_EQ(f.Properties1->text(), "&Properties") << "until the menu first opens";
    emit f.PopupMenu1->aboutToShow();
    EXPECT_EQ(f.Properties1->text(), "Hide");
    f.Button4->click();
    emit f.PopupMenu1->aboutToShow();
    EXPECT_EQ(f.Properties1->text(), "Properties");
}

TEST_F(ShellTest, TheShutDownSequenceIsSafeTwice) {
    TFormMain& f = create();
    f.RadioButton1->click();
    f.Edit1->setText(QStringLiteral("typed.example"));
    QPointer<TDaytimeClient> client = f.DaytimeClient1;
    f.ShutDown3->trigger();
    EXPECT_TRUE(application.Terminated());
    EXPECT_FALSE(tray.present);
    EXPECT_TRUE(f.DaytimeClient1.isNull());
    EXPECT_TRUE(client.isNull()) << "released";
    const std::string saved = stored("Host");
    EXPECT_EQ(saved, std::string("typed.example") + '\0');
    const auto commands = tray.commands.size();
    // The window's destruction runs it once more, harmlessly.
    form.reset();
    ASSERT_EQ(tray.commands.size(), commands + 1);
    EXPECT_FALSE(tray.commands.back().accepted) << "the second delete is refused";
    EXPECT_EQ(stored("Host"), saved);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ShellTest, AShutDownDuringAQueryEndsAtOnceWithoutAnErrorBox) {
    Server silent(Server::Mode::Silent);
    TFormMain& f = create();
    f.Edit1->setText(QStringLiteral("127.0.0.1"));
    f.Edit2->setText(QString::number(silent.port()));
    f.Edit4->setText(QStringLiteral("30"));
    f.ComboBox1->setCurrentIndex(1);
    QElapsedTimer took;
    QTimer::singleShot(300, [&] {
        took.start();
        f.ShutDown1->trigger();
    });
    f.Button2->click(); // waits for the silent server until the shut-down
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_TRUE(application.Terminated());
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
    EXPECT_TRUE(clock.writes.empty());
    EXPECT_EQ(stored("Host"), std::string("127.0.0.1") + '\0');
    form.reset();
}

// A shut-down that arrives inside a wait: every wait ends, the program ends
// quietly, nothing released is touched, and nothing that did not happen is
// recorded (label, stored value, day mark, a box).
TEST_F(ShellTest, AShutDownInsideAnyWaitEndsQuietlyAndRecordsNothing) {
    // The daily tick needs a network of its own, and the clock writer's bus
    // lives in it too; both only in the test sandbox.
    const bool sandbox = InTestSandbox() && withNetwork(create());
    form.reset();
    // The server gives the machine's own time, which the clock written
    // through timedated reads; the fake clock stands there too.
    clock.now = RealTimeMicros();
    Server server(Server::Mode::Reply, TruthDaytimeServer::ReplyAt(clock.now));
    std::unique_ptr<PrivateBus> bus;
    FakeTimedated timedated;
    SystemClock systemClock;
    if (sandbox) {
        bus = std::make_unique<PrivateBus>();
        ASSERT_TRUE(bus->started());
        bus->becomeSystemBus();
        ASSERT_TRUE(timedated.attach(bus->address()));
    }
    TFormMain* window = nullptr;
    const auto shutDown = [&window] {
        window->ShutDown1->trigger();
    };
    // What the box says when the settings file refuses a save.
    const std::string refusedSave =
        "The settings file " + hive.path() + " cannot be written: refused";
    // The settings file refuses the shut-down's save: its box is shown. A
    // changed time-out gives the save something to write (a save of what
    // the file holds already writes nothing).
    const auto refuseSaves = [this](TFormMain& f) {
        ASSERT_TRUE(HiveInspector(hive.path())
                        .exec("CREATE TRIGGER refuse BEFORE INSERT ON reg_values WHEN NEW.name = "
                              "'Daily' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        f.Edit4->setText(QStringLiteral("6"));
    };
    std::size_t accepted = 0;
    // Shuts down once the daily refinement waits for its second query.
    QTimer refining;
    QObject::connect(&refining, &QTimer::timeout, [&] {
        if (window->StatusBar1->SimpleText() == QStringLiteral("Refining the time, 2 of 5")) {
            refining.stop();
            shutDown();
        }
    });

    struct Case {
        const char* what;
        bool needsSandbox;
        Clock* clock;
        std::function<void(TFormMain&)> before; // up to the wait
        std::function<void(TFormMain&)> wait;   // enters the wait
        std::vector<std::string> boxes;
        std::function<void(TFormMain&)> check;
    };
    const Case cases[] = {
        {"the server's turn, with a save box longer than the turn",
         false,
         &clock,
         [&](TFormMain& f) {
             f.Button2->click(); // the first query: the next one waits for its turn
             ASSERT_EQ(clock.writes.size(), 1u);
             accepted = server.acceptTimes().size();
             refuseSaves(f);
             monotonic.advance(std::chrono::milliseconds(3950));
             // The box stays open past the turn: the turn's tick comes inside
             // it, and the clock has passed the turn when it closes.
             dialogs.delayMs = 300;
             dialogs.whileOpen = [this](const FakeDialogs::Shown&) {
                 monotonic.advance(std::chrono::seconds(10));
             };
         },
         [&](TFormMain& f) {
             QTimer::singleShot(0, &f, shutDown);
             f.Button2->click();
         },
         {"exception: " + refusedSave},
         [&](TFormMain&) {
             EXPECT_EQ(server.acceptTimes().size(), accepted) << "no query after the turn";
         }},
        {"the daily refinement's wait between two queries",
         false,
         &clock,
         [&](TFormMain&) {
             accepted = server.acceptTimes().size();
             refining.start(10);
         },
         [](TFormMain& f) { f.setTheTime(SettingInProgress::Origin::User, 5); },
         {},
         [&](TFormMain&) {
             EXPECT_EQ(server.acceptTimes().size(), accepted + 1) << "one query, then the wait";
         }},
        {"the \"Invalid Host\" input",
         false,
         &clock,
         [&](TFormMain& f) {
             f.Edit1->setText(QStringLiteral("nowhere.test"));
             dialogs.whileOpen = [&](const FakeDialogs::Shown&) {
                 shutDown();
             };
         },
         [](TFormMain& f) { f.Button2->click(); },
         {"input: Please Choose another host [abandoned]"},
         [&](TFormMain&) {
             EXPECT_EQ(resolver.asked, std::vector<std::string>{"nowhere.test"});
         }},
        {"a message box of a daily tick",
         true,
         &clock,
         [&](TFormMain& f) {
             f.RadioButton1->click();
             f.ComboBox1->setCurrentIndex(-1);
             dialogs.whileOpen = [&](const FakeDialogs::Shown&) {
                 shutDown();
             };
         },
         [](TFormMain& f) { f.Timer2->OnTimer(); },
         {"error: You must specify a time zone. [abandoned]"},
         [](TFormMain& f) {
             EXPECT_EQ(f.Timer2->Interval(), 900000) << "not planned anew";
         }},
        {"the clock write, timedated waiting for a password",
         true,
         &systemClock,
         [&](TFormMain& f) {
             timedated.hold = true;
             timedated.onCall = [target = &f, shutDown] {
                 QTimer::singleShot(0, target, shutDown);
             };
         },
         [](TFormMain& f) { f.Button2->click(); },
         {},
         [&](TFormMain&) {
             EXPECT_EQ(timedated.calls, 1);
         }},
        {"the shut-down's own save box, when asked again",
         false,
         &clock,
         [&](TFormMain& f) {
             refuseSaves(f);
             dialogs.delayMs = 60000; // left open
             dialogs.whileOpen = [&](const FakeDialogs::Shown&) {
                 shutDown();
             };
         },
         [](TFormMain& f) { f.ShutDown3->trigger(); },
         {"exception: " + refusedSave + " [abandoned]"},
         nullptr},
    };
    std::vector<std::string> notRun;
    for (const auto& c : cases) {
        if (c.needsSandbox && !sandbox) {
            notRun.emplace_back(c.what);
            continue;
        }
        form.reset();
        endedLoopsCleared();
        QFile::remove(QString::fromStdString(hive.path()));
        application = TApplication(dialogs);
        dialogs = FakeDialogs{};
        tray = FakeTrayShell{};
        resolver.asked.clear();
        clock.writes.clear();
        autoSetActive = 0;
        clockInUse = c.clock;
        monotonicInUse = &monotonic;
        TFormMain& f = createDrawn();
        window = &f;
        f.Edit1->setText(QStringLiteral("127.0.0.1"));
        f.Edit2->setText(QString::number(server.port()));
        f.Edit4->setText(QStringLiteral("5"));
        f.ComboBox1->setCurrentIndex(1);
        f.SetHistory();
        c.before(f);
        if (HasFatalFailure()) {
            return;
        }
        const QString label4 = f.Label4->text();
        const std::string stored4 = stored("LastSet");
        const std::string dayMark = History.LastSetDayMark;
        const std::size_t writes = clock.writes.size();

        c.wait(f);

        EXPECT_TRUE(application.Terminated()) << c.what;
        EXPECT_TRUE(f.DaytimeClient1.isNull()) << c.what;
        EXPECT_FALSE(tray.present) << c.what;
        EXPECT_EQ(f.Label4->text(), label4) << c.what;
        EXPECT_EQ(stored("LastSet"), stored4) << c.what;
        EXPECT_EQ(History.LastSetDayMark, dayMark) << c.what;
        EXPECT_EQ(clock.writes.size(), writes) << c.what;
        std::vector<std::string> boxes;
        for (const auto& b : dialogs.shown) {
            boxes.push_back(b.kind + ": " + b.text.toStdString() +
                            (b.end == WaitEnd::Abandoned ? " [abandoned]"
                             : b.end == WaitEnd::Refused ? " [refused]"
                                                         : ""));
        }
        EXPECT_EQ(boxes, c.boxes) << c.what;
        EXPECT_EQ(dialogs.opened, 0) << c.what;
        if (c.check) {
            c.check(f);
        }
    }
    form.reset();
    if (!notRun.empty()) {
        GTEST_SKIP() << "not run outside the test sandbox: " << notRun.size() << " cases";
    }
}

TEST_F(ShellTest, TheSchedulerTicks) {
    TFormMain& f = create();
    EXPECT_EQ(f.Timer2->Interval(), 900000) << "the first tick comes at 15 minutes";
    f.Timer2Timer();
    EXPECT_EQ(f.Timer2->Interval(), 3600000) << "only when asked: an hour";
    f.RadioButton1->click();
    if (!InTestSandbox() || !withNetwork(f)) {
        GTEST_SKIP() << "needs a network interface of its own; runs only in the test sandbox";
    }
    // A command that refuses (no zone) wrote nothing: the day is not done,
    // and the next look comes in 15 minutes.
    f.Timer2Timer();
    ASSERT_EQ(dialogs.shown.size(), 1u) << "the command ran";
    EXPECT_EQ(dialogs.shown.back().text, "You must specify a time zone.");
    EXPECT_EQ(f.Timer2->Interval(), 900000);
    // A command that raises keeps the interval the timer had.
    f.Timer2->setInterval(3600000);
    f.ComboBox1->setCurrentIndex(1);
    f.Edit2->setText(QStringLiteral("x"));
    dialogs.shown.clear();
    application.Guard([&] { f.Timer2Timer(); });
    EXPECT_EQ(dialogs.shown.back().text, "'x' is not a valid integer value");
    EXPECT_EQ(f.Timer2->Interval(), 3600000);
    // Suspended: an hour, nothing run.
    tray.mouse(WM_LBUTTONUP);
    dialogs.shown.clear();
    f.Timer2Timer();
    EXPECT_EQ(f.Timer2->Interval(), 3600000);
    EXPECT_TRUE(dialogs.shown.empty()) << "nothing ran";
}

// Each look of the daily timer leaves one line in the log, with what it
// decided: offline, suspended, queried, already set today. A look in the
// "Only when asked" mode decides nothing and is debug detail only.
TEST_F(ShellTest, EachDailyLookLeavesOneLineWithItsDecision) {
    if (!InTestSandbox()) {
        GTEST_SKIP() << "needs a machine with loopback only, then a network of its own; runs only "
                        "in the test sandbox";
    }
    dailyQueries = 1;
    LogCapture log;
    const auto looks = [&log] {
        std::vector<std::string> lines = log.texts("horavane.daily");
        log.clear();
        return lines;
    };
    using Lines = std::vector<std::string>;
    TFormMain& f = create();
    f.Timer2Timer();
    EXPECT_EQ(looks(), Lines{}) << "only when asked";
    f.RadioButton1->click();
    f.Timer2Timer();
    EXPECT_EQ(looks(), Lines{"Not set today, but offline (no network address but loopback); next "
                             "look in 15 minutes"});
    tray.mouse(WM_LBUTTONUP);
    f.Timer2Timer();
    EXPECT_EQ(looks(), Lines{"Automatic setting is suspended; next look in 1 hour"});
    tray.mouse(WM_LBUTTONUP);

    // A network: a window made in it, so its client's socket is there too.
    ASSERT_TRUE(withNetwork(f));
    form.reset();
    Server server;
    store("Host", "127.0.0.1");
    store("Port", std::to_string(server.port()).c_str());
    store("TimeOut", "5");
    store("TimeZone", "1");
    store("Daily", "true");
    TFormMain& g = create();
    g.Timer2Timer();
    ASSERT_EQ(clock.writes.size(), 1u);
    EXPECT_EQ(log.texts("horavane.daily"),
              Lines{"Not set today, online (address 10.213.0.1): setting the clock now"});
    const Lines queries = log.texts("horavane.query");
    ASSERT_EQ(queries.size(), 1u);
    const std::string asked = "127.0.0.1 port " + std::to_string(server.port()) +
                              " (address 127.0.0.1): a reply of " +
                              std::to_string(Server::NistReply().size()) + " bytes, round trip ";
    EXPECT_EQ(queries[0].substr(0, asked.size()), asked);
    EXPECT_EQ(queries[0].substr(queries[0].size() - 3), " ms");
    EXPECT_EQ(log.texts("horavane.clock").size(), 1u);
    log.clear();
    g.Timer2Timer();
    EXPECT_EQ(looks(), Lines{"The clock was set today already; next look in 1 hour"});
}

// The daily timer counts on a clock that goes on while the machine sleeps:
// with no time awake at all, 15 minutes of it bring the first tick and an
// hour more the next.
TEST_F(ShellTest, TheDailyTimerCountsTheTimeTheMachineSleeps) {
    create();
    dailyClock.pass(900000 - 1);
    dailyClock.pass(1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return traced("Timer2Timer") == 1; }, 10000));
    EXPECT_EQ(form->Timer2->Interval(), 3600000);
    dailyClock.pass(3600000);
    EXPECT_TRUE(QTest::qWaitFor([this] { return traced("Timer2Timer") == 2; }, 10000));
}

// The reply a server sends at this instant.
std::string replyAt(std::int64_t utcMicros) {
    const long long seconds = utcMicros / 1000000;
    int y = 0;
    int mo = 0;
    int d = 0;
    CivilFromDays(seconds / 86400, y, mo, d);
    char date[16];
    char time[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", y % 100, mo, d);
    std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", seconds % 86400 / 3600,
                  seconds % 3600 / 60, seconds % 60);
    return Server::NistReply(date, time);
}

// The calendar day of an instant in a zone this many hours from UTC.
std::string dayIn(std::int64_t utcMicros, int offsetHours) {
    const long long seconds = utcMicros / 1000000 + offsetHours * 3600LL;
    int y = 0;
    int mo = 0;
    int d = 0;
    CivilFromDays(seconds / 86400, y, mo, d);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", mo, d, y);
    return text;
}

// Whatever the machine's own zone, the daily mode sets the clock once on each
// calendar day of the chosen zone, also around either zone's midnight. The
// scheduler looks every half hour here, more often than it ever does.
TEST_F(ShellTest, OneSettingPerCalendarDayOfTheChosenZone) {
    if (!InTestSandbox() || !withNetwork(create())) {
        GTEST_SKIP() << "needs a network interface of its own; runs only in the test sandbox";
    }
    form.reset();
    dailyQueries = 1; // the days, not the refinement
    // Nor the server's turn, which counts on the machine's own clock: the
    // looks come at once, one after the other.
    serverQueryIntervalMs = 1;
    std::atomic<std::int64_t> serverNow{0};
    Server server;
    server.replyWith([&serverNow] { return replyAt(serverNow.load()); });
    const struct {
        const char* machine;
        const char* zone; // the list index
        bool dst;
        int shownOffset; // the chosen zone's hours from UTC on these dates
        std::int64_t start;
    } cases[] = {
        {"Europe/Berlin", "1", false, -5, UtcMicros(2026, 1, 14, 20, 0, 0)},       // Eastern
        {"UTC", "4", false, -8, UtcMicros(2026, 1, 14, 5, 30, 0)},                 // Pacific
        {"Asia/Tokyo", "6", false, -10, UtcMicros(2026, 1, 14, 9, 45, 0)},         // Hawaii
        {"America/Los_Angeles", "0", false, -4, UtcMicros(2026, 1, 14, 3, 15, 0)}, // Atlantic
        {"UTC", "4", true, -7, UtcMicros(2026, 7, 14, 5, 30, 0)}, // Pacific, daylight time
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.machine) + ", zone " + c.zone;
        ScopedTimeZone machine(c.machine);
        QFile::remove(QString::fromStdString(hive.path()));
        store("Host", "time.test");
        store("Port", std::to_string(server.port()).c_str());
        store("TimeOut", "5");
        store("TimeZone", c.zone);
        store("DST", c.dst ? "true" : "false");
        store("Daily", "true");
        clock.writes.clear();
        clock.now = c.start;
        TFormMain& f = createDrawn();
        std::map<std::string, int> settings;
        for (int tick = 0; tick < 3 * 48; ++tick) {
            serverNow = clock.now;
            const auto before = clock.writes.size();
            f.Timer2Timer();
            settings[dayIn(clock.now, c.shownOffset)] +=
                static_cast<int>(clock.writes.size() - before);
            clock.now += 30 * 60 * 1000000LL;
        }
        ASSERT_GE(settings.size(), 3u) << what;
        for (const auto& [day, count] : settings) {
            EXPECT_EQ(count, 1) << what << ": " << day;
        }
        EXPECT_TRUE(dialogs.shown.empty())
            << what << ": " << dialogs.shown.front().text.toStdString();
        form.reset();
    }
}

// A logon start with the daily settings stored: without the window ever
// shown, the first tick sets the clock and records it.
TEST_F(ShellTest, ALogonStartSetsTheClockAtTheFirstTick) {
    if (!InTestSandbox() || !withNetwork(create())) {
        GTEST_SKIP() << "needs a network interface of its own; runs only in the test sandbox";
    }
    form.reset();
    Server server;
    store("Host", "127.0.0.1");
    store("Port", std::to_string(server.port()).c_str());
    store("TimeOut", "5");
    store("TimeZone", "1");
    store("Daily", "false");     // lagging behind the logon entry: still the daily mode
    serverQueryIntervalMs = 100; // the daily setting's queries, close together
    TFormMain& f = create({QStringLiteral("-HITHERE")});
    ASSERT_FALSE(f.isVisible());
    f.Timer2Timer();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
    // The server's clock stands still, so later replies contradict the
    // first ones: the refinement sets some aside and asks again, never more
    // than seven times.
    EXPECT_GE(server.accepted(), 5) << "the daily setting refines";
    EXPECT_LE(server.accepted(), 7);
    EXPECT_EQ(clock.writes.size(), 1u) << "and writes once";
    EXPECT_EQ(stored("LastSet"), std::string("Time last set on 07/16/2000 at 9:09:32 PM") + '\0');
    EXPECT_EQ(f.Timer2->Interval(), 86400000);
    EXPECT_FALSE(f.isVisible());
    // In the history as the daily mode's, with all its queries.
    const auto records = hive.ReadSettings();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].by, SettingRecord::By::Daily);
    EXPECT_EQ(records[0].queries, server.accepted());
    EXPECT_EQ(records[0].atMicros, clock.writes[0]);
}

// On a network of IPv6 alone the daily setter finds the network by its
// global IPv6 address, and a logon start sets the clock from a server on the
// far end of the pair.
TEST_F(ShellTest, TheDailySettingWorksOnANetworkOfIPv6Alone) {
    IPv6OnlyNetwork network;
    if (!network.up()) {
        GTEST_SKIP() << "needs a veth pair of its own; runs only in the test sandbox";
    }
    {
        TFormMain& probe = create();
        // The carrier comes up with the peer.
        for (int i = 0; i < 100 && probe.DaytimeClient1->GetLocalIP() == "127.0.0.1"; ++i) {
            QTest::qWait(20);
        }
        ASSERT_EQ(probe.DaytimeClient1->GetLocalIP(), IPv6OnlyNetwork::LocalAddress);
        form.reset();
    }
    const std::string host = std::string("[") + IPv6OnlyNetwork::PeerAddress + "]";
    store("Host", host.c_str());
    store("Port", std::to_string(network.server().port()).c_str());
    store("TimeOut", "5");
    store("TimeZone", "1");
    store("Daily", "true");
    serverQueryIntervalMs = 100;
    TFormMain& f = create({QStringLiteral("-HITHERE")});
    f.Timer2Timer();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
    // The server's clock stands still, so later replies contradict the
    // first ones: the refinement sets some aside and asks again, never more
    // than seven times.
    EXPECT_GE(network.server().accepted(), 5) << "the daily setting refines";
    EXPECT_LE(network.server().accepted(), 7);
    EXPECT_EQ(clock.writes.size(), 1u);
    EXPECT_EQ(stored("LastSet"), std::string("Time last set on 07/16/2000 at 9:09:32 PM") + '\0');
    EXPECT_EQ(stored("Host"), host + '\0') << "kept as typed";
    EXPECT_EQ(f.Timer2->Interval(), 86400000);
}

} // namespace

} // namespace horavane
