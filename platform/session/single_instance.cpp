#include "platform/session/single_instance.h"

#include "platform/runtime_folder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace horavane {

namespace {

bool addressFor(const QByteArray& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

// Waits until the descriptor is ready for `events` or the deadline passes.
bool ready(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(deadline.remainingTime()));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        return r == 1 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// One later start's request, read as it arrives. It owns the connection.
class SingleInstance::Request : public QObject {
public:
    Request(SingleInstance& owner, int fd) : QObject(&owner), m_fd(fd) {
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
    }
    ~Request() override { close(); }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    void close() {
        if (m_fd >= 0) {
            // Quiet before the descriptor goes, so no notice names a reused
            // number.
            m_notifier->setEnabled(false);
            m_deadline->stop();
            ::close(m_fd);
            m_fd = -1;
        }
    }

    int m_fd;
    QSocketNotifier* m_notifier;
    QTimer* m_deadline;
    QByteArray m_data;
};

SingleInstance::SingleInstance(const QString& name, QString folder) : m_folder(std::move(folder)) {
    if (m_folder.isEmpty()) {
        // $XDG_RUNTIME_DIR, or a private folder Qt makes for this user.
        m_folder = QFile::decodeName(QByteArray::fromStdString(RuntimeFolder()));
    }
    m_socketPath =
        QFile::encodeName(m_folder + QLatin1Char('/') + name + QStringLiteral(".socket"));
    m_lockPath = QFile::encodeName(m_folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() {
    delete m_notifier;
    if (m_listener >= 0) {
        ::close(m_listener);
        ::unlink(m_socketPath.constData());
    }
    // The file stays: removing it would let a copy that has just opened it
    // lock a file no later copy can find.
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
    }
}

SingleInstance::Role SingleInstance::claim() {
    if (m_folder.isEmpty()) {
        m_problem = QStringLiteral("no runtime folder (XDG_RUNTIME_DIR) can be found or made; "
                                   "running without the check for another copy");
        return Role::Alone;
    }
    QDir().mkpath(m_folder);
    const int fd = ::open(m_lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        if (fd >= 0 && error == EWOULDBLOCK) {
            return Role::Later;
        }
        const QByteArray folder = QFile::encodeName(m_folder);
        const QString why =
            ::access(folder.constData(), W_OK | X_OK) != 0
                ? errnoText(errno)
                : QStringLiteral("its lock file cannot be used: %1").arg(errnoText(error));
        m_problem = QStringLiteral("cannot use the runtime folder %1 (%2); running without the "
                                   "check for another copy")
                        .arg(m_folder, why);
        return Role::Alone;
    }
    m_lockFd = fd;
    // Who holds it, for people and tools that look: process, program, host.
    const QByteArray holder = QByteArray::number(static_cast<qint64>(::getpid())) + '\n' +
                              QCoreApplication::applicationName().toUtf8() + '\n' +
                              QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0) {
        (void)!::pwrite(fd, holder.constData(), static_cast<std::size_t>(holder.size()), 0);
    }
    sockaddr_un address{};
    if (!addressFor(m_socketPath, address)) {
        m_problem = QStringLiteral("the runtime folder's path %1 is too long for a socket; later "
                                   "starts cannot reach this copy")
                        .arg(m_folder);
        return Role::First;
    }
    // A socket left by a copy that crashed would refuse the name.
    ::unlink(m_socketPath.constData());
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const mode_t old = ::umask(0077); // this user's copies only
    const bool bound =
        m_listener >= 0 &&
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(m_listener, MaxPendingRequests) == 0;
    const int error = errno;
    ::umask(old);
    if (!bound) {
        if (m_listener >= 0) {
            ::close(m_listener);
            m_listener = -1;
        }
        m_problem = QStringLiteral("cannot listen on %1 (%2); later starts cannot reach this copy")
                        .arg(QFile::decodeName(m_socketPath), errnoText(error));
        return Role::First;
    }
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { acceptAll(); });
    return Role::First;
}

void SingleInstance::acceptAll() {
    for (;;) {
        const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return; // EAGAIN: none left; anything else: the next notice retries
        }
        // Only a copy run by this very user is heard, and only so many at
        // once: each costs a descriptor until it ends.
        ucred credentials{};
        socklen_t length = sizeof credentials;
        const bool sameUser =
            ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
            credentials.uid == ::getuid();
        if (!sameUser || m_pending >= MaxPendingRequests) {
            ::close(peer);
            continue;
        }
        ++m_pending;
        auto* request = new Request(*this, peer);
        connect(request->m_deadline, &QTimer::timeout, request,
                [this, request] { finish(request, false); });
        connect(request->m_notifier, &QSocketNotifier::activated, request, [this, request] {
            char chunk[MaxRequestBytes + 1];
            for (;;) {
                const ssize_t n = ::recv(request->m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    return; // the rest comes with a later notice
                }
                if (n > 0) {
                    request->m_data.append(chunk, n);
                }
                if (n < 0 || request->m_data.size() > MaxRequestBytes) {
                    finish(request, false);
                    return;
                }
                // A line ends the request; so does the peer's end of sending.
                if (n == 0 || request->m_data.contains('\n')) {
                    finish(request, true);
                    return;
                }
            }
        });
        request->m_deadline->start(m_requestTimeoutMs);
    }
}

void SingleInstance::finish(Request* request, bool answered) {
    if (request->m_fd < 0) {
        return;
    }
    const qsizetype end = request->m_data.indexOf('\n');
    const QByteArray line = end < 0 ? request->m_data : request->m_data.left(end);
    if (answered) {
        // A peer that has gone already must not end this copy: no SIGPIPE.
        (void)!::send(request->m_fd, "ok\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    request->close();
    // Freed once its own notice has returned.
    request->deleteLater();
    --m_pending;
    if (answered && OnRequest) {
        OnRequest(line.trimmed());
    }
}

bool SingleInstance::sendToFirst(const QByteArray& request, int timeoutMs) {
    sockaddr_un address{};
    if (!addressFor(m_socketPath, address)) {
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    // The first copy may still be starting (it holds the lock before it
    // listens), or its queue may be full while it does not accept: try again
    // until the deadline. Never a blocking connect: a stalled copy would hold
    // it forever.
    int fd = -1;
    while (fd < 0 && !deadline.hasExpired()) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            return false;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        if (errno == EINPROGRESS && ready(fd, POLLOUT, deadline)) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
                break;
            }
        }
        ::close(fd);
        fd = -1;
        QThread::msleep(
            static_cast<unsigned long>(qBound<qint64>(0, deadline.remainingTime(), qint64{50})));
    }
    if (fd < 0) {
        return false;
    }
    const QByteArray line = request.left(MaxRequestBytes - 1) + '\n';
    qsizetype sent = 0;
    while (sent < line.size() && ready(fd, POLLOUT, deadline)) {
        const ssize_t n =
            ::send(fd, line.constData() + sent, static_cast<std::size_t>(line.size() - sent),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EINTR && errno != EAGAIN) {
            break;
        }
        sent += n > 0 ? n : 0;
    }
    QByteArray answer;
    while (sent == line.size() && answer.size() < 3 && ready(fd, POLLIN, deadline)) {
        char chunk[3];
        const ssize_t n =
            ::recv(fd, chunk, sizeof chunk - static_cast<std::size_t>(answer.size()), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            break;
        }
        answer.append(chunk, n > 0 ? n : 0);
    }
    ::close(fd);
    return answer.startsWith("ok");
}

} // namespace horavane
