// The application shell: the daily scheduler, hiding and showing the window,
// and the shut-down sequence.

#include "main/daily_log.h"
#include "main/form_main.h"
#include "main/history.h"
#include "main/scheduler_rules.h"
#include "main/time_texts.h"
#include "net/daytime_client.h"
#include "platform/errors.h"
#include "platform/session/application.h"
#include "platform/session/classic_timer.h"
#include "platform/session/sleep_counting_timer.h"
#include "platform/shell/tray_shell.h"
#include "platform/ui/activation_token.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>

namespace horavane {

void TFormMain::Timer2Timer() {
    // A setting in progress, the user's own or the daily one still refining,
    // is left alone, without a busy box; the next look comes in 15 minutes.
    if (m_setting != nullptr) {
        LogDailyLook({false, NoNetworkIntervalMs, DailyDecision::SettingInProgress, {}});
        Timer2->setInterval(NoNetworkIntervalMs);
        return;
    }
    SchedulerInputs in;
    in.dailyChosen = RadioButton1->isChecked();
    in.active = autoSetActive != 0;
    // Today's mark from the clock itself, as the window tells the date: the
    // clock display runs once a day while the window is hidden, so its mark
    // may be a day behind.
    History.TodayDayMark = TodayDayMark(ShownTime());
    in.todayMark = History.TodayDayMark;
    in.lastSetMark = History.LastSetDayMark;
    const SchedulerStep step = NextSchedulerStep(in, [this] {
        return DaytimeClient1.isNull() ? std::string() : DaytimeClient1->GetLocalIP();
    });
    LogDailyLook(step);
    if (!step.runCommand) {
        Timer2->setInterval(step.nextIntervalMs);
        return;
    }
    // What the command raises ends the tick here, and the interval stays.
    // The daily setting has the time to refine what one reply says.
    m_stepRefused = false;
    const bool wrote = setTheTime(SettingInProgress::Origin::Daily, m_services.dailyQueries);
    if (m_shuttingDown) {
        return; // the program ended while the command waited
    }
    // A step too far to make unattended is no setting: the next look comes
    // as after a query that failed, at the interval the timer has.
    if (!wrote && m_stepRefused) {
        return;
    }
    // Only a setting that wrote the clock makes the day done; one that was
    // cancelled, or stopped at one of its own checks, is looked at again in
    // 15 minutes.
    Timer2->setInterval(wrote ? step.nextIntervalMs : NoNetworkIntervalMs);
}

void TFormMain::Button4Click() {
    if (RadioButton2->isChecked()) {
        close();
        return;
    }
    SetHistory();
    if (!m_services.tray.IsAvailable()) {
        // No notification area to come back from: the window stays.
        sayNoNotificationArea();
        return;
    }
    Timer1->setInterval(86400000);
    hide();
}

void TFormMain::Properties1Click() {
    if (isVisible()) {
        Button4Click();
        return;
    }
    showFromTray();
}

void TFormMain::showFromTray() {
    if (isMinimized()) {
        showNormal();
    }
    Timer1->setInterval(1000);
    show();
    raise();
    activateWindow();
    if (autoSetActive == 0) {
        StatusBar1->setSimpleText(QString::fromLatin1(SuspendedText));
    }
    sayWhetherLogonStartIsOff();
}

void TFormMain::ShowRequestedByAnotherStart(const QByteArray& activationToken) {
    if (m_shuttingDown) {
        return;
    }
    // On Wayland only the start the user made may bring the window forward,
    // by the token the desktop launched it with.
    const ActivationTokenInUse token(activationToken);
    if (!isVisible()) {
        showFromTray();
        return;
    }
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
}

void TFormMain::PopupMenu1Popup() {
    Properties1->setText(isVisible() ? QStringLiteral("Hide") : QStringLiteral("Properties"));
}

void TFormMain::Shutdown1Click() {
    runShutDownSequence();
}

void TFormMain::ShutDown3Click() {
    runShutDownSequence();
}

void TFormMain::runShutDownSequence() {
    if (m_shutDownRunning) {
        // Asked again while the first run waits in its save box: the program
        // ends now. Ending the loops closes the box, and the first run then
        // finishes its steps.
        m_services.application.Terminate();
        return;
    }
    m_shutDownRunning = true;
    const auto done = qScopeGuard([this] { m_shutDownRunning = false; });
    m_shuttingDown = true;
    // A query still waiting ends first, quietly: its run sees the shut-down
    // and reports nothing.
    if (!DaytimeClient1.isNull()) {
        DaytimeClient1->Cancel();
    }
    if (m_waitLoop != nullptr) {
        m_waitLoop->quit();
    }
    // A save that fails is reported, and the program still ends: there must
    // always be a way out.
    const auto save = [this] {
        try {
            SetHistory();
        } catch (const std::exception& e) {
            m_services.application.HandleException(e);
        }
    };
    // When the session ends, the display and the bus end with it: the
    // settings go to the file before anything that needs either.
    const bool sessionEnding = m_services.dialogs.unattended();
    if (sessionEnding) {
        save();
    }
    NotifyTray(NIM_DELETE);
    if (!sessionEnding) {
        save();
    }
    if (!DaytimeClient1.isNull()) {
        TDaytimeClient* client = DaytimeClient1;
        DaytimeClient1 = nullptr;
        client->Release();
    }
    m_closingForShutDown = true;
    close();
    m_services.application.Terminate();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!m_closingForShutDown) {
        // The close box, or "Hide" in the "Only when asked" mode: the
        // program ends, with the sequence run once here.
        runGuarded("Shutdown1Click", [this] { Shutdown1Click(); });
    }
}

} // namespace horavane
