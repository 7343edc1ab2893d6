#pragma once

#include <cstdint>
#include <string>

namespace horavane {

// The default time server: NIST's round-robin name, which answers the
// daytime protocol on port 13.
inline constexpr const char* DefaultHost = "time.nist.gov";

// Where the settings are stored: a key under the hive's root and its one
// section.
inline constexpr const char* SettingsKey = "HORAVANE.INI";
inline constexpr const char* SettingsSection = "All";

// Every setting as text, as the settings store keeps it, plus the two day
// marks the daily setter compares (never stored). One record per process.
struct THistory {
    std::string Host;
    std::string Port;
    std::string TimeOut;
    std::string TimeZone;
    std::string DST;
    std::string Daily;
    std::string LastSet;
    std::string LastSetDayMark;
    std::string TodayDayMark;
    std::string Width;
    std::string Height;
};

extern THistory History;

// Automatic setting active (non-zero) or suspended (0). False at every
// start, never stored; only the tray's modify command flips it.
extern std::int32_t autoSetActive;

} // namespace horavane
