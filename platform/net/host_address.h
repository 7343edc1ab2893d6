#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/socket.h>

namespace horavane {

// One IP address of either family, as a lookup gives it and a socket
// connects to. IPv6 link-local addresses keep the interface they belong to.
class HostAddress {
public:
    HostAddress() = default;
    // From a socket address of either family; nullopt for any other family.
    static std::optional<HostAddress> FromSockaddr(const sockaddr* address);
    // A numeric IPv6 host as a user types it: "2001:db8::1", the same in
    // brackets, "fe80::1%eth0". nullopt for anything else, names included.
    static std::optional<HostAddress> FromIPv6Literal(const std::string& host);
    // A numeric IPv4 address in network byte order.
    static HostAddress FromIPv4(std::uint32_t networkOrder);

    int family() const { return m_family; } // AF_INET or AF_INET6; 0 for none
    bool isIPv6() const;
    // 0.0.0.0 or ::, which name no server.
    bool isUnspecified() const;
    // What counts as a network of its own: any IPv4 address, or an IPv6
    // address of global scope (not loopback, link-local, site-local,
    // multicast or unspecified; unique local addresses are global in scope).
    bool isNetworkAddress() const;

    // Its family's usual form: "192.0.2.1", "2001:db8::1", "fe80::1%eth0".
    std::string text() const;
    // The socket address for a connect to `port`; its length.
    socklen_t toSockaddr(std::uint16_t port, sockaddr_storage& out) const;

    bool operator==(const HostAddress& other) const;
    bool operator!=(const HostAddress& other) const { return !(*this == other); }

private:
    int m_family = 0;
    std::array<unsigned char, 16> m_bytes{}; // the first 4 for IPv4
    std::uint32_t m_scopeId = 0;
};

} // namespace horavane
