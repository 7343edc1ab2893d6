// Horavane's entry point: the application object, the real platform
// services, the main window, the message loop.

#include "application.h"
#include "clock.h"
#include "dialogs.h"
#include "form_main.h"
#include "host_resolver.h"
#include "registry_hive.h"
#include "url_opener.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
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
        RegistryHive hive(RegistryHive::DefaultPath());
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeFirst();

        TFormMain FormMain(
            Services{application, dialogs, *clock, resolver, urlOpener, hive, arguments, {}});
        dialogs.setParent(&FormMain);
        QApplication::exec();
        dialogs.setParent(nullptr);
    });
    return 0;
}
