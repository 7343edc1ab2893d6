#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QString>
#include <functional>

namespace horavane {

// A D-Bus daemon of the test's own, started with the session configuration
// and stopped with the object. The clock writer reaches it through
// DBUS_SYSTEM_BUS_ADDRESS, which must be set before the process first asks
// for the system bus.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool started() const { return !m_address.isEmpty(); }
    const QString& address() const { return m_address; }
    // Points the system bus of this process at the private bus.
    void becomeSystemBus() const;

private:
    QProcess m_daemon;
    QString m_address;
};

// systemd's timedated as far as the clock writer uses it: SetTime, recorded,
// answered with success or with the error the test chooses, at once or, as
// the real one does while polkit asks for a password, only when the test
// lets the held reply go.
class FakeTimedated : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.timedate1")

public:
    // Registers the service on the bus at `address`; false when it cannot.
    bool attach(const QString& address);

    qlonglong usec = 0;
    bool relative = true;
    bool interactive = false;
    int calls = 0;
    QString errorName; // when set, SetTime fails with it
    QString errorText;
    bool hold = false; // when set, the reply waits for answerHeld()
    // Runs as each call arrives, inside the caller's wait.
    std::function<void()> onCall;

    // Sends the held reply: success, or the chosen error.
    void answerHeld();

public slots:
    void SetTime(qlonglong usecUtc, bool isRelative, bool isInteractive,
                 const QDBusMessage& message);

private:
    QDBusMessage reply(const QDBusMessage& call) const;

    QDBusMessage m_held;
};

} // namespace horavane
