#include "net/daytime_client.h"

#include "net/query_log.h"
#include "net/reply_end.h"
#include "platform/errors.h"
#include "platform/int_text.h"
#include "platform/log.h"
#include "platform/net/socket_errors.h"

#include <QScopeGuard>
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace horavane {

TDaytimeClient::TDaytimeClient(HostResolver& resolver, QObject* parent)
    : TSocketBase(resolver, parent), m_monotonic(m_steady) {
    Port = 13;
    TimeOut = 500;
}

TDaytimeClient::TDaytimeClient(HostResolver& resolver, MonotonicClock& monotonic, QObject* parent)
    : TSocketBase(resolver, parent), m_monotonic(monotonic) {
    Port = 13;
    TimeOut = 500;
}

std::string TDaytimeClient::GetTimeStr() {
    // Checked before anything is touched: a query started from a handler
    // that runs inside another query's wait must leave that one alone.
    if (m_phase != Phase::Idle) {
        throw ESockError("A query is already in progress");
    }
    m_cancelRequested = false;
    if (IsConnected()) {
        throw ESockError("Already connected");
    }
    QueryScope scope(*this);
    resolveWithOneCorrection();
    connectToServer();
    return readReply();
}

WaitEnd TDaytimeClient::FetchTime(std::string& reply) {
    // Cleared first, so a query refused at once (another one runs) reads as
    // the failure it is; a query that runs sets the flag as it ends.
    m_lastQueryAbandoned = false;
    try {
        reply = GetTimeStr();
    } catch (const Exception& e) {
        logQuery(m_lastQueryAbandoned ? std::string("cancelled") : e.message(), false);
        if (m_lastQueryAbandoned) {
            return WaitEnd::Abandoned;
        }
        throw;
    }
    logQuery("a reply of " + std::to_string(reply.size()) + " bytes", true);
    qCDebug(lcQuery).noquote() << "The reply:" << QString::fromStdString(VisibleText(reply));
    return WaitEnd::Done;
}

void TDaytimeClient::logQuery(const std::string& outcome, bool replied) const {
    QueryRecord record;
    // After the query: a host the user corrected is the one that was asked.
    record.host = Host;
    record.port = Port & 0xFFFF;
    if (RemoteAddress() != 0) {
        in_addr address{};
        address.s_addr = RemoteAddress();
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &address, text, sizeof text) != nullptr) {
            record.address = text;
        }
    }
    if (replied) {
        record.roundTripMicros =
            std::chrono::duration_cast<std::chrono::microseconds>(m_replyArrivedAt - m_connectedAt)
                .count();
    }
    record.outcome = outcome;
    LogQuery(record);
}

void TDaytimeClient::resolveWithOneCorrection() {
    int retries = 0;
    for (;;) {
        try {
            ResolveRemoteHost();
        } catch (const ESockError& e) {
            if (e.message() == "Host Lookup Timed Out" || e.message() == "Host Lookup Canceled") {
                throw;
            }
            // Any other lookup failure counts as a host that did not resolve.
        }
        if (RemoteAddress() != 0) {
            return;
        }
        if (retries > 0 || !OnInvalidHost) {
            throw ESockError("Null Remote Address");
        }
        bool handled = false;
        OnInvalidHost(handled);
        if (!handled) {
            throw ESockError("Null Remote Address");
        }
        ++retries;
    }
}

void TDaytimeClient::connectToServer() {
    m_phase = Phase::Connecting;
    StatusMessage(8, "Connecting");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(Port & 0xFFFF));
    address.sin_addr.s_addr = RemoteAddress();

    m_lastNotificationOk = false;
    m_timeoutExpired = false;
    TimerOn();
    if (TimeOut == 0) {
        StartTimer(unlimitedWaitCeiling());
    }
    bool connected = false;
    // However this step ends, the timer stops, and a connect that failed or
    // was abandoned leaves nothing behind that could still complete later
    // and leave the client connected.
    const auto cleanUp = qScopeGuard([this, &connected] {
        TimerOff();
        if (!connected) {
            try {
                ReplaceSocketQuietly();
            } catch (...) {
                // The step's own error is the one to report.
            }
        }
    });
    StartConnect(address);
    WaitUntil([this] { return m_connectCompleted || m_timeoutExpired || m_cancelRequested; });
    if (m_connectCompleted && m_connectError == 0) {
        m_connectedAt = m_monotonic.now();
        connected = true;
        return;
    }
    if (m_connectCompleted) {
        throw ESockError(SocketErrorStr(m_connectError));
    }
    if (m_timeoutExpired) {
        throw Exception("Connection Timed out");
    }
    throw ESockError("Connection Canceled");
}

std::string TDaytimeClient::readReply() {
    m_phase = Phase::Reading;
    std::string reply;
    bool arrived = false;
    try {
        // One limit for the whole reply, however many pieces it comes in: a
        // reply the time-out cuts short is no reply.
        StartTimer(TimeOut > 0 ? TimeOut : unlimitedWaitCeiling());
        for (;;) {
            if (DataAvailable()) {
                if (!arrived) {
                    m_replyArrivedAt = m_monotonic.now();
                    arrived = true;
                }
                // Never more than the limit and one byte: a reply that reaches
                // past it is refused for what it is.
                reply += Read(static_cast<std::uint16_t>(
                    std::min<std::size_t>(MaxReplyBytes + 1 - reply.size(), MaxReplyBytes)));
                if (reply.size() > MaxReplyBytes) {
                    throw ERangeError(TooLongReplyMessage);
                }
                if (const std::size_t length = DaytimeReplyLength(reply)) {
                    reply.resize(length);
                    break;
                }
            }
            if (m_closedByPeer) {
                if (m_closeError != 0) {
                    throw ESockError(SocketErrorStr(m_closeError));
                }
                if (reply.empty()) {
                    throw ESockError("Connection closed by the server without a reply");
                }
                break; // the server's close ends a reply without a line feed
            }
            if (m_timeoutExpired) {
                throw Exception("Connection Timed out");
            }
            if (m_cancelRequested) {
                throw ESockError("Connection Canceled");
            }
            WaitUntil([this] {
                return DataAvailable() || m_closedByPeer || m_timeoutExpired || m_cancelRequested;
            });
        }
        TimerOff();
    } catch (...) {
        TimerOff();
        try {
            closeAfterReading();
        } catch (...) {
            // The query's own error is the one to report.
        }
        throw;
    }
    closeAfterReading();
    return reply;
}

void TDaytimeClient::closeAfterReading() {
    // A connection the server closed was closed with that notification; the
    // client already holds a fresh socket.
    if (!m_closedByPeer) {
        Disconnect();
    }
}

} // namespace horavane
