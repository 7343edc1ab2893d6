#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

namespace horavane {

// One copy of the program per user. The first copy holds a lock file in the
// user's runtime folder and listens on a Unix socket beside it; a later copy
// hands its request to the first and ends. The lock is the kernel's (flock),
// which goes with its process however that ends, so a copy that crashed
// never blocks the next start, and taking it writes nothing to the disk that
// must be synced. Plain POSIX sockets: start-up does not load Qt's network
// module for this.
//
// Nothing a peer does can stop or kill the running copy: requests are read
// as they arrive, in the event loop, with a bound on their size and on the
// time they may take, and the answer is sent without raising SIGPIPE.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        First, // no other copy runs: this one listens for later starts
        Later, // another copy holds the lock: hand it the request
        Alone, // the runtime folder cannot be used: run, unchecked (see problem())
    };

    // `name` names the lock file and the socket; `folder` holds them (the
    // user's runtime folder when empty).
    explicit SingleInstance(const QString& name, QString folder = QString());
    ~SingleInstance() override;

    Role claim();
    // Why this copy cannot be found by later starts, in one line; empty when
    // it can.
    QString problem() const { return m_problem; }

    // Hands `request` (one short line) to the first copy and waits for its
    // answer, `timeoutMs` in all (connecting included). False when none
    // answered in time.
    bool sendToFirst(const QByteArray& request, int timeoutMs = DefaultSendTimeoutMs);

    // A later start's whole request must arrive within this time.
    void setRequestTimeout(int ms) { m_requestTimeoutMs = ms; }

    // A request from a later copy.
    std::function<void(const QByteArray&)> OnRequest;

    static constexpr int DefaultSendTimeoutMs = 5000;
    static constexpr int MaxRequestBytes = 256;
    // Later starts heard at once; one more is turned away.
    static constexpr int MaxPendingRequests = 8;

private:
    class Request;

    void acceptAll();
    void finish(Request* request, bool answered);

    QString m_folder;
    QByteArray m_socketPath;
    QByteArray m_lockPath;
    // The open lock file while this copy holds the lock.
    int m_lockFd = -1;
    int m_listener = -1;
    QSocketNotifier* m_notifier = nullptr;
    QString m_problem;
    int m_requestTimeoutMs = 2000;
    int m_pending = 0;
};

} // namespace horavane
