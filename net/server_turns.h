#pragma once

#include "platform/clock/monotonic_clock.h"
#include "platform/net/host_address.h"
#include "platform/wait_end.h"

#include <chrono>
#include <functional>
#include <map>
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
class ServerTurns {
public:
    using Moment = std::chrono::steady_clock::time_point;
    // Waits in the event loop until `moment` on the turns' clock, saying how
    // the wait ended.
    using Wait = std::function<WaitEnd(Moment moment)>;

    ServerTurns(MonotonicClock& clock, std::chrono::milliseconds interval);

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
    // Waits until that moment (at once when it has passed).
    WaitEnd WaitForName(const std::string& host);
    WaitEnd WaitForAddress(const HostAddress& address);

    // A query to these names, which tried these addresses, ended now: the
    // next turn of each is one interval away.
    void Ended(const std::vector<std::string>& hosts, const std::vector<HostAddress>& tried);

private:
    static std::string NameKey(const std::string& host);
    Moment turnAfter(const std::map<std::string, Moment>& ended, const std::string& key) const;
    WaitEnd waitUntil(Moment moment);

    MonotonicClock& m_clock;
    std::chrono::milliseconds m_interval;
    Wait m_wait;
    std::map<std::string, Moment> m_names;
    std::map<std::string, Moment> m_addresses;
};

} // namespace horavane
