#include "platform/net/kernel_moments.h"

#include <gtest/gtest.h>
#include <optional>

namespace horavane {

namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

const KernelMoment T0{1000s};

// The moment of the connection: the reading before connect() plus the
// handshake's round trip, never after the program noticed it.
TEST(KernelMoments, TheConnectionIsTheHandshakesMoment) {
    struct Case {
        const char* what;
        std::optional<microseconds> handshake;
        KernelMoment noticed;
        KernelMoment expected;
    };
    const Case cases[] = {
        {"noticed 3 s late", 180us, T0 + 3s, T0 + 180us},
        {"noticed at once", 180us, T0 + 180us, T0 + 180us},
        {"no round trip from the kernel", std::nullopt, T0 + 2s, T0},
        {"a round trip longer than the wait noticed", 5s, T0 + 1s, T0 + 1s},
        {"rounded down to the microsecond", 0us, T0 + 1500ns, T0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConnectionMoment(T0, c.handshake, c.noticed), c.expected) << c.what;
    }
}

// The arrival: the kernel's stamp on the real-time clock, carried over with
// the pair read at the read, unless the real clock was stepped since the
// query began; never later than the program noticed the data.
TEST(KernelMoments, TheArrivalIsTheKernelsStampWhileTheRealClockStood) {
    constexpr std::int64_t Real = 1700000000LL * 1000000000; // the real clock at T0
    const std::int64_t mono = T0.time_since_epoch().count();
    const ClockPair atStart{Real, mono};
    // Read 1.5 s after the start, the real clock moved on with it, or was
    // set meanwhile.
    const auto readAt = [&](std::int64_t stepped) {
        return ClockPair{Real + 1500000000 + stepped, mono + 1500000000};
    };
    const std::int64_t stamp = Real + 200000000; // 200 ms after the start
    struct Case {
        const char* what;
        std::optional<std::int64_t> stamp;
        std::int64_t stepped; // ns the real clock was set by before the read
        KernelMoment noticed;
        KernelMoment expected;
    };
    const Case cases[] = {
        {"read 1.3 s late", stamp, 0, T0 + 1500ms, T0 + 200ms},
        {"slewed within a millisecond", stamp, 900000, T0 + 1500ms, T0 + 200ms - 900us},
        {"stepped 2 ms forward", stamp, 2000000, T0 + 1500ms, T0 + 1500ms},
        {"stepped 5 s back", stamp, -5000000000, T0 + 1500ms, T0 + 1500ms},
        {"no stamp", std::nullopt, 0, T0 + 1500ms, T0 + 1500ms},
        {"a stamp after the notice", stamp, 0, T0 + 100ms, T0 + 100ms},
        {"rounded up to the microsecond", stamp + 1, 0, T0 + 1500ms, T0 + 200001us},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArrivalMoment(c.stamp, atStart, readAt(c.stepped), c.noticed), c.expected)
            << c.what;
    }
}

} // namespace

} // namespace horavane
