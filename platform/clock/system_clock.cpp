#include "platform/clock/system_clock.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace horavane {

namespace {

bool serviceMissing(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::NoServer ||
           error.type() == QDBusError::Disconnected ||
           error.name() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
}

constexpr const char* AutomaticSyncMessage =
    "Automatic time synchronization is enabled. The system already keeps this clock in time; to "
    "let Horavane set it, turn automatic time synchronization off in the system's date and time "
    "settings (timedatectl set-ntp false).";

// How a write through timedated went: Missing where there is no system bus
// or no timedated on it.
enum class Through { Missing, Done, Abandoned };

Through setThroughTimedated(std::int64_t utcMicros) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return Through::Missing;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTime"));
    // timedated applies a relative change to the clock as it reads when the
    // authorization arrives, while an absolute time would be applied as sent:
    // so the time the user takes to answer polkit's password prompt is not
    // lost. The event loop runs meanwhile.
    const std::int64_t difference = utcMicros - RealTimeMicros();
    call << QVariant::fromValue<qlonglong>(difference) << true << true;
    call.setInteractiveAuthorizationAllowed(true);
    QDBusPendingCall pending = bus.asyncCall(call, 5 * 60 * 1000);
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The loop also ends, at once, when the program is shutting down. A call
    // still pending then is no error, and no success either: timedated may
    // still be waiting for the password.
    if (!pending.isFinished()) {
        return Through::Abandoned;
    }
    if (!pending.isError()) {
        return Through::Done;
    }
    const QDBusError error = pending.error();
    if (serviceMissing(error)) {
        return Through::Missing;
    }
    if (error.name() == QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled")) {
        ThrowClockNotSet(AutomaticSyncMessage);
    }
    ThrowClockNotSet(error.message().toStdString());
}

} // namespace

std::int64_t SystemClock::NowMicros() {
    return RealTimeMicros();
}

WaitEnd SystemClock::SetTime(std::int64_t utcMicros) {
    CheckSettable(utcMicros);
    const auto asked = std::chrono::steady_clock::now();
    switch (setThroughTimedated(utcMicros)) {
    case Through::Done:
        return WaitEnd::Done;
    case Through::Abandoned:
        return WaitEnd::Abandoned;
    case Through::Missing:
        break;
    }
    // The instant is carried forward over the time the bus took to say it
    // has no timedated: it was right when it was asked for.
    utcMicros += std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::steady_clock::now() - asked)
                     .count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(utcMicros / 1000000);
    ts.tv_nsec = static_cast<long>((utcMicros % 1000000) * 1000);
    if (::clock_settime(CLOCK_REALTIME, &ts) != 0) {
        ThrowClockNotSet(std::strerror(errno));
    }
    return WaitEnd::Done;
}

} // namespace horavane
