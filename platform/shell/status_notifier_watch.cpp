#include "platform/shell/status_notifier_watch.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace horavane {

namespace {

const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString HostProperty = QStringLiteral("IsStatusNotifierHostRegistered");

// A watcher that does not answer within this long is taken as having no
// host; its signal still tells when one registers.
constexpr int AnswerMs = 2000;

QDBusMessage hostQuestion() {
    QDBusMessage get = QDBusMessage::createMethodCall(StatusNotifierWatch::Service, WatcherPath,
                                                      PropertiesInterface, QStringLiteral("Get"));
    get.setArguments({StatusNotifierWatch::Service, HostProperty});
    return get;
}

bool hostIn(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

} // namespace

const QString StatusNotifierWatch::Service = QStringLiteral("org.kde.StatusNotifierWatcher");

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {
    if (!m_bus.isConnected()) {
        m_known = true; // no session bus: no such notification area, ever
        return;
    }
    // One match on NameOwnerChanged for the watcher's name alone.
    auto* names =
        new QDBusServiceWatcher(Service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(names, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { ownerChanged(owner); });
    // A watcher that starts before its host says when the host comes.
    m_bus.connect(QString(), WatcherPath, Service, QStringLiteral("StatusNotifierHostRegistered"),
                  this, SLOT(hostRegistered()));
}

bool StatusNotifierWatch::isThere() {
    if (!m_known) {
        m_known = true;
        const QDBusConnectionInterface* names = m_bus.interface();
        m_owned = names != nullptr && names->isServiceRegistered(Service).value();
        m_there = m_owned && hostIn(m_bus.call(hostQuestion(), QDBus::Block, AnswerMs));
    }
    return m_there;
}

void StatusNotifierWatch::ownerChanged(const QString& owner) {
    m_known = true;
    m_owned = !owner.isEmpty();
    if (!m_owned) {
        set(false);
        return;
    }
    // A watcher that came back, or another that took the name: what it has
    // is not known until it says.
    set(false);
    askForHost();
}

void StatusNotifierWatch::askForHost() {
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(hostQuestion(), AnswerMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (m_owned && hostIn(call->reply())) {
                    set(true);
                }
            });
}

void StatusNotifierWatch::hostRegistered() {
    if (m_owned || !m_known) {
        m_known = true;
        m_owned = true;
        set(true);
    }
}

void StatusNotifierWatch::set(bool there) {
    if (there == m_there) {
        return;
    }
    m_there = there;
    if (OnChange) {
        OnChange(there);
    }
}

} // namespace horavane
