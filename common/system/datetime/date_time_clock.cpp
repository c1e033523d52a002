// The parts of kova::TDateTime that depend on the outside world: the clock, the time-zone rules (the C
// runtime's for UTC to local, ICU's for local to UTC and daylight saving), and the reading of texts.
#include "common/system/datetime/date_time.h"

#include "common/system/datetime/date_time_civil.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace kova {

namespace {

// The C runtime's conversions this code relies on cover 1970-01-01 to 3000-12-31 23:59:59 UTC.
constexpr int64_t kLastConvertibleSecond = 32535215999;

// Fields come back in std::tm's own terms, years from 1900 and months from 0, which valueOfFields
// undoes. Seconds before 1970 or past the limit give an empty result, so callers must test it
// before reading a field.
std::optional<std::tm> breakDown(int64_t seconds, bool utc)
{
    if (seconds < 0 || seconds > kLastConvertibleSecond) {
        return std::nullopt;
    }
    const time_t t = static_cast<time_t>(seconds);
    std::tm fields{};
    // The _r variants write into the local struct instead of the C library's shared buffer, so
    // calls from several threads cannot overwrite one another. A null return means the conversion
    // failed.
    if (!(utc ? gmtime_r(&t, &fields) : localtime_r(&t, &fields))) {
        return std::nullopt;
    }
    return fields;
}

// Milliseconds come in separately because std::tm has no place for them. The time of day is summed
// into one count before composing, so a tm_sec of 60 (a leap second) simply runs on into the next
// minute.
std::optional<double> valueOfFields(const std::tm& fields, int64_t millisecond)
{
    const std::optional<int64_t> days =
        civil::dayCountOfDate(int64_t{fields.tm_year} + 1900, fields.tm_mon + 1, fields.tm_mday);
    if (!days) {
        return std::nullopt;
    }
    const int64_t ms = ((int64_t{fields.tm_hour} * 60 + fields.tm_min) * 60 + fields.tm_sec) * 1000 + millisecond;
    return civil::composeValue(*days, ms);
}

TDateTime readClock(bool utc)
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const int64_t micro = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
    int64_t seconds = micro / 1000000;
    int64_t micros = micro % 1000000;
    // Division truncates toward zero, so a clock before 1970 leaves a negative remainder.
    // Borrowing a second turns -1 microsecond into second -1 plus 999999, which both branches
    // below then refuse; without it the time would pass as second 0.
    if (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    std::optional<double> value;
    if (utc) {
        // UTC's fields composed again are the seconds' own day count and time of day: reckoned directly,
        // without the C runtime's conversion and the time-zone lock it takes (each picture with a GPS
        // position reads the clock).
        if (seconds >= 0 && seconds <= kLastConvertibleSecond) {
            value = civil::valueOfUnixMilliseconds(seconds * 1000 + micros / 1000);
        }
    } else {
        const std::optional<std::tm> fields = breakDown(seconds, false);
        value = fields ? valueOfFields(*fields, micros / 1000) : std::nullopt;
    }
    if (!value) {
        throw std::runtime_error(utc ? "could not convert calendar time to UTC time"
                                     : "could not convert calendar time to local time");
    }
    return TDateTime(*value);
}

// Milliseconds since 1970 of a calendar given as ICU's milliseconds.
int64_t wholeMilliseconds(UDate instant)
{
    // Rounds down rather than toward zero, so instants before 1970 move the same way as later
    // ones: -0.5 becomes -1, where a plain cast would give 0.
    return static_cast<int64_t>(std::floor(instant));
}

// The instant (UTC, ICU milliseconds) of a local wall-clock value in the default time zone.
std::optional<UDate> localInstant(const TDateTime& local, UCalendarWallTimeOption repeated)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // Has to be set before getTime, which is where the wall-clock fields are resolved into an
    // instant and a repeated hour is settled one way or the other.
    calendar.setRepeatedWallTimeOption(repeated);
    // ICU counts months from 0, hence the -1. The calendar is lenient by default, so an hour() of
    // 24, which a fraction rounding up to a whole day gives, becomes midnight of the next day
    // instead of an error.
    calendar.set(local.year(), local.month() - 1, local.day(), local.hour(), local.minute(), local.second());
    // A new calendar starts at the current time and the call above leaves its milliseconds alone.
    // Without this line the result would carry the milliseconds of the moment of the call.
    calendar.set(UCAL_MILLISECOND, local.millisecond());
    const UDate instant = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return instant;
}

TDateTime utcOfLocal(const TDateTime& local, UCalendarWallTimeOption repeated)
{
    const std::optional<UDate> instant = localInstant(local, repeated);
    if (!instant) {
        return TDateTime();
    }
    // The UTC fields of the instant itself. (Reading the local fields of "instant minus the offset"
    // instead would be an hour off for the hours after each change of the clocks.)
    const std::optional<double> value = civil::valueOfUnixMilliseconds(wholeMilliseconds(*instant));
    return TDateTime(value.value_or(0.0));
}

// Reads exactly `count` digits at pos.
bool readDigits(const std::string& text, size_t& pos, size_t count, int64_t& out)
{
    // The length is checked first and pos and out are written last, so a failed read leaves both
    // as they were.
    if (pos + count > text.size()) {
        return false;
    }
    int64_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        n = n * 10 + (c - '0');
    }
    pos += count;
    out = n;
    return true;
}

}  // namespace

TDateTime TDateTime::now()
{
    return readClock(false);
}

TDateTime TDateTime::nowUtc()
{
    return readClock(true);
}

bool TDateTime::isOlderThanUtcNow(double days) const
{
    // Strictly greater, so a value exactly `days` old does not count. A value of 0, the mark for
    // no time, lies so far back that it exceeds ordinary limits. Throws when the clock cannot be
    // read, as nowUtc does.
    return nowUtc().value_ - value_ > days;
}

TDateTime TDateTime::utcToLocal() const
{
    const double truncated = std::trunc(value_);
    // Written as a negated "less than" so that NaN, for which every ordering comparison is false,
    // is turned away too. The bound also keeps the cast to an integer below within range.
    if (!(std::fabs(truncated) < 1e9)) {
        return TDateTime();
    }
    const int64_t dayCount = static_cast<int64_t>(truncated);
    // Rounding can give a full 86400000 ms when the fraction is a hair under one day. That is
    // harmless: m / 1000 then adds 86400 seconds and m % 1000 is 0, which is midnight of the next
    // day. Plain case: 25569.5 gives m = 43200000 and t = 43200, noon on 1970-01-01.
    const int64_t m = static_cast<int64_t>(std::round((value_ - truncated) * civil::kMillisecondsPerDay));
    const int64_t t = (dayCount - civil::kUnixEpochDay) * 86400 + m / 1000;
    const std::optional<std::tm> fields = breakDown(t, false);
    if (!fields) {
        return TDateTime();
    }
    return TDateTime(valueOfFields(*fields, m % 1000).value_or(0.0));
}

TDateTime TDateTime::localToUtc() const
{
    // ICU's default for a repeated wall-clock time is the later instant (standard time).
    return utcOfLocal(*this, UCAL_WALLTIME_LAST);
}

TDateTime TDateTime::localToUtc(int mode) const
{
    if (!isInRepeatedHour()) {
        return localToUtc();
    }
    // In a zone one hour ahead of UTC whose clocks go back from 03:00 to 02:00, a local 02:30 that
    // day is 01:30 UTC with mode 1 and 00:30 UTC with other modes.
    return utcOfLocal(*this, mode == 1 ? UCAL_WALLTIME_LAST : UCAL_WALLTIME_FIRST);
}

bool TDateTime::isInRepeatedHour() const
{
    // createDefault hands over a zone the caller owns, hence the unique_ptr. Transitions can be
    // asked of a BasicTimeZone but not of the plain TimeZone interface; a zone of another type is
    // reported as having no repeated hour.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const auto* rules = dynamic_cast<const icu::BasicTimeZone*>(zone.get());
    if (!rules) {
        return false;
    }
    // Every end of daylight saving time near this value's year: the wall clock (still in daylight time)
    // at the transition names its day and hour; the hour before it occurs twice.
    const int64_t yearStart = civil::daysFromCivil(year(), 1, 1);
    // The search window reaches a little beyond both ends of the year, because transitions are in
    // UTC while year() is local. Passing false below asks for transitions strictly after the
    // cursor, so moving the cursor to the one just found makes the loop advance.
    UDate cursor = static_cast<UDate>((yearStart - 2) * civil::kMillisecondsPerDay);
    const UDate end = static_cast<UDate>((yearStart + 368) * civil::kMillisecondsPerDay);
    icu::TimeZoneTransition transition;
    while (cursor < end && rules->getNextTransition(cursor, false, transition)) {
        cursor = transition.getTime();
        const icu::TimeZoneRule* from = transition.getFrom();
        const icu::TimeZoneRule* to = transition.getTo();
        // Keeps changes from daylight saving to standard time. The start of daylight saving and
        // changes between two standard offsets are passed over.
        if (!from || !to || from->getDSTSavings() <= 0 || to->getDSTSavings() != 0) {
            continue;
        }
        // Adds the offsets in force before the change. With a change at 01:00 UTC, a raw offset of
        // one hour and one hour of saving, the wall clock reads 03:00, transitionHour is 3, and
        // local times from 02:00 to 02:59 match.
        const int64_t wall = wholeMilliseconds(cursor) + from->getRawOffset() + from->getDSTSavings();
        int64_t wallDay = wall / civil::kMillisecondsPerDay;
        int64_t wallMs = wall % civil::kMillisecondsPerDay;
        // For dates before 1970 the division truncates toward zero, so a negative remainder is
        // moved into the previous day: -1 ms becomes day -1 at 86399999 ms.
        if (wallMs < 0) {
            wallMs += civil::kMillisecondsPerDay;
            --wallDay;
        }
        const civil::CivilDate date = civil::civilFromDays(wallDay);
        const int64_t transitionHour = wallMs / 3600000;
        if (date.year == year() && date.month == month() && date.day == day() && hour() == transitionHour - 1) {
            return true;
        }
    }
    return false;
}

void TDateTime::utcOffset(int32_t& hours, int32_t& minutes)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(status);
    int32_t offset = 0;
    if (U_SUCCESS(status)) {
        offset = calendar.get(UCAL_ZONE_OFFSET, status);
        // UCAL_ZONE_OFFSET leaves daylight saving out, so the saving is added while it is in
        // force.
        if (calendar.inDaylightTime(status)) {
            offset += calendar.get(UCAL_DST_OFFSET, status);
        }
    }
    // ICU calls do nothing once status holds an error, so one check here covers the reads above. A
    // failure is reported as an offset of zero, which looks the same as UTC.
    if (U_FAILURE(status)) {
        offset = 0;
    }
    // Division and remainder both truncate toward zero, so the two parts share the offset's sign:
    // -12600000 ms gives -3 and -30, and -1800000 ms gives 0 and -30.
    hours = offset / 3600000;
    minutes = (offset % 3600000) / 60000;
}

std::string TDateTime::utcOffsetText()
{
    int32_t hours = 0, minutes = 0;
    utcOffset(hours, minutes);
    // Both parts are tested because an offset of minus half an hour has hours == 0 and shows its
    // sign in the minutes alone.
    std::string text(1, hours < 0 || minutes < 0 ? '-' : '+');
    const int32_t h = std::abs(hours), m = std::abs(minutes);
    if (h >= 100) {
        text += std::to_string(h);
    } else {
        text.push_back(static_cast<char>('0' + h / 10));
        text.push_back(static_cast<char>('0' + h % 10));
    }
    text.push_back(static_cast<char>('0' + m / 10));
    text.push_back(static_cast<char>('0' + m % 10));
    return text;
}

TDateTime::TDateTime(const std::string& text)
{
    if (isDateTimeText(text)) {
        value_ = civil::readDateTimeText(text).value_or(0.0);
    }
    // Zero here means the layout did not match, the date does not exist, or the text really names
    // day 0. Trying ISO 8601 is harmless in the last case, since a text in the program's layout
    // has no 'T' and fromIso8601 then leaves the value alone.
    if (value_ == 0.0) {
        fromIso8601(text);
    }
}

TDateTime::TDateTime(const char* text)
{
    if (!text) {
        throw std::logic_error("TDateTime: null text");
    }
    const std::string s(text);
    if (isDateTimeText(s)) {
        value_ = civil::readDateTimeText(s).value_or(0.0);
    }
}

TDateTime::TDateTime(const std::string& text, const TDateTime& fallback)
{
    // The layout alone decides about the fallback. "2023-02-31" has the right layout but is no
    // calendar day, so it gives 0 and not the fallback.
    if (isDateTimeText(text)) {
        value_ = civil::readDateTimeText(text).value_or(0.0);
    } else {
        *this = fallback;
    }
}

TDateTime::TDateTime(const std::string& text, const std::string& pattern)
{
    if (text.empty()) {
        return;
    }
    // Fields the pattern does not name, or that the text ends before reaching, keep these
    // defaults; a pattern with just a time gives that time on 1900-01-01.
    int64_t year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    size_t pos = 0;
    size_t p = 0;
    while (p < pattern.size() && pos < text.size()) {
        const char c = pattern[p];
        size_t k = 1;
        while (p + k < pattern.size() && pattern[p + k] == c) {
            ++k;
        }
        p += k;
        int64_t* field = nullptr;
        switch (c) {
        case 'H':
        case 'h':
            field = &hour;
            break;
        case 'M':
            field = &month;
            break;
        case 'd':
            field = &day;
            break;
        case 'm':
            field = &minute;
            break;
        case 's':
            field = &second;
            break;
        case 'z':
            field = &millisecond;
            break;
        case 'y':
            field = &year;
            break;
        default:
            break;
        }
        if (field) {
            size_t count = k;
            // A single letter takes one digit or two, depending on whether a second digit follows.
            // With "d/M/yy" the text "7/12/23" gives day 7 and month 12.
            if (k == 1 && pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '9') {
                count = 2;
            }
            if (!readDigits(text, pos, count, *field)) {
                value_ = 0;
                return;
            }
            // Two-digit years are placed in the 2000s: "23" becomes 2023.
            if (c == 'y' && count <= 2) {
                year += 2000;
            }
        } else if (c == 't') {
            // The designator adjusts the hour read so far, so it has to follow the hour in the
            // pattern. "12 AM" gives 0, "12 PM" stays 12 and "3 PM" gives 15. A run of three
            // letters still takes two characters of text.
            const size_t count = k == 3 ? 2 : k;
            const std::string designator = text.substr(pos, count);
            pos = std::min(text.size(), pos + count);
            if (designator == "AM" && hour == 12) {
                hour = 0;
            } else if (designator == "PM" && hour != 12) {
                hour += 12;
            }
        } else {
            // Separators are skipped by count and not compared, so "d/M/yy" also reads "7.12.23".
            pos = std::min(text.size(), pos + k);
        }
    }
    // The fields are handed on as 16-bit values, as the composing function takes them.
    encodeDateTime(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day),
                   static_cast<uint16_t>(hour), static_cast<uint16_t>(minute), static_cast<uint16_t>(second),
                   static_cast<uint16_t>(millisecond));
}

TDateTime::TDateTime(const boost::posix_time::ptime& time)
{
    // Boost's special values (not-a-date-time and the infinities) have no calendar date to
    // subtract from, so the value stays 0.
    if (time.is_special()) {
        return;
    }
    static const boost::gregorian::date kDayZero(1899, 12, 30);
    const int64_t days = (time.date() - kDayZero).days();
    value_ = civil::composeValue(days, time.time_of_day().total_milliseconds());
}

bool isIso8601(const std::string& text)
{
    const size_t n = text.size();
    // The lengths are those of the accepted forms: 19 without a zone, 20 with 'Z', 24 with three
    // fraction digits and 27 with six. Later tests use n to tell which form is being read.
    if (n != 19 && n != 20 && n != 24 && n != 27) {
        return false;
    }
    size_t pos = 0;
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
    auto sep = [&](char c) { return pos < n && text[pos++] == c; };
    if (!readDigits(text, pos, 4, year) || !sep('-') || !readDigits(text, pos, 2, month) || !sep('-') ||
        !readDigits(text, pos, 2, day) || !sep('T') || !readDigits(text, pos, 2, hour) || !sep(':') ||
        !readDigits(text, pos, 2, minute) || !sep(':') || !readDigits(text, pos, 2, second)) {
        return false;
    }
    if (n == 24 || n == 27) {
        if (!sep('.') || !readDigits(text, pos, n == 24 ? 3 : 6, fraction)) {
            return false;
        }
    }
    if (n != 19 && !sep('Z')) {
        return false;
    }
    // Days are checked against 31 whatever the month, and day 0 passes as well. Whether the date
    // exists is settled when fromIso8601 reads it.
    return year >= 1400 && year <= 9999 && month >= 1 && month <= 12 && day <= 31 && hour < 24 && minute < 60 &&
           second < 60;
}

bool TDateTime::fromIso8601(const std::string& text)
{
    if (!isIso8601(text)) {
        return false;
    }
    std::string_view body(text);
    if (!body.empty() && body.back() == 'Z') {
        // The 'Z' is dropped without any shift, so the fields are stored as written, with or
        // without it.
        body.remove_suffix(1);
    }
    // A well-formed text with an impossible date, such as "2023-02-30T00:00:00", stores 0 and
    // still returns true. Callers who care must check the value as well.
    setValue(civil::readDateTimeText(body, 'T').value_or(0.0));
    return true;
}

bool normaliseDateTimeText(const std::string& text, std::string& out)
{
    std::string candidate = text;
    if (candidate.size() > 10 && candidate[10] == '+') {
        candidate[10] = ' ';
    }
    if (!isDateTimeText(candidate)) {
        return false;
    }
    // Work is done on a copy, so out stays untouched on failure and may be the same string as
    // text.
    out = std::move(candidate);
    return true;
}

TDateTime TDateTime::fromUnixSeconds(int64_t seconds)
{
    // Example: 43200 gives 25569.5. The quotient is not built by composeValue, so it can differ in
    // the last bits from the same time composed from fields; the tolerant comparisons suit such
    // values better than ==.
    return TDateTime(static_cast<double>(seconds) / 86400.0 + 25569.0);
}

TDateTime TDateTime::fromUnixMicroseconds(uint64_t microseconds)
{
    const uint64_t seconds = microseconds / 1000000;
    const uint64_t milliseconds = (microseconds % 1000000) / 1000;
    return TDateTime(static_cast<double>(seconds) / 86400.0 + 25569.0 + static_cast<double>(milliseconds) / 86400000.0);
}

int64_t TDateTime::toUnixSeconds() const
{
    // Truncating toward zero means rounding up before 1970: half a second before the epoch gives
    // 0, not -1.
    return static_cast<int64_t>((value_ - 25569.0) * 86400.0);
}

std::optional<int64_t> TDateTime::toUnixSecondsChecked() const
{
    if (year() < 1400 || year() > 9999) {
        return std::nullopt;
    }
    const int64_t days = civil::daysFromCivil(year(), month(), day());
    // Uses the decoded fields as they stand, with no time-zone shift: 1970-01-02 01:00:05 gives
    // 86400 + 3600 + 5 = 90005. An hour of 24 adds a whole day, which is the right instant.
    return days * 86400 + int64_t{hour()} * 3600 + int64_t{minute()} * 60 + second();
}

TDateTime TDateTime::fromNtp(uint64_t timestamp)
{
    const int64_t seconds = static_cast<int64_t>(timestamp >> 32);
    // Scales the binary fraction to microseconds: 0x80000000 gives 500000, half a second. The
    // product stays below 2^52, so it cannot overflow.
    const int64_t micros = static_cast<int64_t>(((timestamp & 0xFFFFFFFFu) * 1000000u) >> 32);
    // Day 2 is 1900-01-01.
    return TDateTime(civil::composeValue(2, seconds * 1000 + micros / 1000));
}

bool TDateTime::assignTimeT(const time_t& seconds, bool utc)
{
    const std::optional<std::tm> fields = breakDown(seconds, utc);
    const std::optional<double> value = fields ? valueOfFields(*fields, 0) : std::nullopt;
    if (!value) {
        return false;
    }
    // Reached only when both conversions succeeded, which is what leaves the old value in place on
    // failure.
    setValue(*value);
    return true;
}

int64_t dateTimeToUnixMs(double dayCount)
{
    // Beyond +-1e8 days (some 270,000 years) the milliseconds would not fit; such values are no time.
    if (!std::isfinite(dayCount) || std::fabs(dayCount) > 1e8) {
        return 0;
    }
    double wholeDays = 0.0;
    const double fraction = std::modf(dayCount, &wholeDays);
    // Whole days are multiplied as integers and just the fraction is rounded, so a large day count
    // costs the time of day no further precision. Example: 25569.5 gives 2209161600000 + 43200000
    // - 2209161600000 = 43200000.
    return static_cast<int64_t>(wholeDays) * 86400000 + static_cast<int64_t>(std::llround(fraction * 86400000.0)) -
           2209161600000;
}

double unixMsToDateTime(int64_t milliseconds)
{
    return static_cast<double>(milliseconds + 2209161600000) / 86400000.0;
}

std::string formatUnixMsUtc(int64_t milliseconds, const std::string& pattern)
{
    const time_t seconds = static_cast<time_t>(milliseconds / 1000);
    std::tm fields{};
    if (!gmtime_r(&seconds, &fields)) {
        return {};
    }
    char text[81] = {};
    const size_t length = std::strftime(text, sizeof(text) - 1, pattern.c_str(), &fields);
    // strftime returns 0 when the text does not fit and leaves the buffer's contents unspecified,
    // so the string is built from the returned length and not from the terminator.
    return std::string(text, length);
}

}  // namespace kova
