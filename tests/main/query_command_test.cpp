#include "main/history.h"
#include "main/query_command.h"
#include "net/server_turns.h"
#include "platform/registry/registry_hive.h"
#include "support/daytime_server.h"
#include "support/fake_resolver.h"
#include "support/fakes.h"
#include "support/server_time.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/stat.h>

namespace horavane {

namespace {

using namespace std::chrono_literals;
using Server = LoopbackDaytimeServer;

// `horavane --query` on fakes: a clock that stands still, settings and
// stamps in folders of the test's own, servers on loopback.
class QueryCommandTest : public ::testing::Test {
protected:
    QueryCommandTest()
        : hive(home.path().toStdString() + "/config/horavane/registry.db"),
          turns(steady, 300ms, runtime()) {
        resolver.add("time.test", "127.0.0.1");
        QDir().mkpath(QString::fromStdString(runtime()));
    }

    std::string runtime() const { return home.path().toStdString() + "/runtime"; }

    StartOptions query(const char* host, int port = 0) {
        StartOptions o;
        o.action = StartOptions::Action::Query;
        o.queryHost = QString::fromLatin1(host);
        o.queryPort = port;
        return o;
    }

    QueryOutcome run(const StartOptions& options, MonotonicClock& monotonic) {
        QueryServices services{clock, monotonic, resolver, hive, turns};
        return RunQuery(options, services);
    }
    QueryOutcome run(const StartOptions& options) { return run(options, steady); }

    void store(const std::string& name, const std::string& value) {
        TRegIniFile settings(hive, SettingsKey);
        settings.WriteString(SettingsSection, name, value);
    }

    QTemporaryDir home;
    FakeClock clock;
    SteadyClock steady;
    FakeResolver resolver;
    RegistryHive hive;
    ServerTurns turns;
    const std::int64_t replyInstant = UtcMicros(2000, 7, 17, 2, 9, 33);
};

// The line, status 0, and nothing written: no clock write, no settings.
// With no time passing on the monotonic clock, the server's time is the
// middle of the second it named.
TEST_F(QueryCommandTest, TheLineSaysHowFarTheClockIsAndSetsNothing) {
    Server server;
    struct Case {
        std::int64_t clockAt; // less the middle of the second named
        const char* line;
    };
    const Case cases[] = {
        {-400000, "time.test: this clock is 0.4 s slow, known to within 0.5 s\n"},
        {0, "time.test: this clock agrees with the server to within 0.5 s\n"},
        {30000, "time.test: this clock agrees with the server to within 0.5 s\n"},
        {3000000, "time.test: this clock is 3.0 s fast, known to within 0.5 s\n"},
        {-86400000000LL, "time.test: this clock is 86400.0 s slow, known to within 0.5 s\n"},
    };
    for (const Case& c : cases) {
        FakeMonotonicClock still;
        ServerTurns own(still, 300ms, ""); // a fresh copy: its first turn
        clock.now = replyInstant + 500000 + c.clockAt;
        QueryServices services{clock, still, resolver, hive, own};
        const QueryOutcome o = RunQuery(query("time.test", server.port()), services);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, c.line);
        EXPECT_EQ(o.err, "");
    }
    EXPECT_TRUE(clock.writes.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(hive.path())));
    EXPECT_EQ(server.accepted(), 5);
}

// Host and port not given: the stored ones; none stored: NIST's.
TEST_F(QueryCommandTest, TheStoredServerUnlessOneIsGiven) {
    Server server;
    store("Host", "time.test");
    store("Port", std::to_string(server.port()));
    QueryOutcome o = run(query(""));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.substr(0, 21), "time.test: this clock");
    EXPECT_EQ(server.accepted(), 1);
    EXPECT_EQ(resolver.asked, std::vector<std::string>{"time.test"});

    store("Port", "13x");
    o = run(query("127.0.0.1"));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "horavane: The stored port '13x' is not a number from 1 to 65535; give one "
                     "with --port\n");
    EXPECT_EQ(o.out, "");

    // Nothing stored: time.nist.gov, which the fake resolver does not know
    // (no name is ever looked up on the machine's resolver here).
    QFile::remove(QString::fromStdString(hive.path()));
    o = run(query(""));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(resolver.asked.back(), "time.nist.gov");
    EXPECT_EQ(o.err, "horavane: Null Remote Address\n");
}

// A query within the turn of the one before waits its turn, in one copy
// and across copies (each a ServerTurns of its own on the same folder).
TEST_F(QueryCommandTest, ASecondQueryWaitsItsTurn) {
    Server server;
    ASSERT_EQ(run(query("127.0.0.1", server.port())).status, 0);
    ASSERT_EQ(run(query("127.0.0.1", server.port())).status, 0);
    ServerTurns otherCopy(steady, 300ms, runtime());
    QueryServices services{clock, steady, resolver, hive, otherCopy};
    const QueryOutcome third = RunQuery(query("127.0.0.1", server.port()), services);
    ASSERT_EQ(third.status, 0) << third.err;
    const auto accepted = server.acceptTimes();
    ASSERT_EQ(accepted.size(), 3u);
    EXPECT_GE(accepted[1] - accepted[0], 300ms);
    EXPECT_GE(accepted[2] - accepted[1], 300ms);
    // Another server is asked at once: its stamp is its own.
    EXPECT_NE(turns.stampPath("127.0.0.1"), turns.stampPath("time.test"));
}

TEST_F(QueryCommandTest, FailuresAreStatusOneAndTheirMessage) {
    store("TimeOut", "1");
    struct Case {
        const char* what;
        Server::Mode mode;
        std::string reply;
        const char* err;
    };
    const Case cases[] = {
        {"silent", Server::Mode::Silent, Server::NistReply(),
         "horavane: Connection Timed out (127.0.0.1)\n"},
        {"unhealthy", Server::Mode::Reply, Server::NistReply("00-07-17", "02:09:33", 2),
         "horavane: The time server reports that its time cannot be trusted now (health code "
         "2). The clock was not set; try again later or choose another server.\n"},
        {"no such date", Server::Mode::Reply, Server::NistReply("00-02-30", "02:09:33"),
         "horavane: The time server sent a date that does not exist: 00-02-30 02:09:33\n"},
    };
    for (const Case& c : cases) {
        Server server(c.mode, c.reply);
        const QueryOutcome o = run(query("127.0.0.1", server.port()));
        EXPECT_EQ(o.status, 1) << c.what;
        EXPECT_EQ(o.out, "") << c.what;
        EXPECT_EQ(o.err, c.err) << c.what;
    }
    EXPECT_TRUE(clock.writes.empty());
}

// Where no copy can leave its stamp, the query does not go out: a script
// looping on it could otherwise break the server's rule.
TEST_F(QueryCommandTest, NoQueryWithoutTheStamp) {
    Server server;
    ServerTurns nowhere(steady, 300ms, home.path().toStdString() + "/missing/folder");
    QueryServices services{clock, steady, resolver, hive, nowhere};
    const QueryOutcome o = RunQuery(query("127.0.0.1", server.port()), services);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind("horavane: The 4-second turn of the server cannot be kept: cannot use " +
                              home.path().toStdString() + "/missing/folder/horavane-turn-127.0.0.1",
                          0),
              0u)
        << o.err;
    EXPECT_EQ(server.accepted(), 0);
}

// An address's stamp that cannot be used stops the query as the name's
// does, before anything connects: here a FIFO where the stamp belongs.
TEST_F(QueryCommandTest, NoQueryWithoutTheAddressStamp) {
    Server server;
    ServerTurns turns(steady, 300ms, home.path().toStdString());
    const std::string stamp = turns.stampPath(HostAddress::FromIPv4(htonl(INADDR_LOOPBACK)));
    ASSERT_EQ(::mkfifo(stamp.c_str(), 0600), 0);
    QueryServices services{clock, steady, resolver, hive, turns};
    const QueryOutcome o = RunQuery(query("127.0.0.1", server.port()), services);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "horavane: The 4-second turn of the server cannot be kept: cannot use " +
                         stamp + ": it is not a plain file\n");
    EXPECT_EQ(server.accepted(), 0);
}

} // namespace

} // namespace horavane
