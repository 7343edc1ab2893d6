#pragma once

#include <functional>
#include <string>

namespace horavane {

// The daily scheduler's decision at one tick of its timer.

// The three intervals the timer takes.
inline constexpr int NoNetworkIntervalMs = 900000;   // a setting is due, no network
inline constexpr int NothingDueIntervalMs = 3600000; // daily off, suspended, or done today
inline constexpr int AfterCommandIntervalMs = 86400000;

struct SchedulerInputs {
    bool dailyChosen = false; // "Once a day, ..." is selected
    bool active = false;      // automatic setting is not suspended
    std::string todayMark;    // today's date, as the clock reads it
    std::string lastSetMark;  // the date of the last setting
};

// What a look decided, as its rule says it.
enum class DailyDecision {
    DailyOff,          // "Only when asked" is chosen
    Suspended,         // automatic setting is suspended
    SetToday,          // the clock was set today already
    SettingInProgress, // a setting is running; this look leaves it alone
    Offline,           // a setting is due but there is no network
    Query,             // a setting is due and there is a network: it runs now
};

struct SchedulerStep {
    bool runCommand = false;
    int nextIntervalMs = NothingDueIntervalMs;
    DailyDecision decision = DailyDecision::DailyOff;
    // The local address the look found; empty when it did not ask.
    std::string localAddress;
};

// The first rule that matches: daily mode off, suspended, already set today
// (one hour each); a network address present (run the set-time command,
// then 24 hours); otherwise 15 minutes. The local address is asked for only
// when it matters; "127.0.0.1" or no address at all ("") means no network.
SchedulerStep NextSchedulerStep(const SchedulerInputs& in,
                                const std::function<std::string()>& localAddress);

} // namespace horavane
