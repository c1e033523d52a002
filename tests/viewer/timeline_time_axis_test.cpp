// The time axis the timeline views share: the pixel table around the playback moment (its three kinds, the
// columns outside it), a strip wider than 3,695 pixels drawn to its right end, and the tick intervals by scale.
#include <gtest/gtest.h>

#include <memory>

#include "client/viewer/timeline/timeline_time_axis.h"
#include "common/system/datetime/date_time.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

constexpr double kAxisSecond = 1.0 / 86400.0;
constexpr double kAxisMoment = 46037.5;  // 2026-01-15 12:00 UTC

TEST(TimelineTimeAxis, TheTableHoldsTheCentreTheLeftEdgeAndItsLocalTime)
{
    widgets_test::ScopedTimeZone zone("Europe/Berlin");
    auto table = std::make_shared<TimelinePixelTable>();
    table->fill(kAxisMoment, 900, 600);
    ASSERT_EQ(table->columns(), 1001);
    const TimelinePixelDateTime pixel = TimelinePixelTable::reader(table);
    EXPECT_DOUBLE_EQ(pixel(500, kTimelineColumnCentre), kAxisMoment);
    EXPECT_NEAR(pixel(510, kTimelineColumnCentre) - kAxisMoment, 300 * kAxisSecond, 1e-9);
    EXPECT_NEAR(pixel(500, kTimelineColumnLeft), kAxisMoment - 15 * kAxisSecond, 1e-9);
    // Berlin in winter: one hour ahead.
    EXPECT_NEAR(pixel(500, kTimelineColumnLeftLocal), kAxisMoment + 3600 * kAxisSecond - 15 * kAxisSecond, 1e-7);
    // Outside the table and any other kind: 0.
    EXPECT_EQ(pixel(-1, 0), 0.0);
    EXPECT_EQ(pixel(1001, 0), 0.0);
    EXPECT_EQ(pixel(10, 3), 0.0);
    EXPECT_EQ(pixel(10, -1), 0.0);
}

TEST(TimelineTimeAxis, AStripWiderThan3695PixelsHasColumnsToItsRightEnd)
{
    auto table = std::make_shared<TimelinePixelTable>();
    table->fill(kAxisMoment, 30, 4000);  // 1 s per column
    ASSERT_EQ(table->columns(), 4401);
    EXPECT_NEAR(table->value(4400, kTimelineColumnCentre) - kAxisMoment, 2200 * kAxisSecond, 1e-8);
    EXPECT_NEAR(table->value(4096, kTimelineColumnCentre) - kAxisMoment, 1896 * kAxisSecond, 1e-8);
}

TEST(TimelineTimeAxis, TickIntervalsFollowTheScale)
{
    const struct {
        int scale;
        int minor;
        int major;
    } cases[] = {{1, 15, 60},          {10, 15, 60},          {20, 75, 300},      {60, 75, 300},
                 {120, 450, 1800},     {600, 450, 1800},      {900, 3600, 14400}, {3600, 3600, 14400},
                 {7200, 21600, 86400}, {10800, 21600, 86400}, {7, 21600, 86400}};
    for (const auto& c : cases) {
        const TimelineTickIntervals ticks = timelineTickIntervals(c.scale);
        EXPECT_EQ(ticks.minor, c.minor) << c.scale;
        EXPECT_EQ(ticks.major, c.major) << c.scale;
    }
}

}  // namespace
