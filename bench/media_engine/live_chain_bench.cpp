// The live chain (decode, privacy step, render, output) on a 1080p25 H.264 clip of 250 frames made by
// ffmpeg, each step on its strand of an engine pool, one 640x360 panel. Goals are registered in
// scripts/bench_report.py, which runs each benchmark beside its reference.
//
// - LiveChainCpu: the whole clip through a new viewer's chain, in the CPU time of the whole process (all
//   steps, all threads), each frame handed over once the one before it is shown, as a live camera's
//   frames come (one every 40 ms, where the chain takes about 5); LiveChainReferenceCpu: the same frames
//   decoded by libavcodec on one thread and scaled bilinearly to 640x360 BGR24 with sws_scale, frame for
//   frame, in the same process and timed the same way. Goal: at most 1.05 times the reference.
//   Handed over up to three ahead instead (a burst, as after a stall of the network), the decode of one
//   frame runs beside the render of the one before on another core and the picture crosses cores: that
//   costs more than the reference's one core, and is not what a live camera sends.
// - LiveChainLatency: from handing a picture to the chain to its bitmap at the output, one frame at a time;
//   goal: median at most 10 ms, p99 at most 40 ms, also with the machine otherwise busy.
// - LiveChainMemory: resident memory added per live viewer of the 1080p stream (8 viewers, each with its
//   own decoders, pools and panel, warmed up with a group of pictures); goal at most 25 MB.
// - LiveChainTiles/N: N viewers of the 1080p stream, each into its own 320x180 tile, fed in real time
//   (25 pictures a second each, as a wall of cameras: each camera on its own clock, their pictures spread
//   over the picture period) for 4 s after a second of warm-up on a pool of one
//   thread per core the process may use. Counters: frames dropped, the share of fed frames shown, frames
//   shown per second per tile, CPU per shown frame, the latency from a picture handed to its chain to its
//   bitmap at the output (median, p99, maximum over the measured seconds), and the share of its threads'
//   time spent waiting for a core with the cores the process got (the other counters are the machine's
//   load, not the chain's, when that share is high). Goal: 48 tiles without a dropped frame on 8 cores.
// - LiveChainTilesCold/N: the same wall fed from its first picture on, without waiting for the first
//   second to be shown. It means what it says only as the first thing a process runs:
//   `--benchmark_filter=LiveChainTilesCold/32` alone. Goal: at 32 tiles no frame fed after the first
//   second dropped ("dropped_after_first_second" 0); the latency counters cover the frames fed after it.
//
// Every viewer is readied where it is made, as the media service readies a live viewer whose device names
// its stream (DecodeTask::prepare: H.264, 1920x1080).
#include "common/base/streams/memory_stream.h"
#include "common/base/threads/thread_locks.h"
#include "common/client_audio/audio_outputs.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/decoder_frame_pool.h"
#include "common/media/decoders/ffmpeg_decoder.h"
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
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

namespace m = vexor::test::media;
using vms_common::core::AsioThreadPool;
using vms_common::core::StrandExecutionContext;
using vms_common::graphics::RyxBitmap;
using namespace vms_common::kova_core_client;
using vms_common::kova_core_types::IBitmapOutputHandle;

constexpr int chainBenchFrames = 250;
// Frames fed ahead of the output at most where every frame must arrive: fewer than a viewer's pictures.
constexpr int chainBenchAhead = 3;

using ChainBenchSilence = vexor::fakes::SilentAudioOutput;

class ChainBenchHandle : public vms_common::kova_core_types::IBitmapOutputHandle {
public:
    bool equals(const IBitmapOutputHandle* other) const override { return other == this; }
};

// Counts frames and the time the last one arrived; copies nothing (the widget's slot copy is the widget's).
// With feed times noted (noteFed), also each frame's latency from its feed to its arrival here.
class ChainBenchOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    void draw(const RyxBitmap& frame) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++count;
            last = std::chrono::steady_clock::now();
            checksum += frame.pixel(frame.width() / 2, frame.height() / 2);
            const int index = presenting.load(std::memory_order_relaxed);
            if (index >= 0 && static_cast<size_t>(index) < fedAt.size() &&
                fedAt[static_cast<size_t>(index)] != std::chrono::steady_clock::time_point()) {
                latencies.push_back(
                    {index,
                     std::chrono::duration<double, std::milli>(last - fedAt[static_cast<size_t>(index)]).count()});
            }
        }
        arrived.notify_all();
    }
    void noteFed(int index, std::chrono::steady_clock::time_point at)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (static_cast<size_t>(index) >= fedAt.size()) {
            fedAt.resize(static_cast<size_t>(index) + 1);
        }
        fedAt[static_cast<size_t>(index)] = at;
    }
    const IBitmapOutputHandle* handle() const override { return &handle_; }
    bool waitFor(int wanted)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(120), [&] { return count >= wanted; });
    }

    struct Latency {
        int index;
        double ms;
    };

    std::mutex mutex;
    std::condition_variable arrived;
    // Guarded by mutex.
    int count = 0;
    uint64_t checksum = 0;
    std::chrono::steady_clock::time_point last;
    std::vector<std::chrono::steady_clock::time_point> fedAt;
    std::vector<Latency> latencies;
    // The feed index of the frame the output step presents now (set on the output step's strand).
    std::atomic<int> presenting{-1};

private:
    ChainBenchHandle handle_;
};

// The output step, telling the output which fed frame it presents (its receive time carries the index; the
// bench turns smoothing off, so a frame is presented inside process).
class ChainBenchPresent : public MediaOutputTask {
public:
    ChainBenchPresent(std::shared_ptr<StrandExecutionContext> strand, ChainBenchOutput* output)
        : MediaOutputTask(std::move(strand), nullptr, false, std::make_unique<ChainBenchSilence>()), output_(output)
    {
    }
    void process(const std::shared_ptr<ViewerItem>& item) override
    {
        const double days = item->resource->receiveTime().value() - 46000.0;
        output_->presenting.store(static_cast<int>(std::lround(days * 86400.0 * 25.0)), std::memory_order_relaxed);
        MediaOutputTask::process(item);
        output_->presenting.store(-1, std::memory_order_relaxed);
    }

private:
    ChainBenchOutput* output_;  // Not owned; the viewer's display context owns it.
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
        auto present = std::make_shared<ChainBenchPresent>(strand(StrandExecutionContext::noLimit), output);
        std::weak_ptr<MediaOutputTask> weak = present;
        engine->setStopCallback([weak] {
            if (auto task = weak.lock()) {
                task->stop();
            }
        });
        auto decode = std::make_shared<DecodeTask>(strand(32));
        engine->setTasks({decode, std::make_shared<BlurTask>(strand(32)),
                          std::make_shared<DisplayTask>(strand(32), nullptr, nullptr), present});
        // Where the viewer is made, as the media service does for a device that names its stream.
        decode->prepare(*engine, DecodePlan{5, 1920, 1080});
    }

    // A full strand shows only as a frame that never arrives.
    bool feed(const vms_common::graphics::TVideoDataStream& frame, int index)
    {
        output->noteFed(index, std::chrono::steady_clock::now());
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

// The whole clip through a new viewer's chain, each frame handed over once at most `ahead` frames are in
// the chain, never so far ahead that the viewer runs out of pictures (a live viewer drops a frame rather
// than queue more than its few decoded pictures). False when a frame was dropped.
bool chainBenchRunClip(AsioThreadPool& pool, const ChainBenchClip& clip, int ahead, int64_t& shown)
{
    ChainBenchViewer viewer(pool, 640, 360);
    int fed = 0;
    for (size_t i = 0; i < clip.frames.size(); ++i) {
        viewer.output->waitFor(fed - ahead);
        if (!viewer.feed(*clip.frames[i], static_cast<int>(i))) {
            return false;
        }
        ++fed;
    }
    if (!viewer.output->waitFor(fed)) {
        return false;
    }
    shown += viewer.output->count;
    return true;
}

void LiveChainCpu(benchmark::State& state)
{
    const ChainBenchClip& clip = chainBenchClip();
    if (!clip.error.empty() || clip.frames.empty()) {
        state.SkipWithError(clip.error.empty() ? "no frames" : clip.error.c_str());
        return;
    }
    AsioThreadPool pool(4, "Engine", AsioThreadPool::WakeOrder::MostRecentFirst);
    int64_t shown = 0;
    for (auto _ : state) {
        // One frame at a time, as a live camera's come.
        if (!chainBenchRunClip(pool, clip, 0, shown)) {
            state.SkipWithError("a frame was dropped");
            return;
        }
    }
    state.counters["frames"] = static_cast<double>(shown);
    state.SetItemsProcessed(shown);
}

BENCHMARK(LiveChainCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The reference a careful engineer writes for the same work on one thread: libavcodec decoding the clip's
// frames (the same Annex B bytes the chain's decoder gets, prepared beforehand) single-threaded, and
// sws_scale bilinear of each picture to a 640x360 BGR24 picture, frame for frame, decoder and scaler made
// anew for each clip as the chain makes a viewer. Timed like the candidate: the process's CPU time.
void LiveChainReferenceCpu(benchmark::State& state)
{
    const ChainBenchClip& clip = chainBenchClip();
    if (!clip.error.empty() || clip.frames.empty()) {
        state.SkipWithError(clip.error.empty() ? "no frames" : clip.error.c_str());
        return;
    }
    std::vector<std::unique_ptr<TRyxMemoryStream>> payloads;
    for (const auto& frame : clip.frames) {
        auto payload = std::make_unique<TRyxMemoryStream>();
        vms_common::graphics::rebuildH264Frame(*frame, *payload);
        // libavcodec reads up to 64 bytes beyond the payload: zeroed, outside the size.
        const uint64_t size = payload->size();
        payload->setSize(size + 64, true);
        std::memset(payload->memory() + size, 0, 64);
        payload->setSize(size, true);
        payloads.push_back(std::move(payload));
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    constexpr int width = 640;
    constexpr int height = 360;
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> picture(static_cast<size_t>(stride) * height + 64);
    int64_t shown = 0;
    uint64_t checksum = 0;
    for (auto _ : state) {
        AVCodecContext* context = avcodec_alloc_context3(codec);
        context->thread_count = 1;
        context->flags |= AV_CODEC_FLAG_LOW_DELAY;
        if (avcodec_open2(context, codec, nullptr) < 0) {
            avcodec_free_context(&context);
            state.SkipWithError("cannot open the H.264 decoder");
            return;
        }
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        SwsContext* scaler = nullptr;
        auto convert = [&] {
            scaler =
                sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                     width, height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
            uint8_t* planes[4] = {picture.data(), nullptr, nullptr, nullptr};
            const int strides[4] = {stride, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            checksum += picture[static_cast<size_t>(stride) * (height / 2) + width * 3 / 2];
            ++shown;
        };
        for (const auto& payload : payloads) {
            packet->data = reinterpret_cast<uint8_t*>(payload->memory());
            packet->size = static_cast<int>(payload->size());
            if (avcodec_send_packet(context, packet) == 0) {
                while (avcodec_receive_frame(context, frame) == 0) {
                    convert();
                }
            }
        }
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) == 0) {
            convert();
        }
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["frames"] = static_cast<double>(shown);
    state.SetItemsProcessed(shown);
}
BENCHMARK(LiveChainReferenceCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void LiveChainLatency(benchmark::State& state)
{
    const ChainBenchClip& clip = chainBenchClip();
    if (!clip.error.empty() || clip.frames.empty()) {
        state.SkipWithError("no clip");
        return;
    }
    AsioThreadPool pool(4, "Engine", AsioThreadPool::WakeOrder::MostRecentFirst);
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
BENCHMARK(LiveChainLatency)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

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
    AsioThreadPool pool(4, "Engine", AsioThreadPool::WakeOrder::MostRecentFirst);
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
BENCHMARK(LiveChainMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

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

// Time threads of the process have run and have waited on a run queue for a core (runnable, not running),
// and how many times they were put on a core, from the kernel's scheduler statistics; zeros where they are
// not available. The pool's threads (by their ids) apart from the others (the feeding thread, the
// benchmark's own): a thread that sleeps between short runs pays a wait for every wake-up, which on a
// machine with free cores is the time a sleeping core takes to start running it, not a shortage of cores.
struct ChainBenchScheduling {
    struct Threads {
        double runSeconds = 0;
        double waitSeconds = 0;
        double runs = 0;
    };
    Threads pool;
    Threads others;
};

ChainBenchScheduling chainBenchScheduling(const AsioThreadPool& pool, size_t poolThreads)
{
    std::vector<int32_t> poolIds;
    for (size_t i = 0; i < poolThreads; ++i) {
        poolIds.push_back(pool.threadId(i));
    }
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
            unsigned long long runs = 0;
            if (std::fscanf(file, "%llu %llu %llu", &run, &wait, &runs) == 3) {
                const auto id = static_cast<int32_t>(std::strtol(entry->d_name, nullptr, 10));
                ChainBenchScheduling::Threads& threads =
                    std::find(poolIds.begin(), poolIds.end(), id) != poolIds.end() ? total.pool : total.others;
                threads.runSeconds += static_cast<double>(run) * 1e-9;
                threads.waitSeconds += static_cast<double>(wait) * 1e-9;
                threads.runs += static_cast<double>(runs);
            }
            std::fclose(file);
        }
    }
    closedir(tasks);
    return total;
}

// When camera t of a wall of n sends its picture k, from the wall's start: every camera sends `rate`
// pictures a second on a clock of its own, so the cameras' pictures spread over each picture period
// instead of all arriving in the same instant (a burst that no wall of independent cameras sends, where
// every tile's picture would wait behind the others' on the pool and the latency would measure the queue).
std::chrono::microseconds chainBenchFeedTime(int k, int t, int n, int rate)
{
    const int64_t period = 1000000 / rate;
    return std::chrono::microseconds(period * k + period * t / std::max(1, n));
}

// A wall of tiles fed in real time. Warm: the first second of pictures is shown before the measured
// seconds start. Cold: the measured seconds follow the first one at once, and a process that starts with
// this wall pays its first touches of memory in them.
void chainBenchTiles(benchmark::State& state, bool cold)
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
    AsioThreadPool pool(cores, "Engine", AsioThreadPool::WakeOrder::MostRecentFirst);
    int64_t fedTotal = 0;
    int64_t shownTotal = 0;
    int64_t droppedAfterFirstSecond = 0;
    double cpu = 0;
    double wall = 0;
    ChainBenchScheduling::Threads poolScheduling;
    ChainBenchScheduling::Threads otherScheduling;
    double measured = 0;
    int64_t faults = 0;
    int64_t faultsAfterFirstSecond = 0;
    int64_t shownAfterFirstSecond = 0;
    std::vector<double> latencies;
    for (auto _ : state) {
        std::vector<std::unique_ptr<ChainBenchViewer>> tileViewers;
        for (int t = 0; t < tiles; ++t) {
            tileViewers.push_back(std::make_unique<ChainBenchViewer>(pool, 320, 180));
        }
        const double cpuFirst = chainBenchProcessCpu();
        const int64_t faultsFirst = chainBenchMinorFaults();
        const ChainBenchScheduling schedulingFirst = chainBenchScheduling(pool, cores);
        const auto firstSecond = std::chrono::steady_clock::now();
        for (int k = 0; k < rate; ++k) {
            for (int t = 0; t < tiles; ++t) {
                std::this_thread::sleep_until(firstSecond + chainBenchFeedTime(k, t, tiles, rate));
                tileViewers[static_cast<size_t>(t)]->feed(*clip.frames[static_cast<size_t>(k) % clip.frames.size()], k);
            }
        }
        // Warm: the first second's pictures are shown (or given up) before the measured seconds. A cold
        // process pays a page fault for every page of every new decoder buffer and picture there.
        std::vector<int> warmShown(tileViewers.size(), 0);
        const auto warmDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (size_t t = 0; !cold && t < tileViewers.size(); ++t) {
            ChainBenchOutput& output = *tileViewers[t]->output;
            std::unique_lock<std::mutex> lock(output.mutex);
            output.arrived.wait_until(lock, warmDeadline, [&] { return output.count >= rate; });
            warmShown[t] = output.count;
        }
        const double cpuStart = cold ? cpuFirst : chainBenchProcessCpu();
        const int64_t faultsStart = cold ? faultsFirst : chainBenchMinorFaults();
        const ChainBenchScheduling schedulingStart = cold ? schedulingFirst : chainBenchScheduling(pool, cores);
        const auto start = cold ? firstSecond + std::chrono::seconds(1) : std::chrono::steady_clock::now();
        const auto counted = cold ? firstSecond : start;
        int64_t fed = 0;
        int64_t faultsMeasured = 0;
        for (int k = rate; k < rate + seconds * rate; ++k) {
            // Every camera's picture k arrives at its time; the clip loops from its first key frame (the
            // measured pictures start at a key frame too).
            if (k == rate) {
                std::this_thread::sleep_until(start);
                faultsMeasured = chainBenchMinorFaults();
            }
            const auto& frame = *clip.frames[static_cast<size_t>(k) % clip.frames.size()];
            for (int t = 0; t < tiles; ++t) {
                std::this_thread::sleep_until(start + chainBenchFeedTime(k - rate, t, tiles, rate));
                tileViewers[static_cast<size_t>(t)]->feed(frame, k);
                ++fed;
            }
        }
        // What is still in the chains finishes; a frame dropped on the way never arrives, so the wait ends
        // at one deadline for all tiles.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int64_t shown = 0;
        auto lastShown = counted;
        for (size_t t = 0; t < tileViewers.size(); ++t) {
            ChainBenchOutput& output = *tileViewers[t]->output;
            const int before = cold ? 0 : warmShown[t];
            const int wanted = (cold ? rate : warmShown[t]) + seconds * rate;
            std::unique_lock<std::mutex> lock(output.mutex);
            output.arrived.wait_until(lock, deadline, [&] { return output.count >= wanted; });
            shown += output.count - before;
            shownAfterFirstSecond += std::max(0, output.count - before - (cold ? rate : 0));
            lastShown = std::max(lastShown, output.last);
            // The chain shows a tile's frames in order, so with n of its first second's frames shown the
            // rest are later ones: the frames after the first second that were not shown are at most
            // these (exact when none of the first second was dropped).
            droppedAfterFirstSecond +=
                std::max(0, seconds * rate - std::max(0, output.count - before - (cold ? rate : 0)));
        }
        // Latencies of the measured seconds' frames (fed after the first second), over all tiles.
        for (auto& viewer : tileViewers) {
            std::lock_guard<std::mutex> lock(viewer->output->mutex);
            for (const ChainBenchOutput::Latency& latency : viewer->output->latencies) {
                if (latency.index >= rate) {
                    latencies.push_back(latency.ms);
                }
            }
        }
        wall += std::chrono::duration<double>(lastShown - counted).count();
        cpu += chainBenchProcessCpu() - cpuStart;
        faults += chainBenchMinorFaults() - faultsStart;
        faultsAfterFirstSecond += chainBenchMinorFaults() - faultsMeasured;

        const ChainBenchScheduling schedulingEnd = chainBenchScheduling(pool, cores);
        const auto add = [](ChainBenchScheduling::Threads& sum, const ChainBenchScheduling::Threads& end,
                            const ChainBenchScheduling::Threads& begin) {
            sum.runSeconds += end.runSeconds - begin.runSeconds;
            sum.waitSeconds += end.waitSeconds - begin.waitSeconds;
            sum.runs += end.runs - begin.runs;
        };
        add(poolScheduling, schedulingEnd.pool, schedulingStart.pool);
        add(otherScheduling, schedulingEnd.others, schedulingStart.others);
        measured += std::chrono::duration<double>(std::chrono::steady_clock::now() - counted).count();
        fedTotal += fed + (cold ? static_cast<int64_t>(rate) * tiles : 0);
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
    state.counters["dropped_after_first_second"] = static_cast<double>(droppedAfterFirstSecond);
    state.counters["shown_share"] = fedTotal > 0 ? static_cast<double>(shownTotal) / static_cast<double>(fedTotal) : 0;
    state.counters["fps_per_tile"] = wall > 0 ? static_cast<double>(shownTotal) / static_cast<double>(tiles) / wall : 0;
    state.counters["cpu_ms_per_frame"] = shownTotal > 0 ? cpu * 1000 / static_cast<double>(shownTotal) : 0;
    // On a shared machine the pool's threads may be runnable and still not run: the share of their time
    // spent waiting for a core, and the cores the process actually got. A high wait share means the figures
    // above measure the machine's load, not the chain (every frame the chain could not take in time is
    // dropped at a full strand, and the ones it took wait behind three strands of queued pictures).
    // Summed over the pool's threads and the feeding thread alike: of the time they were runnable, the share
    // they waited. Each wake-up of a sleeping thread adds the time until it runs, so the share is only read
    // as a shortage of cores together with the mean wait per run and the runs per frame: short against a
    // frame's few milliseconds of work where cores are free, as long as that work or longer where the
    // threads queue behind other work; and every hop that wakes a thread adds a run (and its wait).
    const double ran = poolScheduling.runSeconds + otherScheduling.runSeconds;
    const double waited = poolScheduling.waitSeconds + otherScheduling.waitSeconds;
    state.counters["runqueue_wait_share"] = ran + waited > 0 ? waited / (ran + waited) : 0;
    state.counters["pool_runqueue_wait_share"] =
        poolScheduling.runSeconds + poolScheduling.waitSeconds > 0
            ? poolScheduling.waitSeconds / (poolScheduling.runSeconds + poolScheduling.waitSeconds)
            : 0;
    state.counters["pool_wait_us_per_run"] =
        poolScheduling.runs > 0 ? poolScheduling.waitSeconds * 1e6 / poolScheduling.runs : 0;
    state.counters["pool_runs_per_frame"] = shownTotal > 0 ? poolScheduling.runs / static_cast<double>(shownTotal) : 0;
    state.counters["cores_used"] = measured > 0 ? ran / measured : 0;
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&latencies](size_t per100) {
        return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, latencies.size() * per100 / 100)];
    };
    state.counters["latency_ms_median"] = percentile(50);
    state.counters["latency_ms_p99"] = percentile(99);
    state.counters["latency_ms_max"] = latencies.empty() ? 0.0 : latencies.back();
    // Fresh memory touched per shown frame: a cold chain that keeps taking new picture memory shows here.
    // The whole run's (a cold one's first second readies its viewers' pictures), and the measured seconds'
    // alone (frames fed after the first second; a readied chain touches next to nothing fresh there).
    state.counters["page_faults_per_frame"] =
        shownTotal > 0 ? static_cast<double>(faults) / static_cast<double>(shownTotal) : 0;
    // Not counted when nothing fed after the first second was shown: there is no frame to divide by, and a 0
    // would read as a goal met.
    if (shownAfterFirstSecond > 0) {
        state.counters["page_faults_per_frame_after_first_second"] =
            static_cast<double>(faultsAfterFirstSecond) / static_cast<double>(shownAfterFirstSecond);
    }
}

void LiveChainTiles(benchmark::State& state)
{
    chainBenchTiles(state, false);
}
BENCHMARK(LiveChainTiles)
    ->Arg(8)
    ->Arg(16)
    ->Arg(24)
    ->Arg(32)
    ->Arg(40)
    ->Arg(48)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void LiveChainTilesCold(benchmark::State& state)
{
    chainBenchTiles(state, true);
}
BENCHMARK(LiveChainTilesCold)
    ->Arg(8)
    ->Arg(32)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
