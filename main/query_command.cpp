#include "main/query_command.h"

#include "main/daytime_reply.h"
#include "main/history.h"
#include "main/reply_conversion.h"
#include "main/reply_trust.h"
#include "main/server_time_estimate.h"
#include "main/time_texts.h"
#include "net/daytime_client.h"
#include "net/server_turns.h"
#include "platform/clock/clock.h"
#include "platform/errors.h"
#include "platform/int_text.h"
#include "platform/net/host_resolver.h"
#include "platform/registry/registry_hive.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <chrono>
#include <cstdio>
#include <memory>

namespace horavane {

namespace {

using namespace std::chrono;

// A time-out the stored settings may give a query, in seconds.
constexpr int LongestTimeOut = 3600;
constexpr int DefaultTimeOut = 30;

struct Target {
    std::string host;
    int port = 13;
    int timeOutSeconds = DefaultTimeOut;
};

bool digitsOnly(const std::string& text) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The server as the command line names it, else as the settings store it,
// else NIST's on port 13.
Target target(const StartOptions& options, RegistryHive& hive) {
    TRegIniFile store(hive, SettingsKey, TRegIniFile::Access::Read);
    Target t;
    t.host = options.queryHost.toStdString();
    if (t.host.empty()) {
        t.host = store.ReadString(SettingsSection, "Host", "");
        if (t.host.empty()) {
            t.host = DefaultHost;
        }
    }
    if (options.queryPort > 0) {
        t.port = options.queryPort;
    } else {
        const std::string stored = store.ReadString(SettingsSection, "Port", "13");
        const int port = digitsOnly(stored) ? std::stoi(stored) : 0;
        if (port < 1 || port > 65535) {
            throw Exception("The stored port '" + VisibleExcerpt(stored) +
                            "' is not a number from 1 to 65535; give one with --port");
        }
        t.port = port;
    }
    const std::string timeOut = store.ReadString(SettingsSection, "TimeOut", "30");
    if (digitsOnly(timeOut)) {
        const int seconds = std::stoi(timeOut);
        t.timeOutSeconds = seconds >= 1 && seconds <= LongestTimeOut ? seconds : DefaultTimeOut;
    }
    return t;
}

// Waits, quietly, until the server's turn comes, and takes it for every
// copy. Where no stamp can be kept the query does not go out: a script
// looping on it could otherwise break the server's rule.
void takeTurn(ServerTurns& turns, const std::string& host) {
    // The name's stamp, and every address's the client takes, must be kept.
    turns.requireStamps(true);
    const WaitEnd waited = turns.WaitForName(host);
    if (waited != WaitEnd::Done) {
        throw Exception("The server's turn did not come");
    }
}

std::int64_t micros(steady_clock::time_point t) {
    return duration_cast<microseconds>(t.time_since_epoch()).count();
}

} // namespace

QueryOutcome RunQuery(const StartOptions& options, QueryServices& services) {
    QueryOutcome outcome;
    try {
        const Target t = target(options, services.hive);
        takeTurn(services.turns, t.host);
        TDaytimeClient client(services.resolver, services.monotonic);
        // The client takes each address's turn, and records the query's end.
        client.setServerTurns(&services.turns);
        client.ReportLevel = 2;
        client.TimeOut = t.timeOutSeconds * 1000;
        client.Host = t.host;
        client.Port = t.port;
        std::string reply;
        QueryTiming timing;
        timing.startedAt = micros(services.monotonic.now());
        if (client.FetchTime(reply) != WaitEnd::Done) {
            throw Exception("The query was cancelled");
        }
        // Checked as a setting checks it, and nothing is set.
        DaytimeReply sent = ReadDaytimeReply(reply);
        CheckReplyTrust(sent);
        timing.replySecond = ReplyInstantMicros(sent);
        timing.connectedAt = micros(client.ConnectedAt());
        timing.arrivedAt = micros(client.ReplyArrivedAt());
        ServerTimeEstimate estimate;
        estimate.add(timing);
        const std::int64_t server = estimate.instantAt(micros(services.monotonic.now()));
        const std::int64_t offset = server - services.clock.NowMicros();
        outcome.out = QueryResultText(VisibleText(t.host), offset, estimate.uncertainty()) + "\n";
    } catch (const std::exception& e) {
        outcome.status = 1;
        outcome.err = std::string("horavane: ") + e.what() + "\n";
    }
    return outcome;
}

int QueryCommand(int argc, char** argv, const StartOptions& options) {
    QCoreApplication app(argc, argv);
    // The answer is the one line: the log of the query (which address
    // answered, its round trip) only when asked for with QT_LOGGING_RULES.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
        QLoggingCategory::setFilterRules(QStringLiteral("horavane.*.info=false"));
    }
    QueryOutcome outcome;
    const std::string folder = ServerTurns::DefaultFolder();
    if (folder.empty()) {
        outcome.status = 1;
        outcome.err = "horavane: no runtime folder (XDG_RUNTIME_DIR) can be found or made to keep "
                      "the 4-second turn of the server in\n";
    } else {
        // Only read: a query never sets the clock.
        const std::unique_ptr<Clock> clock = MakeClockFromEnvironment();
        SteadyClock monotonic;
        QtHostResolver resolver;
        RegistryHive hive(RegistryHive::DefaultPath());
        ServerTurns turns(monotonic, seconds(4), folder);
        QueryServices services{*clock, monotonic, resolver, hive, turns};
        outcome = RunQuery(options, services);
    }
    std::fputs(outcome.out.c_str(), stdout);
    std::fputs(outcome.err.c_str(), stderr);
    return outcome.status;
}

} // namespace horavane
