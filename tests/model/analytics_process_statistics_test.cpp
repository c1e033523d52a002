// The statistics record of a recording process and the accumulation of the dialog's "Overall" row.
#include <gtest/gtest.h>

#include <limits>

#include "common/model/analytics/statistics/process_statistics.h"

namespace {

using vms_common::kova_core::TProcessStatistics;

// Covers the counters by which a recording process tracks its frames, from single counts to a
// reset.
TEST(ProcessStatistics, CountsAndPercentage)
{
    TProcessStatistics record;
    record.countStoredFrame();
    record.countStoredFrame();
    record.countLiveFrame();
    record.updatePercentage();
    // One live frame against two stored ones gives 1 / 2 * 100 = 50; live frames are measured
    // against the stored count.
    EXPECT_FLOAT_EQ(record.livePercentage, 50.0F);
    // Taking five from a count of one stops at 0 instead of going to -4.
    record.uncountLiveFrames(5);
    EXPECT_EQ(record.liveFrames, 0);
    record.countKey(3);
    record.countKey(3);
    EXPECT_EQ(record.keyTotals[3], 2);
    record.resetCounters();
    EXPECT_EQ(record.keyTotals[3], 0);
    EXPECT_EQ(record.storedFrames, 0);
    TProcessStatistics empty;
    empty.livePercentage = 12;
    empty.updatePercentage();
    EXPECT_FLOAT_EQ(empty.livePercentage, 12.0F);  // no stored frames: unchanged
}

TEST(ProcessStatistics, RateSinceCreationWaitsForAWholeSecond)
{
    TProcessStatistics record;
    // The 7 is a marker: it survives the first computeAverages() because less than a second has
    // passed since the record was created.
    record.keyZeroRateSinceCreation = 7;
    record.countKey(0);
    record.computeAverages();
    EXPECT_FLOAT_EQ(record.keyZeroRateSinceCreation, 7.0F);
    // TDateTime counts in days, so 10 / 86400 moves the creation time back ten seconds. Two keys
    // over about ten seconds give 0.2 per second, and the tolerance absorbs the run time of the
    // test.
    record.created = kova::TDateTime(record.created.value() - 10.0 / 86400.0);
    record.countKey(0);
    record.computeAverages();
    EXPECT_NEAR(record.keyZeroRateSinceCreation, 0.2F, 0.03F);
}

TEST(ProcessStatistics, OverallRowAccumulation)
{
    TProcessStatistics first;
    first.storedFrames = 10;
    first.liveFrames = 5;
    first.diskUsed = 100;
    first.firstImage = kova::TDateTime(45000.0);
    first.lastImage = kova::TDateTime(45010.0);
    first.storeDataAverage.setLastAverage(2.5F);
    TProcessStatistics second;
    second.storedFrames = 30;
    second.diskUsed = 50;
    second.firstImage = kova::TDateTime(44990.0);
    second.lastImage = kova::TDateTime(45005.0);
    second.storeDataAverage.setLastAverage(1.0F);
    TProcessStatistics overall;
    // clearValues() comes before the first accumulate() because it sets firstImage to the largest
    // double, so that the first real time is lower and replaces it.
    overall.clearValues();
    overall.accumulate(first);
    overall.accumulate(second);
    overall.updatePercentage();
    EXPECT_EQ(overall.storedFrames, 40);
    EXPECT_EQ(overall.diskUsed, 150);
    EXPECT_DOUBLE_EQ(overall.firstImage.value(), 44990.0);
    EXPECT_DOUBLE_EQ(overall.lastImage.value(), 45010.0);
    // The averages of the rows are added, not averaged again: 2.5 + 1.0 = 3.5.
    EXPECT_FLOAT_EQ(overall.storeDataAverage.lastAverage(), 3.5F);
    // The percentage is worked out from the summed counts, 5 live of 40 stored, not from the rows'
    // own percentages.
    EXPECT_FLOAT_EQ(overall.livePercentage, 12.5F);

    TProcessStatistics noImages;
    noImages.clearValues();
    TProcessStatistics zero;
    // A record without images must not pull the earliest time down to zero, so the start value
    // stays until fixFirstTime() turns it into 0 for display.
    noImages.accumulate(zero);
    EXPECT_EQ(noImages.firstImage.value(), std::numeric_limits<double>::max());
    noImages.fixFirstTime();
    EXPECT_EQ(noImages.firstImage.value(), 0.0);
}

TEST(ProcessStatistics, CapacityFromTheStorageVolume)
{
    TProcessStatistics record;
    record.diskUsed = 10;
    record.storagePath = "/";
    record.finish();
    EXPECT_GT(record.capacity, 10);
    TProcessStatistics missing;
    missing.diskUsed = 10;
    missing.storagePath = "/no/such/folder/for/sure";
    missing.finish();
    // When the volume can't be queried, the capacity falls back to the disk space already used,
    // here 10.
    EXPECT_EQ(missing.capacity, 10);
}

}  // namespace
