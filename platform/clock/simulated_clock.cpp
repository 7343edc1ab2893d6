#include "platform/clock/simulated_clock.h"

namespace horavane {

std::int64_t SimulatedClock::NowMicros() {
    return RealTimeMicros() + m_offsetMicros;
}

WaitEnd SimulatedClock::SetTime(std::int64_t utcMicros) {
    // Refuses what the machine's clock refuses, so nothing passes here that
    // would fail for real.
    CheckSettable(utcMicros);
    m_offsetMicros = utcMicros - RealTimeMicros();
    return WaitEnd::Done;
}

} // namespace horavane
