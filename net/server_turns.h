#pragma once

#include "platform/clock/monotonic_clock.h"
#include "platform/net/host_address.h"
#include "platform/wait_end.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace horavane {

// The least time between two queries to one server (NIST's 4 s), for both
// ways a query names its server: the host name as typed, and each address
// it tries. Two names of one machine, or two addresses of one name, never
// reach one server inside the interval. The one place that knows when a
// server was last asked: the window waits for a name's turn before a query,
// the daytime client for an address's turn before it connects, and the
// client records the end of each query here.
//
// The turns hold for every copy of the program (a window, a script looping
// on --query): given a folder (the user's runtime folder), each name and
// address has a stamp there ("horavane-turn-<name>",
// "horavane-address-turn-<address>"), holding the moment on the machine's
// monotonic clock at which its next turn comes. A copy that
// takes a turn moves the stamp a turn ahead at once, under a lock, so two
// copies never start within the interval of each other; the end of a query
// moves it a turn past the end.
class ServerTurns {
public:
    using Moment = std::chrono::steady_clock::time_point;
    // Waits in the event loop until `moment` on the turns' clock, saying how
    // the wait ended.
    using Wait = std::function<WaitEnd(Moment moment)>;

    // `folder` empty: the turns of this copy alone.
    ServerTurns(MonotonicClock& clock, std::chrono::milliseconds interval, std::string folder = {});

    // The user's runtime folder, where the stamps of every copy meet ("" when
    // there is none).
    static std::string DefaultFolder();

    MonotonicClock& clock() { return m_clock; }
    std::chrono::milliseconds interval() const { return m_interval; }

    // How a wait for a turn runs: the window's counts down in the status
    // bar. Without one, a plain wait in the event loop.
    void setWait(Wait wait) { m_wait = std::move(wait); }

    // When the next query to the server may start: now or earlier when it
    // has not been asked within the interval. Names count without regard to
    // case or the brackets around an IPv6 address.
    Moment NameTurn(const std::string& host) const;
    Moment AddressTurn(const HostAddress& address) const;
    // Waits until that moment (at once when it has passed) and takes the
    // turn for every copy. Refused when other copies kept taking it. A stamp
    // another program holds locked is waited for one turn at most; then it
    // raises Exception (TurnNotKept) saying so.
    WaitEnd WaitForName(const std::string& host);
    WaitEnd WaitForAddress(const HostAddress& address);
    // Takes an address's turn without waiting when it has come, and returns
    // now; otherwise returns when to ask again. Taken before the program
    // connects to the address, so no other copy connects to it meanwhile.
    Moment TakeAddressTurn(const HostAddress& address);

    // A stamp that cannot be used (a folder that cannot be written, a stamp
    // that is no plain file or has another name) stops the query: taking a
    // turn raises Exception (TurnNotKept). Without it the turns are then this
    // copy's alone, and problem() says why.
    void requireStamps(bool required) { m_stampsRequired = required; }
    // "The 4-second turn of the server cannot be kept: <problem>".
    static std::string TurnNotKept(const std::string& problem);
    // How often a stamp another program holds locked is asked for again.
    static constexpr std::chrono::milliseconds LockRetry{100};

    // A query to these names, which tried these addresses, ended now: the
    // next turn of each is one interval away.
    void Ended(const std::vector<std::string>& hosts, const std::vector<HostAddress>& tried);

    // Why the last stamp could not be read or written ("" when it could):
    // this copy then keeps the turns in its memory alone.
    const std::string& problem() const { return m_problem; }
    // The stamp of a name, and of an address, in the folder.
    std::string stampPath(const std::string& host) const;
    std::string stampPath(const HostAddress& address) const;

private:
    // Names and addresses have stamps of their own: a query takes the
    // turn of its name and then of its address, and "127.0.0.1" may be both.
    static constexpr const char* NamePrefix = "horavane-turn-";
    static constexpr const char* AddressPrefix = "horavane-address-turn-";
    std::string pathFor(const char* prefix, const std::string& key) const;
    const char* prefixOf(const std::map<std::string, Moment>& ended) const;
    static std::string NameKey(const std::string& host);
    Moment turnAfter(const std::map<std::string, Moment>& ended, const std::string& key) const;
    // The later of this copy's turn and the stamp's.
    Moment turnOf(const std::map<std::string, Moment>& ended, const std::string& key) const;
    // Takes the turn when it has come by `waited` (or now): moves the stamp
    // a turn ahead and returns the present. Otherwise returns the turn.
    // None when another program holds the stamp locked.
    std::optional<Moment> claim(const std::map<std::string, Moment>& ended, const std::string& key,
                                Moment waited);
    // The same, raising TurnNotKept where stamps are required and cannot be
    // kept.
    std::optional<Moment> claimOrRefuse(const std::map<std::string, Moment>& ended,
                                        const std::string& key, Moment waited);
    // Whether a stamp's moment can be another copy's turn.
    bool believable(std::int64_t stampUs, Moment now) const;
    WaitEnd waitForTurn(const std::map<std::string, Moment>& ended, const std::string& key);
    // Moves the stamp to at least `next`.
    void stampAtLeast(const char* prefix, const std::string& key, Moment next);
    WaitEnd waitUntil(Moment moment);

    MonotonicClock& m_clock;
    std::chrono::milliseconds m_interval;
    std::string m_folder;
    Wait m_wait;
    std::map<std::string, Moment> m_names;
    std::map<std::string, Moment> m_addresses;
    mutable std::string m_problem;
    std::string m_lockedStamp; // the stamp found locked last
    bool m_stampsRequired = false;
};

} // namespace horavane
