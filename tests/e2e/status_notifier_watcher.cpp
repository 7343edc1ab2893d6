// A desktop's StatusNotifierWatcher on the session bus DBUS_SESSION_BUS_ADDRESS
// names, for the end-to-end tests: it prints "registered <name>" for each
// icon that registers with it, and runs until it is ended.
//   status_notifier_watcher

#include "support/status_notifier_watcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    horavane::FakeStatusNotifierWatcher watcher;
    if (address.isEmpty() || !watcher.attach(address, QStringLiteral("watcher"))) {
        std::fprintf(stderr, "status_notifier_watcher: no session bus to take the name on\n");
        return 1;
    }
    QObject::connect(&watcher, &horavane::FakeStatusNotifierWatcher::StatusNotifierItemRegistered,
                     [](const QString& item) {
                         std::printf("registered %s\n", qPrintable(item));
                         std::fflush(stdout);
                     });
    std::printf("watching\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
