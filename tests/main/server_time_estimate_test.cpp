#include "main/server_time_estimate.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace horavane {

namespace {

constexpr std::int64_t Second = ServerTimeEstimate::Second;
constexpr std::int64_t Ms = 1000;
constexpr std::int64_t Turn = 4 * Second;

// How one query goes: the server waits `before` after the connection
// completes, stamps, and the reply takes `after` to arrive. A server that
// answers from a stale stamp names the second of `early` before.
struct Path {
    std::int64_t before = 0;
    std::int64_t after = 0;
    std::int64_t early = 0;
};

// A server whose time is the monotonic time plus `offset`; the connection
// completes 100 µs after a query starts.
QueryTiming ask(std::int64_t offset, std::int64_t start, const Path& p) {
    QueryTiming q;
    q.startedAt = start;
    q.connectedAt = start + 100;
    const std::int64_t stamped = q.connectedAt + p.before;
    q.arrivedAt = stamped + p.after;
    const std::int64_t server = stamped + offset - p.early;
    q.replySecond = server - ((server % Second) + Second) % Second;
    return q;
}

// A whole setting as the window runs it: a first query at `start`, then
// timed queries at least the turn apart while the estimate wants another.
struct Setting {
    ServerTimeEstimate estimate;
    std::vector<std::int64_t> starts;
};

Setting refine(std::int64_t offset, std::int64_t start, int planned,
               const std::vector<Path>& paths) {
    Setting s;
    std::int64_t ended = 0;
    while (s.estimate.replies() == 0 || s.estimate.wantsAnother(planned)) {
        if (s.estimate.replies() > 0) {
            start = s.estimate.nextStart(ended + Turn, s.estimate.typicalLead());
        }
        const Path& p =
            paths[std::min(static_cast<std::size_t>(s.estimate.replies()), paths.size() - 1)];
        const QueryTiming q = ask(offset, start, p);
        s.starts.push_back(start);
        s.estimate.add(q);
        ended = q.arrivedAt;
        if (s.estimate.replies() > ServerTimeEstimate::MaxQueries) {
            break; // wantsAnother failed to stop
        }
    }
    return s;
}

std::int64_t offsetAtPhase(double phase) {
    // The server's second begins `phase` of a second after the first query.
    return 1700000000LL * Second - 5 * Second + Second - static_cast<std::int64_t>(phase * Second);
}

TEST(ServerTimeEstimate, WhatAReplyProves) {
    struct Case {
        std::int64_t connected, arrived, second;
        ServerTimeEstimate::Interval proven;
    };
    // The server stamped between completion and arrival, somewhere in its
    // second: [R - t_a, R + 1 s - t_c].
    const Case cases[] = {
        {10 * Second, 10 * Second, 1000 * Second, {990 * Second, 991 * Second}},
        {10 * Second - 150 * Ms,
         10 * Second + 150 * Ms,
         1000 * Second,
         {990 * Second - 150 * Ms, 991 * Second + 150 * Ms}},
        {0, 2 * Second, 5 * Second, {3 * Second, 6 * Second}},
    };
    for (const Case& c : cases) {
        QueryTiming q;
        q.connectedAt = c.connected;
        q.arrivedAt = c.arrived;
        q.replySecond = c.second;
        const auto proven = ServerTimeEstimate::provenInterval(q);
        EXPECT_EQ(proven.lo, c.proven.lo) << c.connected;
        EXPECT_EQ(proven.hi, c.proven.hi) << c.connected;
    }
}

// One reply: the middle of its second; what it proves is half a second
// either way and its round trip's half besides, as the server may have
// stamped anywhere between completion and arrival.
TEST(ServerTimeEstimate, OneReplyIsTheMiddleOfItsSecond) {
    for (const double phase : {0.0, 0.1, 0.5, 0.9, 0.999}) {
        for (const std::int64_t delay : {0 * Ms, 50 * Ms, 150 * Ms}) {
            const std::string what =
                "phase " + std::to_string(phase) + ", delay " + std::to_string(delay);
            const std::int64_t offset = offsetAtPhase(phase);
            const Setting s = refine(offset, 5 * Second, 1, {{delay, delay}});
            ASSERT_EQ(s.estimate.replies(), 1) << what << ": a click asks once";
            EXPECT_EQ(s.estimate.uncertainty(), Second / 2 + delay) << what;
            EXPECT_LE(std::abs(s.estimate.offset() - offset), Second / 2) << what;
            const QueryTiming q = ask(offset, 5 * Second, {delay, delay});
            EXPECT_EQ(s.estimate.offset(),
                      q.replySecond + Second / 2 - ServerTimeEstimate::stampedAt(q))
                << what;
        }
    }
}

// The timed queries: five replies, each halving what is unknown but for
// the round trip, which no reply can see into, no two queries closer than
// the turn. The truth is inside the stated uncertainty on every path, even
// one whose delays are uneven (where the instant is off by half their
// difference and the uncertainty says so).
TEST(ServerTimeEstimate, TimedQueriesHalveWhatIsUnknown) {
    const Path paths[] = {
        {0, 0}, {50 * Ms, 50 * Ms}, {150 * Ms, 150 * Ms}, {20 * Ms, 180 * Ms}, {180 * Ms, 20 * Ms}};
    for (const double phase : {0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 0.999}) {
        for (const Path& path : paths) {
            const std::string what = "phase " + std::to_string(phase) + ", delays " +
                                     std::to_string(path.before) + "/" + std::to_string(path.after);
            const std::int64_t offset = offsetAtPhase(phase);
            const std::int64_t halfTrip = (path.before + path.after) / 2;
            const Setting s = refine(offset, 5 * Second, 5, {path});
            EXPECT_GE(s.estimate.replies(), 5) << what;
            EXPECT_EQ(s.estimate.setAside(), 0) << what;
            EXPECT_LE(s.estimate.uncertainty(), Second / 32 + halfTrip + 1) << what;
            EXPECT_LE(std::abs(s.estimate.offset() - offset), s.estimate.uncertainty()) << what;
            const std::int64_t early = (path.after - path.before) / 2; // stamped before the middle
            EXPECT_LE(std::abs(s.estimate.offset() - offset + early), Second / 32) << what;
            for (std::size_t i = 1; i < s.starts.size(); ++i) {
                EXPECT_GE(s.starts[i] - s.starts[i - 1], Turn) << what;
            }
        }
    }
}

// Replies that tell something else than the truth, each at the second
// query of five on a 20 ms path.
TEST(ServerTimeEstimate, OneBadReplyCannotSpoilTheRefinement) {
    struct Case {
        const char* what;
        Path bad;
        bool setAside; // the reply is set aside in the end
        int mostQueries;
    };
    const Case cases[] = {
        // Its delays uneven by 260 ms: its long round trip blurs it, and it
        // stays, weighed for what it can tell.
        {"uneven 20/280 ms", {20 * Ms, 280 * Ms, 0}, false, 7},
        // Stamped two seconds before it was asked for: it meets none of the
        // others, is set aside, and another query takes its place.
        {"stale by 2 s", {20 * Ms, 20 * Ms, 2 * Second}, true, 7},
        {"stale by 5 s", {20 * Ms, 20 * Ms, 5 * Second}, true, 7},
    };
    for (const Case& c : cases) {
        for (int step = 0; step < 40; ++step) {
            const double phase = step / 40.0;
            const std::string what = std::string(c.what) + ", phase " + std::to_string(phase);
            const std::int64_t offset = offsetAtPhase(phase);
            const Path steady{20 * Ms, 20 * Ms};
            const Setting s = refine(offset, 5 * Second, 5, {steady, c.bad, steady});
            EXPECT_LE(std::abs(s.estimate.offset() - offset), 50 * Ms) << what;
            EXPECT_LE(s.estimate.replies(), c.mostQueries) << what;
            EXPECT_EQ(s.estimate.isSetAside(1), c.setAside) << what;
            EXPECT_EQ(s.estimate.setAside(), c.setAside ? 1 : 0) << what;
            EXPECT_GE(s.estimate.kept(), 5) << what;
            for (std::size_t i = 1; i < s.starts.size(); ++i) {
                EXPECT_GE(s.starts[i] - s.starts[i - 1], Turn) << what;
            }
        }
    }
}

// Two replies that do not meet: the longer round trip goes first; with
// round trips alike, the older. A third reply that sides with the one set
// aside brings it back, and the other goes.
TEST(ServerTimeEstimate, AnEmptyIntersection) {
    QueryTiming a;
    a.startedAt = 0;
    a.connectedAt = a.arrivedAt = 10 * Second;
    a.replySecond = 1000 * Second; // offset in [990 s, 991 s]
    QueryTiming b = a;
    b.startedAt = b.connectedAt = 14 * Second;
    b.arrivedAt = 14 * Second + 40 * Ms;
    b.replySecond = 2000 * Second; // 1000 s on: stepped, or another server
    {
        ServerTimeEstimate e;
        e.add(a);
        e.add(b);
        EXPECT_FALSE(e.isSetAside(0));
        EXPECT_TRUE(e.isSetAside(1)) << "the longer round trip";
        EXPECT_EQ(e.offset(), 990 * Second + Second / 2);
        EXPECT_TRUE(e.wantsAnother(5));
    }
    b.arrivedAt = b.connectedAt;
    {
        ServerTimeEstimate e;
        e.add(a);
        e.add(b);
        EXPECT_TRUE(e.isSetAside(0)) << "the older of two alike";
        EXPECT_FALSE(e.isSetAside(1));
        QueryTiming c = a;
        c.startedAt = c.connectedAt = c.arrivedAt = 18 * Second;
        c.replySecond = 1008 * Second; // agrees with the first
        e.add(c);
        EXPECT_FALSE(e.isSetAside(0));
        EXPECT_TRUE(e.isSetAside(1));
        EXPECT_FALSE(e.isSetAside(2));
        EXPECT_EQ(e.kept(), 2);
        EXPECT_EQ(e.offset(), 990 * Second + Second / 2);
    }
}

TEST(ServerTimeEstimate, HowManyQueries) {
    const std::int64_t offset = offsetAtPhase(0.4);
    // A click asks once; a refinement on a steady path takes every turn the
    // server allows, as each brings it closer to the bound of the path.
    EXPECT_EQ(refine(offset, 5 * Second, 1, {{30 * Ms, 30 * Ms}}).estimate.replies(), 1);
    const Setting steady = refine(offset, 5 * Second, 5, {{30 * Ms, 30 * Ms}});
    EXPECT_EQ(steady.estimate.replies(), ServerTimeEstimate::MaxQueries);
    EXPECT_LE(steady.estimate.uncertainty(), 30 * Ms + Second / 64) << "close to the path's";
    // Replies that keep contradicting the first: never more than seven.
    std::vector<Path> stale(1, Path{});
    for (int i = 0; i < 10; ++i) {
        stale.push_back({0, 0, (i + 2) * Second});
    }
    const Setting s = refine(offset, 5 * Second, 5, stale);
    EXPECT_EQ(s.estimate.replies(), ServerTimeEstimate::MaxQueries);
    EXPECT_FALSE(s.estimate.wantsAnother(5));
    // A path that jitters leaves more unknown after five: the refinement
    // asks again, up to seven.
    const Setting jitter = refine(offset, 5 * Second, 5,
                                  {{60 * Ms, 140 * Ms},
                                   {140 * Ms, 120 * Ms},
                                   {80 * Ms, 60 * Ms},
                                   {120 * Ms, 140 * Ms},
                                   {70 * Ms, 90 * Ms}});
    EXPECT_GT(jitter.estimate.replies(), 5);
    EXPECT_LE(jitter.estimate.replies(), ServerTimeEstimate::MaxQueries);
}

} // namespace

} // namespace horavane
