// The D-Bus notification area followed by its signals: a watcher that comes
// late, goes, and comes again, on a private bus.

#include "platform/shell/status_notifier_watch.h"
#include "platform/shell/tray_shell.h"
#include "support/private_bus.h"
#include "support/status_notifier_watcher.h"

#include <QDBusConnection>
#include <QTest>
#include <gtest/gtest.h>

namespace horavane {
namespace {

const QString WatcherConnection = QStringLiteral("fake-watcher");
const QString ProgramConnection = QStringLiteral("program-session-bus");

class TrayOnDBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.started()) {
            GTEST_SKIP() << "dbus-daemon could not be started";
        }
        program = QDBusConnection::connectToBus(bus.address(), ProgramConnection);
        ASSERT_TRUE(program.isConnected());
    }
    void TearDown() override { QDBusConnection::disconnectFromBus(ProgramConnection); }

    // Waits in the event loop until the program's view of the bus has
    // caught up with a change the test made.
    static bool eventually(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 10000);
    }

    PrivateBus bus;
    QDBusConnection program{QString()};
};

TEST_F(TrayOnDBus, AWatcherThatComesLateGoesAndComesAgainIsFollowed) {
    QtTrayShell tray(program);
    int available = 0;
    int gone = 0;
    tray.OnAvailable = [&available] {
        ++available;
    };
    tray.OnGone = [&gone] {
        ++gone;
    };
    EXPECT_FALSE(tray.IsAvailable());

    // The icon is added before there is an area: Qt's icon waits for one.
    NotifyIconData data;
    data.uID = 1006;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = 0x8064;
    EXPECT_TRUE(tray.Shell_NotifyIcon(NIM_ADD, data));
    EXPECT_FALSE(tray.HasQtIcon());
    tray.NotifyWhenAvailable();

    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.attach(bus.address(), WatcherConnection));
    ASSERT_TRUE(eventually([&available] { return available == 1; }));
    EXPECT_TRUE(tray.IsAvailable());
    EXPECT_TRUE(tray.HasQtIcon());

    // Hidden in it, the window learns when the area goes...
    tray.NotifyWhenGone();
    watcher.detach();
    ASSERT_TRUE(eventually([&gone] { return gone == 1; }));
    EXPECT_FALSE(tray.IsAvailable());

    // ...and when one comes again.
    tray.NotifyWhenAvailable();
    FakeStatusNotifierWatcher again;
    ASSERT_TRUE(again.attach(bus.address(), WatcherConnection + QStringLiteral("-2")));
    ASSERT_TRUE(eventually([&available] { return available == 2; }));
    EXPECT_TRUE(tray.HasQtIcon());
    EXPECT_EQ(gone, 1);

    // The icon deleted, nothing of it is left to show.
    EXPECT_TRUE(tray.Shell_NotifyIcon(NIM_DELETE, data));
    EXPECT_FALSE(tray.HasQtIcon());
    again.detach();
}

TEST_F(TrayOnDBus, AWatcherIsAnAreaOnlyOnceItHasAHost) {
    StatusNotifierWatch watch(program);
    EXPECT_FALSE(watch.isThere());
    int changes = 0;
    watch.OnChange = [&changes](bool) {
        ++changes;
    };
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.attach(bus.address(), WatcherConnection, false));
    // Qt asks once and keeps a "no" for the run: no icon before the host.
    ASSERT_TRUE(eventually([&watcher] { return watcher.asked > 0; }));
    QTest::qWait(100);
    EXPECT_FALSE(watch.isThere());
    EXPECT_EQ(changes, 0);
    watcher.registerHost();
    ASSERT_TRUE(eventually([&watch] { return watch.isThere(); }));
    EXPECT_EQ(changes, 1);
    watcher.detach();
    ASSERT_TRUE(eventually([&watch] { return !watch.isThere(); }));
    EXPECT_EQ(changes, 2);
}

TEST(TrayWithoutABus, NoSessionBusIsNoArea) {
    StatusNotifierWatch watch(QDBusConnection(QStringLiteral("never-connected")));
    EXPECT_FALSE(watch.isThere());
}

} // namespace
} // namespace horavane
