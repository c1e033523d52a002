#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/system/datetime/date_time_receive.h"

namespace {

using vms_common::kova_core::ReceiveTimeWindows;

constexpr double kReceiveTestSecond = 1.0 / 86400.0;
constexpr double kReceiveTestBase = 45000.25;

TEST(ReceiveTimeWindows, KeepsTheLastTenSeconds)
{
    struct Case {
        const char* name;
        std::vector<double> secondsAdded;
        std::vector<double> secondsKept;
    };
    const Case cases[] = {
        {"0 5 12", {0, 5, 12}, {5, 12}},
        {"exactly ten seconds stays", {0, 10}, {0, 10}},
        {"one stamp", {3}, {3}},
        {"a jump drops all but the new", {0, 1, 2, 60}, {60}},
        {"an older stamp trims nothing", {20, 5}, {20, 5}},
    };
    for (const Case& c : cases) {
        ReceiveTimeWindows first;
        ReceiveTimeWindows second;
        for (double s : c.secondsAdded) {
            first.addFirst(kReceiveTestBase + s * kReceiveTestSecond);
            second.addSecond(kReceiveTestBase + s * kReceiveTestSecond);
        }
        for (const auto* list : {&first.first(), &second.second()}) {
            ASSERT_EQ(list->size(), c.secondsKept.size()) << c.name;
            for (size_t i = 0; i < list->size(); ++i) {
                EXPECT_NEAR((*list)[i], kReceiveTestBase + c.secondsKept[i] * kReceiveTestSecond, 1e-11) << c.name;
            }
        }
        EXPECT_TRUE(first.second().empty());
        EXPECT_TRUE(second.first().empty());
    }
}

TEST(ReceiveTimeWindows, NotANumberIsNotStored)
{
    ReceiveTimeWindows windows;
    windows.addFirst(kReceiveTestBase);
    windows.addFirst(std::nan(""));
    windows.addFirst(kReceiveTestBase + 20 * kReceiveTestSecond);
    ASSERT_EQ(windows.first().size(), 1u) << "trimming still works after the bad stamp";
}

TEST(ReceiveTimeWindows, TimeAtOrBeforeSearchesFromTheNewest)
{
    ReceiveTimeWindows windows;
    for (double s : {1.0, 2.0, 3.0}) {
        windows.addFirst(kReceiveTestBase + s * kReceiveTestSecond);
    }
    windows.addSecond(kReceiveTestBase + 7 * kReceiveTestSecond);
    const auto at = [&](double s, bool useSecond) {
        return vms_common::kova_core::timeAtOrBefore(
            windows, kova::TDateTime(kReceiveTestBase + s * kReceiveTestSecond), useSecond);
    };
    EXPECT_FALSE(at(0.5, false).has_value());
    ASSERT_TRUE(at(2, false).has_value());
    EXPECT_DOUBLE_EQ(at(2, false)->value(), kReceiveTestBase + 2 * kReceiveTestSecond);
    EXPECT_DOUBLE_EQ(at(2.5, false)->value(), kReceiveTestBase + 2 * kReceiveTestSecond);
    EXPECT_DOUBLE_EQ(at(100, false)->value(), kReceiveTestBase + 3 * kReceiveTestSecond);
    EXPECT_FALSE(at(6, true).has_value());
    EXPECT_DOUBLE_EQ(at(7, true)->value(), kReceiveTestBase + 7 * kReceiveTestSecond);
    EXPECT_FALSE(vms_common::kova_core::timeAtOrBefore(ReceiveTimeWindows(), kova::TDateTime(1e6), false));
}

TEST(ReceiveTimeWindows, LatestDateTimeUsesTheClockAndTheReceiveStamps)
{
    ReceiveTimeWindows windows;
    const double before = kova::TDateTime::nowUtc().value();
    const double stamp = vms_common::kova_core::latestDateTime(windows).value();
    const double after = kova::TDateTime::nowUtc().value();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);

    // A receive stamp an hour ahead: the next one follows it by 2 ms, whatever the clock says.
    const double ahead = after + 3600 * kReceiveTestSecond;
    windows.addFirst(ahead);
    windows.addSecond(after + 7200 * kReceiveTestSecond);  // frame times take no part
    EXPECT_NEAR(vms_common::kova_core::latestDateTime(windows).value(), ahead + 0.002 * kReceiveTestSecond, 1e-11);
}

}  // namespace
