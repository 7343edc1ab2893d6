#pragma once

#include "reply_conversion.h"

#include <string>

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
