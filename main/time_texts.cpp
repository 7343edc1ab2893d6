#include "main/time_texts.h"

#include <cstdio>
#include <iterator>

namespace horavane {

namespace {

std::string date(int month, int day, int year) {
    return TwoDigits(month) + "/" + TwoDigits(day) + "/" + std::to_string(year);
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

// Below this uncertainty an offset is told to a tenth of a second.
constexpr std::int64_t TenthsBelow = 50000;

// "0.4", "12.3": tenths of a second, not negative.
std::string tenthsText(std::int64_t tenths) {
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// An uncertainty to the nearest tenth of a second, at least one tenth.
std::int64_t boundTenths(std::int64_t uncertaintyMicros) {
    const std::int64_t tenths = (uncertaintyMicros + 50000) / 100000;
    return tenths < 1 ? 1 : tenths;
}

// The offset is the server's time less the clock's: a clock behind is slow.
const char* slowOrFast(std::int64_t offsetMicros) {
    return offsetMicros > 0 ? "slow" : "fast";
}

// To a tenth of a second, for a setting that knows that much.
std::string offsetInTenths(std::int64_t offsetMicros) {
    const std::int64_t tenths = ClockOffsetTenths(offsetMicros);
    if (tenths == 0) {
        return "The clock was right to a tenth of a second";
    }
    return "The clock was " + tenthsText(tenths < 0 ? -tenths : tenths) + " s " +
           slowOrFast(offsetMicros) + " before this setting";
}

} // namespace

std::string ClockText(const LocalTime& t) {
    return date(t.month, t.day, t.year) + "   " + std::to_string(twelveHour(t.hour)) + ":" +
           TwoDigits(t.minute) + ":" + TwoDigits(t.second) + meridiem(t.hour);
}

std::string LastSetText(const ServerTime& t) {
    // The second shown is one before the second set; second 0 shows as 00
    // rather than as a negative number.
    const int shownSecond = t.second > 0 ? t.second - 1 : 0;
    return "Time last set on " + date(t.month, t.day, t.year) + " at " +
           std::to_string(twelveHour(t.hour)) + ":" + TwoDigits(t.minute) + ":" +
           TwoDigits(shownSecond) + meridiem(t.hour);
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

std::string ClockOffsetText(std::int64_t offsetMicros, std::int64_t uncertaintyMicros) {
    if (uncertaintyMicros < TenthsBelow) {
        return offsetInTenths(offsetMicros);
    }
    const std::int64_t size = offsetMicros < 0 ? -offsetMicros : offsetMicros;
    if (size <= uncertaintyMicros) {
        const std::int64_t bound = boundTenths(uncertaintyMicros);
        const std::string within =
            bound == 5 ? std::string("half a second") : tenthsText(bound) + " s";
        return "The clock was right to within " + within;
    }
    const std::int64_t seconds = (size + 500000) / 1000000;
    const std::int64_t wholeOff = seconds * 1000000 - size;
    if (seconds > 0 && (wholeOff > uncertaintyMicros || -wholeOff > uncertaintyMicros)) {
        // The whole seconds would name a figure the replies rule out (about
        // 1 s where 0.1 to 0.9 s is proven): the tenths do not.
        return offsetInTenths(offsetMicros);
    }
    const std::string amount = seconds == 0 ? std::string("less than a second")
                                            : "about " + std::to_string(seconds) + " s";
    return "The clock was " + amount + " " + slowOrFast(offsetMicros) + " before this setting";
}

std::string QueryResultText(const std::string& host, std::int64_t offsetMicros,
                            std::int64_t uncertaintyMicros) {
    const std::string known = tenthsText(boundTenths(uncertaintyMicros)) + " s";
    const std::int64_t tenths = ClockOffsetTenths(offsetMicros);
    if (tenths == 0) {
        return host + ": this clock agrees with the server to within " + known;
    }
    return host + ": this clock is " + tenthsText(tenths < 0 ? -tenths : tenths) + " s " +
           slowOrFast(offsetMicros) + ", known to within " + known;
}

std::string DurationText(std::int64_t micros) {
    struct Unit {
        const char* name;
        std::int64_t seconds;
    };
    static constexpr Unit units[] = {
        {"year", 31557600}, {"day", 86400}, {"hour", 3600}, {"minute", 60}, {"second", 1},
    };
    const auto count = [](std::int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    std::int64_t seconds = (micros < 0 ? -micros : micros) / 1000000;
    std::size_t first = 0;
    while (first + 1 < std::size(units) && seconds < units[first].seconds) {
        ++first;
    }
    const std::int64_t largest = seconds / units[first].seconds;
    std::string text = count(largest, units[first].name);
    if (first + 1 < std::size(units)) {
        const Unit& next = units[first + 1];
        const std::int64_t rest = seconds % units[first].seconds / next.seconds;
        if (rest > 0) {
            // Two appends: GCC 12 at -O3 takes " " + a temporary for an
            // overlapping copy (-Wrestrict) and the release build stops.
            text += ' ';
            text += count(rest, next.name);
        }
    }
    return text;
}

std::string ClockStepText(std::int64_t offsetMicros) {
    return DurationText(offsetMicros) + " " + slowOrFast(offsetMicros);
}

std::string ServerTimeText(const ServerTime& t) {
    return date(t.month, t.day, t.year) + " " + std::to_string(twelveHour(t.hour)) + ":" +
           TwoDigits(t.minute) + ":" + TwoDigits(t.second) + meridiem(t.hour);
}

std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

} // namespace horavane
