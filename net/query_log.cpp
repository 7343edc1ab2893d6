/*
 * Builds one log line for a query from its record: host, port, the address asked or "(no
 * address)", the outcome, and a round trip only when one was recorded; LogQuery writes that line
 * at info level.
 */
#include "net/query_log.h"

#include "platform/int_text.h"
#include "platform/log.h"

#include <cstdio>

namespace horavane {

std::string QueryLogText(const QueryRecord& record) {
    std::string text = VisibleText(record.host);
    text.append(" port ").append(std::to_string(record.port));
    text.append(record.address.empty() ? std::string(" (no address)")
                                       : " (address " + record.address + ")");
    text.append(": ").append(VisibleText(record.outcome));
    if (record.roundTripMicros) {
        char ms[32];
        // Microseconds to milliseconds with one decimal: 12340 gives "12.3".
        std::snprintf(ms, sizeof ms, "%.1f", static_cast<double>(*record.roundTripMicros) / 1000.0);
        text.append(", round trip ").append(ms).append(" ms");
    }
    return text;
}

void LogQuery(const QueryRecord& record) {
    qCInfo(lcQuery).noquote() << QString::fromStdString(QueryLogText(record));
}

} // namespace horavane
