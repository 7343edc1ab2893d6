#pragma once

#include "platform/clock/clock.h"

namespace horavane {

// The machine's clock. Reads with clock_gettime. Writes through systemd's
// timedated on the system bus (SetTime, relative and interactive, so polkit
// can ask for an administrator's password without the time spent on it
// being lost), and with clock_settime where there is no system bus or the
// bus does not know timedated.
class SystemClock : public Clock {
public:
    std::int64_t NowMicros() override;
    WaitEnd SetTime(std::int64_t utcMicros) override;
};

} // namespace horavane
