#pragma once

#include "main/reply_conversion.h"

#include <string>

namespace horavane {

// A ServerTime from plain numbers, and a readable form for test messages.
inline ServerTime ServerTimeAt(int y, int mo, int d, int h, int mi, int s) {
    ServerTime t;
    t.year = y;
    t.month = static_cast<std::int8_t>(mo);
    t.day = static_cast<std::int8_t>(d);
    t.hour = static_cast<std::uint8_t>(h);
    t.minute = static_cast<std::uint8_t>(mi);
    t.second = static_cast<std::uint8_t>(s);
    return t;
}

inline std::string ShowServerTime(const ServerTime& t) {
    return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) +
           " " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
           std::to_string(t.second) + "." + std::to_string(t.hundredths);
}

// The instant of a UTC date and time, in microseconds since the epoch.
inline std::int64_t UtcMicros(int y, int mo, int d, int h, int mi, int s) {
    return (DaysFromCivil(y, mo, d) * 86400LL + h * 3600LL + mi * 60LL + s) * 1000000LL;
}

} // namespace horavane
