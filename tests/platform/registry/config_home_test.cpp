#include "platform/registry/config_home.h"
#include "platform/registry/registry_hive.h"
#include "platform/shell/autostart_entry.h"
#include "support/read_only.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace horavane {

namespace {

TEST(ConfigHome, FollowsXdgConfigHomeThenHome) {
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(RegistryHive::DefaultPath(), "/tmp/cfg/horavane/registry.db");
    EXPECT_EQ(DefaultAutostartFolder(), "/tmp/cfg/autostart");
    qputenv("XDG_CONFIG_HOME", "relative/cfg"); // not absolute: ignored
    qputenv("HOME", "/home/someone");
    EXPECT_EQ(RegistryHive::DefaultPath(), "/home/someone/.config/horavane/registry.db");
    EXPECT_EQ(DefaultAutostartFolder(), "/home/someone/.config/autostart");
}

// With neither variable set the home folder comes from the password
// database, never from the current folder. The test gives this process a
// password database of its own (a bind mount over /etc/passwd in a mount
// namespace of its own), so it runs only in the test sandbox.
TEST(ConfigHome, WithoutHomeTheUsersHomeFromThePasswordDatabase) {
    if (!InTestSandbox() || ::geteuid() != 0) {
        GTEST_SKIP() << "needs a password database of its own; runs only in the test sandbox";
    }
    QTemporaryDir home;
    QTemporaryDir etc;
    const std::string passwd = etc.path().toStdString() + "/passwd";
    {
        std::ofstream out(passwd);
        out << "root:x:0:0:root:" << home.path().toStdString() << ":/bin/sh\n";
    }
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "cannot give this process a password database of its own";
    }
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    const std::string expected = home.path().toStdString() + "/.config";
    EXPECT_EQ(UserConfigHome(), expected);
    EXPECT_EQ(RegistryHive::DefaultPath(), expected + "/horavane/registry.db");

    // The settings file really lands there, whatever the current folder.
    QTemporaryDir elsewhere;
    ASSERT_EQ(::chdir(elsewhere.path().toLocal8Bit().constData()), 0);
    RegistryHive hive(RegistryHive::DefaultPath());
    ASSERT_TRUE(hive.OpenKey("HORAVANE.INI", true));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(expected + "/horavane/registry.db")));
    EXPECT_FALSE(QFile::exists(elsewhere.path() + "/.config"));
}

} // namespace

} // namespace horavane
