#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace horavane {

// One query of a time server as the log keeps it: which server, at which
// address, how long the reply took and how the query ended.
struct QueryRecord {
    std::string host;    // as the user typed it
    int port = 0;        // the port used (the low 16 bits)
    std::string address; // the address connected to; empty when none was found
    // From the connection's completion to the reply's first bytes: one round
    // trip to the server. Only for a query that got a reply.
    std::optional<std::int64_t> roundTripMicros;
    // "a reply of 51 bytes", or the error the query raised, or "cancelled".
    std::string outcome;
};

// The line: "time.nist.gov port 13 (address 132.163.97.4): a reply of 51
// bytes, round trip 48.2 ms". Outside text is shown visibly (VisibleText).
std::string QueryLogText(const QueryRecord& record);

// Writes it (horavane.query, info).
void LogQuery(const QueryRecord& record);

} // namespace horavane
