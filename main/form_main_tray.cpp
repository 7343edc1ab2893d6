// The tray icon and the suspension of automatic setting.

#include "main/form_main.h"
#include "main/history.h"
#include "platform/session/classic_timer.h"
#include "platform/shell/tray_shell.h"
#include "platform/ui/controls.h"

#include <QAction>
#include <QMenu>

namespace horavane {

bool TFormMain::NotifyTray(int command) {
    // Read before the toggle below, so the tip names the state after it.
    const char* tip = TrayTipText();
    NotifyIconData data;
    data.hWnd = this;
    data.uID = TrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = TrayCallbackMessage;
    if (command == NIM_MODIFY) {
        // A modify always flips the state, even when the shell refuses it.
        data.hIcon = ToggleAutoSet();
        data.setTip(tip);
    }
    return m_services.tray.Shell_NotifyIcon(command, data);
}

QIcon TFormMain::ToggleAutoSet() {
    if (autoSetActive != 0) {
        Suspend1->setChecked(true);
        Suspend2->setChecked(true);
        autoSetActive = 0;
        cancelDailySetting();
        StatusBar1->setSimpleText(QString::fromLatin1(SuspendedText));
        return suspendedIcon();
    }
    Suspend1->setChecked(false);
    Suspend2->setChecked(false);
    autoSetActive = 1;
    StatusBar1->setSimpleText(QString());
    return activeIcon();
}

const char* TFormMain::TrayTipText() const {
    return autoSetActive != 0 ? "Horavane: Suspended" : "Horavane";
}

void TFormMain::Suspend1Click() {
    NotifyTray(NIM_MODIFY);
}

void TFormMain::Dispatch(TMessage& message) {
    if (message.Msg == TrayCallbackMessage) {
        TrayIconMessage(message);
    }
}

void TFormMain::TrayIconMessage(TMessage& message) {
    switch (static_cast<std::uint32_t>(message.LParam)) {
    case WM_LBUTTONUP:
        NotifyTray(NIM_MODIFY);
        break;
    case WM_RBUTTONUP: {
        QPoint at;
        if (m_services.tray.GetCursorPos(at)) {
            // The menu opens by itself above other windows here; raising a
            // hidden main window first, as the shell once needed, would only
            // show it.
            m_services.tray.PopupMenu(*PopupMenu1, at);
        } else {
            Timer1->setInterval(1000);
            show();
        }
        break;
    }
    default:
        break;
    }
}

} // namespace horavane
