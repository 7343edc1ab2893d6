#pragma once

#include "clock.h"

#include <cstdint>

// A clock inside the program: the machine's time plus an offset that each
// write moves. The machine's clock is never touched.
class SimulatedClock : public Clock {
public:
    LocalTime GetLocalTime() override;
    void SetLocalTime(const LocalTime& time) override;

private:
    std::int64_t m_offsetMicros = 0;
};
