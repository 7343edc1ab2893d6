#include "platform/ui/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cstring>
#include <poll.h>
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

// Waits up to `ms` for the descriptor to be ready for `events`.
bool ready(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, ms) == 1 && (p.revents & events) != 0;
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QString folder) : m_folder(std::move(folder)) {
    if (m_folder.isEmpty()) {
        // $XDG_RUNTIME_DIR, or a private folder Qt makes for this user.
        m_folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    QDir().mkpath(m_folder);
    m_socketPath =
        QFile::encodeName(m_folder + QLatin1Char('/') + name + QStringLiteral(".socket"));
    m_lock =
        std::make_unique<QLockFile>(m_folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    // A lock is stale only when its process is gone, never by its age.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    delete m_notifier;
    if (m_listener >= 0) {
        ::close(m_listener);
        ::unlink(m_socketPath.constData());
    }
}

bool SingleInstance::becomeFirst() {
    if (!m_lock->tryLock(0)) {
        return false;
    }
    sockaddr_un address{};
    if (!addressFor(m_socketPath, address)) {
        return true; // still the only copy; later ones just cannot reach it
    }
    // A socket left by a copy that crashed would refuse the name.
    ::unlink(m_socketPath.constData());
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const mode_t old = ::umask(0077); // this user's copies only
    const bool bound =
        m_listener >= 0 &&
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(m_listener, 4) == 0;
    ::umask(old);
    if (!bound) {
        if (m_listener >= 0) {
            ::close(m_listener);
            m_listener = -1;
        }
        return true;
    }
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { acceptOne(); });
    return true;
}

void SingleInstance::acceptOne() {
    const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
        return;
    }
    // Only a copy run by this very user is heard.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const bool sameUser = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
                          credentials.uid == ::getuid();
    // One short line, read with a bound on time and size.
    QByteArray request;
    char c = 0;
    while (sameUser && request.size() < 64 && ready(peer, POLLIN, 1000) &&
           ::read(peer, &c, 1) == 1 && c != '\n') {
        request.append(c);
    }
    if (sameUser) {
        (void)!::write(peer, "ok\n", 3);
    }
    ::close(peer);
    if (sameUser && OnRequest) {
        OnRequest(request.trimmed());
    }
}

bool SingleInstance::sendToFirst(const QByteArray& request, int timeoutMs) {
    sockaddr_un address{};
    if (!addressFor(m_socketPath, address)) {
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // The first copy may still be starting: it holds the lock before it
    // listens.
    while (waited.elapsed() < timeoutMs) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const QByteArray line = request + '\n';
            char answer[3] = {};
            const bool ok = ::write(fd, line.constData(), static_cast<std::size_t>(line.size())) ==
                                line.size() &&
                            ready(fd, POLLIN, 2000) && ::read(fd, answer, 3) >= 2 &&
                            answer[0] == 'o' && answer[1] == 'k';
            ::close(fd);
            return ok;
        }
        if (fd >= 0) {
            ::close(fd);
        }
        ::usleep(100000);
    }
    return false;
}

} // namespace horavane
