#include "common/system/datetime/date_time.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <array>

#include <cmath>
#include <string>

using kova::TDateTime;

namespace {

const char kFull[] = "yyyy-mm-dd hh:nn:ss.zzz";

std::string full(double value)
{
    return TDateTime(value).format(kFull);
}

bool gregorianLeap(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The calendar walk taken literally: one day at a time from 1899-12-30, the February entry set whenever
// the walk enters another year. The constant-time decoding must give exactly the same fields.
struct LiteralWalk {
    int year = 1899, month = 12, day = 30, dayOfYear = 364;
    int daysInMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

    void forward()
    {
        ++day;
        ++dayOfYear;
        if (day > daysInMonth[month]) {
            day = 1;
            if (++month > 12) {
                ++year;
                daysInMonth[2] = gregorianLeap(year) ? 29 : 28;
                month = 1;
                dayOfYear = 1;
            }
        }
    }
    void backward()
    {
        --dayOfYear;
        if (day > 1) {
            --day;
            return;
        }
        if (month == 1) {
            --year;
            daysInMonth[2] = gregorianLeap(year) ? 29 : 28;
            month = 12;
            day = 31;
            dayOfYear = gregorianLeap(year) ? 366 : 365;
            return;
        }
        --month;
        day = daysInMonth[month];
    }
};

bool sameAsWalk(const LiteralWalk& walk, int dayNumber, int weekday, TDateTime& value)
{
    value.setValue(dayNumber + (dayNumber < 0 ? -0.75 : 0.75));
    if (value.year() != walk.year || value.month() != walk.month || value.day() != walk.day ||
        value.dayOfYear() != walk.dayOfYear || value.dayOfWeek() != weekday ||
        value.daysInMonth() != walk.daysInMonth[walk.month] || value.hour() != 18) {
        ADD_FAILURE() << "day " << dayNumber << ": decoded " << value.year() << "-" << value.month() << "-"
                      << value.day() << " doy " << value.dayOfYear() << " dow " << value.dayOfWeek() << " dim "
                      << value.daysInMonth() << ", walk " << walk.year << "-" << walk.month << "-" << walk.day
                      << " doy " << walk.dayOfYear << " dow " << weekday << " dim " << walk.daysInMonth[walk.month];
        return false;
    }
    return true;
}

}  // namespace

TEST(TDateTimeDecode, MatchesTheDayByDayWalkFromYear1400To9999)
{
    TDateTime value;
    int failures = 0;
    // 1899-12-30 is a Saturday (7); Sunday is 1.
    LiteralWalk walk;
    int weekday = 7;
    for (int dayNumber = 0; dayNumber <= 2958465 && failures < 5; ++dayNumber) {
        failures += sameAsWalk(walk, dayNumber, weekday, value) ? 0 : 1;
        walk.forward();
        weekday = weekday % 7 + 1;
    }
    EXPECT_EQ(walk.year, 10000);
    LiteralWalk back;
    weekday = 7;
    for (int dayNumber = 0; dayNumber >= -182621 && failures < 5; --dayNumber) {
        failures += sameAsWalk(back, dayNumber, weekday, value) ? 0 : 1;
        back.backward();
        weekday = weekday == 1 ? 7 : weekday - 1;
    }
    EXPECT_EQ(back.year, 1399);
}

TEST(TDateTimeDecode, FebruaryEntryBelongsToTheDecodedYearAfterEarlierDecodes)
{
    TDateTime value;
    value.encodeDate(2024, 2, 10);
    EXPECT_EQ(value.daysInMonth(), 29);
    // A later value in the same object: 1899 is no leap year, whatever the object held before.
    value.setValue(-300);
    EXPECT_EQ(value.format("yyyy-mm-dd"), "1899-03-05");
    value.setValue(-306);
    EXPECT_EQ(value.format("yyyy-mm-dd"), "1899-02-27");
    EXPECT_EQ(value.daysInMonth(), 28);
}

struct FullTextCase {
    double value;
    const char* text;
};

class TDateTimeFormat_numbers : public ::testing::TestWithParam<FullTextCase> {};

TEST_P(TDateTimeFormat_numbers, DecodesValueToCalendarText)
{
    EXPECT_EQ(full(GetParam().value), GetParam().text) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Values, TDateTimeFormat_numbers,
                         ::testing::Values(FullTextCase{0.0, "1899-12-30 00:00:00.000"},
                                           FullTextCase{1.5, "1899-12-31 12:00:00.000"},
                                           FullTextCase{-1.25, "1899-12-29 06:00:00.000"},
                                           // Nearest millisecond: 0.6 ms rounds up, 0.4 ms down.
                                           FullTextCase{0.6 / 86400000.0, "1899-12-30 00:00:00.001"},
                                           FullTextCase{0.4 / 86400000.0, "1899-12-30 00:00:00.000"},
                                           // A fraction that rounds up to a whole day stays on its day as hour 24.
                                           FullTextCase{0.99999999999, "1899-12-30 24:00:00.000"},
                                           FullTextCase{45000.0 + 0.5 / 86400.0, "2023-03-15 00:00:00.500"},
                                           FullTextCase{2958465.999988426, "9999-12-31 23:59:59.000"},
                                           FullTextCase{-657434.0, "0100-01-01 00:00:00.000"}));

TEST(TDateTimeFields, WeekdayNamesAndLeapYears)
{
    EXPECT_EQ(TDateTime(0.0).dayOfWeek(), 7);
    EXPECT_EQ(TDateTime(1.0).dayOfWeek(), 1);
    EXPECT_EQ(TDateTime(-1.0).dayOfWeek(), 6);
    EXPECT_EQ(TDateTime(-7.0).dayOfWeek(), 7);
    EXPECT_EQ(TDateTime(0.0).dayName(), "Sat");
    EXPECT_EQ(TDateTime(1.0).dayName(), "Sun");
    TDateTime t;
    t.encodeDate(2023, 7, 4);
    EXPECT_EQ(t.monthName(), "Jul");
    EXPECT_EQ(t.dayName(), "Tue");
    EXPECT_EQ(t.dayOfYear(), 185);
    EXPECT_FALSE(t.isLeapYear());
    t.encodeDate(2000, 12, 31);
    EXPECT_TRUE(t.isLeapYear());
    EXPECT_EQ(t.dayOfYear(), 366);
    t.encodeDate(1900, 2, 1);
    EXPECT_FALSE(t.isLeapYear());
    EXPECT_EQ(t.daysInMonth(), 28);
    uint16_t y, mo, d, h, mi, s, ms;
    t.encodeDateTime(2023, 7, 4, 9, 5, 3, 7);
    t.decodeDateTime(y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}), (std::vector<int>{2023, 7, 4, 9, 5, 3, 7}));
}

TEST(TDateTimeFields, CopiesCarryTheDecodedFieldsOnlyWhenValid)
{
    TDateTime source;
    source.encodeDate(2024, 2, 29);
    EXPECT_EQ(source.day(), 29);
    TDateTime copy(source);
    EXPECT_EQ(copy.format("yyyy-mm-dd"), "2024-02-29");
    source.setValue(1.5);
    TDateTime assigned;
    assigned.encodeDate(2023, 1, 1);
    EXPECT_EQ(assigned.year(), 2023);
    assigned = source;  // source is not decoded: the target decodes its own value
    EXPECT_EQ(assigned.format(kFull), "1899-12-31 12:00:00.000");
    source += 1.0;
    EXPECT_EQ(source.day(), 1);
    EXPECT_EQ(source.year(), 1900);
}

struct EncodeCase {
    uint16_t fields[7];
    const char* expected;  // nullptr: the value is 0
};

class TDateTimeEncode_numbers : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(TDateTimeEncode_numbers, ComposesFromCalendarFields)
{
    const auto& f = GetParam().fields;
    TDateTime t(123.0);
    t.encodeDateTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    if (GetParam().expected) {
        EXPECT_EQ(t.format(kFull), GetParam().expected);
    } else {
        EXPECT_EQ(t.value(), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, TDateTimeEncode_numbers,
                         ::testing::Values(EncodeCase{{2023, 7, 4, 9, 5, 3, 7}, "2023-07-04 09:05:03.007"},
                                           EncodeCase{{2023, 12, 31, 24, 0, 0, 0}, "2024-01-01 00:00:00.000"},
                                           EncodeCase{{2023, 1, 1, 25, 75, 61, 0}, "2023-01-02 02:16:01.000"},
                                           EncodeCase{{2024, 2, 29, 0, 0, 0, 999}, "2024-02-29 00:00:00.999"},
                                           EncodeCase{{1400, 1, 1, 0, 0, 0, 0}, "1400-01-01 00:00:00.000"},
                                           EncodeCase{{9999, 12, 31, 23, 59, 59, 999}, "9999-12-31 23:59:59.999"},
                                           EncodeCase{{2023, 2, 29, 0, 0, 0, 0}, nullptr},
                                           EncodeCase{{2023, 4, 31, 0, 0, 0, 0}, nullptr},
                                           EncodeCase{{2023, 13, 1, 0, 0, 0, 0}, nullptr},
                                           EncodeCase{{1399, 12, 31, 0, 0, 0, 0}, nullptr},
                                           EncodeCase{{2023, 1, 0, 0, 0, 0, 0}, nullptr}));

TEST(TDateTimeEncode_numbers, TimesBeforeDayZeroAreTakenFromTheDay)
{
    // A value before day 0 is the day, less the time of day: 1899-12-29 06:00 is -1.25.
    const struct {
        uint16_t fields[7];
        const char* text;
        double value;
    } cases[] = {
        {{1899, 12, 29, 6, 0, 0, 0}, "1899-12-29 06:00:00.000", -1.25},
        {{1899, 12, 29, 18, 0, 0, 0}, "1899-12-29 18:00:00.000", -1.75},
        {{1899, 12, 28, 24, 0, 0, 0}, "1899-12-29 00:00:00.000", -1.0},
        {{1899, 12, 30, 6, 0, 0, 0}, "1899-12-30 06:00:00.000", 0.25},
        {{1899, 1, 1, 12, 30, 0, 0}, "1899-01-01 12:30:00.000", -363.0 - 0.5 - 0.5 / 24},
        {{1400, 1, 1, 23, 59, 59, 999}, "1400-01-01 23:59:59.999", std::nan("")},
    };
    for (const auto& c : cases) {
        const auto& f = c.fields;
        TDateTime t;
        t.encodeDateTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
        EXPECT_EQ(t.format(kFull), c.text);
        if (!std::isnan(c.value)) {
            EXPECT_DOUBLE_EQ(t.value(), c.value) << c.text;
        }
        EXPECT_EQ(TDateTime(std::string(c.text)).value(), t.value()) << c.text;
    }
}

TEST(TDateTimeEncode_numbers, DateAndTimeAlone)
{
    TDateTime t;
    t.encodeDate(2024, 2, 29);
    EXPECT_EQ(t.format(kFull), "2024-02-29 00:00:00.000");
    t.encodeDate(2023, 2, 29);
    EXPECT_EQ(t.value(), 0.0);
    t.encodeDate(2023, 13, 1);
    EXPECT_EQ(t.value(), 0.0);
    t.encodeDate(1399, 1, 1);
    EXPECT_EQ(t.value(), 0.0);
    t.encodeTime(13, 45, 30, 250);
    EXPECT_EQ(t.format(kFull), "1899-12-30 13:45:30.250");
    EXPECT_LT(t.value(), 1.0);
    t.encodeTime(24, 0, 0, 0);
    EXPECT_EQ(t.value(), 0.0);
    t.encodeTime(10, 60, 0, 0);
    EXPECT_EQ(t.value(), 0.0);
    // Every composition of the same fields gives the same bits.
    TDateTime a, b;
    a.encodeDateTime(2023, 5, 1, 10, 20, 30, 123);
    b = TDateTime(std::string("2023-05-01 10:20:30.123"));
    EXPECT_EQ(a.value(), b.value());
}

struct PatternCase {
    const char* pattern;
    const char* expected;
};

class TDateTimePattern_numbers : public ::testing::TestWithParam<PatternCase> {};

TEST_P(TDateTimePattern_numbers, FormatsByProgramPatternLetters)
{
    TDateTime t;
    t.encodeDateTime(2023, 7, 4, 9, 5, 3, 7);
    EXPECT_EQ(t.format(GetParam().pattern), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, TDateTimePattern_numbers,
                         ::testing::Values(PatternCase{"yyyy-mm-dd hh:nn:ss.zzz", "2023-07-04 09:05:03.007"},
                                           PatternCase{"yyyymmdd_hhnnss", "20230704_090503"},
                                           PatternCase{"yyyymmdd - hh:nn:ss:zzz", "20230704 - 09:05:03:007"},
                                           PatternCase{"", "2023-07-04 09:05:03"}, PatternCase{"yy", "23"},
                                           PatternCase{"y", "2023"}, PatternCase{"yyyyyy", "002023"},
                                           PatternCase{"z", "7"}, PatternCase{"zz", "07"},
                                           PatternCase{"HH--  MM", "H- M"}, PatternCase{"d.m", "4.7"},
                                           PatternCase{"hhhhhhhhhhhh", "000000000009"}));

TEST(TDateTimePattern_numbers, EmptyPatternLeavesTheYearUnpaddedAndAtMost64RunsAreUsed)
{
    EXPECT_EQ(TDateTime(-657434.0 - 0.5).format(""), "100-01-01 12:00:00");
    TDateTime t;
    t.encodeDate(2023, 7, 4);
    std::string pattern;
    for (int i = 0; i < 40; ++i) {
        pattern += "d-";
    }
    std::string expected;
    for (int i = 0; i < 32; ++i) {
        expected += "4-";
    }
    EXPECT_EQ(t.format(pattern), expected);
    EXPECT_EQ(t.dateTimeString(), "2023-07-04 00:00:00");
    EXPECT_EQ(t.dateTimeString("dd.mm.yyyy"), "04.07.2023");
    EXPECT_EQ(t.dateTimeStringMs(), "2023-07-04 00:00:00.000");
    EXPECT_EQ(kova::withMilliseconds("HH:mm:ss tt ss"), "HH:mm:ss.zzz tt ss");
    EXPECT_EQ(kova::withMilliseconds("HH:mm"), "HH:mm");
}

struct LocalePatternCase {
    const char* pattern;
    uint16_t hour, minute;
    const char* expected;
};

class TDateTimeLocalePattern_numbers : public ::testing::TestWithParam<LocalePatternCase> {};

TEST_P(TDateTimeLocalePattern_numbers, FormatsByLocalePatternLetters)
{
    TDateTime t;
    t.encodeDateTime(2023, 7, 4, GetParam().hour, GetParam().minute, 3, 7);
    EXPECT_EQ(kova::details::formatWithLocalePattern(t, GetParam().pattern, "vorm.", "nachmittags"),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, TDateTimeLocalePattern_numbers,
                         ::testing::Values(LocalePatternCase{"h:mm tt", 0, 30, "12:30 vorm."},
                                           LocalePatternCase{"h:mm t", 12, 30, "12:30 n"},
                                           LocalePatternCase{"hh:mm tt", 13, 5, "01:05 nachmitt"},
                                           LocalePatternCase{"HH:mm:ss.zzz", 13, 5, "13:05:03.007"},
                                           LocalePatternCase{"d/M/yy", 9, 0, "4/7/23"},
                                           LocalePatternCase{"dd.MMM.yyyy", 9, 0, "04.07.2023"},
                                           LocalePatternCase{"ddd MMMM", 9, 0, "004 0007"},
                                           LocalePatternCase{"'Uhr' H 'h'", 9, 0, "Uhr 9 h"},
                                           LocalePatternCase{"yyyy'-'MM", 9, 0, "2023-07"},
                                           LocalePatternCase{"H\xE2\x80\xAFtt", 9, 0, "9\xE2\x80\xAFvorm."}));

TEST(TDateTimeLocalePattern_numbers, UnknownKindIsEmptyAndLocaleItemsAreRead)
{
    TDateTime t;
    t.encodeDateTime(2023, 7, 4, 9, 5, 3, 7);
    EXPECT_EQ(t.toString(5), "");
    EXPECT_EQ(t.toString(-1), "");
    EXPECT_EQ(kova::localeInfo(0x9999), "----");
    // Whatever the user's locale, its time pattern shows the minutes and seconds, and the pattern with
    // milliseconds adds them after the seconds.
    EXPECT_NE(t.toString(3).find("05"), std::string::npos) << t.toString(3);
    EXPECT_NE(t.toString(4).find("03.007"), std::string::npos) << t.toString(4);
    EXPECT_EQ(t.toString(0), t.toString(2) + " " + t.toString(3));
    EXPECT_FALSE(kova::localeInfo(kova::LOCALE_ITEM_AM).empty());
}

// The locale's time pattern as the program reads it, for a locale whose data has a narrow no-break space
// before the day half: a plain space, as in the texts the program wrote before.
TEST(TDateTimeLocalePattern_numbers, TheDayHalfFollowsAPlainSpace)
{
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale::getUS(), status);
    ASSERT_TRUE(U_SUCCESS(status));
    const std::string time = kova::localeInfo(kova::LOCALE_ITEM_TIME_FORMAT);
    icu::Locale::setDefault(before, status);
    EXPECT_EQ(time, "h:mm:ss tt");
}

struct TextCase {
    const char* text;
    bool accepted;
};

class TDateTimeText_parser_numbers : public ::testing::TestWithParam<TextCase> {};

TEST_P(TDateTimeText_parser_numbers, ChecksTheProgramLayout)
{
    EXPECT_EQ(kova::isDateTimeText(GetParam().text), GetParam().accepted) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TDateTimeText_parser_numbers,
    ::testing::Values(TextCase{"2023-01-05", true}, TextCase{"2023-01-05 10:11:12", true},
                      TextCase{"2023-01-05 10:11:12.123", true}, TextCase{"2023-02-31", true},
                      TextCase{"2023-01-00", true}, TextCase{"2023-1-5", false}, TextCase{"2023-01-05T10:11:12", false},
                      TextCase{"2023-01-05 24:00:00", false}, TextCase{"2023-01-05 10:11:12.", false},
                      TextCase{"2023-01-05 10:60:00", false}, TextCase{"1399-01-05", false},
                      TextCase{"2023-13-05", false}, TextCase{"2023-01-32", false},
                      TextCase{"2023-01-05 10:11:12,123", false}, TextCase{"", false}, TextCase{"+023-01-05", false}));

struct ReadCase {
    const char* text;
    const char* expected;  // nullptr: 0
};

class TDateTimeRead_parser_numbers : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TDateTimeRead_parser_numbers, ReadsProgramLayoutAndIso8601)
{
    const TDateTime t{std::string(GetParam().text)};
    if (GetParam().expected) {
        EXPECT_EQ(t.format(kFull), GetParam().expected) << GetParam().text;
    } else {
        EXPECT_EQ(t.value(), 0.0) << GetParam().text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TDateTimeRead_parser_numbers,
    ::testing::Values(ReadCase{"2023-05-01 10:20:30", "2023-05-01 10:20:30.000"},
                      ReadCase{"2023-05-01T10:20:30Z", "2023-05-01 10:20:30.000"},
                      ReadCase{"2023-05-01T10:20:30", "2023-05-01 10:20:30.000"},
                      ReadCase{"2023-05-01T10:20:30.123Z", "2023-05-01 10:20:30.123"},
                      ReadCase{"2023-05-01T10:20:30.123456Z", "2023-05-01 10:20:30.123"},
                      ReadCase{"2023-05-01T10:20:30.999999Z", "2023-05-01 10:20:30.999"},
                      ReadCase{"2023-05-01 10:20:30.999", "2023-05-01 10:20:30.999"},
                      ReadCase{"2023-05-01", "2023-05-01 00:00:00.000"}, ReadCase{"2023-02-30 10:00:00", nullptr},
                      ReadCase{"2023-02-30T10:00:00Z", nullptr}, ReadCase{"1899-12-30 00:00:00", nullptr},
                      ReadCase{"2023-05-01T10:20:30.12Z", nullptr}, ReadCase{"2023-05-01T10:20:30+01:00", nullptr},
                      ReadCase{"yesterday", nullptr}));

TEST(TDateTimeRead_parser_numbers, TextConstructorsAndFallbacks)
{
    EXPECT_EQ(TDateTime("2023-05-01 10:20:30").format(kFull), "2023-05-01 10:20:30.000");
    EXPECT_EQ(TDateTime("2023-05-01T10:20:30Z").value(), 0.0);  // the C-text form knows no ISO 8601
    EXPECT_THROW(TDateTime(static_cast<const char*>(nullptr)), std::logic_error);
    const TDateTime fallback(45000.25);
    EXPECT_EQ(TDateTime(std::string("not a time"), fallback).value(), 45000.25);
    EXPECT_EQ(TDateTime(std::string("2023-05-01T10:20:30Z"), fallback).value(), 45000.25);
    EXPECT_EQ(TDateTime(std::string("2023-05-01"), fallback).format("yyyy-mm-dd"), "2023-05-01");

    TDateTime iso(7.0);
    EXPECT_FALSE(iso.fromIso8601("2023-05-01 10:20:30"));
    EXPECT_EQ(iso.value(), 7.0);
    EXPECT_TRUE(iso.fromIso8601("2023-05-01T10:20:30Z"));
    EXPECT_EQ(iso.format(kFull), "2023-05-01 10:20:30.000");
    EXPECT_TRUE(iso.fromIso8601("2023-04-31T10:20:30Z"));
    EXPECT_EQ(iso.value(), 0.0);
    EXPECT_FALSE(kova::isIso8601("2023-05-01T24:20:30Z"));
    EXPECT_FALSE(kova::isIso8601("2023-05-01T10:20:30.1234Z"));

    std::string out = "unchanged";
    EXPECT_TRUE(kova::normaliseDateTimeText("2023-05-01+10:20:30", out));
    EXPECT_EQ(out, "2023-05-01 10:20:30");
    EXPECT_FALSE(kova::normaliseDateTimeText("2023-05-01T10:20:30", out));
    EXPECT_EQ(out, "2023-05-01 10:20:30");
}

struct PatternReadCase {
    const char* text;
    const char* pattern;
    const char* expected;  // nullptr: 0
};

class TDateTimePatternRead_parser_numbers : public ::testing::TestWithParam<PatternReadCase> {};

TEST_P(TDateTimePatternRead_parser_numbers, ReadsByFieldLetters)
{
    const TDateTime t(std::string(GetParam().text), std::string(GetParam().pattern));
    if (GetParam().expected) {
        EXPECT_EQ(t.format(kFull), GetParam().expected);
    } else {
        EXPECT_EQ(t.value(), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, TDateTimePatternRead_parser_numbers,
    ::testing::Values(PatternReadCase{"5/7/23 9:05 PM", "d/M/yy h:mm tt", "2023-07-05 21:05:00.000"},
                      PatternReadCase{"12/07/23 12:05 AM", "d/M/yy h:mm tt", "2023-07-12 00:05:00.000"},
                      PatternReadCase{"12/07/23 12:05 PM", "d/M/yy h:mm tt", "2023-07-12 12:05:00.000"},
                      PatternReadCase{"20230704_090503", "yyyyMMdd_HHmmss", "2023-07-04 09:05:03.000"},
                      PatternReadCase{"04.07.2023 09:05:03.042", "dd.MM.yyyy HH:mm:ss.zzz", "2023-07-04 09:05:03.042"},
                      // Reading stops at the end of the text; the rest keeps its starting values.
                      PatternReadCase{"2023", "yyyy-MM-dd", "2023-01-01 00:00:00.000"},
                      PatternReadCase{"", "yyyy", nullptr}, PatternReadCase{"20x3-01-01", "yyyy-MM-dd", nullptr},
                      PatternReadCase{"2023-02-30", "yyyy-MM-dd", nullptr}));

TEST(TDateTimeConvert_numbers, UnixNtpAndBoostTimes)
{
    EXPECT_EQ(TDateTime::fromUnixSeconds(0).value(), 25569.0);
    EXPECT_EQ(TDateTime::fromUnixSeconds(1688461503).format(kFull), "2023-07-04 09:05:03.000");
    EXPECT_EQ(TDateTime::fromUnixMicroseconds(1688461503007999ULL).format(kFull), "2023-07-04 09:05:03.007");
    EXPECT_EQ(TDateTime::fromNtp(0).format(kFull), "1900-01-01 00:00:00.000");
    EXPECT_EQ(TDateTime::fromNtp((1ULL << 32) + (1ULL << 31)).format(kFull), "1900-01-01 00:00:01.500");
    // 2023-07-04 09:05:03 UTC plus 0.9999 s: the fraction is cut, not rounded.
    EXPECT_EQ(TDateTime::fromNtp((3897450303ULL << 32) + 4294537799ULL).format(kFull), "2023-07-04 09:05:03.999");

    TDateTime t;
    t.encodeDateTime(2023, 7, 4, 9, 5, 3, 7);
    EXPECT_EQ(t.toUnixSeconds(), 1688461503);
    EXPECT_EQ(t.toUnixSecondsChecked(), std::optional<int64_t>(1688461503));
    EXPECT_EQ(TDateTime(1.5).toUnixSecondsChecked(), std::optional<int64_t>(-2209032000));
    EXPECT_EQ(TDateTime(-200000.0).toUnixSecondsChecked(), std::nullopt);

    using namespace boost::posix_time;
    const ptime p(boost::gregorian::date(2023, 7, 4), hours(9) + minutes(5) + seconds(3) + microseconds(7999));
    EXPECT_EQ(TDateTime(p).value(), t.value());
    EXPECT_EQ(TDateTime(ptime(boost::gregorian::date(1899, 12, 30))).value(), 0.0);
    EXPECT_EQ(TDateTime(ptime()).value(), 0.0);

    TDateTime fromTimeT(5.0);
    EXPECT_TRUE(fromTimeT.assignTimeT(1688461503, true));
    EXPECT_EQ(fromTimeT.format(kFull), "2023-07-04 09:05:03.000");
    EXPECT_FALSE(fromTimeT.assignTimeT(-1, true));
    EXPECT_FALSE(fromTimeT.assignTimeT(32535216000, true));
    EXPECT_EQ(fromTimeT.format(kFull), "2023-07-04 09:05:03.000");
}

TEST(TDateTimeArithmetic, StepsAndDifferences)
{
    TDateTime t;
    t.encodeDateTime(2023, 1, 31, 10, 0, 0, 0);
    EXPECT_EQ(t.firstOfNextMonth().format(kFull), "2023-02-01 10:00:00.000");
    EXPECT_EQ(t.inPreviousMonth().format(kFull), "2022-12-30 10:00:00.000");
    TDateTime u = t;
    u.incHours(15);
    u.incMinutes(30);
    u.incSeconds(59);
    u.incMilliseconds(250);
    EXPECT_EQ(u.format(kFull), "2023-02-01 01:30:59.250");
    u.decDays(1);
    u.decHours(1);
    u.decMinutes(30);
    u.decSeconds(59);
    u.decMilliseconds(250);
    TDateTime expected;
    expected.encodeDate(2023, 1, 31);
    EXPECT_TRUE(u.sameTime(expected)) << u.format(kFull);
    expected.incDays(366);
    EXPECT_EQ(expected.format("yyyy-mm-dd"), "2024-02-01");
    EXPECT_EQ(t.plusMinutes(-61).format(kFull), "2023-01-31 08:59:00.000");
    EXPECT_EQ(t.plusMilliseconds(1500).format(kFull), "2023-01-31 10:00:01.500");
    EXPECT_EQ((t + 0.5).format(kFull), "2023-01-31 22:00:00.000");
    EXPECT_EQ((t - TDateTime(0.25)).format(kFull), "2023-01-31 04:00:00.000");
    EXPECT_EQ(TDateTime(2.75).dateOf().value(), 2.0);
    EXPECT_EQ(TDateTime(-2.75).dateOf().value(), -3.0);
    EXPECT_EQ(TDateTime(-2.75).timeOf().value(), -0.75);
    EXPECT_EQ(TDateTime(3.0).absDiff(5.5).value(), 2.5);
    EXPECT_TRUE(TDateTime(1.0).isOlderThan(TDateTime(3.5), 2.0));
    EXPECT_FALSE(TDateTime(1.0).isOlderThan(TDateTime(3.0), 2.0));

    const TDateTime a(45000.0);
    const TDateTime b = a + 1.5 / 86400000.0;
    EXPECT_EQ(a.millisecondsBetween(b), 1);
    EXPECT_EQ(b.millisecondsBetween(a), 1);
    EXPECT_EQ(a.secondsBetween(a + 1.0), 86400);
    EXPECT_EQ(a.minutesBetween(a + 1.0), 1440);
    EXPECT_EQ(a.hoursBetween(a + 0.99), 23);
}

TEST(TDateTimeArithmetic_numbers, WholeDifferencesAreNotCutShort)
{
    // Values composed from calendar fields, whole units apart, at many times of many days.
    const struct {
        int64_t milliseconds;
        int64_t (TDateTime::*between)(const TDateTime&) const;
        int64_t expected;
    } units[] = {
        {3600000, &TDateTime::hoursBetween, 1},     {3600000, &TDateTime::minutesBetween, 60},
        {60000, &TDateTime::minutesBetween, 1},     {60000, &TDateTime::secondsBetween, 60},
        {1000, &TDateTime::secondsBetween, 1},      {1000, &TDateTime::millisecondsBetween, 1000},
        {1, &TDateTime::millisecondsBetween, 1},    {86399999, &TDateTime::millisecondsBetween, 86399999},
        {7 * 3600000, &TDateTime::hoursBetween, 7},
    };
    int wrong = 0;
    for (const auto& unit : units) {
        for (uint16_t year : {1900, 1999, 2023, 2038, 2100}) {
            for (int64_t start = 0; start + unit.milliseconds < 86400000; start += 3600000 / 7 + 13) {
                TDateTime a;
                TDateTime b;
                const auto fields = [](int64_t ms) {
                    return std::array<uint16_t, 4>{
                        static_cast<uint16_t>(ms / 3600000), static_cast<uint16_t>(ms / 60000 % 60),
                        static_cast<uint16_t>(ms / 1000 % 60), static_cast<uint16_t>(ms % 1000)};
                };
                const auto from = fields(start);
                const auto to = fields(start + unit.milliseconds);
                a.encodeDateTime(year, 5, 17, from[0], from[1], from[2], from[3]);
                b.encodeDateTime(year, 5, 17, to[0], to[1], to[2], to[3]);
                if ((a.*unit.between)(b) != unit.expected || (b.*unit.between)(a) != unit.expected) {
                    ++wrong;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // Fractions are still cut: 1.5 ms is 1 ms, 59.9 minutes 59.
    const TDateTime a(45000.0);
    EXPECT_EQ(a.millisecondsBetween(a + 1.5 / 86400000.0), 1);
    EXPECT_EQ(a.minutesBetween(a + 59.9 / 1440.0), 59);
    EXPECT_EQ(a.secondsBetween(TDateTime(std::nan(""))), 0);
}

TEST(TDateTimeCompare, TolerancesAndPrecision)
{
    const TDateTime a(45000.5);
    const double ms = 1.0 / 86400000.0;
    EXPECT_EQ(a.compareTolerant(a + 0.5 * ms), 0);
    EXPECT_EQ(a.compareTolerant(a - 0.5 * ms), 0);
    EXPECT_EQ(a.compareTolerant(a + ms), -1);
    EXPECT_EQ(a.compareTolerant(a - ms), 1);
    EXPECT_TRUE(a.sameTime(a + 0.09 * ms));
    EXPECT_FALSE(a.sameTime(a + 0.11 * ms));
    // Steps of 1e-8 day: values inside one step compare equal at precision, but not plainly.
    const TDateTime b(45000.5 + 0.3e-8);
    EXPECT_TRUE(a.equalAtPrecision(b));
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(a.lessAtPrecision(b));
    EXPECT_TRUE(a.lessOrEqualAtPrecision(b.value()));
    EXPECT_TRUE(a.lessAtPrecision(45000.5 + 1.2e-8));
    EXPECT_TRUE(a.greaterAtPrecision(45000.5 - 1.2e-8));
    EXPECT_TRUE(a.greaterOrEqualAtPrecision(b));
    EXPECT_TRUE(a.isBeforeValue(45001.0));
    EXPECT_TRUE(a.isAfterValue(45000.0));
    EXPECT_TRUE(a.equalsValue(45000.5));
    EXPECT_TRUE(a.differsFromValue(45000.0));
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a <= a);
    EXPECT_TRUE(b >= a);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a == TDateTime(45000.5));
}

TEST(TDateTimeCompare, UnitDifference)
{
    TDateTime a, b;
    a.encodeDateTime(2023, 5, 1, 10, 20, 30, 100);
    b.encodeDateTime(2025, 5, 1, 10, 20, 45, 100);
    EXPECT_EQ(a.unitDifference(b, 0), 2);
    EXPECT_EQ(a.unitDifference(b, 1), -1);
    b.encodeDateTime(2023, 5, 1, 10, 20, 45, 100);
    EXPECT_EQ(a.unitDifference(b, 5), 15);
    EXPECT_EQ(a.unitDifference(b, 4), 0);
    EXPECT_EQ(a.unitDifference(b, 6), -1);
    EXPECT_EQ(a.unitDifference(b, 7), -1);
    EXPECT_EQ(a.unitDifference(b, -1), -1);
}

// Day counts and Unix milliseconds: 2023-11-14 22:13:20 UTC is 1700000000000 ms; the fraction of the day
// is rounded to the nearest millisecond, and the text is the UTC date of the whole seconds.
TEST(TDateTimeUnixMs_numbers, ConvertsBothWaysAndFormatsAsUtc)
{
    TDateTime t;
    t.encodeDateTime(2023, 11, 14, 22, 13, 20, 0);
    EXPECT_EQ(kova::dateTimeToUnixMs(t.value()), 1700000000000);
    EXPECT_EQ(kova::dateTimeToUnixMs(25569.0), 0);
    // Half a millisecond less than a whole one rounds up; a quarter rounds down.
    EXPECT_EQ(kova::dateTimeToUnixMs(25569.0 + 0.6 / 86400000.0), 1);
    EXPECT_EQ(kova::dateTimeToUnixMs(25569.0 + 0.25 / 86400000.0), 0);
    EXPECT_EQ(kova::dateTimeToUnixMs(std::nan("")), 0);
    EXPECT_DOUBLE_EQ(kova::unixMsToDateTime(1700000000000), t.value());
    EXPECT_DOUBLE_EQ(kova::unixMsToDateTime(0), 25569.0);
    EXPECT_EQ(kova::dateTimeToUnixMs(kova::unixMsToDateTime(1700000000123)), 1700000000123);
    EXPECT_EQ(kova::formatUnixMsUtc(1700000000000, "%Y-%m-%d"), "2023-11-14");
    EXPECT_EQ(kova::formatUnixMsUtc(1700000000999, "%H:%M:%S"), "22:13:20");
    EXPECT_EQ(kova::formatUnixMsUtc(0, std::string(100, 'x')), "");
}
