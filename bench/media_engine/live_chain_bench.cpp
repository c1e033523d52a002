// The live chain (decode, privacy step, render, output) on a 1080p25 H.264 clip made by ffmpeg, each step
// on its strand of an engine pool, one 640x360 panel:
//
// - LiveChainCpu: CPU time of the whole process per displayed frame (all steps, all threads) against
//   `ffmpeg -threads 1` decoding the same clip and scaling it bilinearly to 640x360 BGR24 (its CPU time per
//   frame, measured with wait4). Counter "ratio" = ours / ffmpeg's; goal at most 1.10.
// - LiveChainLatency: from handing a picture to the chain to its bitmap at the output, one frame at a time;
//   goal at most 40 ms.
// - LiveChainMemory: resident memory added per live viewer of the 1080p stream (8 viewers, each with its
//   own decoders, pools and panel, warmed up with a group of pictures); goal at most 25 MB.
// - LiveChainTiles/N: N viewers of the 1080p stream, each into its own 320x180 tile, fed in real time
//   (25 pictures a second each, as a wall of cameras) for 4 s after a second of warm-up on a pool of one thread per core the
//   process may use. Counters: frames dropped, the share of fed frames shown, frames shown per second per
//   tile, CPU per shown frame, and the share of its threads' time spent waiting for a core with the cores
//   the process got (the other counters are the machine's load, not the chain's, when that share is high).
//   Goal: 32 tiles without a dropped frame on 8 cores.
// - LiveChainTilesCold/N: the same wall without the warm-up, counted from the first picture. It means what
//   it says only as the first thing a process runs: `--benchmark_filter=LiveChainTilesCold/32` alone.
//   Goal: at least 90% of the fed frames shown at 32 tiles.
#include "common/base/threads/thread_locks.h"
#include "common/client_audio/audio_outputs.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/blur_task.h"
#include "common/media_engine/decode_task.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/media_output_task.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/strand_execution_context.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/test_support.h"
#include "tests/fakes/silent_audio_output.h"
#include "tests/media/media_test_streams.h"
#include "tests/media_service/live_chain_engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace m = vexor::test::media;
using vms_common::core::AsioThreadPool;
using vms_common::core::StrandExecutionContext;
using vms_common::graphics::RyxBitmap;
using namespace vms_common::kova_core_client;
using vms_common::kova_core_types::IBitmapOutputHandle;

constexpr int chainBenchFrames = 100;
// Frames fed ahead of the output at most where every frame must arrive: fewer than a viewer's pictures.
constexpr int chainBenchAhead = 3;

using ChainBenchSilence = vexor::fakes::SilentAudioOutput;

class ChainBenchHandle : public vms_common::kova_core_types::IBitmapOutputHandle {
public:
    bool equals(const IBitmapOutputHandle* other) const override { return other == this; }
};

// Counts frames and the time the last one arrived; copies nothing (the widget's slot copy is the widget's).
class ChainBenchOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    void draw(const RyxBitmap& frame) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++count;
            last = std::chrono::steady_clock::now();
            checksum += frame.pixel(frame.width() / 2, frame.height() / 2);
        }
        arrived.notify_all();
    }
    const IBitmapOutputHandle* handle() const override { return &handle_; }
    bool waitFor(int wanted)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(120), [&] { return count >= wanted; });
    }

    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    uint64_t checksum = 0;
    std::chrono::steady_clock::time_point last;

private:
    ChainBenchHandle handle_;
};

struct ChainBenchClip {
    std::string ffmpeg;
    std::string path;
    m::Frames frames;
    std::string error;
};

const ChainBenchClip& chainBenchClip()
{
    static ChainBenchClip clip = [] {
        ChainBenchClip made;
        made.ffmpeg = vexor::test::findProgram("ffmpeg");
        if (made.ffmpeg.empty()) {
            made.error = "ffmpeg not installed";
            return made;
        }
        made.path = m::ffmpegFile(made.ffmpeg, "chain1080.h264", {"-f",        "lavfi",
                                                                  "-i",        "testsrc2=size=1920x1080:rate=25",
                                                                  "-frames:v", std::to_string(chainBenchFrames),
                                                                  "-c:v",      "libx264",
                                                                  "-preset",   "veryfast",
                                                                  "-g",        "25",
                                                                  "-bf",       "0",
                                                                  "-b:v",      "4M",
                                                                  "-pix_fmt",  "yuv420p",
                                                                  "-f",        "h264"});
        if (made.path.empty()) {
            made.error = "ffmpeg could not make the clip";
            return made;
        }
        made.frames = m::splitH264(vexor::test::readFile(made.path));
        return made;
    }();
    return clip;
}

// One live viewer: its engine with the four steps on strands of the pool, and one panel.
struct ChainBenchViewer {
    ChainBenchViewer(AsioThreadPool& pool, int32_t width, int32_t height)
    {
        engine = std::make_unique<DeviceViewerEngine>("", 0, 1);
        auto counting = std::make_unique<ChainBenchOutput>();
        output = counting.get();
        {
            std::unique_ptr<vms_common::kova_core_types::IBitmapOutput> owned = std::move(counting);
            kova::TWriteLocker writer(*engine->displayContexts().lock);
            engine->displayContexts().add(owned, width, height);
        }
        auto strand = [&pool](uint64_t limit) {
            return std::make_shared<StrandExecutionContext>(pool.ioContext(), limit);
        };
        auto present = std::make_shared<MediaOutputTask>(strand(StrandExecutionContext::noLimit), nullptr, false,
                                                         std::make_unique<ChainBenchSilence>());
        std::weak_ptr<MediaOutputTask> weak = present;
        engine->setStopCallback([weak] {
            if (auto task = weak.lock()) {
                task->stop();
            }
        });
        engine->setTasks({std::make_shared<DecodeTask>(strand(32)), std::make_shared<BlurTask>(strand(32)),
                          std::make_shared<DisplayTask>(strand(32), nullptr, nullptr), present});
    }

    // A full strand shows only as a frame that never arrives.
    bool feed(const vms_common::graphics::TVideoDataStream& frame, int index)
    {
        return vexor::test::feedLiveChain(*engine, frame, index);
    }

    std::unique_ptr<DeviceViewerEngine> engine;
    ChainBenchOutput* output = nullptr;
};

double chainBenchProcessCpu()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU seconds (user + system) of one ffmpeg run; -1 when it failed.
double chainBenchFfmpegCpu(const ChainBenchClip& clip)
{
    std::vector<std::string> arguments = {clip.ffmpeg, "-nostdin", "-v",      "error", "-threads",
                                          "1",         "-i",       clip.path, "-vf",   "scale=640:360:flags=bilinear",
                                          "-pix_fmt",  "bgr24",    "-f",      "null",  "-"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, clip.ffmpeg.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void LiveChainCpu(benchmark::State& state)
{
    const ChainBenchClip& clip = chainBenchClip();
    if (!clip.error.empty() || clip.frames.empty()) {
        state.SkipWithError(clip.error.empty() ? "no frames" : clip.error.c_str());
        return;
    }
    const double ffmpegCpu = chainBenchFfmpegCpu(clip);
    AsioThreadPool pool(4, "Engine");
    double ours = 0;
    int64_t shown = 0;
    for (auto _ : state) {
        ChainBenchViewer viewer(pool, 640, 360);
        const double start = chainBenchProcessCpu();
        int fed = 0;
        for (size_t i = 0; i < clip.frames.size(); ++i) {
            // Fed as fast as the chain takes them, never so far ahead that the viewer runs out of pictures
            // (a live viewer drops a frame rather than queue more than its few decoded pictures).
            viewer.output->waitFor(fed - chainBenchAhead);
            if (!viewer.feed(*clip.frames[i], static_cast<int>(i))) {
                state.SkipWithError("a frame was dropped");
                return;
            }
            ++fed;
        }
        if (!viewer.output->waitFor(fed)) {
            state.SkipWithError("a frame was dropped");
            return;
        }
        ours += chainBenchProcessCpu() - start;
        shown += viewer.output->count;
    }
    const double oursPerFrame = ours / static_cast<double>(shown);
    const double ffmpegPerFrame = ffmpegCpu / static_cast<double>(clip.frames.size());
    state.counters["cpu_ms_per_frame"] = oursPerFrame * 1000;
    state.counters["ffmpeg_cpu_ms_per_frame"] = ffmpegPerFrame * 1000;
    state.counters["ratio"] = ffmpegCpu > 0 ? oursPerFrame / ffmpegPerFrame : -1;
    state.counters["frames"] = static_cast<double>(shown);
}
BENCHMARK(LiveChainCpu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void LiveChainLatency(benchmark::State& state)
{
    const ChainBenchClip& clip = chainBenchClip();
    if (!clip.error.empty() || clip.frames.empty()) {
        state.SkipWithError("no clip");
        return;
    }
    AsioThreadPool pool(4, "Engine");
    ChainBenchViewer viewer(pool, 640, 360);
    std::vector<double> latencies;
    int index = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int before = viewer.output->count;
        viewer.feed(*clip.frames[static_cast<size_t>(index) % clip.frames.size()], index);
        viewer.output->waitFor(before + 1);
        std::chrono::steady_clock::time_point last;
        {
            std::lock_guard<std::mutex> lock(viewer.output->mutex);
            last = viewer.output->last;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(last - start).count());
        ++index;
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["latency_ms_median"] = latencies[latencies.size() / 2];
    state.counters["latency_ms_p99"] = latencies[latencies.size() * 99 / 100];
    state.counters["latency_ms_max"] = latencies.back();
}
BENCHMARK(LiveChainLatency)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

int64_t chainBenchRssKb()
{
    FILE* status = std::fopen("/proc/self/statm", "r");
    if (status == nullptr) {
        return -1;
    }
    long pages = 0;
    long resident = 0;
    const int read = std::fscanf(status, "%ld %ld", &pages, &resident);
    std::fclose(status);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

void LiveChainMemory(benchmark::State& state)
{
    const ChainBenchClip& clip = chainBenchClip();
    if (!clip.error.empty() || clip.frames.size() < 25) {
        state.SkipWithError("no clip");
        return;
    }
    constexpr int viewers = 8;
    AsioThreadPool pool(4, "Engine");
    double perViewerMb = 0;
    for (auto _ : state) {
        // A first viewer warms the process-wide pools and the libraries up.
        {
            ChainBenchViewer warm(pool, 640, 360);
            for (int i = 0; i < 25; ++i) {
                warm.output->waitFor(i - chainBenchAhead);
                warm.feed(*clip.frames[static_cast<size_t>(i)], i);
            }
            warm.output->waitFor(25);
        }
        const int64_t before = chainBenchRssKb();
        std::vector<std::unique_ptr<ChainBenchViewer>> live;
        for (int v = 0; v < viewers; ++v) {
            live.push_back(std::make_unique<ChainBenchViewer>(pool, 640, 360));
            for (int i = 0; i < 25; ++i) {
                live.back()->output->waitFor(i - chainBenchAhead);
                live.back()->feed(*clip.frames[static_cast<size_t>(i)], i);
            }
            live.back()->output->waitFor(25);
        }
        const int64_t after = chainBenchRssKb();
        perViewerMb = static_cast<double>(after - before) / 1024.0 / viewers;
    }
    state.counters["mb_per_viewer"] = perViewerMb;
}
BENCHMARK(LiveChainMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Minor page faults of the whole process so far.
int64_t chainBenchMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The cores this process may run on (its affinity mask, e.g. taskset's), at least 1.
uint64_t chainBenchCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        return std::max(1u, std::thread::hardware_concurrency());
    }
    return static_cast<uint64_t>(std::max(1, CPU_COUNT(&set)));
}

// Time the process's threads have run and have waited on a run queue for a core (runnable, not running),
// summed over its threads, from the kernel's scheduler statistics; zeros where they are not available.
struct ChainBenchScheduling {
    double runSeconds = 0;
    double waitSeconds = 0;
};

ChainBenchScheduling chainBenchScheduling()
{
    ChainBenchScheduling total;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return total;
    }
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/schedstat";
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            unsigned long long run = 0;
            unsigned long long wait = 0;
            if (std::fscanf(file, "%llu %llu", &run, &wait) == 2) {
                total.runSeconds += static_cast<double>(run) * 1e-9;
                total.waitSeconds += static_cast<double>(wait) * 1e-9;
            }
            std::fclose(file);
        }
    }
    closedir(tasks);
    return total;
}

void chainBenchTiles(benchmark::State& state, bool warmUp)
{
    const ChainBenchClip& clip = chainBenchClip();
    if (!clip.error.empty() || clip.frames.size() < 25) {
        state.SkipWithError("no clip");
        return;
    }
    const int tiles = static_cast<int>(state.range(0));
    constexpr int seconds = 4;
    constexpr int rate = 25;
    const uint64_t cores = chainBenchCores();
    AsioThreadPool pool(cores, "Engine");
    int64_t fedTotal = 0;
    int64_t shownTotal = 0;
    double cpu = 0;
    double wall = 0;
    double ran = 0;
    double waited = 0;
    double measured = 0;
    int64_t faults = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<ChainBenchViewer>> tileViewers;
        for (int t = 0; t < tiles; ++t) {
            tileViewers.push_back(std::make_unique<ChainBenchViewer>(pool, 320, 180));
        }
        // One second of pictures first, not counted: a cold process pays a page fault for every page of
        // every new decoder buffer and picture, the chains fall behind, and the frames then queued behind
        // full strands each take fresh memory in turn. What is measured is the sustained wall.
        const auto warmStart = std::chrono::steady_clock::now();
        for (int k = 0; warmUp && k < rate; ++k) {
            std::this_thread::sleep_until(warmStart + std::chrono::milliseconds(1000 * k / rate));
            for (auto& viewer : tileViewers) {
                viewer->feed(*clip.frames[static_cast<size_t>(k) % clip.frames.size()], k);
            }
        }
        std::vector<int> warmShown(tileViewers.size(), 0);
        const auto warmDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (size_t t = 0; warmUp && t < tileViewers.size(); ++t) {
            ChainBenchOutput& output = *tileViewers[t]->output;
            std::unique_lock<std::mutex> lock(output.mutex);
            output.arrived.wait_until(lock, warmDeadline, [&] { return output.count >= rate; });
            warmShown[t] = output.count;
        }
        const double cpuStart = chainBenchProcessCpu();
        const int64_t faultsStart = chainBenchMinorFaults();
        const ChainBenchScheduling schedulingStart = chainBenchScheduling();
        const auto start = std::chrono::steady_clock::now();
        int64_t fed = 0;
        for (int k = rate; k < rate + seconds * rate; ++k) {
            // Every camera's picture k arrives at its time; the clip loops from its first key frame (the
            // measured pictures start at a key frame too).
            std::this_thread::sleep_until(start + std::chrono::milliseconds(1000 * (k - rate) / rate));
            const auto& frame = *clip.frames[static_cast<size_t>(k) % clip.frames.size()];
            for (auto& viewer : tileViewers) {
                viewer->feed(frame, k);
                ++fed;
            }
        }
        // What is still in the chains finishes; a frame dropped on the way never arrives, so the wait ends
        // at one deadline for all tiles.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int64_t shown = 0;
        auto lastShown = start;
        for (size_t t = 0; t < tileViewers.size(); ++t) {
            ChainBenchOutput& output = *tileViewers[t]->output;
            const int wanted = warmShown[t] + seconds * rate;
            std::unique_lock<std::mutex> lock(output.mutex);
            output.arrived.wait_until(lock, deadline, [&] { return output.count >= wanted; });
            shown += output.count - warmShown[t];
            lastShown = std::max(lastShown, output.last);
        }
        // From the first picture fed to the last one shown.
        wall += std::chrono::duration<double>(lastShown - start).count();
        cpu += chainBenchProcessCpu() - cpuStart;
        faults += chainBenchMinorFaults() - faultsStart;
        const ChainBenchScheduling schedulingEnd = chainBenchScheduling();
        ran += schedulingEnd.runSeconds - schedulingStart.runSeconds;
        waited += schedulingEnd.waitSeconds - schedulingStart.waitSeconds;
        measured += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fedTotal += fed;
        shownTotal += shown;
    }
    double load = -1;
    if (FILE* loadFile = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(loadFile, "%lf", &load) != 1) {
            load = -1;
        }
        std::fclose(loadFile);
    }
    // The machine's one-minute load: the figures mean little when other work holds the cores.
    state.counters["load"] = load;
    state.counters["cores"] = static_cast<double>(cores);
    state.counters["dropped"] = static_cast<double>(fedTotal - shownTotal);
    state.counters["shown_share"] = fedTotal > 0 ? static_cast<double>(shownTotal) / static_cast<double>(fedTotal) : 0;
    state.counters["fps_per_tile"] = wall > 0 ? static_cast<double>(shownTotal) / static_cast<double>(tiles) / wall : 0;
    state.counters["cpu_ms_per_frame"] = shownTotal > 0 ? cpu * 1000 / static_cast<double>(shownTotal) : 0;
    // On a shared machine the pool's threads may be runnable and still not run: the share of their time
    // spent waiting for a core, and the cores the process actually got. A high wait share means the figures
    // above measure the machine's load, not the chain (every frame the chain could not take in time is
    // dropped at a full strand, and the ones it took wait behind three strands of queued pictures).
    state.counters["runqueue_wait_share"] = ran + waited > 0 ? waited / (ran + waited) : 0;
    state.counters["cores_used"] = measured > 0 ? ran / measured : 0;
    // Fresh memory touched per shown frame: a cold chain that keeps taking new picture memory shows here.
    state.counters["page_faults_per_frame"] =
        shownTotal > 0 ? static_cast<double>(faults) / static_cast<double>(shownTotal) : 0;
}

void LiveChainTiles(benchmark::State& state)
{
    chainBenchTiles(state, true);
}
BENCHMARK(LiveChainTiles)
    ->Arg(8)
    ->Arg(16)
    ->Arg(24)
    ->Arg(32)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void LiveChainTilesCold(benchmark::State& state)
{
    chainBenchTiles(state, false);
}
BENCHMARK(LiveChainTilesCold)->Arg(8)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
