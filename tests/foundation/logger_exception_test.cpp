#include "common/system/logger/logger_exception.h"

#include <gtest/gtest.h>

#include "common/system/logger/logger.h"
#include "tests/common/recording_log_sink.h"

#include <stdexcept>

using vexor::test::RecordingLogSink;
using vms_common::logger::ExceptionLogLevel;
using vms_common::logger::Logger;

namespace {

struct LoggerException : ::testing::Test {
    std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();
    void SetUp() override { Logger::instance().addSink(sink); }
    void TearDown() override { Logger::instance().removeSink(sink); }
};

TEST_F(LoggerException, StandardAndUnknownExceptionsGetOneTextEach)
{
    EXPECT_FALSE(vms_common::logger::guardedCall("Parser step", [] { throw std::runtime_error("bad length"); }));
    EXPECT_FALSE(vms_common::logger::guardedCall("Timer step", [] { throw 42; }));
    const auto lines = sink->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, "error");
    EXPECT_NE(lines[0].text.find("Parser step failed with exception: bad length"), std::string::npos) << lines[0].text;
    EXPECT_EQ(lines[1].kind, "error");
    EXPECT_NE(lines[1].text.find("Timer step failed with exception: unknown exception"), std::string::npos)
        << lines[1].text;
}

TEST_F(LoggerException, ACallWithoutExceptionRunsOnceAndLogsNothing)
{
    int runs = 0;
    EXPECT_TRUE(vms_common::logger::guardedCall("Step", [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sink->lines().empty());
}

TEST_F(LoggerException, TheLevelChoosesTheLogKind)
{
    const std::pair<ExceptionLogLevel, const char*> cases[] = {{ExceptionLogLevel::Debug, "debug"},
                                                               {ExceptionLogLevel::Error, "error"},
                                                               {ExceptionLogLevel::Critical, "critical"}};
    for (const auto& [level, kind] : cases) {
        sink->clear();
        try {
            throw std::logic_error("no section");
        } catch (...) {
            vms_common::logger::logCaughtException("loadFromIni", level);
        }
        EXPECT_TRUE(sink->contains(kind, "loadFromIni failed with exception: no section")) << kind;
    }
}

TEST_F(LoggerException, CaughtExceptionTextNamesTheExceptionBeingHandled)
{
    try {
        throw std::out_of_range("index 7");
    } catch (...) {
        EXPECT_EQ(vms_common::logger::caughtExceptionText(), "index 7");
    }
    try {
        throw "text";
    } catch (...) {
        EXPECT_EQ(vms_common::logger::caughtExceptionText(), "unknown exception");
    }
}

}  // namespace
