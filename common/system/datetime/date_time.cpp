/*
 * Represents a moment as a double, whole days plus a fraction for the time of day, and works out
 * calendar fields only when they are asked for. The civil helpers convert dates, text and Unix
 * milliseconds into that value. Setters and arithmetic change value_ and call invalidate; field
 * getters and formatting call ensureDecoded first, and decode fills the fields together. Code that
 * changes value_ without invalidating would leave old fields in use. Most comparisons work on the
 * double itself, while unitDifference compares decoded fields.
 */
#include "common/system/datetime/date_time.h"

#include "common/system/datetime/date_time_civil.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace kova {

namespace civil {

// Gives the day count on the scale of TDateTime's value: days from 1970 shifted by kUnixEpochDay,
// which decode subtracts again. Years outside 1400 to 9999 and days the month lacks, such as 31
// April, give nothing.
std::optional<int64_t> dayCountOfDate(int64_t year, int64_t month, int64_t day)
{
    // The month has to be checked before daysInMonthOf is asked about it and before it is narrowed
    // to int.
    if (year < 1400 || year > 9999 || month < 1 || month > 12) {
        return std::nullopt;
    }
    if (day < 1 || day > daysInMonthOf(year, static_cast<int>(month))) {
        return std::nullopt;
    }
    return daysFromCivil(year, static_cast<int>(month), static_cast<int>(day)) + kUnixEpochDay;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads one or more digits at pos into out (capped so that long runs cannot overflow).
bool readNumber(std::string_view text, size_t& pos, int64_t& out)
{
    const size_t start = pos;
    int64_t n = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        // Past the cap further digits are still consumed but no longer change the number, so pos
        // ends behind the whole run.
        if (n < 1000000000000LL) {
            n = n * 10 + (text[pos] - '0');
        }
        ++pos;
    }
    out = n;
    return pos > start;
}

// Moves pos only on a match, so a failed call leaves the position where it was.
bool expect(std::string_view text, size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c) {
        return false;
    }
    ++pos;
    return true;
}

}  // namespace

// Accepts a date alone or a date with time and an optional fraction, and the whole text must be
// used up. Digit counts are free, so 2024-3-5 reads like 2024-03-05.
std::optional<double> readDateTimeText(std::string_view text, char dateTimeSeparator)
{
    size_t pos = 0;
    int64_t year = 0, month = 0, day = 0;
    if (!readNumber(text, pos, year) || !expect(text, pos, '-') || !readNumber(text, pos, month) ||
        !expect(text, pos, '-') || !readNumber(text, pos, day)) {
        return std::nullopt;
    }
    int64_t millisecondOfDay = 0;
    if (pos < text.size()) {
        int64_t hour = 0, minute = 0, second = 0;
        if (!expect(text, pos, dateTimeSeparator) || !readNumber(text, pos, hour) || !expect(text, pos, ':') ||
            !readNumber(text, pos, minute) || !expect(text, pos, ':') || !readNumber(text, pos, second)) {
            return std::nullopt;
        }
        int64_t fraction = 0;
        if (pos < text.size()) {
            if (!expect(text, pos, '.')) {
                return std::nullopt;
            }
            // The fraction as a decimal fraction of a second, cut to whole milliseconds.
            const size_t start = pos;
            int digits = 0;
            while (pos < text.size() && isDigit(text[pos])) {
                if (digits < 3) {
                    fraction = fraction * 10 + (text[pos] - '0');
                    ++digits;
                }
                ++pos;
            }
            // Refuses a point without digits and anything left after the fraction.
            if (pos == start || pos != text.size()) {
                return std::nullopt;
            }
            // Scales short fractions up: ".5" is read as 5 with one digit and becomes 500, while
            // ".1239" was already cut to 123.
            for (; digits < 3; ++digits) {
                fraction *= 10;
            }
        }
        millisecondOfDay = ((hour * 60 + minute) * 60 + second) * 1000 + fraction;
    }
    const std::optional<int64_t> days = dayCountOfDate(year, month, day);
    if (!days) {
        return std::nullopt;
    }
    return composeValue(*days, millisecondOfDay);
}

// Keeps to the same years as dayCountOfDate and gives nothing outside them.
std::optional<double> valueOfUnixMilliseconds(int64_t unixMilliseconds)
{
    int64_t days = unixMilliseconds / kMillisecondsPerDay;
    int64_t ms = unixMilliseconds % kMillisecondsPerDay;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 gives day 0 and -1
    // ms, corrected to day -1 and 86399999 ms.
    if (ms < 0) {
        ms += kMillisecondsPerDay;
        --days;
    }
    const CivilDate date = civilFromDays(days);
    if (date.year < 1400 || date.year > 9999) {
        return std::nullopt;
    }
    return composeValue(days + kUnixEpochDay, ms);
}

// Appends at least minDigits digits. The sign is not counted, so -5 with two digits becomes "-05",
// and longer numbers are not cut.
void appendPaddedNumber(std::string& out, int64_t n, size_t minDigits)
{
    char buffer[24];
    size_t len = 0;
    const bool negative = n < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
    // counterpart does not fit the signed type.
    uint64_t u = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    // Digits come out lowest first and are appended in reverse below. The do loop gives zero its
    // single "0", and 24 characters hold the 20 digits a uint64_t can have.
    do {
        buffer[len++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) {
        out.push_back('-');
    }
    for (size_t i = len; i < minDigits; ++i) {
        out.push_back('0');
    }
    while (len > 0) {
        out.push_back(buffer[--len]);
    }
}

}  // namespace civil

namespace {

// Upper limit on the runs formatTo handles; what follows the 64th run of a pattern is dropped.
constexpr int kMaxPatternRuns = 64;

}  // namespace

TDateTime::TDateTime() = default;

TDateTime::TDateTime(double value) : value_(value)
{
}

TDateTime::TDateTime(const TDateTime& other)
{
    *this = other;
}

TDateTime& TDateTime::operator=(const TDateTime& other)
{
    if (this == &other) {
        return *this;
    }
    value_ = other.value_;
    // The decoded fields come along only when they describe the value.
    valid_ = other.valid_;
    // When the source is not decoded, the old fields stay behind here, but valid_ is then false
    // and they are recomputed before use.
    if (other.valid_) {
        std::copy(std::begin(other.daysInMonth_), std::end(other.daysInMonth_), std::begin(daysInMonth_));
        year_ = other.year_;
        month_ = other.month_;
        day_ = other.day_;
        hour_ = other.hour_;
        minute_ = other.minute_;
        second_ = other.second_;
        millisecond_ = other.millisecond_;
        dayOfYear_ = other.dayOfYear_;
        dayOfWeek_ = other.dayOfWeek_;
        dayNumber_ = other.dayNumber_;
    }
    return *this;
}

void TDateTime::setValue(double value)
{
    value_ = value;
    invalidate();
}

void TDateTime::setDays(int32_t days)
{
    value_ = days;
    invalidate();
}

// Fills the cached fields from value_. It is const and still writes, so two threads must not run
// it on one object at the same time.
void TDateTime::decode() const
{
    // The day count truncated toward zero; values beyond the 32-bit range (or NaN) are clamped rather
    // than converted with undefined behaviour.
    double truncated = std::trunc(value_);
    // The negated comparison is true for NaN as well, which therefore ends at the minimum.
    if (!(truncated >= std::numeric_limits<int32_t>::min())) {
        truncated = std::numeric_limits<int32_t>::min();
    }
    if (truncated > std::numeric_limits<int32_t>::max()) {
        truncated = std::numeric_limits<int32_t>::max();
    }
    dayNumber_ = static_cast<int32_t>(truncated);

    // The subtraction is done in 64 bits, since the clamped minimum leaves no room below it in 32.
    const civil::CivilDate date = civil::civilFromDays(int64_t{dayNumber_} - civil::kUnixEpochDay);
    year_ = static_cast<int32_t>(date.year);
    month_ = date.month;
    day_ = date.day;
    // February is the one entry that depends on the year, so it is set again on each decode before
    // daysInMonth or firstOfNextMonth reads it.
    daysInMonth_[2] = civil::isLeapYear(date.year) ? 29 : 28;
    // Days since 1 January plus one, so 1 January is 1 and 1 February is 32.
    dayOfYear_ = static_cast<int32_t>(civil::daysFromCivil(date.year, date.month, date.day) -
                                      civil::daysFromCivil(date.year, 1, 1) + 1);

    int32_t r = dayNumber_ % 7;
    // The remainder takes the sign of the day count: day -1 gives -1, shifted to 6, which dayName
    // shows as Fri. A remainder of 0 becomes 7, Sat, so the range is 1 to 7.
    if (dayNumber_ < 0) {
        r += 7;
    }
    dayOfWeek_ = r == 0 ? 7 : r;

    // The time of day of the day the truncated count names, to the nearest millisecond (halves away from
    // zero). A fraction that rounds up to a whole day gives hour 24 of the same day.
    const double fraction = std::fabs(value_ - static_cast<double>(dayNumber_));
    const double scaled = std::round(fraction * static_cast<double>(civil::kMillisecondsPerDay));
    // A clamped or NaN value can leave a huge or non-finite distance; converting that to an
    // integer would be undefined, so the time becomes 0.
    const int64_t t = std::isfinite(scaled) && scaled < 1e15 ? static_cast<int64_t>(scaled) : 0;
    hour_ = static_cast<int32_t>(t / 3600000);
    minute_ = static_cast<int32_t>((t % 3600000) / 60000);
    second_ = static_cast<int32_t>((t % 60000) / 1000);
    millisecond_ = static_cast<int32_t>(t % 1000);
    valid_ = true;
}

void TDateTime::encodeDateTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                               uint16_t second, uint16_t millisecond)
{
    // The fields are read as the text "%04d-%02d-%02d %02d:%02d:%02d.%03d" would be: the millisecond is a
    // decimal fraction of the second.
    int64_t fraction = millisecond;
    // A millisecond of 1234 stands for ".1234": scale becomes 10 and the fraction 123. For 65535
    // scale is 100 and the fraction 655.
    if (millisecond >= 1000) {
        int64_t scale = 1;
        for (int64_t m = millisecond; m >= 1000; m /= 10) {
            scale *= 10;
        }
        fraction = millisecond / scale;
    }
    const std::optional<int64_t> days = civil::dayCountOfDate(year, month, day);
    // An impossible date sets the value to 0 and discards the time fields with it.
    if (!days) {
        setValue(0);
        return;
    }
    const int64_t ms = ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + fraction;
    setValue(civil::composeValue(*days, ms));
}

// Sets a whole day count with no time of day; an impossible date gives 0.
void TDateTime::encodeDate(uint16_t year, uint16_t month, uint16_t day)
{
    // The layout demands four year digits and two month and day digits.
    const bool inLayout = year >= 1000 && month < 100 && day < 100;
    const std::optional<int64_t> days = inLayout ? civil::dayCountOfDate(year, month, day) : std::nullopt;
    setValue(days ? static_cast<double>(*days) : 0.0);
}

void TDateTime::encodeTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t millisecond)
{
    // Each field must lie in its normal range, otherwise the value is 0, which is also what
    // midnight gives.
    if (hour >= 24 || minute >= 60 || second >= 60 || millisecond >= 1000) {
        setValue(0);
        return;
    }
    setValue(civil::composeValue(0, ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond));
}

int32_t TDateTime::year() const
{
    ensureDecoded();
    return year_;
}

int32_t TDateTime::month() const
{
    ensureDecoded();
    return month_;
}

int32_t TDateTime::day() const
{
    ensureDecoded();
    return day_;
}

int32_t TDateTime::hour() const
{
    ensureDecoded();
    return hour_;
}

int32_t TDateTime::minute() const
{
    ensureDecoded();
    return minute_;
}

int32_t TDateTime::second() const
{
    ensureDecoded();
    return second_;
}

int32_t TDateTime::millisecond() const
{
    ensureDecoded();
    return millisecond_;
}

int32_t TDateTime::dayOfYear() const
{
    ensureDecoded();
    return dayOfYear_;
}

void TDateTime::decodeDate(uint16_t& year, uint16_t& month, uint16_t& day) const
{
    ensureDecoded();
    year = static_cast<uint16_t>(year_);
    month = static_cast<uint16_t>(month_);
    day = static_cast<uint16_t>(day_);
}

void TDateTime::decodeTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& millisecond) const
{
    ensureDecoded();
    hour = static_cast<uint16_t>(hour_);
    minute = static_cast<uint16_t>(minute_);
    second = static_cast<uint16_t>(second_);
    millisecond = static_cast<uint16_t>(millisecond_);
}

void TDateTime::decodeDateTime(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour, uint16_t& minute,
                               uint16_t& second, uint16_t& millisecond) const
{
    decodeDate(year, month, day);
    decodeTime(hour, minute, second, millisecond);
}

int32_t TDateTime::dayOfWeek() const
{
    ensureDecoded();
    return dayOfWeek_;
}

int32_t TDateTime::daysInMonth() const
{
    ensureDecoded();
    // The table is indexed by the month number itself, from 1 to 12, without a shift.
    return daysInMonth_[month_];
}

bool TDateTime::isLeapYear() const
{
    ensureDecoded();
    return civil::isLeapYear(year_);
}

std::string TDateTime::monthName() const
{
    static const char* const kNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int32_t m = month();
    return m >= 1 && m <= 12 ? kNames[m - 1] : std::string();
}

std::string TDateTime::dayName() const
{
    static const char* const kNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const int32_t d = dayOfWeek();
    return d >= 1 && d <= 7 ? kNames[d - 1] : std::string();
}

TDateTime& TDateTime::operator+=(double days)
{
    value_ += days;
    invalidate();
    return *this;
}

// The result is a span held in a TDateTime: its value is the number of days between the two,
// whichever is later.
TDateTime TDateTime::absDiff(const TDateTime& other) const
{
    return absDiff(other.value_);
}

TDateTime TDateTime::absDiff(double other) const
{
    return TDateTime(std::fabs(value_ - other));
}

void TDateTime::incDays(uint32_t n)
{
    *this += static_cast<double>(n);
}

// Dividing by a double keeps the fraction; 6 hours add 0.25 day.
void TDateTime::incHours(uint32_t n)
{
    *this += n / 24.0;
}

void TDateTime::incMinutes(uint32_t n)
{
    *this += n / 1440.0;
}

void TDateTime::incSeconds(uint32_t n)
{
    *this += n / 86400.0;
}

void TDateTime::incMilliseconds(uint32_t n)
{
    *this += n / 86400000.0;
}

// Converted to double before the sign is changed, because negating the unsigned n would wrap
// around.
void TDateTime::decDays(uint32_t n)
{
    *this += -static_cast<double>(n);
}

void TDateTime::decHours(uint32_t n)
{
    *this += -(n / 24.0);
}

void TDateTime::decMinutes(uint32_t n)
{
    *this += -(n / 1440.0);
}

void TDateTime::decSeconds(uint32_t n)
{
    *this += -(n / 86400.0);
}

void TDateTime::decMilliseconds(uint32_t n)
{
    *this += -(n / 86400000.0);
}

// Leaves this object unchanged, and a negative n goes back in time.
TDateTime TDateTime::plusMilliseconds(int32_t n) const
{
    return TDateTime(value_ + n / 86400000.0);
}

TDateTime TDateTime::plusMinutes(int32_t n) const
{
    return TDateTime(value_ + n / 1440.0);
}

// Rounds down, not toward zero: 2.75 gives 2 and -1.25 gives -2, where decode names day -1.
TDateTime TDateTime::dateOf() const
{
    return TDateTime(std::floor(value_));
}

// The remainder keeps the sign of the value: 2.75 gives 0.75 and -1.25 gives -0.25.
TDateTime TDateTime::timeOf() const
{
    return TDateTime(std::fmod(value_, 1.0));
}

TDateTime TDateTime::firstOfNextMonth() const
{
    ensureDecoded();
    // The time of day is kept. From 15 March it adds 31 - 15 + 1 = 17 days and lands on 1 April.
    return TDateTime(value_ + (daysInMonth_[month_] - day_ + 1));
}

TDateTime TDateTime::inPreviousMonth() const
{
    ensureDecoded();
    // Going back day + 1 days reaches the last day but one of the previous month: from 15 March,
    // 16 days back is 27 February in a common year.
    return TDateTime(value_ - (day_ + 1));
}

namespace {

// |a - b| in whole microseconds. The day counts are binary fractions, so a difference of exactly one hour
// comes out a hair short; rounding to microseconds first lets the callers truncate to their unit.
int64_t microsecondsApart(double a, double b)
{
    // A day has 86,400,000,000 microseconds. Two times 90 minutes apart give 5,400,000,000, which
    // hoursBetween truncates to 1 and minutesBetween divides to 90.
    const double microseconds = std::round(std::fabs(a - b) * 86400000000.0);
    if (std::isnan(microseconds)) {
        return 0;
    }
    // The limit lies just under 2^63, so the conversion cannot overflow; larger distances
    // saturate.
    return microseconds < 9.2e18 ? static_cast<int64_t>(microseconds) : std::numeric_limits<int64_t>::max();
}

}  // namespace

int64_t TDateTime::millisecondsBetween(const TDateTime& other) const
{
    return microsecondsApart(value_, other.value_) / 1000;
}

int64_t TDateTime::secondsBetween(const TDateTime& other) const
{
    return microsecondsApart(value_, other.value_) / 1000000;
}

int64_t TDateTime::minutesBetween(const TDateTime& other) const
{
    return microsecondsApart(value_, other.value_) / 60000000;
}

int64_t TDateTime::hoursBetween(const TDateTime& other) const
{
    return microsecondsApart(value_, other.value_) / 3600000000LL;
}

// The distance must be strictly greater: exactly days apart is not older, and a later time that
// lies before this one counts as negative.
bool TDateTime::isOlderThan(const TDateTime& later, double days) const
{
    return later.value_ - value_ > days;
}

// Scales by precision_ and drops the rest, so values in the same step compare equal. If precision_
// were 1000, 1.2345 and 1.2349 would both give 1234. NaN stays NaN, which makes the five
// comparisons below false.
double TDateTime::truncatedAtPrecision(double v) const
{
    const double product = v * static_cast<double>(precision_);
    // From 2^52 on every double is a whole number already.
    return std::fabs(product) >= 4503599627370496.0 ? product : std::trunc(product);
}

bool TDateTime::lessAtPrecision(double v) const
{
    return truncatedAtPrecision(value_) < truncatedAtPrecision(v);
}

bool TDateTime::lessOrEqualAtPrecision(double v) const
{
    return truncatedAtPrecision(value_) <= truncatedAtPrecision(v);
}

bool TDateTime::equalAtPrecision(double v) const
{
    return truncatedAtPrecision(value_) == truncatedAtPrecision(v);
}

bool TDateTime::greaterAtPrecision(double v) const
{
    return truncatedAtPrecision(value_) > truncatedAtPrecision(v);
}

bool TDateTime::greaterOrEqualAtPrecision(double v) const
{
    return truncatedAtPrecision(value_) >= truncatedAtPrecision(v);
}

bool TDateTime::sameTime(const TDateTime& other) const
{
    // The limit is in days and comes to 0.1 milliseconds (1.1574e-9 times 86400 seconds).
    return std::fabs(value_ - other.value_) < 1.1574074074074074e-9;
}

// Returns 1 when this time is later, -1 when it is earlier and 0 within about 0.9 milliseconds.
// Nearness does not carry over: times at 0, 0.6 and 1.2 ms match pairwise as neighbours, yet the
// first and last differ, so this is no ordering for a sort.
int TDateTime::compareTolerant(const TDateTime& other) const
{
    const double d = other.value_ - value_;
    if (d <= -1.0416666666666667e-8) {
        return 1;
    }
    if (d > 1.0416666666666667e-8) {
        return -1;
    }
    return 0;
}

// Compares one decoded field, from 0 for the year to 6 for the millisecond, and only when the
// larger fields agree. With unit 4 on the same day, 10:15 and 10:40 give 25, but 10:55 and 11:05
// give -1 because the hours differ.
int32_t TDateTime::unitDifference(const TDateTime& other, int unit) const
{
    if (unit < 0 || unit > 6) {
        return -1;
    }
    ensureDecoded();
    other.ensureDecoded();
    const int32_t mine[7] = {year_, month_, day_, hour_, minute_, second_, millisecond_};
    const int32_t theirs[7] = {other.year_,   other.month_,  other.day_,        other.hour_,
                               other.minute_, other.second_, other.millisecond_};
    for (int i = 0; i < unit; ++i) {
        if (mine[i] != theirs[i]) {
            return -1;
        }
    }
    return std::abs(mine[unit] - theirs[unit]);
}

std::string TDateTime::format(const std::string& pattern) const
{
    std::string out;
    if (!pattern.empty()) {
        out.reserve(pattern.size() + 8);
    }
    formatTo(out, pattern);
    return out;
}

// Replaces the content of out. The pattern must not be a view into out, which is cleared before
// the pattern is read.
void TDateTime::formatTo(std::string& out, std::string_view pattern) const
{
    ensureDecoded();
    out.clear();
    const size_t patternSize = pattern.size();
    if (patternSize == 0) {
        civil::appendPaddedNumber(out, year_, 1);
        out.push_back('-');
        civil::appendPaddedNumber(out, month_, 2);
        out.push_back('-');
        civil::appendPaddedNumber(out, day_, 2);
        out.push_back(' ');
        civil::appendPaddedNumber(out, hour_, 2);
        out.push_back(':');
        civil::appendPaddedNumber(out, minute_, 2);
        out.push_back(':');
        civil::appendPaddedNumber(out, second_, 2);
        return;
    }
    size_t pos = 0;
    for (int run = 0; run < kMaxPatternRuns && pos < patternSize; ++run) {
        const char c = pattern[pos];
        size_t k = 1;
        // A run of one repeated character is a single item, and its length is the minimum number
        // of digits. For 5 March 2024, "d/m/yy" gives "5/3/24" and "dd" gives "05".
        while (pos + k < patternSize && pattern[pos + k] == c) {
            ++k;
        }
        pos += k;
        switch (c) {
        case 'y':
            // Exactly two letters give the year within its century, so 2007 becomes "07"; other
            // lengths print the full year.
            civil::appendPaddedNumber(out, k == 2 ? year_ % 100 : year_, k);
            break;
        case 'm':
            civil::appendPaddedNumber(out, month_, k);
            break;
        case 'd':
            civil::appendPaddedNumber(out, day_, k);
            break;
        case 'h':
            civil::appendPaddedNumber(out, hour_, k);
            break;
        // Minutes use n because m is taken by the month.
        case 'n':
            civil::appendPaddedNumber(out, minute_, k);
            break;
        case 's':
            civil::appendPaddedNumber(out, second_, k);
            break;
        case 'z':
            civil::appendPaddedNumber(out, millisecond_, k);
            break;
        default:
            // Other characters are copied, once per run: "--" puts out a single "-". Capital
            // letters land here too, so the T in "yyyy-mm-ddThh" is printed as it is.
            out.push_back(c);
            break;
        }
    }
}

std::string TDateTime::dateTimeString(const std::string& pattern) const
{
    // Differs from the empty pattern in formatTo only in padding the year to four digits, so year
    // 987 appears as "0987".
    return format(pattern.empty() ? std::string("yyyy-mm-dd hh:nn:ss") : pattern);
}

std::string TDateTime::dateTimeStringMs() const
{
    return format("yyyy-mm-dd hh:nn:ss.zzz");
}

// Accepts three fixed layouts, told apart by length: 10 characters for a date, 19 with the time
// and 23 with milliseconds. Unlike readDateTimeText it insists on leading zeros and a blank before
// the time.
bool isDateTimeText(const std::string& text)
{
    const size_t n = text.size();
    if (n != 10 && n != 19 && n != 23) {
        return false;
    }
    // Does no bounds check of its own; the length test above and the early returns at 10 and 19
    // keep each index inside the text.
    auto digits = [&](size_t from, size_t count, int& value) {
        value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0;
    if (!digits(0, 4, year) || text[4] != '-' || !digits(5, 2, month) || text[7] != '-' || !digits(8, 2, day)) {
        return false;
    }
    if (year < 1400 || year > 9999 || month < 1 || month > 12 || day > 31) {
        return false;
    }
    if (n == 10) {
        return true;
    }
    int hour = 0, minute = 0, second = 0;
    if (text[10] != ' ' || !digits(11, 2, hour) || text[13] != ':' || !digits(14, 2, minute) || text[16] != ':' ||
        !digits(17, 2, second)) {
        return false;
    }
    if (hour >= 24 || minute >= 60 || second >= 60) {
        return false;
    }
    if (n == 19) {
        return true;
    }
    int millisecond = 0;
    return text[19] == '.' && digits(20, 3, millisecond);
}

std::string withMilliseconds(const std::string& pattern)
{
    std::string out = pattern;
    // Only the first "ss" is extended, so "hh:nn:ss" becomes "hh:nn:ss.zzz"; a pattern without
    // "ss" comes back unchanged.
    const size_t pos = out.find("ss");
    if (pos != std::string::npos) {
        out.replace(pos, 2, "ss.zzz");
    }
    return out;
}

}  // namespace kova
