// kova::TDateTime: the program's date-time value. A day count held in a double: whole days since
// 1899-12-30 00:00, the time of day as the fraction (0.5 is noon, 1.25 is 1899-12-31 06:00). The value
// holds no time zone; whether it is local time or UTC is the caller's convention.
//
//   kova::TDateTime t = kova::TDateTime::nowUtc().utcToLocal();
//   std::string stamp = t.format("yyyy-mm-dd hh:nn:ss.zzz");   // "n" is the minute
//   kova::TDateTime parsed(std::string("2023-05-01T10:20:30Z"));  // program layout or ISO 8601
//
// A value of 0 (1899-12-30 00:00:00.000) is what failed conversions give; callers treat it as no time.
//
// Calendar fields are decoded lazily (in constant time) and cached in the object until the value changes,
// so an object is NOT safe to share between threads, not even for reading. Copy it, or guard it.
// Numbers are written and read without the C locale: texts are the same under every locale.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace boost::posix_time {
class ptime;
}

namespace kova {

class TDateTime {
public:
    TDateTime();
    TDateTime(double value);
    // So that TDateTime(0) means day 0 rather than a null text.
    TDateTime(int value) : TDateTime(static_cast<double>(value)) {}
    TDateTime(const TDateTime& other);
    TDateTime& operator=(const TDateTime& other);
    ~TDateTime() = default;

    // A text in the program's layout ("yyyy-mm-dd[ hh:nn:ss[.zzz]]") or in ISO 8601; 0 when neither.
    explicit TDateTime(const std::string& text);
    // A text in the program's layout only; 0 otherwise. A null pointer throws std::logic_error.
    explicit TDateTime(const char* text);
    // A text in the program's layout; a copy of fallback when the text is not in that layout.
    TDateTime(const std::string& text, const TDateTime& fallback);
    // A text read by a pattern of field letters (H/h hour, M month, d day, m minute, s second, z ms,
    // y year, t AM/PM; anything else skips that many characters), e.g. "d/M/yy h:mm tt".
    TDateTime(const std::string& text, const std::string& pattern);
    // Whole days from 1899-12-30 plus the time of day in whole milliseconds (microseconds cut).
    explicit TDateTime(const boost::posix_time::ptime& time);

    double value() const { return value_; }
    void setValue(double value);
    void setDays(int32_t days);

    // Compose from calendar fields. Out-of-range hours, minutes and seconds carry into the next unit
    // (hour 25 is 01:00 of the next day); an impossible date (31 April, year 1399) gives 0.
    void encodeDateTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second,
                        uint16_t millisecond);
    // The day at 00:00:00.000; 0 unless the fields form a valid date text.
    void encodeDate(uint16_t year, uint16_t month, uint16_t day);
    // The time of day on day 0 (fraction only); hours 0-23, minutes and seconds 0-59, ms 0-999, else 0.
    void encodeTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t millisecond);

    // Calendar fields (decoded on first read). hour() is 24 when the fraction rounds up to a whole day.
    int32_t year() const;
    int32_t month() const;
    int32_t day() const;
    int32_t hour() const;
    int32_t minute() const;
    int32_t second() const;
    int32_t millisecond() const;
    int32_t dayOfYear() const;
    void decodeDate(uint16_t& year, uint16_t& month, uint16_t& day) const;
    void decodeTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& millisecond) const;
    void decodeDateTime(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour, uint16_t& minute,
                        uint16_t& second, uint16_t& millisecond) const;
    // 1 = Sunday ... 7 = Saturday.
    int32_t dayOfWeek() const;
    // Days of the decoded month in the decoded year.
    int32_t daysInMonth() const;
    bool isLeapYear() const;
    // "Jan" ... "Dec"; "" for a month outside 1-12.
    std::string monthName() const;
    // "Sun" ... "Sat".
    std::string dayName() const;

    // Arithmetic; amounts are days.
    TDateTime operator+(double days) const { return TDateTime(value_ + days); }
    TDateTime operator-(double days) const { return TDateTime(value_ - days); }
    TDateTime operator+(const TDateTime& other) const { return TDateTime(value_ + other.value_); }
    TDateTime operator-(const TDateTime& other) const { return TDateTime(value_ - other.value_); }
    TDateTime& operator+=(double days);
    TDateTime absDiff(const TDateTime& other) const;
    TDateTime absDiff(double other) const;
    void incDays(uint32_t n);
    void incHours(uint32_t n);
    void incMinutes(uint32_t n);
    void incSeconds(uint32_t n);
    void incMilliseconds(uint32_t n);
    void decDays(uint32_t n);
    void decHours(uint32_t n);
    void decMinutes(uint32_t n);
    void decSeconds(uint32_t n);
    void decMilliseconds(uint32_t n);
    TDateTime plusMilliseconds(int32_t n) const;
    TDateTime plusMinutes(int32_t n) const;
    // The value rounded down to whole days.
    TDateTime dateOf() const;
    // The fractional part (negative for negative values).
    TDateTime timeOf() const;
    // The first day of the next month at the same time of day.
    TDateTime firstOfNextMonth() const;
    // The value minus (day + 1): the day before the last day of the previous month.
    TDateTime inPreviousMonth() const;
    // |value - other| in the unit, truncated toward zero after rounding to whole microseconds (an hour
    // apart is 60 minutes; 1.5 ms is 1 ms).
    int64_t millisecondsBetween(const TDateTime& other) const;
    int64_t secondsBetween(const TDateTime& other) const;
    int64_t minutesBetween(const TDateTime& other) const;
    int64_t hoursBetween(const TDateTime& other) const;
    // later - value > days.
    bool isOlderThan(const TDateTime& later, double days) const;

    // Plain comparisons of the two doubles.
    bool operator<(const TDateTime& o) const { return value_ < o.value_; }
    bool operator<=(const TDateTime& o) const { return value_ <= o.value_; }
    bool operator==(const TDateTime& o) const { return value_ == o.value_; }
    bool operator!=(const TDateTime& o) const { return value_ != o.value_; }
    bool operator>(const TDateTime& o) const { return value_ > o.value_; }
    bool operator>=(const TDateTime& o) const { return value_ >= o.value_; }
    bool isBeforeValue(double v) const { return value_ < v; }
    bool equalsValue(double v) const { return value_ == v; }
    bool differsFromValue(double v) const { return value_ != v; }
    bool isAfterValue(double v) const { return value_ > v; }
    // Both sides in steps of 1e-8 day (about 0.864 ms), truncated toward zero, then compared.
    bool lessAtPrecision(const TDateTime& o) const { return lessAtPrecision(o.value_); }
    bool lessAtPrecision(double v) const;
    bool lessOrEqualAtPrecision(const TDateTime& o) const { return lessOrEqualAtPrecision(o.value_); }
    bool lessOrEqualAtPrecision(double v) const;
    bool equalAtPrecision(const TDateTime& o) const { return equalAtPrecision(o.value_); }
    bool equalAtPrecision(double v) const;
    bool greaterAtPrecision(const TDateTime& o) const { return greaterAtPrecision(o.value_); }
    bool greaterAtPrecision(double v) const;
    bool greaterOrEqualAtPrecision(const TDateTime& o) const { return greaterOrEqualAtPrecision(o.value_); }
    bool greaterOrEqualAtPrecision(double v) const;
    // Within 0.1 ms of each other.
    bool sameTime(const TDateTime& other) const;
    // 1 when this is later by 0.9 ms or more, -1 when earlier by more than 0.9 ms, else 0.
    int compareTolerant(const TDateTime& other) const;
    // unit 0: |year difference|; 1-6 (month ... millisecond): |difference of that field| when every
    // larger field is equal, else -1; -1 for other units.
    int32_t unitDifference(const TDateTime& other, int unit) const;

    // Runs of y, m, d, h, n (minute), s, z give numbers with at least as many digits as the run is long
    // ("yy" is the year mod 100); any other character is copied once per run. An empty pattern gives
    // "Y-mm-dd hh:nn:ss" with the year unpadded.
    std::string format(const std::string& pattern) const;
    // format(pattern) written over out, whose buffer is reused: no allocation once it has held a text as
    // long (a signal's time, written again for every copy of the signal).
    void formatTo(std::string& out, std::string_view pattern) const;
    // format(pattern), or format("yyyy-mm-dd hh:nn:ss") for an empty pattern.
    std::string dateTimeString(const std::string& pattern = std::string()) const;
    // format("yyyy-mm-dd hh:nn:ss.zzz").
    std::string dateTimeStringMs() const;
    // By the user's locale patterns: 0 short date + time, 1 the same with milliseconds, 2 short date,
    // 3 time, 4 time with milliseconds; "" for other kinds.
    std::string toString(int kind) const;
    // toString(kind) written over out, whose buffer is reused (a list row's time, written again for every
    // row its record shows).
    void toStringInto(std::string& out, int kind) const;

    // Clock and time zones.
    // The current local time / UTC, millisecond resolution. Throws std::runtime_error when the clock's
    // seconds cannot be broken down.
    static TDateTime now();
    static TDateTime nowUtc();
    // nowUtc() - value > days.
    bool isOlderThanUtcNow(double days) const;
    // This UTC value as local time; 0 before 1970 or after 3000-12-31 23:59:59 UTC.
    TDateTime utcToLocal() const;
    // This local value as UTC by the time-zone rules (a repeated wall-clock hour counts as standard time).
    TDateTime localToUtc() const;
    // As localToUtc(), but inside the hour that repeats when daylight saving time ends, mode 1 picks the
    // later of the two instants and any other mode the earlier.
    TDateTime localToUtc(int mode) const;
    // This local value lies in the hour before daylight saving time ends (the hour that occurs twice).
    bool isInRepeatedHour() const;
    // The current offset of local time from UTC.
    static void utcOffset(int32_t& hours, int32_t& minutes);
    // "+0100", "+0530", "-0500", "-0330".
    static std::string utcOffsetText();
    // Sets the value from an ISO 8601 text; leaves it unchanged (and returns false) when the text is none.
    bool fromIso8601(const std::string& text);
    static TDateTime fromUnixSeconds(int64_t seconds);
    // Whole milliseconds.
    static TDateTime fromUnixMicroseconds(uint64_t microseconds);
    // (value - 25569) * 86400, truncated toward zero.
    int64_t toUnixSeconds() const;
    // Whole seconds since 1970 through the calendar (milliseconds dropped); empty outside 1400-9999.
    std::optional<int64_t> toUnixSecondsChecked() const;
    // 64-bit NTP time stamp (seconds since 1900 in the upper half, binary fraction in the lower half).
    static TDateTime fromNtp(uint64_t timestamp);
    // Broken down as UTC or local time. Leaves the value unchanged and returns false when the seconds
    // lie outside 1970 to 3000-12-31 23:59:59 UTC.
    bool assignTimeT(const time_t& seconds, bool utc);

private:
    void invalidate() { valid_ = false; }
    void decode() const;
    void ensureDecoded() const
    {
        if (!valid_) {
            decode();
        }
    }
    double truncatedAtPrecision(double v) const;

    // The decoded calendar fields, valid while valid_ is set. Decoding is a read, so they are mutable.
    mutable bool valid_ = false;
    uint64_t precision_ = 100000000;
    mutable int32_t daysInMonth_[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    mutable int32_t year_ = 0;
    mutable int32_t month_ = 0;
    mutable int32_t day_ = 0;
    mutable int32_t hour_ = 0;
    mutable int32_t minute_ = 0;
    mutable int32_t second_ = 0;
    mutable int32_t millisecond_ = 0;
    mutable int32_t dayOfYear_ = 0;
    mutable int32_t dayOfWeek_ = 0;
    mutable int32_t dayNumber_ = 0;
    double value_ = 0.0;
};

// Milliseconds since 1970-01-01 00:00 UTC of a day count: the whole days times 86400000 plus the day's
// fraction in milliseconds rounded to the nearest whole one, less the 2209161600000 ms from 1899-12-30.
int64_t dateTimeToUnixMs(double dayCount);
// The day count of milliseconds since 1970-01-01 00:00 UTC: (ms + 2209161600000) / 86400000.
double unixMsToDateTime(int64_t milliseconds);
// The time (whole seconds of the milliseconds) broken down as UTC and formatted by strftime with the
// pattern, at most 80 characters; "" when it cannot be broken down or does not fit.
std::string formatUnixMsUtc(int64_t milliseconds, const std::string& pattern);

// True for "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss" and "yyyy-mm-dd hh:nn:ss.zzz" with fields in range
// (year 1400-9999, day 0-31: the calendar check comes when the text is read).
bool isDateTimeText(const std::string& text);
// The pattern with its first "ss" replaced by "ss.zzz".
std::string withMilliseconds(const std::string& pattern);

// Items of the user's locale, with the numbers of the Windows locale items they stand for.
enum LocaleItem : uint32_t {
    LOCALE_ITEM_SHORT_DATE = 0x1F,  // short date pattern
    LOCALE_ITEM_AM = 0x28,  // AM designator
    LOCALE_ITEM_PM = 0x29,  // PM designator
    LOCALE_ITEM_TIME_FORMAT = 0x1003  // time pattern
};
// One item of the user's locale (UTF-8, patterns in the letters toString reads); "----" when the item
// cannot be read, "" without a locale.
std::string localeInfo(uint32_t item);

// True for YYYY-MM-DDThh:mm:ss[.fff|.ffffff]Z and YYYY-MM-DDThh:mm:ss with fields in range.
bool isIso8601(const std::string& text);
// Reads a '+' at position 11 (as from a URL query) as a blank; true, with the text stored in out, when the
// result is in the program's layout.
bool normaliseDateTimeText(const std::string& text, std::string& out);

namespace details {
// toString's formatting with an explicit pattern and designators.
std::string formatWithLocalePattern(const TDateTime& value, const std::string& pattern, const std::string& am,
                                    const std::string& pm);
// The same written over out.
void formatWithLocalePatternInto(std::string& out, const TDateTime& value, const std::string& pattern,
                                 const std::string& am, const std::string& pm);
}  // namespace details

}  // namespace kova
