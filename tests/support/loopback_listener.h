#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace horavane {

// A listening TCP socket on `address` (numeric, IPv4 or IPv6): on `port`, or
// on a port the system picks when it is 0, which is then written back. Test
// servers listen on loopback ("127.0.0.1", "::1", any 127.x address), or on
// an address of a veth pair the test made inside the sandbox. An IPv6
// listener takes IPv6 only, so another may hold the same port on IPv4.
inline int ListenOn(const std::string& address, std::uint16_t& port, int backlog = 16) {
    sockaddr_in6 a6{};
    sockaddr_in a4{};
    const bool v6 = ::inet_pton(AF_INET6, address.c_str(), &a6.sin6_addr) == 1;
    if (!v6 && ::inet_pton(AF_INET, address.c_str(), &a4.sin_addr) != 1) {
        throw std::runtime_error("not a numeric address: " + address);
    }
    a6.sin6_family = AF_INET6;
    a6.sin6_port = htons(port);
    a4.sin_family = AF_INET;
    a4.sin_port = htons(port);
    sockaddr* to = v6 ? reinterpret_cast<sockaddr*>(&a6) : reinterpret_cast<sockaddr*>(&a4);
    socklen_t length = v6 ? sizeof a6 : sizeof a4;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd >= 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (v6) {
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        }
    }
    if (fd < 0 || ::bind(fd, to, length) != 0 || ::listen(fd, backlog) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot listen on " + address);
    }
    ::getsockname(fd, to, &length);
    port = ntohs(v6 ? a6.sin6_port : a4.sin_port);
    return fd;
}

inline int ListenOnLoopback(std::uint16_t& port, int backlog = 16) {
    return ListenOn("127.0.0.1", port, backlog);
}

// Whether this machine speaks IPv6 on loopback at all; a kernel without it
// skips the tests that need it.
inline bool LoopbackSpeaksIPv6() {
    try {
        std::uint16_t port = 0;
        ::close(ListenOn("::1", port));
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace horavane
