#pragma once

#include <cstdint>
#include <string>

namespace horavane {

// A setting of the clock as the log keeps it: how far the clock was off
// before it, and how far that may be off, to the hundredth of a second
// ("The clock was set: it was 0.39 s slow, known to within 0.50 s"; "... it
// was right to within 0.02 s" when the offset rounds to nothing).
// `offByMicros` is the server's time less the clock's, as the setting found
// it: positive when the clock was behind; `uncertaintyMicros` what the
// replies prove of it.
std::string ClockSetText(std::int64_t offByMicros, std::int64_t uncertaintyMicros);

// Writes that line (horavane.clock, info).
void LogClockSet(std::int64_t offByMicros, std::int64_t uncertaintyMicros);

} // namespace horavane
