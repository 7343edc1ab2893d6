/*
 * Turns setting records and instants into the texts the history window shows and copies: dates as
 * month/day/year, times on a 12-hour clock, offsets to the millisecond with "slow" or "fast", and
 * tab-separated lines with seconds exact to the microsecond. The public functions take a LocalTime
 * the caller's zone already gave, or call the given ZoneClock themselves. The helpers in the
 * anonymous namespace do the digit work and clean record texts so that each record stays on one
 * line.
 */
#include "main/history_texts.h"

#include "main/time_texts.h"
#include "platform/int_text.h"

#include <cstdio>

namespace horavane {

namespace {

std::string dateText(const LocalTime& t) {
    return TwoDigits(t.month) + "/" + TwoDigits(t.day) + "/" + std::to_string(t.year);
}

std::string timeText(const LocalTime& t) {
    // Hour 0 shows as 12 AM and hour 12 as 12 PM, and 13 to 23 lose twelve, so 21:05:03 gives
    // "9:05:03 PM".
    const int hour = t.hour == 0 ? 12 : (t.hour > 12 ? t.hour - 12 : t.hour);
    return std::to_string(hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second) +
           (t.hour < 12 ? " AM" : " PM");
}

// Seconds to the millisecond, rounded half away from zero, without a sign.
std::string millisecondText(std::int64_t micros) {
    const std::int64_t size = micros < 0 ? -micros : micros;
    // The sign is dropped before rounding, so both directions round alike: 1,799,500 gives 1800
    // ms, "1.800", and 499 gives 0, "0.000".
    const std::int64_t ms = (size + 500) / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return text;
}

// Seconds to the microsecond, with the sign, for other programs to read.
std::string exactSeconds(std::int64_t micros) {
    const std::int64_t size = micros < 0 ? -micros : micros;
    char text[48];
    // The sign is written apart from the digits, so -31,000 gives "-0.031000"; dividing the signed
    // value would lose the sign for any offset under a second.
    std::snprintf(text, sizeof text, "%s%lld.%06lld", micros < 0 ? "-" : "",
                  static_cast<long long>(size / 1000000), static_cast<long long>(size % 1000000));
    return text;
}

// A field of one line: no tab, line break or other control character of
// its own.
std::string field(const std::string& text) {
    std::string f = text;
    for (char& c : f) {
        const auto byte = static_cast<unsigned char>(c);
        // Only bytes below 0x20 and 0x7f change; bytes from 0x80 up, as in UTF-8 text, pass
        // through unchanged.
        if (byte < 0x20 || byte == 0x7f) {
            c = ' ';
        }
    }
    return f;
}

} // namespace

std::string DateTimeText(const LocalTime& time) {
    return dateText(time) + " " + timeText(time);
}

std::string MonthDayText(const LocalTime& time) {
    return TwoDigits(time.month) + "/" + TwoDigits(time.day);
}

std::string OffsetText(std::int64_t offsetMicros) {
    const std::string size = millisecondText(offsetMicros);
    // The rounded text is compared, not the value, so an offset under half a millisecond either
    // way reads "0.000 s" with no direction.
    if (size == "0.000") {
        return size + " s";
    }
    // A positive offset means the clock was slow.
    return size + (offsetMicros > 0 ? " s slow" : " s fast");
}

std::string SecondsText(std::int64_t micros) {
    return millisecondText(micros) + " s";
}

std::string ByText(SettingRecord::By by) {
    return by == SettingRecord::By::Daily ? "Daily" : "User";
}

std::string LastSettingText(const std::vector<SettingRecord>& records, const ZoneClock& zone) {
    if (records.empty()) {
        return "No setting has been recorded yet.";
    }
    const SettingRecord& last = records.back();
    const LocalTime at = zone(last.atMicros);
    const std::string offset = OffsetText(last.offsetMicros);
    // The clock counts as right exactly when its offset rounds to the unsigned zero OffsetText
    // gives.
    return "The last setting, on " + dateText(at) + " at " + timeText(at) + " from " +
           VisibleText(last.server) + ", found the clock " +
           (offset == "0.000 s" ? "right" : offset) + ".";
}

std::string RecordsAsTabSeparated(const std::vector<const SettingRecord*>& records,
                                  const ZoneClock& zone) {
    std::string text = "Date and time\tServer\tAddress\tOffset (s)\tUncertainty (s)\t"
                       "Round trip (s)\tQueries\tBy\n";
    for (const SettingRecord* r : records) {
        // The record's own texts go through field so no tab or line break can split its line;
        // numbers use exactSeconds rather than the rounded display form.
        text += DateTimeText(zone(r->atMicros)) + "\t" + field(r->server) + "\t" +
                field(r->address) + "\t" + exactSeconds(r->offsetMicros) + "\t" +
                exactSeconds(r->uncertaintyMicros) + "\t" + exactSeconds(r->roundTripMicros) +
                "\t" + std::to_string(r->queries) + "\t" + ByText(r->by) + "\n";
    }
    return text;
}

} // namespace horavane
