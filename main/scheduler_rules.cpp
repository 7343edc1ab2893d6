/*
 * Picks the daily timer's next step. The first of daily-off, suspended or set-today that holds
 * waits an hour. Otherwise the local address decides between waiting 15 minutes and running the
 * setting.
 */
#include "main/scheduler_rules.h"

namespace horavane {

SchedulerStep NextSchedulerStep(const SchedulerInputs& in,
                                const std::function<std::string()>& localAddress) {
    if (!in.dailyChosen) {
        return {false, NothingDueIntervalMs, DailyDecision::DailyOff, {}};
    }
    if (!in.active) {
        return {false, NothingDueIntervalMs, DailyDecision::Suspended, {}};
    }
    if (in.todayMark == in.lastSetMark) {
        return {false, NothingDueIntervalMs, DailyDecision::SetToday, {}};
    }
    // The address is asked for only here, after the cheaper checks, so a look that needs no
    // network never calls it.
    const std::string address = localAddress();
    if (address.empty() || address == "127.0.0.1") {
        return {false, NoNetworkIntervalMs, DailyDecision::Offline, address};
    }
    return {true, AfterCommandIntervalMs, DailyDecision::Query, address};
}

} // namespace horavane
