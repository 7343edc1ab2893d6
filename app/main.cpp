// Horavane's entry point: the command line, the application object, the real
// platform services, the main window, the message loop.

#include "clock/clock.h"
#include "form_main.h"
#include "net/host_resolver.h"
#include "registry/autostart_entry.h"
#include "registry/registry_hive.h"
#include "shell/tray_shell.h"
#include "start_options.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/url_opener.h"

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <memory>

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

// The running program's own file, as the system reports it.
QString ProgramPath() {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

} // namespace

int main(int argc, char** argv) {
    const StartOptions options = ParseStartOptions(rawArguments(argc, argv));
    if (options.action != StartOptions::Action::Run) {
        std::FILE* out = options.action == StartOptions::Action::Error ? stderr : stdout;
        std::fputs(options.output.toLocal8Bit().constData(), out);
        return options.exitCode;
    }

    QApplication qtApp(argc, argv);
    QtDialogs dialogs;
    TApplication application(dialogs);
    application.Guard([&] {
        application.setTitle(QStringLiteral("Horavane"));
        // The window decides for itself whether it shows (FormCreate).
        application.ShowMainForm = false;

        std::unique_ptr<Clock> clock = MakeClockFromEnvironment();
        QtHostResolver resolver;
        DesktopUrlOpener urlOpener;
        RegistryHive hive(RegistryHive::DefaultPath(), DefaultAutostartFolder());
        QtTrayShell tray;
        QStringList arguments;
        if (options.hidden) {
            arguments << QString::fromLatin1(HiddenStartOption);
        }

        TFormMain FormMain(Services{application, dialogs, *clock, resolver, urlOpener, hive, tray,
                                    ProgramPath(), arguments, {}});
        dialogs.setParent(&FormMain);
        QApplication::exec();
        dialogs.setParent(nullptr);
    });
    return 0;
}
