// The reply conversion with its checks, on any bytes a server could send.
#include "main/reply_conversion.h"
#include "main/reply_trust.h"
#include "platform/errors.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace horavane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    for (const auto& zone : TimeZoneChoice) {
        for (const bool dst : {false, true}) {
            try {
                const ServerTime t = ConvertReply(reply, zone.offsetHours, dst);
                // A reply that converts and names a real instant always gives
                // a date the clock can take.
                const std::int64_t instant = ReplyInstantMicros(reply);
                if (instant < 0 || t.hundredths != 0) {
                    __builtin_trap();
                }
            } catch (const Exception&) {
                // Refused: the expected answer to most inputs.
            }
        }
    }
    return 0;
}
