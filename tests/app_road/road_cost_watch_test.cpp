// The roads' watch of what the client costs: which figures a budget finds over it (and says so by name), what
// counts as input, the readings of a real process, and a failure noted in a road's process failing its run
// whatever the body reported.
#include "tests/app_road/road_cost_watch.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace vexor::road;

// Sixty-four bits wide because the cases below multiply it: 2048 * kMiB is 2^31, one more than a
// 32-bit int holds.
constexpr uint64_t kMiB = 1024 * 1024;

// Leaves uiCpuSeconds at 0, so a test that looks at the UI thread's share of the whole span has to
// set it itself.
RoadCostFigures roadCostTestFigures(double seconds, uint64_t written, uint64_t peak, double quietSeconds,
                                    double quietUi)
{
    RoadCostFigures figures;
    figures.seconds = seconds;
    figures.writtenBytes = written;
    figures.writtenCounter = "write_bytes";
    figures.peakMemoryBytes = peak;
    figures.quietSeconds = quietSeconds;
    figures.quietUiCpuSeconds = quietUi;
    return figures;
}

struct RoadCostCase {
    const char* what;
    RoadCostFigures figures;
    // An empty {} in a case gives the default limits: 16 MiB a minute, 1024 MiB of peak memory and
    // 10 % of a core.
    RoadCostBudget budget;
    // Texts the verdict holds; none: nothing is over.
    std::vector<std::string> named;
};

TEST(RoadCostBudget, NamesEachFigureOverItsBudget)
{
    RoadCostBudget raised;
    raised.writtenMiBPerMinute = 64;
    raised.reason = "the export writes its clip";
    // Bytes are judged as a rate: 20 MiB in 120 s is 10 MiB a minute and passes, 40 MiB in the
    // same time is 20 and does not. A life under a minute still has a whole minute's allowance, so
    // 15 MiB in 20 s passes although its rate would be 45. For the UI thread, 16 CPU seconds in 40
    // quiet ones are 40 %; 9 in 10 would be 90 %, but 10 quiet seconds are fewer than the 20
    // needed for a verdict.
    const std::vector<RoadCostCase> cases{
        {"a quiet road", roadCostTestFigures(120, 20 * kMiB, 300 * kMiB, 100, 2), {}, {}},
        {"bytes over 16 MiB a minute",
         roadCostTestFigures(120, 40 * kMiB, 300 * kMiB, 100, 2),
         {},
         {"bytes written (write_bytes): 40.0 MiB in 120 s", "16.0 MiB a minute"}},
        {"a short life has a minute's bytes", roadCostTestFigures(20, 15 * kMiB, 300 * kMiB, 0, 0), {}, {}},
        {"a raised budget holds", roadCostTestFigures(60, 40 * kMiB, 300 * kMiB, 40, 1), raised, {}},
        {"peak memory", roadCostTestFigures(60, 0, 2048 * kMiB, 40, 1), {}, {"peak memory (VmHWM): 2048 MiB"}},
        {"a busy quiet UI thread",
         roadCostTestFigures(60, 0, 300 * kMiB, 40, 16),
         {},
         {"UI thread CPU without input: 40.0 % of a core over 40 s", "budget of 10.0 %"}},
        {"too few quiet seconds to judge", roadCostTestFigures(60, 0, 300 * kMiB, 10, 9), {}, {}},
        {"all three",
         roadCostTestFigures(60, 17 * kMiB, 2048 * kMiB, 40, 16),
         {},
         {"bytes written", "peak memory", "UI thread CPU"}},
    };
    for (const RoadCostCase& each : cases) {
        const std::string verdict = roadCostOverBudget(each.figures, each.budget);
        // A case without texts demands an exactly empty verdict; the others look for fragments, so
        // the wording between them may change without breaking the test.
        if (each.named.empty()) {
            EXPECT_EQ(verdict, "") << each.what;
        }
        for (const std::string& text : each.named) {
            EXPECT_NE(verdict.find(text), std::string::npos) << each.what << ": " << verdict;
        }
    }
}

TEST(RoadCostBudget, TheSpanBetweenTwoReadingsKeepsTheLatersPeak)
{
    // Expected from these: 70 - 10 = 60 s and 6 - 5 = 1 MiB, while the peak stays 250 MiB rather
    // than the difference of 50. The UI thread's 3 CPU seconds in 60 s are 5 %, and its 0.5 in 50
    // quiet seconds are 1 %.
    const RoadCostFigures earlier = roadCostTestFigures(10, 5 * kMiB, 200 * kMiB, 0, 0);
    RoadCostFigures later = roadCostTestFigures(70, 6 * kMiB, 250 * kMiB, 50, 0.5);
    later.uiCpuSeconds = 3;
    const RoadCostFigures span = later - earlier;
    EXPECT_DOUBLE_EQ(span.seconds, 60);
    EXPECT_EQ(span.writtenBytes, kMiB);
    EXPECT_EQ(span.peakMemoryBytes, 250 * kMiB);
    EXPECT_DOUBLE_EQ(span.uiCorePercent(), 5);
    EXPECT_DOUBLE_EQ(span.quietUiCorePercent(), 1);
}

TEST(RoadCostInput, XdotoolsKeysPointerAndFocusAreInputItsLookupsAreNot)
{
    const std::vector<std::pair<std::vector<std::string>, bool>> cases{
        {{"xdotool", "key", "Return"}, true},
        {{"xdotool", "type", "--delay", "40", "--", "demo"}, true},
        {{"xdotool", "mousemove", "--sync", "10", "20"}, true},
        {{"xdotool", "click", "--repeat", "1", "1"}, true},
        {{"xdotool", "mousedown", "1"}, true},
        {{"xdotool", "windowfocus", "--sync", "123"}, true},
        {{"xdotool", "getmouselocation", "--shell"}, false},
        {{"xdotool", "search", "--onlyvisible", "--name", "Vexor"}, false},
        {{"xwininfo", "-root", "-tree"}, false},
        {{"xdotool"}, false},
    };
    for (const auto& [argv, input] : cases) {
        // The modulo keeps the label in range for a command of one word: 1 % 1 is 0, which prints
        // the program's name, while longer ones print their subcommand.
        EXPECT_EQ(roadCostIsInput(argv), input) << argv[1 % argv.size()];
    }
}

// A span is quiet only when it began a settling time after the start and the latest input, and no request of
// the road is being answered: a screen walk that takes longer than the settling time is the road's work.
TEST(RoadCostInput, ASpanIsQuietOnlySettledAfterTheLatestInputAndWithNoRequestUnderway)
{
    using std::chrono::seconds;
    // Made-up times, so that the test needs no waiting; 1000 s leaves room for inputs placed
    // before the start.
    const auto start = std::chrono::steady_clock::time_point(seconds(1000));
    const auto settle = RoadCostWatch::kSettle;
    struct SpanCase {
        const char* what;
        std::chrono::steady_clock::time_point spanStart;
        std::chrono::steady_clock::time_point lastInput;
        int underway;
        bool quiet;
    };
    // With a settling time of 10 s, an input at +35 s makes spans quiet from +45 s: one begun at
    // +40 s is not, one at +50 s is. The input 100 s before the start leaves the start's own
    // settling time to decide, and a span begun exactly at its end already counts. In the last two
    // cases both times have settled, so the requests underway alone prevent quiet.
    const std::vector<SpanCase> cases{
        {"within the settling time after the start", start + settle - seconds(1), start - seconds(100), 0, false},
        {"settled after the start, no input yet", start + settle, start - seconds(100), 0, true},
        {"within the settling time after an input", start + seconds(40), start + seconds(35), 0, false},
        {"settled after an input", start + seconds(50), start + seconds(35), 0, true},
        {"a walk underway longer than the settling time", start + seconds(50), start + seconds(35), 1, false},
        {"two requests underway", start + seconds(90), start + seconds(35), 2, false},
    };
    for (const SpanCase& each : cases) {
        EXPECT_EQ(roadCostSpanIsQuiet(each.spanStart, start, each.lastInput, each.underway), each.quiet) << each.what;
    }
}

// The watch's readings of this very process: what it writes with a sync reaches the disk's counter.
TEST(RoadCostWatch, ReadsTheBytesAProcessWritesItsPeakAndItsMainThread)
{
    const std::optional<RoadCostReading> first = roadCostRead(::getpid());
    ASSERT_TRUE(first.has_value()) << "/proc/self/io, status or the main thread's stat could not be read";
    EXPECT_GT(first->peakMemoryBytes, 0u);

    // Has to exist before the file is written, since its figures count from its start.
    RoadCostWatch watch(::getpid(), RoadCostBudget{});
    vexor::test::TempDir dir;
    const std::string path = dir.file("written");
    const std::string block(kMiB, 'x');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    }
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);
    // Takes a reading of its own while the watch runs, so the written blocks are counted without
    // waiting for the thread's next half-second turn.
    const RoadCostFigures figures = watch.figures();
    watch.stop();
    // At least, not exactly: the counter belongs to the whole process, which may write more than
    // these three blocks meanwhile.
    EXPECT_GE(figures.writtenBytes, 3 * kMiB) << figures.writtenCounter;
    EXPECT_GE(figures.uiCpuSeconds, 0);
    EXPECT_GE(figures.peakMemoryBytes, first->peakMemoryBytes);
    // Holds for a run of moments because the bytes are set against a full minute's 16 MiB.
    EXPECT_EQ(watch.overBudget(), "");
}

TEST(RoadCostWatch, ARaisedBudgetWithoutAReasonIsItselfAFailure)
{
    RoadCostBudget budget;
    // Above the default of 10 with the reason left empty; the missing reason must be reported even
    // though the watch is stopped at once.
    budget.quietUiCorePercent = 50;
    RoadCostWatch watch(::getpid(), budget);
    watch.stop();
    EXPECT_NE(watch.overBudget().find("raised without a reason"), std::string::npos);
}

TEST(RoadCostFailure_netns, ANotedFailureFailsTheRunAndNamesItBesideTheReport)
{
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        [] {
            // The report returned next names no stopping place, so only the noted failure can make
            // this run fail.
            roadCostNoteFailure("bytes written: 700 MiB");
            return std::string("{\"stoppedAt\":\"\"}");
        },
        std::chrono::seconds(60));
    // A failed body also leaves `made` false, so `bodyFailed` tells the outcome tested here from a
    // machine that cannot make a namespace. The latter fails in CI and skips elsewhere.
    if (!run.made && !run.bodyFailed) {
        if (vexor::test::runningInCi()) {
            FAIL() << "no network namespace: " << run.text;
        }
        GTEST_SKIP() << "no network namespace here: " << run.text;
    }
    EXPECT_FALSE(run.made);
    EXPECT_TRUE(run.bodyFailed);
    EXPECT_NE(run.text.find("bytes written: 700 MiB"), std::string::npos) << run.text;
    EXPECT_NE(run.text.find("{\"stoppedAt\":\"\"}"), std::string::npos) << run.text;
}

}  // namespace
