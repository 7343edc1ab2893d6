/*
 * Tests that errno values map to WinSock-style error numbers and that each number prints as
 * "number:text". Errno values without a counterpart get numbers of their own with the system's
 * text, and a number nothing maps to prints as an unknown error.
 */
#include "platform/net/socket_errors.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace horavane {

namespace {

TEST(SocketErrors, TextsAndErrnoMapping) {
    struct Case {
        int err;
        const char* text;
    };
    const Case cases[] = {
        {ECONNREFUSED, "10061:Connection refused"},
        {ETIMEDOUT, "10060:Connection timed out"},
        {ENETUNREACH, "10051:Network is unreachable"},
        {EHOSTUNREACH, "10065:No route to Host"},
        {ECONNRESET, "10054:Connection reset by peer"},
        {EADDRINUSE, "10048:Address already in use"},
        // No WinSock counterpart: a number of their own, the system's text.
        {EPIPE, "20032:Broken pipe"},
        {ENODATA, "20061:No data available"},
        {EPROTO, "20071:Protocol error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SocketErrorStr(WinSockErrorFromErrno(c.err)), c.text) << c.err;
    }
    // EAGAIN gets no text case here; it maps to the would-block code.
    EXPECT_EQ(WinSockErrorFromErrno(EAGAIN), WSAEWOULDBLOCK);
    EXPECT_EQ(SocketErrorStr(11004), "11004:Valid name, no data record of requested type");
    EXPECT_EQ(SocketErrorStr(10090), "Unknown Error No. 10090");
}

} // namespace

} // namespace horavane
