#pragma once

#include <array>
#include <string>
#include <string_view>

namespace horavane {

// The date and time fields of a reply as numbers (UTC). Until a NIST day
// number settles the century, the year is the two digits sent plus 2000.
struct ReplyFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A daytime reply read once. Everything after it (the trust checks, the
// conversion to local time, the instant for the clock) works on this value
// and never looks at the reply's bytes again.
struct DaytimeReply {
    // Year, month, day, hour, minute and second as sent: at most two
    // characters from each field's fixed 1-based position (8, 11, 14, 17,
    // 20, 23), shorter or empty where the reply ends.
    std::array<std::string, 6> sent;
    ReplyFields fields;
    // NIST's own layout carries "UTC(NIST)" after the time, opens with the
    // Modified Julian Date of its date and reports the server's health as
    // the third status word ("TT L H msADV UTC(NIST)"). Both are kept as
    // sent; in any other reply they are empty and never judged. The second
    // status word is the leap-second code: "1" announces a second added at
    // the end of the month.
    bool nist = false;
    std::string dayNumber;
    std::string leapCode;
    std::string health;

    // Whether the reply announces a leap second at the end of this month
    // (NIST's leap code 1); no other reply ever does.
    bool announcesLeapSecond() const;

    // The date and time as sent, "YY-MM-DD hh:mm:ss", for messages.
    std::string sentDateTime() const;
    std::string sentDate() const;
};

// Reads the six fields, in that order, with the decimal conversion; raises
// EConvertError "'<text>' is not a valid integer value" for the first one
// that is not an integer. No field is range-checked here.
DaytimeReply ReadDaytimeReply(std::string_view reply);

} // namespace horavane
