#pragma once

#include <cstdint>
#include <string>

namespace horavane {

// One setting of the clock as the history keeps it: what was asked, what
// was found, and who asked. Times and durations in microseconds.
struct SettingRecord {
    enum class By { User, Daily };

    std::int64_t atMicros = 0; // the instant written, UTC since the epoch
    std::string server;        // the host name as the query used it
    std::string address;       // the address the query reached
    // The server's time less the clock's just before the setting: above 0
    // the clock was slow.
    std::int64_t offsetMicros = 0;
    std::int64_t uncertaintyMicros = 0; // how far the offset may be off, at most
    std::int64_t roundTripMicros = 0;   // of the last query
    int queries = 0;
    By by = By::User;

    friend bool operator==(const SettingRecord&, const SettingRecord&) = default;
};

// How many records the history keeps: the newest.
inline constexpr int SettingHistoryLimit = 1000;

// The longest server name or address kept; longer ones are cut.
inline constexpr std::size_t SettingRecordTextLimit = 255;

} // namespace horavane
