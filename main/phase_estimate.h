#pragma once

#include <algorithm>
#include <cstdint>

namespace horavane {

// What the server's time is, learnt from daytime replies that name only the
// whole second. Everything is in microseconds: moments on the monotonic
// clock, instants in UTC since the epoch.
//
// A reply names the second that had begun when the server wrote it, and the
// server wrote it between the moment the connection completed and the moment
// the reply arrived; with the same delay both ways, in the middle of the two.
// So each reply says the server's time less the monotonic time (its offset)
// lies in one second-wide interval. The estimate keeps what all replies
// allow and names the middle of it: half a second of doubt after one reply.
// A query started so that the server's next second boundary falls on that
// middle halves the doubt, whichever second the reply then names.
struct QueryTiming {
    std::int64_t connectedAt = 0; // monotonic
    std::int64_t arrivedAt = 0;   // monotonic
    std::int64_t replySecond = 0; // the instant the reply names (a whole second)
};

class PhaseEstimate {
public:
    static constexpr std::int64_t Second = 1000000;
    // How far apart two replies may disagree before the older ones are
    // given up: the most by which the two ways of a connection may differ.
    static constexpr std::int64_t MaxJitter = 250000;

    // The moment the server most likely wrote its reply.
    static std::int64_t stampedAt(const QueryTiming& q) {
        return q.connectedAt + (q.arrivedAt - q.connectedAt) / 2;
    }

    void add(const QueryTiming& q) {
        const std::int64_t lo = q.replySecond - stampedAt(q);
        const std::int64_t hi = lo + Second;
        if (m_replies == 0 || lo > m_hi + MaxJitter || hi < m_lo - MaxJitter) {
            // The first reply, or one that contradicts the others by more
            // than delays can explain (the server's clock was stepped): the
            // latest reply is the one to believe.
            m_lo = lo;
            m_hi = hi;
        } else if (lo > m_hi) {
            // Disjoint by no more than the jitter of the delays: the truth
            // lies at the edge the two replies nearly share.
            m_lo = m_hi;
        } else if (hi < m_lo) {
            m_hi = m_lo;
        } else {
            m_lo = std::max(m_lo, lo);
            m_hi = std::min(m_hi, hi);
        }
        ++m_replies;
    }

    int replies() const { return m_replies; }
    // The server's time less the monotonic time: the middle of what is left.
    std::int64_t offset() const { return m_lo + (m_hi - m_lo) / 2; }
    // How far the estimate may be off, at most (with symmetric delays).
    std::int64_t doubt() const { return (m_hi - m_lo) / 2; }
    // The server's time at a monotonic moment.
    std::int64_t instantAt(std::int64_t monotonic) const { return monotonic + offset(); }

    // When to start the next query, not before `earliest`, when the server
    // writes its reply `lead` after a query starts: at the first moment whose
    // estimated server time is a whole second.
    std::int64_t nextStart(std::int64_t earliest, std::int64_t lead) const {
        const std::int64_t serverAt = earliest + lead + offset();
        return ceilToSecond(serverAt) - offset() - lead;
    }

private:
    static std::int64_t ceilToSecond(std::int64_t t) {
        const std::int64_t r = t % Second;
        if (r == 0) {
            return t;
        }
        return r > 0 ? t - r + Second : t - r;
    }

    std::int64_t m_lo = 0;
    std::int64_t m_hi = 0;
    int m_replies = 0;
};

} // namespace horavane
