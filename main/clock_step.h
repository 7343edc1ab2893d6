#pragma once

#include "main/reply_conversion.h"

#include <cstdint>
#include <string>

namespace horavane {

// Whether one setting may move the clock as far as its server says. The
// daytime protocol is plain TCP with no authentication: anyone on the path
// can answer, so one server's word moves the clock far only when someone
// says so. As NTP daemons do at their panic threshold, a step beyond 1000 s
// is asked for when the user set the time, and refused when the daily mode
// did.

inline constexpr std::int64_t StepLimitMicros = 1000LL * 1000000;

enum class StepDecision {
    Make,   // a step up to the limit, or one out of a clock known wrong
    Ask,    // beyond the limit, and someone is there to say whether
    Refuse, // beyond the limit, and nobody is asked
};

// `clockMicros` is what the clock reads now, `serverMicros` the server's
// instant for the same moment, `buildDateMicros` when this program was
// built. A clock that reads earlier than that is known wrong (a machine
// without a clock battery starts at 1970 or 2000): a step from it that
// lands after the build date is made as any other.
StepDecision DecideStep(std::int64_t clockMicros, std::int64_t serverMicros,
                        std::int64_t buildDateMicros, bool someoneAsking);

// The question before a far step: "time.nist.gov gives the time as
// 07/16/2000 9:09:33 PM, Eastern time. Your clock is 2 days 3 hours slow.
// Set it?" `offsetMicros` is the server's time less the clock's; `zone` the
// chosen zone's name as the list shows it.
std::string StepQuestionText(const std::string& host, const ServerTime& given,
                             const std::string& zone, std::int64_t offsetMicros);

// The daily mode's refusal as the log keeps it: "the server says this clock
// is 2 days 3 hours slow; not set without you".
std::string StepRefusedText(std::int64_t offsetMicros);

// The same in the tray's message, with what to do about it.
std::string StepRefusedMessage(std::int64_t offsetMicros);

} // namespace horavane
