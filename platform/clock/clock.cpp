/*
 * Helpers shared by every Clock: reading the real-time clock in microseconds, splitting an instant
 * into local parts, checking a local time before turning it into epoch seconds, and bounding what
 * may be set. CheckSettable and ThrowClockNotSet give every clock the same refusal message.
 * MakeClockFromEnvironment picks the simulated clock or the system clock from the environment.
 */
#include "platform/clock/clock.h"

#include "platform/clock/calendar.h"
#include "platform/clock/simulated_clock.h"
#include "platform/clock/system_clock.h"
#include "platform/errors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace horavane {

std::int64_t RealTimeMicros() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // Nanoseconds are truncated to whole microseconds.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

LocalTime LocalTimeFromMicros(std::int64_t micros) {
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
    // Only the sub-second remainder is kept, truncated to milliseconds: for 1500250 microseconds
    // that is 500.
    t.milliseconds = static_cast<int>((micros % 1000000) / 1000);
    return t;
}

void ThrowClockNotSet(const std::string& reason) {
    throw Exception("The clock could not be set: " + reason);
}

bool LocalTimeToEpoch(const LocalTime& time, long long& seconds) {
    if (!DateExists(time.year, time.month, time.day) || time.hour < 0 || time.hour > 23 ||
        time.minute < 0 || time.minute > 59 || time.second < 0 || time.second > 59 ||
        time.milliseconds < 0 || time.milliseconds > 999 || time.year < 1970) {
        // This is checked before mktime, which would otherwise normalise out-of-range fields.
        // Milliseconds are only range-checked, because the result is in whole seconds.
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
    if (result == static_cast<time_t>(-1)) {
        return false;
    }
    seconds = static_cast<long long>(result);
    return true;
}

bool ClockCanHold(std::int64_t utcMicros) {
    // The kernel refuses negative times and times past KTIME_SEC_MAX less
    // its margin; timedated forwards them to the kernel.
    constexpr std::int64_t lastSecond = 9223372036LL - 86400LL * 366;
    // The first test turns negatives away before the division. lastSecond works out to 9223372036
    // − 31622400 = 9191749636.
    return utcMicros >= 0 && utcMicros / 1000000 <= lastSecond;
}

void CheckSettable(std::int64_t utcMicros) {
    if (!ClockCanHold(utcMicros)) {
        ThrowClockNotSet(std::strerror(EINVAL));
    }
}

std::unique_ptr<Clock> MakeClockFromEnvironment() {
    const char* choice = std::getenv("HORAVANE_CLOCK");
    // Only the exact text "simulated" selects it; an unset variable or any other value yields the
    // system clock. An empty DefaultFile makes the simulated clock keep its offset in this process
    // alone.
    if (choice != nullptr && std::strcmp(choice, "simulated") == 0) {
        return std::make_unique<SimulatedClock>(SimulatedClock::DefaultFile());
    }
    return std::make_unique<SystemClock>();
}

} // namespace horavane
