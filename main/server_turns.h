#pragma once

#include "platform/clock/monotonic_clock.h"

#include <chrono>
#include <map>
#include <string>

namespace horavane {

// NIST asks every client to query a server at most once every 4 seconds.
// The turns are kept per server (by host name, letters in lower case) in
// two places: in this copy's memory, and in a stamp per server in the
// user's runtime folder, so every copy of the program (a window, a script
// looping on --query) keeps the same rule. A stamp holds the moment on the
// machine's monotonic clock at which the server's next turn comes; it is
// moved forward as a query starts and again as it ends, under a lock, so
// two copies never start within a turn of each other and a copy never
// starts within a turn of another's end.
class ServerTurns {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // `folder` empty: this copy's memory only.
    ServerTurns(MonotonicClock& monotonic, std::chrono::milliseconds turn, std::string folder);

    // The user's runtime folder, where the stamps of every copy meet.
    static std::string DefaultFolder();

    // Takes the server's turn when it has come: records the query's start
    // for every copy and returns the present moment. Otherwise takes
    // nothing and returns the moment the turn comes; ask again then.
    TimePoint claim(const std::string& host);
    // The query to `host` ended now: the next turn comes a turn from now.
    void ended(const std::string& host);

    // Why the last stamp could not be read or written ("" when it could):
    // this copy then keeps the turn in its memory alone.
    const std::string& problem() const { return m_problem; }
    // The stamp's path for a server.
    std::string stampPath(const std::string& host) const;

private:
    static std::string key(const std::string& host);
    // Moves the server's next turn to at least `next` (in memory and the
    // stamp) and returns it; with `onlyIfFree`, only when the turn has come,
    // otherwise returns the turn without moving it.
    TimePoint record(const std::string& host, TimePoint next, bool onlyIfFree);

    MonotonicClock& m_monotonic;
    std::chrono::milliseconds m_turn;
    std::string m_folder;
    std::map<std::string, TimePoint> m_next;
    std::string m_problem;
};

} // namespace horavane
