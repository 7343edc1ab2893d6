#pragma once

namespace horavane {

// Gregorian calendar arithmetic, shared by the reply conversion and the
// clock's check of the times it is asked to set.

// Divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYear(int year);
// Days of a month (1-12); February follows the leap years.
int DaysInMonth(int year, int month);
// Whether the date is one the calendar has: month 1 to 12, day 1 to the
// month's length. The one test of a date's existence for the whole program.
bool DateExists(int year, int month, int day);
// 0 = Sunday ... 6 = Saturday, proleptic Gregorian calendar.
int DayOfWeek(int year, int month, int day);
// Days from 1970-01-01 to this date, proleptic Gregorian calendar.
long long DaysFromCivil(int year, int month, int day);
// The date `days` after 1970-01-01, proleptic Gregorian calendar.
void CivilFromDays(long long days, int& year, int& month, int& day);

} // namespace horavane
