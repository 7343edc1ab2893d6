#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class QDBusConnection;

namespace horavane {

// A window message as the notification area delivers it.
struct TMessage {
    std::uint32_t Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
};

// The shell's commands for the notification area.
inline constexpr int NIM_ADD = 0;
inline constexpr int NIM_MODIFY = 1;
inline constexpr int NIM_DELETE = 2;

// What a record's fields select.
inline constexpr std::uint32_t NIF_MESSAGE = 1;
inline constexpr std::uint32_t NIF_ICON = 2;
inline constexpr std::uint32_t NIF_TIP = 4;

// Mouse messages the shell reports for an icon.
inline constexpr std::uint32_t WM_LBUTTONUP = 0x202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x203;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x205;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x208;

// The mouse messages the shell reports for what Qt reports on the icon (a
// QSystemTrayIcon::ActivationReason), in order; none for the others.
std::vector<std::uint32_t> TrayMouseMessages(int reason);

// The notification-area record in its 488-byte form: the fields the program
// fills; the tip buffer holds 127 characters and the terminating zero.
struct NotifyIconData {
    static constexpr std::uint32_t Size = 488;
    static constexpr std::size_t TipCapacity = 128;

    std::uint32_t cbSize = Size;
    const void* hWnd = nullptr;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    QIcon hIcon;
    char szTip[TipCapacity] = {};

    // Copies at most 127 characters of `tip`.
    void setTip(const char* tip);
};

// The notification area. It answers as the shell does: an add is refused
// while the icon exists, a modify or a delete while none does. Mouse
// actions on the icon arrive at `OnMessage` as the record's callback
// message, the icon's id in WParam and the mouse message in LParam.
class TrayShell {
public:
    virtual ~TrayShell() = default;
    virtual bool Shell_NotifyIcon(int command, const NotifyIconData& data) = 0;
    // Whether the desktop has a notification area at all.
    virtual bool IsAvailable() const = 0;
    // Calls OnAvailable once, from the event loop, when the desktop has a
    // notification area: soon when it has one now, else once one appears
    // (a panel that starts after the program). An icon already added shows
    // in it by itself.
    virtual void NotifyWhenAvailable() = 0;
    // Calls OnGone once, from the event loop, when the notification area
    // goes away (its panel crashed, or restarted without one), until
    // StopNotifyingWhenGone. Meant for a hidden window only: an X11 area of
    // the XEmbed kind is looked at once a second.
    virtual void NotifyWhenGone() = 0;
    virtual void StopNotifyingWhenGone() = 0;
    // The cursor's position on the screen; false when the platform cannot
    // tell (Wayland, no screen under it).
    virtual bool GetCursorPos(QPoint& at) const = 0;
    // Opens a menu with its top-left corner at a screen position.
    virtual void PopupMenu(QMenu& menu, const QPoint& at) = 0;
    // A passing message from the icon; nothing when there is no icon.
    virtual void ShowMessage(const QString& title, const QString& text) = 0;

    std::function<void(TMessage&)> OnMessage;
    std::function<void()> OnAvailable;
    std::function<void()> OnGone;
};

class StatusNotifierWatch;

// The real notification area, over QSystemTrayIcon, on D-Bus desktops
// (StatusNotifierWatcher) and X11 ones (XEmbed).
class QtTrayShell : public TrayShell {
public:
    // `bus` is the session bus the program has; the D-Bus notification area
    // is followed on it.
    QtTrayShell();
    explicit QtTrayShell(const QDBusConnection& bus);
    ~QtTrayShell() override;
    QtTrayShell(const QtTrayShell&) = delete;
    QtTrayShell& operator=(const QtTrayShell&) = delete;

    bool Shell_NotifyIcon(int command, const NotifyIconData& data) override;
    bool IsAvailable() const override;
    void NotifyWhenAvailable() override;
    void NotifyWhenGone() override;
    void StopNotifyingWhenGone() override;
    bool GetCursorPos(QPoint& at) const override;
    void PopupMenu(QMenu& menu, const QPoint& at) override;
    void ShowMessage(const QString& title, const QString& text) override;

    // Whether Qt's icon exists now (made only while there is an area).
    bool HasQtIcon() const { return m_icon != nullptr; }

private:
    void deliver(int reason);
    // Qt settles with its first icon whether the desktop's area is on D-Bus,
    // for the rest of the run, and on Wayland an icon made while there is
    // none never shows. So Qt's icon is made only once an area is there; one
    // on D-Bus registers by itself with a watcher that comes again.
    void makeQtIcon();
    void dropQtIcon();
    void dbusAreaChanged(bool there);
    void xembedLook();
    void appeared();
    void startXEmbedLooks();

    StatusNotifierWatch* m_dbus = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
    // The icon the program added, whether or not Qt shows one for it.
    bool m_added = false;
    QIcon m_picture;
    QString m_tip;
    // Looks for an XEmbed area once a second, on X11 only, while one is
    // awaited or its end is.
    QTimer* m_xembedLooks = nullptr;
    bool m_awaitingArea = false;
    bool m_awaitingEnd = false;
    std::uint32_t m_callbackMessage = 0;
    std::uint32_t m_id = 0;
};

} // namespace horavane
