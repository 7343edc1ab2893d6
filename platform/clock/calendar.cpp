/*
 * Gregorian date arithmetic on plain integers: leap years, month lengths, whether a date exists,
 * the weekday, and conversion between a date and a count of days from 1970-01-01. DateExists
 * builds on DaysInMonth, which builds on IsLeapYear. DaysFromCivil and CivilFromDays are inverses,
 * and both count years as starting in March.
 */
#include "platform/clock/calendar.h"

namespace horavane {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return IsLeapYear(year) ? 29 : 28;
    default:
        // Every month other than 2, 4, 6, 9 and 11 lands here, including out-of-range values such
        // as 0 or 13. DateExists tests the range before it calls this.
        return 31;
    }
}

bool DateExists(int year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

int DayOfWeek(int year, int month, int day) {
    static constexpr int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) {
        year -= 1;
    }
    // Floor division for negative years, where C++ division truncates toward zero: for year -1,
    // -((1 + 3) / 4) gives -1 rather than 0.
    const int floorDiv4 = year >= 0 ? year / 4 : -((-year + 3) / 4);
    const int floorDiv100 = year >= 0 ? year / 100 : -((-year + 99) / 100);
    const int floorDiv400 = year >= 0 ? year / 400 : -((-year + 399) / 400);
    const int w = (year + floorDiv4 - floorDiv100 + floorDiv400 + t[month - 1] + day) % 7;
    // The sum can be negative, and % keeps its sign, so adding 7 brings w back into 0 to 6.
    return (w + 7) % 7;
}

long long DaysFromCivil(int year, int month, int day) {
    // Years counted from March, so the leap day ends the year.
    const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 is the number of days in 400 years (400 × 365 + 97). Worked for 1970-01-01: y is
    // 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080. Then 4 × 146097 + 135080 =
    // 719468, and subtracting 719468 gives 0.
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long long days, int& year, int& month, int& day) {
    days += 719468;
    // Floor division, so negative day counts fall into the era below rather than into era 0.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // monthIndex 10 and 11 are January and February, which belong to the next calendar year.
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

} // namespace horavane
