#include "common/system/rates/rate_counter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A counter on a clock the test moves by hand.
class RateCounterTest : public ::testing::Test {
protected:
    uint32_t now = 100000;  // ms; second 100 falls in bucket 0 of 4
    kova::TRateCounter counter{4, [this] { return now; }};

    void addTimes(int times, int32_t value)
    {
        for (int i = 0; i < times; ++i) {
            counter.add(value);
        }
    }
};

TEST_F(RateCounterTest, StartsEmptyWithoutCurrentSecond)
{
    EXPECT_EQ(counter.currentIndex(), -1);
    EXPECT_EQ(counter.buckets(), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(counter.total(), 0);
}

TEST_F(RateCounterTest, AveragesTheCompletedSecondsOfTheWindow)
{
    for (int second = 0; second < 3; ++second) {
        now = 100000 + second * 1000 + 10;
        addTimes(10, 1);
    }
    now = 103050;  // early in the fourth second
    EXPECT_FLOAT_EQ(counter.average(), 10.0f);
    EXPECT_FLOAT_EQ(counter.lastAverage(), 10.0f);
    EXPECT_EQ(counter.total(), 30);
}

TEST_F(RateCounterTest, SecondsWithoutAddReadZero)
{
    addTimes(9, 1);  // second 100
    now = 101500;
    addTimes(6, 1);  // second 101
    now = 103100;  // second 102 passed without add
    EXPECT_FLOAT_EQ(counter.average(), 5.0f);  // (9 + 6 + 0) / 3
    now = 110000;  // a long pause: everything old is gone
    EXPECT_FLOAT_EQ(counter.average(), 0.0f);
    EXPECT_EQ(counter.total(), 0);
}

// The ring restarts a bucket when its second comes round again, also when the add lands exactly n
// seconds after the last one (same bucket index, another second).
TEST_F(RateCounterTest, SameBucketOfALaterSecondStartsAfresh)
{
    addTimes(7, 1);  // second 100, bucket 0
    now = 104000;  // second 104, bucket 0 again
    counter.add(2);
    EXPECT_EQ(counter.buckets()[0], 2);
    EXPECT_EQ(counter.total(), 0);  // seconds 101..103 are zero
}

TEST_F(RateCounterTest, TotalDoesNotMoveTheWindow)
{
    addTimes(3, 1);
    now = 101000;
    addTimes(4, 1);
    now = 109000;  // much later, but no add yet
    EXPECT_EQ(counter.total(), 3);
    counter.add(0);
    EXPECT_EQ(counter.total(), 0);
}

TEST_F(RateCounterTest, FirstBucketAndReset)
{
    counter.setFirstBucket(42);
    EXPECT_EQ(counter.buckets()[0], 42);
    EXPECT_EQ(counter.total(), 42);
    counter.add(5);
    counter.reset();
    EXPECT_EQ(counter.currentIndex(), -1);
    EXPECT_EQ(counter.buckets(), (std::vector<int32_t>{0, 0, 0, 0}));
}

// One bucket has no completed seconds to average: the result is 0, not a division by zero.
TEST(RateCounter, TooFewBucketsAverageToZero)
{
    uint32_t now = 5000;
    kova::TRateCounter one(1, [&now] { return now; });
    one.add(10);
    now = 6000;
    const float average = one.average();
    EXPECT_TRUE(std::isfinite(average));
    EXPECT_EQ(average, 0.0f);
    kova::TRateCounter none(0, [&now] { return now; });
    none.add(1);
    EXPECT_EQ(none.average(), 0.0f);
    EXPECT_EQ(none.total(), 0);
}

TEST(RateCounter, DefaultClockIsTheTickCount)
{
    kova::TRateCounter counter(4);
    counter.add(3);
    EXPECT_GE(counter.currentIndex(), 0);
    EXPECT_LT(counter.currentIndex(), 4);
}

}  // namespace
