#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A local date and time as the clock reads and takes it.
struct LocalTime {
    int year = 0;
    int month = 0; // 1-12
    int day = 0;   // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// The computer's local clock. Every reading of the program goes through one
// instance, so the simulated clock replaces the machine's everywhere.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime GetLocalTime() = 0;
    // Sets the local time (turned into UTC with the system's time zone).
    // Raises Exception "The clock could not be set: <reason>" when the system
    // refuses, or for a date or time that does not exist.
    virtual void SetLocalTime(const LocalTime& time) = 0;
};

// Reads the real clock (clock_gettime + localtime_r).
LocalTime ReadSystemLocalTime();

// The real time in microseconds since the epoch, and a moment in local time.
std::int64_t RealTimeMicros();
LocalTime LocalTimeFromMicros(std::int64_t micros);

// Seconds since the epoch (UTC) for a local time in the system's zone, and
// whether it names a real date and time; refuses month 13, February 30 and
// the like instead of letting mktime roll them over.
bool LocalTimeToEpoch(const LocalTime& time, long long& seconds);
// The same in microseconds; raises the clock's error "Invalid argument" for
// a time that does not exist.
std::int64_t LocalTimeToMicros(const LocalTime& time);

// Raises Exception "The clock could not be set: <reason>".
[[noreturn]] void ThrowClockNotSet(const std::string& reason);

// The program's clock, as HORAVANE_CLOCK chooses: "simulated" gives a clock
// inside the program; anything else the machine's clock.
std::unique_ptr<Clock> MakeClockFromEnvironment();
