// The range collector over the failover records: the ranges an editor is limited to must be the ones the
// record's reader enforces, or an editor offers values the server's record refuses.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/marshalling/json/marshalling_json.h"
#include "common/marshalling/records/failover_records.h"
#include "common/marshalling/visitors/marshalling_range_visitor.h"

namespace vexor::test {
namespace {

using vms_common::marshalling::RangeVisitor;

struct RangeVisitorCase {
    const char* field;
    int64_t min;
    int64_t max;
};

TEST(RangeVisitor, TimeoutsGiveEachFieldItsDeclaredRange)
{
    vms_common::failover::FailoverTimeouts timeouts;
    RangeVisitor ranges;
    timeouts.accept(ranges);
    const RangeVisitorCase cases[] = {
        {"connected", 5, 60},       {"started", 5, 60},          {"keepalive", 30, 300},
        {"normalShutdown", 15, 60}, {"abnormalShutdown", 5, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(ranges.range(c.field).has_value());
        EXPECT_EQ(ranges.min(c.field), c.min);
        EXPECT_EQ(ranges.max(c.field), c.max);
    }
    // Texts are not collected.
    EXPECT_EQ(ranges.ranges().size(), 5u);
    EXPECT_FALSE(ranges.range("id").has_value());
    EXPECT_EQ(ranges.min("id"), 0);
    EXPECT_EQ(ranges.max("id"), 0);
}

TEST(RangeVisitor, MonitoredServerCollectsItsOwnIntegersButNotTheNestedPort)
{
    vms_common::failover::MonitoredServer server;
    RangeVisitor ranges;
    server.accept(ranges);
    EXPECT_EQ(ranges.range("port"), std::make_pair(int64_t{1}, int64_t{65535}));
    EXPECT_EQ(ranges.range("httpPort"), std::make_pair(int64_t{1}, int64_t{65535}));
    EXPECT_EQ(ranges.range("statusCode"), std::make_pair(int64_t{0}, int64_t{INT32_MAX}));
    // The database connection's port is a 16-bit field of a nested record: its range must not overwrite
    // the server's own "port".
    EXPECT_EQ(ranges.ranges().size(), 3u);
}

// The collected bounds are the reader's: a value at a bound is read, one beyond it is refused.
TEST(RangeVisitor, BoundsAgreeWithTheReader)
{
    vms_common::failover::FailoverTimeouts timeouts;
    RangeVisitor ranges;
    timeouts.accept(ranges);
    for (const auto& [field, range] : ranges.ranges()) {
        SCOPED_TRACE(field);
        for (int64_t value : {range.first, range.second, range.first - 1, range.second + 1}) {
            bool reported = false;
            nlohmann::json body = {{field, value}};
            vms_common::failover::FailoverTimeouts read;
            vms_common::marshalling::json::deserialize(
                body, 0, [&](const std::string&) { reported = true; }, 0, read);
            const bool inside = value >= range.first && value <= range.second;
            EXPECT_EQ(reported, !inside) << value;
        }
    }
}

}  // namespace
}  // namespace vexor::test
