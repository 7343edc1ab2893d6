// How long after exec the program takes the session's signals: until then a
// SIGTERM ends it by the signal's default action. Each round the child reads
// the monotonic clock right before execve and hands it over a pipe; the
// bench then reads /proc/<pid>/status until SIGTERM is among the caught
// signals (SigCgt) of the new image, and kills the program.
//   bench_handlers_ready <rounds> <program> [argument...]
// The program runs with the environment it is given (a display, or
// QT_QPA_PLATFORM=offscreen; HORAVANE_CLOCK=simulated).

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// Whether the process's current image catches SIGTERM, and whether that
// image is `program` (before execve the child is a copy of the bench).
bool catchesTerm(pid_t pid, const std::string& program) {
    char exe[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), exe, sizeof exe - 1);
    if (n <= 0 || std::string(exe, static_cast<std::size_t>(n)) != program) {
        return false;
    }
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        return false;
    }
    char line[256];
    unsigned long long caught = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::sscanf(line, "SigCgt: %llx", &caught) == 1) {
            break;
        }
    }
    std::fclose(f);
    return (caught & (1ULL << (SIGTERM - 1))) != 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_handlers_ready <rounds> <program> [argument...]\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[1]));
    char resolved[4096];
    if (::realpath(argv[2], resolved) == nullptr) {
        std::fprintf(stderr, "bench_handlers_ready: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    const std::string program = resolved;
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return 1;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::int64_t at = nowNs();
            (void)!::write(fds[1], &at, sizeof at);
            ::execv(program.c_str(), argv + 2);
            ::_exit(127);
        }
        ::close(fds[1]);
        std::int64_t execAt = 0;
        (void)!::read(fds[0], &execAt, sizeof execAt);
        ::close(fds[0]);
        // Bounded: 10 s at most.
        std::int64_t readyAt = 0;
        while (nowNs() - execAt < 10000000000) {
            if (catchesTerm(pid, program)) {
                readyAt = nowNs();
                break;
            }
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        if (readyAt == 0) {
            std::fprintf(stderr, "bench_handlers_ready: round %d: not within 10 s\n", round + 1);
            return 1;
        }
        ms.push_back(static_cast<double>(readyAt - execAt) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) {
        return ms[std::min(ms.size() - 1,
                           static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
    };
    std::printf("exec to SIGTERM caught, %d rounds: min %.1f ms, median %.1f ms, p90 %.1f ms, "
                "max %.1f ms\n",
                rounds, ms.front(), at(0.5), at(0.9), ms.back());
    return 0;
}
