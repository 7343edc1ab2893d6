#pragma once

#include "platform/net/host_address.h"

#include <string>
#include <vector>

namespace horavane {

// One address of one interface, as the system lists them.
struct InterfaceAddress {
    unsigned flags = 0; // IFF_UP, IFF_RUNNING, IFF_LOOPBACK, ...
    HostAddress address;
};

// The machine's own address as the daily setter asks for it: the first
// address, in the system's order, of an interface that is up, running
// (carrier present) and not loopback, when it is an IPv4 address or an IPv6
// address of global scope (an IPv6-only network has no IPv4 address at all;
// a link-local address alone reaches no server). Its text in its family's
// usual form; "127.0.0.1" when there is none, which is how the daily setter
// learns there is no network.
std::string FirstNetworkAddress(const std::vector<InterfaceAddress>& interfaces);

// The same of the machine's interfaces; "" when they cannot be read.
std::string FirstLocalAddress();

} // namespace horavane
