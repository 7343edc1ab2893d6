#pragma once

#include "platform/net/host_address.h"

#include <optional>
#include <string>

namespace horavane {

// What a host text is before anything is asked of a name server: a numeric
// address to connect to, a name to look up, or neither, with what is wrong
// with it.
struct HostReading {
    std::optional<HostAddress> address; // a numeric host a server can have
    bool name = false;                  // a text to look up
    // Why the host names no server, quoting it: "'::' is the unspecified
    // address, which names no server". Empty when it may name one.
    std::string problem;
};

// "192.0.2.1", "2001:db8::1", "[::1]", "fe80::1%eth0" read as addresses;
// anything a resolver could take as a name is a name. The rest is refused
// with its reason: no host at all, an unspecified address, a link-local
// address without its interface or with one that does not exist, and texts
// that are neither a name nor an address ("[::1", "1.2.3.4.5", "host:13").
HostReading ReadHost(const std::string& host);

// Why a name found no address, for a lookup that failed.
std::string NoAddressFor(const std::string& host);

} // namespace horavane
