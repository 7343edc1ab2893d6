#pragma once

#include "platform/net/host_address.h"

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>

class QSocketNotifier;

namespace horavane {

// One non-blocking TCP connect to one address, on a socket of its own. Its
// end, connected or failed, arrives once through the event loop: `ended`
// with 0 or the WinSock error number. Several run side by side when a host
// has several addresses; the first to connect hands its socket over and the
// others are closed.
class ConnectAttempt : public QObject {
    Q_OBJECT

public:
    using Ended = std::function<void(ConnectAttempt& attempt, int winsockError)>;

    // Connects on `socket` when one is given (an unconnected TCP socket of the
    // address's family, non-blocking, which the attempt then owns), else on a
    // socket of its own.
    ConnectAttempt(const HostAddress& address, std::uint16_t port, Ended ended, int socket = -1,
                   QObject* parent = nullptr);
    // Closes the socket, unless it was taken; `ended` is not called.
    ~ConnectAttempt() override;
    ConnectAttempt(const ConnectAttempt&) = delete;
    ConnectAttempt& operator=(const ConnectAttempt&) = delete;

    const HostAddress& address() const { return m_address; }
    // The monotonic clock read just before connect() was called: nothing
    // the server sends can be stamped before it.
    std::chrono::steady_clock::time_point startedAt() const { return m_startedAt; }
    // Hands the connected socket over: the attempt no longer owns it.
    int takeSocket();
    // Closes the socket now and forgets the attempt's end; safe from inside
    // `ended`. The object itself is freed later.
    void close();

private:
    void finish(int winsockError);
    void writable();

    HostAddress m_address;
    Ended m_ended;
    std::chrono::steady_clock::time_point m_startedAt;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace horavane
