#include "main/reply_conversion.h"

#include "main/reply_trust.h"
#include "platform/clock/calendar.h"
#include "platform/clock/clock.h"
#include "platform/errors.h"
#include "platform/int_text.h"

#include <string>

namespace horavane {

namespace {

struct Moment {
    int year;
    int month;
    int day;
    int hour;
};

bool monthKnown(int month) {
    return month >= 1 && month <= 12;
}

void nextDay(Moment& m) {
    ++m.day;
    if (monthKnown(m.month) && m.day > DaysInMonth(m.year, m.month)) {
        m.day = 1;
        if (m.month == 12) {
            m.month = 1;
            ++m.year;
        } else {
            ++m.month;
        }
    }
}

void previousDay(Moment& m) {
    --m.day;
    if (monthKnown(m.month) && m.day < 1) {
        if (m.month == 1) {
            m.month = 12;
            --m.year;
        } else {
            --m.month;
        }
        m.day = DaysInMonth(m.year, m.month);
    }
}

// The n-th (1-based) Sunday of a month.
int nthSunday(int year, int month, int n) {
    const int first = 1 + (7 - DayOfWeek(year, month, 1)) % 7;
    return first + 7 * (n - 1);
}

int lastSunday(int year, int month) {
    const int last = DaysInMonth(year, month);
    return last - DayOfWeek(year, month, last);
}

// The zone's hour and date for a UTC date and hour, then the hour of
// daylight saving, decided on the zone's standard time.
Moment intoZone(Moment m, int minute, int offsetHours, bool daylightSaving) {
    m.hour += offsetHours;
    if (m.hour < 0) {
        m.hour += 24;
        previousDay(m);
    } else if (m.hour > 23) {
        m.hour -= 24;
        nextDay(m);
    }
    if (daylightSaving && UsDaylightSavingApplies(m.year, m.month, m.day, m.hour, minute)) {
        ++m.hour;
        if (m.hour == 24) {
            m.hour = 0;
            nextDay(m);
        }
    }
    return m;
}

} // namespace

bool UsDaylightSavingApplies(int year, int month, int day, int hour, int minute) {
    const int hhmm = hour * 100 + minute;
    // Both rules start at 2:00 standard time and end at 2:00 daylight time,
    // which is 1:00 on the standard-time clock this decision reads.
    constexpr int startAt = 200;
    constexpr int endAt = 100;
    if (year <= 2006) {
        // First Sunday in April to the last Sunday in October.
        if (month >= 5 && month <= 9) {
            return true;
        }
        if (month == 4) {
            const int s = nthSunday(year, 4, 1);
            return day > s || (day == s && hhmm >= startAt);
        }
        if (month == 10) {
            const int s = lastSunday(year, 10);
            return day < s || (day == s && hhmm < endAt);
        }
        return false;
    }
    // From 2007: second Sunday in March to the first Sunday in November.
    if (month >= 4 && month <= 10) {
        return true;
    }
    if (month == 3) {
        const int s = nthSunday(year, 3, 2);
        return day > s || (day == s && hhmm >= startAt);
    }
    if (month == 11) {
        const int s = nthSunday(year, 11, 1);
        return day < s || (day == s && hhmm < endAt);
    }
    return false;
}

std::int64_t ReplyInstantMicros(const DaytimeReply& reply) {
    const ReplyFields& f = reply.fields;
    if (!DateExists(f.year, f.month, f.day)) {
        throw Exception("The time server sent a date that does not exist: " +
                        VisibleText(reply.sentDateTime()));
    }
    // A leap second exists only as 23:59:60 UTC at the end of June or
    // December, and only on a day the server announced one: second 60 on any
    // other day, or without the announcement, names no moment at all.
    const bool leapSecond = reply.announcesLeapSecond() && f.hour == 23 && f.minute == 59 &&
                            f.second == 60 &&
                            ((f.month == 6 && f.day == 30) || (f.month == 12 && f.day == 31));
    const bool timeExists = (f.hour >= 0 && f.hour <= 23 && f.minute >= 0 && f.minute <= 59 &&
                             f.second >= 0 && f.second <= 59) ||
                            leapSecond;
    if (!timeExists) {
        throw Exception("The time server sent a time that does not exist: " +
                        VisibleText(reply.sentDateTime()));
    }
    const long long seconds = DaysFromCivil(f.year, f.month, f.day) * 86400LL + f.hour * 3600LL +
                              f.minute * 60LL + f.second;
    const std::int64_t micros = static_cast<std::int64_t>(seconds) * 1000000;
    // A date the clock cannot take (a day number from 1858, say) is refused
    // before anything changes, as a date that does not exist is.
    if (!ClockCanHold(micros)) {
        throw Exception("The time server sent a date that cannot be set: " +
                        VisibleText(reply.sentDateTime()));
    }
    return micros;
}

LocalTime ZoneTime(std::int64_t utcMicros, int offsetHours, bool daylightSaving) {
    // Whole seconds and the milliseconds within, rounded towards the past.
    std::int64_t seconds = utcMicros / 1000000;
    std::int64_t micros = utcMicros % 1000000;
    if (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    std::int64_t days = seconds / 86400;
    std::int64_t inDay = seconds % 86400;
    if (inDay < 0) {
        inDay += 86400;
        --days;
    }
    Moment m{0, 0, 0, static_cast<int>(inDay / 3600)};
    CivilFromDays(days, m.year, m.month, m.day);
    const int minute = static_cast<int>(inDay / 60 % 60);
    m = intoZone(m, minute, offsetHours, daylightSaving);
    LocalTime t;
    t.year = m.year;
    t.month = m.month;
    t.day = m.day;
    t.hour = m.hour;
    t.minute = minute;
    t.second = static_cast<int>(inDay % 60);
    t.milliseconds = static_cast<int>(micros / 1000);
    return t;
}

ServerTime ConvertReply(const DaytimeReply& reply, int offsetHours, bool daylightSaving) {
    const ReplyFields& f = reply.fields;
    const Moment m =
        intoZone(Moment{f.year, f.month, f.day, f.hour}, f.minute, offsetHours, daylightSaving);

    ServerTime result;
    result.year = m.year;
    result.month = static_cast<std::int8_t>(m.month);
    result.day = static_cast<std::int8_t>(m.day);
    result.hour = static_cast<std::uint8_t>(m.hour);
    result.minute = static_cast<std::uint8_t>(f.minute);
    result.second = static_cast<std::uint8_t>(f.second);
    result.hundredths = 0;
    return result;
}

namespace {

DaytimeReply trusted(std::string_view text) {
    DaytimeReply reply = ReadDaytimeReply(text);
    CheckReplyTrust(reply);
    return reply;
}

} // namespace

ServerTime ConvertReply(std::string_view reply, int offsetHours, bool daylightSaving) {
    return ConvertReply(trusted(reply), offsetHours, daylightSaving);
}

std::int64_t ReplyInstantMicros(std::string_view reply) {
    return ReplyInstantMicros(trusted(reply));
}

} // namespace horavane
