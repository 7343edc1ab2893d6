#pragma once

#include "platform/clock/monotonic_clock.h"
#include "platform/net/host_address.h"
#include "platform/net/kernel_moments.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace horavane {

class ConnectAttempt;
class HostResolver;

// An asynchronous TCP socket driven by the event loop, for IPv4 and IPv6
// alike, with the properties, flags, events and one-shot timer the daytime
// client is built from. Everything runs on the UI thread: socket
// notifications, lookup answers and the timer take effect only while a wait
// runs the event loop.
class TSocketBase : public QObject {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(QObject* sender)>;
    using THandlerEvent = std::function<void(bool& handled)>;
    using TOnStatus = std::function<void(QObject* sender, const std::string& status)>;

    // Opens the first socket; raises ESockError
    // "Initializaton of windows sockets failed" when it cannot.
    explicit TSocketBase(HostResolver& resolver, QObject* parent = nullptr);
    // Closes the socket without events.
    ~TSocketBase() override;

    // Published properties: plain values, setting one has no other effect.
    std::string Host;
    std::int32_t Port = 0;
    std::int32_t TimeOut = 0; // milliseconds; 0: no limit
    std::int32_t ReportLevel = 0;

    TNotifyEvent OnConnect;
    TNotifyEvent OnDisconnect;
    // Raised by no query of the daytime client; kept so the window can wire
    // its handler as the component's users always have.
    TNotifyEvent OnConnectionFailed;
    TNotifyEvent OnHostResolved;
    THandlerEvent OnInvalidHost;
    TOnStatus OnStatus;

    bool IsConnected() const { return m_isConnected; }
    bool CancelRequested() const { return m_cancelRequested; }
    // The addresses of the last resolve, in the order to try them; empty
    // when the host did not resolve.
    const std::vector<HostAddress>& RemoteAddresses() const { return m_remoteAddresses; }
    // The address the last connection was made to.
    const HostAddress& ConnectedAddress() const { return m_connectedAddress; }
    const std::string& Status() const { return m_status; }

    // When the last connection was made and when the first bytes on it
    // arrived, as the kernel saw them where the moment clock is the
    // kernel's, else as the program noticed them (see kernel_moments.h).
    // The server wrote its reply between the two; both are valid after a
    // query that returned a reply, and neither moves however late the event
    // loop gets to the socket.
    std::chrono::steady_clock::time_point ConnectedAt() const { return m_connectedAt; }
    std::chrono::steady_clock::time_point ReplyArrivedAt() const { return m_arrivedAt; }
    // The clock those moments are on; the machine's monotonic clock unless
    // another is given (it must outlive the component).
    void setMomentClock(MonotonicClock& clock) { m_momentClock = &clock; }

    // Closes the socket (raising OnDisconnect) and opens a fresh one.
    virtual void Disconnect();
    void Abort();
    void Cancel();

    // The machine's own address, IPv4 or global IPv6; "127.0.0.1" means no
    // network.
    std::string GetLocalIP() const;

    // Frees the component. While a query waits, the request cancels it and
    // the component is freed once the query has returned to its caller, so
    // nothing of the query's state is used after it is gone. The caller must
    // not use the pointer afterwards either way.
    void Release();

    // Limit for the waits that TimeOut 0 leaves without one (connect and
    // reply), in milliseconds.
    void setUnlimitedWaitCeiling(int ms) { m_unlimitedCeilingMs = ms; }
    int unlimitedWaitCeiling() const { return m_unlimitedCeilingMs; }

protected:
    enum class Phase { Idle, Resolving, Connecting, Reading };

    // Marks a query as running for its lifetime; at its end the component is
    // idle again and a release requested meanwhile is carried out.
    class QueryScope {
    public:
        explicit QueryScope(TSocketBase& socket);
        ~QueryScope();
        QueryScope(const QueryScope&) = delete;
        QueryScope& operator=(const QueryScope&) = delete;

    private:
        TSocketBase& m_socket;
    };

    void StatusMessage(std::uint8_t level, const std::string& text);
    void ResolveRemoteHost();
    void TimerOn();
    void TimerOff();
    bool DataAvailable() const;
    std::string Read(std::uint16_t count);
    void RequestCloseSocket();
    void ErrorManager(int ignore);

    // Starts an asynchronous connect to one address, beside those still
    // pending; its end arrives as a notification while a wait runs the event
    // loop. The first to connect becomes the socket (IsConnected, OnConnect)
    // and the others are closed; one that fails is counted in
    // m_connectError and m_failedAddress.
    void StartConnect(const HostAddress& address, std::uint16_t port);
    // Connects started and not yet ended.
    int PendingConnects() const { return static_cast<int>(m_attempts.size()); }
    // The address of the latest of them; none when none is pending.
    HostAddress LatestPendingAddress() const;
    // Closes every pending connect without an event.
    void AbandonConnects();
    // Starts the one-shot timer with an explicit limit (TimerOn uses TimeOut).
    void StartTimer(int ms);
    // Runs the event loop, blocking between events, until done() is true.
    void WaitUntil(const std::function<bool()>& done);
    // Closes and replaces the socket without any event or status text.
    void ReplaceSocketQuietly();
    // Release() was called: the component is being freed.
    bool Releasing() const { return m_destroying; }

    // What the running query is doing; Idle between queries.
    Phase m_phase = Phase::Idle;
    bool m_connectCompleted = false; // a connect succeeded: the socket is connected
    int m_connectError = 0;          // the WinSock error of the last connect that failed
    HostAddress m_failedAddress;     // the address of that connect
    bool m_closedByPeer = false;     // the server closed before data was taken
    int m_closeError = 0;            // WinSock error that came with that close
    bool m_timeoutExpired = false;
    bool m_cancelRequested = false;
    bool m_lastNotificationOk = false;
    bool m_releaseRequested = false;
    bool m_lastQueryAbandoned = false;

private:
    void TimerFired();
    void OpenSocket();
    // A failed close goes to ErrorManager, unless told otherwise.
    void CloseSocket(bool reportFailure = true);
    void ConnectEnded(ConnectAttempt& attempt, int winsockError);
    void AdoptSocket(int fd);
    void ReadNotification();
    // Takes the arrival of the connection's first data, once, as soon as the
    // program learns of it: in the notification, or in the read that comes
    // first.
    void NoteArrival();

    HostResolver& m_resolver;
    int m_fd = -1;
    int m_fdFamily = 0; // the address family of m_fd
    // The connect the idle socket was lent to; m_readNotifier still belongs
    // to that socket.
    ConnectAttempt* m_lentTo = nullptr;
    std::vector<HostAddress> m_lookupAddresses;
    QSocketNotifier* m_readNotifier = nullptr;
    std::vector<ConnectAttempt*> m_attempts;
    QTimer m_timer;
    int m_lookupId = -1;
    int m_lookupGeneration = 0;
    int m_unlimitedCeilingMs = 60000;
    int m_lastError = 0;
    bool m_isConnected = false;
    bool m_lookupDone = false;
    bool m_destroying = false;
    std::vector<HostAddress> m_remoteAddresses;
    HostAddress m_connectedAddress;
    std::string m_status;
    SteadyClock m_steady;
    MonotonicClock* m_momentClock = &m_steady;
    ClockPair m_pairAtStart; // the real and monotonic clocks as the connect began
    std::chrono::steady_clock::time_point m_connectedAt;
    std::chrono::steady_clock::time_point m_arrivedAt;
    bool m_arrivalNoted = false;
};

} // namespace horavane
