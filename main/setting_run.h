#pragma once

#include "main/reply_conversion.h"
#include "main/server_time_estimate.h"
#include "main/setting_in_progress.h"
#include "net/daytime_client.h"

#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

namespace horavane {

// What one setting of the clock works with, from its checks to its record:
// the setting in progress the user's choices act on, the client it asks
// through, and what the replies told so far.
struct SettingRun {
    SettingRun(SettingInProgress::Origin origin, QPointer<TDaytimeClient> daytimeClient)
        : setting(origin), client(std::move(daytimeClient)) {}

    SettingInProgress setting;
    // The client may be released by a shut-down while the setting waits;
    // only this pointer knows whether it is gone.
    QPointer<TDaytimeClient> client;
    std::string host;
    int zoneOffsetHours = 0;
    bool daylight = false;
    ServerTimeEstimate estimate;
    std::vector<ServerTime> shown;   // each reply's time, as the window shows it
    std::vector<std::int64_t> trips; // each reply's round trip
};

} // namespace horavane
