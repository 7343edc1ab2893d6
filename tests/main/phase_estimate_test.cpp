#include "main/phase_estimate.h"

#include <gtest/gtest.h>
#include <string>

namespace horavane {

namespace {

constexpr std::int64_t Second = PhaseEstimate::Second;

// A server whose time is the monotonic time plus `offset`, a network that
// takes `delay` each way: the query started at `start` completes its
// connection `delay` in, is stamped after another `delay` and arrives after
// a third.
QueryTiming query(std::int64_t offset, std::int64_t start, std::int64_t delay) {
    QueryTiming q;
    q.connectedAt = start + delay;
    const std::int64_t stamped = q.connectedAt + delay;
    q.arrivedAt = stamped + delay;
    const std::int64_t server = stamped + offset;
    q.replySecond = server - ((server % Second) + Second) % Second;
    return q;
}

TEST(PhaseEstimate, OneReplyNamesTheMiddleOfItsSecond) {
    // Second 1000 named by a reply stamped, as far as the client can tell,
    // at the monotonic moment 10 s: the estimate is second 1000 + 0.5 s.
    PhaseEstimate e;
    QueryTiming q;
    q.connectedAt = 10 * Second - 150000;
    q.arrivedAt = 10 * Second + 150000;
    q.replySecond = 1000 * Second;
    e.add(q);
    EXPECT_EQ(e.instantAt(10 * Second), 1000 * Second + Second / 2);
    // Carried forward to a later write.
    EXPECT_EQ(e.instantAt(12 * Second + 7), 1002 * Second + Second / 2 + 7);
    EXPECT_EQ(e.doubt(), Second / 2);
}

// Each query timed by nextStart halves the doubt, and the truth stays inside
// it, at every phase of the server's second and every delay.
TEST(PhaseEstimate, TimedQueriesHalveTheDoubt) {
    for (const double phase : {0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 0.999}) {
        for (const std::int64_t delay : {0, 50000, 150000}) {
            const std::int64_t offset =
                1700000000LL * Second + static_cast<std::int64_t>(phase * Second) - 5 * Second;
            const std::string what =
                "phase " + std::to_string(phase) + ", delay " + std::to_string(delay);
            PhaseEstimate e;
            std::int64_t start = 5 * Second;
            QueryTiming q = query(offset, start, delay);
            e.add(q);
            for (int n = 2; n <= 5; ++n) {
                const std::int64_t lead = PhaseEstimate::stampedAt(q) - start;
                start = e.nextStart(q.arrivedAt + 4 * Second, lead);
                ASSERT_GE(start, q.arrivedAt + 4 * Second) << what;
                q = query(offset, start, delay);
                e.add(q);
                EXPECT_LE(e.doubt(), Second >> n) << what << ", query " << n;
                EXPECT_LE(std::abs(e.offset() - offset), e.doubt() + 1) << what << ", query " << n;
            }
            EXPECT_LE(std::abs(e.offset() - offset), 31250 + 1) << what;
        }
    }
}

TEST(PhaseEstimate, RepliesThatDisagree) {
    QueryTiming first;
    first.connectedAt = first.arrivedAt = 10 * Second;
    first.replySecond = 1000 * Second; // offset in [990 s, 991 s)
    {
        // A few milliseconds apart, as uneven delays leave them: the shared
        // edge.
        PhaseEstimate e;
        e.add(first);
        QueryTiming late = first;
        late.replySecond = 1001 * Second + 3000;
        e.add(late);
        EXPECT_EQ(e.offset(), 991 * Second);
        EXPECT_EQ(e.doubt(), 0);
    }
    {
        // Seconds apart: the server's clock was stepped, and the latest
        // reply is believed.
        PhaseEstimate e;
        e.add(first);
        QueryTiming stepped = first;
        stepped.connectedAt = stepped.arrivedAt = 20 * Second;
        stepped.replySecond = 5000 * Second;
        e.add(stepped);
        EXPECT_EQ(e.offset(), 4980 * Second + Second / 2);
        EXPECT_EQ(e.doubt(), Second / 2);
    }
}

} // namespace

} // namespace horavane
