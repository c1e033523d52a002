// Lines logged before the log writer runs wait in a bounded buffer and are written first, at their level.
#include "client/app/early_log_buffer.h"

#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vms_common::logger::Logger;

TEST(EarlyLog, LinesAreReplayedInOrderAtTheirLevel)
{
    auto early = EarlyLogBuffer::install();
    Logger::instance().warningf("scan: %s", "port kept");
    Logger::instance().info("migration done");
    Logger::instance().user("audit");
    Logger::instance().error("bad file");
    EXPECT_EQ(early->lineCount(), 4u);

    // Detached first (as before the log writer starts): what is logged then goes only to the new sink,
    // and the kept lines follow with the replay.
    early->detach();
    Logger::instance().info("meanwhile");
    EXPECT_EQ(early->lineCount(), 4u);
    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    Logger::instance().addSink(sink);
    early->replay();
    Logger::instance().info("after");
    Logger::instance().removeSink(sink);

    const auto lines = sink->lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].kind, "warning");
    EXPECT_EQ(lines[0].text, "scan: port kept");
    EXPECT_EQ(lines[1].kind, "info");
    EXPECT_EQ(lines[1].text, "migration done");
    EXPECT_EQ(lines[2].kind, "user");
    EXPECT_EQ(lines[3].kind, "error");
    EXPECT_EQ(lines[4].text, "after");
    // The buffer is out of the logger: nothing more collects there.
    EXPECT_EQ(early->lineCount(), 0u);
    Logger::instance().info("later");
    EXPECT_EQ(early->lineCount(), 0u);
}

TEST(EarlyLog, BufferIsBoundedAndCountsWhatItDropped)
{
    auto early = EarlyLogBuffer::install();
    for (size_t i = 0; i < EarlyLogBuffer::kMaxLines + 5; ++i) {
        Logger::instance().debug("line " + std::to_string(i));
    }
    EXPECT_EQ(early->lineCount(), EarlyLogBuffer::kMaxLines);
    EXPECT_EQ(early->droppedCount(), 5u);
    Logger::instance().info(std::string(EarlyLogBuffer::kMaxBytes, 'x'));  // too big for what is left
    EXPECT_EQ(early->droppedCount(), 6u);

    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    Logger::instance().addSink(sink);
    early->replay();
    Logger::instance().removeSink(sink);
    EXPECT_EQ(sink->lines().size(), EarlyLogBuffer::kMaxLines + 1);
    EXPECT_TRUE(sink->contains("warning", "6 log lines of the start-up were dropped"));
}

TEST(EarlyLog, DiscardForgetsEverything)
{
    auto early = EarlyLogBuffer::install();
    Logger::instance().info("second instance");
    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    Logger::instance().addSink(sink);
    early->discard();
    Logger::instance().removeSink(sink);
    EXPECT_TRUE(sink->lines().empty());
    EXPECT_EQ(early->lineCount(), 0u);
}

}  // namespace
