#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

namespace horavane {

// The notification area of D-Bus desktops (every Wayland one, and KDE's on
// X11): a StatusNotifierWatcher that has a host to show the icons it is told
// of. This follows it on a bus the program already has, by the bus's own
// signals: the watcher's name changing hands, and its host registering. No
// look is repeated while nothing changes, and no connection is opened.
class StatusNotifierWatch : public QObject {
    Q_OBJECT

public:
    explicit StatusNotifierWatch(QDBusConnection bus, QObject* parent = nullptr);

    // Whether a watcher with a host is on the bus now. The first call asks
    // the bus once; after that the signals keep the answer.
    bool isThere();

    // Called from the event loop when the answer changes.
    std::function<void(bool there)> OnChange;

    static const QString Service;

private slots:
    void hostRegistered();

private:
    void ownerChanged(const QString& owner);
    // Asks the new watcher whether it has a host yet; the answer comes back
    // through the event loop.
    void askForHost();
    void set(bool there);

    QDBusConnection m_bus;
    bool m_known = false;
    bool m_owned = false;
    bool m_there = false;
};

} // namespace horavane
