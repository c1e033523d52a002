/*
 * Checks that the 64-bit millisecond clock moves on by at least 3 across a 3 ms sleep.
 */
#include "common/platform/platform_clock.h"

#include <gtest/gtest.h>

#include <time.h>

using namespace vexor::platform;

TEST(PlatformClock, NeverGoesBackwardsAndAdvances)
{
    const uint64_t first = monotonicMilliseconds();
    timespec pause{0, 3 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    const uint64_t second = monotonicMilliseconds();
    EXPECT_GE(second, first + 3);
    // Unsigned differences wrap, so whichever reading is ahead, one of the two stays small, even
    // across a 32-bit overflow.
    EXPECT_EQ(static_cast<uint32_t>(second) - tickCount32() <= 1000u ||
                  tickCount32() - static_cast<uint32_t>(second) <= 1000u,
              true);
}
