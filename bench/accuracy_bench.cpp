// How close the program sets the clock, against a loopback server that tells
// the true time (the machine's time less 123.456 s) with an emulated delay
// each way: the window's own set-time code on the simulated clock, never the
// machine's. Prints the largest |error| of one query and of 3 and 5 timed
// queries for each delay, over the server's phases 0.1 to 0.9.
//   bench_accuracy [rounds per phase, 1 if left out]

#include "main/form_main.h"
#include "platform/clock/simulated_clock.h"
#include "platform/registry/registry_hive.h"
#include "platform/ui/application.h"
#include "support/fake_resolver.h"
#include "support/fakes.h"
#include "support/truth_server.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace horavane;

namespace {

constexpr std::int64_t Shift = -123456000;

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HORAVANE_CLOCK", "simulated");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

    FakeDialogs dialogs;
    TApplication application(dialogs);
    // Runs with the machine's clock, never writes it; its file is the run's own.
    SimulatedClock clock(home.path().toStdString() + "/simulated-clock");
    SteadyClock monotonic;
    FakeResolver resolver;
    FakeUrlOpener urlOpener;
    RegistryHive hive(home.path().toStdString() + "/horavane/registry.db",
                      home.path().toStdString() + "/autostart");
    FakeTrayShell tray;

    // One window for the whole run (its end would end the event loops); its
    // pause between two queries to one server is shortened to 300 ms.
    TFormMain form(Services{application,
                            dialogs,
                            clock,
                            monotonic,
                            resolver,
                            urlOpener,
                            hive,
                            tray,
                            "/usr/bin/horavane",
                            {},
                            900000,
                            {},
                            nullptr,
                            30000,
                            300});
    form.Edit1->setText(QStringLiteral("127.0.0.1"));
    form.Edit4->setText(QStringLiteral("5"));
    form.ComboBox1->setCurrentIndex(1);

    const double phases[] = {0.1, 0.3, 0.5, 0.7, 0.9};
    const int delays[] = {0, 50, 150};
    const int plans[] = {1, 3, 5};
    std::printf("delay  queries  max |error| ms  (phases 0.1 0.3 0.5 0.7 0.9, %d round%s each)\n",
                rounds, rounds == 1 ? "" : "s");
    for (const int delay : delays) {
        TruthDaytimeServer server(Shift, std::chrono::milliseconds(delay));
        for (const int queries : plans) {
            form.Edit2->setText(QString::number(server.port()));
            double worst = 0;
            std::printf("%3d ms  %7d ", delay, queries);
            for (const double phase : phases) {
                double phaseWorst = 0;
                for (int round = 0; round < rounds; ++round) {
                    // The server's turn comes first (the window waits for it),
                    // then the first query is stamped at this phase of the
                    // server's second.
                    std::this_thread::sleep_for(std::chrono::milliseconds(350));
                    double start = phase - delay / 1000.0;
                    if (start < 0) {
                        start += 1;
                    }
                    server.waitForPhase(start);
                    const std::size_t before = dialogs.shown.size();
                    application.Guard(
                        [&] { form.setTheTime(SettingInProgress::Origin::User, queries); });
                    if (dialogs.shown.size() != before) {
                        std::fprintf(stderr, "failed: %s\n",
                                     dialogs.shown.back().text.toStdString().c_str());
                        return 1;
                    }
                    const double error =
                        static_cast<double>(clock.NowMicros() - server.truthMicros()) / 1000.0;
                    phaseWorst = std::max(phaseWorst, error < 0 ? -error : error);
                }
                std::printf(" %7.1f", phaseWorst);
                std::fflush(stdout);
                worst = std::max(worst, phaseWorst);
            }
            std::printf("   max %7.1f\n", worst);
        }
    }
    return 0;
}
