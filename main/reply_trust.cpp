/*
 * Checks a parsed daytime reply before its time is used, and reads raw text into such a checked
 * reply. Only replies flagged `nist` are judged. A health code other than "0" or "1" is refused.
 * For a date that exists, the day number must name the same month, day and year within the
 * century, and it then supplies the full year. ReadServerReply parses first and then checks,
 * turning a conversion error into a message about the server.
 */
#include "main/reply_trust.h"

#include "platform/clock/calendar.h"
#include "platform/errors.h"
#include "platform/int_text.h"

#include <string>

namespace horavane {

namespace {

// Days from the MJD epoch (1858-11-17) to 1970-01-01.
constexpr long long MjdOfEpoch = 40587;

} // namespace

long long ModifiedJulianDate(int year, int month, int day) {
    return DaysFromCivil(year, month, day) + MjdOfEpoch;
}

void CheckReplyTrust(DaytimeReply& reply) {
    if (!reply.nist) {
        return;
    }
    if (reply.health != "0" && reply.health != "1") {
        std::string message("The time server reports that its time cannot be trusted now (health "
                            "code ");
        message.append(reply.health.empty() ? std::string("none") : VisibleExcerpt(reply.health))
            .append("). The clock was not set; try again later or choose another server.");
        throw Exception(message);
    }
    ReplyFields& f = reply.fields;
    if (!DateExists(f.year, f.month, f.day)) {
        return;
    }
    // A day number that is not an integer becomes -1, so the check below refuses it just as it
    // refuses a wrong one.
    long long mjd = -1;
    try {
        mjd = StrToInt(reply.dayNumber);
    } catch (const EConvertError&) {
        mjd = -1;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(mjd - MjdOfEpoch, year, month, day);
    // Years are compared modulo 100 because the sent year may lack its century; the day number's
    // full year then replaces it.
    if (mjd < 0 || month != f.month || day != f.day || year % 100 != f.year % 100) {
        std::string message("The time server's reply contradicts itself (day number ");
        message.append(VisibleText(reply.dayNumber)).append(" is not ");
        message.append(VisibleText(reply.sentDate())).append("). The clock was not set.");
        throw Exception(message);
    }
    f.year = year;
}

DaytimeReply ReadServerReply(std::string_view text) {
    DaytimeReply reply;
    try {
        reply = ReadDaytimeReply(text);
    } catch (const EConvertError&) {
        throw Exception("The time server sent something that is not a time: " +
                        VisibleExcerpt(text));
    }
    CheckReplyTrust(reply);
    return reply;
}

} // namespace horavane
