#include "common/system/logger/log_entry.h"

#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>

using vexor::test::ScopedLogCapture;

namespace {

std::chrono::steady_clock::time_point g_fakeNow{};

std::chrono::steady_clock::time_point fakeClock()
{
    return g_fakeNow;
}

void advanceMs(int ms)
{
    g_fakeNow += std::chrono::milliseconds(ms);
}

struct LogEntryTest : ::testing::Test {
    void SetUp() override { kova::details::setLogEntryClock(&fakeClock); }
    void TearDown() override { kova::details::setLogEntryClock(nullptr); }

    // The lines the logger received, as "kind|text".
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        for (const auto& l : capture->lines()) {
            out.push_back(l.kind + "|" + l.text);
        }
        return out;
    }

    ScopedLogCapture capture;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(LogEntryTest, EachSubclassWritesAtItsLevel)
{
    {
        Error e(0);
        e.cmd("ExportVideoTag").add("count", 3);
    }
    {
        Info i(0);
        i.add("value", true).add("screen index", 2);
    }
    {
        Debug d(0);
    }
    {
        Warning w(7);
        w.cmd("SetupFailover").add("host", std::string("10.0.0.1")).add("port", 443u).message("connected");
    }
    {
        LogEntry plain(2, 0);
    }  // a plain entry writes nothing
    EXPECT_EQ(lines(), (Lines{"error|id:0 cmd: ExportVideoTag, count: 3", "info|id:0 value: true, screen index: 2",
                              "debug|id:0 ", "warning|id:7 cmd: SetupFailover, host: 10.0.0.1, port: 443, connected"}));
}

TEST_F(LogEntryTest, SeparatorsDependOnWhatCameBeforeAndCommandsComposeFirst)
{
    {
        Info i(0);
        i.add("a", 1).cmd("X");
    }
    {
        Info i(0);
        i.cmd("First").cmd("Second");
    }
    {
        Info i(0);
        i.message("m1").message("m2").add("k", -5LL);
    }
    {
        Info i(0);
        i.add("big", 18446744073709551615ULL).add("neg", int64_t{-9000000000}).add("text", "plain");
    }
    EXPECT_EQ(lines(), (Lines{"info|id:0 cmd: Xa: 1", "info|id:0 cmd: Second", "info|id:0 k: -5m1, m2",
                              "info|id:0 big: 18446744073709551615, neg: -9000000000, text: plain"}));
}

TEST_F(LogEntryTest, ThresholdSuppressesFastEntries)
{
    {
        Info fast(0, 100);
        fast.step();
        advanceMs(40);
        fast.stop();
    }
    {
        Info slow(0, 100);
        slow.step();
        advanceMs(150);
        slow.stop().add("rows", 5);
    }
    EXPECT_EQ(lines(), (Lines{"info|id:0 dt:150, rows: 5"}));
}

TEST_F(LogEntryTest, StepsEmitContinuationLinesAsLogLinesOfTheirOwn)
{
    {
        Warning w(0);
        w.step();
        w.cmd("Load").add("part", 1);
        advanceMs(12);
        w.step();
        w.add("part", 2).message("done");
        advanceMs(3);
    }
    // Each line is a log line of its own, at the entry's level: the log file gives each its stamp.
    const auto received = capture->lines();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].kind, "warning");
    EXPECT_EQ(received[0].text, "id:0 dt:12, cmd: Load, part: 1");
    EXPECT_EQ(received[1].kind, "warning");
    EXPECT_EQ(received[1].text, "id:0 dt:3 cmd: Load, part: 2, done");
}

TEST_F(LogEntryTest, ClearEmptiesThePartsButKeepsTheCounts)
{
    {
        Info i(0);
        i.cmd("Gone").add("k", 1);
        i.clear();
        i.add("after", 2);
    }
    // The id part is emptied too; the pair count keeps the separator rule.
    EXPECT_EQ(lines(), (Lines{"info| , after: 2"}));
}

using LogEntry_numbers = LogEntryTest;

TEST_F(LogEntry_numbers, IgnoreTheGlobalLocale)
{
    // Numbers are written without digit grouping whatever locale the program has set.
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    {
        Info i(1234567);
        i.add("bytes", 1234567);
    }
    std::locale::global(saved);
    EXPECT_EQ(lines(), (Lines{"info|id:1234567 bytes: 1234567"}));
}
