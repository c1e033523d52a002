// What the client costs behind its screen while a road drives it: the bytes it writes, its peak memory and
// its UI thread's CPU time while no input comes, each held to a budget that a road may raise with a reason.
// A thread of the watch reads /proc/<pid>/io (write_bytes, or wchar where the kernel counts no block I/O),
// VmHWM of /proc/<pid>/status and utime + stime of the main thread's /proc/<pid>/task/<pid>/stat twice a
// second, so that the figures stand also when the client ends by itself.
//
//   RoadCostWatch watch(client.pid(), RoadCostBudget{});
//   roadCostNoteInput();                                // at every click, key, text typed or screen read
//   const RoadCostFigures before = watch.figures();
//   ...a minute untouched...
//   const RoadCostFigures minute = watch.figures() - before;
//   watch.stop();
//   if (const std::string over = watch.overBudget(); !over.empty()) { ...the road fails, naming it... }
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vexor::road {

// A road raises a figure with the reason it needs more; a raised figure without a reason fails the road.
struct RoadCostBudget {
    static constexpr double kDefaultWrittenMiBPerMinute = 16;
    static constexpr double kDefaultPeakMemoryMiB = 1024;
    static constexpr double kDefaultQuietUiCorePercent = 10;

    double writtenMiBPerMinute = kDefaultWrittenMiBPerMinute;
    double peakMemoryMiB = kDefaultPeakMemoryMiB;
    // The UI thread's share of a core over the seconds in which no input came (nor in the settling time
    // before them).
    double quietUiCorePercent = kDefaultQuietUiCorePercent;
    std::string reason;
};

// The figures of a span of the client's life (or of the whole of it).
struct RoadCostFigures {
    double seconds = 0;
    uint64_t writtenBytes = 0;
    // "write_bytes" where the kernel counts the bytes that reach the disk, else "wchar".
    std::string writtenCounter;
    uint64_t peakMemoryBytes = 0;
    double uiCpuSeconds = 0;
    // The seconds without input (settled) and the UI thread's CPU seconds in them.
    double quietSeconds = 0;
    double quietUiCpuSeconds = 0;

    double quietUiCorePercent() const { return quietSeconds > 0 ? 100.0 * quietUiCpuSeconds / quietSeconds : 0; }
    double uiCorePercent() const { return seconds > 0 ? 100.0 * uiCpuSeconds / seconds : 0; }
};

// The span between two readings (the peak is the later one's: VmHWM never falls).
RoadCostFigures operator-(const RoadCostFigures& later, const RoadCostFigures& earlier);
nlohmann::json roadCostJson(const RoadCostFigures& figures);

// What is over the budget, each figure named with its value and its limit; "" when nothing is. The quiet UI
// share is judged once there are at least kRoadCostQuietSecondsJudged quiet seconds.
inline constexpr double kRoadCostQuietSecondsJudged = 20;
std::string roadCostOverBudget(const RoadCostFigures& figures, const RoadCostBudget& budget);

// One reading of the process's counters now; nothing when its /proc entries cannot be read (it ended).
struct RoadCostReading {
    uint64_t writtenBytes = 0;
    std::string writtenCounter;
    uint64_t peakMemoryBytes = 0;
    double uiCpuSeconds = 0;
};
std::optional<RoadCostReading> roadCostRead(pid_t pid);

// Input reached the client now (xdotool's keys and pointer, the screen reader's questions): its UI thread's
// work in the settling time after it is no cost of standing still. For every watch of the process.
void roadCostNoteInput();
// The road asks the client for work that takes a while (a screen walk, a look of the screen reader): from
// its start to a settling time after its end, the UI thread's work is the answer, not a cost of standing still.
class RoadCostInputUnderway {
public:
    RoadCostInputUnderway();
    ~RoadCostInputUnderway();
    RoadCostInputUnderway(const RoadCostInputUnderway&) = delete;
    RoadCostInputUnderway& operator=(const RoadCostInputUnderway&) = delete;
};
// Whether a span of readings that began at `spanStart` counts as quiet: no input underway and the span
// begun a settling time after the watch's start and after the latest input.
bool roadCostSpanIsQuiet(std::chrono::steady_clock::time_point spanStart, std::chrono::steady_clock::time_point start,
                         std::chrono::steady_clock::time_point lastInput, int inputsUnderway);
// Whether the xdotool command line gives the client input (a key, a text, the pointer, the focus).
bool roadCostIsInput(const std::vector<std::string>& argv);

class RoadCostWatch {
public:
    // The settling time after the start and after each input, in which the UI thread's work is the answer
    // to what came, not a cost of standing still.
    static constexpr std::chrono::seconds kSettle{10};

    RoadCostWatch(pid_t pid, RoadCostBudget budget);
    ~RoadCostWatch();
    RoadCostWatch(const RoadCostWatch&) = delete;
    RoadCostWatch& operator=(const RoadCostWatch&) = delete;

    void setBudget(RoadCostBudget budget);
    // The figures from the start to the latest reading (taken now while the watch runs).
    RoadCostFigures figures();
    // Takes a last reading and ends the thread; the figures stand as they were then.
    void stop();
    // roadCostOverBudget of the whole life, with the reason of a raised budget missing named too.
    std::string overBudget();

private:
    void run();
    // Requires mutex_.
    void takeReading(std::chrono::steady_clock::time_point now);

    const pid_t pid_;
    const std::chrono::steady_clock::time_point start_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_.
    bool stopping_ = false;
    RoadCostBudget budget_;
    std::optional<RoadCostReading> first_;
    std::optional<RoadCostReading> last_;
    std::chrono::steady_clock::time_point lastAt_;
    double quietSeconds_ = 0;
    double quietUiCpuSeconds_ = 0;
};

// The failures of budgets noted in this process (the roads' bodies run in a namespace's process of their
// own): the namespace run fails with them whatever its body reported.
void roadCostNoteFailure(const std::string& why);

}  // namespace vexor::road
