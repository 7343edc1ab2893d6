/*
 * Checks how a quoted, Windows-style Run command line becomes a Desktop Entry, and how an existing
 * entry is merged with the program's keys. It also covers reading the desktops' autostart switches
 * and refusing commands or names that cannot be written. A fixture then drives RegistryHive, built
 * with an autostart folder. Writing or deleting the Run key's Horavane value must create, rewrite
 * or remove Horavane.desktop in that folder, and a value is never stored when its entry cannot be
 * written.
 */
#include "platform/registry/registry_hive.h"
#include "platform/shell/autostart_entry.h"
#include "support/desktop_exec.h"
#include "support/hive_inspector.h"
#include "support/read_only.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace horavane {

namespace {

// Whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string textOf(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool exists(const std::string& p) {
    return QFile::exists(QString::fromStdString(p));
}

// Paths a program may live under, each quoted into a Run value and written
// as a Desktop Entry, must come back as exactly [path, "-HITHERE"].
TEST(AutostartEntry, AnyPathRunsExactlyThatProgramWithItsOneArgument) {
    // Each path carries characters that either the Run parser or the Exec escaping must treat
    // literally: quotes, backslashes, $ and backticks, % field codes, shell punctuation, non-ASCII
    // text and a trailing backslash.
    const char* paths[] = {
        "/usr/bin/horavane",
        "/opt/Hora vane/bin/horavane",
        "/home/a\"b/horavane",
        "/home/it's/horavane",
        "/home/back\\slash/horavane",
        "/home/$HOME/horavane",
        "/home/`id`/horavane",
        "/home/100%/%u %f/horavane",
        "/home/a;b|c&d>e<f/horavane",
        "/home/(x)/~user/*?#/horavane",
        "/home/Zoë Ünïcødé/時計/horavane",
        "/home/\\\\\"\\$/horavane",
        "/trailing\\",
    };
    for (const char* path : paths) {
        // The path is wrapped in double quotes as the Run key holds it, and the Run parser must
        // return it unchanged with the one argument.
        const std::string commandLine = std::string("\"") + path + "\" -HITHERE";
        EXPECT_EQ(RunCommandLineArguments(commandLine),
                  (std::vector<std::string>{path, "-HITHERE"}))
            << path;
        const auto text = AutostartEntryText("Horavane", commandLine);
        ASSERT_TRUE(text.has_value()) << path;
        // The Exec line is read back by a separate parser, so the round trip checks the escaping
        // and not the writer against itself.
        const auto parsed = ParseDesktopExec(DesktopExecOf(*text));
        ASSERT_TRUE(parsed.has_value())
            << "unparsable Exec for " << path << ": " << DesktopExecOf(*text);
        EXPECT_EQ(*parsed, (std::vector<std::string>{path, "-HITHERE"})) << path;
    }
}

TEST(AutostartEntry, TheFileIsAnApplicationThatStartsAtLogonAfterThePanel) {
    const auto text = AutostartEntryText("Horavane", "\"/usr/bin/horavane\" -HITHERE");
    ASSERT_TRUE(text.has_value());
    // A path needing no quoting is written bare on the Exec line; the switch is on for a new
    // entry.
    EXPECT_EQ(*text, "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=Horavane\n"
                     "Comment=Set the computer's clock from an Internet time server\n"
                     "Icon=horavane\n"
                     "Exec=/usr/bin/horavane -HITHERE\n"
                     "Terminal=false\n"
                     "X-GNOME-Autostart-enabled=true\n"
                     "X-KDE-autostart-after=panel\n"
                     "X-LXQt-Need-Tray=true\n");
}

// What the desktop, the user or other programs wrote into an existing entry
// stays; the program's own keys are brought up to date; the desktop's switch
// changes only when the user switches the entry on in the program.
TEST(AutostartEntry, AnExistingEntryKeepsWhatOthersWroteIntoIt) {
    // An entry already up to date but switched off three ways (GNOME key, Hidden, MATE key), with
    // a translation and a foreign key.
    const std::string current = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Horavane\n"
                                "Name[de]=Horavane (Uhr)\n"
                                "Comment=Set the computer's clock from an Internet time server\n"
                                "Icon=horavane\n"
                                "Exec=/usr/bin/horavane -HITHERE\n"
                                "Terminal=false\n"
                                "X-GNOME-Autostart-enabled=false\n"
                                "X-KDE-autostart-after=panel\n"
                                "X-LXQt-Need-Tray=true\n"
                                "Hidden=true\n"
                                "X-MATE-Autostart-enabled=false\n"
                                "X-Other-Program=kept\n";
    // An older entry: a comment line, two Exec lines, spaces around "=", missing keys, and a
    // second group after a blank line.
    const std::string older = "# written by hand\n"
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Horavane\n"
                              "Exec=/old/place/horavane -HITHERE\n"
                              "Exec=/older/place/horavane -HITHERE\n"
                              "Terminal = false\n"
                              "X-GNOME-Autostart-enabled=false\n"
                              "X-Other-Program=kept\n"
                              "\n"
                              "[X-Other Group]\n"
                              "Exec=not ours\n";
    struct Case {
        const char* what;
        std::string existing;
        AutostartSwitch autostartSwitch;
        std::string expected;
    };
    // Expected merges: switching on sets both switches true and drops Hidden. The older entry gets
    // one Exec with the current path and "Terminal=false" written plainly, and the keys it lacked
    // are added at the end of its Desktop Entry group, before the blank line. Text that does not
    // open with a Desktop Entry group is replaced by a fresh entry.
    const Case cases[] = {
        {"up to date and switched off: unchanged", current, AutostartSwitch::Keep, current},
        {"switched on by the user", current, AutostartSwitch::On,
         "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Horavane\n"
         "Name[de]=Horavane (Uhr)\n"
         "Comment=Set the computer's clock from an Internet time server\n"
         "Icon=horavane\n"
         "Exec=/usr/bin/horavane -HITHERE\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n"
         "X-KDE-autostart-after=panel\n"
         "X-LXQt-Need-Tray=true\n"
         "X-MATE-Autostart-enabled=true\n"
         "X-Other-Program=kept\n"},
        {"an older entry brought up to date, still switched off", older, AutostartSwitch::Keep,
         "# written by hand\n"
         "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Horavane\n"
         "Exec=/usr/bin/horavane -HITHERE\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=false\n"
         "X-Other-Program=kept\n"
         "Comment=Set the computer's clock from an Internet time server\n"
         "Icon=horavane\n"
         "X-KDE-autostart-after=panel\n"
         "X-LXQt-Need-Tray=true\n"
         "\n"
         "[X-Other Group]\n"
         "Exec=not ours\n"},
        {"no Desktop Entry at all: replaced", "Exec=/bin/false\n\x01\x02", AutostartSwitch::Keep,
         *AutostartEntryText("Horavane", "\"/usr/bin/horavane\" -HITHERE")},
        {"another group first: replaced", "[X-Other Group]\nHidden=true\n", AutostartSwitch::Keep,
         *AutostartEntryText("Horavane", "\"/usr/bin/horavane\" -HITHERE")},
    };
    for (const auto& c : cases) {
        // With an existing text and a switch, the result is the merged entry, not a new one.
        const auto text = AutostartEntryText("Horavane", "\"/usr/bin/horavane\" -HITHERE",
                                             c.existing, c.autostartSwitch);
        ASSERT_TRUE(text.has_value()) << c.what;
        EXPECT_EQ(*text, c.expected) << c.what;
    }
}

// A key given twice counts as the desktops read it: the last line wins. A
// switch the desktop turned off below an older "on" stays off at a start,
// and is said to be off; the user's own choice turns it on once.
TEST(AutostartEntry, TheLastOfARepeatedKeyCounts) {
    const std::string head = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Horavane\n"
                             "Comment=Set the computer's clock from an Internet time server\n"
                             "Icon=horavane\n"
                             "Exec=/usr/bin/horavane -HITHERE\n"
                             "Terminal=false\n";
    const std::string tail = "X-KDE-autostart-after=panel\n"
                             "X-LXQt-Need-Tray=true\n";
    const std::string onThenOff = head +
                                  "X-GNOME-Autostart-enabled=true\n"
                                  "X-GNOME-Autostart-enabled=false\n" +
                                  tail;
    const std::string offThenOn = head +
                                  "X-GNOME-Autostart-enabled=false\n"
                                  "X-GNOME-Autostart-enabled=true\n" +
                                  tail;
    const std::string on = head + "X-GNOME-Autostart-enabled=true\n" + tail;
    struct Case {
        const char* what;
        std::string existing;
        AutostartSwitch autostartSwitch;
        bool offBefore;
        std::string expected;
        bool offAfter;
    };
    // offBefore and offAfter are what AutostartSwitchedOff reports for the text before and after
    // the merge. A Keep merge leaves a repeated key as it stands; On collapses the GNOME pair into
    // a single "true" line.
    const Case cases[] = {
        {"on, then off: stays off at a start, as it was", onThenOff, AutostartSwitch::Keep, true,
         onThenOff, true},
        {"on, then off: the user's choice turns it on", onThenOff, AutostartSwitch::On, true,
         head + "X-GNOME-Autostart-enabled=true\n" + tail, false},
        {"off, then on: on, as it was", offThenOn, AutostartSwitch::Keep, false, offThenOn, false},
        {"Hidden true, then false: on", on + "Hidden=true\nHidden=false\n", AutostartSwitch::Keep,
         false, on + "Hidden=true\nHidden=false\n", false},
        {"MATE on, then off: off",
         on + "X-MATE-Autostart-enabled=true\nX-MATE-Autostart-enabled=false\n",
         AutostartSwitch::Keep, true,
         on + "X-MATE-Autostart-enabled=true\nX-MATE-Autostart-enabled=false\n", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutostartSwitchedOff(c.existing), c.offBefore) << c.what << ": as it stood";
        const auto text = AutostartEntryText("Horavane", "\"/usr/bin/horavane\" -HITHERE",
                                             c.existing, c.autostartSwitch);
        ASSERT_TRUE(text.has_value()) << c.what;
        EXPECT_EQ(*text, c.expected) << c.what;
        EXPECT_EQ(AutostartSwitchedOff(*text), c.offAfter) << c.what;
    }
}

TEST(AutostartEntry, RefusesWhatNoExecLineOrFileNameCanCarry) {
    // A line feed, a tab, bytes that are not valid UTF-8, or an empty command line give no entry.
    EXPECT_FALSE(AutostartEntryText("Horavane", "\"/home/line\nbreak/horavane\" -HITHERE"));
    EXPECT_FALSE(AutostartEntryText("Horavane", "\"/home/tab\there/horavane\" -HITHERE"));
    EXPECT_FALSE(AutostartEntryText("Horavane", "\"/home/\xff\xfe/horavane\" -HITHERE"));
    EXPECT_FALSE(AutostartEntryText("Horavane", ""));
    // A name that is empty, holds a slash or space, climbs with "..", or starts with a dot is
    // refused as a file name.
    for (const char* name : {"../evil", "a/b", ".hidden", "", "x y"}) {
        EXPECT_FALSE(AutostartEntryText(name, "\"/usr/bin/horavane\" -HITHERE")) << name;
    }
}

class AutostartMirrorTest : public ::testing::Test {
protected:
    std::string folder() const { return dir.path().toStdString() + "/autostart"; }
    std::string entry() const { return folder() + "/Horavane.desktop"; }
    QTemporaryDir dir;
    // The hive's database lives under horavane/ in the temporary folder, and the hive is given the
    // autostart folder that the tests below inspect.
    RegistryHive hive{dir.path().toStdString() + "/horavane/registry.db",
                      dir.path().toStdString() + "/autostart"};
    const std::string run = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    // A path with a space, so the Exec line has to quote it.
    const std::string command = "\"/opt/Hora vane/horavane\" -HITHERE";
};

TEST_F(AutostartMirrorTest, TheRunKeyAndTheAutostartFolderAgree) {
    using W = RegistryHive::WriteResult;
    // REG_SZ data ends in its NUL; the entry appears as soon as the write reports Written.
    ASSERT_EQ(hive.WriteValue(run, "Horavane", RegistryHive::REG_SZ, command + '\0'), W::Written);
    ASSERT_TRUE(exists(entry()));
    EXPECT_EQ(ParseDesktopExec(DesktopExecOf(textOf(entry()))),
              (std::vector<std::string>{"/opt/Hora vane/horavane", "-HITHERE"}));
    // Listing hidden files too, so a leftover dot-named temporary file would show.
    EXPECT_EQ(QDir(QString::fromStdString(folder())).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Horavane.desktop"})
        << "no temporary file left behind";
    // Other keys are not mirrored.
    hive.WriteValue("Software\\Other", "Horavane2", RegistryHive::REG_SZ, command + '\0');
    EXPECT_FALSE(exists(folder() + "/Horavane2.desktop"));

    // The value name is given in other letter case and still removes the entry.
    EXPECT_EQ(hive.DeleteValue(run, "HORAVANE"), W::Written);
    EXPECT_FALSE(exists(entry()));
    EXPECT_EQ(hive.DeleteValue(run, "Horavane"), W::Written) << "absent is no error";
}

// An entry that is up to date is not written again: the desktop's own file
// and its time stamp stay as they are.
TEST_F(AutostartMirrorTest, AnEntryThatIsUpToDateIsNotWrittenAgain) {
    const std::string moved = "\"/opt/moved/horavane\" -HITHERE";
    // The entry is switched on and then Hidden=true is appended, so it stands as the desktop left
    // it.
    const std::string text =
        *AutostartEntryText("Horavane", command, std::nullopt, AutostartSwitch::On) +
        "Hidden=true\n";
    QDir().mkpath(QString::fromStdString(folder()));
    {
        std::ofstream out(entry(), std::ios::binary);
        out << text;
    }
    struct stat before {};
    ASSERT_EQ(::stat(entry().c_str(), &before), 0);
    ASSERT_EQ(hive.WriteValue(run, "Horavane", RegistryHive::REG_SZ, command + '\0'),
              RegistryHive::WriteResult::Written);
    struct stat after {};
    ASSERT_EQ(::stat(entry().c_str(), &after), 0);
    EXPECT_EQ(textOf(entry()), text);
    // The same inode shows the file was neither rewritten in place nor replaced by a rename.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";

    // A program that moved is registered under its new path, switch kept.
    ASSERT_EQ(hive.WriteValue(run, "Horavane", RegistryHive::REG_SZ, moved + '\0'),
              RegistryHive::WriteResult::Written);
    EXPECT_EQ(ParseDesktopExec(DesktopExecOf(textOf(entry()))),
              (std::vector<std::string>{"/opt/moved/horavane", "-HITHERE"}));
    // The desktop's Hidden line survives the rewrite for the new path.
    EXPECT_NE(textOf(entry()).find("\nHidden=true\n"), std::string::npos);
}

TEST_F(AutostartMirrorTest, AFileThatCannotBeWrittenLeavesNeitherEntry) {
    QDir().mkpath(QString::fromStdString(folder()));
    // The Run key is created before the folder turns read-only, so the failure below is the
    // value's.
    hive.OpenKey(run, true);
    if (!MakeFolderReadOnly(folder())) {
        GTEST_SKIP() << "cannot make a folder read-only for root outside the test sandbox";
    }
    // The entry cannot be written, so the value is refused and neither exists afterwards.
    EXPECT_EQ(hive.WriteValue(run, "Horavane", RegistryHive::REG_SZ, command + '\0'),
              RegistryHive::WriteResult::ValueFailed);
    EXPECT_FALSE(hive.ReadValue(run, "Horavane").has_value());
    EXPECT_FALSE(exists(entry()));
    // A path no Exec line can carry is refused the same way.
    EXPECT_EQ(hive.WriteValue(run, "Horavane", RegistryHive::REG_SZ,
                              "\"/a\nb\" -HITHERE" + std::string(1, '\0')),
              RegistryHive::WriteResult::ValueFailed);
    EXPECT_FALSE(hive.ReadValue(run, "Horavane").has_value());
    // Each refusal names the entry's file and why.
    const struct {
        std::string commandLine;
        std::string why;
    } cases[] = {
        {command, std::strerror(::geteuid() == 0 ? EROFS : EACCES)},
        {"\"/a\nb\" -HITHERE",
         "its command line holds a line feed, which a Desktop Entry's Exec line cannot carry"},
        {"\"/a\tb\" -HITHERE",
         "its command line holds a tab, which a Desktop Entry's Exec line cannot carry"},
    };
    for (const auto& c : cases) {
        // Each case uses a fresh write session, whose failure() holds the text of the last
        // refusal.
        RegistryHive::Session unit(hive, RegistryHive::Session::Mode::Write);
        EXPECT_EQ(unit.WriteValue(run, "Horavane", RegistryHive::REG_SZ, c.commandLine + '\0'),
                  RegistryHive::WriteResult::ValueFailed);
        EXPECT_EQ(unit.failure(), "The logon entry " + entry() + " cannot be written: " + c.why);
    }
}

// Something that is no file in the entry's place (a FIFO nobody writes, a
// device) is neither waited on nor read: no switch is seen, and the next
// write replaces it with a real entry.
TEST_F(AutostartMirrorTest, AnEntryThatIsNoFileIsNotWaitedOn) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder())));
    // A FIFO with no writer: opening it for reading would block.
    ASSERT_EQ(::mkfifo(entry().c_str(), 0600), 0);
    // Reading the switch must not wait on the FIFO, and it reports the entry as not switched off.
    EXPECT_FALSE(AutostartEntrySwitchedOff(folder(), "Horavane"));
    EXPECT_TRUE(WriteAutostartEntry(folder(), "Horavane", "\"/usr/bin/horavane\" -HITHERE"));
    struct stat status {};
    ASSERT_EQ(::stat(entry().c_str(), &status), 0);
    // The write leaves a regular file in the FIFO's place.
    EXPECT_TRUE(S_ISREG(status.st_mode));
}

} // namespace

} // namespace horavane
