#include "platform/net/socket_base.h"

#include "platform/errors.h"
#include "platform/net/connect_attempt.h"
#include "platform/net/host_resolver.h"
#include "platform/net/local_address.h"
#include "platform/net/socket_errors.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace horavane {

TSocketBase::QueryScope::QueryScope(TSocketBase& socket) : m_socket(socket) {
    m_socket.m_phase = Phase::Resolving;
}

TSocketBase::QueryScope::~QueryScope() {
    m_socket.m_phase = Phase::Idle;
    // The time limit cancels through Abort too, but it sets its own flag
    // first: only a cancel from outside abandons the query.
    m_socket.m_lastQueryAbandoned = m_socket.m_cancelRequested && !m_socket.m_timeoutExpired;
    if (m_socket.m_releaseRequested) {
        // The caller of the query still runs on this object's stack frame;
        // free it once control is back in the event loop.
        m_socket.deleteLater();
    }
}

TSocketBase::TSocketBase(HostResolver& resolver, QObject* parent)
    : QObject(parent), m_resolver(resolver) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { TimerFired(); });
    OpenSocket();
    if (m_fd < 0) {
        throw ESockError("Initializaton of windows sockets failed");
    }
}

TSocketBase::~TSocketBase() {
    m_destroying = true;
    Abort();
    if (m_lookupId >= 0) {
        m_resolver.abort(m_lookupId);
    }
    AbandonConnects();
    m_isConnected = false;
    CloseSocket();
}

void TSocketBase::OpenSocket() {
    // The socket between queries. A connect makes sockets of the family of
    // each address it tries, and the one that connects takes this one's
    // place.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_lastError = WinSockErrorFromErrno(errno);
        return;
    }
    // Receive stamps asked for from the start: the kernel turns its stamping
    // on a moment after the first socket asks (and off when the last one
    // closes), so the idle socket keeps it on for every query to come.
    EnableReceiveStamps(fd);
    AdoptSocket(fd);
    m_fdFamily = AF_INET;
}

void TSocketBase::AdoptSocket(int fd) {
    m_fd = fd;
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { ReadNotification(); });
}

void TSocketBase::CloseSocket(bool reportFailure) {
    m_lentTo = nullptr; // a socket lent to a connect is the connect's to close
    // The notifier goes quiet before the descriptor is closed; it may be the
    // very one whose signal is running, so it is freed later.
    if (m_readNotifier != nullptr) {
        m_readNotifier->setEnabled(false);
        m_readNotifier->deleteLater();
        m_readNotifier = nullptr;
    }
    if (m_fd >= 0) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            m_lastError = WinSockErrorFromErrno(errno);
            if (reportFailure && !m_destroying) {
                ErrorManager(WSAEWOULDBLOCK);
            }
        }
    }
}

void TSocketBase::StatusMessage(std::uint8_t level, const std::string& text) {
    if (level > ReportLevel || m_destroying) {
        return;
    }
    m_status = text;
    try {
        if (OnStatus) {
            OnStatus(this, text);
        }
    } catch (...) {
        // A status handler's failure must not end the query.
    }
}

void TSocketBase::ResolveRemoteHost() {
    m_remoteAddresses.clear();
    m_connectedAddress = HostAddress();
    if (Host.empty()) {
        return;
    }
    // A numeric host starts no lookup and raises no event: an IPv4 address
    // as inet_addr reads it (the all-ones address is its failure value, so
    // that one is looked up), an IPv6 address with or without brackets.
    // 0.0.0.0 and :: name no server.
    const in_addr_t numeric = ::inet_addr(Host.c_str());
    std::optional<HostAddress> literal;
    if (numeric != INADDR_NONE) {
        literal = HostAddress::FromIPv4(numeric);
    } else {
        literal = HostAddress::FromIPv6Literal(Host);
    }
    if (literal) {
        if (!literal->isUnspecified()) {
            m_remoteAddresses.push_back(*literal);
        }
        return;
    }
    TimerOn();
    {
        // The timer stops and a lookup still pending is dropped when the
        // wait ends, however it ends.
        const auto stop = qScopeGuard([this] {
            TimerOff();
            if (m_lookupId >= 0) {
                m_resolver.abort(m_lookupId);
                m_lookupId = -1;
                ++m_lookupGeneration;
            }
        });
        m_lookupDone = false;
        const int generation = ++m_lookupGeneration;
        QPointer<TSocketBase> self(this);
        StatusMessage(8, "Resolving host");
        m_lookupId = m_resolver.lookup(
            Host, [self, generation](bool ok, const std::vector<HostAddress>& addresses) {
                if (self.isNull() || generation != self->m_lookupGeneration) {
                    return; // an answer for a lookup nobody waits for any more
                }
                self->m_lookupId = -1;
                self->m_lookupDone = true;
                // Each address once, none that names no server, a bounded
                // number: whatever the resolver said.
                self->m_lookupAddresses.clear();
                for (const HostAddress& a : addresses) {
                    if (self->m_lookupAddresses.size() < HostResolver::MaxAddresses &&
                        !a.isUnspecified() && a.family() != 0 &&
                        std::find(self->m_lookupAddresses.begin(), self->m_lookupAddresses.end(),
                                  a) == self->m_lookupAddresses.end()) {
                        self->m_lookupAddresses.push_back(a);
                    }
                }
                self->m_lastNotificationOk = ok && !self->m_lookupAddresses.empty();
            });
        WaitUntil([this] { return m_lookupDone || m_timeoutExpired || m_cancelRequested; });
    }
    if (m_timeoutExpired) {
        throw ESockError("Host Lookup Timed Out");
    }
    if (m_cancelRequested) {
        throw ESockError("Host Lookup Canceled");
    }
    if (!m_lastNotificationOk) {
        throw ESockError("Host Lookup Failed");
    }
    m_remoteAddresses = m_lookupAddresses;
    if (OnHostResolved) {
        OnHostResolved(this);
    }
}

void TSocketBase::TimerOn() {
    if (TimeOut < 0) {
        throw ERangeError();
    }
    m_timeoutExpired = false;
    if (TimeOut > 0) {
        StartTimer(TimeOut);
    }
}

void TSocketBase::StartTimer(int ms) {
    m_timeoutExpired = false;
    m_timer.start(ms);
    if (!m_timer.isActive()) {
        throw Exception("No Timer");
    }
}

void TSocketBase::TimerOff() {
    m_timer.stop();
}

void TSocketBase::TimerFired() {
    TimerOff();
    m_timeoutExpired = true;
    m_lookupDone = true;
    Abort();
}

void TSocketBase::Abort() {
    Cancel();
}

void TSocketBase::Cancel() {
    m_cancelRequested = true;
}

void TSocketBase::WaitUntil(const std::function<bool()>& done) {
    // Blocks in the event loop between events: the socket notifiers, the
    // lookup answer and the timer all arrive as events, and every other
    // handler of the program keeps running meanwhile.
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void TSocketBase::StartConnect(const HostAddress& address, std::uint16_t port) {
    if (m_attempts.empty()) {
        m_pairAtStart = ReadClockPair();
        m_connectCompleted = false;
        m_connectError = 0;
        m_failedAddress = HostAddress();
        m_closedByPeer = false;
        m_closeError = 0;
    }
    // The idle socket serves the first connect of its family, and keeps its
    // (resting) notifier for when that connect wins: a socket and a notifier
    // less to make per query.
    const bool lend =
        m_attempts.empty() && !m_isConnected && m_fd >= 0 && m_fdFamily == address.family();
    auto* attempt = new ConnectAttempt(
        address, port,
        [this](ConnectAttempt& a, int winsockError) { ConnectEnded(a, winsockError); },
        lend ? m_fd : -1, this);
    if (lend) {
        m_fd = -1;
        m_lentTo = attempt;
    }
    m_attempts.push_back(attempt);
}

HostAddress TSocketBase::LatestPendingAddress() const {
    return m_attempts.empty() ? HostAddress() : m_attempts.back()->address();
}

void TSocketBase::AbandonConnects() {
    for (ConnectAttempt* attempt : m_attempts) {
        attempt->close();
        attempt->deleteLater();
    }
    m_attempts.clear();
}

void TSocketBase::ConnectEnded(ConnectAttempt& attempt, int winsockError) {
    // Read first: the moment this program learnt of the end.
    const auto noticed = m_momentClock->now();
    m_attempts.erase(std::remove(m_attempts.begin(), m_attempts.end(), &attempt), m_attempts.end());
    m_lastNotificationOk = winsockError == 0;
    if (winsockError != 0) {
        m_connectError = winsockError;
        m_failedAddress = attempt.address();
        if (&attempt == m_lentTo) {
            CloseSocket(false); // the notifier of the socket it had
        }
        attempt.close();
        attempt.deleteLater();
        return;
    }
    // The first to connect wins: the others are closed (a late one that
    // connected meanwhile never reads), and this one becomes the socket.
    AbandonConnects();
    const bool lent = &attempt == m_lentTo;
    const int fd = attempt.takeSocket();
    m_connectedAt = m_momentClock->kernelTimeline()
                        ? ConnectionMoment(attempt.startedAt(), HandshakeRoundTrip(fd), noticed)
                        : noticed;
    m_arrivalNoted = false;
    attempt.deleteLater();
    if (lent && m_readNotifier != nullptr) {
        m_fd = fd; // the idle socket, back with its notifier
        m_lentTo = nullptr;
    } else {
        // The unconnected socket it replaces goes without an event; a failure
        // to close that one is nothing the query must hear of.
        CloseSocket(false);
        AdoptSocket(fd);
        m_fdFamily = attempt.address().family();
    }
    m_connectedAddress = attempt.address();
    m_connectCompleted = true;
    m_connectError = 0;
    m_isConnected = true;
    m_readNotifier->setEnabled(true);
    try {
        if (OnConnect && !m_destroying) {
            OnConnect(this);
        }
    } catch (...) {
        // Handlers run from a notification cannot stop the query.
    }
}

void TSocketBase::ReadNotification() {
    if (DataAvailable()) {
        // Data arrived. The notifier is level-triggered, so it rests until
        // the data has been read, instead of firing on every loop pass.
        NoteArrival();
        m_lastNotificationOk = true;
        m_readNotifier->setEnabled(false);
        return;
    }
    char probe = 0;
    const ssize_t n = ::recv(m_fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    // The server closed its side, or the connection broke.
    m_lastNotificationOk = n == 0;
    m_closeError = n == 0 ? 0 : WinSockErrorFromErrno(errno);
    m_closedByPeer = true;
    try {
        RequestCloseSocket();
    } catch (...) {
        // Handlers run from a notification cannot stop the query.
    }
}

void TSocketBase::NoteArrival() {
    if (m_arrivalNoted || !m_isConnected || !DataAvailable()) {
        return;
    }
    const auto noticed = m_momentClock->now();
    m_arrivalNoted = true;
    if (!m_momentClock->kernelTimeline()) {
        m_arrivedAt = noticed;
        return;
    }
    const std::optional<std::int64_t> stamp = FirstByteStamp(m_fd);
    m_arrivedAt = ArrivalMoment(stamp, m_pairAtStart, ReadClockPair(), noticed);
}

bool TSocketBase::DataAvailable() const {
    if (m_fd < 0) {
        return false;
    }
    int waiting = 0;
    return ::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting > 0;
}

std::string TSocketBase::Read(std::uint16_t count) {
    NoteArrival();
    int waiting = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &waiting) != 0) {
        m_lastError = m_fd < 0 ? 10038 : WinSockErrorFromErrno(errno);
        ErrorManager(WSAEWOULDBLOCK);
        return {};
    }
    if (count == 0 && waiting > 65535) {
        throw ERangeError();
    }
    const int wanted = count == 0 ? waiting : std::min<int>(count, waiting);
    std::string data(static_cast<std::size_t>(wanted), '\0');
    const ssize_t n = wanted == 0 ? 0 : ::recv(m_fd, data.data(), data.size(), MSG_DONTWAIT);
    if (n < 0) {
        m_lastError = WinSockErrorFromErrno(errno);
        ErrorManager(WSAEWOULDBLOCK);
        return {};
    }
    data.resize(static_cast<std::size_t>(n));
    if (m_readNotifier != nullptr && m_isConnected) {
        m_readNotifier->setEnabled(true);
    }
    return data;
}

void TSocketBase::Disconnect() {
    RequestCloseSocket();
}

void TSocketBase::RequestCloseSocket() {
    m_isConnected = false;
    if (m_fd < 0) {
        if (!m_destroying) {
            OpenSocket();
        }
        return;
    }
    CloseSocket();
    if (m_destroying) {
        return;
    }
    StatusMessage(4, "Socket closed");
    // A fresh socket first, so a handler may start the next query at once.
    OpenSocket();
    if (OnDisconnect) {
        OnDisconnect(this);
    }
}

void TSocketBase::ReplaceSocketQuietly() {
    AbandonConnects();
    m_isConnected = false;
    CloseSocket();
    if (!m_destroying) {
        OpenSocket();
    }
}

void TSocketBase::ErrorManager(int ignore) {
    const int number = m_lastError;
    if (number != ignore && number > 10000) {
        throw ESockError(SocketErrorStr(number));
    }
}

std::string TSocketBase::GetLocalIP() const {
    return FirstLocalAddress();
}

void TSocketBase::Release() {
    m_destroying = true;
    Abort();
    if (m_phase != Phase::Idle) {
        // The running query returns first; see QueryScope.
        m_releaseRequested = true;
        setParent(nullptr);
        return;
    }
    delete this;
}

} // namespace horavane
