// Writes a settings file as two months of use leave it: Eastern time
// chosen, and a daily setting most days on a clock that loses about 1.8 s
// a day, with what real use brings: a few days the machine was off, a
// setting of the user's, a day another program set the clock. For the
// pictures of the history window and the tests that drive it.
//   seed_history <settings file> [now, microseconds since the epoch]

#include "platform/clock/clock.h"
#include "platform/registry/registry_hive.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace horavane;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: seed_history <settings file> [now in microseconds]\n");
        return 2;
    }
    const std::int64_t now = argc > 2 ? std::strtoll(argv[2], nullptr, 10) : RealTimeMicros();
    RegistryHive hive(argv[1]);
    {
        TRegIniFile store(hive, "HORAVANE.INI");
        store.WriteString("All", "TimeZone", "1");
        store.WriteString("All", "DST", "true");
        store.Close();
    }

    constexpr std::int64_t Second = 1000000;
    constexpr std::int64_t Day = 86400 * Second;
    constexpr double LossPerDay = 1.8 * Second;
    // A fixed sequence, so every picture shows the same history.
    unsigned noise = 12345;
    const auto jitter = [&noise](std::int64_t size) {
        noise = noise * 1103515245u + 12345u;
        return static_cast<std::int64_t>((noise >> 8) % (2 * size + 1)) - size;
    };

    std::int64_t last = now - 62 * Day;
    int written = 0;
    for (int day = 61; day >= 1; --day) {
        if (day >= 30 && day <= 33) {
            continue; // the machine was off
        }
        SettingRecord r;
        r.atMicros = now - day * Day + jitter(40 * 60 * Second);
        r.server = "time.nist.gov";
        r.address = "129.6.15.28";
        r.by = SettingRecord::By::Daily;
        r.queries = 5;
        r.uncertaintyMicros = 18000 + jitter(12000);
        r.roundTripMicros = 62000 + jitter(15000);
        const double days = static_cast<double>(r.atMicros - last) / Day;
        r.offsetMicros = static_cast<std::int64_t>(LossPerDay * days) + jitter(35000);
        if (day == 20) {
            r.offsetMicros = jitter(30000); // set right by another program shortly before
        }
        if (day == 12) {
            // The user's own click, one query, the afternoon before.
            SettingRecord user = r;
            user.atMicros = r.atMicros - 18 * 3600 * Second;
            user.by = SettingRecord::By::User;
            user.queries = 1;
            user.uncertaintyMicros = 500000;
            user.roundTripMicros = 70000;
            user.offsetMicros =
                static_cast<std::int64_t>(LossPerDay * (user.atMicros - last) / Day) + 210000;
            written += hive.AppendSetting(user) == RegistryHive::WriteResult::Written;
            last = user.atMicros;
            r.offsetMicros =
                static_cast<std::int64_t>(LossPerDay * (r.atMicros - last) / Day) + jitter(35000);
        }
        written += hive.AppendSetting(r) == RegistryHive::WriteResult::Written;
        last = r.atMicros;
    }
    std::printf("seed_history: %d settings in %s\n", written, argv[1]);
    return written > 0 ? 0 : 1;
}
