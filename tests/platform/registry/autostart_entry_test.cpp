/*
 * Tests the autostart entry built from a Run command line. RunCommandLineArguments splits the
 * quoted command, AutostartEntryText turns it into a Desktop Entry, and ParseDesktopExec reads the
 * Exec line back. A RegistryHive given an autostart folder mirrors values under the Run key into
 * that folder, so the fixture checks that both sides agree and that a failure on one side leaves
 * neither.
 */
#include "platform/registry/autostart_entry.h"
#include "platform/registry/registry_hive.h"
#include "support/desktop_exec.h"
#include "support/hive_inspector.h"
#include "support/read_only.h"

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace horavane {

namespace {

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
        // The path goes inside double quotes, as a Run value holds it, even where the path itself
        // holds quotes or backslashes.
        const std::string commandLine = std::string("\"") + path + "\" -HITHERE";
        EXPECT_EQ(RunCommandLineArguments(commandLine),
                  (std::vector<std::string>{path, "-HITHERE"}))
            << path;
        const auto text = AutostartEntryText("Horavane", commandLine);
        ASSERT_TRUE(text.has_value()) << path;
        const auto parsed = ParseDesktopExec(DesktopExecOf(*text));
        ASSERT_TRUE(parsed.has_value())
            << "unparsable Exec for " << path << ": " << DesktopExecOf(*text);
        // Both readings must give the same two arguments, so shell signs, % codes, non-ASCII
        // letters and a trailing backslash all survive the quoting into Exec.
        EXPECT_EQ(*parsed, (std::vector<std::string>{path, "-HITHERE"})) << path;
    }
}

TEST(AutostartEntry, TheFileIsAnApplicationThatStartsAtLogon) {
    const auto text = AutostartEntryText("Horavane", "\"/usr/bin/horavane\" -HITHERE");
    ASSERT_TRUE(text.has_value());
    // A plain path needs no quoting in Exec, and the quotes from the Run value are gone.
    EXPECT_EQ(*text, "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=Horavane\n"
                     "Exec=/usr/bin/horavane -HITHERE\n"
                     "Terminal=false\n"
                     "X-GNOME-Autostart-enabled=true\n");
}

TEST(AutostartEntry, RefusesWhatNoExecLineOrFileNameCanCarry) {
    // Line breaks, tabs and bytes that are not UTF-8 cannot go into an Exec line, so no text is
    // produced.
    EXPECT_FALSE(AutostartEntryText("Horavane", "\"/home/line\nbreak/horavane\" -HITHERE"));
    EXPECT_FALSE(AutostartEntryText("Horavane", "\"/home/tab\there/horavane\" -HITHERE"));
    EXPECT_FALSE(AutostartEntryText("Horavane", "\"/home/\xff\xfe/horavane\" -HITHERE"));
    EXPECT_FALSE(AutostartEntryText("Horavane", ""));
    // File names with a slash, a leading dot or a blank, and the empty name, are refused.
    for (const char* name : {"../evil", "a/b", ".hidden", "", "x y"}) {
        EXPECT_FALSE(AutostartEntryText(name, "\"/usr/bin/horavane\" -HITHERE")) << name;
    }
}

class AutostartMirrorTest : public ::testing::Test {
protected:
    std::string folder() const { return dir.path().toStdString() + "/autostart"; }
    std::string entry() const { return folder() + "/Horavane.desktop"; }
    QTemporaryDir dir;
    // The database and the autostart folder both live in the temporary folder, so no test touches
    // the user's own files.
    RegistryHive hive{dir.path().toStdString() + "/horavane/registry.db",
                      dir.path().toStdString() + "/autostart"};
    const std::string run = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string command = "\"/opt/Hora vane/horavane\" -HITHERE";
};

TEST_F(AutostartMirrorTest, TheRunKeyAndTheAutostartFolderAgree) {
    using W = RegistryHive::WriteResult;
    // The data ends in a NUL, as a REG_SZ string is stored.
    ASSERT_EQ(hive.WriteValue(run, "Horavane", RegistryHive::REG_SZ, command + '\0'), W::Written);
    ASSERT_TRUE(exists(entry()));
    EXPECT_EQ(ParseDesktopExec(DesktopExecOf(textOf(entry()))),
              (std::vector<std::string>{"/opt/Hora vane/horavane", "-HITHERE"}));
    // Hidden files are listed too, so a temporary file left behind by the write would show here.
    EXPECT_EQ(QDir(QString::fromStdString(folder())).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Horavane.desktop"})
        << "no temporary file left behind";
    // Other keys are not mirrored.
    hive.WriteValue("Software\\Other", "Horavane2", RegistryHive::REG_SZ, command + '\0');
    EXPECT_FALSE(exists(folder() + "/Horavane2.desktop"));

    // Deleting by the name in other case still removes the entry, so value names match regardless
    // of case.
    EXPECT_EQ(hive.DeleteValue(run, "HORAVANE"), W::Written);
    EXPECT_FALSE(exists(entry()));
    EXPECT_EQ(hive.DeleteValue(run, "Horavane"), W::Written) << "absent is no error";
}

TEST_F(AutostartMirrorTest, AFileThatCannotBeWrittenLeavesNeitherEntry) {
    QDir().mkpath(QString::fromStdString(folder()));
    // Creates the Run key first; only the autostart folder is made read-only, and the database
    // lives in another folder.
    hive.OpenKey(run, true);
    if (!MakeFolderReadOnly(folder())) {
        GTEST_SKIP() << "cannot make a folder read-only for root outside the test sandbox";
    }
    EXPECT_EQ(hive.WriteValue(run, "Horavane", RegistryHive::REG_SZ, command + '\0'),
              RegistryHive::WriteResult::ValueFailed);
    // A failed entry file leaves the Run value unwritten too, so the two never disagree.
    EXPECT_FALSE(hive.ReadValue(run, "Horavane").has_value());
    EXPECT_FALSE(exists(entry()));
    // A path no Exec line can carry is refused the same way.
    EXPECT_EQ(hive.WriteValue(run, "Horavane", RegistryHive::REG_SZ,
                              "\"/a\nb\" -HITHERE" + std::string(1, '\0')),
              RegistryHive::WriteResult::ValueFailed);
    EXPECT_FALSE(hive.ReadValue(run, "Horavane").has_value());
}

} // namespace

} // namespace horavane
