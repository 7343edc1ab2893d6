// What a user sees of a start, for horavane against the toolkit's floor
// (floor_window): from just before fork, the X map of the program's window
// and the first content drawn in it, then its peak memory a second later.
//   start_bench [-v] <horavane> <floor_window> [rounds]
//
// Everything is seen from outside, through the X server the programs draw
// on: the bench listens on the root window for new top-level windows
// (CreateNotify), puts a Damage object on each at once, so nothing drawn
// before the map escapes, and blocks on the X connection and on the child's
// pidfd with a deadline. The program's window is the first top-level that is
// mapped, not override-redirect, and whose _NET_WM_PID is the child (Qt also
// makes hidden helper windows, which are never mapped).
//
// First content is the first damage on that window. Damage also reports the
// server's own painting of a window background on map, which is no drawing
// of the program's. Qt's xcb windows get none: checked on Xvfb with three
// windows mapped 200 ms after they were made. One made with a background
// pixel is reported damaged as a whole with its MapNotify (within 1 ms); one
// with background None is never reported damaged at all; a Qt main window
// whose first paint event waits 300 ms is first reported damaged 305 ms
// after its MapNotify. So the first damage of a Qt window is the program's
// first frame arriving in it. (Run with -v to see map and first damage of
// every run.)
//
// Three kinds of round: a first start (fresh, empty settings and runtime
// folders, so no settings file exists), a warm start (a settings folder
// whose file a warm-up run made; a fresh runtime folder, as after a new
// login) and a daily start (a settings folder with "Once a day" stored, made
// by a warm-up run of a logon start, `-HITHERE`, which with no notification
// area on the bench's X server shows its window at once and stores the
// daily mode at its end). The runtime folders are made on /dev/shm when it
// exists (tmpfs, as /run/user is), the settings folders in $TMPDIR or /tmp
// (a disk, as ~/.config is). Horavane and the floor alternate within each
// round, after the warm-ups. The children reach the session bus the bench
// was started with (DBUS_SESSION_BUS_ADDRESS; bench/start.sh starts one, as
// every desktop session has one). The child runs with the simulated clock,
// always: the bench must never be able to set the machine's time.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

extern char** environ;

namespace {

using Ns = long long;

constexpr Ns kMs = 1000000;
// How long a program may take to show and draw its window on a loaded
// machine before the run counts as failed.
constexpr Ns kShowDeadline = 30000 * kMs;
// Peak memory is read this long after the first content.
constexpr Ns kSettle = 1000 * kMs;
// How long a program may take to end after SIGTERM before it is killed.
constexpr Ns kEndDeadline = 5000 * kMs;

bool verbose = false;

Ns nowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Ns>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

double toMs(Ns ns) {
    return static_cast<double>(ns) / 1e6;
}

// --- Folders -----------------------------------------------------------------

std::string makeFolder(const std::string& parent, const char* stem) {
    std::string pattern = parent + "/" + stem + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "start_bench: cannot make a folder in %s: %s\n", parent.c_str(),
                     std::strerror(errno));
        std::exit(1);
    }
    return pattern;
}

void removeTree(const std::string& path) {
    ::nftw(
        path.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) {
            ::remove(p);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

bool folderHasEntries(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        found = found ||
                (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0);
    }
    ::closedir(dir);
    return found;
}

std::string settingsParent() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
}

std::string runtimeParent() {
    struct stat st {};
    return ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : settingsParent();
}

// --- The child -----------------------------------------------------------------

// The child's environment: the bench's own, with its folders, the X platform
// and the simulated clock put in place of whatever was set.
std::vector<std::string> childEnvironment(const std::string& config, const std::string& runtime,
                                          const std::vector<std::string>& extra) {
    const char* replaced[] = {"XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "HORAVANE_CLOCK=",
                              "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY="};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const bool drop = std::any_of(std::begin(replaced), std::end(replaced), [e](const char* r) {
            return std::strncmp(*e, r, std::strlen(r)) == 0;
        });
        if (!drop) {
            env.emplace_back(*e);
        }
    }
    env.push_back("XDG_CONFIG_HOME=" + config);
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    env.emplace_back("HORAVANE_CLOCK=simulated");
    env.emplace_back("QT_QPA_PLATFORM=xcb");
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

long peakRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// --- The X side ----------------------------------------------------------------

// A top-level window made since the fork, with the damage object on it.
struct Watched {
    xcb_damage_damage_t damage = XCB_NONE;
    // The DamageCreate request's sequence number.
    unsigned int created = 0;
    Ns firstDamageAt = 0;
    xcb_rectangle_t firstDamageArea{};
    int damageEvents = 0;
};

struct Round {
    pid_t child = -1;
    std::map<xcb_window_t, Watched> windows;
    std::map<xcb_damage_damage_t, xcb_window_t> windowOf;
    // The program's window, once mapped.
    xcb_window_t window = XCB_NONE;
    Ns mappedAt = 0;
    Ns contentAt = 0;
    // The window was mapped before its damage object existed: the server
    // then reports the whole window as damaged when the object is made,
    // which is no drawing of the program's.
    bool mappedFirst = false;
};

class Display {
public:
    bool open() {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c) != 0) {
            std::fprintf(stderr, "start_bench: cannot open the X display (DISPLAY)\n");
            return false;
        }
        ::fcntl(xcb_get_file_descriptor(m_c), F_SETFD, FD_CLOEXEC);
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_c, &xcb_damage_id);
        if (damage == nullptr || damage->present == 0) {
            std::fprintf(stderr, "start_bench: the X server has no DAMAGE extension\n");
            return false;
        }
        m_damageNotify = static_cast<uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY);
        free(xcb_damage_query_version_reply(m_c, xcb_damage_query_version(m_c, 1, 1), nullptr));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = atom("_NET_WM_PID");
        settle();
        return true;
    }

    ~Display() {
        if (m_c != nullptr) {
            xcb_disconnect(m_c);
        }
    }

    int fd() const { return xcb_get_file_descriptor(m_c); }
    bool broken() const { return xcb_connection_has_error(m_c) != 0; }

    // One round trip, then every event so far dropped: a round starts from a
    // quiet queue, whatever the last program did while it ended.
    void settle() {
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
            free(e);
        }
    }

    // Handles every event already read from the server.
    void drain(Round& round) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
            handle(e, nowNs(), round);
            free(e);
        }
        xcb_flush(m_c);
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply != nullptr ? reply->atom : XCB_NONE;
        free(reply);
        return a;
    }

    // The window's _NET_WM_PID, 0 when it has none, -1 when it is gone.
    long windowPid(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (reply == nullptr) {
            return -1;
        }
        long pid = 0;
        if (reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
            pid = static_cast<long>(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        }
        free(reply);
        return pid;
    }

    void handle(const xcb_generic_event_t* e, Ns at, Round& round) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* ev = reinterpret_cast<const xcb_create_notify_event_t*>(e);
            if (ev->parent == m_root) {
                Watched& w = round.windows[ev->window];
                w.damage = xcb_generate_id(m_c);
                w.created = xcb_damage_create(m_c, w.damage, ev->window,
                                              XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES)
                                .sequence;
                xcb_flush(m_c);
                round.windowOf[w.damage] = ev->window;
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* ev = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            const auto found = round.windows.find(ev->window);
            if (round.window == XCB_NONE && ev->event == m_root && ev->override_redirect == 0 &&
                found != round.windows.end()) {
                // A window without _NET_WM_PID can only be the child's: the
                // bench's X server has no other clients.
                const long pid = windowPid(ev->window);
                if (pid == 0 || pid == round.child) {
                    round.window = ev->window;
                    round.mappedAt = at;
                    // An event carries the sequence number of the last
                    // request of ours the server had done when it made it.
                    const auto sinceCreate =
                        static_cast<uint16_t>(ev->sequence - found->second.created);
                    round.mappedFirst = sinceCreate >= 0x8000;
                }
            }
        } else if (type == m_damageNotify) {
            const auto* ev = reinterpret_cast<const xcb_damage_notify_event_t*>(e);
            const auto found = round.windowOf.find(ev->damage);
            if (found != round.windowOf.end()) {
                Watched& w = round.windows[found->second];
                if (w.damageEvents++ == 0) {
                    w.firstDamageAt = at;
                    w.firstDamageArea = ev->area;
                }
            }
        }
        // Errors (a window that was gone before its damage object was made)
        // and every other event are of no interest.
        if (round.window != XCB_NONE && round.contentAt == 0) {
            round.contentAt = round.windows[round.window].firstDamageAt;
        }
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
    uint8_t m_damageNotify = 0;
};

// --- One run ---------------------------------------------------------------------

struct Run {
    double mapMs = -1;
    double contentMs = -1;
    long peakKb = -1;
    bool ok = false;
    // The bench was too slow to watch the window before its map (a busy
    // machine): the run says nothing and is made again.
    bool unwatched = false;
};

enum class Outcome { Done, Deadline, ChildEnded, DisplayLost };

// Blocks on the X connection and the child's pidfd until `done` holds, the
// child ends or the deadline passes.
template <typename Done>
Outcome pump(Display& display, Round& round, int pidfd, Ns deadline, Done done) {
    for (;;) {
        display.drain(round);
        if (display.broken()) {
            return Outcome::DisplayLost;
        }
        if (done()) {
            return Outcome::Done;
        }
        const Ns left = deadline - nowNs();
        if (left <= 0) {
            return Outcome::Deadline;
        }
        pollfd fds[2] = {{display.fd(), POLLIN, 0}, {pidfd, POLLIN, 0}};
        const int r = ::poll(fds, 2, static_cast<int>((left + kMs - 1) / kMs));
        if (r < 0 && errno != EINTR) {
            return Outcome::DisplayLost;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            display.drain(round);
            return done() ? Outcome::Done : Outcome::ChildEnded;
        }
    }
}

// Ends the child: SIGTERM, then SIGKILL if it has not ended in a few seconds.
void endChild(pid_t child, int pidfd, const char* program) {
    ::kill(child, SIGTERM);
    pollfd fd{pidfd, POLLIN, 0};
    const Ns deadline = nowNs() + kEndDeadline;
    for (Ns left; (left = deadline - nowNs()) > 0;) {
        if (::poll(&fd, 1, static_cast<int>((left + kMs - 1) / kMs)) > 0) {
            break;
        }
    }
    if (::waitpid(child, nullptr, WNOHANG) == 0) {
        std::fprintf(stderr, "start_bench: %s did not end on SIGTERM; killed\n", program);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

// How a program is started: its arguments and what its environment adds.
struct Start {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

Run runWatched(Display& display, const char* program, const char* label, const std::string& config,
               const Start& start) {
    const std::string runtime = makeFolder(runtimeParent(), "horavane-bench-runtime");
    std::vector<std::string> env = childEnvironment(config, runtime, start.environment);
    std::vector<char*> envp;
    for (std::string& s : env) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = start.arguments;
    std::vector<char*> argv{const_cast<char*>(program)};
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    display.settle();
    Round round;
    const Ns started = nowNs();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execve(program, argv.data(), envp.data());
        ::_exit(127);
    }
    Run run;
    if (child < 0) {
        std::fprintf(stderr, "start_bench: fork: %s\n", std::strerror(errno));
        removeTree(runtime);
        return run;
    }
    round.child = child;
    const int pidfd = openPidfd(child);
    if (pidfd < 0) {
        std::fprintf(stderr, "start_bench: pidfd_open: %s\n", std::strerror(errno));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        removeTree(runtime);
        return run;
    }

    const Outcome shown = pump(display, round, pidfd, started + kShowDeadline,
                               [&round] { return round.contentAt != 0; });
    if (shown == Outcome::Done && round.mappedFirst) {
        run.unwatched = true;
        if (verbose) {
            std::fprintf(stderr, "  %-22s mapped before the bench could watch it; again\n", label);
        }
    } else if (shown == Outcome::Done) {
        // Peak memory once the window has settled; the child must still run.
        const Outcome settled =
            pump(display, round, pidfd, round.contentAt + kSettle, [] { return false; });
        if (settled == Outcome::Deadline) {
            run.mapMs = toMs(round.mappedAt - started);
            run.contentMs = toMs(round.contentAt - started);
            run.peakKb = peakRssKb(child);
            run.ok = run.peakKb > 0;
        } else {
            std::fprintf(stderr, "start_bench: %s %s before its memory was read\n", program,
                         settled == Outcome::ChildEnded ? "ended" : "lost the X connection");
        }
    } else {
        std::fprintf(stderr, "start_bench: %s %s\n", program,
                     shown == Outcome::ChildEnded    ? "ended before drawing its window"
                     : shown == Outcome::DisplayLost ? "lost the X connection"
                                                     : "drew no window in time");
    }
    if (verbose && run.ok) {
        const Watched& w = round.windows[round.window];
        const xcb_rectangle_t area = w.firstDamageArea;
        std::fprintf(stderr,
                     "  %-22s map %7.1f ms  content %7.1f ms (+%5.1f)  first damage %ux%u+%d+%d, "
                     "%d damage events in 1 s  peak %ld KiB\n",
                     label, run.mapMs, run.contentMs, run.contentMs - run.mapMs, area.width,
                     area.height, area.x, area.y, w.damageEvents, run.peakKb);
    }
    endChild(child, pidfd, program);
    ::close(pidfd);
    removeTree(runtime);
    return run;
}

// A run, made again (a few times at most) while the bench was too slow to
// watch the window from its start.
Run runOnce(Display& display, const char* program, const char* label, const std::string& config,
            const Start& start = {}) {
    Run run;
    for (int attempt = 0; attempt < 5; ++attempt) {
        run = runWatched(display, program, label, config, start);
        if (!run.unwatched) {
            return run;
        }
    }
    std::fprintf(stderr,
                 "start_bench: %s mapped its window before the bench could watch it, "
                 "five times\n",
                 program);
    return run;
}

// --- Figures -----------------------------------------------------------------------

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    std::vector<double> mapMs, contentMs, peakKb;
    void add(const Run& run) {
        mapMs.push_back(run.mapMs);
        contentMs.push_back(run.contentMs);
        peakKb.push_back(static_cast<double>(run.peakKb));
    }
};

void report(const char* kind, const Series& app, const Series& floor) {
    const auto line = [](const char* what, const char* unit, double a, double f) {
        std::printf("  %-15s horavane %9.1f %-3s  floor %9.1f %-3s  ratio %.3f\n", what, a, unit, f,
                    unit, a / f);
    };
    std::printf("%s\n", kind);
    line("map", "ms", median(app.mapMs), median(floor.mapMs));
    line("first content", "ms", median(app.contentMs), median(floor.contentMs));
    line("peak memory", "KiB", median(app.peakKb), median(floor.peakKb));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0) {
            verbose = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: %s [-v] <horavane> <floor_window> [rounds]\n", argv[0]);
        return 2;
    }
    const char* app = args[0];
    const char* floor = args[1];
    const int rounds = args.size() == 3 ? std::atoi(args[2]) : 15;
    if (rounds < 1 || rounds > 1000) {
        std::fprintf(stderr, "start_bench: rounds must be 1 to 1000\n");
        return 2;
    }
    for (const char* program : {app, floor}) {
        if (::access(program, X_OK) != 0) {
            std::fprintf(stderr, "start_bench: %s is not an executable file\n", program);
            return 2;
        }
    }
    Display display;
    if (!display.open()) {
        return 1;
    }

    // The warm-up runs make the warm and the daily start's settings folders.
    const std::string appWarm = makeFolder(settingsParent(), "horavane-bench-config");
    const std::string floorWarm = makeFolder(settingsParent(), "horavane-bench-config");
    const std::string appDaily = makeFolder(settingsParent(), "horavane-bench-config");
    const auto cleanUp = [&] {
        removeTree(appWarm);
        removeTree(floorWarm);
        removeTree(appDaily);
    };
    // A logon start: hidden in the daily mode; with no notification area
    // to wait for it shows its window at once (the wait shortened to 1 ms).
    const Start logon{{"-HITHERE"}, {"HORAVANE_TEST_TRAY_WAIT_MS=1"}};
    if (!runOnce(display, app, "warm-up horavane", appWarm).ok ||
        !runOnce(display, floor, "warm-up floor", floorWarm).ok ||
        !runOnce(display, app, "warm-up horavane daily", appDaily, logon).ok) {
        cleanUp();
        return 1;
    }
    if (!folderHasEntries(appWarm)) {
        std::fprintf(stderr, "start_bench: %s left no settings in %s\n", app, appWarm.c_str());
        cleanUp();
        return 1;
    }
    struct stat entry {};
    if (::stat((appDaily + "/autostart/Horavane.desktop").c_str(), &entry) != 0) {
        std::fprintf(stderr, "start_bench: %s -HITHERE stored no daily mode in %s\n", app,
                     appDaily.c_str());
        cleanUp();
        return 1;
    }

    Series appFirst, floorFirst, appWarmSeries, floorWarmSeries, appDailySeries, floorDailySeries;
    struct Kind {
        const char* program;
        const char* label;
        const std::string* warm; // null: a fresh settings folder for every run
        Series* series;
    };
    const Kind kinds[] = {{app, "horavane, first start", nullptr, &appFirst},
                          {floor, "floor, first start", nullptr, &floorFirst},
                          {app, "horavane, warm start", &appWarm, &appWarmSeries},
                          {floor, "floor, warm start", &floorWarm, &floorWarmSeries},
                          {app, "horavane, daily start", &appDaily, &appDailySeries},
                          {floor, "floor, daily round", &floorWarm, &floorDailySeries}};
    for (int i = 0; i < rounds; ++i) {
        if (verbose) {
            std::fprintf(stderr, "round %d\n", i + 1);
        }
        for (const Kind& kind : kinds) {
            const std::string config = kind.warm != nullptr
                                           ? *kind.warm
                                           : makeFolder(settingsParent(), "horavane-bench-config");
            const Run run = runOnce(display, kind.program, kind.label, config);
            if (kind.warm == nullptr) {
                removeTree(config);
            }
            if (!run.ok) {
                cleanUp();
                return 1;
            }
            kind.series->add(run);
        }
    }
    cleanUp();

    std::printf("medians of %d rounds (horavane and the floor alternating, after the warm-ups)\n",
                rounds);
    report("first start (no settings file)", appFirst, floorFirst);
    report("warm start (an existing settings file)", appWarmSeries, floorWarmSeries);
    report("daily start (\"Once a day\" stored)", appDailySeries, floorDailySeries);
    return 0;
}
