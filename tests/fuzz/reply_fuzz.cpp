// The reply's reading, checks and conversion, on any bytes a server could
// send. What it asserts, reply_conversion_test asserts too.
#include "main/daytime_reply.h"
#include "main/reply_conversion.h"
#include "main/reply_trust.h"
#include "platform/errors.h"
#include "support/reply_instant_check.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace horavane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    DaytimeReply reply;
    try {
        reply = ReadDaytimeReply(text);
        CheckReplyTrust(reply);
    } catch (const Exception&) {
        return 0; // refused: the expected answer to most inputs
    }
    for (const auto& zone : TimeZoneChoice) {
        for (const bool dst : {false, true}) {
            // The conversion itself refuses nothing.
            const ServerTime t = ConvertReply(reply, zone.offsetHours, dst);
            if (t.hundredths != 0) {
                __builtin_trap();
            }
        }
    }
    std::int64_t instant = 0;
    try {
        instant = ReplyInstantMicros(reply);
    } catch (const Exception&) {
        return 0; // a date that does not exist, or one the clock cannot take
    }
    // The instant, read back, names the reply's own date, time and day
    // number (ReplyInstant.ReadsBackAsTheRepliesDateTimeAndDayNumber).
    if (!ReplyInstantMismatch(reply, instant).empty()) {
        __builtin_trap();
    }
    return 0;
}
