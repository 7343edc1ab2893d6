#pragma once

#include <cstdint>

namespace horavane {

// When this program was built, in microseconds since the epoch (UTC): the
// source's own date, taken when the build was configured
// (SOURCE_DATE_EPOCH when set, else the last commit's date), so two builds
// of one source are the same file. 0 when neither was known.
std::int64_t BuildDateMicros();

} // namespace horavane
