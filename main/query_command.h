#pragma once

#include "main/start_options.h"

#include <string>

namespace horavane {

class Clock;
class HostResolver;
class MonotonicClock;
class RegistryHive;
class ServerTurns;

// What `horavane --query` uses of the system: the real services when the
// program runs it, fakes in the tests.
struct QueryServices {
    Clock& clock;
    MonotonicClock& monotonic;
    HostResolver& resolver;
    // The stored settings, for the host, port and time-out not given.
    RegistryHive& hive;
    ServerTurns& turns;
};

// How a query ended: the exit status and the texts for standard output and
// standard error.
struct QueryOutcome {
    int status = 0;
    std::string out;
    std::string err;
};

// Asks the server once, after its turn, and checks the reply as a setting
// would; says how far the clock is from it, in one line, and sets nothing.
// Any failure is status 1 and its message. Runs the event loop while it
// waits: a QCoreApplication must exist.
QueryOutcome RunQuery(const StartOptions& options, QueryServices& services);

// The command as the program runs it: no window, no display; the outcome
// printed, its status returned.
int QueryCommand(int argc, char** argv, const StartOptions& options);

} // namespace horavane
