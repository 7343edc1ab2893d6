#include "net/daytime_client.h"

#include "net/query_log.h"
#include "net/reply_end.h"
#include "net/server_turns.h"
#include "platform/errors.h"
#include "platform/int_text.h"
#include "platform/log.h"
#include "platform/net/socket_errors.h"

#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <limits>
#include <netinet/in.h>

namespace horavane {

TDaytimeClient::TDaytimeClient(HostResolver& resolver, QObject* parent)
    : TSocketBase(resolver, parent) {
    Port = 13;
    TimeOut = 500;
}

TDaytimeClient::TDaytimeClient(HostResolver& resolver, MonotonicClock& monotonic, QObject* parent)
    : TSocketBase(resolver, parent) {
    setMomentClock(monotonic);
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
    m_askedNames.clear();
    m_triedAddresses.clear();
    // The next query to these servers counts from the end of this one,
    // however it ends; a client released meanwhile records nothing.
    const auto recordEnd = qScopeGuard([this] {
        if (m_turns != nullptr && !Releasing()) {
            m_turns->Ended(m_askedNames, m_triedAddresses);
        }
    });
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
    // The address connected to, else the one tried last.
    if (ConnectedAddress().family() != 0) {
        record.address = ConnectedAddress().text();
    } else if (!m_triedAddresses.empty()) {
        record.address = m_triedAddresses.back().text();
    }
    if (replied) {
        record.roundTripMicros =
            std::chrono::duration_cast<std::chrono::microseconds>(ReplyArrivedAt() - ConnectedAt())
                .count();
    }
    record.outcome = outcome;
    LogQuery(record);
}

void TDaytimeClient::resolveWithOneCorrection() {
    int retries = 0;
    for (;;) {
        m_askedNames.push_back(Host);
        try {
            ResolveRemoteHost();
        } catch (const ESockError& e) {
            if (e.message() == "Host Lookup Timed Out" || e.message() == "Host Lookup Canceled") {
                throw;
            }
            // Any other lookup failure counts as a host that did not resolve.
        }
        if (!RemoteAddresses().empty()) {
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

std::string TDaytimeClient::naming(const std::string& message, const HostAddress& address) {
    const std::string text = address.text();
    return text.empty() ? message : message + " (" + text + ")";
}

void TDaytimeClient::connectToServer() {
    m_phase = Phase::Connecting;
    const std::vector<HostAddress> addresses = RemoteAddresses();
    if (addresses.empty()) {
        throw ESockError("Null Remote Address");
    }
    const auto port = static_cast<std::uint16_t>(Port & 0xFFFF);
    // The first address's turn comes before anything starts: waiting for it
    // is no part of the time-out.
    if (m_turns != nullptr &&
        (m_turns->WaitForAddress(addresses.front()) != WaitEnd::Done || m_cancelRequested)) {
        Cancel();
        throw ESockError("Connection Canceled");
    }
    StatusMessage(8, "Connecting");

    m_lastNotificationOk = false;
    m_timeoutExpired = false;
    TimerOn();
    if (TimeOut == 0) {
        StartTimer(unlimitedWaitCeiling());
    }
    bool connected = false;
    // However this step ends, the timer stops, and connects that failed or
    // were abandoned leave nothing behind that could still complete later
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

    // The next address joins when the connects so far have not succeeded
    // after the delay, or at once when they have all failed; never before its
    // own turn, and never after the time-out.
    QTimer nextDue;
    nextDue.setSingleShot(true);
    nextDue.setTimerType(Qt::PreciseTimer);
    bool due = false;
    bool waitingForTurn = false;
    connect(&nextDue, &QTimer::timeout, this, [&due] { due = true; });
    std::size_t next = 0;
    const auto startNext = [&] {
        const HostAddress& address = addresses[next++];
        nextDue.stop();
        due = false;
        waitingForTurn = false;
        m_triedAddresses.push_back(address);
        StartConnect(address, port);
        if (next < addresses.size()) {
            nextDue.start(NextAddressDelayMs);
        }
    };
    startNext();
    for (;;) {
        WaitUntil([&] {
            return m_connectCompleted || m_timeoutExpired || m_cancelRequested || due ||
                   (PendingConnects() == 0 && !waitingForTurn);
        });
        if (m_connectCompleted) {
            connected = true;
            return;
        }
        if (m_timeoutExpired) {
            if (PendingConnects() == 0 && m_connectError != 0) {
                // Nothing was left to time out: the last failure stands.
                throw ESockError(naming(SocketErrorStr(m_connectError), m_failedAddress));
            }
            // The connects still pending failed together; the latest of
            // them is the one named.
            throw Exception(naming("Connection Timed out", LatestPendingAddress()));
        }
        if (m_cancelRequested) {
            throw ESockError("Connection Canceled");
        }
        if (next < addresses.size() && (due || PendingConnects() == 0)) {
            // The address's turn is taken, in its stamp, before the connect:
            // another copy asking it meanwhile waits for the next.
            const auto turn = m_turns != nullptr ? m_turns->TakeAddressTurn(addresses[next])
                                                 : ServerTurns::Moment{};
            const auto now = m_turns != nullptr ? m_turns->clock().now() : ServerTurns::Moment{};
            if (turn > now) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(turn - now).count();
                due = false;
                waitingForTurn = true;
                nextDue.start(
                    static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max())));
                continue;
            }
            startNext();
            continue;
        }
        if (PendingConnects() == 0) {
            // Every address tried, and every connect failed.
            throw ESockError(naming(SocketErrorStr(m_connectError), m_failedAddress));
        }
        due = false;
    }
}

std::string TDaytimeClient::readReply() {
    m_phase = Phase::Reading;
    std::string reply;
    try {
        // One limit for the whole reply, however many pieces it comes in: a
        // reply the time-out cuts short is no reply.
        StartTimer(TimeOut > 0 ? TimeOut : unlimitedWaitCeiling());
        for (;;) {
            if (DataAvailable()) {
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
                    throw ESockError(naming(SocketErrorStr(m_closeError), ConnectedAddress()));
                }
                if (reply.empty()) {
                    throw ESockError(naming("Connection closed by the server without a reply",
                                            ConnectedAddress()));
                }
                break; // the server's close ends a reply without a line feed
            }
            if (m_timeoutExpired) {
                throw Exception(naming("Connection Timed out", ConnectedAddress()));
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
