#include "main/time_texts.h"

#include <cstdio>

namespace horavane {

namespace {

std::string twoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string date(int month, int day, int year) {
    return twoDigits(month) + "/" + twoDigits(day) + "/" + std::to_string(year);
}

int twelveHour(int hour) {
    if (hour == 0) {
        return 12;
    }
    return hour > 12 ? hour - 12 : hour;
}

const char* meridiem(int hour) {
    return hour < 12 ? " AM" : " PM";
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string ClockText(const LocalTime& t) {
    return date(t.month, t.day, t.year) + "   " + std::to_string(twelveHour(t.hour)) + ":" +
           twoDigits(t.minute) + ":" + twoDigits(t.second) + meridiem(t.hour);
}

std::string LastSetText(const ServerTime& t) {
    // The second shown is one before the second set; second 0 shows as 00
    // rather than as a negative number.
    const int shownSecond = t.second > 0 ? t.second - 1 : 0;
    return "Time last set on " + date(t.month, t.day, t.year) + " at " +
           std::to_string(twelveHour(t.hour)) + ":" + twoDigits(t.minute) + ":" +
           twoDigits(shownSecond) + meridiem(t.hour);
}

std::string TodayDayMark(const LocalTime& t) {
    return date(t.month, t.day, t.year);
}

std::string LastSetDayMark(const std::string& lastSet) {
    static const std::string prefix = "Time last set on ";
    if (lastSet.size() < prefix.size() + 10 || lastSet.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    const std::string mark = lastSet.substr(prefix.size(), 10);
    for (std::size_t i = 0; i < mark.size(); ++i) {
        const bool slot = i == 2 || i == 5;
        if (slot ? mark[i] != '/' : !isDigit(mark[i])) {
            return {};
        }
    }
    return mark;
}

std::int64_t ClockOffsetTenths(std::int64_t offsetMicros) {
    const std::int64_t half = offsetMicros >= 0 ? 50000 : -50000;
    return (offsetMicros + half) / 100000;
}

std::string ClockOffsetText(std::int64_t offsetMicros) {
    const std::int64_t tenths = ClockOffsetTenths(offsetMicros);
    if (tenths == 0) {
        return "The clock was right to a tenth of a second";
    }
    const std::int64_t size = tenths > 0 ? tenths : -tenths;
    std::string text("The clock was ");
    text.append(std::to_string(size / 10))
        .append(".")
        .append(std::to_string(size % 10))
        .append(tenths > 0 ? " s slow" : " s fast")
        .append(" before this setting");
    return text;
}

} // namespace horavane
