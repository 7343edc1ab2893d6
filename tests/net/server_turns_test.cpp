#include "net/server_turns.h"
#include "platform/errors.h"
#include "support/fakes.h"

#include <QDir>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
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

// The turns of every copy: two ServerTurns on one folder, as two copies of
// the program have, on one clock the test moves; a wait moves it to the
// moment waited for.
class StampedTurnsTest : public ::testing::Test {
protected:
    StampedTurnsTest() {
        for (ServerTurns* t : {&first, &second}) {
            t->setWait([this](ServerTurns::Moment moment) {
                waitedFor.push_back(moment);
                clock.advance(std::chrono::ceil<milliseconds>(moment - clock.now()));
                return WaitEnd::Done;
            });
        }
    }
    std::string folder() const { return dir.path().toStdString(); }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string stamp(const std::string& host) const { return read(first.stampPath(host)); }
    std::string stamp(const HostAddress& address) const { return read(first.stampPath(address)); }
    static std::string at(ServerTurns::Moment t) {
        return std::to_string(
                   std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch())
                       .count()) +
               "\n";
    }

    QTemporaryDir dir;
    FakeMonotonicClock clock;
    ServerTurns first{clock, milliseconds(4000), folder()};
    ServerTurns second{clock, milliseconds(4000), folder()};
    std::vector<ServerTurns::Moment> waitedFor;
};

// A turn taken is every copy's: the next comes 4 s after the start, and 4 s
// after the end once the query ends.
TEST_F(StampedTurnsTest, ATurnIsTakenForEveryCopy) {
    const auto start = clock.now();
    EXPECT_EQ(first.WaitForName("time.nist.gov"), WaitEnd::Done);
    EXPECT_TRUE(waitedFor.empty());
    EXPECT_EQ(stamp("time.nist.gov"), at(start + milliseconds(4000)));
    EXPECT_EQ(second.NameTurn("TIME.nist.GOV"), start + milliseconds(4000)) << "the same server";

    clock.advance(milliseconds(1500));
    first.Ended({"time.nist.gov"}, {Address("192.0.2.1")});
    EXPECT_EQ(stamp("time.nist.gov"), at(start + milliseconds(5500)));
    EXPECT_EQ(stamp(Address("192.0.2.1")), at(start + milliseconds(5500)));

    EXPECT_EQ(second.WaitForName("time.nist.gov"), WaitEnd::Done);
    EXPECT_EQ(waitedFor, (std::vector<ServerTurns::Moment>{start + milliseconds(5500)}));
    EXPECT_EQ(stamp("time.nist.gov"), at(start + milliseconds(9500))) << "taken by the second";
    EXPECT_EQ(first.NameTurn("time.nist.gov"), start + milliseconds(9500));
    EXPECT_EQ(second.AddressTurn(Address("192.0.2.1")), start + milliseconds(5500));
    EXPECT_EQ(second.WaitForName("time.test"), WaitEnd::Done);
    EXPECT_EQ(waitedFor.size(), 1u) << "another server at once";
    EXPECT_EQ(first.problem(), "");
    EXPECT_EQ(second.problem(), "");
}

// A query takes its name's turn and then its address's: a host typed as
// an address takes both at once, and no other copy starts between.
TEST_F(StampedTurnsTest, ANameAndItsAddressAreTakenTogether) {
    const auto start = clock.now();
    EXPECT_EQ(first.WaitForName("127.0.0.1"), WaitEnd::Done);
    EXPECT_EQ(first.WaitForAddress(Address("127.0.0.1")), WaitEnd::Done);
    EXPECT_TRUE(waitedFor.empty()) << "a query does not wait for itself";
    EXPECT_EQ(second.NameTurn("127.0.0.1"), start + milliseconds(4000));
    EXPECT_EQ(second.AddressTurn(Address("127.0.0.1")), start + milliseconds(4000));
}

// What a stamp holds is checked: a moment more than one turn ahead (left
// from before the machine restarted, or not a copy's) and anything else
// that is not a moment are no stamp.
TEST_F(StampedTurnsTest, WhatAStampHoldsIsChecked) {
    const std::string turnAhead = at(clock.now() + milliseconds(4000));
    const std::string beyondTurn = at(clock.now() + milliseconds(4001));
    const struct {
        std::string content;
        bool held; // a turn of 4 s from now; otherwise none
    } cases[] = {
        {turnAhead, true},
        {beyondTurn, false},
        {"99999999999999999\n", false},
        {"9999999999999999999\n", false},
        {"garbage\n", false},
        {"", false},
        {"12 34\n", false},
        {"-5\n", false},
        {"123", false},
    };
    for (const auto& c : cases) {
        std::ofstream(first.stampPath("time.test"), std::ios::binary | std::ios::trunc)
            << c.content;
        ServerTurns copy(clock, milliseconds(4000), folder());
        if (c.held) {
            EXPECT_EQ(copy.NameTurn("time.test"), clock.now() + milliseconds(4000)) << c.content;
        } else {
            EXPECT_LE(copy.NameTurn("time.test"), clock.now()) << c.content;
        }
    }
}

// A stamp left far ahead keeps no copy waiting: the first query takes its
// turn at once and its own stamp replaces the old one.
TEST_F(StampedTurnsTest, AStampFarAheadIsReplacedByTheNextTurn) {
    const auto start = clock.now();
    std::ofstream(first.stampPath("time.test"), std::ios::binary | std::ios::trunc)
        << at(start + std::chrono::hours(24));
    EXPECT_EQ(first.WaitForName("time.test"), WaitEnd::Done);
    EXPECT_TRUE(waitedFor.empty());
    EXPECT_EQ(stamp("time.test"), at(start + milliseconds(4000)));
    clock.advance(milliseconds(100));
    first.Ended({"time.test"}, {});
    EXPECT_EQ(stamp("time.test"), at(start + milliseconds(4100)));
}

// Host names become file names in the runtime folder and nowhere else.
TEST_F(StampedTurnsTest, EveryHostNameStaysInTheFolder) {
    EXPECT_EQ(first.stampPath("Time.NIST.gov"), folder() + "/horavane-turn-time.nist.gov");
    EXPECT_EQ(first.stampPath("[2001:DB8::1]"), folder() + "/horavane-turn-2001:db8::1");
    EXPECT_EQ(first.stampPath(Address("2001:db8::1")),
              folder() + "/horavane-address-turn-2001:db8::1");
    for (const std::string& host :
         {std::string("../../etc/passwd"), std::string("a/b"), std::string(300, 'x'),
          std::string("a\nb"), std::string(), std::string("bad\0name", 8)}) {
        EXPECT_EQ(first.WaitForName(host), WaitEnd::Done) << host;
        EXPECT_EQ(first.problem(), "") << host;
    }
    EXPECT_NE(first.stampPath("a/b"), first.stampPath("a/c"));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 6);
    for (const QString& file : files) {
        EXPECT_TRUE(file.startsWith("horavane-turn-")) << file.toStdString();
        EXPECT_LE(file.size(), 214) << file.toStdString();
    }
}

// A stamp another program holds locked (a copy stopped with Ctrl+Z while
// it held it) is asked for again every LockRetry on the turns' clock, for
// one turn at most; then the wait refuses and says why. A lock let go
// within the turn lets the wait go on.
TEST_F(StampedTurnsTest, ALockedStampIsWaitedForOneTurnAtMost) {
    for (const bool letGo : {false, true}) {
        waitedFor.clear();
        const std::string path = first.stampPath("locked.test");
        const int holder = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        const auto start = clock.now();
        if (letGo) {
            first.setWait([&](ServerTurns::Moment moment) {
                waitedFor.push_back(moment);
                clock.advance(std::chrono::ceil<milliseconds>(moment - clock.now()));
                if (clock.now() - start >= milliseconds(1000)) {
                    ::flock(holder, LOCK_UN);
                }
                return WaitEnd::Done;
            });
            EXPECT_EQ(first.WaitForName("locked.test"), WaitEnd::Done);
            EXPECT_EQ(clock.now() - start, milliseconds(1000));
            EXPECT_EQ(stamp("locked.test"), at(clock.now() + milliseconds(4000)));
        } else {
            try {
                (void)first.WaitForName("locked.test");
                ADD_FAILURE() << "waited without end";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), "The 4-second turn of the server cannot be kept: another "
                                       "program has held " +
                                           path +
                                           " locked for a whole turn; the query was not sent");
            }
            EXPECT_EQ(clock.now() - start, milliseconds(4000)) << "one turn, on the turns' clock";
        }
        ASSERT_FALSE(waitedFor.empty());
        EXPECT_EQ(waitedFor.front() - start, ServerTurns::LockRetry);
        ::close(holder);
    }
}

// A stamp that is not a plain file of one name is not used: not a link
// (written through, it would write what it points at), not a second name
// of another file, not a FIFO or a folder. Where the stamps are required
// (--query) the turn is refused by the stamp's name; otherwise the turns
// are this copy's alone and the problem is said.
TEST_F(StampedTurnsTest, AStampThatIsNoPlainFileOfOneNameIsRefused) {
    const HostAddress address = Address("192.0.2.7");
    const std::string path = first.stampPath(address);
    const std::string other = folder() + "/other";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;
    };
    const Case cases[] = {
        {"a hard link",
         [&] {
             std::ofstream(other) << "1\n";
             ASSERT_EQ(::link(other.c_str(), path.c_str()), 0);
         },
         "it has more than one hard link"},
        {"a symbolic link", [&] { ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0); },
         "Too many levels of symbolic links"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "it is not a plain file"},
        {"a folder", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        for (const bool required : {true, false}) {
            ::unlink(path.c_str());
            ::rmdir(path.c_str());
            ::unlink(other.c_str());
            c.make();
            ServerTurns copy(clock, milliseconds(4000), folder());
            copy.requireStamps(required);
            const std::string problem = "cannot use " + path + ": " + c.reason;
            if (required) {
                try {
                    (void)copy.WaitForAddress(address);
                    ADD_FAILURE() << c.what << ": the query went on";
                } catch (const Exception& e) {
                    EXPECT_EQ(e.message(), ServerTurns::TurnNotKept(problem)) << c.what;
                }
                EXPECT_THROW(copy.TakeAddressTurn(address), Exception) << c.what;
            } else {
                EXPECT_EQ(copy.WaitForAddress(address), WaitEnd::Done) << c.what;
                EXPECT_EQ(copy.problem(), problem) << c.what;
            }
        }
        EXPECT_EQ(read(other), std::string(c.what) == std::string("a hard link") ? "1\n" : "")
            << c.what << ": written through";
    }
}

// A folder that cannot be used: the turns are this copy's alone, and the
// problem is said.
TEST_F(StampedTurnsTest, WithoutAStampTheTurnsAreThisCopysAlone) {
    ServerTurns broken(clock, milliseconds(4000), folder() + "/missing");
    EXPECT_EQ(broken.WaitForName("time.test"), WaitEnd::Done);
    EXPECT_EQ(broken.problem(), "cannot use " + folder() +
                                    "/missing/horavane-turn-time.test: No such file or directory");
    broken.Ended({"time.test"}, {});
    EXPECT_EQ(broken.NameTurn("time.test"), clock.now() + milliseconds(4000)) << "kept in memory";
}

} // namespace

} // namespace horavane
