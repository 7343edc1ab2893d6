#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace horavane {

// One copy of the program per user. The first copy holds a lock file in the
// user's runtime folder and listens on a Unix socket beside it; a later copy
// hands its request to the first and ends. A lock left by a copy that
// crashed is taken over (the lock file names a process that no longer
// runs), so it never blocks the next start. Plain POSIX sockets: start-up
// does not load Qt's network module for this.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `name` names the lock file and the socket; `folder` holds them (the
    // user's runtime folder when empty).
    explicit SingleInstance(const QString& name, QString folder = QString());
    ~SingleInstance() override;

    // True when this is the first copy: it then listens for the others.
    bool becomeFirst();
    // Hands `request` (one short line) to the first copy; false when none
    // answered.
    bool sendToFirst(const QByteArray& request, int timeoutMs = 3000);

    // A request from a later copy.
    std::function<void(const QByteArray&)> OnRequest;

private:
    void acceptOne();

    QString m_folder;
    QByteArray m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    int m_listener = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace horavane
