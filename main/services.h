#pragma once

#include <QStringList>
#include <functional>
#include <string>

namespace horavane {

class Clock;
class Dialogs;
class HostResolver;
class MonotonicClock;
class RegistryHive;
class SleepCountingClock;
class TApplication;
class TrayShell;
class UrlOpener;

// What the main window needs of the system, handed in at construction:
// app/main.cpp builds the real ones, tests their fakes.
struct Services {
    TApplication& application;
    Dialogs& dialogs;
    Clock& clock;
    // Measures intervals: the pause between two queries to one server.
    MonotonicClock& monotonic;
    HostResolver& resolver;
    UrlOpener& urlOpener;
    RegistryHive& hive;
    TrayShell& tray;
    // The running program's own file, for the logon start entry: the bytes
    // the system reports, never decoded.
    std::string programPath;
    // The command-line parameters, the program's name not included.
    QStringList arguments;
    // When the daily timer first ticks after start; 15 minutes but in the
    // end-to-end tests.
    int firstDailyTickMs = 900000;
    // Called with each handler's name as the guard runs it (diagnostics and
    // tests); may be empty.
    std::function<void(const char*)> trace;
    // The clock the daily timer counts on, which goes on while the machine
    // sleeps; the machine's boot-time clock when none is given.
    SleepCountingClock* dailyClock = nullptr;
    // How long a hidden start waits for a notification area before it shows
    // its window; 30 seconds but in the tests.
    int trayWaitMs = 30000;
    // The least time between two queries to one server, in milliseconds:
    // NIST's 4 s but in tests and benchmarks.
    int serverQueryIntervalMs = 4000;
    // How many replies the daily setting asks for: 5 but in tests about the
    // scheduler alone.
    int dailyQueries = 5;
    // Where the turn of each server is kept for every copy of the program
    // (the user's runtime folder); empty keeps it in this copy alone, as the
    // tests and benchmarks do.
    std::string serverTurnsFolder = {};
};

} // namespace horavane
