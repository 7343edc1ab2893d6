#pragma once

#include "platform/wait_end.h"

#include <cstdint>
#include <memory>
#include <string>

namespace horavane {

// A local date and time as the clock reads it.
struct LocalTime {
    int year = 0;
    int month = 0; // 1-12
    int day = 0;   // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// The real time in microseconds since the epoch.
std::int64_t RealTimeMicros();
// A moment in the machine's local time (localtime_r).
LocalTime LocalTimeFromMicros(std::int64_t micros);

// The computer's clock. Every reading of the program goes through one
// instance, so the simulated clock replaces the machine's everywhere.
class Clock {
public:
    virtual ~Clock() = default;
    // The current instant, in microseconds since the epoch (UTC).
    virtual std::int64_t NowMicros() = 0;
    // The current instant in the machine's own time zone.
    LocalTime GetLocalTime() { return LocalTimeFromMicros(NowMicros()); }
    // Sets the clock to an instant (UTC) in one write; the machine's time
    // zone rules decide what its local time then reads. Done once the clock
    // is set; Abandoned when the write's wait ended before the system
    // answered (the program is shutting down): whether the clock changed is
    // then unknown, and nothing may be recorded as set. Raises Exception
    // "The clock could not be set: <reason>" when the system refuses.
    virtual WaitEnd SetTime(std::int64_t utcMicros) = 0;
};

// Seconds since the epoch (UTC) for a local time in the machine's zone, and
// whether it names a real date and time; refuses month 13, February 30 and
// the like instead of letting mktime roll them over.
bool LocalTimeToEpoch(const LocalTime& time, long long& seconds);

// Whether the machine's clock can take an instant: not before the epoch,
// and not past what the kernel keeps (a year short of 2262-04-11).
bool ClockCanHold(std::int64_t utcMicros);

// Raises the clock's refusal "Invalid argument" for an instant no system
// clock takes (see ClockCanHold).
void CheckSettable(std::int64_t utcMicros);

// Raises Exception "The clock could not be set: <reason>".
[[noreturn]] void ThrowClockNotSet(const std::string& reason);

// The program's clock, as HORAVANE_CLOCK chooses: "simulated" gives a clock
// inside the program; anything else the machine's clock.
std::unique_ptr<Clock> MakeClockFromEnvironment();

} // namespace horavane
