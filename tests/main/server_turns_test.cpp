#include "main/server_turns.h"
#include "support/fakes.h"

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace horavane {

namespace {

using namespace std::chrono_literals;

class ServerTurnsTest : public ::testing::Test {
protected:
    std::string folder() const { return dir.path().toStdString(); }
    std::string stamp(const std::string& host) const {
        std::ifstream in(turns.stampPath(host), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string at(std::chrono::steady_clock::time_point t) {
        return std::to_string(
                   std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch())
                       .count()) +
               "\n";
    }

    QTemporaryDir dir;
    FakeMonotonicClock monotonic;
    ServerTurns turns{monotonic, 4s, folder()};
};

// A turn taken is every copy's: the next comes 4 s after the start, and 4 s
// after the end once the query ends.
TEST_F(ServerTurnsTest, ATurnIsTakenForEveryCopy) {
    const auto start = monotonic.now();
    EXPECT_EQ(turns.claim("time.nist.gov"), start);
    EXPECT_EQ(stamp("time.nist.gov"), at(start + 4s));
    EXPECT_EQ(turns.claim("TIME.nist.GOV"), start + 4s) << "the same server";
    monotonic.advance(1500ms);
    turns.ended("time.nist.gov");
    EXPECT_EQ(stamp("time.nist.gov"), at(start + 5500ms));

    ServerTurns otherCopy(monotonic, 4s, folder());
    EXPECT_EQ(otherCopy.claim("time.nist.gov"), start + 5500ms);
    EXPECT_EQ(otherCopy.claim("time.test"), monotonic.now()) << "another server at once";
    monotonic.advance(4000ms);
    EXPECT_EQ(otherCopy.claim("time.nist.gov"), monotonic.now());
    EXPECT_EQ(turns.claim("time.nist.gov"), monotonic.now() + 4s) << "seen by the first copy";
    EXPECT_EQ(turns.problem(), "");
}

// What a stamp holds is checked: a moment far ahead (left from before the
// machine restarted) waits one turn at most; anything else is no stamp.
TEST_F(ServerTurnsTest, WhatAStampHoldsIsChecked) {
    const std::string path = turns.stampPath("time.test");
    const struct {
        const char* content;
        bool waits; // a turn of 4 s from now; otherwise none (not a moment of this clock)
    } cases[] = {
        {"99999999999999999\n", true},
        {"9999999999999999999\n", false},
        {"garbage\n", false},
        {"", false},
        {"12 34\n", false},
        {"-5\n", false},
    };
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        ServerTurns copy(monotonic, 4s, folder());
        EXPECT_EQ(copy.claim("time.test"), monotonic.now() + (c.waits ? 4s : 0s)) << c.content;
        monotonic.advance(5s);
    }
}

// Host names become file names in the runtime folder and nowhere else.
TEST_F(ServerTurnsTest, EveryHostNameStaysInTheFolder) {
    EXPECT_EQ(turns.stampPath("Time.NIST.gov"), folder() + "/horavane-turn-time.nist.gov");
    EXPECT_EQ(turns.stampPath("::1"), folder() + "/horavane-turn-::1");
    for (const std::string& host :
         {std::string("../../etc/passwd"), std::string("a/b"), std::string(300, 'x'),
          std::string("a\nb"), std::string(), std::string("bad\0name", 8)}) {
        const std::string path = turns.stampPath(host);
        EXPECT_EQ(path.rfind(folder() + "/horavane-turn-", 0), 0u) << host;
        EXPECT_EQ(path.find('/', folder().size() + 1), std::string::npos) << host;
        EXPECT_LE(path.size() - folder().size(), 240u) << host;
        EXPECT_EQ(turns.claim(host), monotonic.now()) << host;
        EXPECT_EQ(turns.problem(), "") << host;
    }
    EXPECT_NE(turns.stampPath("a/b"), turns.stampPath("a/c"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 6);
}

// Without a folder, or with one that cannot be used, the turn is this
// copy's alone, and the problem is said.
TEST_F(ServerTurnsTest, WithoutAStampTheTurnIsThisCopysAlone) {
    ServerTurns memoryOnly(monotonic, 4s, "");
    EXPECT_EQ(memoryOnly.claim("time.test"), monotonic.now());
    EXPECT_EQ(memoryOnly.claim("time.test"), monotonic.now() + 4s);
    EXPECT_EQ(memoryOnly.problem(), "");
    ServerTurns broken(monotonic, 4s, folder() + "/missing");
    EXPECT_EQ(broken.claim("time.test"), monotonic.now());
    EXPECT_EQ(broken.problem(), "cannot use " + folder() +
                                    "/missing/horavane-turn-time.test: No such file or directory");
    EXPECT_EQ(broken.claim("time.test"), monotonic.now() + 4s) << "kept in memory";
}

} // namespace

} // namespace horavane
