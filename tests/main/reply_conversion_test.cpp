/*
 * Tests the two ways a daytime reply's text becomes a time: ConvertReply gives local time in a
 * zone, with or without daylight saving, and ReplyInstantMicros gives a UTC instant in
 * microseconds. The helpers nist, leapAnnounced, plain and withDayNumber build reply texts with
 * the fields at fixed places, and typed builds a DaytimeReply directly. Each test either compares
 * a result field by field with an expected time, or catches the exception and checks its exact
 * message. The last test ties the live clock's ZoneTime to ConvertReply for the same instant.
 */
#include "main/reply_conversion.h"
#include "main/reply_trust.h"
#include "platform/clock/clock.h"
#include "platform/errors.h"
#include "support/reply_instant_check.h"
#include "support/server_time.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace horavane {

namespace {

// Standard-time offsets in hours, as ConvertReply and ZoneTime take them; they equal the
// offsetHours of TimeZoneChoice entries 0, 1 and 4, as TimeZoneChoiceIsTheSevenZones pins.
constexpr int Atlantic = -4;
constexpr int Eastern = -5;
constexpr int Pacific = -8;

// A reply in the NIST layout: line feed, the day number of the date (in the
// century given), date, UTC time, status fields with the health digit.
std::string nist(const char* date, const char* time, const char* health = "0", int century = 2000,
                 int dayShift = 0, const char* leap = "0") {
    // If the date does not parse or does not exist, mjd keeps 51000 so the reply still has a day
    // number in its place; the tests then expect such dates to be refused or passed through case
    // by case.
    int yy = 0;
    int mm = 0;
    int dd = 0;
    long long mjd = 51000;
    // All three fields must read and the date must exist in century + yy: "00-02-29" in 2000 gets
    // its real day number, while "01-02-29" fails DaysInMonth (28) and keeps 51000.
    if (std::sscanf(date, "%2d-%2d-%2d", &yy, &mm, &dd) == 3 && mm >= 1 && mm <= 12 && dd >= 1 &&
        dd <= DaysInMonth(century + yy, mm)) {
        // dayShift lets a case send a day number that contradicts its date: 1 on 26-12-17 gives
        // 61392 against the 61391 pinned below.
        mjd = ModifiedJulianDate(century + yy, mm, dd) + dayShift;
    }
    // With a five-digit day number, "\n" plus number plus space is seven characters, so the date
    // starts at index 7, the same place withDayNumber forces.
    std::string reply(1, '\n');
    reply.append(std::to_string(mjd)).append(" ").append(date).append(" ").append(time);
    reply.append(" 50 ").append(leap).append(" ").append(health).append("   0.0 UTC(NIST) * \n");
    return reply;
}

// The same with NIST's leap code 1: a second is added at the end of the month.
std::string leapAnnounced(const char* date, const char* time) {
    // The leap code is the sixth argument; the health stays "0" and the century 2000.
    return nist(date, time, "0", 2000, 0, "1");
}

// The same fields without NIST's marker: nothing after them is judged.
std::string plain(const char* date, const char* time, const char* health) {
    // The day number is always 51000 whatever the date, and with no UTC(NIST) marker the tests
    // expect neither that number nor the health digit to cause a refusal (health 7 on 26-12-17 is
    // accepted).
    std::string reply("\n51000 ");
    reply.append(date).append(" ").append(time).append(" 50 0 ").append(health).append(" 0.0 *\n");
    return reply;
}

// One conversion case: the reply text, the zone's offset in hours, whether daylight saving
// applies, and the local time expected.
struct Case {
    const char* what;
    std::string reply;
    int offset;
    bool dst;
    ServerTime expected;
};

// Fields are passed as given, so an expected time may hold an out-of-range value such as month 13,
// day 0.
ServerTime at(int y, int mo, int d, int h, int mi, int s) {
    return ServerTimeAt(y, mo, d, h, mi, s);
}

// Carries are worked through: 00-03-01 02:30:15 less 5 h is 21:30:15 on 29 Feb 2000. Daylight time
// starts at 02:00 standard (07:00 UTC Eastern shows 03:00) and ends at 01:00 standard on the end
// day (05:59 UTC shows 01:59, 06:00 shows 01:00). Offset 1 is not a listed zone and serves only to
// carry forward. The last two cases show the six fields read from fixed places 7, 10, 13, 16, 19
// and 22, two characters each, so a 23-character reply gives a one-digit second.
TEST(ConvertReply, ConvertsEveryDateItMeets) {
    const Case cases[] = {
        // Zone shift with month and year carries; leap years.
        {"back into leap February", nist("00-03-01", "02:30:15"), Eastern, false,
         at(2000, 2, 29, 21, 30, 15)},
        {"back into common February", nist("01-03-01", "02:30:15"), Eastern, false,
         at(2001, 2, 28, 21, 30, 15)},
        {"back into leap February 2004", nist("04-03-01", "02:30:15"), Eastern, false,
         at(2004, 2, 29, 21, 30, 15)},
        {"back over New Year", nist("00-01-01", "03:10:00"), Pacific, false,
         at(1999, 12, 31, 19, 10, 0)},
        {"back into a 30-day month", nist("00-05-01", "01:00:00"), Eastern, false,
         at(2000, 4, 30, 20, 0, 0)},
        {"back into a 31-day month", nist("00-09-01", "01:00:00"), Eastern, false,
         at(2000, 8, 31, 20, 0, 0)},
        {"year 99 is 2099", nist("99-06-15", "12:00:00"), Eastern, false, at(2099, 6, 15, 7, 0, 0)},
        {"forward over New Year", nist("99-12-31", "23:30:00"), 1, false, at(2100, 1, 1, 0, 30, 0)},
        {"forward to Feb 29 in 2000", nist("00-02-28", "23:00:00"), 1, false,
         at(2000, 2, 29, 0, 0, 0)},
        {"forward past Feb 28 in 2001", nist("01-02-28", "23:00:00"), 1, false,
         at(2001, 3, 1, 0, 0, 0)},
        {"forward past Feb 29 in 2004", nist("04-02-29", "23:00:00"), 1, false,
         at(2004, 3, 1, 0, 0, 0)},
        {"forward past April 30", nist("00-04-30", "23:00:00"), 2, false, at(2000, 5, 1, 1, 0, 0)},
        {"month out of range takes no carry", nist("00-13-01", "02:00:00"), Eastern, false,
         at(2000, 13, 0, 21, 0, 0)},
        {"hour out of range passes", nist("00-07-16", "40:00:00"), Eastern, false,
         at(2000, 7, 17, 11, 0, 0)},

        // 2000-2006: first Sunday in April to the last Sunday in October.
        {"April 2 2000 01:59 std", nist("00-04-02", "06:59:00"), Eastern, true,
         at(2000, 4, 2, 1, 59, 0)},
        {"April 2 2000 02:00 std", nist("00-04-02", "07:00:00"), Eastern, true,
         at(2000, 4, 2, 3, 0, 0)},
        {"April 1 2000, before the change", nist("00-04-01", "12:00:00"), Eastern, true,
         at(2000, 4, 1, 7, 0, 0)},
        {"October 29 2000 00:59 std", nist("00-10-29", "05:59:00"), Eastern, true,
         at(2000, 10, 29, 1, 59, 0)},
        {"October 29 2000 01:00 std", nist("00-10-29", "06:00:00"), Eastern, true,
         at(2000, 10, 29, 1, 0, 0)},
        {"October 29 2000 01:59 std", nist("00-10-29", "06:59:00"), Eastern, true,
         at(2000, 10, 29, 1, 59, 0)},
        {"October 29 2000 02:00 std", nist("00-10-29", "07:00:00"), Eastern, true,
         at(2000, 10, 29, 2, 0, 0)},
        {"October 30 2000", nist("00-10-30", "12:00:00"), Eastern, true, at(2000, 10, 30, 7, 0, 0)},
        {"October 31 2004 is the last Sunday", nist("04-10-31", "05:00:00"), Eastern, true,
         at(2004, 10, 31, 1, 0, 0)},
        {"October 30 2004 keeps daylight time", nist("04-10-30", "12:00:00"), Eastern, true,
         at(2004, 10, 30, 8, 0, 0)},
        {"daylight hour carries into the day", nist("00-07-16", "03:30:00"), Atlantic, true,
         at(2000, 7, 16, 0, 30, 0)},
        {"daylight hour carries from April 30", nist("00-05-01", "03:30:00"), Atlantic, true,
         at(2000, 5, 1, 0, 30, 0)},
        {"March 2006 is standard time", nist("06-03-20", "12:00:00"), Eastern, true,
         at(2006, 3, 20, 7, 0, 0)},

        // From 2007: second Sunday in March to the first Sunday in November.
        {"March 11 2007 01:59 std", nist("07-03-11", "06:59:00"), Eastern, true,
         at(2007, 3, 11, 1, 59, 0)},
        {"March 11 2007 02:00 std", nist("07-03-11", "07:00:00"), Eastern, true,
         at(2007, 3, 11, 3, 0, 0)},
        {"November 4 2007 00:59 std", nist("07-11-04", "05:59:00"), Eastern, true,
         at(2007, 11, 4, 1, 59, 0)},
        {"November 4 2007 01:00 std", nist("07-11-04", "06:00:00"), Eastern, true,
         at(2007, 11, 4, 1, 0, 0)},
        {"March 8 2026 01:59 std", nist("26-03-08", "06:59:59"), Eastern, true,
         at(2026, 3, 8, 1, 59, 59)},
        {"March 8 2026 02:00 std", nist("26-03-08", "07:00:00"), Eastern, true,
         at(2026, 3, 8, 3, 0, 0)},
        {"March 7 2026", nist("26-03-07", "12:00:00"), Eastern, true, at(2026, 3, 7, 7, 0, 0)},
        {"November 1 2026 00:59 std", nist("26-11-01", "05:59:00"), Eastern, true,
         at(2026, 11, 1, 1, 59, 0)},
        {"November 1 2026 01:00 std", nist("26-11-01", "06:00:00"), Eastern, true,
         at(2026, 11, 1, 1, 0, 0)},
        {"October 31 2026 is daylight time", nist("26-10-31", "12:00:00"), Eastern, true,
         at(2026, 10, 31, 8, 0, 0)},
        {"April 1 2026 is daylight time", nist("26-04-01", "12:00:00"), Pacific, true,
         at(2026, 4, 1, 5, 0, 0)},
        {"today, December", nist("26-12-16", "21:09:33"), Eastern, true,
         at(2026, 12, 16, 16, 9, 33)},
        {"January with the flag", nist("26-01-15", "12:00:00"), Eastern, true,
         at(2026, 1, 15, 7, 0, 0)},
        {"flag off in July", nist("26-07-15", "12:00:00"), Eastern, false,
         at(2026, 7, 15, 7, 0, 0)},

        // Fixed positions; only the six fields are read.
        {"23 characters: one-digit second", std::string("\n51000 00-07-16 21:09:3"), Eastern, false,
         at(2000, 7, 16, 16, 9, 3)},
        {"separators never read", std::string("xxxxxxx00x07x16x21x09x33"), Eastern, false,
         at(2000, 7, 16, 16, 9, 33)},
    };
    // Compares the shown forms of both times, so any field that differs fails the case, and the
    // message names it by c.what.
    for (const auto& c : cases) {
        const ServerTime got = ConvertReply(c.reply, c.offset, c.dst);
        EXPECT_EQ(ShowServerTime(got), ShowServerTime(c.expected)) << c.what;
    }
}

// The EConvertError message quotes the offending field as read, with control bytes escaped rather
// than cut: NUL shows as \0 and byte 1 as \x01.
TEST(ConvertReply, NamesTheFirstBadField) {
    struct Bad {
        std::string reply;
        const char* field;
    };
    // An empty or truncated field is quoted as ''. The year "0" at index 7 parses, the month
    // beyond the end is empty, and a leading space as in " 1" is refused.
    const Bad cases[] = {
        {"", ""},
        {"\n51000 ", ""},
        {"\n51000 0", ""}, // the year reads "0"; the month is missing
        {"\n51000 ab-cd-ef", "ab"},
        {"\n51000 00-0x-ef", "0x"},
        {"\n51000 00-07- 1 21:09:33", " 1"},
        {"\n51000 00-07-16 2", ""}, // the hour "2" reads; the minute is empty
        {"\n51000 00-07-16 21:09:", ""},
        {"\n51000 00-07-16 21:x9:33", "x9"},
        {std::string("\n51000 00-0\0-16 21:09:33", 24), "0\\0"}, // shown, not cut
        {"\n51000 00-07-16 21:09:\x01"
         "3",
         "\\x013"},
    };
    // A case that does not throw is recorded by ADD_FAILURE; an exception of another type escapes
    // the catch and fails the test.
    for (const auto& c : cases) {
        try {
            ConvertReply(c.reply, Eastern, true);
            ADD_FAILURE() << "no error for " << c.reply;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), std::string("'") + c.field + "' is not a valid integer value")
                << c.reply;
        }
    }
}

// Dates that do not exist are refused as a "date" and out-of-range hours, minutes or seconds as a
// "time". The message quotes the text sent, not a value read from it.
TEST(ReplyInstant, IsTheUtcInstantOfADateThatExists) {
    struct Instant {
        const char* date;
        const char* time;
        // Every accepted case lies in the 2000s, so 0 cannot collide with a real expected instant.
        std::int64_t micros; // 0: refused
        const char* refusedAs = "date";
    };
    const Instant cases[] = {
        {"00-07-17", "02:09:33", UtcMicros(2000, 7, 17, 2, 9, 33)},
        {"00-02-29", "23:59:59", UtcMicros(2000, 2, 29, 23, 59, 59)},
        {"26-12-17", "00:00:00", UtcMicros(2026, 12, 17, 0, 0, 0)},
        {"00-13-05", "12:00:00", 0},
        {"00-00-05", "12:00:00", 0},
        {"01-02-29", "12:00:00", 0},
        {"01-02-30", "12:00:00", 0},
        {"00-04-31", "12:00:00", 0},
        {"00-07-00", "12:00:00", 0},
        {"00-07-17", "24:00:00", 0, "time"},
        {"00-07-17", "12:60:00", 0, "time"},
        {"00-07-17", "12:00:61", 0, "time"},
        {"00-07-17", "-1:00:00", 0, "time"},
    };
    for (const auto& c : cases) {
        // nist scans only the date, so time texts such as "-1:00:00" reach the reply as they are.
        const std::string reply = nist(c.date, c.time);
        if (c.micros != 0) {
            EXPECT_EQ(ReplyInstantMicros(reply), c.micros) << c.date << " " << c.time;
            continue;
        }
        try {
            ReplyInstantMicros(reply);
            ADD_FAILURE() << "no error for " << c.date << " " << c.time;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), std::string("The time server sent a ") + c.refusedAs +
                                       " that does not exist: " + c.date + " " + c.time);
        }
    }
}

// Second 60 names a moment only where the server announced a leap second
// (NIST's leap code 1) and only at its place: 23:59:60 UTC on 30 June or
// 31 December. Everywhere else it is a time that does not exist.
TEST(ReplyInstant, SecondSixtyOnlyWhereALeapSecondIsAnnounced) {
    // sent holds the date and time the refusal message must quote; it is empty for accepted cases.
    struct Leap {
        const char* what;
        std::string reply;
        std::int64_t micros; // 0: refused as a time that does not exist
        const char* sent;
        const char* refusedAs = "time";
    };
    // An announced 23:59:60 reads as the same instant as the following midnight, while 23:59:59
    // stays a second earlier. 31 June is refused as a date before any leap check, so its refusedAs
    // is "date".
    const Leap cases[] = {
        {"31 December, code 1", leapAnnounced("16-12-31", "23:59:60"),
         UtcMicros(2017, 1, 1, 0, 0, 0), ""},
        {"30 June, code 1", leapAnnounced("15-06-30", "23:59:60"), UtcMicros(2015, 7, 1, 0, 0, 0),
         ""},
        {"30 June 2025, code 0: no leap second that day", nist("25-06-30", "23:59:60"), 0,
         "25-06-30 23:59:60"},
        {"31 December, code 0", nist("16-12-31", "23:59:60"), 0, "16-12-31 23:59:60"},
        {"code 2: a second taken away, never added",
         nist("16-12-31", "23:59:60", "0", 2000, 0, "2"), 0, "16-12-31 23:59:60"},
        {"code 3", nist("16-12-31", "23:59:60", "0", 2000, 0, "3"), 0, "16-12-31 23:59:60"},
        {"no NIST marker: nothing announces it", plain("16-12-31", "23:59:60", "0"), 0,
         "16-12-31 23:59:60"},
        {"code 1 on 31 March", leapAnnounced("16-03-31", "23:59:60"), 0, "16-03-31 23:59:60"},
        {"code 1 on 30 September", leapAnnounced("16-09-30", "23:59:60"), 0, "16-09-30 23:59:60"},
        {"code 1 on 30 December", leapAnnounced("16-12-30", "23:59:60"), 0, "16-12-30 23:59:60"},
        {"code 1, 23:58:60", leapAnnounced("16-12-31", "23:58:60"), 0, "16-12-31 23:58:60"},
        {"code 1, 22:59:60", leapAnnounced("16-12-31", "22:59:60"), 0, "16-12-31 22:59:60"},
        {"code 1, 12:34:60", leapAnnounced("00-07-17", "12:34:60"), 0, "00-07-17 12:34:60"},
        {"code 1, 31 June", leapAnnounced("00-06-31", "23:59:60"), 0, "00-06-31 23:59:60", "date"},
        {"code 1, 23:59:59 the second before", leapAnnounced("16-12-31", "23:59:59"),
         UtcMicros(2016, 12, 31, 23, 59, 59), ""},
    };
    // Accepted cases must give the exact instant; refused cases must throw with the exact message.
    for (const auto& c : cases) {
        if (c.micros != 0) {
            EXPECT_EQ(ReplyInstantMicros(c.reply), c.micros) << c.what;
            continue;
        }
        try {
            ReplyInstantMicros(c.reply);
            ADD_FAILURE() << "no error for " << c.what;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), std::string("The time server sent a ") + c.refusedAs +
                                       " that does not exist: " + c.sent)
                << c.what;
        }
    }
}

// A reply with NIST's marker whose day number opens it at any width; the
// fields keep their fixed places behind the first seven characters.
std::string withDayNumber(const std::string& opening, const char* date, const char* time) {
    // resize pads or truncates the opening to seven characters, so the date starts at index 7
    // whatever its width: "\n00001" gains one space, while "\n146972" and "9999999" fill all
    // seven.
    std::string reply = opening;
    reply.resize(7, ' ');
    // The status fields are fixed at leap code 0 and health 0, with the NIST marker present.
    reply.append(date).append(" ").append(time).append(" 50 0 0   0.0 UTC(NIST) * \n");
    return reply;
}

// The fields as a reply sends them, for cases no reply's text can reach.
DaytimeReply typed(int year, int month, int day, int hour, int minute, int second) {
    // Fields are set directly, and each sent text is the value formatted with %02d (the year
    // modulo 100). This allows years such as 1969 and 1970.
    DaytimeReply r;
    r.fields = {year, month, day, hour, minute, second};
    char text[6][8];
    const int values[] = {year % 100, month, day, hour, minute, second};
    for (int i = 0; i < 6; ++i) {
        std::snprintf(text[i], sizeof text[i], "%02d", values[i]);
        r.sent[static_cast<std::size_t>(i)] = text[i];
    }
    return r;
}

// -1 marks a refusal with "cannot be set". Day number 1 puts 58-11-18 in 1858, before the epoch,
// and 23:47:17 on 2261-04-10 is one second past the last instant the test accepts.
TEST(ReplyInstant, OnlyInstantsTheClockCanHold) {
    const std::string cannot = "The time server sent a date that cannot be set: ";
    struct Instant {
        const char* what;
        DaytimeReply reply;
        std::int64_t micros; // -1: refused
        const char* sent;
    };
    // Reads and trust-checks the reply, as a query does before it asks for an instant. After both
    // steps, fields.year carries the century the day number gave, as the check after the loop
    // shows.
    const auto read = [](const std::string& text) {
        DaytimeReply r = ReadDaytimeReply(text);
        CheckReplyTrust(r);
        return r;
    };
    const Instant cases[] = {
        {"day number 1: 1858", read(withDayNumber("\n00001", "58-11-18", "12:00:00")), -1,
         "58-11-18 12:00:00"},
        {"a plain reply from 1969", typed(1969, 12, 31, 23, 59, 59), -1, "69-12-31 23:59:59"},
        {"the epoch", typed(1970, 1, 1, 0, 0, 0), 0, ""},
        {"the clock's last second", read(withDayNumber("\n146972", "61-04-10", "23:47:16")),
         UtcMicros(2261, 4, 10, 23, 47, 16), ""},
        {"a second past the clock's range", read(withDayNumber("\n146972", "61-04-10", "23:47:17")),
         -1, "61-04-10 23:47:17"},
        {"day number 9999999", read(withDayNumber("9999999", "37-12-11", "12:00:00")), -1,
         "37-12-11 12:00:00"},
    };
    // An accepted reply must give exactly c.micros and an instant ClockCanHold accepts. A refused
    // one must have been expected as -1 and carry the exact message.
    for (const auto& c : cases) {
        try {
            const std::int64_t instant = ReplyInstantMicros(c.reply);
            EXPECT_EQ(instant, c.micros) << c.what;
            // Whatever it returns, the clock can take.
            EXPECT_TRUE(ClockCanHold(instant)) << c.what;
        } catch (const Exception& e) {
            EXPECT_EQ(c.micros, -1) << c.what << ": " << e.message();
            EXPECT_EQ(e.message(), cannot + c.sent) << c.what;
        }
    }
    // The century the day number gave is the one refused, not the reply's
    // two digits read as 20xx.
    EXPECT_EQ(cases[0].reply.fields.year, 1858);
}

// What the reply fuzzer asserts of every reply it gets an instant from: the
// instant, read back, names the reply's date, time and day number. The check
// notices an instant a day, a second or half a second off, and a day number
// that names another day.
TEST(ReplyInstant, ReadsBackAsTheRepliesDateTimeAndDayNumber) {
    // The same reading and trust check as in OnlyInstantsTheClockCanHold.
    const auto read = [](const std::string& text) {
        DaytimeReply r = ReadDaytimeReply(text);
        CheckReplyTrust(r);
        return r;
    };
    // The replies cover both centuries for 99-06-15, both leap-second dates, the clock's last
    // second, a reply with no marker, and the epoch.
    const DaytimeReply replies[] = {
        read(nist("00-07-17", "02:09:33")),
        read(nist("00-02-29", "23:59:59")),
        read(leapAnnounced("16-12-31", "23:59:60")),
        read(leapAnnounced("15-06-30", "23:59:60")),
        read(nist("99-06-15", "12:00:00", "0", 1900)),
        read(nist("99-06-15", "12:00:00", "0", 2000)),
        read(plain("26-12-17", "00:00:00", "7")),
        read(withDayNumber("\n146972", "61-04-10", "23:47:16")),
        typed(1970, 1, 1, 0, 0, 0),
    };
    // The check must pass at the true instant and fail at each offset: a day either way, a second
    // either way, and half a second early.
    for (const auto& reply : replies) {
        const std::int64_t instant = ReplyInstantMicros(reply);
        EXPECT_EQ(ReplyInstantMismatch(reply, instant), "") << reply.sentDateTime();
        for (const std::int64_t off :
             {-86400000000LL, -1000000LL, -500000LL, 1000000LL, 86400000000LL}) {
            EXPECT_NE(ReplyInstantMismatch(reply, instant + off), "")
                << reply.sentDateTime() << " off by " << off << " us";
        }
    }
    // Only the day number is changed, to the next day's, so the date, time and instant still agree
    // with each other; the mismatch message must name the day number.
    DaytimeReply forged = read(nist("00-07-17", "02:09:33"));
    forged.dayNumber = std::to_string(ModifiedJulianDate(2000, 7, 18));
    EXPECT_NE(ReplyInstantMismatch(forged, UtcMicros(2000, 7, 17, 2, 9, 33)).find("day number"),
              std::string::npos);
}

// Health 0 and 1 are accepted and 2 to 4 are refused, with the code quoted in the message. A
// 60,000-byte health is quoted by its first 64 bytes and "...", and a missing health as "none".
// The day number decides between 1999 and 2099 for year 99.
TEST(ConvertReply, SetsOnlyFromARepliesThatCanBeTrusted) {
    const std::string unhealthy =
        "The time server reports that its time cannot be trusted now (health code ";
    const std::string tail = "). The clock was not set; try again later or choose another server.";
    struct Trust {
        const char* what;
        std::string reply;
        std::string refusal; // "" when the reply is used
        ServerTime expected;
    };
    const Trust cases[] = {
        {"health 0", nist("26-12-17", "12:00:00", "0"), "", at(2026, 12, 17, 7, 0, 0)},
        {"health 1: within 5 s", nist("26-12-17", "12:00:00", "1"), "", at(2026, 12, 17, 7, 0, 0)},
        {"health 2", nist("26-12-17", "12:00:00", "2"), unhealthy + "2" + tail, {}},
        {"health 3", nist("26-12-17", "12:00:00", "3"), unhealthy + "3" + tail, {}},
        {"health 4", nist("26-12-17", "12:00:00", "4"), unhealthy + "4" + tail, {}},
        {"health of 60,000 bytes, quoted by its first 64",
         nist("26-12-17", "12:00:00", std::string(60000, 'Z').c_str()),
         unhealthy + std::string(64, 'Z') + "..." + tail,
         {}},
        {"health missing",
         "\n61391 26-12-17 12:00:00 UTC(NIST) *\n",
         unhealthy + "none" + tail,
         {}},
        {"no NIST marker, odd health", plain("26-12-17", "12:00:00", "7"), "",
         at(2026, 12, 17, 7, 0, 0)},
        {"day number one day off",
         nist("26-12-17", "12:00:00", "0", 2000, 1),
         "The time server's reply contradicts itself (day number 61392 is not 26-12-17). The "
         "clock was not set.",
         {}},
        {"year 99 whose day number names 1999", nist("99-06-15", "12:00:00", "0", 1900), "",
         at(1999, 6, 15, 7, 0, 0)},
        {"year 99 whose day number names 2099", nist("99-06-15", "12:00:00", "0", 2000), "",
         at(2099, 6, 15, 7, 0, 0)},
        {"today", nist("26-12-17", "03:10:00"), "", at(2026, 12, 16, 22, 10, 0)},
    };
    // If a case meant to be refused converts anyway, the EXPECT_EQ on c.refusal reports it. An
    // accepted case must also give an instant without throwing.
    for (const auto& c : cases) {
        try {
            const ServerTime got = ConvertReply(c.reply, Eastern, false);
            EXPECT_EQ(c.refusal, "") << c.what;
            EXPECT_EQ(ShowServerTime(got), ShowServerTime(c.expected)) << c.what;
            EXPECT_NO_THROW(ReplyInstantMicros(c.reply)) << c.what;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.refusal) << c.what;
        }
    }
    // The instant follows the day number's century too.
    EXPECT_EQ(ReplyInstantMicros(nist("99-06-15", "12:00:00", "0", 1900)),
              UtcMicros(1999, 6, 15, 12, 0, 0));
    // Anchors for the day numbers above: 2026-12-17 is 61391, and day 0 is 1858-11-17, which is
    // why day number 1 names 1858-11-18.
    EXPECT_EQ(ModifiedJulianDate(2026, 12, 17), 61391);
    EXPECT_EQ(ModifiedJulianDate(1858, 11, 17), 0);
}

// Exactly seven zones with offsets -4 to -10 in order; the texts end in a space.
TEST(ConvertReply, TimeZoneChoiceIsTheSevenZones) {
    ASSERT_EQ(TimeZoneChoice.size(), 7u);
    EXPECT_STREQ(TimeZoneChoice[1].text, "Eastern ");
    EXPECT_STREQ(TimeZoneChoice[6].text, "Hawaii ");
    const int offsets[] = {-4, -5, -6, -7, -8, -9, -10};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(TimeZoneChoice[i].offsetHours, offsets[i]);
    }
}

// DayOfWeek gives 0 for Sunday: 2000-04-02 and 2004-10-31 are the Sundays the daylight cases turn
// on. IsLeapYear follows the century rule, so 2000 is a leap year and 2100 is not.
TEST(Calendar, DayOfWeekAndLeapYears) {
    EXPECT_EQ(DayOfWeek(2026, 12, 16), 3); // a Wednesday
    EXPECT_EQ(DayOfWeek(2000, 4, 2), 0);
    EXPECT_EQ(DayOfWeek(2004, 10, 31), 0);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_TRUE(IsLeapYear(2004));
    EXPECT_FALSE(IsLeapYear(2001));
}

// The live clock in a chosen zone is the conversion a reply of the same
// instant gets, to the second, across midnight, month and year ends and the
// daylight saving changes.
TEST(ReplyConversionTest, AnInstantInTheChosenZoneReadsAsTheReplyOfThatInstant) {
    // The instants sit on zone midnights, month ends (including February 2024), the 2026 daylight
    // changes and the year's end.
    const struct {
        const char* date; // yy-mm-dd, UTC
        const char* time;
    } instants[] = {
        {"26-01-15", "04:59:59"}, {"26-01-15", "05:00:00"}, {"26-01-01", "03:30:00"},
        {"26-03-01", "07:59:59"}, {"24-03-01", "07:59:59"}, {"26-03-08", "09:59:59"},
        {"26-03-08", "10:00:00"}, {"26-11-01", "08:59:59"}, {"26-11-01", "09:00:00"},
        {"26-07-16", "23:30:17"}, {"26-12-31", "23:59:59"},
    };
    for (const auto& at : instants) {
        const std::string reply = nist(at.date, at.time);
        // A quarter second past the reply's second, so ZoneTime must keep the same second and
        // report 250 milliseconds.
        const std::int64_t instant = ReplyInstantMicros(reply) + 250000;
        // Each instant is checked in four zones, each with and without daylight saving.
        for (const int offset : {Atlantic, Eastern, Pacific, -10}) {
            for (const bool dst : {false, true}) {
                const ServerTime expected = ConvertReply(reply, offset, dst);
                const LocalTime got = ZoneTime(instant, offset, dst);
                const std::string where = std::string(at.date) + " " + at.time + " offset " +
                                          std::to_string(offset) + (dst ? " dst" : "");
                EXPECT_EQ(got.year, expected.year) << where;
                EXPECT_EQ(got.month, expected.month) << where;
                EXPECT_EQ(got.day, expected.day) << where;
                EXPECT_EQ(got.hour, expected.hour) << where;
                EXPECT_EQ(got.minute, expected.minute) << where;
                EXPECT_EQ(got.second, expected.second) << where;
                EXPECT_EQ(got.milliseconds, 250) << where;
            }
        }
    }
}

} // namespace

} // namespace horavane
