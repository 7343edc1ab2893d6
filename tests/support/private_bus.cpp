/*
 * Starts a private dbus-daemon and reads the bus address it prints as its first line of output, so
 * the process's system bus can be pointed at it. A fake timedated joins that bus through a
 * connection named "fake-timedated" and records each SetTime call. It answers at once, with the
 * chosen error, or, while holding, only when answerHeld sends the kept message's reply.
 */
#include "support/private_bus.h"

#include <QDBusConnection>

namespace horavane {

PrivateBus::PrivateBus() {
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    // If the daemon is not running within 5 s, the address stays empty and started() reports
    // false.
    if (!m_daemon.waitForStarted(5000)) {
        return;
    }
    // Allows up to 50 waits of 100 ms, about 5 s, for the address line.
    for (int i = 0; i < 50 && !m_daemon.canReadLine(); ++i) {
        m_daemon.waitForReadyRead(100);
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    // The named connection is closed while the daemon still runs.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-timedated"));
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

void PrivateBus::becomeSystemBus() const {
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
}

bool FakeTimedated::attach(const QString& address) {
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("fake-timedated"));
    return bus.isConnected() && bus.registerService(QStringLiteral("org.freedesktop.timedate1")) &&
           bus.registerObject(QStringLiteral("/org/freedesktop/timedate1"), this,
                              QDBusConnection::ExportAllSlots);
}

void FakeTimedated::SetTime(qlonglong usecUtc, bool isRelative, bool isInteractive,
                            const QDBusMessage& message) {
    ++calls;
    usec = usecUtc;
    relative = isRelative;
    interactive = isInteractive;
    // A delayed reply stops Qt from sending the empty success reply when the slot returns.
    if (hold) {
        message.setDelayedReply(true);
        m_held = message;
    } else if (!errorName.isEmpty()) {
        message.setDelayedReply(true);
        QDBusConnection(QStringLiteral("fake-timedated")).send(reply(message));
    }
    // This runs after the call is recorded and after any error reply has been sent.
    if (onCall) {
        onCall();
    }
}

void FakeTimedated::answerHeld() {
    // A default QDBusMessage is not a method call, so nothing is sent when no call is held.
    if (m_held.type() == QDBusMessage::MethodCallMessage) {
        QDBusConnection(QStringLiteral("fake-timedated")).send(reply(m_held));
        m_held = QDBusMessage();
    }
}

QDBusMessage FakeTimedated::reply(const QDBusMessage& call) const {
    return errorName.isEmpty() ? call.createReply() : call.createErrorReply(errorName, errorText);
}

} // namespace horavane
