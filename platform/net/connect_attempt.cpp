#include "platform/net/connect_attempt.h"

#include "platform/net/kernel_moments.h"
#include "platform/net/socket_errors.h"

#include <QSocketNotifier>
#include <cerrno>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace horavane {

ConnectAttempt::ConnectAttempt(const HostAddress& address, std::uint16_t port, Ended ended,
                               int socket, QObject* parent)
    : QObject(parent), m_address(address), m_ended(std::move(ended)) {
    sockaddr_storage to{};
    const socklen_t length = address.toSockaddr(port, to);
    m_fd = socket >= 0 ? socket
                       : ::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int error = m_fd < 0 ? errno : 0;
    if (m_fd >= 0) {
        EnableReceiveStamps(m_fd);
    }
    m_startedAt = std::chrono::steady_clock::now();
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), length) != 0 &&
        errno != EINPROGRESS) {
        error = errno;
    }
    if (error == 0) {
        // Completion, good or bad, shows as the socket turning writable.
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { writable(); });
        return;
    }
    // Failed at once (no route for this family, say): the end still comes
    // from the event loop, as every other end does, so the caller never sees
    // it inside its own call.
    const int winsockError = WinSockErrorFromErrno(error);
    QMetaObject::invokeMethod(
        this, [this, winsockError] { finish(winsockError); }, Qt::QueuedConnection);
}

ConnectAttempt::~ConnectAttempt() {
    m_ended = nullptr;
    close();
}

int ConnectAttempt::takeSocket() {
    if (m_notifier != nullptr) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void ConnectAttempt::close() {
    m_ended = nullptr;
    // The notifier goes quiet before the descriptor is closed; it may be the
    // one whose signal is running, so it is freed later.
    const int fd = takeSocket();
    if (fd >= 0) {
        ::close(fd);
    }
}

void ConnectAttempt::finish(int winsockError) {
    if (!m_ended) {
        return; // closed meanwhile
    }
    // Once only: the callback may close this attempt or take its socket.
    const Ended ended = std::move(m_ended);
    m_ended = nullptr;
    ended(*this, winsockError);
}

void ConnectAttempt::writable() {
    m_notifier->setEnabled(false);
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    // A peer that answers and resets (or closes) at once can be quicker than
    // this notification: the reset then sits in SO_ERROR although the
    // connection was made and its reply waits to be read. Only a connect
    // that received nothing failed.
    int waiting = 0;
    if (error != 0 && ::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting > 0) {
        error = 0;
    }
    finish(error == 0 ? 0 : WinSockErrorFromErrno(error));
}

} // namespace horavane
