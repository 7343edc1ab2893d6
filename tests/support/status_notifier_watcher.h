#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

namespace horavane {

// A desktop's StatusNotifierWatcher as far as a tray icon uses it: the name,
// the host property, the host's signal, and the icons registered with it
// (each by the bus name that asked).
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    // Takes the watcher's name on the bus at `address` through a connection
    // of its own (named `connectionName`); false when it cannot.
    bool attach(const QString& address, const QString& connectionName, bool withHost = true);
    // Gives the name up and closes the connection, as a panel that ends.
    void detach();
    // A host comes to a watcher that had none.
    void registerHost();

    bool hostRegistered() const {
        ++asked;
        return m_host;
    }
    // How often the host property was read.
    mutable int asked = 0;
    QStringList items() const { return m_items; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QString m_connectionName;
    QStringList m_items;
    bool m_host = false;
};

} // namespace horavane
