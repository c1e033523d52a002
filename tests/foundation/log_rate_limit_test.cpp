// The bound on repeated log lines: the first lines of a key per period, then one count per period; keys
// apart; the number of keys remembered bounded.
#include "common/system/logfiles/log_rate_limit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using vms_common::logger::LogRateLimit;
using namespace std::chrono_literals;

TEST(LogRateLimit, AFloodWritesTheFirstLinesAndThenOneCountAPeriod)
{
    LogRateLimit limit(3, 60s);
    const LogRateLimit::Clock::time_point start{};
    size_t written = 0;
    size_t summaries = 0;
    size_t summed = 0;
    // 10 lines a second for five minutes.
    for (int i = 0; i < 3000; ++i) {
        const auto now = start + std::chrono::milliseconds(i * 100);
        written += limit.admit("10.0.0.1", now) ? 1 : 0;
        for (const LogRateLimit::Held& held : limit.takeDue(now)) {
            EXPECT_EQ(held.key, "10.0.0.1");
            ++summaries;
            summed += held.count;
        }
    }
    EXPECT_EQ(written, 3U);
    EXPECT_EQ(summaries, 4U);
    size_t rest = 0;
    for (const LogRateLimit::Held& held : limit.takeAll()) {
        rest += held.count;
    }
    EXPECT_EQ(written + summed + rest, 3000U);
    EXPECT_TRUE(limit.takeAll().empty());

    // A quiet period later the first lines are written again.
    const auto later = start + 400s;
    EXPECT_TRUE(limit.admit("10.0.0.1", later));
}

TEST(LogRateLimit, KeysCountApartAndTheirNumberIsBounded)
{
    LogRateLimit limit(1, 60s, 2);
    const LogRateLimit::Clock::time_point now{};
    EXPECT_TRUE(limit.admit("a", now));
    EXPECT_TRUE(limit.admit("b", now));
    EXPECT_FALSE(limit.admit("a", now));
    // A third key shares the count of all further keys.
    EXPECT_TRUE(limit.admit("c", now));
    EXPECT_FALSE(limit.admit("d", now));
    const auto due = limit.takeDue(now + 60s);
    ASSERT_EQ(due.size(), 2U);
    EXPECT_EQ(due[0].key, LogRateLimit::kOtherKeys);
    EXPECT_EQ(due[0].count, 1U);
    EXPECT_EQ(due[1].key, "a");
    EXPECT_EQ(due[1].count, 1U);
}

}  // namespace
