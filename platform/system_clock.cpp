/*
 * Reads the machine's local time directly. Setting it goes first through timedated on the system
 * bus, which may prompt the user through polkit, and falls back to clock_settime when the bus or
 * the service is absent. Any other D-Bus error, or a failing clock_settime, ends in
 * ThrowClockNotSet.
 */
#include "system_clock.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

bool serviceMissing(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::NoServer ||
           error.type() == QDBusError::Disconnected ||
           error.name() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// Returns false when there is no system bus or no timedated on it.
bool setThroughTimedated(std::int64_t micros) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTime"));
    // SetTime takes microseconds since the epoch, false for an absolute rather than relative time,
    // and true to allow interactive authorization.
    call << QVariant::fromValue<qlonglong>(micros) << false << true;
    call.setInteractiveAuthorizationAllowed(true);
    // The user may take a while to answer polkit's password prompt; the
    // event loop runs meanwhile.
    QDBusPendingCall pending = bus.asyncCall(call, 5 * 60 * 1000);
    // A nested event loop waits up to five minutes for the reply, so the user interface keeps
    // running; the watcher quits the loop when the call finishes.
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!pending.isError()) {
        return true;
    }
    const QDBusError error = pending.error();
    // Only a missing bus or service falls back to clock_settime; any other error, such as a denied
    // authorization, is reported instead.
    if (serviceMissing(error)) {
        return false;
    }
    ThrowClockNotSet(error.message().toStdString());
}

} // namespace

LocalTime SystemClock::GetLocalTime() {
    return ReadSystemLocalTime();
}

void SystemClock::SetLocalTime(const LocalTime& time) {
    const std::int64_t micros = LocalTimeToMicros(time);
    if (setThroughTimedated(micros)) {
        return;
    }
    timespec ts{};
    // Splits the microseconds, so 1500000 becomes 1 second and 500000000 nanoseconds.
    ts.tv_sec = static_cast<time_t>(micros / 1000000);
    ts.tv_nsec = static_cast<long>((micros % 1000000) * 1000);
    if (::clock_settime(CLOCK_REALTIME, &ts) != 0) {
        ThrowClockNotSet(std::strerror(errno));
    }
}
