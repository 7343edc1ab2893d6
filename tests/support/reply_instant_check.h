#pragma once

#include "main/daytime_reply.h"
#include "main/reply_trust.h"
#include "platform/clock/calendar.h"
#include "platform/errors.h"
#include "platform/int_text.h"

#include <cstdint>
#include <string>

namespace horavane {

// What the instant set from a reply must say of that reply, read back from
// the instant alone: its UTC date is the reply's date, its second of the day
// the reply's time (a leap second, 23:59:60, is the first moment of the next
// day), and in NIST's layout its day is the reply's own day number. Shared by
// the reply fuzzer and the conversion tests. Returns what differs, "" when
// nothing does.
inline std::string ReplyInstantMismatch(const DaytimeReply& reply, std::int64_t instantMicros) {
    if (instantMicros % 1000000 != 0) {
        return "the instant is not a whole second";
    }
    const ReplyFields& f = reply.fields;
    const bool leapSecond = f.second == 60;
    const long long seconds = instantMicros / 1000000 - (leapSecond ? 1 : 0);
    long long days = seconds / 86400;
    if (seconds % 86400 < 0) {
        --days; // the day before the epoch starts at -86400, not at -86399
    }
    const long long secondOfDay = seconds - days * 86400;
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    std::string why;
    if (year != f.year || month != f.month || day != f.day) {
        why += "the instant's date is " + std::to_string(year) + "-" + std::to_string(month) + "-" +
               std::to_string(day) + ", the reply's " + std::to_string(f.year) + "-" +
               std::to_string(f.month) + "-" + std::to_string(f.day) + "; ";
    }
    const long long replySecond = f.hour * 3600LL + f.minute * 60LL + f.second;
    if (secondOfDay + (leapSecond ? 1 : 0) != replySecond) {
        why += "the instant's second of the day is " + std::to_string(secondOfDay) +
               ", the reply's " + std::to_string(replySecond) + "; ";
    }
    if (reply.nist) {
        long long dayNumber = -1;
        try {
            dayNumber = StrToInt(reply.dayNumber);
        } catch (const Exception&) {
            dayNumber = -1;
        }
        if (dayNumber != ModifiedJulianDate(year, month, day)) {
            why += "the instant's day number is " +
                   std::to_string(ModifiedJulianDate(year, month, day)) + ", the reply's '" +
                   reply.dayNumber + "'; ";
        }
    }
    return why;
}

} // namespace horavane
