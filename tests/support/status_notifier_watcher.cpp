/*
 * Acts as a tray watcher on its own named connection. attach exports the object and then takes the
 * service name, and detach reverses this and clears the host. Each item registration is appended
 * to the list and announced by a signal. A host registration sets the flag and emits the host
 * signal.
 */
#include "support/status_notifier_watcher.h"

namespace horavane {

bool FakeStatusNotifierWatcher::attach(const QString& address, const QString& connectionName,
                                       bool withHost) {
    m_connectionName = connectionName;
    m_host = withHost;
    QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
    // The object is exported before the name is taken, so a client that sees the name can reach
    // the object.
    return bus.isConnected() &&
           bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                  QDBusConnection::ExportAllProperties) &&
           bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

void FakeStatusNotifierWatcher::detach() {
    QDBusConnection bus(m_connectionName);
    bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_host = false;
}

void FakeStatusNotifierWatcher::registerHost() {
    m_host = true;
    emit StatusNotifierHostRegistered();
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service,
                                                           const QDBusMessage& message) {
    // An icon names its own bus name, or only its path (then the caller is
    // the item).
    const QString item = service.startsWith(QLatin1Char('/')) ? message.service() : service;
    // Repeated registrations are kept, one entry each.
    m_items << item;
    emit StatusNotifierItemRegistered(item);
}

// The host's name is ignored, and the signal is sent even if a host was already registered.
void FakeStatusNotifierWatcher::RegisterStatusNotifierHost(const QString&) {
    registerHost();
}

} // namespace horavane
