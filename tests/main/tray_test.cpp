#include "platform/session/classic_timer.h"
#include "platform/shell/autostart_entry.h"
#include "support/desktop_exec.h"
#include "support/form_fixture.h"
#include "support/hive_inspector.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace horavane {

namespace {

using TrayTest = FormFixture;

// What the user does, by name.
void act(FakeTrayShell& tray, TFormMain& f, const std::string& action) {
    if (action == "left") {
        tray.mouse(WM_LBUTTONUP);
    } else if (action == "double") {
        // The shell reports a double click as two left-button releases (and
        // a double-click notice, which changes nothing).
        tray.mouse(WM_LBUTTONUP);
        tray.mouse(WM_LBUTTONDBLCLK);
        tray.mouse(WM_LBUTTONUP);
    } else if (action == "qt double") {
        // What Qt reports for a double click on X11: the first press, then a
        // double-click notice.
        for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick}) {
            for (const std::uint32_t message : TrayMouseMessages(reason)) {
                tray.mouse(message);
            }
        }
    } else if (action == "suspend1") {
        f.Suspend1->trigger();
    } else if (action == "suspend2") {
        f.Suspend2->trigger();
    } else if (action == "daily") {
        f.RadioButton1->click();
    } else if (action == "asked") {
        f.RadioButton2->click();
    } else {
        FAIL() << action;
    }
}

std::string commandsSeen(const FakeTrayShell& tray) {
    static const char* names[] = {"add", "mod", "del"};
    std::string seen;
    for (const auto& c : tray.commands) {
        seen += std::string(seen.empty() ? "" : " ") + names[c.command] + (c.accepted ? "+" : "-");
    }
    return seen;
}

TEST_F(TrayTest, StatesOfTheIconTheFlagTheMarksAndTheStatusBar) {
    constexpr const char* Suspended = "Automatic time setting is suspended";
    struct Case {
        const char* what;
        std::vector<std::string> actions;
        bool active;
        const char* icon; // "active", "suspended", "" for none
        const char* status;
        const char* commands;
    };
    const Case cases[] = {
        {"daily mode chosen", {"daily"}, true, "active", "", "add+ mod+"},
        {"left click", {"daily", "left"}, false, "suspended", Suspended, "add+ mod+ mod+"},
        {"two left clicks", {"daily", "left", "left"}, true, "active", "", "add+ mod+ mod+ mod+"},
        {"double click", {"daily", "double"}, true, "active", "", "add+ mod+ mod+ mod+"},
        {"double click as Qt reports it",
         {"daily", "qt double"},
         true,
         "active",
         "",
         "add+ mod+ mod+ mod+"},
        {"Suspend, tray menu",
         {"daily", "suspend1"},
         false,
         "suspended",
         Suspended,
         "add+ mod+ mod+"},
        {"Suspend, window menu",
         {"daily", "suspend2"},
         false,
         "suspended",
         Suspended,
         "add+ mod+ mod+"},
        {"daily chosen again while active",
         {"daily", "asked", "daily"},
         true,
         "active",
         "",
         "add+ mod+ del+ add+ mod+ mod+"},
        {"daily chosen again while suspended",
         {"daily", "suspend1", "asked", "daily"},
         true,
         "active",
         "",
         "add+ mod+ mod+ del+ add+ mod+"},
        {"only when asked", {"daily", "asked"}, true, "", "", "add+ mod+ del+"},
        {"only when asked leaves suspension",
         {"daily", "left", "asked"},
         false,
         "",
         Suspended,
         "add+ mod+ mod+ del+"},
        // Right after start the flag is false and the marks are off: the
        // first Suspend activates, with no icon to show it.
        {"first Suspend after start", {"suspend2"}, true, "", "", "mod-"},
        {"second Suspend after start", {"suspend2", "suspend1"}, false, "", Suspended, "mod- mod-"},
    };
    for (const auto& c : cases) {
        form.reset();
        autoSetActive = 0;
        tray = FakeTrayShell{};
        // The last case's shut-down stored its mode.
        TFormMain& f = createDrawn();
        for (const auto& a : c.actions) {
            act(tray, f, a);
        }
        EXPECT_EQ(autoSetActive != 0, c.active) << c.what;
        EXPECT_EQ(commandsSeen(tray), c.commands) << c.what;
        const std::string icon = !tray.present                               ? ""
                                 : tray.icon == f.activeIcon().cacheKey()    ? "active"
                                 : tray.icon == f.suspendedIcon().cacheKey() ? "suspended"
                                                                             : "other";
        EXPECT_EQ(icon, c.icon) << c.what;
        if (tray.present) {
            EXPECT_EQ(tray.tip, c.active ? "Horavane" : "Horavane: Suspended") << c.what;
        }
        // A check mark means suspended; marks are off until the first toggle.
        EXPECT_EQ(f.Suspend1->isChecked(), !c.active) << c.what;
        EXPECT_EQ(f.Suspend2->isChecked(), !c.active) << c.what;
        EXPECT_EQ(f.StatusBar1->SimpleText().toStdString(), c.status) << c.what;
    }
}

TEST_F(TrayTest, TheRecordAsTheShellGetsIt) {
    TFormMain& f = create();
    f.RadioButton1->click();
    ASSERT_EQ(tray.commands.size(), 2u);
    for (const auto& c : tray.commands) {
        EXPECT_EQ(c.id, 1006u);
        EXPECT_EQ(c.flags, 7u);
        EXPECT_EQ(c.callback, 0x8064u);
    }
    EXPECT_EQ(tray.commands[0].icon, 0) << "an add carries no icon";
    EXPECT_EQ(tray.commands[0].tip, "");
    NotifyIconData data;
    data.setTip(std::string(300, 'x').c_str());
    EXPECT_EQ(std::string(data.szTip).size(), 127u) << "the tip is cut to 127 characters";
}

TEST_F(TrayTest, RightClickOpensTheTrayMenuAtTheCursorOrShowsTheWindow) {
    TFormMain& f = create();
    f.RadioButton1->click();
    tray.mouse(WM_RBUTTONUP);
    ASSERT_EQ(tray.popups.size(), 1u);
    EXPECT_EQ(tray.popups[0].first, f.PopupMenu1);
    EXPECT_EQ(tray.popups[0].second, tray.cursor);

    f.hide();
    f.Timer1->setInterval(86400000);
    tray.cursorKnown = false;
    tray.mouse(WM_RBUTTONUP);
    EXPECT_EQ(tray.popups.size(), 1u);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Timer1->Interval(), 1000);

    // Other mouse messages do nothing.
    const auto before = tray.commands.size();
    tray.mouse(WM_MBUTTONUP);
    tray.mouse(0x200); // a move
    EXPECT_EQ(tray.commands.size(), before);
}

TEST_F(TrayTest, ChoosingTheDailyModeRegistersTheProgramAtLogon) {
    TFormMain& f = create();
    f.RadioButton1->click();
    HiveInspector db(hive.path());
    EXPECT_EQ(db.rows("SELECT key_path, name, type, data FROM reg_values WHERE name = 'Horavane'"),
              std::vector<std::string>{
                  std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Run|Horavane|1|"
                              "\"/opt/Horavane 2/bin/horavane\" -HITHERE") +
                  '\0'});
    std::ifstream in(autostartFolder() + "/Horavane.desktop");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(ParseDesktopExec(DesktopExecOf(text)),
              (std::vector<std::string>{"/opt/Horavane 2/bin/horavane", "-HITHERE"}));

    f.RadioButton2->click();
    EXPECT_EQ(db.rows("SELECT count(*) FROM reg_values WHERE name = 'Horavane'"),
              std::vector<std::string>{"0"});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(autostartFolder() + "/Horavane.desktop")));
}

TEST_F(TrayTest, TakingOutAnAbsentEntryCreatesTheKeyAndRaisesNothing) {
    TFormMain& f = create();
    f.TakeOutOfRegistry();
    EXPECT_TRUE(hive.KeyExists("Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(TrayTest, AClickOnTheChosenButtonRunsNothing) {
    TFormMain& f = create();
    f.RadioButton2->click();
    EXPECT_TRUE(tray.commands.empty());
    EXPECT_FALSE(hive.KeyExists("Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    f.RadioButton1->click();
    const auto after = tray.commands.size();
    trace.clear();
    f.RadioButton1->click();
    EXPECT_EQ(tray.commands.size(), after);
    EXPECT_EQ(traced("RadioButton1Click"), 0);
}

TEST_F(TrayTest, AFailedLogonEntryIsReportedAfterTheTraySteps) {
    // Program paths no logon entry can carry: the box names the path and why.
    const struct {
        const char* path;
        const char* shown;
        const char* holds;
    } cases[] = {
        {"/home/line\nbreak/horavane", "/home/line\\x0Abreak/horavane", "a line feed"},
        {"/home/a\ttab/horavane", "/home/a\\x09tab/horavane", "a tab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holds);
        programPath = c.path;
        TFormMain& f = createDrawn();
        dialogs.shown.clear();
        f.RadioButton1->click();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text.toStdString(),
                  std::string("Horavane cannot start at logon from ") + c.shown +
                      ": the path holds " + c.holds +
                      ", which a Desktop Entry's Exec line cannot carry. Move Horavane to a "
                      "folder whose name has none and choose \"Once a day\" again.");
        EXPECT_TRUE(tray.present) << "the tray steps came first";
        HiveInspector db(hive.path());
        EXPECT_EQ(db.rows("SELECT count(*) FROM reg_values WHERE name = 'Horavane'"),
                  std::vector<std::string>{"0"});
        EXPECT_EQ(db.value("Daily"), "<absent>")
            << "the mode is stored with its entry or not at all";
        // The shut-down stores the button as it was left; the next case
        // starts afresh.
        form.reset();
        QFile::remove(QString::fromStdString(hive.path()));
    }
}

// The mode is stored the moment it is chosen, together with the logon entry:
// a program that ends without its shut-down sequence (a logout, a crash)
// still starts next time in the mode the user chose.
TEST_F(TrayTest, TheChosenModeIsStoredWithItsLogonEntry) {
    TFormMain& f = create();
    ASSERT_TRUE(firstFrame(f));
    HiveInspector db(hive.path());
    const QString entry = QString::fromStdString(autostartFolder() + "/Horavane.desktop");
    f.Edit1->setText(QStringLiteral("typed.example"));
    f.RadioButton1->click();
    EXPECT_EQ(db.value("Daily"), std::string("true") + '\0');
    EXPECT_TRUE(QFile::exists(entry));
    f.RadioButton2->click();
    EXPECT_EQ(db.value("Daily"), std::string("false") + '\0');
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(db.value("Host"), "<absent>") << "the other values wait for their save";
}

TEST_F(TrayTest, AProgramPathThatIsNotUtf8IsRefusedAndTheEntryKept) {
    const std::string runKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string earlier = std::string("\"/opt/horavane\" -HITHERE") + '\0';
    ASSERT_EQ(hive.WriteValue(runKey, "Horavane", RegistryHive::REG_SZ, earlier),
              RegistryHive::WriteResult::Written);
    const std::string entryFile = autostartFolder() + "/Horavane.desktop";
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };
    const std::string entryBefore = bytes(entryFile);
    ASSERT_FALSE(entryBefore.empty());

    programPath = "/home/caf\xE9/horavane"; // Latin-1, as an older system named it
    TFormMain& f = create();
    dialogs.shown.clear();
    f.RadioButton1->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text.toStdString(),
              "Horavane cannot start at logon from /home/caf\\xE9/horavane: the path is not "
              "valid UTF-8, and the desktop's logon list takes only UTF-8. Move Horavane to a "
              "folder whose name is valid UTF-8 and choose \"Once a day\" again.");
    EXPECT_EQ(hive.ReadValue(runKey, "Horavane")->data, earlier) << "the Run value is unchanged";
    EXPECT_EQ(bytes(entryFile), entryBefore) << "no entry written";

    // A path in UTF-8 beyond ASCII is written exactly.
    form.reset();
    programPath = "/home/j\xC3\xBCrgen/horavane";
    createDrawn().RadioButton1->click();
    EXPECT_EQ(hive.ReadValue(runKey, "Horavane")->data,
              std::string("\"/home/j\xC3\xBCrgen/horavane\" -HITHERE") + '\0');
    EXPECT_EQ(ParseDesktopExec(DesktopExecOf(bytes(entryFile))),
              (std::vector<std::string>{"/home/j\xC3\xBCrgen/horavane", "-HITHERE"}));
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A user who switched the logon start off in the desktop's startup settings
// keeps it off through every start in the daily mode; a choice of "Once a
// day" in the window switches it on again.
TEST_F(TrayTest, StartsKeepTheUsersSwitchInTheLogonEntryAndAClickTurnsItOn) {
    const std::string command = "\"/opt/Horavane 2/bin/horavane\" -HITHERE";
    const std::string path = autostartFolder() + "/Horavane.desktop";
    const std::string written = *AutostartEntryText("Horavane", command);
    const auto switchedOff = [&written](const char* offLines) {
        std::string text = written;
        text.replace(text.find("X-GNOME-Autostart-enabled=true"), 30, offLines);
        return text + "X-Other-Program=kept\n";
    };
    // Switched off by GNOME and by Hidden; and by GNOME's switch given twice,
    // off below on, as the desktop reads it (the last line counts).
    const std::string entries[] = {
        switchedOff("X-GNOME-Autostart-enabled=false") + "Hidden=true\n",
        switchedOff("X-GNOME-Autostart-enabled=true\nX-GNOME-Autostart-enabled=false"),
    };
    {
        TRegIniFile store(hive, "HORAVANE.INI");
        store.WriteString("All", "Daily", "true");
    }
    ASSERT_EQ(hive.WriteValue(RunKeyPath, "Horavane", RegistryHive::REG_SZ, command + '\0'),
              RegistryHive::WriteResult::Written);
    for (const std::string& text : entries) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << text;
        }
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        for (const QStringList& arguments :
             {QStringList{}, QStringList{QStringLiteral("-HITHERE")}}) {
            TFormMain& f = createDrawn(arguments);
            EXPECT_TRUE(f.RadioButton1->isChecked()) << arguments.join(' ').toStdString();
            EXPECT_EQ(traced("RadioButton1Click"), 1) << "the apply step ran the daily handler";
            EXPECT_EQ(fileText(path), text) << arguments.join(' ').toStdString();
            // The window says why the daily mode will not start at logon.
            EXPECT_EQ(f.StatusBar1->SimpleText(),
                      "The desktop's startup settings keep Horavane from starting at logon")
                << text;
            struct stat after {};
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten unchanged";
            form.reset();
            trace.clear();
        }
    }

    {
        TRegIniFile store(hive, "HORAVANE.INI");
        store.WriteString("All", "Daily", "false");
    }
    TFormMain& f = create();
    f.RadioButton1->click();
    const std::string on = fileText(path);
    EXPECT_NE(on.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos) << on;
    EXPECT_EQ(on.find("Hidden="), std::string::npos) << on;
    EXPECT_EQ(on.find("enabled=false"), std::string::npos) << on;
    EXPECT_NE(on.find("\nX-Other-Program=kept\n"), std::string::npos) << on;
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(f.StatusBar1->SimpleText(), "");
}

// The switch as desktops write it into the entry's own group.
TEST(AutostartSwitch, WhatTurnsTheEntryOff) {
    const struct {
        const char* text;
        bool off;
    } cases[] = {
        {"[Desktop Entry]\nExec=horavane\n", false},
        {"[Desktop Entry]\nHidden=true\n", true},
        {"[Desktop Entry]\nHidden = true \n", true},
        {"[Desktop Entry]\nHidden=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", false},
        {"[Desktop Entry]\nX-MATE-Autostart-enabled=false\n", true},
        {"[Desktop Entry]\nExec=x\n[Other Group]\nHidden=true\n", false},
        {"# Hidden=true\n[Desktop Entry]\n#Hidden=true\n", false},
        {"Hidden=true\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutostartSwitchedOff(c.text), c.off) << c.text;
    }
}

// The panel goes away while the window is hidden in it (it crashed, or
// restarted without a tray).
TEST_F(TrayTest, APanelThatGoesAwayWhileTheWindowIsHidden) {
    const QString noArea =
        QStringLiteral("This desktop has no notification area; Horavane keeps its window open");

    // Back within the wait, as a restarting panel is: the icon shows there
    // again by itself, the window stays hidden and the watch goes on.
    TFormMain& back = create({QStringLiteral("-HITHERE")});
    EXPECT_TRUE(tray.goneAwaited) << "hidden in the area, the window watches it";
    tray.disappear();
    ASSERT_TRUE(QTest::qWaitFor([this] { return traced("notificationAreaGone") == 1; }));
    EXPECT_FALSE(back.isVisible());
    tray.appear();
    ASSERT_TRUE(QTest::qWaitFor([this] { return traced("notificationAreaAppeared") == 1; }));
    EXPECT_FALSE(back.isVisible());
    EXPECT_EQ(back.StatusBar1->SimpleText(), "");
    EXPECT_TRUE(tray.goneAwaited);
    // Shown, it needs no watch: the window is there to come back to.
    back.Properties1->trigger();
    EXPECT_TRUE(back.isVisible());
    EXPECT_FALSE(tray.goneAwaited);

    // Away past the wait: the window comes out at its full pace and says why;
    // a panel that starts later takes the text back and leaves the window.
    tray = FakeTrayShell{};
    trayWaitMs = 50;
    TFormMain& gone = create({QStringLiteral("-HITHERE")});
    gone.Button4->click(); // hidden in the tray, the clock slowed
    tray.disappear();
    ASSERT_TRUE(QTest::qWaitFor([&gone] { return gone.isVisible(); }));
    EXPECT_EQ(gone.StatusBar1->SimpleText(), noArea);
    EXPECT_EQ(gone.Timer1->Interval(), 1000);
    tray.appear();
    ASSERT_TRUE(QTest::qWaitFor([&gone] { return gone.StatusBar1->SimpleText().isEmpty(); }));
    EXPECT_TRUE(gone.isVisible());
    EXPECT_TRUE(tray.present);
}

// At logon the panel often starts after the program: a hidden start waits
// for a notification area before it shows its window.
TEST_F(TrayTest, AHiddenStartWaitsForAPanelThatStartsLate) {
    const QString noArea =
        QStringLiteral("This desktop has no notification area; Horavane keeps its window open");
    const auto waiting = [this] {
        const auto* wait = form->findChild<QTimer*>(QStringLiteral("notificationAreaWait"));
        return wait != nullptr && wait->isActive();
    };

    // A notification area from the start: hidden, no wait.
    TFormMain& at = create({QStringLiteral("-HITHERE")});
    EXPECT_FALSE(at.isVisible());
    EXPECT_FALSE(waiting());

    // One that appears within the wait: the icon is there, the window stays
    // hidden, and nothing is said.
    tray = FakeTrayShell{};
    tray.available = false;
    trayWaitMs = 30000;
    TFormMain& late = create({QStringLiteral("-HITHERE")});
    EXPECT_FALSE(late.isVisible());
    EXPECT_TRUE(waiting());
    EXPECT_TRUE(tray.present) << "the icon is added, and shows once the area is there";
    tray.appear();
    ASSERT_TRUE(QTest::qWaitFor([this] { return traced("notificationAreaAppeared") == 1; }));
    EXPECT_FALSE(waiting()) << "the wait is over: the window never shows";
    EXPECT_FALSE(late.isVisible());
    EXPECT_EQ(late.StatusBar1->SimpleText(), "");

    // None within the wait: the window shows and says why; an area that
    // appears later still takes the text back and leaves the window be.
    tray = FakeTrayShell{};
    tray.available = false;
    trayWaitMs = 50;
    TFormMain& none = create({QStringLiteral("-HITHERE")});
    EXPECT_FALSE(none.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&none] { return none.isVisible(); }));
    EXPECT_TRUE(application.ShowMainForm);
    EXPECT_EQ(none.StatusBar1->SimpleText(), noArea);
    tray.appear();
    ASSERT_TRUE(QTest::qWaitFor([&none] { return none.StatusBar1->SimpleText().isEmpty(); }));
    EXPECT_TRUE(none.isVisible());
    EXPECT_TRUE(tray.present);
}

} // namespace

} // namespace horavane
