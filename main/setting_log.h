#pragma once

#include <cstdint>
#include <string>

namespace horavane {

// A setting of the clock as the log keeps it: how far the clock was off
// before it, to the millisecond ("The clock was set: it was 6.312 s slow").
// `offByMicros` is the server's time less the clock's, as the setting found
// it: positive when the clock was behind.
std::string ClockSetText(std::int64_t offByMicros);

// Writes that line (horavane.clock, info).
void LogClockSet(std::int64_t offByMicros);

} // namespace horavane
