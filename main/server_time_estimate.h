#pragma once

#include <cstdint>
#include <vector>

namespace horavane {

// What a server's time is, learnt from daytime replies that name only the
// whole second. Everything is in microseconds: moments on the monotonic
// clock, instants in UTC since the epoch, offsets (the server's time less
// the monotonic time) as their difference.
//
// A reply naming second R, on a connection completed at t_c and answered at
// t_a, proves that the server stamped it between the two, in second R: its
// time at t_a lay in [R, R + 1 s + (t_a - t_c)], its offset in
// [R - t_a, R + 1 s - t_c]. With the same delay each way it stamped in the
// middle of the two, and the offset lies in the one-second interval
// [R - m, R + 1 s - m] around that middle m. How far a stamp can be from the
// middle is the part of the round trip that may have been uneven: this
// reply's round trip less the shortest one seen (the path itself), plus a
// half the spread of the round trips for the shortest one's own
// share; never more than half its round trip. Each reply is so an interval
// whose edges are blurred by that much: fully allowed inside, ramping down
// to nothing outside.
//
// The instant written is what all replies allow together on the blurred
// intervals. On a steady path nothing is blurred: that is their
// intersection and the instant its middle. Where replies jitter, the
// instant is the median of what they allow together, weighted by how well
// each allows it, so one uneven reply can no longer cut away the half that
// holds the truth. A reply that allows nothing the others allow (a server
// that stamped outside the connection, a clock stepped between two
// replies, a path far more uneven than the others) is set aside: the one
// that contradicts the most others first, among equals the one with the
// longest round trip, among those the oldest. Which are set aside is
// decided anew at each reply, so a reply comes back when later ones side
// with it.
//
// The uncertainty the texts state is only what the kept replies prove,
// whatever the delays were: how far the instant is from the farther edge
// of the intersection of their proven intervals. The blurred intervals lie
// inside the proven ones, so the instant always lies inside it too; on a
// path with the same delay each way the instant is near its middle, on an
// uneven one it may be anywhere in it.
//
// The connection's and the reply's moments are those the kernel saw (the
// handshake's round trip, the first segment's receive stamp), not those at
// which the program got to them: a box, a nested wait or a busy machine
// widens nothing, so nothing is added to the intervals for reading late.
struct QueryTiming {
    std::int64_t startedAt = 0;   // monotonic: the query began (for the aim)
    std::int64_t connectedAt = 0; // monotonic: the connection completed
    std::int64_t arrivedAt = 0;   // monotonic: the reply's first bytes came
    std::int64_t replySecond = 0; // the instant the reply names (a whole second)
};

class ServerTimeEstimate {
public:
    static constexpr std::int64_t Second = 1000000;
    // The most queries one setting sends to its server.
    static constexpr int MaxQueries = 7;

    struct Interval {
        std::int64_t lo = 0;
        std::int64_t hi = 0;
    };

    // The offsets a reply proves, whatever the delays were.
    static Interval provenInterval(const QueryTiming& q);
    // The middle of a query's connection and reply: where the server
    // stamped, with the same delay each way.
    static std::int64_t stampedAt(const QueryTiming& q) {
        return q.connectedAt + (q.arrivedAt - q.connectedAt) / 2;
    }

    void add(const QueryTiming& q);

    // Replies added, and how many of them are set aside now.
    int replies() const { return static_cast<int>(m_replies.size()); }
    int setAside() const;
    int kept() const { return replies() - setAside(); }
    // Whether the n-th reply added (0-based) is set aside now.
    bool isSetAside(int n) const;

    // The server's time less the monotonic time, as the replies tell it.
    std::int64_t offset() const { return m_offset; }
    // How far the offset may be off, at most, as the replies prove it: to
    // the farther edge of what they prove.
    std::int64_t uncertainty() const;
    // The least uncertainty the path allows: half the shortest round trip of
    // the kept replies (no reply sees into it) and half of what MaxQueries
    // timed replies leave of a second.
    std::int64_t pathBound() const;
    // The server's time at a monotonic moment.
    std::int64_t instantAt(std::int64_t monotonic) const { return monotonic + m_offset; }

    // From a query's start to the middle of its connection and reply, where
    // the server most likely stamps: the median over the replies, so one
    // slow reply does not move the aim.
    std::int64_t typicalLead() const;

    // When to start the next query, not before `earliest`, when the server
    // stamps `lead` after a query starts: the first moment at which, if the
    // truth is the estimate, the server's second begins as it stamps.
    // Whichever second the reply then names, it rules out about half of
    // what is still unknown.
    std::int64_t nextStart(std::int64_t earliest, std::int64_t lead) const;

    // Whether a setting that plans `planned` replies should ask once more:
    // until it holds that many it has not set aside, and a refinement (more
    // than one planned) while what the replies prove is above the bound of
    // its path: with the moments the kernel saw, what is left is the
    // network's, and every turn the server allows brings it closer. Never
    // beyond MaxQueries.
    bool wantsAnother(int planned) const;

private:
    struct Reply {
        QueryTiming timing;
        std::int64_t low = 0; // R - m: where its interval begins, stamped in the middle
        std::int64_t blur = 0;
        bool setAside = false;
    };

    static std::int64_t roundTrip(const QueryTiming& q) { return q.arrivedAt - q.connectedAt; }
    static Interval blurred(const Reply& r) { return {r.low - r.blur, r.low + Second + r.blur}; }
    // How well reply r allows the offset x, 0 to 1.
    static double weight(const Reply& r, double x);
    void settle();
    void setAsideOne();
    void estimate(const Interval& in);

    std::vector<Reply> m_replies;
    // The offsets the kept replies prove, whatever the delays were.
    Interval m_proven;
    std::int64_t m_offset = 0;
};

} // namespace horavane
