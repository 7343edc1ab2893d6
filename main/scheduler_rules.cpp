#include "main/scheduler_rules.h"

namespace horavane {

SchedulerStep NextSchedulerStep(const SchedulerInputs& in,
                                const std::function<std::string()>& localAddress) {
    if (!in.dailyChosen || !in.active || in.todayMark == in.lastSetMark) {
        return {false, NothingDueIntervalMs};
    }
    const std::string address = localAddress();
    if (address.empty() || address == "127.0.0.1") {
        return {false, NoNetworkIntervalMs};
    }
    return {true, AfterCommandIntervalMs};
}

} // namespace horavane
