#pragma once

#include "platform/clock/monotonic_clock.h"
#include "platform/net/socket_base.h"
#include "platform/wait_end.h"

#include <chrono>
#include <string>

namespace horavane {

// One daytime (RFC 867) query: connect, take the reply the server sends,
// close. The reply is returned byte for byte, up to the line feed that ends
// it (net/reply_end.h); interpreting it is the caller's.
class TDaytimeClient : public TSocketBase {
    Q_OBJECT

public:
    // Port 13, TimeOut 500 ms. The query's moments are read from
    // `monotonic`, the machine's monotonic clock when none is given.
    explicit TDaytimeClient(HostResolver& resolver, QObject* parent = nullptr);
    TDaytimeClient(HostResolver& resolver, MonotonicClock& monotonic, QObject* parent = nullptr);

    // When the last query's connection completed and when the first bytes of
    // its reply arrived. The server wrote its reply between the two; both
    // are valid after a query that returned a reply.
    std::chrono::steady_clock::time_point ConnectedAt() const { return m_connectedAt; }
    std::chrono::steady_clock::time_point ReplyArrivedAt() const { return m_replyArrivedAt; }

    // Resolves Host (asking OnInvalidHost once for another when it does not
    // resolve), connects to Port, waits for the reply and closes the
    // connection. The event loop runs during every wait. Every failure is
    // raised; the client is ready for the next query afterwards.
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
    // Collects the reply until a line feed ends its text or the server
    // closes, within the time-out and MaxReplyBytes.
    std::string readReply();
    void closeAfterReading();

    SteadyClock m_steady;
    MonotonicClock& m_monotonic;
    std::chrono::steady_clock::time_point m_connectedAt;
    std::chrono::steady_clock::time_point m_replyArrivedAt;
};

} // namespace horavane
