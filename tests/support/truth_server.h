#pragma once

#include "platform/clock/calendar.h"
#include "platform/clock/clock.h"
#include "support/daytime_server.h"
#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace horavane {

// A daytime server that tells the true time: the machine's time plus
// `shift`, truncated to the second, in the NIST layout. Each connection
// waits `delay`, stamps, waits `delay` again and sends: a network that takes
// `delay` each way. A script can give each connection delays of its own,
// and a stale stamp. On 127.0.0.1, a thread of its own, connections one at
// a time; it stops when destroyed, and by itself after two minutes.
class TruthDaytimeServer {
public:
    // How one connection goes: the wait before the stamp (the way there),
    // the wait after it (the way back), and how far the stamp lies in the
    // past (a server answering from a stale stamp).
    struct Delays {
        std::chrono::microseconds before{};
        std::chrono::microseconds after{};
        std::chrono::microseconds early{};
    };

    TruthDaytimeServer(std::int64_t shiftMicros, std::chrono::milliseconds delay)
        : m_shift(shiftMicros), m_delay(delay) {
        m_port = 0;
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~TruthDaytimeServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    TruthDaytimeServer(const TruthDaytimeServer&) = delete;
    TruthDaytimeServer& operator=(const TruthDaytimeServer&) = delete;

    std::uint16_t port() const { return m_port; }
    int accepted() const { return m_accepted; }
    // When each connection was accepted.
    std::vector<std::chrono::steady_clock::time_point> acceptTimes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_acceptTimes;
    }
    // From this connection on (1-based), the server closes without a reply.
    void failFrom(int connection) { m_failFrom = connection; }
    // From now on each connection (numbered from 1) goes as `script` says;
    // called on the server's thread.
    void script(std::function<Delays(int connection)> script) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script = std::move(script);
    }

    std::int64_t truthMicros() const { return RealTimeMicros() + m_shift; }

    // Blocks until the true time's fraction of a second is `phase` (0 to 1).
    void waitForPhase(double phase) const {
        const auto want = static_cast<std::int64_t>(phase * 1000000);
        const std::int64_t now = truthMicros();
        std::int64_t wait = want - ((now % 1000000 + 1000000) % 1000000);
        if (wait < 0) {
            wait += 1000000;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
    }

    // The reply for the true time `micros`.
    static std::string ReplyAt(std::int64_t micros) {
        const long long seconds = micros >= 0 ? micros / 1000000 : (micros - 999999) / 1000000;
        const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
        const long long inDay = seconds - days * 86400;
        int year = 0;
        int month = 0;
        int day = 0;
        CivilFromDays(days, year, month, day);
        char date[48];
        char time[48];
        std::snprintf(date, sizeof date, "%02d-%02d-%02d", year % 100, month, day);
        std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", inDay / 3600, inDay / 60 % 60,
                      inDay % 60);
        return LoopbackDaytimeServer::NistReply(date, time);
    }

private:
    void run() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!m_stop && std::chrono::steady_clock::now() < end) {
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
                m_acceptTimes.push_back(std::chrono::steady_clock::now());
            }
            const int connection = ++m_accepted;
            if (m_failFrom > 0 && connection >= m_failFrom) {
                ::close(fd);
                continue;
            }
            Delays d{m_delay, m_delay, {}};
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_script) {
                    d = m_script(connection);
                }
            }
            std::this_thread::sleep_for(d.before);
            const std::string reply = ReplyAt(truthMicros() - d.early.count());
            std::this_thread::sleep_for(d.after);
            (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    const std::int64_t m_shift;
    const std::chrono::milliseconds m_delay;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_failFrom{0};
    mutable std::mutex m_mutex;
    std::function<Delays(int)> m_script;
    std::vector<std::chrono::steady_clock::time_point> m_acceptTimes;
    std::thread m_thread;
};

// A clock that runs with the machine's, `shift` off, and records how far
// from the truth (the machine's time plus `truthShift`) each write put it,
// measured at the write. It refuses what the machine's clock refuses.
class TruthClock : public Clock {
public:
    TruthClock(std::int64_t shiftMicros, std::int64_t truthShiftMicros)
        : m_shift(shiftMicros), m_truthShift(truthShiftMicros) {}
    std::int64_t NowMicros() override { return RealTimeMicros() + m_shift; }
    WaitEnd SetTime(std::int64_t utcMicros) override {
        CheckSettable(utcMicros);
        const std::int64_t real = RealTimeMicros();
        errors.push_back(utcMicros - (real + m_truthShift));
        m_shift = utcMicros - real;
        return WaitEnd::Done;
    }

    // The written instant less the truth, one for each write, microseconds.
    std::vector<std::int64_t> errors;

private:
    std::int64_t m_shift;
    const std::int64_t m_truthShift;
};

} // namespace horavane
