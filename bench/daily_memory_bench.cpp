// Memory per setting in the daily mode, over a long run made short: the real
// window with its real services (dialogs, tray, settings file, name lookup)
// and the simulated clock, the daily timer's tick run again and again
// against a daytime server of its own on loopback, each tick a setting.
//
//   daily_memory_bench [settings] [off-by seconds] [shown]
//
// Each setting moves the simulated clock by `off-by` seconds (10 when left
// out): past two seconds the daily mode says so in a tray message; 0 leaves
// the messages out. With `shown` the window is on screen all along.
//
// Runs only inside the test sandbox (scripts/sandbox): it gives itself a
// network namespace with one veth address, so the daily tick finds a network
// and sets the clock, and the clock it sets is the simulated one.
//
// NIST asks for four seconds between two queries to one server, which the
// window keeps on its monotonic clock; here that clock runs five seconds
// ahead at each reading, so no tick waits. The first 200 settings warm every
// cache and are not measured.

#include "main/form_main.h"
#include "main/history.h"
#include "platform/clock/monotonic_clock.h"
#include "platform/clock/simulated_clock.h"
#include "platform/net/host_resolver.h"
#include "platform/registry/registry_hive.h"
#include "platform/session/application.h"
#include "platform/shell/tray_shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/url_opener.h"
#include "support/loopback_listener.h"
#include "support/sandbox.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace horavane;

namespace {

constexpr int WarmUp = 200;

// Five seconds later at each reading: every query finds its server's turn
// come.
class HurriedClock : public MonotonicClock {
public:
    std::chrono::steady_clock::time_point now() override {
        m_ahead += std::chrono::seconds(5);
        return std::chrono::steady_clock::now() + m_ahead;
    }

private:
    std::chrono::steady_clock::duration m_ahead{};
};

// Answers every connection with a NIST line, on 127.0.0.1. Each reply is `offBy` seconds further
// ahead of the machine's time than the one before, so each setting moves the simulated clock by
// that much (and, past two seconds, says so in the tray).
class Server {
public:
    explicit Server(int offBy) : m_offBy(offBy) {
        m_fd = ListenOnLoopback(m_port, 64);
        m_thread = std::thread([this] { run(); });
    }
    ~Server() {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    void run() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) {
                continue;
            }
            ++m_answered;
            const std::time_t t =
                std::time(nullptr) + static_cast<std::time_t>(m_answered) * m_offBy;
            std::tm u{};
            ::gmtime_r(&t, &u);
            char line[128];
            const long mjd = static_cast<long>(t / 86400) + 40587;
            const int n = std::snprintf(line, sizeof line,
                                        "\n%ld %02d-%02d-%02d %02d:%02d:%02d 50 0 0 606.6 "
                                        "UTC(NIST) * \n",
                                        mjd, u.tm_year % 100, u.tm_mon + 1, u.tm_mday, u.tm_hour,
                                        u.tm_min, u.tm_sec);
            (void)!::send(peer, line, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            ::close(peer);
        }
    }

    int m_offBy;
    long long m_answered = 0;
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class NoUrls : public UrlOpener {
public:
    bool open(const QUrl&) override { return false; }
};

// A box would stop the run: each is counted and printed instead.
class CountedDialogs : public Dialogs {
public:
    WaitEnd errorBox(const QString& text) override { return shown("Error", text); }
    WaitEnd messageBox(const QString& text) override { return shown("Horavane", text); }
    WaitEnd exceptionBox(const QString& title, const QString& text) override {
        return shown(title, text);
    }
    WaitEnd question(const QString& text, const QString&) override {
        (void)shown("question", text);
        return WaitEnd::Refused;
    }
    WaitEnd inputQuery(const QString&, const QString& prompt, QString&, int) override {
        (void)shown("input", prompt);
        return WaitEnd::Refused;
    }
    int boxes = 0;

private:
    WaitEnd shown(const QString& title, const QString& text) {
        if (++boxes <= 5) {
            std::fprintf(stderr, "box: %s: %s\n", title.toLocal8Bit().constData(),
                         text.toLocal8Bit().constData());
        }
        return WaitEnd::Done;
    }
};

long residentKiB() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Sample {
    long long heapBytes; // in use on the C heap
    long residentKiB;
    qsizetype objects; // the window's own objects, its children at any depth
    qsizetype widgets; // every widget of the program, top-level ones included
};

Sample sample(const TFormMain& form) {
    const struct mallinfo2 m = ::mallinfo2();
    return {static_cast<long long>(m.uordblks + m.hblkhd), residentKiB(),
            form.findChildren<QObject*>().size(), QApplication::allWidgets().size()};
}

} // namespace

int main(int argc, char** argv) {
    const int settings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4000;
    const int offBy = argc > 2 ? std::atoi(argv[2]) : 10;
    const bool shown = argc > 3 && std::string(argv[3]) == "shown";
    if (!InTestSandbox() || !IntoOwnNetworkNamespace() ||
        std::system("ip link add v0 type veth peer name v1 && ip addr add 10.213.0.1/24 dev v0 "
                    "&& ip link set v0 up && ip link set v1 up") != 0) {
        std::fprintf(stderr, "daily_memory_bench: run it inside scripts/sandbox\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    SimulatedClock clock(home.path().toStdString() + "/simulated-clock");
    HurriedClock monotonic;
    CountedDialogs dialogs;
    TApplication application(dialogs);
    application.setTitle(QStringLiteral("Horavane"));
    QtHostResolver resolver;
    NoUrls urls;
    RegistryHive hive(home.path().toStdString() + "/horavane/registry.db",
                      home.path().toStdString() + "/autostart");
    QtTrayShell tray;
    Server server(offBy);

    TFormMain form(Services{application,
                            dialogs,
                            clock,
                            monotonic,
                            resolver,
                            urls,
                            hive,
                            tray,
                            std::string("/usr/bin/horavane"),
                            QStringList{},
                            900000,
                            {}});
    // As after the user's first look at the window: the settings are shown
    // (so each setting saves them), the daily mode chosen, a zone picked.
    form.FormActivate();
    form.Edit1->setText(QStringLiteral("127.0.0.1"));
    form.Edit2->setText(QString::number(server.port()));
    form.Edit4->setText(QStringLiteral("5"));
    form.ComboBox1->setCurrentIndex(1);
    form.RadioButton1->setChecked(true);
    autoSetActive = 1;
    if (shown) {
        form.show();
    }

    int done = 0;
    int failed = 0;
    Sample before{};
    const int warmUp = WarmUp;
    const auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };

    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (done == warmUp) {
            before = sample(form);
        }
        if (done == warmUp + settings) {
            tick.stop();
            QApplication::quit();
            return;
        }
        // Today is not set yet: the tick sets the clock.
        // assign(), not a literal: GCC 12 at -O3 sees a false overlap in
        // std::string's assignment from a literal here (-Wrestrict).
        History.LastSetDayMark.assign(1, '-');
        application.Guard([&] { form.Timer2Timer(); });
        if (History.LastSetDayMark == "-") {
            ++failed;
        }
        ++done;
        if (done % 1000 == 0) {
            const Sample now = sample(form);
            std::printf("%6d settings, %5.0f s: heap in use %lld bytes, resident %ld KiB\n", done,
                        elapsed(), now.heapBytes, now.residentKiB);
            std::fflush(stdout);
        }
    });
    tick.start();
    QApplication::exec();

    const Sample after = sample(form);
    const double perSetting = static_cast<double>(after.heapBytes - before.heapBytes) / settings;
    std::printf("settings measured: %d (after %d to warm up), %d failed, %.1f s in all\n", settings,
                warmUp, failed, elapsed());
    std::printf("heap in use: %lld -> %lld bytes: %.1f bytes per setting\n", before.heapBytes,
                after.heapBytes, perSetting);
    std::printf("resident: %ld -> %ld KiB: %.1f bytes per setting\n", before.residentKiB,
                after.residentKiB,
                static_cast<double>(after.residentKiB - before.residentKiB) * 1024 / settings);
    std::printf("the window's objects: %lld -> %lld\n", static_cast<long long>(before.objects),
                static_cast<long long>(after.objects));
    std::printf("widgets: %lld -> %lld\n", static_cast<long long>(before.widgets),
                static_cast<long long>(after.widgets));
    std::printf("boxes: %d\n", dialogs.boxes);
    return failed == 0 && dialogs.boxes == 0 ? 0 : 1;
}
