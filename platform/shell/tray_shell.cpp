#include "platform/shell/tray_shell.h"

#include "platform/ui/plain_text.h"

#include <QCursor>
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

QtTrayShell::QtTrayShell() = default;

QtTrayShell::~QtTrayShell() {
    delete m_goneWatch;
    delete m_watch;
    delete m_icon;
}

bool QtTrayShell::Shell_NotifyIcon(int command, const NotifyIconData& data) {
    switch (command) {
    case NIM_ADD:
        if (m_icon != nullptr) {
            return false;
        }
        m_icon = new QSystemTrayIcon();
        m_id = data.uID;
        m_callbackMessage = (data.uFlags & NIF_MESSAGE) != 0 ? data.uCallbackMessage : 0;
        QObject::connect(m_icon, &QSystemTrayIcon::activated, m_icon,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             deliver(static_cast<int>(reason));
                         });
        // An icon without a picture yet: it shows with the first one.
        if ((data.uFlags & NIF_ICON) != 0 && !data.hIcon.isNull()) {
            m_icon->setIcon(data.hIcon);
            m_icon->show();
        }
        return true;
    case NIM_MODIFY:
        if (m_icon == nullptr) {
            return false;
        }
        if ((data.uFlags & NIF_TIP) != 0) {
            m_icon->setToolTip(WithoutMarkup(QString::fromLocal8Bit(data.szTip)));
        }
        if ((data.uFlags & NIF_ICON) != 0 && !data.hIcon.isNull()) {
            m_icon->setIcon(data.hIcon);
            m_icon->show();
        }
        return true;
    case NIM_DELETE:
        if (m_icon == nullptr) {
            return false;
        }
        m_icon->hide();
        m_icon->deleteLater();
        m_icon = nullptr;
        return true;
    default:
        return false;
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
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayShell::NotifyWhenAvailable() {
    if (m_watch == nullptr) {
        // Qt tells no one when a notification area appears; it docks its
        // icons by itself then. A look once a second costs one question to
        // the display, and runs only while an area is awaited.
        m_watch = new QTimer();
        m_watch->setInterval(1000);
        QObject::connect(m_watch, &QTimer::timeout, m_watch, [this] {
            if (!IsAvailable()) {
                return;
            }
            m_watch->stop();
            if (OnAvailable) {
                OnAvailable();
            }
        });
    }
    if (!m_watch->isActive()) {
        m_watch->start();
    }
}

void QtTrayShell::NotifyWhenGone() {
    if (m_goneWatch == nullptr) {
        // Qt says nothing when the area goes either; the same cheap look,
        // once a second, only while it is wanted.
        m_goneWatch = new QTimer();
        m_goneWatch->setInterval(1000);
        QObject::connect(m_goneWatch, &QTimer::timeout, m_goneWatch, [this] {
            if (IsAvailable()) {
                return;
            }
            m_goneWatch->stop();
            if (OnGone) {
                OnGone();
            }
        });
    }
    if (!m_goneWatch->isActive()) {
        m_goneWatch->start();
    }
}

void QtTrayShell::StopNotifyingWhenGone() {
    if (m_goneWatch != nullptr) {
        m_goneWatch->stop();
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
