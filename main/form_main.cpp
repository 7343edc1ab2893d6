// The window itself: components, handler bindings, start-up, first
// activation and the mail link.

#include "main/form_main.h"

#include "main/layout_scale.h"
#include "main/pictures.h"
#include "main/session_log.h"
#include "main/window_size.h"
#include "net/daytime_client.h"
#include "platform/session/application.h"
#include "platform/session/classic_timer.h"
#include "platform/session/sleep_counting_timer.h"
#include "platform/shell/tray_shell.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edit_actions.h"
#include "platform/ui/url_opener.h"
#include "platform/ui/window_frame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <utility>

namespace horavane {

TFormMain::TFormMain(Services services, QWidget* parent)
    : QMainWindow(parent), m_services(std::move(services)),
      m_turns(m_services.monotonic, std::chrono::milliseconds(m_services.serverQueryIntervalMs),
              m_services.serverTurnsFolder) {
    // The session may end while the window is still being made, or while
    // a box of its start-up is open: from here on that runs the shut-down
    // sequence.
    m_services.application.setShutDownSequence(
        guarded("Shutdown1Click", &TFormMain::Shutdown1Click));
    // Every box of the program stands over this window, those of the
    // start-up included.
    m_services.dialogs.setParent(this);
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Horavane"));
    // Sizeable, with a system menu and a minimize box but no maximize box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The desktop's font decides the factor the whole design is drawn at,
    // as far as the screen has room for it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_fontScale = LayoutScale(
        FontPixels(QApplication::font(), screen != nullptr ? screen->logicalDotsPerInchY() : 96));
    buildLayout();
    buildMenus();
    fitLayoutToScreen();
    setOuterWidth(Scaled(628, m_scale));
    setOuterHeight(Scaled(430, m_scale));
    placeOnScreen();
    bindClient();
    bindHandlers();
    bindSettingsSaves();
    runGuarded("FormCreate", [this] { FormCreate(); });
}

TFormMain::~TFormMain() {
    m_services.application.setShutDownSequence(nullptr);
    // The window's destruction runs the shut-down sequence once more; on an
    // orderly end it finds the icon gone and the client released.
    runGuarded("Shutdown1Click", [this] { Shutdown1Click(); });
    m_services.tray.OnMessage = nullptr;
    m_services.tray.OnAvailable = nullptr;
    m_services.tray.OnGone = nullptr;
    m_services.dialogs.setParent(nullptr);
}

void TFormMain::runGuarded(const char* name, const std::function<void()>& handler) {
    if (m_services.trace) {
        m_services.trace(name);
    }
    m_services.application.Guard(handler);
}

std::function<void()> TFormMain::guarded(const char* name, void (TFormMain::*handler)()) {
    return [this, name, handler] {
        runGuarded(name, [this, handler] { (this->*handler)(); });
    };
}

template <typename Sender, typename Signal>
void TFormMain::bind(Sender* sender, Signal signal, const char* name,
                     void (TFormMain::*handler)()) {
    connect(sender, signal, this, guarded(name, handler));
}

void TFormMain::bindHandlers() {
    bind(Button2, &QPushButton::clicked, "Button2Click", &TFormMain::Button2Click);
    bind(Button3, &QPushButton::clicked, "Button3Click", &TFormMain::Button3Click);
    bind(Button4, &QPushButton::clicked, "Button4Click", &TFormMain::Button4Click);
    bind(Image4, &TClickImage::clicked, "Image4Click", &TFormMain::Image4Click);
    bind(About1, &QAction::triggered, "About1Click", &TFormMain::About1Click);
    bind(SetTime1, &QAction::triggered, "About1Click", &TFormMain::About1Click);
    bind(Properties1, &QAction::triggered, "Properties1Click", &TFormMain::Properties1Click);
    // Qt flips a checkable item's mark by itself before `triggered`; the
    // marks follow the suspension state alone, so that flip is undone first.
    for (QAction* suspend : {Suspend1, Suspend2}) {
        const auto handler = guarded("Suspend1Click", &TFormMain::Suspend1Click);
        connect(suspend, &QAction::triggered, this, [suspend, handler](bool checked) {
            suspend->setChecked(!checked);
            handler();
        });
    }
    bind(ShutDown1, &QAction::triggered, "Shutdown1Click", &TFormMain::Shutdown1Click);
    bind(ShutDown2, &QAction::triggered, "Shutdown1Click", &TFormMain::Shutdown1Click);
    bind(ShutDown3, &QAction::triggered, "ShutDown3Click", &TFormMain::ShutDown3Click);
    bind(History1, &QAction::triggered, "History1Click", &TFormMain::History1Click);
    bind(History2, &QAction::triggered, "History1Click", &TFormMain::History1Click);
    bind(PopupMenu1, &QMenu::aboutToShow, "PopupMenu1Popup", &TFormMain::PopupMenu1Popup);

    // A radio button's handler runs when it becomes chosen, by a click or by
    // code; a click on the button already chosen runs nothing.
    const std::pair<QRadioButton*, std::function<void()>> radios[] = {
        {RadioButton1, guarded("RadioButton1Click", &TFormMain::RadioButton1Click)},
        {RadioButton2, guarded("RadioButton2Click", &TFormMain::RadioButton2Click)},
    };
    for (const auto& radio : radios) {
        const auto handler = radio.second;
        connect(radio.first, &QRadioButton::toggled, this, [handler](bool on) {
            if (on) {
                handler();
            }
        });
    }

    m_services.tray.OnMessage = [this](TMessage& message) {
        runGuarded("Dispatch", [this, &message] { Dispatch(message); });
    };
    m_services.tray.OnAvailable =
        guarded("notificationAreaAppeared", &TFormMain::notificationAreaAppeared);
    m_services.tray.OnGone = guarded("notificationAreaGone", &TFormMain::notificationAreaGone);

    Timer1->OnTimer = guarded("ShowTime", &TFormMain::ShowTime);
    Timer2->OnTimer = guarded("Timer2Timer", &TFormMain::Timer2Timer);
}

void TFormMain::bindClient() {
    DaytimeClient1 = new TDaytimeClient(m_services.resolver, m_services.monotonic, this);
    DaytimeClient1->setObjectName(QStringLiteral("DaytimeClient1"));
    // A server's turn is awaited with the window live, counting down in the
    // status bar, whether the window waits for a name or the client for an
    // address.
    m_turns.setWait([this](ServerTurns::Moment moment) {
        return waitUntil(moment, [](long long seconds) {
            return QStringLiteral("Waiting %1 s before asking the server again").arg(seconds);
        });
    });
    DaytimeClient1->setServerTurns(&m_turns);
    // The client calls these inside a query; what they raise travels to the
    // query's caller, whose guard reports it.
    DaytimeClient1->OnDisconnect = [this](QObject*) {
        DaytimeClient1Disconnect();
    };
    DaytimeClient1->OnConnect = [this](QObject*) {
        DaytimeClient1Connect();
    };
    DaytimeClient1->OnInvalidHost = [this](bool& handled) {
        DaytimeClient1InvalidHost(handled);
    };
    DaytimeClient1->OnHostResolved = [this](QObject*) {
        DaytimeClient1HostResolved();
    };
    DaytimeClient1->OnStatus = [this](QObject*, const std::string& s) {
        DaytimeClient1Status(s);
    };
    // The client's query never raises this event (a refused connection ends
    // in "Connection Timed out"); the handler is wired as the window always
    // wired it, so a component that does raise it is answered.
    DaytimeClient1->OnConnectionFailed = [this](QObject*) {
        DaytimeClient1ConnectionFailed();
    };
}

void TFormMain::FormCreate() {
    const QString first = m_services.arguments.value(0);
    if (!first.isEmpty()) {
        // Started from the logon list: hidden, in the daily mode. The stored
        // settings are applied at once, as the first showing would, so the
        // scheduler, a set-time run and a shut-down all work on the user's
        // settings; then the daily choice is made, which runs its handler
        // (tray icon, logon entry) once in all.
        hide();
        m_activatedOnce = true;
        runGuarded("FormActivate", [this] { FormActivate(); });
        if (m_shuttingDown) {
            return; // the session ended while a start-up box was open
        }
        if (!RadioButton1->isChecked()) {
            chooseStoredMode(true);
        }
        // No frame to wait for.
        afterFirstFrame();
        if (!m_services.tray.IsAvailable()) {
            waitForNotificationArea();
        } else {
            watchNotificationArea(true);
        }
        return;
    }
    show();
    m_services.application.ShowMainForm = true;
}

// At logon desktops often start their autostart programs before the panel
// that holds the notification area, and a panel may crash or restart while
// the window is hidden in it. Hidden with no area there would be no way back
// to the program, so after a wait for one the window shows instead.
void TFormMain::waitForNotificationArea() {
    if (m_notificationAreaWait == nullptr) {
        m_notificationAreaWait = new QTimer(this);
        m_notificationAreaWait->setObjectName(QStringLiteral("notificationAreaWait"));
        m_notificationAreaWait->setSingleShot(true);
        m_notificationAreaWait->setInterval(m_services.trayWaitMs);
        connect(m_notificationAreaWait, &QTimer::timeout, this,
                guarded("notificationAreaWaitEnded", &TFormMain::notificationAreaWaitEnded));
    }
    m_notificationAreaWait->start();
    m_services.tray.NotifyWhenAvailable();
    LogNotificationArea(NotificationAreaEvent::Waiting);
}

void TFormMain::notificationAreaWaitEnded() {
    if (m_shuttingDown || m_services.tray.IsAvailable()) {
        return;
    }
    LogNotificationArea(NotificationAreaEvent::NotBack);
    if (!isVisible()) {
        showFromTray();
        m_services.application.ShowMainForm = true;
    }
    sayNoNotificationArea();
}

// The panel went away while the window was hidden in it: one that restarts
// comes back within seconds, so the window waits before it shows.
void TFormMain::notificationAreaGone() {
    if (m_shuttingDown || isVisible()) {
        return;
    }
    LogNotificationArea(NotificationAreaEvent::Gone);
    waitForNotificationArea();
}

// Hidden in the notification area, the window learns when the area goes.
void TFormMain::watchNotificationArea(bool hidden) {
    if (hidden && !m_shuttingDown && RadioButton1->isChecked()) {
        m_services.tray.NotifyWhenGone();
    } else {
        m_services.tray.StopNotifyingWhenGone();
    }
}

void TFormMain::sayNoNotificationArea() {
    StatusBar1->setSimpleText(QString::fromLatin1(NoNotificationAreaText));
    m_services.tray.NotifyWhenAvailable();
}

// The icon shows there by itself; the window stays as it is, and the text
// that said there was no notification area goes.
void TFormMain::notificationAreaAppeared() {
    LogNotificationArea(NotificationAreaEvent::Back);
    if (m_notificationAreaWait != nullptr) {
        m_notificationAreaWait->stop();
    }
    if (StatusBar1->SimpleText() == QLatin1String(NoNotificationAreaText)) {
        StatusBar1->setSimpleText(QString());
    }
    watchNotificationArea(!isVisible());
}

// The window icon costs more than the rest of the first frame: Qt converts
// every size for the X server. Task bars take it as well a moment later.
void TFormMain::afterFirstFrame() {
    if (m_firstFrameDone) {
        return;
    }
    m_firstFrameDone = true;
    runGuarded("fitToRealFrame", [this] { fitToRealFrame(); });
    setWindowIcon(WindowIcon());
    if (m_dailyAfterFirstFrame) {
        m_dailyAfterFirstFrame = false;
        // Unless the user chose otherwise in the meantime, or the program
        // is ending.
        if (RadioButton1->isChecked() && !m_shuttingDown) {
            m_modeFromStore = true;
            runGuarded("RadioButton1Click", [this] { RadioButton1Click(); });
            m_modeFromStore = false;
        }
    }
    runGuarded("createSettingsFile", [this] { createSettingsFile(); });
}

bool TFormMain::event(QEvent* e) {
    const bool result = QMainWindow::event(e);
    const QEvent::Type type = e->type();
    if (type == QEvent::Show || type == QEvent::Hide) {
        watchNotificationArea(type == QEvent::Hide);
    }
    if (type == QEvent::Show) {
        // Every control shows a focus mark whenever it has the focus, not
        // only after a Tab; Qt forgets this at each showing.
        setAttribute(Qt::WA_KeyboardFocusChange);
    }
    watchFirstFrame(type);
    if ((type == QEvent::Show || type == QEvent::WindowActivate) && !m_activatedOnce) {
        applySettingsAtFirstSight();
    }
    return result;
}

void TFormMain::watchFirstFrame(QEvent::Type type) {
    if (type == QEvent::Hide && !m_firstFrameDone) {
        // Hidden before its first frame: what waits for that frame is done
        // now (a daily start's tray icon is the way back to the window).
        afterFirstFrame();
    }
    if (!m_firstFrameDone && type == QEvent::Paint) {
        // Queued: it runs once this frame has gone to the screen.
        QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
    }
    if (type == QEvent::Show && !m_shownOnce) {
        m_shownOnce = true;
        // A window that opens covered, or minimized, paints nothing yet;
        // it gets its icon all the same.
        QTimer::singleShot(FirstFrameWaitMs, this, [this] { afterFirstFrame(); });
        // Moved to another screen, the layout fits that one, and the
        // pictures are drawn for its pixel ratio.
        if (windowHandle() != nullptr) {
            connect(windowHandle(), &QWindow::screenChanged, this,
                    guarded("fitToScreen", &TFormMain::fitToScreen), Qt::QueuedConnection);
        }
    }
}

void TFormMain::applySettingsAtFirstSight() {
    // The stored settings are applied once per run, when the window is
    // first shown or first activated, whichever comes first: a desktop
    // that opens new windows without the focus still shows the user's
    // settings from the start. Later showings leave the fields as the
    // user typed them.
    m_activatedOnce = true;
    // The window is not on screen yet while it handles its first Show:
    // what the apply step has to say waits until it is, so the box
    // stands over the window, as every other box does.
    std::exception_ptr failure;
    m_holdStartupBox = true;
    runGuarded("FormActivate", [this, &failure] {
        try {
            FormActivate();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    m_holdStartupBox = false;
    // The first frame shows the clock, not the design's placeholder.
    runGuarded("ShowTime", [this] { ShowTime(); });
    QMetaObject::invokeMethod(
        this,
        [this, failure] {
            m_services.application.Guard([this, failure] {
                // A box the shut-down ended says nothing more.
                if (reportUnusableSettingsFile() != WaitEnd::Done) {
                    return;
                }
                if (failure) {
                    std::rethrow_exception(failure);
                }
            });
        },
        Qt::QueuedConnection);
}

void TFormMain::Image4Click() {
    const QString url = QStringLiteral("mailto:") + QString::fromLatin1(SupportAddress) +
                        QStringLiteral("?subject=Horavane");
    // Whether a mail program answered is not examined.
    (void)m_services.urlOpener.open(QUrl(url));
}

// The window manager draws the title bar and border and decides their size,
// so the outer size the program designs, stores and restores is the window's
// own: menu bar, controls and status bar.
QSize TFormMain::outerSize() const {
    return size();
}

// A size from the settings file is kept between the smallest size at which
// every control shows whole and the screen's available area.
void TFormMain::setOuterWidth(int width) {
    resize(BoundedOuterSize(QSize(width, height()), minimumSize(), availableArea()));
}

void TFormMain::setOuterHeight(int height) {
    resize(BoundedOuterSize(QSize(width(), height), minimumSize(), availableArea()));
}

// The room the window itself may take: the screen's available area less
// the frame the window manager puts around it.
QSize TFormMain::availableArea() const {
    const QRect area = availableGeometry();
    return area.isValid() ? area.marginsRemoved(frameAllowance()).size() : QSize();
}

// On X11 the program places its windows and the desktop tells the work
// area; on Wayland the compositor places them and tells neither.
bool TFormMain::PlacesItsWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect TFormMain::availableGeometry() const {
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    // Wayland tells no work area: the "available" area is the whole output.
    return s != nullptr ? UsableArea(s->geometry(), s->availableGeometry(), PlacesItsWindows())
                        : QRect();
}

QMargins TFormMain::frameAllowance() const {
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QMargins real(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    if (!real.isNull()) {
        return real;
    }
    // Before the window is first shown its frame is not known.
    return UsualFrame(QFontMetrics(QApplication::font()).height());
}

void TFormMain::fitToScreen() {
    const qreal before = m_scale;
    fitLayoutToScreen();
    if (m_scale != before) {
        // The window keeps its proportions to the layout, inside the area.
        resize(BoundedOuterSize(size() * (m_scale / before), minimumSize(), availableArea()));
    }
    drawPictures();
}

void TFormMain::placeOnScreen() {
    const QRect area = availableGeometry();
    if (!area.isValid()) {
        return;
    }
    m_frameUsed = frameAllowance();
    m_frameScreen = screen();
    MoveFrameTo(*this, PlacedInside(size().grownBy(m_frameUsed), area), m_frameUsed);
}

// Until the window manager has framed the window its title bar is a guess;
// once it has, a frame other than the guess, or one that leaves the
// available area, has the window fitted and placed again with the real one,
// never larger: a compositor that places windows itself (Wayland) keeps the
// corner it chose for the smaller window.
void TFormMain::fitToRealFrame() {
    const QMargins frame = frameAllowance();
    const QRect area = availableGeometry();
    // Moved to another screen where the program places its windows, it was
    // fitted to that one (fitToScreen). On Wayland the output is known only
    // once the window is shown: the window is fitted to it here.
    const bool moved = screen() != m_frameScreen && PlacesItsWindows();
    if (!isVisible() || !area.isValid() || moved ||
        (frame == m_frameUsed && area.contains(frameGeometry()))) {
        m_frameUsed = frame;
        return;
    }
    m_frameUsed = frame;
    const qreal before = m_scale;
    fitLayoutToScreen();
    if (m_scale > before) {
        m_scale = before;
        applyScale(before);
    }
    resize(BoundedOuterSize(size(), minimumSize(), availableArea()));
    if (m_scale != before) {
        drawPictures();
    }
    if (!area.contains(QRect(frameGeometry().topLeft(), size().grownBy(frame)))) {
        placeOnScreen();
    }
}

} // namespace horavane
