/*
 * Turns a setting's offset and uncertainty, both in microseconds, into the log's sentence in
 * hundredths of a second, and writes it at info level.
 */
#include "main/setting_log.h"

#include "platform/log.h"

#include <algorithm>
#include <cstdio>

namespace horavane {

namespace {

// "0.39 s": hundredths of a second, not negative.
std::string hundredthsText(std::int64_t hundredths) {
    char text[48];
    // 1234 gives "12.34 s", the remainder padded to two digits, so 5 gives "0.05 s".
    std::snprintf(text, sizeof text, "%lld.%02lld s", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    return text;
}

} // namespace

std::string ClockSetText(std::int64_t offByMicros, std::int64_t uncertaintyMicros) {
    const std::int64_t size = offByMicros < 0 ? -offByMicros : offByMicros;
    // Rounds half up: 4999 µs gives 0 hundredths, 5000 gives 1, 394999 gives 39.
    const std::int64_t hundredths = (size + 5000) / 10000;
    // The uncertainty at least a hundredth: nothing is known exactly.
    const std::int64_t known = std::max<std::int64_t>(1, (uncertaintyMicros + 5000) / 10000);
    // An offset under 5000 µs either way names no direction.
    if (hundredths == 0) {
        return "The clock was set: it was right to within " + hundredthsText(known);
    }
    // A positive offset means the server was ahead, so the clock was slow.
    return "The clock was set: it was " + hundredthsText(hundredths) +
           (offByMicros > 0 ? " slow" : " fast") + ", known to within " + hundredthsText(known);
}

void LogClockSet(std::int64_t offByMicros, std::int64_t uncertaintyMicros) {
    qCInfo(lcClock).noquote() << QString::fromStdString(
        ClockSetText(offByMicros, uncertaintyMicros));
}

} // namespace horavane
