// How close the program sets the clock, against a loopback server that tells
// the true time (the machine's time less 123.456 s) and emulates the network
// in itself: each connection waits f before it stamps and b after, as the
// delay model draws them. The window's own set-time code runs, on a clock
// that records each write against the truth and never touches the machine's
// clock, with the 4 s turn between two queries to one server shortened.
// For each model, `runs` settings of one query ("Set The Time") and as many
// refinements (the daily setting's), each first asked at a random phase of
// the server's second, and `runs` / 4 more of one query at phases 0.985 to
// 0.999 (where a late reading once put the truth outside what was stated).
// Every model runs twice in the one run: idle (all models first), and under
// load, with two busy processes per core that the bench starts and ends
// itself; under load the program's thread runs at their priority and the
// truth servers at the bench's start priority, as a server on another
// machine would not share this one's load. It prints the
// largest and the 99th-percentile |error| of both kinds of setting, how
// often the truth lay inside the stated uncertainty, how many queries the
// refinement asked, and the loaded 99th percentile against the idle one.
//   bench_accuracy [runs per model, 200 if left out] [model name part]

#include "main/form_main.h"
#include "platform/registry/registry_hive.h"
#include "platform/session/application.h"
#include "support/fake_resolver.h"
#include "support/fakes.h"
#include "support/truth_server.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace horavane;
using namespace std::chrono_literals;
using Delays = TruthDaytimeServer::Delays;

namespace {

constexpr std::int64_t Shift = -123456000;
// The turn between two queries to one server, shortened from 4 s.
constexpr int TurnMs = 100;

struct Model {
    const char* name;
    // The delays of the n-th query of a setting (from 1).
    std::function<Delays(int query, std::mt19937_64& random)> delays;
};

std::chrono::microseconds ms(double milliseconds) {
    return std::chrono::microseconds(static_cast<std::int64_t>(milliseconds * 1000));
}

Delays each(double f, double b) {
    return {ms(f), ms(b), {}};
}

double uniform(std::mt19937_64& random, double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(random);
}

const Model Models[] = {
    {"symmetric 0 ms",
     [](int, std::mt19937_64&) {
         return each(0, 0);
     }},
    {"symmetric 50 ms",
     [](int, std::mt19937_64&) {
         return each(50, 50);
     }},
    {"symmetric 150 ms",
     [](int, std::mt19937_64&) {
         return each(150, 150);
     }},
    {"100 +/- 40 ms each way",
     [](int, std::mt19937_64& r) {
         return each(uniform(r, 60, 140), uniform(r, 60, 140));
     }},
    {"100 +/- 40 ms, 10% 300 ms late",
     [](int, std::mt19937_64& r) {
         Delays d = each(uniform(r, 60, 140), uniform(r, 60, 140));
         if (uniform(r, 0, 1) < 0.1) {
             d.after += 300ms;
         }
         return d;
     }},
    {"uneven f 20 / b 180 ms",
     [](int, std::mt19937_64&) {
         return each(20, 180);
     }},
    {"20 ms, 2nd reply f 20 / b 280 ms",
     [](int query, std::mt19937_64&) {
         return query == 2 ? each(20, 280) : each(20, 20);
     }},
};

// Under load the program's thread and the busy processes run at this nice
// value: they share the processors as equals, while the truth server, which
// stands for another machine, keeps the bench's start priority and is not
// slowed by a load it would not be on. (Raising a nice value needs no
// privilege; lowering it back does, so every idle row runs first.)
constexpr int LoadedNice = 19;

// Makes the truth servers on a thread of its own, started at the bench's
// start priority: a server's thread takes the priority of the thread that
// makes it, and the program's thread is lowered under load.
class ServerMaker {
public:
    ServerMaker() : m_worker([this] { run(); }) {}
    ~ServerMaker() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_worker.join();
    }
    ServerMaker(const ServerMaker&) = delete;
    ServerMaker& operator=(const ServerMaker&) = delete;

    std::unique_ptr<TruthDaytimeServer> make() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wanted = true;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_made != nullptr; });
        return std::move(m_made);
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_wanted || m_stop; });
            if (m_stop) {
                return;
            }
            m_wanted = false;
            m_made = std::make_unique<TruthDaytimeServer>(Shift, 0ms);
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_wanted = false;
    bool m_stop = false;
    std::unique_ptr<TruthDaytimeServer> m_made;
    std::thread m_worker;
};

// Two busy processes per core, for as long as it lives: a machine whose
// every core is wanted twice over, as when the program runs among others.
class BusyLoad {
public:
    BusyLoad() {
        const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
        for (long i = 0; i < 2 * cores; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // As low as the program's own thread goes under load.
                (void)::setpriority(PRIO_PROCESS, 0, LoadedNice);
                volatile unsigned long spin = 0;
                for (;;) {
                    spin = spin + 1;
                }
            }
            if (pid > 0) {
                m_busy.push_back(pid);
            }
        }
    }
    ~BusyLoad() {
        for (const pid_t pid : m_busy) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;
    int processes() const { return static_cast<int>(m_busy.size()); }

private:
    std::vector<pid_t> m_busy;
};

// The load average over the last minute, as the kernel counts it.
double loadAverage() {
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

struct Figures {
    std::vector<double> errors; // |error|, ms
    int inside = 0;             // settings with the truth inside the stated uncertainty
    int queries = 0;
    int mostQueries = 0;

    double largest() const { return errors.empty() ? 0 : errors.back(); }
    double percentile99() const {
        return errors.empty() ? 0 : errors[static_cast<std::size_t>(errors.size() * 99 / 100)];
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HORAVANE_CLOCK", "simulated");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::string only = argc > 2 ? argv[2] : "";
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

    FakeDialogs dialogs;
    TApplication application(dialogs);
    // Records each write against the truth; the machine's clock is never
    // touched.
    TruthClock clock(Shift, Shift);
    SteadyClock monotonic;
    FakeResolver resolver;
    FakeUrlOpener urlOpener;
    RegistryHive hive(home.path().toStdString() + "/horavane/registry.db",
                      home.path().toStdString() + "/autostart");
    FakeTrayShell tray;

    // One window for the whole run (its end would end the event loops).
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
                            TurnMs,
                            5,
                            {}});
    form.Edit1->setText(QStringLiteral("127.0.0.1"));
    form.Edit4->setText(QStringLiteral("5"));
    form.ComboBox1->setCurrentIndex(1);

    std::mt19937_64 random(20261218);
    // One setting against a server of its own (it stops by itself after two
    // minutes), first asked at `phase` of the server's second; false when it
    // failed.
    ServerMaker maker;
    const auto settle = [&](const Model& model, int planned, double phase, Figures& figures) {
        const std::unique_ptr<TruthDaytimeServer> made = maker.make();
        TruthDaytimeServer& server = *made;
        // Drawn on the server's thread, from a generator of its own.
        server.script([&model, draws = std::mt19937_64(random())](int query) mutable {
            return model.delays(query, draws);
        });
        form.Edit2->setText(QString::number(server.port()));
        // The server's turn first (the window would wait for it), then the
        // first query at the phase.
        std::this_thread::sleep_for(std::chrono::milliseconds(TurnMs + 10));
        server.waitForPhase(phase);
        const std::size_t shown = dialogs.shown.size();
        const std::size_t written = clock.errors.size();
        application.Guard([&] { form.setTheTime(SettingInProgress::Origin::User, planned); });
        if (dialogs.shown.size() != shown || clock.errors.size() != written + 1) {
            std::fprintf(stderr, "%s: the setting failed: %s\n", model.name,
                         dialogs.shown.size() != shown
                             ? dialogs.shown.back().text.toStdString().c_str()
                             : "no write");
            return false;
        }
        const std::int64_t error = clock.errors.back();
        const std::int64_t size = error < 0 ? -error : error;
        figures.errors.push_back(static_cast<double>(size) / 1000.0);
        figures.inside += size <= form.lastSetting().uncertainty ? 1 : 0;
        figures.queries += server.accepted();
        figures.mostQueries = std::max(figures.mostQueries, server.accepted());
        return true;
    };
    const int edgeRuns = std::max(1, runs / 4);
    std::printf("%d runs per model (and %d of one query at phases 0.985 to 0.999); |error| in ms: "
                "largest / 99th percentile; truth inside the stated uncertainty\n",
                runs, edgeRuns);
    std::printf("%-34s %-7s %-24s %-24s %-10s %-16s %s\n", "model", "load", "one query",
                "refinement", "edge in", "queries", "loaded/idle 99th");
    std::vector<double> idle99(2 * std::size(Models), 0.0);
    std::unique_ptr<BusyLoad> load;
    for (const bool loaded : {false, true}) {
        if (loaded) {
            (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), LoadedNice);
            load = std::make_unique<BusyLoad>();
        }
        for (std::size_t m = 0; m < std::size(Models); ++m) {
            const Model& model = Models[m];
            if (!only.empty() && std::string(model.name).find(only) == std::string::npos) {
                continue;
            }
            Figures one;
            Figures refined;
            Figures edge;
            for (int run = 0; run < runs; ++run) {
                if (!settle(model, 1, uniform(random, 0, 1), one) ||
                    !settle(model, 5, uniform(random, 0, 1), refined)) {
                    return 1;
                }
                if (run < edgeRuns && !settle(model, 1, uniform(random, 0.985, 0.999), edge)) {
                    return 1;
                }
            }
            const double loadSeen = loadAverage();
            std::sort(one.errors.begin(), one.errors.end());
            std::sort(refined.errors.begin(), refined.errors.end());
            char loadText[32];
            char oneText[64];
            char refinedText[64];
            char edgeText[32];
            char ratioText[64] = "";
            std::snprintf(loadText, sizeof loadText, "%s %.0f", loaded ? "busy" : "idle", loadSeen);
            std::snprintf(oneText, sizeof oneText, "%6.1f / %6.1f, %5.1f%%", one.largest(),
                          one.percentile99(), 100.0 * one.inside / runs);
            std::snprintf(refinedText, sizeof refinedText, "%6.1f / %6.1f, %5.1f%%",
                          refined.largest(), refined.percentile99(), 100.0 * refined.inside / runs);
            std::snprintf(edgeText, sizeof edgeText, "%5.1f%%", 100.0 * edge.inside / edgeRuns);
            if (loaded) {
                std::snprintf(ratioText, sizeof ratioText, "%.2f / %.2f",
                              idle99[2 * m] > 0 ? one.percentile99() / idle99[2 * m] : 0.0,
                              idle99[2 * m + 1] > 0 ? refined.percentile99() / idle99[2 * m + 1]
                                                    : 0.0);
            } else {
                idle99[2 * m] = one.percentile99();
                idle99[2 * m + 1] = refined.percentile99();
            }
            char queriesText[32];
            std::snprintf(queriesText, sizeof queriesText, "%.2f mean, %d most",
                          static_cast<double>(refined.queries) / runs, refined.mostQueries);
            std::printf("%-34s %-7s %-24s %-24s %-10s %-16s %s\n", model.name, loadText, oneText,
                        refinedText, edgeText, queriesText, ratioText);
            std::fflush(stdout);
        }
    }
    return 0;
}
