#pragma once

#include "platform/net/socket_base.h"
#include "platform/wait_end.h"

#include <string>

namespace horavane {

// One daytime (RFC 867) query: connect, take the reply the server sends,
// close. The reply is returned byte for byte, up to the line feed that ends
// it (net/reply_end.h); interpreting it is the caller's.
class TDaytimeClient : public TSocketBase {
    Q_OBJECT

public:
    // Port 13, TimeOut 500 ms.
    explicit TDaytimeClient(HostResolver& resolver, QObject* parent = nullptr);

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
    void resolveWithOneCorrection();
    void connectToServer();
    // Collects the reply until a line feed ends its text or the server
    // closes, within the time-out and MaxReplyBytes.
    std::string readReply();
    void closeAfterReading();
};

} // namespace horavane
