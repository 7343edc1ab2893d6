#pragma once

#include "platform/clock/clock.h"

#include <cstdint>

namespace horavane {

// A clock inside the program: the machine's time plus an offset that each
// write moves. The machine's clock is never touched.
class SimulatedClock : public Clock {
public:
    std::int64_t NowMicros() override;
    WaitEnd SetTime(std::int64_t utcMicros) override;

private:
    std::int64_t m_offsetMicros = 0;
};

} // namespace horavane
