#include "common/system/logger/logger_check.h"

#include <gtest/gtest.h>

#include "common/system/logger/logger.h"
#include "tests/common/recording_log_sink.h"

using vexor::test::RecordingLogSink;
using vms_common::logger::Logger;

namespace {

int checkCalls = 0;

void checkedStep(const int* value)
{
    VEXOR_CHECK(value != nullptr);
    ++checkCalls;
}

int checkedValue(const int* value)
{
    VEXOR_CHECK_OR_RETURN(value != nullptr && *value >= 0, -1);
    return *value * 2;
}

struct LoggerCheck : ::testing::Test {
    std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();
    void SetUp() override
    {
        checkCalls = 0;
        Logger::instance().addSink(sink);
    }
    void TearDown() override { Logger::instance().removeSink(sink); }
};

TEST_F(LoggerCheck, AHoldingContractRunsOnAndLogsNothing)
{
    const int value = 4;
    checkedStep(&value);
    EXPECT_EQ(checkCalls, 1);
    EXPECT_EQ(checkedValue(&value), 8);
    EXPECT_TRUE(sink->lines().empty());
}

TEST_F(LoggerCheck, ABrokenContractReturnsAndLogsExpressionFileAndLine)
{
    checkedStep(nullptr);
    EXPECT_EQ(checkCalls, 0);
    const int negative = -3;
    EXPECT_EQ(checkedValue(&negative), -1);

    const auto lines = sink->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, "error");
    EXPECT_NE(lines[0].text.find("Check failed: value != nullptr at "), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("logger_check_test.cpp:17"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[1].text.find("value != nullptr && *value >= 0"), std::string::npos) << lines[1].text;
}

}  // namespace
