#pragma once

#include "platform/clock/clock.h"
#include "platform/registry/setting_record.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace horavane {

// The texts the history window shows for its records: dates and times as
// the chosen zone tells them, in the program's 12-hour form.

// An instant as the chosen zone tells it.
using ZoneClock = std::function<LocalTime(std::int64_t utcMicros)>;

// "07/16/2026 9:05:03 PM"
std::string DateTimeText(const LocalTime& time);
// "07/16", for the plot's axis.
std::string MonthDayText(const LocalTime& time);

// "1.800 s slow", "0.031 s fast", "0.000 s".
std::string OffsetText(std::int64_t offsetMicros);
// "0.031 s"
std::string SecondsText(std::int64_t micros);
// "Daily" or "User".
std::string ByText(SettingRecord::By by);

// What the picture says of the newest record, for those who cannot see it:
// "The last setting, on 07/16/2026 at 9:05:03 PM from time.nist.gov, found
// the clock 1.800 s slow."; that none is recorded when there is none.
std::string LastSettingText(const std::vector<SettingRecord>& records, const ZoneClock& zone);

// The records as tab-separated text, a header line first, one line each in
// the given order; tabs and line breaks inside a text become spaces, so
// every line has its eight fields. Numbers in seconds, the offset above 0
// when the clock was slow.
std::string RecordsAsTabSeparated(const std::vector<const SettingRecord*>& records,
                                  const ZoneClock& zone);

} // namespace horavane
