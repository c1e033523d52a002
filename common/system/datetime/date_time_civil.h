// Calendar arithmetic on the proleptic Gregorian calendar in constant time, and the reading of date-time
// texts into day counts: the date-time value's arithmetic. The crash report's time stamp uses
// civilFromDays too, which allocates nothing and so is safe in a signal handler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova::civil {

// Day count of 1970-01-01 (0 is 1899-12-30).
constexpr int64_t kUnixEpochDay = 25569;
constexpr int64_t kMillisecondsPerDay = 86400000;

struct CivilDate {
    int64_t year;
    int month;  // 1-12
    int day;  // 1-31
};

constexpr bool isLeapYear(int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr int daysInMonthOf(int64_t year, int month)
{
    constexpr int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month];
}

// Days since 1970-01-01 of a Gregorian date (era-based, no loops).
constexpr int64_t daysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The Gregorian date of a day count since 1970-01-01.
constexpr CivilDate civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

// The day count (days since 1899-12-30) plus the time of day in whole milliseconds. Every conversion of
// calendar fields into a value ends here, so equal fields always give bit-identical values. Before day 0
// the time of day is taken away from the day, as values are read: 1899-12-29 06:00 is -1.25.
inline double composeValue(int64_t dayCount, int64_t millisecondOfDay)
{
    // Carry whole days out of the time of day first (hour 25 is 01:00 of the next day).
    int64_t carry = millisecondOfDay / kMillisecondsPerDay;
    millisecondOfDay %= kMillisecondsPerDay;
    if (millisecondOfDay < 0) {
        millisecondOfDay += kMillisecondsPerDay;
        --carry;
    }
    const double day = static_cast<double>(dayCount + carry);
    const double fraction = static_cast<double>(millisecondOfDay) / static_cast<double>(kMillisecondsPerDay);
    return day < 0 ? day - fraction : day + fraction;
}

// Day count of a date in the years 1400-9999 with a day the month has; empty otherwise.
std::optional<int64_t> dayCountOfDate(int64_t year, int64_t month, int64_t day);

// Reads "Y-M-D" or "Y-M-D<sep>h:m:s[.fraction]" with any number of digits per field (no layout check):
// hours, minutes and seconds beyond their ranges carry into the next unit, the fraction is cut to whole
// milliseconds. Empty when the text does not have that shape or the date is not a calendar day of the
// years 1400-9999.
std::optional<double> readDateTimeText(std::string_view text, char dateTimeSeparator = ' ');

// Day count of an instant given in milliseconds since 1970-01-01 UTC, with the calendar check of
// readDateTimeText (years 1400-9999); empty outside it.
std::optional<double> valueOfUnixMilliseconds(int64_t unixMilliseconds);

// Appends n with at least minDigits digits, zero-filled on the left, as printf's "%.<k>d" does, without
// consulting the C locale.
void appendPaddedNumber(std::string& out, int64_t n, size_t minDigits);

}  // namespace kova::civil
