/*
 * Turns one step of the daily scheduler into the single line the log keeps for that look.
 * IntervalText words the wait until the next look.
 */
#include "main/daily_log.h"

#include "platform/log.h"

namespace horavane {

std::string IntervalText(int ms) {
    const auto count = [](int n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    // The largest whole unit wins. For example, 3600000 gives "1 hour", while 5400000 is not whole
    // hours and gives "90 minutes".
    if (ms > 0 && ms % 3600000 == 0) {
        return count(ms / 3600000, "hour");
    }
    if (ms > 0 && ms % 60000 == 0) {
        return count(ms / 60000, "minute");
    }
    // Zero and negative whole seconds also land here, because the guards above need ms > 0. So 0
    // gives "0 seconds".
    if (ms % 1000 == 0) {
        return count(ms / 1000, "second");
    }
    // A value that is not whole seconds, such as 1500, is left in milliseconds as "1500 ms".
    return std::to_string(ms) + " ms";
}

std::string DailyLookText(const SchedulerStep& step) {
    const std::string next = "; next look in " + IntervalText(step.nextIntervalMs);
    switch (step.decision) {
    case DailyDecision::DailyOff:
        return "The daily mode is off (\"Only when asked\")" + next;
    case DailyDecision::Suspended:
        return "Automatic setting is suspended" + next;
    case DailyDecision::SetToday:
        return "The clock was set today already" + next;
    case DailyDecision::SettingInProgress:
        return "A setting is in progress; it is left to finish" + next;
    case DailyDecision::Offline:
        return "Not set today, but offline (no network address but loopback)" + next;
    case DailyDecision::Query:
        // A query sets the clock now, so this line carries the local address instead of the next
        // look.
        return "Not set today, online (address " + step.localAddress + "): setting the clock now";
    }
    // Reached only for a decision value outside the listed cases.
    return "Unknown decision" + next;
}

void LogDailyLook(const SchedulerStep& step) {
    const QString text = QString::fromStdString(DailyLookText(step));
    if (step.decision == DailyDecision::DailyOff) {
        qCDebug(lcDaily).noquote() << text;
    } else {
        qCInfo(lcDaily).noquote() << text;
    }
}

} // namespace horavane
