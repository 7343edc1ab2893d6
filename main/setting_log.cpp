#include "main/setting_log.h"

#include "platform/log.h"

#include <cstdio>

namespace horavane {

std::string ClockSetText(std::int64_t offByMicros) {
    const std::int64_t half = offByMicros >= 0 ? 500 : -500;
    const std::int64_t ms = (offByMicros + half) / 1000;
    if (ms == 0) {
        return "The clock was set: it was right to the millisecond";
    }
    const std::int64_t size = ms > 0 ? ms : -ms;
    char seconds[48];
    std::snprintf(seconds, sizeof seconds, "%lld.%03lld s", static_cast<long long>(size / 1000),
                  static_cast<long long>(size % 1000));
    return std::string("The clock was set: it was ") + seconds + (ms > 0 ? " slow" : " fast");
}

void LogClockSet(std::int64_t offByMicros) {
    qCInfo(lcClock).noquote() << QString::fromStdString(ClockSetText(offByMicros));
}

} // namespace horavane
