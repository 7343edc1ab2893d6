/*
 * Reads and sets the computer's local time. The real clock is read with clock_gettime and split
 * into local parts with localtime_r. Setting first asks timedated's SetTime over the system bus,
 * and calls clock_settime directly only when there is no bus or no timedated on it. SimulatedClock
 * keeps an offset from the real clock instead: SetLocalTime recomputes it and GetLocalTime adds
 * it. Both setters convert the target through LocalTimeToEpoch first, so a time that does not
 * exist raises the clock's error before anything changes.
 */
#include "errors.h"
#include "system_clock.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::int64_t realNowMicros() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

LocalTime localFromMicros(std::int64_t micros) {
    const time_t seconds = static_cast<time_t>(micros / 1000000);
    tm parts{};
    ::localtime_r(&seconds, &parts);
    LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    // The sub-second remainder gives the milliseconds: 1500250000 µs leaves 250000 µs, which is
    // 250 ms.
    t.milliseconds = static_cast<int>((micros % 1000000) / 1000);
    return t;
}

int daysIn(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

std::int64_t targetMicros(const LocalTime& time) {
    long long seconds = 0;
    if (!LocalTimeToEpoch(time, seconds)) {
        ThrowClockNotSet(std::strerror(EINVAL));
    }
    // Whole seconds from mktime, plus the milliseconds: 1700000000 s and 250 ms give
    // 1700000000250000 µs.
    return static_cast<std::int64_t>(seconds) * 1000000 + time.milliseconds * 1000;
}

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
    // SetTime's arguments: absolute microseconds since the epoch in UTC (relative false), and
    // permission for polkit to prompt the user (interactive true).
    call << QVariant::fromValue<qlonglong>(micros) << false << true;
    call.setInteractiveAuthorizationAllowed(true);
    // The user may take a while to answer polkit's password prompt; the
    // event loop runs meanwhile.
    QDBusPendingCall pending = bus.asyncCall(call, 5 * 60 * 1000);
    // An answer already here needs no loop; otherwise the nested loop runs until the watcher
    // reports the reply or the five-minute timeout.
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
    // No timedated to ask, so the caller falls back to clock_settime. Any other error, such as a
    // refused authorization, is raised and nothing is set.
    if (serviceMissing(error)) {
        return false;
    }
    ThrowClockNotSet(error.message().toStdString());
}

} // namespace

void ThrowClockNotSet(const std::string& reason) {
    throw Exception("The clock could not be set: " + reason);
}

bool LocalTimeToEpoch(const LocalTime& time, long long& seconds) {
    // Checked before mktime because mktime would roll month 13 or February 30 into a later date.
    // Years before 1970 are refused.
    if (time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > daysIn(time.year, time.month) || time.hour < 0 || time.hour > 23 ||
        time.minute < 0 || time.minute > 59 || time.second < 0 || time.second > 59 ||
        time.milliseconds < 0 || time.milliseconds > 999 || time.year < 1970) {
        return false;
    }
    tm parts{};
    parts.tm_year = time.year - 1900;
    parts.tm_mon = time.month - 1;
    parts.tm_mday = time.day;
    parts.tm_hour = time.hour;
    parts.tm_min = time.minute;
    parts.tm_sec = time.second;
    parts.tm_isdst = -1; // the system's zone decides
    const time_t result = ::mktime(&parts);
    // mktime reports failure as -1.
    if (result == static_cast<time_t>(-1)) {
        return false;
    }
    seconds = static_cast<long long>(result);
    return true;
}

LocalTime ReadSystemLocalTime() {
    return localFromMicros(realNowMicros());
}

LocalTime SystemClock::GetLocalTime() {
    return ReadSystemLocalTime();
}

void SystemClock::SetLocalTime(const LocalTime& time) {
    const std::int64_t micros = targetMicros(time);
    if (setThroughTimedated(micros)) {
        return;
    }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(micros / 1000000);
    // The microsecond remainder becomes nanoseconds: 250000 µs gives 250000000 ns.
    ts.tv_nsec = static_cast<long>((micros % 1000000) * 1000);
    if (::clock_settime(CLOCK_REALTIME, &ts) != 0) {
        ThrowClockNotSet(std::strerror(errno));
    }
}

LocalTime SimulatedClock::GetLocalTime() {
    return localFromMicros(realNowMicros() + m_offsetMicros);
}

void SimulatedClock::SetLocalTime(const LocalTime& time) {
    // A target 10 s ahead of the real clock stores an offset of 10000000, so later readings stay
    // 10 s ahead as real time moves.
    m_offsetMicros = targetMicros(time) - realNowMicros();
}

std::unique_ptr<Clock> MakeClockFromEnvironment() {
    const char* choice = std::getenv("HORAVANE_CLOCK");
    // Only the exact value "simulated" chooses the in-program clock; an unset or different value
    // gives the system clock.
    if (choice != nullptr && std::strcmp(choice, "simulated") == 0) {
        return std::make_unique<SimulatedClock>();
    }
    return std::make_unique<SystemClock>();
}
