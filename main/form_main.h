#pragma once

#include "main/history_texts.h"
#include "main/services.h"
#include "main/setting_in_progress.h"
#include "net/server_turns.h"
#include "platform/clock/clock.h"
#include "platform/registry/registry_hive.h"
#include "platform/wait_end.h"

#include <QByteArray>
#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QEventLoop;
class QFont;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace horavane {

class ClassicTimer;
class SleepCountingTimer;
class StandardEditActions;
class TClickImage;
class TDaytimeClient;
class THistoryWindow;
class TStatusBar;
struct TMessage;
struct SettingRun;
struct ServerTime;

// The program's one window. It owns every component: the controls, the
// menus, the two timers and the daytime client. Each user action or timer
// tick is one handler method named after its component and event; every
// handler runs through the application's guard, so an error ends in the
// standard error box and the program keeps running.
class TFormMain : public QMainWindow {
    Q_OBJECT

public:
    // The tray icon's id and the message its mouse actions arrive as.
    static constexpr std::uint32_t TrayIconId = 1006;
    static constexpr std::uint32_t TrayCallbackMessage = 0x8064; // WM_APP + 100

    explicit TFormMain(Services services, QWidget* parent = nullptr);
    ~TFormMain() override;

    // Header.
    QFrame* Bevel1 = nullptr;
    QFrame* Shape1 = nullptr;
    QLabel* Image3 = nullptr;
    TClickImage* Image4 = nullptr;
    // " Host Info: "
    QGroupBox* GroupBox4 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QPushButton* Button3 = nullptr;
    // " Time Zone: "
    QGroupBox* GroupBox2 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    // " Set the time: "
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    // " Current Date and Time: "
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    // Hidden pictures holding the tray icons: suspended, active.
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button4 = nullptr;
    TStatusBar* StatusBar1 = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* History1 = nullptr;
    QAction* N4 = nullptr;
    QAction* ShutDown3 = nullptr;
    QMenu* Edit3 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* N3 = nullptr;
    QAction* Cut1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;

    // The tray menu.
    QMenu* PopupMenu1 = nullptr;
    QAction* About1 = nullptr;
    QAction* Properties1 = nullptr;
    QAction* History2 = nullptr;
    QAction* Suspend1 = nullptr;
    QAction* N1 = nullptr;
    QAction* ShutDown1 = nullptr;

    // The window's context menu.
    QMenu* PopupMenu2 = nullptr;
    QAction* SetTime1 = nullptr;
    QAction* Suspend2 = nullptr;
    QAction* N2 = nullptr;
    QAction* ShutDown2 = nullptr;

    StandardEditActions* ActionList1 = nullptr;
    QAction* EditUndo1 = nullptr;
    QAction* EditCut1 = nullptr;
    QAction* EditCopy1 = nullptr;
    QAction* EditPaste1 = nullptr;

    ClassicTimer* Timer1 = nullptr;
    SleepCountingTimer* Timer2 = nullptr;
    QPointer<TDaytimeClient> DaytimeClient1;

    // Window.
    void FormCreate();
    void FormActivate();
    void Image4Click();
    // Time setting.
    void Button2Click();
    // Sets the clock from `queries` replies of the server (the daily
    // setting refines its estimate with several, a few more where replies
    // are set aside or the path jitters; a click asks once). Returns whether
    // it wrote the clock.
    bool setTheTime(SettingInProgress::Origin origin, int queries);
    // What the last setting that wrote the clock knew (diagnostics, tests,
    // the accuracy benchmark).
    struct LastSetting {
        int replies = 0;
        int setAside = 0;
        // The server's time less the clock's before the write, and how far
        // the written instant may be off, in microseconds.
        std::int64_t offset = 0;
        std::int64_t uncertainty = 0;
    };
    const LastSetting& lastSetting() const { return m_lastSetting; }
    // Suspending automatic setting or choosing "Only when asked" stops a
    // daily setting in progress before it writes anything.
    void cancelDailySetting();
    void About1Click();
    void ShowTime();
    // Now, as the window shows it: in the chosen zone once one is chosen.
    LocalTime ShownTime();
    // Connection feedback.
    void DaytimeClient1Connect();
    void DaytimeClient1Disconnect();
    void DaytimeClient1HostResolved();
    void DaytimeClient1Status(const std::string& status);
    void DaytimeClient1ConnectionFailed();
    void DaytimeClient1InvalidHost(bool& handled);
    // Settings.
    void GetHistory();
    void SetHistory();
    void Button3Click();
    // Mode selection and the logon start entry.
    void RadioButton1Click();
    void RadioButton2Click();
    void PutInRegistry();
    void TakeOutOfRegistry();
    // The logon entry's command line: the quoted program path, " -HITHERE".
    std::string LogonCommandLine() const;
    // Tray icon and suspension.
    bool NotifyTray(int command);
    QIcon ToggleAutoSet();
    const char* TrayTipText() const;
    void TrayIconMessage(TMessage& message);
    void Dispatch(TMessage& message);
    // The icons of the two states, as the hidden pictures hold them. They
    // are read when first needed: many runs never show the tray icon.
    const QIcon& suspendedIcon();
    const QIcon& activeIcon();
    // Tray, scheduler, hiding, showing and shut-down.
    void Timer2Timer();
    void Suspend1Click();
    void Properties1Click();
    void PopupMenu1Popup();
    void Button4Click();
    void Shutdown1Click();
    void ShutDown3Click();
    // Another start of the program asked for the window.
    // `activationToken`: the later start's XDG_ACTIVATION_TOKEN, or empty.
    void ShowRequestedByAnotherStart(const QByteArray& activationToken = {});
    // The history of settings: both "History..." items open its window,
    // made when first asked for.
    void History1Click();
    // Adds a setting that wrote the clock to the history: the instant
    // written, the offset found with its uncertainty, the last query's
    // round trip and how many queries there were. The server and who asked
    // are the window's to know. A file that cannot take it is said once,
    // after the setting.
    void recordSetting(std::int64_t atMicros, std::int64_t offsetMicros,
                       std::int64_t uncertaintyMicros, std::int64_t roundTripMicros, int queries);
    // The history's window, once it has been asked for.
    THistoryWindow* historyWindow() const;

    // The factor the design layout is drawn at: 1 at the desktop's regular
    // font size, larger for a larger desktop font, and smaller where the
    // window would not fit its screen otherwise.
    qreal layoutScale() const { return m_scale; }

    // What the window manager adds around the window (title bar, border):
    // the real frame once the window has one, an allowance until then.
    QMargins frameAllowance() const;

    // The outer size: the window with its menu bar and status bar.
    QSize outerSize() const;
    void setOuterWidth(int width);
    void setOuterHeight(int height);

    // Whether the stored settings have been shown in the window in this run
    // (the first activation's apply step ran). Until then a save would write
    // values the user has never seen.
    bool settingsShown() const { return m_settingsShown; }

    // The display connection has broken and Qt ends the program next: the
    // settings the window holds are written now if the file lacks them.
    void saveBeforeDisplayLoss();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static constexpr const char* SuspendedText = "Automatic time setting is suspended";
    static constexpr const char* LogonStartOffText =
        "The desktop's startup settings keep Horavane from starting at logon";
    // Said when there is no tray to hide in.
    static constexpr const char* NoNotificationAreaText =
        "This desktop has no notification area; Horavane keeps its window open";

    QSize availableArea() const;
    QRect availableGeometry() const;
    // Centred in the screen's available area, title bar included.
    void placeOnScreen();
    // Once mapped, with the frame the window manager really put around it.
    void fitToRealFrame();
    static bool PlacesItsWindows();
    void waitForNotificationArea();
    void notificationAreaWaitEnded();
    void notificationAreaAppeared();
    void notificationAreaGone();
    void watchNotificationArea(bool hidden);
    void sayNoNotificationArea();
    // The steps of setTheTime, each on the one setting's state.
    bool prepareSetting(SettingRun& run);
    WaitEnd askServer(SettingRun& run);
    // Asks again while the setting refines; false when the run ends there
    // (cancelled, a shut-down, a wait ended from outside).
    bool refineSetting(SettingRun& run, int queries);
    bool writeSetting(SettingRun& run);
    // Whether the step the setting would make may be made: one beyond the
    // limit is asked of the user, or refused in the daily mode
    // (main/clock_step.h).
    bool stepAllowed(SettingRun& run, const ServerTime& given);
    void refuseDailyStep(std::int64_t offBy);
    bool goOn(const SettingRun& run, WaitEnd end) const;
    bool endCancelled(const SettingRun& run);
    WaitEnd waitForServersTurn(const std::string& host);
    // Waits in the event loop until the monotonic clock reaches `moment`,
    // showing `status` (given the whole seconds left) in the status bar.
    WaitEnd waitUntil(std::chrono::steady_clock::time_point moment,
                      const std::function<QString(long long secondsLeft)>& status);
    void reportClockOffset(std::int64_t offBy, std::int64_t uncertainty);
    void showHistoryRecords();
    void refreshVisibleHistory();
    // Instants as the window tells them: in the chosen zone once one is
    // chosen, else in the machine's.
    ZoneClock shownZone();
    void showFromTray();
    void runShutDownSequence();
    void storeModeWithLogonEntry(bool daily);
    void sayWhetherLogonStartIsOff();
    // Chooses the mode the stored settings (or a logon start) name; its
    // handler then knows the choice is not the user's.
    void chooseStoredMode(bool daily);
    WaitEnd reportUnusableSettingsFile();
    // A save that could not write the settings file: its message goes to
    // the user once in a run (raised from here), later ones only to the
    // status bar.
    void settingsNotSaved(const std::string& message);
    // The nine stored texts as the window holds them, in the order stored.
    using SettingsValues = std::array<std::string, 9>;
    static constexpr std::size_t DailyValue = 5;
    SettingsValues windowValues() const;
    // Writes the nine values as one unit; why not, naming the file, when it
    // could not.
    std::optional<std::string> storeValues(const SettingsValues& values);
    // A setting changed by the user reaches the file: a choice at once, a
    // typed field when the typing pauses or the field is left; at most one
    // write a second.
    void bindSettingsSaves();
    void settingChanged(bool typed);
    void saveChange();
    void noteUnsavedSettings();
    void buildLayout();
    // buildLayout's steps: each group box and the rows around them, then
    // what the keyboard and screen readers are told, the design's places
    // kept for every scale, the status bar and the timers.
    void buildBanner(QWidget* client);
    void buildHostInfo(QWidget* client);
    void buildTimeZone(QWidget* client);
    void buildModeChoice(QWidget* client);
    void buildClockDisplay(QWidget* client);
    void buildButtons(QWidget* client);
    void describeControls();
    void keepDesign(QWidget* client);
    void buildStatusBarAndTimers();
    void buildMenus();
    // The family the design's texts are drawn in.
    static QFont designFont();
    // Draws the design at `factor`: fonts, places, controls grown to fit
    // their texts, the window's smallest size, the pictures.
    void applyScale(qreal factor);
    // The desktop font's factor, made smaller where the window would not
    // fit its screen's available area with a frame around it.
    void fitLayoutToScreen();
    // The window moved to another screen: the layout fits that one.
    void fitToScreen();
    // The logo and the banner, drawn for the screen the window is on.
    void drawPictures();
    // What waits until the window's first frame is on the screen (or, when
    // the window starts hidden, is done at once): the window icon and the
    // settings file's creation.
    void afterFirstFrame();
    // The window's event handler, one concern each: the first frame (and
    // what waits for it), and the stored settings applied at first sight.
    void watchFirstFrame(QEvent::Type type);
    void applySettingsAtFirstSight();
    void loadTrayPictures();
    // Makes the settings file and its key when the first load found none.
    void createSettingsFile();
    void bindHandlers();
    void bindClient();
    void runGuarded(const char* name, const std::function<void()>& handler);
    // The handler, run through the guard under its name.
    std::function<void()> guarded(const char* name, void (TFormMain::*handler)());
    template <typename Sender, typename Signal>
    void bind(Sender* sender, Signal signal, const char* name, void (TFormMain::*handler)());

    Services m_services;
    // The factor the desktop's font asks for, and the one the window is
    // drawn at (no larger than fits the screen).
    qreal m_fontScale = 1.0;
    qreal m_scale = 1.0;
    // The controls' places in the design, before any scaling.
    std::vector<std::pair<QWidget*, QRect>> m_design;
    // The device pixel ratio and the layout's factor the logo and the
    // banner were drawn for.
    qreal m_picturesRatio = 0;
    qreal m_picturesScale = 0;
    QIcon m_suspendedIcon;
    QIcon m_activeIcon;
    bool m_firstFrameDone = false;
    // The frame the size and place were made for, and on which screen.
    QMargins m_frameUsed;
    const QScreen* m_frameScreen = nullptr;
    // A shown start whose stored mode is "Once a day" shows the choice in
    // its first frame and runs the choice's handler (tray icon, logon entry)
    // right after it.
    bool m_dailyAfterFirstFrame = false;
    bool m_shownOnce = false;
    // How long a shown window waits for its first frame before it does
    // what follows that frame anyway.
    static constexpr int FirstFrameWaitMs = 1000;
    bool m_activatedOnce = false;
    bool m_settingsShown = false;
    // What the settings file holds as far as this run knows (after a load
    // that found all nine values, or a save); a save of the same is skipped.
    std::optional<SettingsValues> m_settingsOnDisk;
    std::optional<std::chrono::steady_clock::time_point> m_lastSettingsWrite;
    // The last failed save's cause that was said: the same again is not.
    std::string m_lastSaveFailure;
    static constexpr int TypingPauseMs = 1000;
    static constexpr int SaveSpacingMs = 1000;
    QTimer* m_typingPause = nullptr;
    QTimer* m_saveSpacing = nullptr;
    // The user has been told in this run that the settings file is not
    // written (at start-up or at a failed save); later saves say so in the
    // status bar only, until one succeeds.
    bool m_settingsFileNamed = false;
    bool m_settingsNotSaved = false;
    // The user has been told in this run that the history is not kept.
    bool m_historyNotKeptSaid = false;
    QPointer<THistoryWindow> m_historyWindow;
    // While the first showing applies the settings, the start-up box waits
    // until the window is up.
    bool m_holdStartupBox = false;
    // What the last load found: the file's state, the values it could not
    // read and the first error among them.
    RegistryHive::FileState m_settingsFileState = RegistryHive::FileState::Missing;
    // Why the file cannot be written, when that is what the state says.
    std::string m_settingsFileFailure;
    bool m_settingsKeyExisted = false;
    std::set<std::string> m_unreadSettings;
    std::exception_ptr m_settingsError;
    bool m_modeFromStore = false;
    // The setting in progress, from its first query to its write: the
    // user's own or the daily mode's (its refinement takes seconds).
    SettingInProgress* m_setting = nullptr;
    bool m_shuttingDown = false;
    // The shut-down sequence is on the stack (its save box may be open).
    bool m_shutDownRunning = false;
    bool m_closingForShutDown = false;
    // A hidden start's wait for a notification area, while one runs.
    QTimer* m_notificationAreaWait = nullptr;
    // The wait for a server's turn, while one runs.
    QEventLoop* m_waitLoop = nullptr;
    // When each server (by host name and by address) may be asked next, for
    // this copy and every other; the client records every query's end there.
    ServerTurns m_turns;
    LastSetting m_lastSetting;
    // The daily setting refused a step too far: set by the setting, read by
    // the tick that ran it.
    bool m_stepRefused = false;
    // The day the tray last told of such a refusal, as TodayDayMark writes
    // it: once a day is enough.
    std::string m_stepRefusalToldOn;
};

} // namespace horavane
