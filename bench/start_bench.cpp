// Start to first painted window, and peak memory, of horavane against the
// toolkit's floor (floor_window), side by side in one run: the two programs
// start alternately, each under the same X server, and report their first
// paint on standard error; the parent measures from just before the start
// and reads the peak resident size from the child's resource usage.
//   start_bench <horavane> <floor_window> [rounds]
// horavane runs with HORAVANE_BENCH_FIRST_PAINT=1 (it then ends after its
// first paint), the simulated clock and a settings folder of its own.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

long long monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Run {
    double startMs = -1;
    long peakKb = 0;
};

Run runOnce(const char* program) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return {};
    }
    const long long started = monotonicNs();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Run run;
    run.peakKb = usage.ru_maxrss;
    const auto at = output.find("first-paint ");
    if (at != std::string::npos) {
        run.startMs = static_cast<double>(std::atoll(output.c_str() + at + 12) - started) / 1e6;
    } else {
        std::fprintf(stderr, "%s reported no first paint:\n%s\n", program, output.c_str());
    }
    return run;
}

template <typename T> T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <horavane> <floor_window> [rounds]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 20;
    ::setenv("HORAVANE_BENCH_FIRST_PAINT", "1", 1);
    ::setenv("HORAVANE_CLOCK", "simulated", 1);
    std::vector<double> appMs, floorMs;
    std::vector<long> appKb, floorKb;
    // One warm-up each, so both start from the same file cache.
    runOnce(argv[1]);
    runOnce(argv[2]);
    for (int i = 0; i < rounds; ++i) {
        const Run app = runOnce(argv[1]);
        const Run floor = runOnce(argv[2]);
        if (app.startMs < 0 || floor.startMs < 0) {
            return 1;
        }
        appMs.push_back(app.startMs);
        floorMs.push_back(floor.startMs);
        appKb.push_back(app.peakKb);
        floorKb.push_back(floor.peakKb);
    }
    const double a = median(appMs), f = median(floorMs);
    const long am = median(appKb), fm = median(floorKb);
    std::printf("start to first paint: horavane %.1f ms, floor %.1f ms, ratio %.3f\n", a, f, a / f);
    std::printf("peak memory:          horavane %ld KiB, floor %ld KiB, ratio %.3f\n", am, fm,
                static_cast<double>(am) / static_cast<double>(fm));
    return 0;
}
