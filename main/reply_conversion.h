#pragma once

#include "main/daytime_reply.h"
#include "platform/clock/calendar.h"
#include "platform/clock/clock.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace horavane {

// The local date and time to set, as the clock takes it: a date part and a
// time part, handed to the clock separately.
struct ServerTime {
    std::int32_t year = 0;
    std::int8_t month = 0;
    std::int8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t hundredths = 0;

    friend bool operator==(const ServerTime&, const ServerTime&) = default;
};

// One entry of the time-zone list: the text the list shows and the zone's
// offset from UTC in whole hours. Daylight saving is never part of the offset.
struct TimeZoneEntry {
    const char* text;
    int offsetHours;
};

// In list order; the list index is what the settings keep. Two texts end in
// a blank, as they always have.
inline constexpr std::array<TimeZoneEntry, 7> TimeZoneChoice{{
    {"Atlantic", -4},
    {"Eastern ", -5},
    {"Central", -6},
    {"Mountain", -7},
    {"Pacific", -8},
    {"Alaska", -9},
    {"Hawaii ", -10},
}};

// Turns a reply, read and found trustworthy (reply_trust.h), into local
// time for a zone `offsetHours` from UTC, adding an hour of US daylight
// saving when `daylightSaving` is set and the date falls inside it. Values
// are not range-checked: a month outside 1 to 12 takes no month carry.
ServerTime ConvertReply(const DaytimeReply& reply, int offsetHours, bool daylightSaving);

// The instant a reply names, in microseconds since the epoch; always one
// the machine's clock can hold (ClockCanHold). A date that does not exist
// raises Exception "The time server sent a date that does not exist:
// YY-MM-DD hh:mm:ss" (the fields as sent), a time that does not exist "...
// a time that does not exist: ..."; an instant the clock cannot take
// (before 1970, or past the clock's range) raises "The time server sent a
// date that cannot be set: YY-MM-DD hh:mm:ss". Second 60 exists only as a
// leap second, 23:59:60 UTC on June 30 or December 31 in a reply whose leap
// code announces one (NIST's 1), and is the instant after second 59.
std::int64_t ReplyInstantMicros(const DaytimeReply& reply);

// The same for the reply's text: read once, checked for trust, then
// converted. Raises EConvertError for the first field that is not an
// integer, and Exception for a reply that cannot be trusted.
ServerTime ConvertReply(std::string_view reply, int offsetHours, bool daylightSaving);
std::int64_t ReplyInstantMicros(std::string_view reply);

// An instant as a zone `offsetHours` from UTC shows it, with an hour of US
// daylight saving when `daylightSaving` is set and the date falls inside it:
// the conversion ConvertReply applies to a reply.
LocalTime ZoneTime(std::int64_t utcMicros, int offsetHours, bool daylightSaving);

// Whether US daylight saving applies at this standard-time moment, by the
// rule in force for the year.
bool UsDaylightSavingApplies(int year, int month, int day, int hour, int minute);

} // namespace horavane
