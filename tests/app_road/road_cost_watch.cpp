/*
 * Samples a process's /proc files twice a second on a background thread and checks bytes written,
 * peak memory and main-thread CPU against a budget. Each reading is folded under the watch's mutex
 * into a first reading, a last reading and running sums for quiet spans, from which the totals are
 * later derived. Whether a span is quiet depends on two process-wide atomics that input code
 * updates, so several watches share the same view of input. Stopping takes a last reading and
 * freezes the figures, which can still be judged afterwards.
 */
#include "tests/app_road/road_cost_watch.h"

#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <set>
#include <sstream>

namespace vexor::road {

namespace {

constexpr double kRoadCostMiB = 1024.0 * 1024.0;
constexpr auto kRoadCostPeriod = std::chrono::milliseconds(500);

// The steady clock's nanoseconds at the latest input; the lowest value before any.
std::atomic<int64_t> roadCostLastInputNs{std::numeric_limits<int64_t>::min()};
// The requests of the road that the client is working on now.
std::atomic<int> roadCostInputsUnderway{0};

// The number after "name:" in a /proc text of "name: value" lines; nothing when the line is missing.
std::optional<uint64_t> roadCostField(const std::string& text, const std::string& name)
{
    // The newline before the name ties the match to a line's start, so "write_bytes" is not found
    // inside "cancelled_write_bytes"; padding the text the same way lets its first line match too.
    const std::string marker = "\n" + name + ":";
    const std::string padded = "\n" + text;
    const size_t at = padded.find(marker);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    unsigned long long value = 0;
    if (std::sscanf(padded.c_str() + at + marker.size(), " %llu", &value) != 1) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(value);
}

// User plus system CPU seconds of one thread since it began; nothing when the text has no name in
// parentheses or ends before both times.
std::optional<double> roadCostThreadCpu(const std::string& statFile)
{
    const std::string stat = vexor::test::readFile(statFile);
    // A thread name may itself hold spaces and parentheses, so fields are counted only from the
    // last ')'.
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(name + 2));
    std::string field;
    // After the name: state is field 3, utime field 14 and stime field 15.
    for (int n = 3; n < 14 && fields >> field; ++n) {}
    // The loop has consumed fields 3 to 13, so the next two words are the user and system ticks.
    double user = 0;
    double system = 0;
    if (!(fields >> user >> system)) {
        return std::nullopt;
    }
    // The times are in clock ticks: at 100 ticks a second, 200 user and 50 system ticks give 2.5
    // s.
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string roadCostNumber(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

}  // namespace

// Only the running totals are subtracted. Peak memory is a high-water mark and stays the later
// one's, as does the counter's name.
RoadCostFigures operator-(const RoadCostFigures& later, const RoadCostFigures& earlier)
{
    RoadCostFigures span = later;
    span.seconds = later.seconds - earlier.seconds;
    // The byte counts are unsigned: a smaller later value gives 0 instead of wrapping to a huge
    // number.
    span.writtenBytes = later.writtenBytes >= earlier.writtenBytes ? later.writtenBytes - earlier.writtenBytes : 0;
    span.uiCpuSeconds = later.uiCpuSeconds - earlier.uiCpuSeconds;
    span.quietSeconds = later.quietSeconds - earlier.quietSeconds;
    span.quietUiCpuSeconds = later.quietUiCpuSeconds - earlier.quietUiCpuSeconds;
    return span;
}

nlohmann::json roadCostJson(const RoadCostFigures& figures)
{
    return nlohmann::json{{"seconds", figures.seconds},
                          {"writtenBytes", figures.writtenBytes},
                          {"writtenCounter", figures.writtenCounter},
                          {"peakMemoryBytes", figures.peakMemoryBytes},
                          {"uiCpuSeconds", figures.uiCpuSeconds},
                          {"quietSeconds", figures.quietSeconds},
                          {"quietUiCpuSeconds", figures.quietUiCpuSeconds}};
}

// Returns an empty text when within budget, otherwise every excess joined by "; ". A figure equal
// to its limit passes.
std::string roadCostOverBudget(const RoadCostFigures& figures, const RoadCostBudget& budget)
{
    std::string over;
    const auto add = [&over](const std::string& text) { over += (over.empty() ? "" : "; ") + text; };
    // A start writes its settings and logs: a life shorter than a minute is allowed a minute's bytes.
    const double minutes = std::max(1.0, figures.seconds / 60.0);
    const double written = static_cast<double>(figures.writtenBytes) / kRoadCostMiB;
    // With a budget of 10 MiB a minute, a life of 30 s may write 10 MiB and one of 90 s may write
    // 15 MiB.
    if (written > budget.writtenMiBPerMinute * minutes) {
        add("bytes written (" + figures.writtenCounter + "): " + roadCostNumber(written, 1) + " MiB in " +
            roadCostNumber(figures.seconds, 0) + " s, over the budget of " +
            roadCostNumber(budget.writtenMiBPerMinute, 1) + " MiB a minute");
    }
    const double peak = static_cast<double>(figures.peakMemoryBytes) / kRoadCostMiB;
    if (peak > budget.peakMemoryMiB) {
        add("peak memory (VmHWM): " + roadCostNumber(peak, 0) + " MiB, over the budget of " +
            roadCostNumber(budget.peakMemoryMiB, 0) + " MiB");
    }
    // The percentage is judged only after enough quiet time, because over a short span one brief
    // burst would dominate it.
    if (figures.quietSeconds >= kRoadCostQuietSecondsJudged &&
        figures.quietUiCorePercent() > budget.quietUiCorePercent) {
        add("UI thread CPU without input: " + roadCostNumber(figures.quietUiCorePercent(), 1) + " % of a core over " +
            roadCostNumber(figures.quietSeconds, 0) + " s, over the budget of " +
            roadCostNumber(budget.quietUiCorePercent, 1) + " %");
    }
    return over;
}

std::optional<RoadCostReading> roadCostRead(pid_t pid)
{
    const std::string folder = "/proc/" + std::to_string(pid);
    const std::string io = vexor::test::readFile(folder + "/io");
    const std::string status = vexor::test::readFile(folder + "/status");
    // On Linux the main thread's id equals the process id, so the UI figure is the CPU of the main
    // thread alone.
    const std::optional<double> ui = roadCostThreadCpu(folder + "/task/" + std::to_string(pid) + "/stat");
    // write_bytes counts what reaches the block layer (a rewritten cache file whatever its page cache does);
    // a kernel without block I/O accounting shows no such line, and then every write call's bytes count.
    std::optional<uint64_t> written = roadCostField(io, "write_bytes");
    std::string counter = "write_bytes";
    if (!written) {
        written = roadCostField(io, "wchar");
        counter = "wchar";
    }
    const std::optional<uint64_t> peakKiB = roadCostField(status, "VmHWM");
    // A reading is complete or absent. An exited process that is not yet reaped, for example, has
    // no VmHWM line and so gives none.
    if (!written || !peakKiB || !ui) {
        return std::nullopt;
    }
    return RoadCostReading{*written, counter, *peakKiB * 1024, *ui};
}

void roadCostNoteInput()
{
    roadCostLastInputNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

RoadCostInputUnderway::RoadCostInputUnderway()
{
    ++roadCostInputsUnderway;
    roadCostNoteInput();
}

RoadCostInputUnderway::~RoadCostInputUnderway()
{
    // The end is stamped before the count drops, so once the count is back at zero the time of
    // this input's end is already stored.
    roadCostNoteInput();
    --roadCostInputsUnderway;
}

bool roadCostSpanIsQuiet(std::chrono::steady_clock::time_point spanStart, std::chrono::steady_clock::time_point start,
                         std::chrono::steady_clock::time_point lastInput, int inputsUnderway)
{
    // The settling time runs from the later of the watch's start and the latest input, so start-up
    // work is left out as well. An input inside the span lies after spanStart and rules the span
    // out.
    return inputsUnderway == 0 && spanStart >= std::max(start, lastInput) + RoadCostWatch::kSettle;
}

bool roadCostIsInput(const std::vector<std::string>& argv)
{
    static const std::set<std::string> input{"key",         "keydown",        "keyup",      "type",
                                             "click",       "mousedown",      "mouseup",    "mousemove",
                                             "windowfocus", "windowactivate", "windowraise"};
    if (argv.size() < 2 || argv[0].find("xdotool") == std::string::npos) {
        return false;
    }
    // Every word is checked, not just the first, since one xdotool call can chain several
    // commands.
    return std::any_of(argv.begin() + 1, argv.end(), [](const std::string& word) { return input.count(word) > 0; });
}

RoadCostWatch::RoadCostWatch(pid_t pid, RoadCostBudget budget)
    : pid_(pid), start_(std::chrono::steady_clock::now()), budget_(std::move(budget))
{
    lastAt_ = start_;
    {
        // The baseline is read before the thread starts. If this reading fails, the first later
        // one that succeeds becomes the baseline.
        std::lock_guard<std::mutex> lock(mutex_);
        takeReading(start_);
    }
    thread_ = std::thread([this] { run(); });
}

RoadCostWatch::~RoadCostWatch()
{
    stop();
}

void RoadCostWatch::setBudget(RoadCostBudget budget)
{
    std::lock_guard<std::mutex> lock(mutex_);
    budget_ = std::move(budget);
}

// The caller must hold mutex_. A failed reading changes nothing, so after the process has gone the
// figures and their end time stay at the last successful reading.
void RoadCostWatch::takeReading(std::chrono::steady_clock::time_point now)
{
    const std::optional<RoadCostReading> reading = roadCostRead(pid_);
    if (!reading) {
        return;
    }
    if (!first_) {
        first_ = reading;
    } else if (last_) {
        // An input begun and ended within the span moved the latest input past the span's start.
        const auto lastInput =
            std::chrono::steady_clock::time_point(std::chrono::nanoseconds(roadCostLastInputNs.load()));
        // A span between two readings counts as quiet whole or not at all: one input 100 ms into a
        // 500 ms span drops all of it.
        if (roadCostSpanIsQuiet(lastAt_, start_, lastInput, roadCostInputsUnderway.load())) {
            quietSeconds_ += std::chrono::duration<double>(now - lastAt_).count();
            quietUiCpuSeconds_ += reading->uiCpuSeconds - last_->uiCpuSeconds;
        }
    }
    last_ = reading;
    lastAt_ = now;
}

void RoadCostWatch::run()
{
    // The wait releases the mutex while it sleeps, which lets figures(), setBudget() and stop() in
    // between readings.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // Readings a period apart: the watch's wait is its sampling clock, and stop() wakes it at once.
        if (wake_.wait_for(lock, kRoadCostPeriod, [this] { return stopping_; })) {
            break;
        }
        takeReading(std::chrono::steady_clock::now());
    }
}

RoadCostFigures RoadCostWatch::figures()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // After stop() no new reading is taken, so repeated calls return the same figures.
    if (!stopping_) {
        takeReading(std::chrono::steady_clock::now());
    }
    RoadCostFigures figures;
    figures.seconds = std::chrono::duration<double>(lastAt_ - start_).count();
    if (first_ && last_) {
        // Subtracting the smaller of the two keeps the unsigned result at 0 or above.
        figures.writtenBytes = last_->writtenBytes - std::min(last_->writtenBytes, first_->writtenBytes);
        figures.writtenCounter = last_->writtenCounter;
        figures.peakMemoryBytes = last_->peakMemoryBytes;
        figures.uiCpuSeconds = last_->uiCpuSeconds - first_->uiCpuSeconds;
    }
    figures.quietSeconds = quietSeconds_;
    figures.quietUiCpuSeconds = quietUiCpuSeconds_;
    return figures;
}

void RoadCostWatch::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return;
        }
        // The last reading comes before the flag, as figures() takes none once the flag is set.
        takeReading(std::chrono::steady_clock::now());
        stopping_ = true;
    }
    // Waking and joining happen outside the lock: run() must take the mutex again to leave its
    // wait, so joining while holding it would deadlock.
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string RoadCostWatch::overBudget()
{
    // figures() locks the same non-recursive mutex, so it has to be called before the lock below
    // is taken.
    const RoadCostFigures all = figures();
    RoadCostBudget budget;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        budget = budget_;
    }
    std::string over = roadCostOverBudget(all, budget);
    const RoadCostBudget defaults;
    // Raising any one limit above its default needs a reason; without one the result is non-empty
    // even when all figures are within budget. Lowered limits need none.
    const bool raised = budget.writtenMiBPerMinute > defaults.writtenMiBPerMinute ||
                        budget.peakMemoryMiB > defaults.peakMemoryMiB ||
                        budget.quietUiCorePercent > defaults.quietUiCorePercent;
    if (raised && budget.reason.empty()) {
        over += std::string(over.empty() ? "" : "; ") + "a budget raised without a reason";
    }
    return over;
}

void roadCostNoteFailure(const std::string& why)
{
    vexor::test::noteNamespaceBodyFailure(why);
}

}  // namespace vexor::road
