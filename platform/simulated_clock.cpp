/*
 * Reads add the stored offset to real time; a write resets that offset.
 */
#include "simulated_clock.h"

LocalTime SimulatedClock::GetLocalTime() {
    return LocalTimeFromMicros(RealTimeMicros() + m_offsetMicros);
}

void SimulatedClock::SetLocalTime(const LocalTime& time) {
    m_offsetMicros = LocalTimeToMicros(time) - RealTimeMicros();
}
