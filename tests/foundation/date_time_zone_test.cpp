// The clock and the time-zone conversions, run once in each of several zones within one test process:
// the fixture switches the C runtime (TZ + tzset) and ICU's default zone, and restores both afterwards.
#include "common/system/datetime/date_time.h"
#include "tests/foundation/time_zone_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using kova::TDateTime;

namespace {

// In this pattern mm is the month and nn the minutes. Results are compared as text down to the
// millisecond, so the expected values in the table must be written in exactly this form.
const char kZoneFullPattern[] = "yyyy-mm-dd hh:nn:ss.zzz";

// The UTC text is parsed and converted, while the local text is only compared with the formatted
// result and must therefore carry its milliseconds.
struct Conversion {
    const char* utc;
    const char* local;
};

struct RepeatedHourCase {
    const char* local;  // "yyyy-mm-dd hh:nn:ss"
    bool repeated;
};

// The expectations for one zone. They hold only while the fixture has that zone switched on,
// because the parsed texts carry no zone of their own.
struct ZoneCase {
    const char* zone;
    std::vector<Conversion> conversions;  // UTC to local, one-to-one
    std::vector<RepeatedHourCase> repeatedHours;
    // The two UTC readings of a local time that lies in a repeated hour where the zone has one.
    const char* repeatedLocal;
    // A zone without a repeated hour gives the same text for both readings. The mode test takes
    // that equality as the sign that no hour repeats.
    const char* earlierUtc;
    const char* laterUtc;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing parameter would be
// printed as the raw bytes of the struct.
void PrintTo(const ZoneCase& zone, std::ostream* os)
{
    *os << zone.zone;
}

std::string text(const TDateTime& t)
{
    return t.format(kZoneFullPattern);
}

TDateTime at(const char* s)
{
    return TDateTime(std::string(s));
}

// The rows sit on both sides of each clock change. In Berlin on 2023-10-29, 00:30 UTC is 02:30 at
// +2 hours and 01:30 UTC is 02:30 again at +1 hour, so one local text has two UTC readings. Sydney
// leaves daylight saving in April instead of autumn, St. John's has offsets with a half hour
// (04:00 UTC less 2:30 is 01:30), and UTC has no changes at all.
const ZoneCase kZones[] = {
    {"Europe/Berlin",
     {{"2023-03-26 00:59:59.999", "2023-03-26 01:59:59.999"},
      {"2023-03-26 01:00:00.000", "2023-03-26 03:00:00.000"},
      {"2023-10-29 00:30:00.000", "2023-10-29 02:30:00.000"},
      {"2023-10-29 01:30:00.000", "2023-10-29 02:30:00.000"},
      {"2023-10-29 02:00:00.000", "2023-10-29 03:00:00.000"},
      {"2024-10-27 00:59:00.000", "2024-10-27 02:59:00.000"},
      {"2024-10-27 01:00:00.000", "2024-10-27 02:00:00.000"},
      {"2023-07-04 09:05:03.007", "2023-07-04 11:05:03.007"},
      {"1970-01-01 00:00:00.000", "1970-01-01 01:00:00.000"}},
     {{"2023-10-29 02:30:00", true},
      {"2023-10-29 02:00:00", true},
      {"2023-10-29 02:59:59", true},
      {"2023-10-29 01:30:00", false},
      {"2023-10-29 03:00:00", false},
      {"2023-10-22 02:30:00", false},
      {"2023-03-26 02:30:00", false},
      // October 2024 has four Sundays; the clocks go back on the fourth, the 27th.
      {"2024-10-27 02:30:00", true},
      {"2024-10-20 02:30:00", false}},
     "2023-10-29 02:30:00",
     "2023-10-29 00:30:00.000",
     "2023-10-29 01:30:00.000"},
    {"Australia/Sydney",
     {{"2023-04-01 15:59:59.000", "2023-04-02 02:59:59.000"},
      {"2023-04-01 16:00:00.000", "2023-04-02 02:00:00.000"},
      {"2023-09-30 15:59:59.000", "2023-10-01 01:59:59.000"},
      {"2023-09-30 16:00:00.000", "2023-10-01 03:00:00.000"},
      {"2023-07-04 09:05:03.007", "2023-07-04 19:05:03.007"},
      {"2023-12-31 13:00:00.000", "2024-01-01 00:00:00.000"}},
     {{"2023-04-02 02:30:00", true},
      {"2023-04-02 01:30:00", false},
      {"2023-04-09 02:30:00", false},
      {"2024-04-07 02:15:00", true},
      {"2023-10-01 02:30:00", false}},
     "2023-04-02 02:30:00",
     "2023-04-01 15:30:00.000",
     "2023-04-01 16:30:00.000"},
    {"America/St_Johns",
     {{"2023-03-12 05:29:00.000", "2023-03-12 01:59:00.000"},
      {"2023-03-12 05:30:00.000", "2023-03-12 03:00:00.000"},
      {"2023-11-05 04:00:00.000", "2023-11-05 01:30:00.000"},
      {"2023-11-05 05:00:00.000", "2023-11-05 01:30:00.000"},
      {"2023-07-04 09:05:03.007", "2023-07-04 06:35:03.007"}},
     {{"2023-11-05 01:30:00", true}, {"2023-11-05 00:30:00", false}, {"2023-11-05 02:30:00", false}},
     "2023-11-05 01:30:00",
     "2023-11-05 04:00:00.000",
     "2023-11-05 05:00:00.000"},
    {"UTC",
     {{"2023-03-26 01:00:00.000", "2023-03-26 01:00:00.000"},
      {"2023-10-29 01:30:00.000", "2023-10-29 01:30:00.000"},
      {"3000-12-31 23:59:59.999", "3000-12-31 23:59:59.999"}},
     {{"2023-10-29 02:30:00", false}, {"2023-04-02 02:30:00", false}},
     "2023-10-29 02:30:00",
     "2023-10-29 02:30:00.000",
     "2023-10-29 02:30:00.000"},
};

class TDateTimeZone_numbers : public ::testing::TestWithParam<ZoneCase> {
protected:
    // The zone comes from the test parameter, which is available only once the test runs, so the
    // object is created here and held by pointer.
    void SetUp() override { zone_ = std::make_unique<vexor::test::ScopedTimeZone>(GetParam().zone); }
    void TearDown() override { zone_.reset(); }

private:
    std::unique_ptr<vexor::test::ScopedTimeZone> zone_;
};

TEST_P(TDateTimeZone_numbers, UtcToLocalFollowsTheZoneAcrossClockChanges)
{
    for (const Conversion& c : GetParam().conversions) {
        const TDateTime utc = at(c.utc);
        // The conversions answer zero when they fail, so a zero here would point to an unread
        // table text and not to a wrong conversion. The 1970 row passes too, as the day count does
        // not start in 1970.
        ASSERT_NE(utc.value(), 0.0) << c.utc;
        EXPECT_EQ(text(utc.utcToLocal()), c.local) << "UTC " << c.utc;
    }
}

TEST_P(TDateTimeZone_numbers, LocalToUtcInvertsUtcToLocalOutsideRepeatedHours)
{
    // Every quarter hour of the days around the changes of the clocks, and every 5 hours of the year.
    std::vector<TDateTime> instants;
    for (const Conversion& c : GetParam().conversions) {
        const TDateTime centre = at(c.utc).dateOf();
        // One step is 1/96 of a day, or 15 minutes. The 193 steps run from one day before the
        // row's UTC midnight to one day after it, which covers the change whatever its hour.
        for (int step = -96; step <= 96; ++step) {
            instants.push_back(centre + step / 96.0);
        }
    }
    TDateTime start;
    start.encodeDate(2023, 1, 1);
    // 365 * 24 / 5 gives 1752 steps, exactly one year. As 5 does not divide 24, the hour of the
    // day shifts from day to day and the samples reach different times of day.
    for (int step = 0; step < 365 * 24 / 5; ++step) {
        instants.push_back(start + step * 5 / 24.0);
    }

    int checked = 0;
    for (const TDateTime& utc : instants) {
        const TDateTime local = utc.utcToLocal();
        // Zero marks an instant outside the convertible range. The Berlin row of 1970 yields 96
        // such instants before the epoch, and the UTC row of the year 3000 yields one, at the
        // start of 3001.
        if (local.value() == 0.0) {
            continue;
        }
        ++checked;
        // The local time alone cannot tell which of the two instants it came from. The test
        // therefore asks that the readings lie one hour apart and that the starting instant is one
        // of them.
        if (local.isInRepeatedHour()) {
            const TDateTime earlier = local.localToUtc(0);
            const TDateTime later = local.localToUtc(1);
            // The difference is in days. Rounding to whole milliseconds absorbs the error of the
            // floating-point subtraction.
            EXPECT_EQ(std::llround((later - earlier).value() * 86400000.0), 3600000) << text(local);
            EXPECT_TRUE(utc.sameTime(earlier) || utc.sameTime(later)) << text(utc);
        } else {
            // Outside the repeated hour there is a single reading, so the call without a mode and
            // both modes must agree.
            EXPECT_TRUE(local.localToUtc().sameTime(utc))
                << "UTC " << text(utc) << " local " << text(local) << " back " << text(local.localToUtc());
            EXPECT_TRUE(local.localToUtc(0).sameTime(utc)) << text(utc);
            EXPECT_TRUE(local.localToUtc(1).sameTime(utc)) << text(utc);
        }
    }
    // Guards against a loop that skips everything and passes. The 1752 samples of 2023 are enough
    // on their own to exceed the limit.
    EXPECT_GT(checked, 1000);
}

TEST_P(TDateTimeZone_numbers, RepeatedHourIsTheHourBeforeDaylightSavingEnds)
{
    // The false rows include the same hour one week off the change, and the hour skipped in
    // spring, such as 02:30 in Berlin on 2023-03-26, which occurs on no clock and so does not
    // repeat.
    for (const RepeatedHourCase& c : GetParam().repeatedHours) {
        EXPECT_EQ(at(c.local).isInRepeatedHour(), c.repeated) << c.local;
    }
}

TEST_P(TDateTimeZone_numbers, ModeChoosesTheInstantInsideTheRepeatedHour)
{
    const TDateTime local = at(GetParam().repeatedLocal);
    // Wrapping one side in std::string makes this compare characters. Two const char pointers
    // would compare addresses.
    const bool repeated = std::string(GetParam().earlierUtc) != GetParam().laterUtc;
    ASSERT_EQ(local.isInRepeatedHour(), repeated);
    EXPECT_EQ(text(local.localToUtc(0)), GetParam().earlierUtc);
    EXPECT_EQ(text(local.localToUtc(1)), GetParam().laterUtc);
    // A day has 1440 minutes, so the two modes differ by 60 inside a repeated hour and by 0
    // elsewhere.
    EXPECT_EQ(std::llround((local.localToUtc(1) - local.localToUtc(0)).value() * 1440.0), repeated ? 60 : 0);
    // Without a mode the repeated hour reads as standard time.
    EXPECT_EQ(text(local.localToUtc()), GetParam().laterUtc);
}

TEST_P(TDateTimeZone_numbers, ClockReadingsDifferByTheCurrentOffset)
{
    // The local reading is taken between two UTC readings. Less the zone's offset it must fall
    // between them, which checks the clock without knowing the time.
    const TDateTime utcBefore = TDateTime::nowUtc();
    const TDateTime local = TDateTime::now();
    const TDateTime utcAfter = TDateTime::nowUtc();
    const time_t seconds = std::time(nullptr);
    std::tm fields{};
    ASSERT_TRUE(localtime_r(&seconds, &fields));
    const double offsetDays = fields.tm_gmtoff / 86400.0;
    // The allowance of 1e-9 days is a little under 0.1 milliseconds. It covers the rounding of the
    // subtraction but not a whole millisecond.
    EXPECT_GE(local.value() - offsetDays, utcBefore.value() - 1e-9);
    EXPECT_LE(local.value() - offsetDays, utcAfter.value() + 1e-9);
    // Whole milliseconds: the value is exactly what its own fields compose.
    for (const TDateTime& t : {utcBefore, local}) {
        TDateTime again;
        again.encodeDateTime(t.year(), t.month(), t.day(), t.hour(), t.minute(), t.second(), t.millisecond());
        EXPECT_EQ(again.value(), t.value()) << text(t);
    }
    EXPECT_TRUE(local.utcToLocal().value() != 0.0);
    EXPECT_LE(utcBefore.utcToLocal(), local);
    EXPECT_GE(utcAfter.utcToLocal(), local);
    // Ages are given in days, so 1.0 / 86400 is one second. The second check moves the reading
    // back two days, past a limit of one day.
    EXPECT_FALSE(utcBefore.isOlderThanUtcNow(1.0 / 86400));
    EXPECT_TRUE((utcBefore - 2.0).isOlderThanUtcNow(1.0));

    int32_t hours = 0, minutes = 0;
    TDateTime::utcOffset(hours, minutes);
    // Hours and minutes both carry the sign. At St. John's standard offset of -12600 seconds, -3
    // hours needs -30 minutes to make up the sum.
    EXPECT_EQ(hours * 3600 + minutes * 60, fields.tm_gmtoff);
    char expected[48];
    const long off = fields.tm_gmtoff;
    // The sign is written separately and the digits come from the absolute value: -12600 gives
    // 12600 / 3600 = 3 and 1800 / 60 = 30, hence "-0330".
    std::snprintf(expected, sizeof expected, "%c%02ld%02ld", off < 0 ? '-' : '+', std::labs(off) / 3600,
                  std::labs(off) % 3600 / 60);
    EXPECT_EQ(TDateTime::utcOffsetText(), expected);
}

TEST_P(TDateTimeZone_numbers, ConversionsOutsideTheRuntimeRangeGiveZero)
{
    // These two lines mark the edges of the range: the last second before 1970 and the first
    // moment of the year 3001.
    EXPECT_EQ(at("1969-12-31 23:59:59").utcToLocal().value(), 0.0);
    EXPECT_EQ(at("3001-01-01 00:00:00").utcToLocal().value(), 0.0);
    TDateTime t(5.0);
    // A refused assignment must leave the old value in place, which is why t starts at 5.0 and not
    // at zero.
    EXPECT_FALSE(t.assignTimeT(-1, false));
    EXPECT_EQ(t.value(), 5.0);
    // A fraction of a millisecond keeps the nearest millisecond.
    EXPECT_EQ((at("2023-07-04 09:05:03.007") + 0.6 / 86400000.0).utcToLocal().millisecond(), 8);
    EXPECT_EQ((at("2023-07-04 09:05:03.007") + 0.4 / 86400000.0).utcToLocal().millisecond(), 7);
    // This count of seconds is 2023-07-04 09:05:03 UTC. With false as second argument the assigned
    // value is local time, so it must match the converted text below.
    const time_t seconds = 1688461503;
    ASSERT_TRUE(t.assignTimeT(seconds, false));
    EXPECT_EQ(text(t), text(at("2023-07-04 09:05:03").utcToLocal()));
}

INSTANTIATE_TEST_SUITE_P(Zones, TDateTimeZone_numbers, ::testing::ValuesIn(kZones),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so "Europe/Berlin" becomes "Europe_Berlin". The resulting
                             // names must stay unique.
                             std::string name = info.param.zone;
                             for (char& c : name) {
                                 if (c == '/')
                                     c = '_';
                             }
                             return name;
                         });

}  // namespace
