/*
 * Drives TDaytimeClient against loopback daytime servers, listeners that never answer, and a fake
 * resolver whose names, delays and aborts the tests control. The fixture records every connect,
 * disconnect, resolve and status callback in order. Each test sets Host, Port and TimeOut, runs a
 * query through GetTimeStr or FetchTime, and checks the reply, the message of any exception, the
 * event order, timings, log lines and ServerTurns stamps. Several tests run nested timers or a
 * second query inside the client's own wait to exercise what happens re-entrantly.
 */
#include "net/daytime_client.h"
#include "net/server_turns.h"
#include "platform/errors.h"
#include "support/daytime_server.h"
#include "support/fake_resolver.h"
#include "support/log_capture.h"
#include "support/printers.h"
#include "support/sandbox.h"
#include "support/unanswering_listener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <thread>

namespace horavane {

namespace {

using Server = LoopbackDaytimeServer;

// A client with every event recorded, talking to names the fake resolver
// knows.
class ClientTest : public ::testing::Test {
protected:
    // Both names resolve to IPv4 loopback, so a query by name reaches the local test server.
    // TimeOut is raised from the 500 ms default, and each callback appends a fixed word so a test
    // can compare the whole sequence.
    ClientTest() {
        resolver.add("time.test", "127.0.0.1");
        resolver.add("other.test", "127.0.0.1");
        client = new TDaytimeClient(resolver);
        client->TimeOut = 3000;
        client->OnConnect = [this](QObject*) {
            events.push_back("Connect");
        };
        client->OnDisconnect = [this](QObject*) {
            events.push_back("Disconnect");
        };
        client->OnHostResolved = [this](QObject*) {
            events.push_back("HostResolved");
        };
        client->OnStatus = [this](QObject*, const std::string& s) {
            statuses.push_back(s);
        };
    }
    // The client is held in a QPointer, so if something else has already deleted it, data() is
    // null and this delete does nothing.
    ~ClientTest() override { delete client.data(); }

    // Runs the query and returns the error's message, "" when it succeeded.
    std::string failureOf(std::string* reply = nullptr) {
        try {
            const std::string r = client->GetTimeStr();
            if (reply != nullptr) {
                *reply = r;
            }
            return "";
        } catch (const Exception& e) {
            return e.message();
        }
    }

    FakeResolver resolver;
    QPointer<TDaytimeClient> client;
    std::vector<std::string> events;
    std::vector<std::string> statuses;
};

// The server sends the reply and then resets the connection. Each of the 300 queries must still
// return the complete reply. After more than 3 losses the loop stops early to keep the report
// short.
TEST_F(ClientTest, AReplyFollowedByAResetIsStillRead) {
    Server server(Server::Mode::ReplyAndReset, Server::NistReply());
    client->Host = "127.0.0.1";
    client->Port = server.port();
    int lost = 0;
    for (int i = 0; i < 300; ++i) {
        std::string reply;
        const std::string failure = failureOf(&reply);
        if (!failure.empty() || reply != Server::NistReply()) {
            ++lost;
            ADD_FAILURE() << "query " << i << ": " << failure;
            if (lost > 3) {
                break;
            }
        }
    }
    EXPECT_EQ(lost, 0);
}

TEST_F(ClientTest, ConstructorDefaults) {
    TDaytimeClient fresh(resolver);
    EXPECT_EQ(fresh.Port, 13);
    EXPECT_EQ(fresh.TimeOut, 500);
    EXPECT_EQ(fresh.ReportLevel, 0);
    EXPECT_EQ(fresh.Host, "");
    EXPECT_FALSE(fresh.IsConnected());
}

// The reply comes back unchanged, including its leading and trailing line feeds, and the events
// run in resolve, connect, disconnect order.
TEST_F(ClientTest, ReturnsTheReplyByteForByteWithEventsInOrder) {
    Server server(Server::Mode::Reply, Server::NistReply());
    client->Host = "time.test";
    client->Port = server.port();
    std::string reply;
    EXPECT_EQ(failureOf(&reply), "");
    EXPECT_EQ(reply, Server::NistReply());
    EXPECT_EQ(reply.front(), '\n');
    EXPECT_EQ(reply.back(), '\n');
    EXPECT_EQ(events, (std::vector<std::string>{"HostResolved", "Connect", "Disconnect"}));
    EXPECT_FALSE(client->IsConnected());

    // A later disconnect closes the fresh socket and says so again.
    client->Disconnect();
    // Disconnect on an already finished query still fires OnDisconnect, making a fourth event.
    EXPECT_EQ(events.back(), "Disconnect");
    EXPECT_EQ(events.size(), 4u);

    // And the client is ready for the next query.
    EXPECT_EQ(failureOf(&reply), "");
    // The second query opens a second connection.
    EXPECT_EQ(server.accepted(), 2);
}

// Each case sends the reply in pieces separated by a gap. Leading blank lines do not end the
// reply. The first line feed after text ends it, and anything after it is dropped. With no line
// feed, the server's close ends it. A gap longer than TimeOut fails with no partial reply. 80001
// bytes in two pieces or 100002 at once are refused, while 65535 bytes in total are accepted.
TEST_F(ClientTest, TheWholeReplyHoweverItArrives) {
    using std::chrono::milliseconds;
    const std::string nist = Server::NistReply();
    const std::size_t marker = nist.find("UTC(NIST)");
    const std::string plain = "Tuesday, February 22, 1982 17:37:43-PST";
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        milliseconds gap;
        int timeOut;
        std::string reply; // "" for an error
        const char* error;
    };
    const Case cases[] = {
        {"whole", {nist}, milliseconds(0), 3000, nist, ""},
        {"split after its first byte",
         {nist.substr(0, 1), nist.substr(1)},
         milliseconds(300),
         3000,
         nist,
         ""},
        {"split before the marker",
         {nist.substr(0, marker), nist.substr(marker)},
         milliseconds(300),
         3000,
         nist,
         ""},
        {"one byte at a time", Server::Bytes(nist), milliseconds(2), 5000, nist, ""},
        {"the line feed ends it", {nist + "more\n"}, milliseconds(0), 3000, nist, ""},
        {"blank lines before the text",
         {"\r\n", " \n" + plain + "\r\n"},
         milliseconds(100),
         3000,
         "\r\n \n" + plain + "\r\n",
         ""},
        {"the server's close ends it",
         {plain.substr(0, 10), plain.substr(10)},
         milliseconds(100),
         3000,
         plain,
         ""},
        {"cut by the time-out",
         {nist.substr(0, marker), nist.substr(marker)},
         milliseconds(2000),
         300,
         "",
         "Connection Timed out (127.0.0.1)"},
        {"more than the limit",
         {"\n" + std::string(40000, 'x'), std::string(40000, 'x')},
         milliseconds(50),
         3000,
         "",
         "The time server sent more than 64 KiB; nothing was set"},
        {"more than the limit at once",
         {"\n" + std::string(100000, 'x') + "\n"},
         milliseconds(0),
         3000,
         "",
         "The time server sent more than 64 KiB; nothing was set"},
        {"the limit exactly",
         {"\n" + std::string(65533, 'x') + "\n"},
         milliseconds(0),
         3000,
         "\n" + std::string(65533, 'x') + "\n",
         ""},
    };
    // A fresh server per case. The client is reused, and every case, error or not, must leave it
    // disconnected with exactly one Disconnect.
    for (const auto& c : cases) {
        Server server(c.pieces, c.gap);
        client->Host = "127.0.0.1";
        client->Port = server.port();
        client->TimeOut = c.timeOut;
        events.clear();
        std::string reply;
        EXPECT_EQ(failureOf(&reply), c.error) << c.what;
        EXPECT_EQ(reply, c.reply) << c.what;
        EXPECT_FALSE(client->IsConnected()) << c.what;
        EXPECT_EQ(std::count(events.begin(), events.end(), "Disconnect"), 1) << c.what;
    }
}

// A numeric host goes straight to connect, so the resolver is never asked and no HostResolved
// event fires.
TEST_F(ClientTest, NumericHostStartsNoLookup) {
    Server server;
    client->Host = "127.0.0.1";
    client->Port = server.port();
    EXPECT_EQ(failureOf(), "");
    EXPECT_TRUE(resolver.asked.empty());
    EXPECT_EQ(events, (std::vector<std::string>{"Connect", "Disconnect"}));
}

TEST_F(ClientTest, OnlyTheLow16BitsOfThePortCount) {
    Server server;
    client->Host = "127.0.0.1";
    // Adding 65536 leaves the low 16 bits unchanged, so this still reaches the server's own port.
    client->Port = server.port() + 65536;
    EXPECT_EQ(failureOf(), "");
    EXPECT_EQ(server.accepted(), 1);

    // Port 13 itself, where this process may listen on it.
    try {
        // The server throws std::runtime_error when it cannot bind port 13, and the test is then
        // skipped rather than failed.
        Server daytime(Server::Mode::Reply, Server::NistReply(), 13);
        client->Port = 13 + 65536;
        EXPECT_EQ(failureOf(), "");
        EXPECT_EQ(daytime.accepted(), 1);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "port 13 cannot be bound here";
    }
}

// lookups is how many names the resolver must have been asked, and handlerCalls is how often
// OnInvalidHost must run.
struct InvalidHostCase {
    const char* what;
    const char* host;
    // What the handler does: -1 no handler, 0 leaves Handled false,
    // 1 sets it without a new host, 2 supplies "other.test".
    int handler;
    const char* error;
    int handlerCalls;
    int lookups;
};

TEST_F(ClientTest, InvalidHostFlows) {
    const InvalidHostCase cases[] = {
        {"no handler", "nowhere.test", -1, "Null Remote Address", 0, 1},
        {"handler declines", "nowhere.test", 0, "Null Remote Address", 1, 1},
        {"handled, same host", "nowhere.test", 1, "Null Remote Address", 1, 2},
        {"handled, good host", "nowhere.test", 2, "", 1, 2},
        {"empty host", "", 0, "Null Remote Address", 1, 0},
        {"0.0.0.0", "0.0.0.0", 0, "Null Remote Address", 1, 0},
        {"::", "::", 0, "Null Remote Address", 1, 0},
        {"[::]", "[::]", 0, "Null Remote Address", 1, 0},
        {"brackets around an IPv4 address", "[127.0.0.1]", 0, "Null Remote Address", 1, 1},
    };
    Server server;
    for (const auto& c : cases) {
        resolver.asked.clear();
        int calls = 0;
        client->Host = c.host;
        client->Port = server.port();
        if (c.handler < 0) {
            client->OnInvalidHost = nullptr;
        } else {
            // The mode is copied into the lambda, while calls and client are captured by reference
            // so the test can read them afterwards.
            client->OnInvalidHost = [&, mode = c.handler](bool& handled) {
                ++calls;
                if (mode >= 1) {
                    handled = true;
                }
                if (mode == 2) {
                    client->Host = "other.test";
                }
            };
        }
        EXPECT_EQ(failureOf(), c.error) << c.what;
        EXPECT_EQ(calls, c.handlerCalls) << c.what;
        EXPECT_EQ(static_cast<int>(resolver.asked.size()), c.lookups) << c.what;
        EXPECT_FALSE(client->IsConnected()) << c.what;
        if (c.handler == 2) {
            EXPECT_EQ(client->Host, "other.test");
        }
    }
}

// The lookup takes 2000 ms against a 100 ms TimeOut. A lookup time-out does not count as an
// invalid host, so the handler stays unused, the client marks itself cancelled, and the resolver
// is told to abort once.
TEST_F(ClientTest, SlowLookupTimesOutWithoutAskingForAnotherHost) {
    resolver.setDelayMs(2000);
    int calls = 0;
    client->OnInvalidHost = [&](bool&) {
        ++calls;
    };
    client->Host = "time.test";
    client->TimeOut = 100;
    EXPECT_EQ(failureOf(), "Host Lookup Timed Out");
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(client->CancelRequested());
    EXPECT_EQ(resolver.aborted, 1);
}

// Each query leaves one line in the log: the server as asked, the address
// connected to, the round trip and the outcome, however the query ended.
TEST_F(ClientTest, EachQueryLeavesOneLineInTheLog) {
    LogCapture log;
    std::string reply;
    Server server;
    client->Host = "time.test";
    client->Port = server.port();
    // The first query succeeds, the second connects to a closed port, and the third fails its
    // lookup. Each must still write exactly one line.
    ASSERT_EQ(client->FetchTime(reply), WaitEnd::Done);
    std::uint16_t closedPort = 0;
    {
        // The server is destroyed at the end of this block, leaving a port number with nothing
        // listening on it.
        Server gone;
        closedPort = gone.port();
    }
    client->Port = closedPort;
    EXPECT_THROW((void)client->FetchTime(reply), ESockError);
    client->Host = "nowhere.test";
    EXPECT_THROW((void)client->FetchTime(reply), ESockError);

    const std::vector<std::string> lines = log.texts("horavane.query");
    ASSERT_EQ(lines.size(), 3u);
    const std::string replied = "time.test port " + std::to_string(server.port()) +
                                " (address 127.0.0.1): a reply of " +
                                std::to_string(Server::NistReply().size()) + " bytes, round trip ";
    EXPECT_EQ(lines[0].substr(0, replied.size()), replied);
    // The round trip varies, so only the text's start and its " ms" ending are compared.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), " ms");
    EXPECT_EQ(lines[1], "time.test port " + std::to_string(closedPort) +
                            " (address 127.0.0.1): 10061:Connection refused (127.0.0.1)");
    // A failed lookup has no address to name, so the line says "(no address)".
    EXPECT_EQ(lines[2], "nowhere.test port " + std::to_string(closedPort) +
                            " (no address): Null Remote Address");
}

// A refusal must be raised at once, well before the 20000 ms TimeOut. No connection was made, so
// neither Connect nor Disconnect fires. The same client then succeeds against a live port.
TEST_F(ClientTest, RefusedConnectionIsReportedAtOnce) {
    std::uint16_t closedPort = 0;
    {
        Server gone;
        closedPort = gone.port();
    }
    client->Host = "127.0.0.1";
    client->Port = closedPort;
    client->TimeOut = 20000;
    QElapsedTimer clock;
    clock.start();
    try {
        client->GetTimeStr();
        FAIL() << "connected to a closed port";
    } catch (const ESockError& e) {
        EXPECT_EQ(e.message(), "10061:Connection refused (127.0.0.1)");
    }
    EXPECT_LT(clock.elapsed(), 10000) << "waited out the time-out";
    EXPECT_FALSE(client->IsConnected());
    EXPECT_TRUE(events.empty()) << "no connect, no disconnect";

    Server server;
    client->Port = server.port();
    EXPECT_EQ(failureOf(), "");
}

// A time-out is raised as a plain Exception, and a close without data as ESockError. ESockError is
// caught first, so the second handler sees only the other kind. With TimeOut 0,
// setUnlimitedWaitCeiling(300) bounds the wait, so even that case times out.
TEST_F(ClientTest, ReplyWaitEnds) {
    struct Case {
        const char* what;
        Server::Mode mode;
        int timeOut;
        const char* error;
        bool generalClass;
    };
    const Case cases[] = {
        {"silent server", Server::Mode::Silent, 200, "Connection Timed out (127.0.0.1)", true},
        {"silent server, no time-out", Server::Mode::Silent, 0, "Connection Timed out (127.0.0.1)",
         true},
        {"closed without data", Server::Mode::CloseAtOnce, 3000,
         "Connection closed by the server without a reply (127.0.0.1)", false},
    };
    for (const auto& c : cases) {
        Server server(c.mode);
        client->Host = "127.0.0.1";
        client->Port = server.port();
        client->TimeOut = c.timeOut;
        client->setUnlimitedWaitCeiling(300);
        events.clear();
        try {
            client->GetTimeStr();
            ADD_FAILURE() << c.what;
        } catch (const ESockError& e) {
            EXPECT_FALSE(c.generalClass) << c.what;
            EXPECT_EQ(e.message(), c.error) << c.what;
        } catch (const Exception& e) {
            EXPECT_TRUE(c.generalClass) << c.what;
            EXPECT_EQ(e.message(), c.error) << c.what;
        }
        EXPECT_FALSE(client->IsConnected()) << c.what;
        // The connection was made in every case, so it opens with Connect and ends with
        // Disconnect.
        EXPECT_EQ(events.front(), "Connect") << c.what;
        EXPECT_EQ(events.back(), "Disconnect") << c.what;
    }
}

// The listener never accepts, so the connect neither completes nor fails. The 300 ms limit must
// end the query as a time-out, not as a socket error.
TEST_F(ClientTest, ConnectThatNeverCompletesTimesOutAndLeavesNothingBehind) {
    UnansweringListener hanging;
    client->Host = "127.0.0.1";
    client->Port = hanging.port();
    client->TimeOut = 300;
    try {
        client->GetTimeStr();
        ADD_FAILURE() << "connected";
    } catch (const ESockError& e) {
        ADD_FAILURE() << "socket error instead of a time-out: " << e.message();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Connection Timed out (127.0.0.1)");
    }
    // After the listener closes, the loop runs for 200 ms so that any late completion of the
    // abandoned connect would be delivered. None may reconnect the client or fire an event.
    hanging.close(); // anything still pending fails now
    QTimer wait;
    wait.start(200);
    QEventLoop loop;
    QObject::connect(&wait, &QTimer::timeout, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(client->IsConnected());
    EXPECT_TRUE(events.empty());
}

// With TimeOut 0 there is no lookup timer, so a 700 ms lookup is waited for and succeeds.
TEST_F(ClientTest, TimeOutZeroStartsNoTimerForTheLookup) {
    Server server;
    resolver.setDelayMs(700); // longer than the default 500 ms
    client->Host = "time.test";
    client->Port = server.port();
    client->TimeOut = 0;
    EXPECT_EQ(failureOf(), "");
}

TEST_F(ClientTest, NegativeTimeOutIsARangeError) {
    client->Host = "127.0.0.1";
    client->TimeOut = -1;
    EXPECT_EQ(failureOf(), "Range check error");
}

// Level 2 reports nothing, level 4 only the socket's close, and level 8 every step.
TEST_F(ClientTest, StatusTextsFollowTheReportLevel) {
    Server server;
    client->Host = "time.test";
    client->Port = server.port();
    client->ReportLevel = 2;
    EXPECT_EQ(failureOf(), "");
    EXPECT_TRUE(statuses.empty());

    client->ReportLevel = 8;
    EXPECT_EQ(failureOf(), "");
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Resolving host", "Connecting", "Socket closed"}));

    statuses.clear();
    client->ReportLevel = 4;
    EXPECT_EQ(failureOf(), "");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Socket closed"}));
}

// Exposes the base's connect to put the client in the connected state
// outside a query, as the general connect of the socket component would.
class ConnectingClient : public TDaytimeClient {
public:
    using TDaytimeClient::TDaytimeClient;
    // Connects to loopback on the given port and blocks in the client's own wait until the connect
    // has completed, leaving the client connected with no query running.
    void connectTo(std::uint16_t port) {
        StartConnect(HostAddress::FromIPv4(htonl(INADDR_LOOPBACK)), port);
        WaitUntil([this] { return m_connectCompleted; });
    }
};

// A query on a client that is already connected is refused with ESockError. The connection is left
// open, and no disconnect or status callback runs, even at report level 8.
TEST_F(ClientTest, AlreadyConnectedTouchesNothing) {
    Server server(Server::Mode::Silent);
    ConnectingClient connected(resolver);
    connected.connectTo(server.port());
    ASSERT_TRUE(connected.IsConnected());
    int eventsSeen = 0;
    connected.OnDisconnect = [&](QObject*) {
        ++eventsSeen;
    };
    connected.OnStatus = [&](QObject*, const std::string&) {
        ++eventsSeen;
    };
    connected.ReportLevel = 8;
    try {
        connected.GetTimeStr();
        FAIL();
    } catch (const ESockError& e) {
        EXPECT_EQ(e.message(), "Already connected");
    }
    EXPECT_TRUE(connected.IsConnected());
    EXPECT_EQ(eventsSeen, 0);
}

// The query's moments are the kernel's: a loop held or nested while the
// connection completes and the reply arrives moves neither. The reply comes
// at once on loopback; what is measured is the handshake and the first
// segment, not when the client got to them.
TEST_F(ClientTest, TheMomentsAreTheKernelsHoweverLateTheLoopGetsToThem) {
    using namespace std::chrono;
    struct Case {
        const char* what;
        std::function<void()> hold;
    };
    // The kernel turns its receive stamps on a moment after the first socket
    // asks for them, which in a fresh process is the client's just made: a
    // query that came before would have none, and its arrival would be the
    // moment the client noticed it. One query first, as a program's first
    // query comes well after its start.
    {
        // This first query is the warm-up the comment above describes, and its timings are not
        // checked.
        Server server(Server::Mode::Reply, Server::NistReply());
        client->Host = "127.0.0.1";
        client->Port = server.port();
        ASSERT_EQ(failureOf(), "");
    }
    const Case cases[] = {
        {"the loop held 1.5 s",
         [] {
             std::this_thread::sleep_for(1500ms);
         }},
        {"a nested loop of 1.5 s",
         [] {
             QEventLoop nested;
             QTimer::singleShot(1500, &nested, &QEventLoop::quit);
             nested.exec();
         }},
    };
    for (const Case& c : cases) {
        for (const bool beforeTheConnection : {true, false}) {
            Server server(Server::Mode::Reply, Server::NistReply());
            client->Host = "127.0.0.1";
            client->Port = server.port();
            // Set only by the hold, to prove the 1.5 s delay actually ran inside the query.
            bool held = false;
            // Either the first thing the query's wait runs (whichever of it
            // and the connection comes first is late), or inside OnConnect.
            if (beforeTheConnection) {
                // A zero-delay timer runs the hold as the first thing the query's wait processes.
                QTimer::singleShot(0, [&] {
                    c.hold();
                    held = true;
                });
            } else {
                client->OnConnect = [&](QObject*) {
                    c.hold();
                    held = true;
                };
            }
            const auto before = steady_clock::now();
            EXPECT_EQ(failureOf(), "") << c.what;
            const auto after = steady_clock::now();
            // Cleared so the hold set for this case does not run in the next one.
            client->OnConnect = nullptr;
            ASSERT_TRUE(held) << c.what;
            // Proves the query really spent the 1.5 s inside it.
            ASSERT_GE(after - before, 1500ms) << c.what;
            // ConnectedAt is compared with the start truncated to microseconds, so the same
            // instant does not count as earlier.
            EXPECT_GE(client->ConnectedAt(), floor<microseconds>(before)) << c.what;
            // Under 750 ms after the start, although the loop reached the connection 1.5 s late.
            // This shows the stamp is the kernel's.
            EXPECT_LT(client->ConnectedAt() - before, 750ms) << c.what << beforeTheConnection;
            EXPECT_GE(client->ReplyArrivedAt(), client->ConnectedAt()) << c.what;
            EXPECT_LT(client->ReplyArrivedAt() - client->ConnectedAt(), 750ms)
                << c.what << beforeTheConnection;
        }
    }
}

// The lookup takes 200 ms, and a timer fires 50 ms in, inside the first query's wait. That nested
// GetTimeStr is refused with ESockError, while the first query completes and the server accepts
// only one connection.
TEST_F(ClientTest, SecondQueryDuringAWaitIsRefusedAndTheFirstGoesOn) {
    Server server;
    resolver.setDelayMs(200);
    client->Host = "time.test";
    client->Port = server.port();
    std::string second;
    QTimer::singleShot(50, [&] {
        try {
            client->GetTimeStr();
        } catch (const ESockError& e) {
            second = e.message();
        }
    });
    EXPECT_EQ(failureOf(), "");
    EXPECT_EQ(second, "A query is already in progress");
    EXPECT_EQ(server.accepted(), 1);
}

// Release is called 100 ms into a 2000 ms lookup or a silent read, and it cancels the query with a
// canceled error. The object survives until deferred deletes are delivered, so the running query
// never uses freed memory. A cancelled query fires no OnDisconnect.
TEST_F(ClientTest, ReleaseDuringAWaitCancelsAndFreesAfterTheQuery) {
    struct Case {
        const char* what;
        const char* host;
        Server::Mode mode;
        const char* error;
    };
    const Case cases[] = {
        {"while resolving", "time.test", Server::Mode::Reply, "Host Lookup Canceled"},
        {"while reading", "127.0.0.1", Server::Mode::Silent, "Connection Canceled"},
    };
    for (const auto& c : cases) {
        Server server(c.mode);
        resolver.setDelayMs(2000);
        QPointer<TDaytimeClient> doomed = new TDaytimeClient(resolver);
        doomed->Host = c.host;
        doomed->Port = server.port();
        doomed->TimeOut = 5000;
        int disconnects = 0;
        doomed->OnDisconnect = [&](QObject*) {
            ++disconnects;
        };
        QTimer::singleShot(100, [&] { doomed->Release(); });
        try {
            doomed->GetTimeStr();
            ADD_FAILURE() << c.what;
        } catch (const ESockError& e) {
            EXPECT_EQ(e.message(), c.error) << c.what;
        }
        EXPECT_FALSE(doomed.isNull()) << "freed under the running query: " << c.what;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(doomed.isNull()) << c.what;
        EXPECT_EQ(disconnects, 0) << c.what;
    }
}

// Only a cancel from outside abandons a query; its own time limits are
// failures the user must see, and a query that ended well is done.
TEST_F(ClientTest, AFetchSaysHowItEnded) {
    struct Case {
        const char* what;
        const char* host;
        Server::Mode mode;
        int timeOut;
        std::function<void()> meanwhile; // 100 ms into the query
        WaitEnd end;
        const char* error; // raised instead, "" for none
    };
    const Case cases[] = {
        {"done", "127.0.0.1", Server::Mode::Reply, 3000, nullptr, WaitEnd::Done, ""},
        {"cancelled while resolving", "time.test", Server::Mode::Reply, 3000,
         [this] { client->Cancel(); }, WaitEnd::Abandoned, ""},
        {"cancelled while reading", "127.0.0.1", Server::Mode::Silent, 3000,
         [this] { client->Cancel(); }, WaitEnd::Abandoned, ""},
        {"its lookup's time limit", "time.test", Server::Mode::Reply, 300, nullptr,
         WaitEnd::Abandoned, "Host Lookup Timed Out"},
        {"its reply's time limit", "127.0.0.1", Server::Mode::Silent, 300, nullptr,
         WaitEnd::Abandoned, "Connection Timed out (127.0.0.1)"},
    };
    // Every lookup takes 2000 ms. Only time.test is looked up, so a 300 ms TimeOut expires first,
    // and a Cancel at 100 ms lands during the lookup.
    resolver.setDelayMs(2000);
    for (const auto& c : cases) {
        Server server(c.mode);
        client->Host = c.host;
        client->Port = server.port();
        client->TimeOut = c.timeOut;
        if (c.meanwhile) {
            QTimer::singleShot(100, c.meanwhile);
        }
        std::string reply;
        try {
            EXPECT_EQ(client->FetchTime(reply), c.end) << c.what;
            EXPECT_STREQ("", c.error) << c.what;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.error) << c.what;
        }
        // The reply is filled only by a query that ended Done, and stays empty otherwise.
        EXPECT_EQ(reply, c.end == WaitEnd::Done ? Server::NistReply() : "") << c.what;
    }
}

TEST_F(ClientTest, AnIPv6AddressIsAHostLikeAnyOther) {
    if (!LoopbackSpeaksIPv6()) {
        GTEST_SKIP() << "no IPv6 on loopback here";
    }
    Server server(Server::Mode::Reply, Server::NistReply(), 0, "::1");
    resolver.add("six.test", "::1");
    struct Case {
        const char* host;
        std::vector<std::string> events; // a numeric host is not looked up
    };
    const Case cases[] = {
        {"::1", {"Connect", "Disconnect"}},
        {"[::1]", {"Connect", "Disconnect"}},
        {"0:0:0:0:0:0:0:1", {"Connect", "Disconnect"}},
        {"six.test", {"HostResolved", "Connect", "Disconnect"}},
    };
    for (const auto& c : cases) {
        events.clear();
        client->Host = c.host;
        client->Port = server.port();
        std::string reply;
        EXPECT_EQ(failureOf(&reply), "") << c.host;
        EXPECT_EQ(reply, Server::NistReply()) << c.host;
        EXPECT_EQ(events, c.events) << c.host;
        EXPECT_EQ(client->ConnectedAddress().text(), "::1") << c.host;
        EXPECT_EQ(client->Host, c.host) << "kept as typed";
        EXPECT_FALSE(client->IsConnected()) << c.host;
    }
    EXPECT_EQ(resolver.asked, std::vector<std::string>{"six.test"});
    EXPECT_EQ(server.accepted(), 4);
}

// A name with an IPv6 and an IPv4 address, and a server on IPv4 only: the
// IPv6 connect fails or hangs, and the IPv4 one still sets the clock within
// the time-out, joining a hanging one after 250 ms.
TEST_F(ClientTest, TheAddressesOfANameAreTriedInTheirOrder) {
    if (!LoopbackSpeaksIPv6()) {
        GTEST_SKIP() << "no IPv6 on loopback here";
    }
    using std::chrono::milliseconds;
    resolver.add("dual.test", {"::1", "127.0.0.1"});
    // IPv6 refused: the server listens on IPv4 only. IPv6 never answers: a silent listener takes
    // ::1 on the same port. Either way the IPv4 address must get the reply, well within the 20000
    // ms TimeOut.
    for (const bool hangs : {false, true}) {
        const char* what = hangs ? "IPv6 never answers" : "IPv6 refused";
        Server server;
        std::unique_ptr<UnansweringListener> silent;
        if (hangs) {
            silent = std::make_unique<UnansweringListener>("::1", server.port());
        }
        client->Host = "dual.test";
        client->Port = server.port();
        client->TimeOut = 20000;
        events.clear();
        const auto started = Server::Clock::now();
        std::string reply;
        EXPECT_EQ(failureOf(&reply), "") << what;
        const auto ended = Server::Clock::now();
        EXPECT_EQ(reply, Server::NistReply()) << what;
        EXPECT_EQ(client->ConnectedAddress().text(), "127.0.0.1") << what;
        EXPECT_EQ(events, (std::vector<std::string>{"HostResolved", "Connect", "Disconnect"}))
            << what;
        ASSERT_EQ(server.acceptTimes().size(), 1u) << what;
        if (hangs) {
            // While the IPv6 connect hangs, the IPv4 connect starts only after NextAddressDelayMs.
            // The 5 ms removed is slack for clock granularity.
            EXPECT_GE(server.acceptTimes()[0] - started,
                      milliseconds(TDaytimeClient::NextAddressDelayMs - 5))
                << "the IPv4 connect waited for the IPv6 one first";
        }
        EXPECT_LT(ended - started, milliseconds(10000)) << what << ": waited out the time-out";
        EXPECT_FALSE(client->IsConnected()) << what;
    }
}

// Both addresses fail each time. The message names whichever address was tried last, following the
// resolver's order. Only HostResolved fires, because no connect completes.
TEST_F(ClientTest, AFailureNamesTheAddressThatFailedLast) {
    if (!LoopbackSpeaksIPv6()) {
        GTEST_SKIP() << "no IPv6 on loopback here";
    }
    // A port with nothing on it in either family, and one where neither
    // family answers.
    std::uint16_t closed = 0;
    {
        Server gone;
        closed = gone.port();
    }
    UnansweringListener silent4;
    UnansweringListener silent6("::1", silent4.port());
    resolver.add("six-four.test", {"::1", "127.0.0.1"});
    resolver.add("four-six.test", {"127.0.0.1", "::1"});
    struct Case {
        const char* host;
        std::uint16_t port;
        const char* error;
    };
    const Case cases[] = {
        {"six-four.test", closed, "10061:Connection refused (127.0.0.1)"},
        {"four-six.test", closed, "10061:Connection refused (::1)"},
        {"six-four.test", silent4.port(), "Connection Timed out (127.0.0.1)"},
        {"four-six.test", silent4.port(), "Connection Timed out (::1)"},
    };
    for (const auto& c : cases) {
        client->Host = c.host;
        client->Port = c.port;
        client->TimeOut = 600;
        events.clear();
        EXPECT_EQ(failureOf(), c.error) << c.host << " " << c.port;
        EXPECT_FALSE(client->IsConnected());
        EXPECT_EQ(events, std::vector<std::string>{"HostResolved"}) << c.host;
    }
}

// Two names of one address, and the two addresses of one name, share the
// server's turn: the query that tried an address first holds it back for
// the interval, whether that connect won or not.
TEST_F(ClientTest, EveryAddressTriedWaitsForItsTurn) {
    if (!LoopbackSpeaksIPv6()) {
        GTEST_SKIP() << "no IPv6 on loopback here";
    }
    using std::chrono::milliseconds;
    // ServerTurns stamps each name and address tried with the next moment it may be asked, here
    // 600 ms later.
    SteadyClock steady;
    ServerTurns turns(steady, milliseconds(600));
    client->setServerTurns(&turns);
    Server server;
    UnansweringListener silent("::1", server.port());
    resolver.add("dual.test", {"::1", "127.0.0.1"});
    resolver.add("four.test", "127.0.0.1");
    client->Port = server.port();

    client->Host = "dual.test";
    EXPECT_EQ(failureOf(), "");
    const auto now = steady.now();
    // Looked up with different letter case than the query used, and still found with a future
    // turn.
    EXPECT_GT(turns.NameTurn("DUAL.test"), now);
    EXPECT_GT(turns.AddressTurn(*HostAddress::FromIPv6Literal("::1")), now)
        << "the connect that lost counts too";
    EXPECT_GT(turns.AddressTurn(HostAddress::FromIPv4(htonl(INADDR_LOOPBACK))), now);

    client->Host = "four.test"; // another name, the same server
    EXPECT_EQ(failureOf(), "");
    // four.test resolves to the address dual.test just used, so its connect must wait out that
    // turn: at least 600 ms between the two accepts.
    const auto accepted = server.acceptTimes();
    ASSERT_EQ(accepted.size(), 2u);
    EXPECT_GE(accepted[1] - accepted[0], milliseconds(600)) << "asked again before its turn";
    // The turns object is a local that dies when this test body ends, before the fixture deletes
    // the client, so the client must drop its pointer first.
    client->setServerTurns(nullptr);
}

// Every address's turn is taken in its stamp before the client connects to
// it, not when the query ends: a copy asking that address while this query
// still runs waits for the next turn. The first address refuses, so the
// second is the one asked.
TEST_F(ClientTest, ALaterAddressIsStampedBeforeItsConnect) {
    using std::chrono::milliseconds;
    QTemporaryDir folder;
    SteadyClock steady;
    // Both objects keep their turns in the same folder, so the second sees stamps the first has
    // written, as another running copy would.
    ServerTurns turns(steady, milliseconds(4000), folder.path().toStdString());
    ServerTurns anotherCopy(steady, milliseconds(4000), folder.path().toStdString());
    client->setServerTurns(&turns);
    Server server;
    resolver.add("two.test", {"127.0.0.2", "127.0.0.1"});
    client->Host = "two.test";
    client->Port = server.port();
    const HostAddress answering = HostAddress::FromIPv4(htonl(INADDR_LOOPBACK));
    bool heldBack = false;
    client->OnConnect = [&](QObject*) {
        heldBack = anotherCopy.AddressTurn(answering) > steady.now();
    };
    EXPECT_EQ(failureOf(), "");
    client->OnConnect = nullptr;
    EXPECT_EQ(client->ConnectedAddress().text(), "127.0.0.1");
    EXPECT_TRUE(heldBack) << "another copy could have asked it while this query ran";
    client->setServerTurns(nullptr);
}

// In the sandbox only loopback is up, so GetLocalIP falls back to 127.0.0.1.
TEST(LocalAddress, OnlyLoopbackGivesTheLoopbackAddress) {
    if (!InTestSandbox()) {
        GTEST_SKIP() << "needs the test sandbox's own network namespace";
    }
    FakeResolver resolver;
    TDaytimeClient client(resolver);
    EXPECT_EQ(client.GetLocalIP(), "127.0.0.1");
}

TEST(LocalAddress, AnInterfaceThatIsUpAndRunningGivesItsAddress) {
    if (!InTestSandbox() || !IntoOwnNetworkNamespace()) {
        GTEST_SKIP() << "changes interfaces; runs only in the test sandbox";
    }
    FakeResolver resolver;
    TDaytimeClient client(resolver);
    // Up, but its peer is down: no carrier, no network.
    ASSERT_EQ(std::system("ip link add v0 type veth peer name v1 && "
                          "ip addr add 10.213.0.1/24 dev v0 && ip link set v0 up"),
              0);
    // v0 is up but has no carrier while its peer is down, so it is not used yet.
    EXPECT_EQ(client.GetLocalIP(), "127.0.0.1");
    ASSERT_EQ(std::system("ip link set v1 up"), 0);
    // The carrier comes up with the peer.
    for (int i = 0; i < 50 && client.GetLocalIP() == "127.0.0.1"; ++i) {
        QTest::qWait(20);
    }
    EXPECT_EQ(client.GetLocalIP(), "10.213.0.1");
}

} // namespace

} // namespace horavane
