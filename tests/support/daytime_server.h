#pragma once

#include "platform/clock/calendar.h"
#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace horavane {

// A daytime server of the test's own on 127.0.0.1 (or another address of
// ListenOn's) and an ephemeral port, on a thread of its own so the client
// under test can block in the event loop. It stops when destroyed, and by
// itself after a bounded run.
class LoopbackDaytimeServer {
public:
    enum class Mode {
        Reply,         // send the reply, then close
        Silent,        // accept and keep the connection open without a word
        CloseAtOnce,   // accept and close without sending anything
        ReplyAndReset, // send the reply, then reset the connection at once
        Pieces,        // send the pieces `gap` apart, then close
    };
    using Clock = std::chrono::steady_clock;

    // A reply in the NIST layout whose day number matches its date (51742
    // where the date does not exist), health `health`.
    static std::string NistReply(const char* date = "00-07-17", const char* time = "02:09:33",
                                 int health = 0, int leapCode = 0) {
        int yy = 0;
        int mm = 0;
        int dd = 0;
        long long mjd = 51742;
        if (std::sscanf(date, "%2d-%2d-%2d", &yy, &mm, &dd) == 3 && mm >= 1 && mm <= 12 &&
            dd >= 1 && dd <= DaysInMonth(2000 + yy, mm)) {
            mjd = DaysFromCivil(2000 + yy, mm, dd) + 40587;
        }
        // Appended piece by piece: GCC 12 at -O3 warns falsely on "\n" + string.
        std::string reply(1, '\n');
        reply.append(std::to_string(mjd)).append(" ").append(date).append(" ").append(time);
        reply.append(" 50 ").append(std::to_string(leapCode)).append(" ");
        reply.append(std::to_string(health)).append(" 606.6 UTC(NIST) * \n");
        return reply;
    }

    explicit LoopbackDaytimeServer(Mode mode = Mode::Reply, std::string reply = NistReply(),
                                   std::uint16_t port = 0, const std::string& address = "127.0.0.1")
        : m_mode(mode), m_reply(std::move(reply)) {
        m_port = port;
        m_listen = ListenOn(address, m_port);
        m_thread = std::thread([this] { run(); });
    }

    // A server that sends its reply in pieces, `gap` apart, then closes.
    LoopbackDaytimeServer(std::vector<std::string> pieces, std::chrono::milliseconds gap)
        : LoopbackDaytimeServer(Mode::Pieces) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pieces = std::move(pieces);
        m_gap = gap;
    }

    // The reply split after each of its bytes.
    static std::vector<std::string> Bytes(const std::string& reply) {
        std::vector<std::string> pieces;
        for (const char c : reply) {
            pieces.emplace_back(1, c);
        }
        return pieces;
    }

    ~LoopbackDaytimeServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    LoopbackDaytimeServer(const LoopbackDaytimeServer&) = delete;
    LoopbackDaytimeServer& operator=(const LoopbackDaytimeServer&) = delete;

    std::uint16_t port() const { return m_port; }
    // From now on each connection gets what `reply` returns as it is
    // accepted (called on the server's thread).
    void replyWith(std::function<std::string()> reply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replyFor = std::move(reply);
    }
    int accepted() const { return m_accepted; }
    // When each connection was accepted.
    std::vector<Clock::time_point> acceptTimes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_acceptTimes;
    }

private:
    void run() {
        std::vector<int> held;
        // At most 60 s, whatever the test does.
        for (int pass = 0; pass < 1200 && !m_stop; ++pass) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_acceptTimes.push_back(Clock::now());
            }
            ++m_accepted;
            const std::string reply = currentReply();
            switch (m_mode) {
            case Mode::Reply:
                (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                ::close(fd);
                break;
            case Mode::Silent:
                held.push_back(fd);
                break;
            case Mode::CloseAtOnce:
                ::close(fd);
                break;
            case Mode::Pieces:
                sendPieces(fd);
                ::close(fd);
                break;
            case Mode::ReplyAndReset: {
                const linger abort{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                ::close(fd);
                break;
            }
            }
        }
        for (int fd : held) {
            ::close(fd);
        }
    }

    std::string currentReply() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_replyFor ? m_replyFor() : m_reply;
    }

    void sendPieces(int fd) {
        std::vector<std::string> pieces;
        std::chrono::milliseconds gap{};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pieces = m_pieces;
            gap = m_gap;
        }
        // Each piece leaves in a segment of its own.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        for (std::size_t i = 0; i < pieces.size() && !m_stop; ++i) {
            if (i > 0) {
                std::this_thread::sleep_for(gap);
            }
            (void)!::send(fd, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL);
        }
    }

    Mode m_mode;
    std::string m_reply;
    std::function<std::string()> m_replyFor;
    std::vector<std::string> m_pieces;
    std::chrono::milliseconds m_gap{};
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_acceptTimes;
    std::thread m_thread;
};

} // namespace horavane
