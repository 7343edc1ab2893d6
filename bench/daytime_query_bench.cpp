// Measures the daytime query against a loopback server of its own:
//  1. the median time of one GetTimeStr next to a minimal blocking POSIX
//     client (connect, read, close) against the same server, in one run;
//  2. the CPU time the process uses while a query waits 3 s on a silent
//     server, as a fraction of the wall time;
//  3. the median time of a query to a name whose first address (IPv6)
//     never answers and whose second (IPv4) does, next to the same name
//     with the IPv4 address alone: the difference is what a broken route
//     of one kind costs.
// Loopback only; no clock is read or written beyond the monotonic timers.

#include "net/daytime_client.h"
#include "platform/errors.h"
#include "platform/net/host_resolver.h"
#include "support/daytime_server.h"
#include "support/fake_resolver.h"
#include "support/unanswering_listener.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace horavane;

namespace {

using Clock = std::chrono::steady_clock;

double medianMicros(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string blockingQuery(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            reply.assign(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return reply;
}

double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
    QtHostResolver resolver;

    LoopbackDaytimeServer server;
    TDaytimeClient client(resolver);
    client.Host = "127.0.0.1";
    client.Port = server.port();
    client.TimeOut = 2000;

    std::vector<double> ours;
    std::vector<double> blocking;
    for (int i = 0; i < rounds; ++i) {
        // Interleaved, so both see the same machine load.
        auto t0 = Clock::now();
        const std::string a = client.GetTimeStr();
        auto t1 = Clock::now();
        const std::string b = blockingQuery(server.port());
        auto t2 = Clock::now();
        if (a.empty() || a != b) {
            std::fprintf(stderr, "replies differ\n");
            return 1;
        }
        ours.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        blocking.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    const double mOurs = medianMicros(ours);
    const double mBlocking = medianMicros(blocking);
    std::printf(
        "query median: GetTimeStr %.1f us, blocking client %.1f us, ratio %.2f (goal <= 1.5)\n",
        mOurs, mBlocking, mOurs / mBlocking);

    LoopbackDaytimeServer silent(LoopbackDaytimeServer::Mode::Silent);
    client.Port = silent.port();
    client.TimeOut = 3000;
    const double cpu0 = cpuSeconds();
    const auto w0 = Clock::now();
    try {
        client.GetTimeStr();
    } catch (const Exception& e) {
        std::printf("silent server: %s\n", e.what());
    }
    const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
    const double cpu = cpuSeconds() - cpu0;
    std::printf("3 s wait: wall %.3f s, cpu %.4f s, %.3f%% (goal < 1%%)\n", wall, cpu,
                100.0 * cpu / wall);

    // A name whose IPv6 address hangs, next to the name with IPv4 alone.
    FakeResolver names;
    names.setDelayMs(0);
    names.add("four", "127.0.0.1");
    names.add("dual", {"::1", "127.0.0.1"});
    TDaytimeClient named(names);
    named.Port = server.port();
    named.TimeOut = 5000;
    UnansweringListener hanging("::1", server.port());
    std::vector<double> plain;
    std::vector<double> dual;
    for (int i = 0; i < std::min(rounds, 20); ++i) {
        for (const char* host : {"four", "dual"}) {
            named.Host = host;
            const auto t0 = Clock::now();
            if (named.GetTimeStr().empty()) {
                std::fprintf(stderr, "no reply\n");
                return 1;
            }
            (host[0] == 'f' ? plain : dual)
                .push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
    }
    const double mPlain = medianMicros(plain);
    const double mDual = medianMicros(dual);
    std::printf("IPv6 hangs, IPv4 answers: median %.1f ms, IPv4 alone %.1f ms, %.1f ms more "
                "(goal: about %d ms)\n",
                mDual, mPlain, mDual - mPlain, TDaytimeClient::NextAddressDelayMs);
    return 0;
}
