#pragma once

#include "main/reply_conversion.h"
#include "platform/clock/clock.h"

#include <string>

namespace horavane {

// The texts the window shows for times, and the day marks the daily setter
// compares. Times use one 12-hour form: hour 0 as 12, 13 to 23 as hour - 12,
// no leading zero on the hour, " AM" / " PM"; dates as MM/DD/YYYY.

// "07", "16": a number of one or two digits, with a leading zero.
std::string TwoDigits(int value);

// "07/16/2000   9:05:03 PM"
std::string ClockText(const LocalTime& time);

// "Time last set on 07/16/2000 at 9:09:32 PM": the second shown is the one
// set minus one ("00" for second 0).
std::string LastSetText(const ServerTime& time);

// The text of a store that has never recorded a setting.
inline constexpr const char* NeverSetText = "The time has not been set";

// Today's mark: the date as the clock text writes it, "MM/DD/YYYY".
std::string TodayDayMark(const LocalTime& time);

// The date inside a last-set text (characters 18 to 27), "" when the text is
// the never-set text or holds no such date.
std::string LastSetDayMark(const std::string& lastSet);

// How far the clock was from the server's time before a setting, said only
// as far as the setting's uncertainty allows. `offsetMicros` is the
// server's time less the clock's, `uncertaintyMicros` how far that may be
// off. Below 0.05 s of uncertainty, to a tenth: "The clock was 0.4 s slow
// before this setting", "... fast ...", "The clock was right to a tenth of a
// second". Otherwise an offset inside the uncertainty is "The clock was
// right to within half a second" (or "... within 0.2 s"), and a larger one
// is told in whole seconds: "The clock was about 3 s fast before this
// setting" ("less than a second" below one), or in tenths where the whole
// seconds lie outside what the replies prove. No text names a figure
// outside the offset's proven range.
std::string ClockOffsetText(std::int64_t offsetMicros, std::int64_t uncertaintyMicros);
// The offset in tenths of a second, rounded to the nearest.
std::int64_t ClockOffsetTenths(std::int64_t offsetMicros);

// A length of time in the two largest units that tell it, whole units,
// the rest left out: "2 days 3 hours", "16 minutes 41 seconds", "1 hour",
// "26 years 1 day" (a year of 365.25 days). The sign is not told.
std::string DurationText(std::int64_t micros);

// How far the clock is from the server's time, `offsetMicros` being the
// server's time less the clock's: "2 days 3 hours slow", "16 minutes 41
// seconds fast".
std::string ClockStepText(std::int64_t offsetMicros);

// A time the server gave, converted to the chosen zone: "07/16/2000 9:09:33
// PM".
std::string ServerTimeText(const ServerTime& time);

// The line `horavane --query` prints: "time.nist.gov: this clock is 0.4 s
// slow, known to within 0.5 s", or "time.nist.gov: this clock agrees with
// the server to within 0.5 s" when the offset is below a twentieth of a
// second. `host` is shown as given.
std::string QueryResultText(const std::string& host, std::int64_t offsetMicros,
                            std::int64_t uncertaintyMicros);

} // namespace horavane
