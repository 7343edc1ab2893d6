/*
 * Tests reading a host setting as an IPv6 literal and choosing the local address that the daily
 * setter's network check reports. FromIPv6Literal gives no value for anything but an IPv6 address,
 * bare or in brackets, and the address it returns prints in normalised form. FirstNetworkAddress
 * walks the interfaces in the given order and falls back to 127.0.0.1.
 */
#include "platform/net/host_address.h"
#include "platform/net/local_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <string>
#include <vector>

namespace horavane {

namespace {

TEST(HostAddress, AnIPv6HostIsReadAsTyped) {
    struct Case {
        const char* host;
        const char* text; // nullptr: not an IPv6 address
    };
    // Text is lower-cased and compressed, and an embedded IPv4 tail shows as hex groups. A zone is
    // kept only when it names an existing interface. Brackets must pair around the whole address,
    // so a port after them is refused.
    const Case cases[] = {
        {"::1", "::1"},
        {"[::1]", "::1"},
        {"2001:DB8:0:0::1", "2001:db8::1"},
        {"[2001:db8::1]", "2001:db8::1"},
        {"64:ff9b::8106:f1c", "64:ff9b::8106:f1c"},    // NAT64's well-known prefix
        {"64:ff9b::129.6.15.28", "64:ff9b::8106:f1c"}, // as the README writes it
        {"::ffff:192.0.2.1", "::ffff:192.0.2.1"},
        {"fe80::1%lo", "fe80::1%lo"},
        {"::", "::"},
        {"[2001:db8::1", nullptr},
        {"2001:db8::1]", nullptr},
        {"[]", nullptr},
        {"", nullptr},
        {":::", nullptr},
        {"2001:db8::1:13", "2001:db8::1:13"}, // a port cannot be told from a group
        {"[::1]:13", nullptr},
        {"127.0.0.1", nullptr},
        {"[127.0.0.1]", nullptr},
        {"time.nist.gov", nullptr},
        {"fe80::1%no-such-interface", nullptr},
    };
    for (const auto& c : cases) {
        const auto a = HostAddress::FromIPv6Literal(c.host);
        if (c.text == nullptr) {
            EXPECT_FALSE(a.has_value()) << c.host;
            continue;
        }
        ASSERT_TRUE(a.has_value()) << c.host;
        EXPECT_TRUE(a->isIPv6()) << c.host;
        EXPECT_EQ(a->text(), c.text) << c.host;
    }
    EXPECT_TRUE(HostAddress::FromIPv6Literal("::")->isUnspecified());
    EXPECT_TRUE(HostAddress::FromIPv4(0).isUnspecified());
    EXPECT_EQ(HostAddress::FromIPv4(inet_addr("192.0.2.1")).text(), "192.0.2.1");
}

HostAddress Address(const char* text) {
    if (const auto v6 = HostAddress::FromIPv6Literal(text)) {
        return *v6;
    }
    return HostAddress::FromIPv4(inet_addr(text));
}

// The network check of the daily setter, over interfaces as the system
// lists them.
TEST(LocalAddress, ANetworkIsAnInterfaceUpAndRunningWithAnAddressThatReachesOut) {
    constexpr unsigned Running = IFF_UP | IFF_RUNNING;
    struct Case {
        const char* what;
        std::vector<InterfaceAddress> interfaces;
        const char* address;
    };
    // An address counts when its interface is up, running and not loopback, and the address is
    // IPv4 or IPv6 outside link-local and site-local; unique local addresses count. The first such
    // address wins, so a global IPv6 address listed before an IPv4 one is chosen.
    const Case cases[] = {
        {"IPv4 only", {{Running, Address("192.0.2.10")}}, "192.0.2.10"},
        {"global IPv6 only",
         {{Running, Address("fe80::2")}, {Running, Address("2001:db8::10")}},
         "2001:db8::10"},
        {"a unique local IPv6 address", {{Running, Address("fd12:3456::10")}}, "fd12:3456::10"},
        {"link-local IPv6 only", {{Running, Address("fe80::2")}}, "127.0.0.1"},
        {"site-local IPv6 only", {{Running, Address("fec0::2")}}, "127.0.0.1"},
        {"loopback",
         {{Running | IFF_LOOPBACK, Address("127.0.0.1")},
          {Running | IFF_LOOPBACK, Address("::1")},
          {Running | IFF_LOOPBACK, Address("2001:db8::99")}},
         "127.0.0.1"},
        {"down", {{IFF_RUNNING, Address("192.0.2.10")}, {0, Address("2001:db8::10")}}, "127.0.0.1"},
        {"not running (no carrier)",
         {{IFF_UP, Address("192.0.2.10")}, {IFF_UP, Address("2001:db8::10")}},
         "127.0.0.1"},
        {"the first in the system's order",
         {{Running, Address("2001:db8::10")}, {Running, Address("192.0.2.10")}},
         "2001:db8::10"},
        {"none at all", {}, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstNetworkAddress(c.interfaces), c.address) << c.what;
    }
}

} // namespace

} // namespace horavane
