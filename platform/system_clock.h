#pragma once

#include "clock.h"

#include <cstdint>

// The machine's clock. Reads with clock_gettime + localtime_r. Writes through
// systemd's timedated on the system bus (SetTime, interactive, so polkit can
// ask for an administrator's password), and with clock_settime where there
// is no system bus or the bus does not know timedated.
class SystemClock : public Clock {
public:
    LocalTime GetLocalTime() override;
    void SetLocalTime(const LocalTime& time) override;
};

// A clock inside the program: the machine's time plus an offset that each
// write moves. The machine's clock is never touched.
class SimulatedClock : public Clock {
public:
    LocalTime GetLocalTime() override;
    void SetLocalTime(const LocalTime& time) override;

private:
    std::int64_t m_offsetMicros = 0;
};

// Raises Exception "The clock could not be set: <reason>".
[[noreturn]] void ThrowClockNotSet(const std::string& reason);
