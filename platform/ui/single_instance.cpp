#include "ui/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

SingleInstance::SingleInstance(const QString& name, QString folder) : m_folder(std::move(folder)) {
    if (m_folder.isEmpty()) {
        // $XDG_RUNTIME_DIR, or a private folder Qt makes for this user.
        m_folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    QDir().mkpath(m_folder);
    m_socketPath = m_folder + QLatin1Char('/') + name + QStringLiteral(".socket");
    m_lock = std::make_unique<QLockFile>(m_folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    // A lock is stale only when its process is gone, never by its age.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (m_server != nullptr) {
        m_server->close();
    }
}

bool SingleInstance::becomeFirst() {
    if (!m_lock->tryLock(0)) {
        return false;
    }
    // A socket left by a copy that crashed would refuse the name.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        return true; // still the only copy; later ones just cannot reach it
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine()) {
                    return;
                }
                // One short line from a copy of the same user; anything else
                // is dropped.
                const QByteArray request = peer->readLine(64).trimmed();
                peer->write("ok\n");
                peer->flush();
                peer->disconnectFromServer();
                if (OnRequest) {
                    OnRequest(request);
                }
            });
        }
    });
    return true;
}

bool SingleInstance::sendToFirst(const QByteArray& request, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    // The first copy may still be starting: it holds the lock before it
    // listens.
    while (waited.elapsed() < timeoutMs) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(500)) {
            socket.write(request + '\n');
            socket.waitForBytesWritten(1000);
            socket.waitForReadyRead(1000);
            return socket.readLine().startsWith("ok");
        }
        QThread::msleep(100);
    }
    return false;
}
