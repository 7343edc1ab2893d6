/*
 * Holds one IPv4 or IPv6 address as a family tag, sixteen raw bytes and an IPv6 scope id, and
 * converts it to and from the socket API. Values enter through FromSockaddr, which the IPv6 text
 * parser also ends in, or through FromIPv4. They leave as text via inet_ntop or as a sockaddr for
 * connect. IPv4 fills only the first four bytes and the rest stay zero from the default, so
 * equality can compare the whole array.
 */
#include "platform/net/host_address.h"

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

namespace horavane {

// Null and every family other than AF_INET or AF_INET6 give nullopt; the port in the socket
// address is dropped.
std::optional<HostAddress> HostAddress::FromSockaddr(const sockaddr* address) {
    if (address == nullptr) {
        return std::nullopt;
    }
    HostAddress a;
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        a.m_family = AF_INET;
        std::memcpy(a.m_bytes.data(), &in->sin_addr, 4);
        return a;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        a.m_family = AF_INET6;
        std::memcpy(a.m_bytes.data(), &in6->sin6_addr, 16);
        // The scope id is kept so a link-local address stays bound to its interface in toSockaddr
        // and text.
        a.m_scopeId = in6->sin6_scope_id;
        return a;
    }
    return std::nullopt;
}

std::optional<HostAddress> HostAddress::FromIPv6Literal(const std::string& host) {
    std::string inner = host;
    // Brackets are stripped only as a matched pair: "[::1" keeps its bracket and the parser
    // refuses it.
    if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']') {
        inner = inner.substr(1, inner.size() - 2);
    }
    // Only a text with a colon can be an IPv6 address; anything else (an
    // IPv4 text, a name) is not this function's, even where the system's
    // parser would take it.
    if (inner.find(':') == std::string::npos || inner.size() > 255) {
        return std::nullopt;
    }
    // A numeric-only conversion: it never asks a name server, and it reads
    // the interface of a link-local address ("%eth0").
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* result = nullptr;
    if (::getaddrinfo(inner.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
        return std::nullopt;
    }
    // Only the first result is read, and its bytes are copied out before freeaddrinfo releases the
    // list.
    const std::optional<HostAddress> a = FromSockaddr(result->ai_addr);
    ::freeaddrinfo(result);
    return a;
}

HostAddress HostAddress::FromIPv4(std::uint32_t networkOrder) {
    HostAddress a;
    a.m_family = AF_INET;
    // The bytes are copied without conversion, so a value already in network order, as inet_addr
    // returns, lands in address order.
    std::memcpy(a.m_bytes.data(), &networkOrder, 4);
    return a;
}

bool HostAddress::isIPv6() const {
    return m_family == AF_INET6;
}

bool HostAddress::isUnspecified() const {
    // A default HostAddress has family 0, so all sixteen zero bytes are checked and it counts as
    // unspecified.
    const std::size_t size = m_family == AF_INET ? 4 : 16;
    for (std::size_t i = 0; i < size; ++i) {
        if (m_bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

bool HostAddress::isNetworkAddress() const {
    if (m_family == AF_INET) {
        return true;
    }
    if (m_family != AF_INET6 || isUnspecified()) {
        return false;
    }
    in6_addr a{};
    std::memcpy(&a, m_bytes.data(), 16);
    return !IN6_IS_ADDR_LOOPBACK(&a) && !IN6_IS_ADDR_LINKLOCAL(&a) && !IN6_IS_ADDR_SITELOCAL(&a) &&
           !IN6_IS_ADDR_MULTICAST(&a) && !IN6_IS_ADDR_V4MAPPED(&a);
}

std::string HostAddress::text() const {
    char buffer[INET6_ADDRSTRLEN] = {};
    if (m_family == 0 || ::inet_ntop(m_family, m_bytes.data(), buffer, sizeof buffer) == nullptr) {
        return {};
    }
    std::string t = buffer;
    if (m_family == AF_INET6 && m_scopeId != 0) {
        char name[IF_NAMESIZE] = {};
        t += '%';
        // An index with no interface name falls back to the number: scope 3 gives "fe80::1%3".
        t += ::if_indextoname(m_scopeId, name) != nullptr ? std::string(name)
                                                          : std::to_string(m_scopeId);
    }
    return t;
}

socklen_t HostAddress::toSockaddr(std::uint16_t port, sockaddr_storage& out) const {
    out = sockaddr_storage{};
    if (m_family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&out);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        std::memcpy(&in->sin_addr, m_bytes.data(), 4);
        return sizeof(sockaddr_in);
    }
    // Every family other than AF_INET, 0 included, is written as an IPv6 socket address.
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    std::memcpy(&in6->sin6_addr, m_bytes.data(), 16);
    in6->sin6_scope_id = m_scopeId;
    return sizeof(sockaddr_in6);
}

bool HostAddress::operator==(const HostAddress& other) const {
    // The scope id takes part, so fe80::1%1 and fe80::1%2 differ.
    return m_family == other.m_family && m_bytes == other.m_bytes && m_scopeId == other.m_scopeId;
}

} // namespace horavane
