#include "platform/errors.h"
#include "support/form_fixture.h"
#include "support/full_disk.h"
#include "support/hive_inspector.h"
#include "support/log_capture.h"
#include "support/read_only.h"
#include "support/server_time.h"
#include "support/time_zone.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace horavane {

namespace {

class SettingsTest : public FormFixture {
protected:
    void store(const char* name, const char* value) {
        TRegIniFile(hive, "HORAVANE.INI").WriteString("All", name, value);
    }
    // The apply step as the first activation runs it, through the guard.
    void activate(TFormMain& f) {
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
    std::string lastError() const {
        return dialogs.shown.empty() ? "" : dialogs.shown.back().text.toStdString();
    }
    std::string bytes() const {
        std::ifstream in(hive.path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

const QString NotSaved =
    QStringLiteral("Settings are not being saved: the settings file cannot be written");

TEST_F(SettingsTest, FirstRunCreatesOnlyTheStoreKeyAndShowsTheDefaults) {
    TFormMain& f = create();
    activate(f);
    ASSERT_TRUE(firstFrame(f));
    EXPECT_TRUE(dialogs.shown.empty());
    HiveInspector db(hive.path());
    EXPECT_EQ(db.rows("SELECT path FROM reg_keys"), std::vector<std::string>{"HORAVANE.INI"});
    EXPECT_EQ(db.rows("SELECT count(*) FROM reg_values"), std::vector<std::string>{"0"});
    // 620 x 384 as stored by default, raised to the height at which the
    // buttons show whole under this platform's menu bar and status bar.
    EXPECT_EQ(f.outerSize(), QSize(620, f.minimumHeight()));
    EXPECT_GT(f.minimumHeight(), 384);
    EXPECT_EQ(f.Edit1->text(), "time.nist.gov");
    EXPECT_EQ(f.Edit2->text(), "13");
    EXPECT_EQ(f.Edit4->text(), "30");
    EXPECT_EQ(f.ComboBox1->currentIndex(), -1);
    EXPECT_FALSE(f.CheckBox1->isChecked());
    EXPECT_TRUE(f.RadioButton2->isChecked());
    EXPECT_EQ(f.Label4->text(), "The time has not been set");
    EXPECT_EQ(History.LastSetDayMark, "") << "never set";
    EXPECT_EQ(traced("RadioButton1Click") + traced("RadioButton2Click"), 0);
}

// A load only reads; the first start's file and key come once the window is
// on the screen, and at once when the program starts hidden (it has no
// frame, and its mode is stored from the start).
TEST_F(SettingsTest, AFirstStartAndAHiddenStartCreateTheFileAndItsKey) {
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden start" : "plain start");
        form.reset();
        QDir(configHome.path() + "/horavane").removeRecursively();
        TFormMain& f = create(hidden ? QStringList{QStringLiteral("-HITHERE")} : QStringList{});
        if (!hidden) {
            ASSERT_TRUE(firstFrame(f));
        }
        ASSERT_TRUE(QFile::exists(QString::fromStdString(hive.path())));
        HiveInspector db(hive.path());
        EXPECT_EQ(db.rows("SELECT path FROM reg_keys WHERE path LIKE 'HORAVANE.INI%' LIMIT 1"),
                  std::vector<std::string>{"HORAVANE.INI"});
        EXPECT_TRUE(dialogs.shown.empty()) << lastError();
    }
}

TEST_F(SettingsTest, ApplyStep) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> stored;
        int zoneBefore;
        int zone;
        bool dst;
        bool daily;
        const char* error;
    };
    const Case cases[] = {
        {"zone -1 keeps the list's choice", {{"TimeZone", "-1"}}, 2, 2, false, false, ""},
        {"empty zone keeps it", {{"TimeZone", ""}}, 2, 2, false, false, ""},
        {"zone 3", {{"TimeZone", "3"}}, -1, 3, false, false, ""},
        {"zone -2 selects nothing", {{"TimeZone", "-2"}}, 2, -1, false, false, ""},
        {"zone -10 selects nothing", {{"TimeZone", "-10"}}, 2, -1, false, false, ""},
        {"zone 10 selects nothing", {{"TimeZone", "10"}}, 2, -1, false, false, ""},
        {"zone x1", {{"TimeZone", "x1"}}, 2, 2, false, false, "'x1' is not a valid integer value"},
        {"true", {{"DST", "true"}, {"Daily", "true"}}, -1, -1, true, true, ""},
        {"True is not true", {{"DST", "True"}, {"Daily", "True"}}, -1, -1, false, false, ""},
    };
    for (const auto& c : cases) {
        form.reset(); // its shut-down saves; the stored values below come after
        configHome.remove();
        ASSERT_TRUE(QDir().mkpath(configHome.path()));
        dialogs.shown.clear();
        trace.clear();
        for (const auto& [name, value] : c.stored) {
            store(name, value);
        }
        TFormMain& f = createDrawn();
        // The apply step again, over a list that has a choice of its own.
        f.ComboBox1->setCurrentIndex(c.zoneBefore);
        application.Guard([&] { f.FormActivate(); });
        EXPECT_EQ(lastError(), c.error) << c.what;
        EXPECT_EQ(f.ComboBox1->currentIndex(), c.zone) << c.what;
        EXPECT_EQ(f.CheckBox1->isChecked(), c.dst) << c.what;
        EXPECT_EQ(f.RadioButton1->isChecked(), c.daily) << c.what;
        EXPECT_EQ(f.RadioButton2->isChecked(), !c.daily) << c.what;
        EXPECT_EQ(traced("RadioButton1Click"), c.daily ? 1 : 0) << c.what;
        EXPECT_EQ(traced("RadioButton2Click"), 0) << c.what;
    }
}

TEST_F(SettingsTest, EmptyPortLoadsEmpty) {
    store("Port", "");
    TFormMain& f = create();
    activate(f);
    EXPECT_EQ(f.Edit2->text(), "");
}

TEST_F(SettingsTest, ADamagedValueStopsNothingElse) {
    struct Case {
        const char* width;
        const char* message;
    };
    const Case cases[] = {
        {"640px", "'640px' is not a valid integer value"},
        {"", "'' is not a valid integer value"},
        {"6\x01", "'6\\x01' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        form.reset(); // its shut-down saves; the stored values below come after
        store("Width", c.width);
        store("Height", "450");
        store("Host", "stored.example");
        store("TimeOut", "9");
        store("DST", "true");
        store("Daily", "true");
        store("LastSet", "Time last set on 12/01/2026 at 8:00:00 AM");
        dialogs.shown.clear();
        trace.clear();
        TFormMain& f = create();
        EXPECT_EQ(lastError(), c.message) << "reported after the step";
        EXPECT_EQ(f.outerSize().height(), 450) << "the height still applies";
        EXPECT_EQ(f.Edit1->text(), "stored.example");
        EXPECT_EQ(f.Edit4->text(), "9");
        EXPECT_TRUE(f.CheckBox1->isChecked());
        EXPECT_TRUE(f.RadioButton1->isChecked());
        EXPECT_EQ(f.Label4->text(), "Time last set on 12/01/2026 at 8:00:00 AM");
        // A save keeps what the user never touched.
        f.SetHistory();
        HiveInspector db(hive.path());
        EXPECT_EQ(db.value("TimeOut"), std::string("9") + '\0');
        EXPECT_EQ(db.value("DST"), std::string("true") + '\0');
        EXPECT_EQ(db.value("Daily"), std::string("true") + '\0');
        EXPECT_EQ(db.value("Width"), std::to_string(f.outerSize().width()) + '\0');
    }
}

TEST_F(SettingsTest, AValueOfTheWrongTypeLeavesOnlyItsControlAlone) {
    store("HOST", "stored.example"); // other letter case: the same value
    hive.WriteValue("HORAVANE.INI\\All", "port", RegistryHive::REG_DWORD,
                    std::string("\x0d\0\0\0", 4));
    store("TimeOut", "99");
    TFormMain& f = create();
    EXPECT_EQ(lastError(), "Invalid data type for 'Port'");
    EXPECT_EQ(f.Edit1->text(), "stored.example");
    EXPECT_EQ(f.Edit2->text(), "13") << "left as it was";
    EXPECT_EQ(f.Edit4->text(), "99");
}

TEST_F(SettingsTest, AHiddenStartAppliesTheStoredSettingsSoASaveKeepsThem) {
    for (const char* daily : {"true", "false"}) {
        form.reset();
        trace.clear();
        store("Daily", daily);
        store("Host", "mine.example");
        store("TimeZone", "3");
        TFormMain& f = create({QStringLiteral("-HITHERE")});
        EXPECT_FALSE(f.isVisible());
        EXPECT_TRUE(f.settingsShown()) << daily;
        EXPECT_EQ(f.Edit1->text(), "mine.example") << daily;
        EXPECT_EQ(f.ComboBox1->currentIndex(), 3) << daily;
        // The logon start is the daily mode, whatever the stored value says;
        // its handler runs once in all.
        EXPECT_TRUE(f.RadioButton1->isChecked()) << daily;
        EXPECT_EQ(traced("RadioButton1Click"), 1) << daily;
        f.SetHistory();
        HiveInspector db(hive.path());
        EXPECT_EQ(db.value("Host"), std::string("mine.example") + '\0') << daily;
        EXPECT_EQ(db.value("TimeZone"), std::string("3") + '\0') << daily;
        EXPECT_EQ(db.value("Daily"), std::string("true") + '\0') << daily;
        // Showing the window later applies nothing again.
        f.show();
        EXPECT_EQ(traced("FormActivate"), 1) << daily;
    }
}

TEST_F(SettingsTest, SaveAfterAStoppedApplyRepairsTheSize) {
    store("Width", "abc");
    TFormMain& f = create();
    activate(f);
    ASSERT_EQ(lastError(), "'abc' is not a valid integer value");
    f.SetHistory();
    HiveInspector db(hive.path());
    EXPECT_EQ(db.value("Width"), std::to_string(f.outerSize().width()) + '\0');
    EXPECT_EQ(db.value("Height"), std::to_string(f.outerSize().height()) + '\0');
}

TEST_F(SettingsTest, SavesTheNineValuesInOrder) {
    TFormMain& f = create();
    activate(f);
    ASSERT_TRUE(firstFrame(f));
    HiveInspector db(hive.path());
    ASSERT_TRUE(db.exec("CREATE TABLE written(name TEXT);"
                        "CREATE TRIGGER log AFTER INSERT ON reg_values BEGIN"
                        " INSERT INTO written VALUES(NEW.name); END;"));
    f.Edit2->setText("");
    f.CheckBox1->setChecked(true);
    f.SetHistory();
    EXPECT_EQ(db.rows("SELECT name FROM written"),
              (std::vector<std::string>{"Host", "Port", "TimeOut", "TimeZone", "DST", "Daily",
                                        "LastSet", "Width", "Height"}));
    EXPECT_EQ(db.value("Port"), std::string(1, '\0')) << "an empty port is stored empty";
    EXPECT_EQ(db.value("TimeZone"), std::string("-1") + '\0');
    EXPECT_EQ(db.value("DST"), std::string("true") + '\0');
    EXPECT_EQ(db.value("Daily"), std::string("false") + '\0');
    EXPECT_EQ(db.value("LastSet"), std::string("The time has not been set") + '\0');
    EXPECT_EQ(db.rows("SELECT DISTINCT type FROM reg_values"), std::vector<std::string>{"1"});
    EXPECT_EQ(History.Port, "");
}

TEST_F(SettingsTest, AFailedWriteKeepsWhatCameBefore) {
    store("Daily", "false");
    store("LastSet", "Time last set on 12/01/2026 at 8:00:00 AM");
    TFormMain& f = create();
    activate(f);
    HiveInspector db(hive.path());
    ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE INSERT ON reg_values"
                        " WHEN NEW.name = 'Daily' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    f.Edit1->setText("new.example");
    f.ComboBox1->setCurrentIndex(4);
    f.RadioButton1->setChecked(true);
    f.Label4->setText("Time last set on 12/16/2026 at 9:00:00 PM");
    try {
        f.SetHistory();
        FAIL();
    } catch (const ERegistryException& e) {
        // The file and the cause: here the refusal the file's own trigger
        // gives.
        EXPECT_EQ(e.message(), "The settings file " + hive.path() + " cannot be written: refused");
    }
    EXPECT_EQ(db.value("Host"), std::string("new.example") + '\0');
    EXPECT_EQ(db.value("TimeZone"), std::string("4") + '\0');
    EXPECT_EQ(db.value("DST"), std::string("false") + '\0');
    EXPECT_EQ(db.value("Daily"), std::string("false") + '\0');
    EXPECT_EQ(db.value("LastSet"), std::string("Time last set on 12/01/2026 at 8:00:00 AM") + '\0');
    EXPECT_EQ(db.value("Width"), "<absent>");
    EXPECT_EQ(History.Daily, "true") << "History holds the window's values";
}

TEST_F(SettingsTest, UseDefaultsThenSave) {
    store("Host", "mine.example");
    store("Port", "1313");
    store("TimeOut", "5");
    store("TimeZone", "2");
    store("DST", "true");
    TFormMain& f = create();
    activate(f);
    trace.clear();
    QTest::mouseClick(f.Button3, Qt::LeftButton);
    EXPECT_EQ(traced("Button3Click"), 1);
    EXPECT_EQ(f.Edit1->text(), "time.nist.gov");
    EXPECT_EQ(f.Edit2->text(), "13");
    EXPECT_EQ(f.Edit4->text(), "30");
    // Saved at once, the zone, daylight saving and the mode as they were.
    HiveInspector db(hive.path());
    EXPECT_EQ(db.value("Host"), std::string("time.nist.gov") + '\0');
    EXPECT_EQ(db.value("Port"), std::string("13") + '\0');
    EXPECT_EQ(db.value("TimeOut"), std::string("30") + '\0');
    EXPECT_EQ(db.value("TimeZone"), std::string("2") + '\0');
    EXPECT_EQ(db.value("DST"), std::string("true") + '\0');
}

TEST_F(SettingsTest, DamagedStoreGivesDefaultsAndTheProgramKeepsRunning) {
    QDir().mkpath(configHome.path() + "/horavane");
    const std::string junk = "this is not a database, and it must stay exactly as it is\n";
    {
        std::ofstream out(hive.path(), std::ios::binary);
        out << junk;
    }
    TFormMain& f = create();
    activate(f);
    // Said once, naming the file.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    EXPECT_EQ(dialogs.shown[0].text.toStdString(),
              "The settings file " + hive.path() +
                  " is damaged. Horavane starts with its default settings and will not change "
                  "that file. To start afresh, move the file away and start Horavane again.");
    EXPECT_EQ(f.Edit1->text(), "time.nist.gov");
    EXPECT_EQ(f.outerSize(), QSize(620, f.minimumHeight()));
    EXPECT_TRUE(dialogs.shown[0].overShownWindow);
    application.Guard([&] { f.FormActivate(); });
    EXPECT_EQ(dialogs.shown.size(), 1u) << "only once in a run";
    f.Button4->setFocus();
    application.Guard([&] { f.SetHistory(); });
    EXPECT_EQ(dialogs.shown.size(), 1u) << "a save raises no box of its own";
    EXPECT_EQ(f.StatusBar1->SimpleText(), NotSaved);
    std::ifstream in(hive.path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
    // Still alive: the clock ticks on.
    f.ShowTime();
    EXPECT_EQ(f.Label3->text(), "12/16/2026   9:00:00 PM");
}

TEST_F(SettingsTest, ApplyEnablesTheMenuItems) {
    TFormMain& f = create();
    f.File1->menuAction()->setEnabled(false);
    f.ShutDown3->setEnabled(false);
    f.FormActivate();
    EXPECT_TRUE(f.File1->menuAction()->isEnabled());
    EXPECT_TRUE(f.ShutDown3->isEnabled());
}

TEST_F(SettingsTest, ShowTimeWritesTheClockAndTodaysMark) {
    TFormMain& f = create();
    clock.setNow({2026, 12, 11, 0, 5, 9, 0});
    f.ShowTime();
    EXPECT_EQ(f.Label3->text(), "12/11/2026   12:05:09 AM");
    EXPECT_EQ(History.TodayDayMark, "12/11/2026");
    clock.setNow({2026, 12, 1, 13, 0, 0, 0});
    f.ShowTime();
    EXPECT_EQ(History.TodayDayMark, "12/01/2026");
}

// Once a zone is chosen the live clock and today's mark are the chosen
// zone's, whatever the machine's own zone; before that, the machine's.
TEST_F(SettingsTest, TheClockShowsTheChosenZone) {
    ScopedTimeZone berlin("Europe/Berlin");
    TFormMain& f = create();
    clock.now = UtcMicros(2026, 7, 16, 3, 5, 9);
    f.ShowTime();
    EXPECT_EQ(f.Label3->text(), "07/16/2026   5:05:09 AM") << "the machine's zone, summer time";
    EXPECT_EQ(History.TodayDayMark, "07/16/2026");
    f.ComboBox1->setCurrentIndex(4); // Pacific
    f.ShowTime();
    EXPECT_EQ(f.Label3->text(), "07/15/2026   7:05:09 PM");
    EXPECT_EQ(History.TodayDayMark, "07/15/2026");
    f.CheckBox1->setChecked(true);
    f.ShowTime();
    EXPECT_EQ(f.Label3->text(), "07/15/2026   8:05:09 PM");
}

TEST_F(SettingsTest, StoredSizesStayWithinTheScreenAndShowEveryControl) {
    // The screen's available area less the window manager's frame.
    QSize available;
    // What the window should get, from its minimum size.
    using Expect = std::function<QSize(QSize)>;
    struct Case {
        const char* width;
        const char* height;
        Expect expected;
    };
    const Case cases[] = {
        {"2147483647", "2147483647",
         [&](QSize) {
             return available;
         }},
        {"-5", "-5",
         [](QSize min) {
             return min;
         }},
        {"0", "0",
         [](QSize min) {
             return min;
         }},
        // The first run's default: raised to the height every control needs.
        {"620", "384",
         [](QSize min) {
             return QSize(620, min.height());
         }},
        {"700", "450",
         [](QSize) {
             return QSize(700, 450);
         }},
    };
    for (const auto& c : cases) {
        form.reset(); // its shut-down saves; the stored values below come after
        store("Width", c.width);
        store("Height", c.height);
        dialogs.shown.clear();
        TFormMain& f = create();
        available = QGuiApplication::primaryScreen()->availableGeometry().size().shrunkBy(
            f.frameAllowance());
        EXPECT_TRUE(dialogs.shown.empty()) << c.width;
        const QSize min = f.minimumSize();
        const QSize expected = c.expected(min);
        EXPECT_EQ(f.outerSize(), expected) << c.width;
        // Both buttons lie whole inside the area between menu bar and status
        // bar.
        const QRect client = f.centralWidget()->rect();
        for (QPushButton* b : {f.Button2, f.Button4}) {
            EXPECT_TRUE(client.contains(b->geometry())) << c.width;
        }
        // The user cannot shrink it below that either.
        f.resize(10, 10);
        EXPECT_EQ(f.outerSize(), min) << c.width;
        f.resize(expected);
        f.SetHistory();
        HiveInspector db(hive.path());
        EXPECT_EQ(db.value("Width"), std::to_string(f.outerSize().width()) + '\0') << c.width;
        EXPECT_EQ(db.value("Height"), std::to_string(f.outerSize().height()) + '\0') << c.width;
    }
}

TEST_F(SettingsTest, AWindowShownWithoutTheFocusShowsTheStoredSettings) {
    store("Host", "mine.example");
    store("TimeZone", "4");
    TFormMain& f = create(); // offscreen: shown, never activated
    EXPECT_FALSE(f.isActiveWindow());
    EXPECT_EQ(f.Edit1->text(), "mine.example");
    EXPECT_EQ(f.ComboBox1->currentIndex(), 4);
    EXPECT_EQ(traced("FormActivate"), 1);
    activate(f);
    EXPECT_EQ(traced("FormActivate"), 1) << "applied once per run";
}

TEST_F(SettingsTest, StoredTextShowsAsTextNeverAsMarkup) {
    const char* markup = "<b>Time</b> <a href=https://evil.example/fix>last set</a> &amp; on";
    store("LastSet", markup);
    TFormMain& f = create();
    EXPECT_EQ(f.Label4->textFormat(), Qt::PlainText);
    EXPECT_EQ(f.Label4->text(), markup);
    const auto* status = f.StatusBar1->findChild<QLabel*>(QStringLiteral("StatusText"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    for (const QLabel* label : f.centralWidget()->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
}

TEST_F(SettingsTest, AFileTheProgramWillNotWriteIsNamedOnceAndNeverAgain) {
    const std::string startsWithDefaults =
        ". Horavane starts with its default settings and will not change that file. To start "
        "afresh, move the file away and start Horavane again.";
    std::unique_ptr<HiveInspector> other;
    struct Case {
        const char* what;
        std::function<bool()> prepare; // false: cannot be arranged here
        std::string named;
    };
    const Case cases[] = {
        {"another program's",
         [&] {
             HiveInspector db(hive.path());
             return db.exec("CREATE TABLE notes(body TEXT); PRAGMA user_version = 2;");
         },
         " belongs to another program" + startsWithDefaults},
        {"damaged",
         [&] {
             std::ofstream(hive.path(), std::ios::binary) << "not a database\n";
             return true;
         },
         " is damaged" + startsWithDefaults},
        {"held by another program",
         [&] {
             store("Host", "mine.example");
             other = std::make_unique<HiveInspector>(hive.path());
             other->rows("PRAGMA locking_mode=EXCLUSIVE");
             return other->exec("BEGIN EXCLUSIVE; UPDATE reg_values SET type = type;");
         },
         " is in use by another program"},
        // Last: the folder stays read-only for the rest of this process.
        {"read-only",
         [&] {
             store("Host", "mine.example");
             return MakeFolderReadOnly(configHome.path().toStdString() + "/horavane");
         },
         " is read-only, so Horavane cannot save its settings. It starts with the settings "
         "stored there."},
    };
    for (const auto& c : cases) {
        form.reset();
        other.reset();
        QDir(configHome.path() + "/horavane").removeRecursively();
        QDir().mkpath(configHome.path() + "/horavane");
        std::ofstream(hive.path()).close();
        if (!c.prepare()) {
            ADD_FAILURE() << "cannot arrange: " << c.what;
            continue;
        }
        const std::string before = bytes();
        dialogs.shown.clear();
        TFormMain& f = create();
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.shown[0].text.toStdString(), "The settings file " + hive.path() + c.named)
            << c.what;
        EXPECT_TRUE(dialogs.shown[0].overShownWindow) << c.what;
        dialogs.shown.clear();
        // A save, as a successful setting or "Hide" makes it; then the exit.
        application.Guard([&] { f.SetHistory(); });
        EXPECT_EQ(f.StatusBar1->SimpleText(), NotSaved) << c.what;
        application.Guard([&] { f.Shutdown1Click(); });
        form.reset();
        EXPECT_TRUE(dialogs.shown.empty()) << c.what << ": " << lastError();
        EXPECT_EQ(bytes(), before) << c.what;
    }
}

TEST_F(SettingsTest, AFileThatBecomesUnwritableIsNamedOnce) {
    TFormMain& f = create();
    ASSERT_TRUE(dialogs.shown.empty());
    application.Guard([&] { f.SetHistory(); });
    ASSERT_TRUE(dialogs.shown.empty());
    auto other = std::make_unique<HiveInspector>(hive.path());
    other->rows("PRAGMA locking_mode=EXCLUSIVE");
    ASSERT_TRUE(other->exec("BEGIN EXCLUSIVE; UPDATE reg_values SET type = type;"));
    f.Edit1->setText(QStringLiteral("new.example"));
    application.Guard([&] { f.SetHistory(); });
    EXPECT_EQ(lastError(), "The settings file " + hive.path() + " is in use by another program");
    application.Guard([&] { f.SetHistory(); });
    application.Guard([&] { f.Shutdown1Click(); });
    EXPECT_EQ(dialogs.shown.size(), 1u) << "once in the run: " << lastError();
    EXPECT_EQ(f.StatusBar1->SimpleText(), NotSaved);
    other.reset(); // let go: the next save writes again
    application.Guard([&] { f.SetHistory(); });
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(HiveInspector(hive.path()).value("Host"), std::string("new.example") + '\0');
}

// A full disk is no damaged file: at the first start the file cannot be
// made, it says so with the system's words, and no empty file is left
// behind; during the run a save names the file and the cause, once, and the
// file keeps its bytes. Each failure is said once: in the box, or in one
// line of the log when the box has been shown already.
TEST_F(SettingsTest, AFullDiskIsNamedWithItsCause) {
    SmallDisk disk(configHome.path().toStdString());
    if (!disk.mounted()) {
        GTEST_SKIP() << "needs a file system of its own: runs only as root in the test sandbox";
    }
    const std::string full =
        "The settings file " + hive.path() + " cannot be written: " + std::strerror(ENOSPC);
    const auto leftOver = [this] {
        std::vector<std::string> found;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            if (QFile::exists(QString::fromStdString(hive.path() + suffix))) {
                found.push_back(hive.path() + suffix);
            }
        }
        return found;
    };
    LogCapture log;

    ASSERT_TRUE(disk.fill());
    TFormMain& f = create();
    ASSERT_TRUE(firstFrame(f));
    ASSERT_EQ(dialogs.shown.size(), 1u) << lastError();
    EXPECT_EQ(lastError(), full + ". Horavane cannot save its settings until it can.");
    EXPECT_EQ(leftOver(), std::vector<std::string>{}) << "no empty file left behind";
    application.Guard([&] { f.SetHistory(); });
    EXPECT_EQ(dialogs.shown.size(), 1u) << "said once: " << lastError();
    EXPECT_EQ(f.StatusBar1->SimpleText(), NotSaved);
    EXPECT_EQ(leftOver(), std::vector<std::string>{});

    // Space again: the next save makes the file.
    disk.free();
    f.Edit1->setText(QStringLiteral("mine.example"));
    application.Guard([&] { f.SetHistory(); });
    EXPECT_EQ(dialogs.shown.size(), 1u) << lastError();
    EXPECT_EQ(HiveInspector(hive.path()).value("Host"), std::string("mine.example") + '\0');

    // The disk fills during the run.
    const std::string before = bytes();
    ASSERT_TRUE(disk.fill());
    f.Edit1->setText(QStringLiteral("new.example"));
    dialogs.shown.clear();
    application.Guard([&] { f.SetHistory(); });
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(lastError(), full);
    application.Guard([&] { f.SetHistory(); });
    EXPECT_EQ(dialogs.shown.size(), 1u) << "said once: " << lastError();
    EXPECT_EQ(bytes(), before) << "the file keeps its bytes";
    EXPECT_EQ(log.texts("horavane.settings"), std::vector<std::string>{"Not saved: " + full})
        << "the first, after the start-up box; the box of the later one says it";

    // A later start on the full disk still shows the settings stored, and
    // says why it cannot save them.
    form.reset();
    dialogs.shown.clear();
    TFormMain& later = create();
    EXPECT_EQ(later.Edit1->text(), "mine.example");
    // Reading needs no room beside the file: the first save says why it
    // cannot save, once.
    later.Edit1->setText(QStringLiteral("later.example"));
    application.Guard([&] { later.SetHistory(); });
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(lastError(), full);
    form.reset();
    EXPECT_EQ(bytes(), before);
    disk.free();
}

TEST_F(SettingsTest, AFileHeldByAnotherProgramIsNamedAndNotOverwritten) {
    store("Host", "mine.example");
    auto other = std::make_unique<HiveInspector>(hive.path());
    other->rows("PRAGMA locking_mode=EXCLUSIVE");
    ASSERT_TRUE(other->exec("BEGIN EXCLUSIVE; UPDATE reg_values SET type = type;"));
    TFormMain& f = create();
    const std::string inUse = "The settings file " + hive.path() + " is in use by another program";
    EXPECT_EQ(lastError(), inUse);
    EXPECT_FALSE(f.settingsShown());
    dialogs.shown.clear();
    application.Guard([&] { f.SetHistory(); });
    EXPECT_TRUE(dialogs.shown.empty()) << "said once: a save adds nothing and writes nothing";
    EXPECT_EQ(f.StatusBar1->SimpleText(), NotSaved);
    other.reset(); // the other program lets go
    EXPECT_EQ(HiveInspector(hive.path()).value("Host"), std::string("mine.example") + '\0');
}

// A change the user makes is in the file without a hide or a shut-down: a
// choice at once, a typed field when it is left or the typing pauses, "Use
// Defaults" at once; at most one write a second, and none when nothing
// changed.
TEST_F(SettingsTest, AChangeReachesTheFileAsItIsMade) {
    // The interval clock stands still unless the test moves it: a second
    // write within the same second waits for the spacing timer.
    monotonicInUse = &monotonic;
    store("Host", "stored.example");
    TFormMain& f = createDrawn();
    ASSERT_TRUE(f.settingsShown());
    const auto stored = [this](const char* name) {
        const std::string data = HiveInspector(hive.path()).value(name);
        return data.empty() ? data : data.substr(0, data.size() - 1);
    };
    const auto storedSoon = [&](const char* name, const char* expected) {
        return QTest::qWaitFor([&] { return stored(name) == expected; }, 10000);
    };
    const auto nextSecond = [this] {
        monotonic.advance(std::chrono::milliseconds(1000));
    };

    // A choice: at once.
    QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
    EXPECT_EQ(stored("DST"), "true");
    EXPECT_EQ(stored("Host"), "stored.example");
    // Another in the same second waits for it to pass, then is written.
    QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
    EXPECT_EQ(stored("DST"), "true") << "two writes in one second";
    EXPECT_TRUE(storedSoon("DST", "false"));

    // Typing: not at each key; when the field is left...
    nextSecond();
    f.Edit1->setFocus();
    f.Edit1->selectAll();
    QTest::keyClicks(f.Edit1, "typed.example");
    EXPECT_EQ(stored("Host"), "stored.example") << "saved at a keystroke";
    QTest::keyClick(f.Edit1, Qt::Key_Return);
    EXPECT_EQ(stored("Host"), "typed.example");
    // ...or a second after the last key.
    nextSecond();
    QTest::keyClicks(f.Edit2, "7");
    EXPECT_EQ(stored("Port"), "13");
    EXPECT_TRUE(storedSoon("Port", "137"));

    // "Use Defaults": at once.
    nextSecond();
    QTest::mouseClick(f.Button3, Qt::LeftButton);
    EXPECT_EQ(stored("Host"), DefaultHost);
    EXPECT_EQ(stored("Port"), "13");

    // The mode: by its handler, with the logon entry.
    nextSecond();
    f.RadioButton1->click();
    EXPECT_EQ(stored("Daily"), "true");

    // Nothing changed: nothing written, neither by a choice nor by a save.
    nextSecond();
    const std::string before = bytes();
    f.RadioButton1->click();
    application.Guard([&] { f.SetHistory(); });
    application.Guard([&] { f.Shutdown1Click(); });
    form.reset();
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(dialogs.shown.empty()) << lastError();
}

// A start that changes nothing writes nothing, also at its shut-down; a
// save that writes says so in one line, and a failed one in one line or
// one box, however often it is tried again.
TEST_F(SettingsTest, OneLinePerOutcomeOfASave) {
    QLoggingCategory::setFilterRules(QStringLiteral("horavane.settings.debug=true"));
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    LogCapture log;
    TFormMain& first = createDrawn();
    first.Edit1->setText(QStringLiteral("mine.example"));
    application.Guard([&] { first.Shutdown1Click(); });
    form.reset();
    const std::vector<std::string> saved = {"The settings were saved to " + hive.path()};
    EXPECT_EQ(log.texts("horavane.settings"), saved);

    log.clear();
    const std::string before = bytes();
    createDrawn();
    form.reset();
    EXPECT_EQ(log.texts("horavane.settings"), std::vector<std::string>{});
    EXPECT_EQ(bytes(), before);
}

// The session ends (a signal): no box waits for a click. A save that fails
// is one line, and the program still ends through its shut-down; a
// shut-down from the menu keeps its box.
TEST_F(SettingsTest, ASignalsShutDownOpensNoBox) {
    SmallDisk disk(configHome.path().toStdString());
    if (!disk.mounted()) {
        GTEST_SKIP() << "a small disk needs root in the test sandbox";
    }
    LogCapture log;
    const std::string full =
        "The settings file " + hive.path() + " cannot be written: " + std::strerror(ENOSPC);
    for (const bool bySignal : {false, true}) {
        store("Host", "stored.example");
        TFormMain& f = createDrawn();
        ASSERT_TRUE(disk.fill());
        f.Edit1->setText(QStringLiteral("typed.example"));
        dialogs.shown.clear();
        log.clear();
        if (bySignal) {
            application.RequestShutDown();
        } else {
            application.Guard([&] { f.Shutdown1Click(); });
        }
        form.reset();
        ASSERT_EQ(dialogs.shown.size(), 1u) << bySignal;
        EXPECT_EQ(dialogs.shown[0].kind, bySignal ? "line:exception" : "exception");
        EXPECT_EQ(dialogs.shown[0].text.toStdString(), full);
        EXPECT_EQ(log.texts("horavane.settings"), std::vector<std::string>{}) << bySignal;
        EXPECT_FALSE(tray.present);
        disk.free();
        QFile::remove(QString::fromStdString(hive.path()));
    }
}

// A file that cannot be written while the user types is named once, not at
// each save of the typing.
TEST_F(SettingsTest, AReadOnlyFileIsNamedOnceForABurstOfTyping) {
    monotonicInUse = &monotonic;
    store("Host", "stored.example");
    TFormMain& f = createDrawn();
    const std::string before = bytes();
    if (!MakeFolderReadOnly(configHome.path().toStdString() + "/horavane")) {
        GTEST_SKIP() << "cannot make a folder read-only here";
    }
    LogCapture log;
    f.Edit1->setFocus();
    for (const char* typed : {"a", "b", "c", "d"}) {
        monotonic.advance(std::chrono::milliseconds(1000));
        QTest::keyClicks(f.Edit1, typed);
        QTest::keyClick(f.Edit1, Qt::Key_Return);
    }
    ASSERT_EQ(dialogs.shown.size(), 1u) << lastError();
    EXPECT_EQ(log.texts("horavane.settings"), std::vector<std::string>{});
    EXPECT_EQ(f.StatusBar1->SimpleText(), NotSaved);
    form.reset();
    EXPECT_EQ(dialogs.shown.size(), 1u) << lastError();
    EXPECT_EQ(bytes(), before);
}

// The display connection broke and Qt ends the program next: the typing
// not yet saved reaches the file, without a box.
TEST_F(SettingsTest, WhatTheWindowHoldsIsSavedBeforeTheDisplayIsLost) {
    store("Host", "stored.example");
    TFormMain& f = createDrawn();
    f.Edit1->setFocus();
    f.Edit1->selectAll();
    QTest::keyClicks(f.Edit1, "typed.example");
    f.saveBeforeDisplayLoss();
    EXPECT_EQ(HiveInspector(hive.path()).value("Host"), std::string("typed.example") + '\0');
    EXPECT_TRUE(dialogs.shown.empty()) << lastError();
}

} // namespace

} // namespace horavane
