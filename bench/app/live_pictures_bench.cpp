// The live pictures of the real client against FFmpeg, in one run.
// - Candidate: the built client ("VexorClient -demo") on Xvfb (1920x1080) against the demonstration site
//   started with --full-hd N (and --cameras N past its 16): N cameras of 1920x1080 H.264 at 25 pictures a
//   second shown in its start layout "Demo full HD" (1, 4, 16 and 64 panels). Once every panel shows a
//   picture and the client has settled, its CPU seconds (user and system, all threads, from /proc/PID/stat)
//   per second over a window of 30 s (5 s with no panel). 64 panels are measured where the site serves that
//   many full-HD cameras (kDemoFullHdMostCameras).
// - Reference, right after in the same run and on the same cores (the benchmark's own, which its children
//   inherit): FFmpeg decoding the same stream (the site's loop three times over: the window's 30 s of
//   pictures) and scaling it to each panel's picture size with the client's filter into the 32-bit pixels a
//   window paints, one process a panel, each on one thread
//   (`ffmpeg -threads 1 -filter_threads 1 -i <stream> -vf scale=W:H:flags=bilinear -pix_fmt bgra -f null -`),
//   all at once; their CPU seconds from their rusage per second of pictures decoded. Then the same processes
//   reading their input at the stream's 25 pictures a second (`-re`), as the client gets its pictures live:
//   the paced reference, the work a live client does.
// Counters per count n: client_cpu_n, ffmpeg_cpu_n and ratio_n (against FFmpeg flat out), ffmpeg_paced_cpu_n
// and ratio_paced_n (against FFmpeg paced: the goal's figure), client_ui_cpu_n (the
// client's UI thread alone: painting), resident_mb_n (the client's resident size at the window's end),
// shown_fps_least_n (the fewer picture changes a second of the first and the last panel, right after the
// window: a ratio compares the same work only where the client showed every picture, 25);
// resident_mb_logged_in (the layout of no panel shown), mb_per_stream (16 streams' resident size above the
// logged-in one, per stream), ffmpeg_mb_per_decoder (what one more decoder and scaler of the same stream to
// the 16 panels' picture size adds to one FFmpeg process) and memory_ratio (the one against the other);
// shown_fps_panel_1 (one stream: the picture changes of a part of the panel
// where every picture differs, grabbed at 100 a second for 4 s, per second: 25 when every picture is
// shown); runqueue_wait_share (the largest share of time the client's threads waited for a core in a
// window: above a quarter the machine's other work, not the client, decides the figures of time).
// Everything runs in the benchmark's network namespace (the site on the ports an installation has).
#include "tests/app_road/app_road.h"
#include "tests/app_road/live_panels_road.h"
#include "tests/common/thread_scheduling.h"
#include "tests/peers/demo_site/demo_site_full_hd.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace road = vexor::road;

// The window the CPU time is measured over, after the pictures run, and the settling before it (the first
// key picture, the pools filled, the layout's first paints).
constexpr auto kLiveWindow = 30s;
constexpr auto kLiveSettle = 5s;
// The client logged in with no panel gives the base of the resident size per stream; its CPU there (the
// idle client's, shown and not judged) is steady within seconds, so its window is short.
constexpr auto kLiveIdleWindow = 5s;
constexpr int kLiveLoops = 3;  // 3 x 250 pictures: the window's 30 s of pictures for the reference
constexpr int kLiveRate = 25;
// The seconds a panel's picture changes are grabbed for.
constexpr int kLiveShownSeconds = 4;

void liveFindBuild()
{
    setenv("VEXOR_BINARY_DIR", VEXOR_BENCH_BINARY_DIR, 0);
}

// The panels' picture sizes of "Demo full HD" with n panels on the road's screen.
std::vector<LayoutRect> livePictureRects(const road::RoadScreen& screen, int panels)
{
    std::vector<LayoutRect> design;
    for (const auto& [left, top, width, height] : vexor::demo::demoFullHdPanels(panels)) {
        design.push_back({left, top, left + width, top + height});
    }
    std::vector<LayoutRect> pictures;
    for (const road::RoadPanel& panel : road::roadPanelsOf(screen, vexor::demo::kDemoFullHdDesignWidth,
                                                           vexor::demo::kDemoFullHdDesignHeight, design)) {
        pictures.push_back(panel.video);
    }
    return pictures;
}

struct LiveFigures {
    std::string stoppedAt;
    double clientCpu = 0;  // per second
    double uiCpu = 0;  // the client's UI thread alone, per second
    double ffmpegCpu = 0;  // per second of pictures
    double ffmpegPacedCpu = 0;  // per second of pictures, each process reading at the stream's rate
    double residentMb = 0;
    double waitShare = 0;
    double shownRate = 0;  // the first panel's
    double leastShownRate = 0;  // the fewer of the first and the last panel's
    // What one more decoder and scaler of the stream to the first panel's size adds to one FFmpeg process
    // (the count the memory is compared at only).
    double ffmpegDecoderMb = 0;
};

// The panel count whose resident size per stream is compared with FFmpeg's per decoder.
constexpr int kLiveMemoryPanels = 16;

// One count: the site with that many panels, the client logged in, its window, then FFmpeg's reference.
LiveFigures liveRun(int panels)
{
    LiveFigures figures;
    road::Road::Options options;
    options.name = "live_pictures_" + std::to_string(panels);
    options.screen = {road::kRoadWideWidth, road::kRoadWideHeight, 1.0};
    options.siteArguments = {"--default-ports", "--full-hd", std::to_string(panels)};
    // The site has 16 full-HD cameras unless told more, and refuses a layout of more panels than cameras.
    if (panels > vexor::demo::kDemoFullHdCameras) {
        options.siteArguments.insert(options.siteArguments.end(), {"--cameras", std::to_string(panels)});
    }
    road::Road site(options);
    if (!site.ok()) {
        figures.stoppedAt = "site: " + site.why();
        return figures;
    }
    if (site.startClient().empty() || !site.logIn("demo", "demo")) {
        figures.stoppedAt = "login: " + site.why();
        return figures;
    }
    const std::vector<LayoutRect> pictures = livePictureRects(site.screen(), panels);
    if (panels > 0) {
        std::vector<road::RoadPanel> shown;
        for (const LayoutRect& picture : pictures) {
            road::RoadPanel panel = road::roadPanelAt(picture, 1.0);
            panel.compared = picture;
            shown.push_back(panel);
        }
        const QImage screen = site.waitForScreen(
            "pictures", [&shown](const QImage& grab) { return road::roadPanelsShowPictures(grab, shown); }, 180s);
        if (screen.isNull()) {
            figures.stoppedAt = "pictures";
            return figures;
        }
    }
    const pid_t pid = site.client()->pid();
    std::this_thread::sleep_for(kLiveSettle);
    const double cpuBefore = site.clientCpuSeconds();
    const double uiBefore = site.uiThreadCpuSeconds();
    const auto [ranBefore, waitedBefore] = vexor::test::processScheduling(pid);
    const auto from = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(panels > 0 ? kLiveWindow : kLiveIdleWindow);
    const double cpuAfter = site.clientCpuSeconds();
    const double uiAfter = site.uiThreadCpuSeconds();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    const auto [ranAfter, waitedAfter] = vexor::test::processScheduling(pid);
    figures.clientCpu = (cpuAfter - cpuBefore) / seconds;
    figures.uiCpu = (uiAfter - uiBefore) / seconds;
    figures.residentMb = road::roadResidentMb(pid);
    const double ran = ranAfter - ranBefore;
    const double waited = waitedAfter - waitedBefore;
    figures.waitShare = ran + waited > 0 ? waited / (ran + waited) : 0;
    if (panels > 0) {
        figures.shownRate = road::roadShownRate(site, pictures.front(), kLiveShownSeconds);
        figures.leastShownRate =
            panels == 1 ? figures.shownRate
                        : std::min(figures.shownRate, road::roadShownRate(site, pictures.back(), kLiveShownSeconds));
    }
    site.stopClient();
    if (panels > 0) {
        const std::string window = road::roadLoopWindow(site, kLiveLoops);
        const double cpu = road::roadFfmpegCpu(window, pictures);
        if (cpu < 0) {
            figures.stoppedAt = "ffmpeg's reference";
            return figures;
        }
        const double pictureSeconds = kLiveLoops * vexor::demo::kDemoFullHdLoopFrames / static_cast<double>(kLiveRate);
        figures.ffmpegCpu = cpu / pictureSeconds;
        const double paced = road::roadFfmpegCpu(window, pictures, true);
        if (paced < 0) {
            figures.stoppedAt = "ffmpeg's paced reference";
            return figures;
        }
        figures.ffmpegPacedCpu = paced / pictureSeconds;
    }
    if (panels == kLiveMemoryPanels) {
        const std::string window = road::roadLoopWindow(site, 1);
        const double one = road::roadFfmpegResidentMb(window, pictures.front(), 1);
        const double two = road::roadFfmpegResidentMb(window, pictures.front(), 2);
        if (one < 0 || two < 0) {
            figures.stoppedAt = "ffmpeg's memory";
            return figures;
        }
        figures.ffmpegDecoderMb = two - one;
    }
    return figures;
}

// The panel counts measured: 0 (the base of the resident size), 1, 4, 16, and 64 where the site serves them;
// VEXOR_LIVE_PANELS, a comma-separated list ("1" or "0,16"), measures only those (a profile of one count, a
// run that interleaves builds). The counters of counts left out are left out too.
std::vector<int> livePanelCounts()
{
    if (const char* chosen = std::getenv("VEXOR_LIVE_PANELS"); chosen != nullptr && *chosen != '\0') {
        std::vector<int> counts;
        std::stringstream list(chosen);
        std::string item;
        while (std::getline(list, item, ',')) {
            char* end = nullptr;
            const long count = std::strtol(item.c_str(), &end, 10);
            if (end != item.c_str() && *end == '\0' && count >= 0 && count <= vexor::demo::kDemoFullHdMostPanels) {
                counts.push_back(static_cast<int>(count));
            }
        }
        return counts;
    }
    std::vector<int> counts{0, 1, 4, 16};
    if (vexor::demo::kDemoFullHdMostCameras >= 64 && vexor::demo::kDemoFullHdMostPanels >= 64) {
        counts.push_back(64);
    }
    return counts;
}

void BM_LivePictures(benchmark::State& state)
{
    liveFindBuild();
    for (auto _ : state) {
        double worstWait = 0;
        double loggedIn = 0;
        double cpu = 0;
        for (int panels : livePanelCounts()) {
            const LiveFigures figures = liveRun(panels);
            if (!figures.stoppedAt.empty()) {
                state.SkipWithError(
                    ("with " + std::to_string(panels) + " panels the run stopped at " + figures.stoppedAt).c_str());
                return;
            }
            const std::string n = std::to_string(panels);
            worstWait = std::max(worstWait, figures.waitShare);
            if (panels == 0) {
                loggedIn = figures.residentMb;
                state.counters["resident_mb_logged_in"] = loggedIn;
                state.counters["client_cpu_0"] = figures.clientCpu;
                continue;
            }
            state.counters["client_cpu_" + n] = figures.clientCpu;
            state.counters["client_ui_cpu_" + n] = figures.uiCpu;
            state.counters["ffmpeg_cpu_" + n] = figures.ffmpegCpu;
            state.counters["ratio_" + n] = figures.ffmpegCpu > 0 ? figures.clientCpu / figures.ffmpegCpu : 0;
            state.counters["ffmpeg_paced_cpu_" + n] = figures.ffmpegPacedCpu;
            state.counters["ratio_paced_" + n] =
                figures.ffmpegPacedCpu > 0 ? figures.clientCpu / figures.ffmpegPacedCpu : 0;
            state.counters["resident_mb_" + n] = figures.residentMb;
            state.counters["shown_fps_least_" + n] = figures.leastShownRate;
            if (panels == 1) {
                state.counters["shown_fps_panel_1"] = figures.shownRate;
                cpu = figures.clientCpu;
            }
            if (panels == kLiveMemoryPanels && loggedIn > 0) {
                const double perStream = (figures.residentMb - loggedIn) / panels;
                state.counters["mb_per_stream"] = perStream;
                state.counters["ffmpeg_mb_per_decoder"] = figures.ffmpegDecoderMb;
                if (figures.ffmpegDecoderMb > 0) {
                    state.counters["memory_ratio"] = perStream / figures.ffmpegDecoderMb;
                }
            }
        }
        state.counters["runqueue_wait_share"] = worstWait;
        state.SetIterationTime(cpu);
    }
}
BENCHMARK(BM_LivePictures)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
