#pragma once

#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace horavane {

// A listener that never accepts, its backlog filled by connects of its own:
// the system then drops every further connection request, so a connect to it
// neither succeeds nor fails until the listener closes. An address that
// never answers, on loopback.
class UnansweringListener {
public:
    explicit UnansweringListener(const std::string& address = "127.0.0.1", std::uint16_t port = 0) {
        m_port = port;
        m_listener = ListenOn(address, m_port, 0);
        sockaddr_storage to{};
        socklen_t length = sizeof to;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&to), &length);
        for (int i = 0; i < 4; ++i) {
            const int f = ::socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            (void)!::connect(f, reinterpret_cast<sockaddr*>(&to), length);
            m_fillers.push_back(f);
        }
    }
    ~UnansweringListener() {
        close();
        for (int f : m_fillers) {
            ::close(f);
        }
    }
    UnansweringListener(const UnansweringListener&) = delete;
    UnansweringListener& operator=(const UnansweringListener&) = delete;

    std::uint16_t port() const { return m_port; }
    // Stops listening: a connect still pending fails now.
    void close() {
        if (m_listener >= 0) {
            ::close(m_listener);
            m_listener = -1;
        }
    }

private:
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::vector<int> m_fillers;
};

} // namespace horavane
