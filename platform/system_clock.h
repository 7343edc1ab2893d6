#pragma once

#include "clock.h"

// The machine's clock. Reads with clock_gettime + localtime_r. Writes through
// systemd's timedated on the system bus (SetTime, interactive, so polkit can
// ask for an administrator's password), and with clock_settime where there
// is no system bus or the bus does not know timedated.
class SystemClock : public Clock {
public:
    LocalTime GetLocalTime() override;
    void SetLocalTime(const LocalTime& time) override;
};
