#pragma once

#include "platform/clock/monotonic_clock.h"
#include "platform/net/socket_base.h"
#include "platform/wait_end.h"

#include <chrono>
#include <string>
#include <vector>

namespace horavane {

class ServerTurns;

// One daytime (RFC 867) query: connect, take the reply the server sends,
// close. The reply is returned byte for byte, up to the line feed that ends
// it (net/reply_end.h); interpreting it is the caller's.
class TDaytimeClient : public TSocketBase {
    Q_OBJECT

public:
    // Port 13, TimeOut 500 ms. The query's moments (ConnectedAt,
    // ReplyArrivedAt) are on `monotonic`, the machine's monotonic clock when
    // none is given.
    explicit TDaytimeClient(HostResolver& resolver, QObject* parent = nullptr);
    TDaytimeClient(HostResolver& resolver, MonotonicClock& monotonic, QObject* parent = nullptr);

    // When a host has several addresses, a connect that has not completed
    // after this long is joined by one to the next address (RFC 8305).
    static constexpr int NextAddressDelayMs = 250;

    // The turns of the servers it asks: before it connects to an address it
    // waits for that address's turn, and every query's end is recorded
    // there. None by default: no turn is kept.
    void setServerTurns(ServerTurns* turns) { m_turns = turns; }

    // Resolves Host (asking OnInvalidHost once for another when it does not
    // resolve), connects to Port, waits for the reply and closes the
    // connection. The event loop runs during every wait. The addresses of
    // the host are tried in the order the resolver gave them, all within
    // TimeOut: one that has not connected after NextAddressDelayMs is joined
    // by the next, and the first to connect is the one asked. Every failure
    // is raised, naming the address that failed last once there is one; the
    // client is ready for the next query afterwards.
    std::string GetTimeStr();

    // The same query as a wait that says how it ended: Done with the reply
    // in `reply`; Abandoned when it was cancelled from outside (a shut-down,
    // or the client released) before it ended. Every failure is raised as
    // GetTimeStr raises it.
    WaitEnd FetchTime(std::string& reply);

private:
    // One line in the log for the query that just ended.
    void logQuery(const std::string& outcome, bool replied) const;
    void resolveWithOneCorrection();
    void connectToServer();
    // The message with the address it concerns: "10061:Connection refused
    // (2001:db8::1)".
    static std::string naming(const std::string& message, const HostAddress& address);
    // Collects the reply until a line feed ends its text or the server
    // closes, within the time-out and MaxReplyBytes.
    std::string readReply();
    void closeAfterReading();

    ServerTurns* m_turns = nullptr;
    // What the running query asked: the names it looked up, the addresses it
    // tried; its end is recorded for them.
    std::vector<std::string> m_askedNames;
    std::vector<HostAddress> m_triedAddresses;
};

} // namespace horavane
