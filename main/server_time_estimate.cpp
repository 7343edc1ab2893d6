/*
 * Estimates the server's offset from the local steady clock using replies that each name a whole
 * second. Every add stores a reply's timing, and settle then rejudges all replies. Each reply gets
 * a low bound and a blur, replies that contradict others are set aside until the rest share an
 * interval, and estimate takes the middle or a weighted median of that interval. It also keeps the
 * unblurred proven interval. uncertainty, pathBound and wantsAnother read this state to decide
 * whether another query is worth sending.
 */
#include "main/server_time_estimate.h"

#include <algorithm>
#include <climits>

namespace horavane {

namespace {

// Cells the allowed offsets are weighed in: under a millisecond each for
// the widest a reply allows.
constexpr std::int64_t Cells = 2000;

// Takes a copy, so nth_element may reorder it, and must not be empty. For an even count it returns
// the upper middle value: {1,3,5,7} gives 5.
std::int64_t median(std::vector<std::int64_t> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

bool disjoint(const ServerTimeEstimate::Interval& a, const ServerTimeEstimate::Interval& b) {
    return a.lo > b.hi || b.lo > a.hi;
}

// Rounds up on both signs, since % truncates toward zero. With Second as S, t = -1.5 S gives r =
// -0.5 S and returns -S, and t = 1.5 S gives 2 S.
std::int64_t ceilToSecond(std::int64_t t) {
    const std::int64_t r = t % ServerTimeEstimate::Second;
    if (r == 0) {
        return t;
    }
    return r > 0 ? t - r + ServerTimeEstimate::Second : t - r;
}

} // namespace

// The offsets the reply allows with no assumption about delays: the server read its second
// somewhere between connecting and the reply's arrival.
ServerTimeEstimate::Interval ServerTimeEstimate::provenInterval(const QueryTiming& q) {
    return {q.replySecond - q.arrivedAt, q.replySecond + Second - q.connectedAt};
}

void ServerTimeEstimate::add(const QueryTiming& q) {
    Reply r;
    r.timing = q;
    m_replies.push_back(r);
    settle();
}

int ServerTimeEstimate::setAside() const {
    return static_cast<int>(std::count_if(m_replies.begin(), m_replies.end(),
                                          [](const Reply& r) { return r.setAside; }));
}

bool ServerTimeEstimate::isSetAside(int n) const {
    return m_replies.at(static_cast<std::size_t>(n)).setAside;
}

std::int64_t ServerTimeEstimate::uncertainty() const {
    return std::max(m_offset - m_proven.lo, m_proven.hi - m_offset);
}

std::int64_t ServerTimeEstimate::pathBound() const {
    std::int64_t shortest = INT64_MAX;
    for (const Reply& r : m_replies) {
        if (!r.setAside) {
            shortest = std::min(shortest, roundTrip(r.timing));
        }
    }
    // Half the shortest kept round trip, plus half of Second halved MaxQueries times; with no kept
    // reply, only that last term.
    return (shortest == INT64_MAX ? 0 : shortest / 2) + (Second >> MaxQueries) / 2;
}

std::int64_t ServerTimeEstimate::typicalLead() const {
    if (m_replies.empty()) {
        return 0;
    }
    std::vector<std::int64_t> leads;
    for (const Reply& r : m_replies) {
        leads.push_back(stampedAt(r.timing) - r.timing.startedAt);
    }
    return median(leads);
}

// Moves to server time, rounds up to a whole server second, then moves back, so that by the
// current offset the instant `lead` after the start falls on a second.
std::int64_t ServerTimeEstimate::nextStart(std::int64_t earliest, std::int64_t lead) const {
    const std::int64_t serverAt = earliest + lead + m_offset;
    return ceilToSecond(serverAt) - m_offset - lead;
}

bool ServerTimeEstimate::wantsAnother(int planned) const {
    if (replies() >= MaxQueries) {
        return false;
    }
    if (kept() < planned) {
        return true;
    }
    // Once the planned replies are kept, more are wanted only while the uncertainty exceeds what
    // the shortest path can explain.
    return planned > 1 && uncertainty() > pathBound();
}

double ServerTimeEstimate::weight(const Reply& r, double x) {
    // The share of the uneven delays d in [-blur, blur] for which the reply
    // holds x: its second, moved by d, contains x.
    const double from = x - static_cast<double>(r.low + Second);
    const double to = x - static_cast<double>(r.low);
    // With no blur, the weight is 1 exactly when x lies in [low, low + Second].
    if (r.blur == 0) {
        return from <= 0 && to >= 0 ? 1.0 : 0.0;
    }
    const double b = static_cast<double>(r.blur);
    // Example: blur 100 and x - low = 50 give to = 50, from far below -100, and an overlap of 150,
    // so the weight is 150/200 = 0.75.
    const double overlap = std::min(to, b) - std::max(from, -b);
    return overlap <= 0 ? 0.0 : overlap / (2 * b);
}

void ServerTimeEstimate::settle() {
    std::vector<std::int64_t> trips;
    for (const Reply& r : m_replies) {
        trips.push_back(roundTrip(r.timing));
    }
    const std::int64_t shortest = *std::min_element(trips.begin(), trips.end());
    // A typical extra delay, half the distance from the shortest to the median trip, which is
    // added to every reply's blur.
    const std::int64_t spread = (median(trips) - shortest) / 2;
    for (Reply& r : m_replies) {
        const std::int64_t trip = roundTrip(r.timing);
        r.low = r.timing.replySecond - stampedAt(r.timing);
        // A blur never exceeds half the reply's own trip, so a reply is never widened past what
        // its timing allows.
        r.blur = std::min(trip / 2, (trip - shortest) / 2 + spread);
        r.setAside = false;
    }
    // settle cleared every setAside above, so each pass judges all replies afresh; one reply is
    // set aside per pass until the kept ones meet.
    for (;;) {
        Interval in{INT64_MIN, INT64_MAX};
        for (const Reply& r : m_replies) {
            if (!r.setAside) {
                const Interval b = blurred(r);
                in.lo = std::max(in.lo, b.lo);
                in.hi = std::min(in.hi, b.hi);
            }
        }
        if (in.lo <= in.hi) {
            estimate(in);
            return;
        }
        setAsideOne();
    }
}

void ServerTimeEstimate::setAsideOne() {
    // In one dimension an empty intersection always has two members that do
    // not meet, so some reply contradicts another.
    Reply* worst = nullptr;
    int worstCount = 0;
    for (Reply& r : m_replies) {
        if (r.setAside) {
            continue;
        }
        int count = 0;
        for (const Reply& other : m_replies) {
            count += !other.setAside && disjoint(blurred(r), blurred(other)) ? 1 : 0;
        }
        // The reply that misses the most others is set aside; ties go to the longer round trip,
        // whose timing is the least exact.
        if (count > worstCount ||
            (count == worstCount && count > 0 && roundTrip(r.timing) > roundTrip(worst->timing))) {
            worst = &r;
            worstCount = count;
        }
    }
    worst->setAside = true;
}

void ServerTimeEstimate::estimate(const Interval& in) {
    m_proven = {INT64_MIN, INT64_MAX};
    for (const Reply& r : m_replies) {
        if (!r.setAside) {
            const Interval p = provenInterval(r.timing);
            m_proven.lo = std::max(m_proven.lo, p.lo);
            m_proven.hi = std::min(m_proven.hi, p.hi);
        }
    }
    // The middle stands when no kept reply is blurred or the interval is at most 1 wide.
    m_offset = in.lo + (in.hi - in.lo) / 2;
    const bool blurredAny = std::any_of(m_replies.begin(), m_replies.end(),
                                        [](const Reply& r) { return !r.setAside && r.blur > 0; });
    const std::int64_t width = in.hi - in.lo;
    if (!blurredAny || width <= 1) {
        return; // all allowed alike: the middle
    }
    // The median of what the replies allow together, weighed cell by cell.
    const std::int64_t cells = std::min(Cells, width);
    const double step = static_cast<double>(width) / static_cast<double>(cells);
    std::vector<double> weights(static_cast<std::size_t>(cells));
    double total = 0;
    for (std::int64_t c = 0; c < cells; ++c) {
        const double x = static_cast<double>(in.lo) + (static_cast<double>(c) + 0.5) * step;
        // Multiplying the weights means a cell that any kept reply rules out weighs nothing.
        double w = 1;
        for (const Reply& r : m_replies) {
            if (!r.setAside) {
                w *= weight(r, x);
            }
        }
        weights[static_cast<std::size_t>(c)] = w;
        total += w;
    }
    // If every cell weighs zero, the middle stays.
    if (total <= 0) {
        return;
    }
    double sum = 0;
    for (std::int64_t c = 0; c < cells; ++c) {
        sum += weights[static_cast<std::size_t>(c)];
        // The first cell whose running sum reaches half the total gives the offset, taken at its
        // centre.
        if (sum >= total / 2) {
            m_offset = in.lo + static_cast<std::int64_t>((static_cast<double>(c) + 0.5) * step);
            return;
        }
    }
}

} // namespace horavane
