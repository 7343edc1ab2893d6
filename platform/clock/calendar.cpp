#include "clock/calendar.h"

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
        return 31;
    }
}

int DayOfWeek(int year, int month, int day) {
    static constexpr int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) {
        year -= 1;
    }
    const int floorDiv4 = year >= 0 ? year / 4 : -((-year + 3) / 4);
    const int floorDiv100 = year >= 0 ? year / 100 : -((-year + 99) / 100);
    const int floorDiv400 = year >= 0 ? year / 400 : -((-year + 399) / 400);
    const int w = (year + floorDiv4 - floorDiv100 + floorDiv400 + t[month - 1] + day) % 7;
    return (w + 7) % 7;
}

long long DaysFromCivil(int year, int month, int day) {
    // Years counted from March, so the leap day ends the year.
    const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
