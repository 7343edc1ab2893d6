#include "main/reply_trust.h"

#include "platform/clock/calendar.h"
#include "platform/errors.h"
#include "platform/int_text.h"

#include <string>
#include <vector>

namespace horavane {

namespace {

constexpr std::string_view Marker = "UTC(NIST)";
// Where the time field ends: the status fields follow it.
constexpr std::size_t StatusStart = 24;
// Days from the MJD epoch (1858-11-17) to 1970-01-01.
constexpr long long MjdOfEpoch = 40587;

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
               text[i] != '\n') {
            ++i;
        }
        if (i > start) {
            result.push_back(text.substr(start, i - start));
        }
    }
    return result;
}

bool dateExists(const ReplyFields& f) {
    return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= DaysInMonth(f.year, f.month);
}

std::string sentDate(std::string_view reply) {
    return reply.size() > 7 ? std::string(reply.substr(7, 8)) : std::string();
}

} // namespace

long long ModifiedJulianDate(int year, int month, int day) {
    return DaysFromCivil(year, month, day) + MjdOfEpoch;
}

bool IsNistLayout(std::string_view reply) {
    return reply.size() > StatusStart && reply.find(Marker, StatusStart) != std::string_view::npos;
}

void CheckReplyTrust(std::string_view reply, ReplyFields& fields) {
    if (!IsNistLayout(reply)) {
        return;
    }
    // TT L H: the health digit is the third status field.
    const auto status = words(reply.substr(StatusStart));
    const std::string_view health = status.size() > 2 ? status[2] : std::string_view{};
    if (health != "0" && health != "1") {
        std::string message("The time server reports that its time cannot be trusted now (health "
                            "code ");
        message.append(health.empty() ? std::string("none") : VisibleText(health))
            .append("). The clock was not set; try again later or choose another server.");
        throw Exception(message);
    }
    if (!dateExists(fields)) {
        return;
    }
    const auto opening = words(reply.substr(0, 7));
    const std::string_view mjdText = opening.empty() ? std::string_view{} : opening.front();
    long long mjd = -1;
    try {
        mjd = StrToInt(mjdText);
    } catch (const EConvertError&) {
        mjd = -1;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(mjd - MjdOfEpoch, year, month, day);
    if (mjd < 0 || month != fields.month || day != fields.day || year % 100 != fields.year % 100) {
        std::string message("The time server's reply contradicts itself (day number ");
        message.append(VisibleText(mjdText)).append(" is not ");
        message.append(VisibleText(sentDate(reply))).append("). The clock was not set.");
        throw Exception(message);
    }
    fields.year = year;
}

} // namespace horavane
