// Horavane's entry point: the command line, the application object, the real
// platform services, the main window, the message loop.

#include "main/form_main.h"
#include "main/query_command.h"
#include "main/start_options.h"
#include "net/server_turns.h"
#include "platform/clock/boot_clock.h"
#include "platform/clock/clock.h"
#include "platform/clock/monotonic_clock.h"
#include "platform/log.h"
#include "platform/net/host_resolver.h"
#include "platform/registry/registry_hive.h"
#include "platform/session/application.h"
#include "platform/session/session_signals.h"
#include "platform/session/single_instance.h"
#include "platform/shell/autostart_entry.h"
#include "platform/shell/tray_shell.h"
#include "platform/ui/activation_token.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/lean_style.h"
#include "platform/ui/url_opener.h"

#include <QApplication>
#include <QSessionManager>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

using namespace horavane;

namespace {

// The command line is read before Qt starts, so --help and --version answer
// without a display.
QStringList rawArguments(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) {
        list << QString::fromLocal8Bit(argv[i]);
    }
    return list;
}

// Qt ends a program whose platform cannot start with an abort and several
// lines of advice. While Qt starts, its messages are held back: when it
// fails, Horavane names the first problem in one line and exits 1; when it
// starts, they are printed as usual.
QStringList startupLog;

void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const QString why = startupLog.isEmpty() ? text : startupLog.first();
        std::fprintf(stderr, "horavane: %s\n",
                     why.section(QLatin1Char('\n'), 0, 0).trimmed().toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    const QString category =
        QString::fromLatin1(context.category != nullptr ? context.category : "");
    startupLog << (category.isEmpty() || category == QLatin1String("default")
                       ? text
                       : category + QStringLiteral(": ") + text);
}

bool platformChosen(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return true;
    }
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "-platform" || a == "--platform" || a.startsWith("-platform=") ||
            a.startsWith("--platform=")) {
            return true;
        }
    }
    return false;
}

// The daily timer's first tick: 15 minutes. HORAVANE_TEST_FIRST_DAILY_TICK_MS
// shortens it for the end-to-end tests only (1 ms to 15 minutes).
int firstDailyTickMs() {
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("HORAVANE_TEST_FIRST_DAILY_TICK_MS", &ok);
    return ok && wanted >= 1 && wanted <= 900000 ? wanted : 900000;
}

// How long a hidden start waits for a notification area: 30 seconds.
// HORAVANE_TEST_TRAY_WAIT_MS shortens it for the end-to-end tests only (1 ms
// to 30 seconds).
int trayWaitMs() {
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("HORAVANE_TEST_TRAY_WAIT_MS", &ok);
    return ok && wanted >= 1 && wanted <= 30000 ? wanted : 30000;
}

// The running program's own file, byte for byte as the system reports it:
// a name that is not UTF-8 must reach the logon entry's check as it is.
std::string ProgramPath() {
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The command line's answers that need no window: --query, and --help,
// --version or an error. Nothing when the program is to run its window.
std::optional<int> answerWithoutWindow(int argc, char** argv, const StartOptions& options) {
    if (options.action == StartOptions::Action::Query) {
        // Nothing to save: Ctrl+C ends a query that waits, as any command.
        SessionSignals::ReleaseEarly();
        return QueryCommand(argc, argv, options); // no window, no display
    }
    if (options.action != StartOptions::Action::Run) {
        std::FILE* out = options.action == StartOptions::Action::Error ? stderr : stdout;
        std::fputs(options.output.toLocal8Bit().constData(), out);
        return options.exitCode;
    }
    return std::nullopt;
}

// Qt has started: its held-back messages are printed, and the program's own
// log, desktop entry, style and quit rule are set.
void settleQt() {
    qInstallMessageHandler(nullptr);
    InstallLogHandler();
    // The window belongs to the menu entry of this id: a Wayland app id,
    // and docks and task switchers find the entry's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.horavane.Horavane"));
    for (const QString& message : startupLog) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
    QApplication::setStyle(new LeanStyle);
    // A hidden program must not end when its last dialog closes; it ends
    // through its shut-down sequence.
    QApplication::setQuitOnLastWindowClosed(false);
}

// One copy per user: a later start hands its request to the running copy,
// which shows its window for a plain start, and ends with the status
// returned. Nothing when this copy is to run.
// What a later start asks of the running copy: nothing at a logon start
// ("hidden"), else to show its window, with the activation token the desktop
// launched this start with, where there is one ("show <token>"), so a Wayland
// compositor lets the window come forward.
QByteArray LaterStartRequest(bool hidden, const QByteArray& token) {
    if (hidden) {
        return QByteArrayLiteral("hidden");
    }
    return IsActivationToken(token) ? QByteArrayLiteral("show ") + token
                                    : QByteArrayLiteral("show");
}

bool IsShowRequest(const QByteArray& request, QByteArray& token) {
    if (request == "show") {
        token.clear();
        return true;
    }
    if (request.startsWith("show ") && IsActivationToken(request.mid(5))) {
        token = request.mid(5);
        return true;
    }
    return false;
}

std::optional<int> claimTheOneCopy(SingleInstance& instance, const StartOptions& options,
                                   const QByteArray& activationToken, Dialogs& dialogs) {
    switch (instance.claim()) {
    case SingleInstance::Role::Later:
        if (instance.sendToFirst(LaterStartRequest(options.hidden, activationToken))) {
            return 0;
        }
        // A copy holds the lock but did not answer in time (stopped, or
        // stuck): say so rather than start a second one beside it.
        (void)dialogs.messageBox(QStringLiteral(
            "Horavane is already running but does not answer. Try again in a moment."));
        return 1;
    case SingleInstance::Role::Alone:
    case SingleInstance::Role::First:
        if (!instance.problem().isEmpty()) {
            qCWarning(lcSession).noquote() << instance.problem();
        }
        break;
    }
    return std::nullopt;
}

// The real services, the window on them, the links from the session and
// from later starts to the window, and the message loop until the
// shut-down sequence ends it.
void runWindow(QApplication& qtApp, TApplication& application, QtDialogs& dialogs,
               SingleInstance& instance, const StartOptions& options) {
    if (application.Terminated() || SessionSignals::Received()) {
        return; // the session ended before the window was made
    }
    // The window decides for itself whether it shows (FormCreate).
    application.ShowMainForm = false;

    std::unique_ptr<Clock> clock = MakeClockFromEnvironment();
    SteadyClock monotonic;
    QtHostResolver resolver;
    DesktopUrlOpener urlOpener;
    RegistryHive hive(RegistryHive::DefaultPath(), DefaultAutostartFolder());
    QtTrayShell tray;
    BootClock dailyClock;
    QStringList arguments;
    if (options.hidden) {
        arguments << QString::fromLatin1(HiddenStartOption);
    }

    TFormMain FormMain(Services{application,
                                dialogs,
                                *clock,
                                monotonic,
                                resolver,
                                urlOpener,
                                hive,
                                tray,
                                ProgramPath(),
                                arguments,
                                firstDailyTickMs(),
                                {},
                                &dailyClock,
                                trayWaitMs(),
                                4000,
                                5,
                                ServerTurns::DefaultFolder()});
    instance.OnRequest = [&FormMain, &application](const QByteArray& request) {
        QByteArray token;
        if (IsShowRequest(request, token)) {
            application.Guard([&FormMain, &token] { FormMain.ShowRequestedByAnotherStart(token); });
        }
    };
    dialogs.setParent(&FormMain);
    // A display server that ends (with the session, or first) makes Qt end
    // the program at once: what the window holds reaches the file first.
    // When the session's shut-down had begun, its save is done and the
    // program has ended through it.
    SetDisplayLostHandler([&FormMain, &dialogs] {
        FormMain.saveBeforeDisplayLoss();
        if (dialogs.unattended()) {
            std::fflush(stderr);
            std::_Exit(0);
        }
    });
    // A session manager that asks its programs to save before the
    // session ends gets the settings saved.
    QObject::connect(&qtApp, &QGuiApplication::commitDataRequest, &FormMain,
                     [&FormMain, &application](QSessionManager&) {
                         application.Guard([&FormMain] { FormMain.SetHistory(); });
                     });
    // The logon entry starts the program at the next logon; a session
    // manager that restored it as well would start it a second time,
    // with the command line of this start (a plain start shows the
    // window at every logon).
    QObject::connect(
        &qtApp, &QGuiApplication::saveStateRequest, &FormMain,
        [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
    if (!application.Terminated()) {
        QApplication::exec();
    }
    SetDisplayLostHandler(nullptr);
    instance.OnRequest = nullptr;
    dialogs.setParent(nullptr);
}

} // namespace

// Called by the executable (launcher.cpp) once it has taken the session's
// signals; `caughtBefore` holds the last that came since, 0 for none.
extern "C" [[gnu::visibility("default")]] int
HoravaneMain(int argc, char** argv, volatile std::sig_atomic_t* caughtBefore) {
    // The program's own handlers from here on: a signal that came while the
    // libraries loaded is handed to them, so a logout while the program
    // starts ends it quietly, as one that comes now.
    SessionSignals::CatchEarly();
    if (caughtBefore != nullptr && *caughtBefore != 0) {
        (void)std::raise(*caughtBefore);
    }
    const StartOptions options = ParseStartOptions(rawArguments(argc, argv));
    if (const std::optional<int> answered = answerWithoutWindow(argc, argv, options)) {
        return *answered;
    }

    if (!platformChosen(argc, argv) && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("horavane: no graphical display found (DISPLAY and WAYLAND_DISPLAY are unset)\n",
                   stderr);
        return 1;
    }

    // Taken before Qt starts, which may take it for itself.
    const QByteArray activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
    qInstallMessageHandler(startupMessages);
    QApplication qtApp(argc, argv);
    settleQt();

    QtDialogs dialogs;
    TApplication application(dialogs);
    application.setTitle(QStringLiteral("Horavane"));
    // The end of the session (logout, a terminal closed, Ctrl+C): before
    // the window exists the program ends and changes nothing; from then on
    // it runs the same shut-down sequence as "Shut Down".
    SessionSignals sessionEnd;
    sessionEnd.OnSignal = [&application](int) {
        application.RequestShutDown();
    };
    if (SessionSignals::Received()) {
        return 0;
    }

    SingleInstance instance(QStringLiteral("horavane"));
    if (const std::optional<int> ended =
            claimTheOneCopy(instance, options, activationToken, dialogs)) {
        return *ended;
    }

    application.Guard([&] { runWindow(qtApp, application, dialogs, instance, options); });
    return 0;
}
