#pragma once

#include "main/form_main.h"
#include "main/history.h"
#include "net/daytime_client.h"
#include "platform/registry/registry_hive.h"
#include "platform/session/application.h"
#include "platform/ui/controls.h"
#include "support/fake_resolver.h"
#include "support/fakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace horavane {

// The main window on fakes: dialogs the test answers, a clock that stands
// still, a resolver from a table, a hive in a temporary config home.
class FormFixture : public ::testing::Test {
protected:
    FormFixture()
        : application(dialogs),
          hive(configHome.path().toStdString() + "/horavane/registry.db", autostartFolder()) {
        endedLoopsCleared();
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        application.setTitle(QStringLiteral("Horavane"));
        resolver.add("time.test", "127.0.0.1");
        History = THistory{};
        autoSetActive = 0;
    }

    // The window goes first: its destruction runs the shut-down sequence,
    // which still reports to the fakes and the trace.
    ~FormFixture() override { form.reset(); }

    std::string autostartFolder() const { return configHome.path().toStdString() + "/autostart"; }

    // Creates the window with these command-line parameters.
    TFormMain& create(QStringList arguments = {}) {
        form.reset();
        // The last window's destruction ran the shut-down sequence.
        endedLoopsCleared();
        form = std::make_unique<TFormMain>(Services{
            application, dialogs, *clockInUse, *monotonicInUse, resolver, urlOpener, hive, tray,
            programPath, arguments, 900000, [this](const char* name) { trace.emplace_back(name); },
            &dailyClock, trayWaitMs, serverQueryIntervalMs, dailyQueries});
        // What the first showing has to say comes once the window is up,
        // from the event loop; the program's loop would run it next.
        QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
        return *form;
    }

    // Creates the window and, when it shows, waits for its first frame and
    // what follows it: the start as a user meets it, with the stored daily
    // mode's tray icon and logon entry in place.
    TFormMain& createDrawn(QStringList arguments = {}) {
        TFormMain& f = create(std::move(arguments));
        if (f.isVisible()) {
            EXPECT_TRUE(firstFrame(f));
        }
        return f;
    }

    // Waits until the window's first frame is drawn and what follows it is
    // done: the window icon, a first start's settings file and key, the
    // stored daily mode's handler.
    static bool firstFrame(TFormMain& f) {
        return QTest::qWaitForWindowExposed(&f) &&
               QTest::qWaitFor([&f] { return !f.windowIcon().isNull(); });
    }

    int traced(const std::string& name) const {
        return static_cast<int>(std::count(trace.begin(), trace.end(), name));
    }

    // A shut-down in an earlier test of this process ended the application's
    // loops for good (QCoreApplication::exit): every nested loop would now
    // return at once. A pass of the application's own loop clears that.
    static void endedLoopsCleared() {
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
        if (probe.exec() == 1) {
            return;
        }
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    QTemporaryDir configHome;
    FakeDialogs dialogs;
    FakeClock clock;
    Clock* clockInUse = &clock; // the window's clock; the fake unless a test chooses another
    SteadyClock steady;
    FakeMonotonicClock monotonic;
    // The window's interval clock: the machine's unless a test places the
    // waits itself with the fake.
    MonotonicClock* monotonicInUse = &steady;
    // Between two queries to one server: 4 s unless a test shortens it.
    int serverQueryIntervalMs = 4000;
    // Replies a daily setting asks for: 5 unless a test about the scheduler
    // alone wants one.
    int dailyQueries = 5;
    FakeResolver resolver;
    FakeUrlOpener urlOpener;
    FakeTrayShell tray;
    FakeSleepClock dailyClock;
    int trayWaitMs = 30000;
    std::string programPath = "/opt/Horavane 2/bin/horavane";
    TApplication application;
    RegistryHive hive;
    std::unique_ptr<TFormMain> form;
    std::vector<std::string> trace;
};

} // namespace horavane
