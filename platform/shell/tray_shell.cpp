#include "platform/shell/tray_shell.h"

#include "platform/shell/status_notifier_watch.h"
#include "platform/shell/xembed_tray.h"
#include "platform/ui/plain_text.h"

#include <QCursor>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace horavane {

void NotifyIconData::setTip(const char* tip) {
    const std::size_t length = std::min(std::strlen(tip), TipCapacity - 1);
    std::memcpy(szTip, tip, length);
    szTip[length] = '\0';
}

QtTrayShell::QtTrayShell() : QtTrayShell(QDBusConnection::sessionBus()) {}

QtTrayShell::QtTrayShell(const QDBusConnection& bus) : m_dbus(new StatusNotifierWatch(bus)) {
    m_dbus->OnChange = [this](bool there) {
        dbusAreaChanged(there);
    };
}

QtTrayShell::~QtTrayShell() {
    delete m_xembedLooks;
    delete m_icon;
    delete m_dbus;
}

bool QtTrayShell::Shell_NotifyIcon(int command, const NotifyIconData& data) {
    switch (command) {
    case NIM_ADD:
        if (m_added) {
            return false;
        }
        m_added = true;
        m_id = data.uID;
        m_callbackMessage = (data.uFlags & NIF_MESSAGE) != 0 ? data.uCallbackMessage : 0;
        m_picture = (data.uFlags & NIF_ICON) != 0 ? data.hIcon : QIcon();
        m_tip.clear();
        if (IsAvailable()) {
            makeQtIcon();
        }
        return true;
    case NIM_MODIFY:
        if (!m_added) {
            return false;
        }
        if ((data.uFlags & NIF_TIP) != 0) {
            m_tip = WithoutMarkup(QString::fromLocal8Bit(data.szTip));
        }
        if ((data.uFlags & NIF_ICON) != 0 && !data.hIcon.isNull()) {
            m_picture = data.hIcon;
        }
        if (m_icon != nullptr) {
            m_icon->setToolTip(m_tip);
            if (!m_picture.isNull()) {
                m_icon->setIcon(m_picture);
                m_icon->show();
            }
        } else if (IsAvailable()) {
            makeQtIcon();
        }
        return true;
    case NIM_DELETE:
        if (!m_added) {
            return false;
        }
        m_added = false;
        dropQtIcon();
        return true;
    default:
        return false;
    }
}

void QtTrayShell::makeQtIcon() {
    dropQtIcon();
    m_icon = new QSystemTrayIcon();
    QObject::connect(
        m_icon, &QSystemTrayIcon::activated, m_icon,
        [this](QSystemTrayIcon::ActivationReason reason) { deliver(static_cast<int>(reason)); });
    m_icon->setToolTip(m_tip);
    // An icon without a picture yet: it shows with the first one.
    if (!m_picture.isNull()) {
        m_icon->setIcon(m_picture);
        m_icon->show();
    }
}

void QtTrayShell::dropQtIcon() {
    if (m_icon != nullptr) {
        m_icon->hide();
        m_icon->deleteLater();
        m_icon = nullptr;
    }
}

std::vector<std::uint32_t> TrayMouseMessages(int reason) {
    // The shell reports a button's release: a click is a left release, a
    // right click a right release. Qt reports the press instead (on X11), and
    // a double click as that press and then one double-click notice, so the
    // notice stands for the second click: the shell's notice, then its
    // release.
    switch (static_cast<QSystemTrayIcon::ActivationReason>(reason)) {
    case QSystemTrayIcon::Trigger:
        return {WM_LBUTTONUP};
    case QSystemTrayIcon::Context:
        return {WM_RBUTTONUP};
    case QSystemTrayIcon::DoubleClick:
        return {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    case QSystemTrayIcon::MiddleClick:
        return {WM_MBUTTONUP};
    default:
        return {};
    }
}

void QtTrayShell::deliver(int reason) {
    for (const std::uint32_t mouse : TrayMouseMessages(reason)) {
        if (!OnMessage || m_callbackMessage == 0) {
            return; // the icon may be gone after a message
        }
        TMessage message{m_callbackMessage, m_id, static_cast<std::intptr_t>(mouse)};
        OnMessage(message);
    }
}

bool QtTrayShell::IsAvailable() const {
    return m_dbus->isThere() || XEmbedTrayOwned();
}

void QtTrayShell::dbusAreaChanged(bool there) {
    if (there) {
        // An icon Qt made on D-Bus registers again by itself with a watcher
        // that comes back.
        if (m_added && m_icon == nullptr) {
            makeQtIcon();
        }
        if (m_awaitingArea) {
            appeared();
        }
        return;
    }
    if (!m_awaitingEnd) {
        return;
    }
    if (XEmbedTrayOwned()) {
        startXEmbedLooks(); // an X11 area is left: its end is looked for
        return;
    }
    m_awaitingEnd = false;
    if (OnGone) {
        OnGone();
    }
}

void QtTrayShell::appeared() {
    m_awaitingArea = false;
    if (m_added && m_icon == nullptr) {
        makeQtIcon();
    }
    if (OnAvailable) {
        OnAvailable();
    }
}

void QtTrayShell::NotifyWhenAvailable() {
    m_awaitingArea = true;
    if (IsAvailable()) {
        QTimer::singleShot(0, m_dbus, [this] {
            if (m_awaitingArea) {
                appeared();
            }
        });
        return;
    }
    // A D-Bus area says when it comes; an XEmbed one does not.
    startXEmbedLooks();
}

void QtTrayShell::NotifyWhenGone() {
    m_awaitingEnd = true;
    // A D-Bus area says when it goes; an XEmbed one is looked at.
    if (!m_dbus->isThere()) {
        startXEmbedLooks();
    }
}

void QtTrayShell::StopNotifyingWhenGone() {
    m_awaitingEnd = false;
}

// Once a second, one question to the X server, only on X11 and only while
// something is awaited.
void QtTrayShell::startXEmbedLooks() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("xcb"))) {
        return;
    }
    if (m_xembedLooks == nullptr) {
        m_xembedLooks = new QTimer();
        m_xembedLooks->setInterval(1000);
        QObject::connect(m_xembedLooks, &QTimer::timeout, m_xembedLooks, [this] { xembedLook(); });
    }
    if (!m_xembedLooks->isActive()) {
        m_xembedLooks->start();
    }
}

void QtTrayShell::xembedLook() {
    const bool dbus = m_dbus->isThere();
    const bool xembed = XEmbedTrayOwned();
    const bool endAwaited = m_awaitingEnd && !dbus;
    if (!m_awaitingArea && !endAwaited) {
        m_xembedLooks->stop();
        return;
    }
    if (m_awaitingArea && xembed) {
        if (!m_awaitingEnd) {
            m_xembedLooks->stop();
        }
        appeared();
        return;
    }
    if (endAwaited && !xembed) {
        m_awaitingEnd = false;
        if (!m_awaitingArea) {
            m_xembedLooks->stop();
        }
        if (OnGone) {
            OnGone();
        }
    }
}

bool QtTrayShell::GetCursorPos(QPoint& at) const {
    // Wayland does not tell a program where the cursor is outside its
    // windows.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return false;
    }
    const QPoint pos = QCursor::pos();
    if (QGuiApplication::screenAt(pos) == nullptr) {
        return false;
    }
    at = pos;
    return true;
}

void QtTrayShell::PopupMenu(QMenu& menu, const QPoint& at) {
    menu.popup(at);
}

void QtTrayShell::ShowMessage(const QString& title, const QString& text) {
    if (m_icon != nullptr && m_icon->isVisible()) {
        m_icon->showMessage(WithoutMarkup(title), WithoutMarkup(text),
                            QSystemTrayIcon::Information);
    }
}

} // namespace horavane
