#include "net/server_turns.h"
#include "support/fakes.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace horavane {

namespace {

using std::chrono::milliseconds;

HostAddress Address(const char* text) {
    if (const auto v6 = HostAddress::FromIPv6Literal(text)) {
        return *v6;
    }
    return HostAddress::FromIPv4(inet_addr(text));
}

// The turns on a clock the test moves, with a wait that records what it was
// asked to wait for instead of waiting.
class ServerTurnsTest : public ::testing::Test {
protected:
    ServerTurnsTest() {
        turns.setWait([this](ServerTurns::Moment moment) {
            waitedFor.push_back(moment);
            return WaitEnd::Done;
        });
    }
    FakeMonotonicClock clock;
    ServerTurns turns{clock, milliseconds(4000)};
    std::vector<ServerTurns::Moment> waitedFor;
};

TEST_F(ServerTurnsTest, AServerNeverAskedIsFree) {
    EXPECT_LE(turns.NameTurn("time.nist.gov"), clock.now());
    EXPECT_LE(turns.AddressTurn(Address("2001:db8::1")), clock.now());
    EXPECT_EQ(turns.WaitForName("time.nist.gov"), WaitEnd::Done);
    EXPECT_EQ(turns.WaitForAddress(Address("192.0.2.1")), WaitEnd::Done);
    EXPECT_TRUE(waitedFor.empty()) << "nothing to wait for";
}

TEST_F(ServerTurnsTest, AQuerysEndHoldsBackItsNamesAndEveryAddressItTried) {
    const auto ended = clock.now();
    turns.Ended({"Time.NIST.gov"}, {Address("2001:db8::1"), Address("192.0.2.1")});
    const auto next = ended + milliseconds(4000);
    struct Case {
        const char* what;
        ServerTurns::Moment turn;
        bool held;
    };
    const Case cases[] = {
        {"the name", turns.NameTurn("Time.NIST.gov"), true},
        {"the name in another case", turns.NameTurn("time.nist.gov"), true},
        {"another name", turns.NameTurn("time-a.nist.gov"), false},
        {"the address that won", turns.AddressTurn(Address("192.0.2.1")), true},
        {"the address that lost", turns.AddressTurn(Address("2001:db8::1")), true},
        {"the same address written out", turns.AddressTurn(Address("2001:0db8:0:0::1")), true},
        {"another address", turns.AddressTurn(Address("192.0.2.2")), false},
    };
    for (const auto& c : cases) {
        if (c.held) {
            EXPECT_EQ(c.turn, next) << c.what;
        } else {
            EXPECT_LE(c.turn, ended) << c.what;
        }
    }
    // An IPv6 address typed as the host, with or without brackets, is one
    // name.
    turns.Ended({"[2001:DB8::7]"}, {});
    EXPECT_EQ(turns.NameTurn("2001:db8::7"), next);
}

TEST_F(ServerTurnsTest, AWaitRunsOnlyUntilTheTurn) {
    turns.Ended({"time.test"}, {Address("::1")});
    clock.advance(milliseconds(1500));
    EXPECT_EQ(turns.WaitForName("time.test"), WaitEnd::Done);
    EXPECT_EQ(turns.WaitForAddress(Address("::1")), WaitEnd::Done);
    const auto turn = clock.now() + milliseconds(2500);
    EXPECT_EQ(waitedFor, (std::vector<ServerTurns::Moment>{turn, turn}));

    // Once the interval has passed, nothing is waited for.
    waitedFor.clear();
    clock.advance(milliseconds(2500));
    EXPECT_EQ(turns.WaitForName("time.test"), WaitEnd::Done);
    EXPECT_TRUE(waitedFor.empty());

    // A wait that did not end well says so.
    turns.Ended({"time.test"}, {});
    turns.setWait([](ServerTurns::Moment) { return WaitEnd::Abandoned; });
    EXPECT_EQ(turns.WaitForName("time.test"), WaitEnd::Abandoned);
}

} // namespace

} // namespace horavane
