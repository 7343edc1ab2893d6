#include "platform/net/host_check.h"

#include "platform/int_text.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

namespace horavane {

namespace {

std::string quoted(const std::string& host) {
    // Appended in place: GCC 12 at -O3 takes "'" + a temporary for an
    // overlapping copy (-Wrestrict) and the release build stops.
    std::string text = "'";
    text += VisibleExcerpt(host);
    text += '\'';
    return text;
}

bool digitsAndDots(const std::string& text) {
    return text.find_first_not_of("0123456789.") == std::string::npos;
}

// A text no resolver takes as a name: blanks and controls, an IPv6
// address's punctuation that did not make one, digits and dots that did not
// make an IPv4 address, or longer than a name can be.
bool neverAName(const std::string& host) {
    if (host.size() > 253 || host.find_first_of(":[]%") != std::string::npos) {
        return true;
    }
    for (const char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return true;
        }
    }
    // 255.255.255.255 is inet_addr's failure value, so it is looked up.
    return digitsAndDots(host) && host != "255.255.255.255";
}

// For "fe80::1%name": the interface, when the address before it reads but
// the whole does not (the interface does not exist).
std::string missingInterface(const std::string& host) {
    std::string inner = host;
    if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']') {
        inner = inner.substr(1, inner.size() - 2);
    }
    const std::size_t percent = inner.find('%');
    if (percent == std::string::npos || !HostAddress::FromIPv6Literal(inner.substr(0, percent))) {
        return {};
    }
    const std::string name = inner.substr(percent + 1);
    return ::if_nametoindex(name.c_str()) == 0 ? name : std::string();
}

bool linkLocalWithoutInterface(const HostAddress& address) {
    if (!address.isIPv6()) {
        return false;
    }
    sockaddr_storage storage{};
    address.toSockaddr(0, storage);
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
    return IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && in6->sin6_scope_id == 0;
}

} // namespace

HostReading ReadHost(const std::string& host) {
    HostReading r;
    if (host.empty()) {
        r.problem = "no host was given";
        return r;
    }
    const in_addr_t numeric = ::inet_addr(host.c_str());
    const std::optional<HostAddress> literal = numeric != INADDR_NONE
                                                   ? HostAddress::FromIPv4(numeric)
                                                   : HostAddress::FromIPv6Literal(host);
    if (literal) {
        if (literal->isUnspecified()) {
            r.problem = quoted(host) + " is the unspecified address, which names no server";
        } else if (linkLocalWithoutInterface(*literal)) {
            r.problem = quoted(host) + " is a link-local address without its interface (as in " +
                        VisibleExcerpt(literal->text()) + "%eth0)";
        } else {
            r.address = literal;
        }
        return r;
    }
    if (const std::string name = missingInterface(host); !name.empty()) {
        r.problem = quoted(host) + " names a network interface that does not exist ('" +
                    VisibleExcerpt(name) + "')";
        return r;
    }
    if (neverAName(host)) {
        r.problem = quoted(host) + " is neither a host name nor an address";
        return r;
    }
    r.name = true;
    return r;
}

std::string NoAddressFor(const std::string& host) {
    return "no address was found for " + quoted(host);
}

} // namespace horavane
