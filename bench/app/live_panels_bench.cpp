// Sixty-four live panels of 640x360 H.264 at 25 pictures a second in the real client ("VexorClient -demo" on
// Xvfb at 1920x1080) against the demonstration site's loop cameras (--cameras 64 --picture-size 640x360
// --full-hd 64), the road of tests/app_road/live_panels_road.h. Counters: shown_fps_first and
// shown_fps_last (the picture changes a second of the first and the last panel: 25 when every picture is
// shown) and shown_fps_least (the fewer of the two), dropped_pictures (what the site's recording server left
// out for the client: 0 when it reads every picture in time), panels_moving (the panels whose picture
// changed: 64), client_cpu (the client's CPU seconds a second), ffmpeg_cpu (the same 64 streams decoded and
// scaled to the panels' pictures by FFmpeg, one process a stream on one thread, right after on the same
// cores: CPU seconds a second of pictures), ratio_64 (client_cpu against ffmpeg_cpu: the same work only
// where shown_fps_least is 25), ffmpeg_paced_cpu and ratio_paced_64 (the same with each FFmpeg process reading
// its input at the stream's 25 pictures a second, -re, as the client gets them live: the goal's reference), resident_mb_64 and resident_mb_logged_in (the client's resident size with the
// 64 panels, and logged in to the same site with a layout of no panel), mb_per_stream (their difference per
// stream), ffmpeg_mb_per_decoder (what one more decoder and scaler of the same stream adds to one FFmpeg
// process), memory_ratio (mb_per_stream against it) and runqueue_wait_share (the largest share of time the
// client's threads waited for a core: above a quarter the machine's other work, not the client, decides the
// rates). The iteration's time is the client's CPU a second. Runs in the benchmark's network namespace (the
// site on an installation's ports).
#include "tests/app_road/live_panels_road.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

void BM_LivePanels64(benchmark::State& state)
{
    setenv("VEXOR_BINARY_DIR", VEXOR_BENCH_BINARY_DIR, 0);
    for (auto _ : state) {
        const vexor::road::LivePanelsFigures figures =
            vexor::road::livePanelsRoad("live_panels_64", 64, "640x360", true);
        if (!figures.stoppedAt.empty()) {
            state.SkipWithError(("the road stopped at " + figures.stoppedAt + ": " + figures.why).c_str());
            return;
        }
        state.counters["shown_fps_first"] = figures.shownRates.at(0);
        state.counters["shown_fps_last"] = figures.shownRates.at(1);
        state.counters["shown_fps_least"] = std::min(figures.shownRates.at(0), figures.shownRates.at(1));
        state.counters["dropped_pictures"] = static_cast<double>(figures.dropped);
        state.counters["panels_moving"] = static_cast<double>(
            std::count_if(figures.differences.begin(), figures.differences.end(),
                          [](double difference) { return difference > vexor::road::kLivePanelsMoved; }));
        state.counters["client_cpu"] = figures.clientCpu;
        state.counters["ffmpeg_cpu"] = figures.ffmpegCpu;
        state.counters["ratio_64"] = figures.ffmpegCpu > 0 ? figures.clientCpu / figures.ffmpegCpu : 0;
        state.counters["ffmpeg_paced_cpu"] = figures.ffmpegPacedCpu;
        state.counters["ratio_paced_64"] = figures.ffmpegPacedCpu > 0 ? figures.clientCpu / figures.ffmpegPacedCpu : 0;
        std::string why;
        const double loggedIn = vexor::road::livePanelsLoggedInResidentMb("live_panels_0", 64, "640x360", &why);
        if (loggedIn <= 0) {
            state.SkipWithError(("the client logged in with no panel: " + why).c_str());
            return;
        }
        const double perStream = (figures.residentMb - loggedIn) / 64;
        state.counters["resident_mb_64"] = figures.residentMb;
        state.counters["resident_mb_logged_in"] = loggedIn;
        state.counters["mb_per_stream"] = perStream;
        state.counters["ffmpeg_mb_per_decoder"] = figures.ffmpegDecoderMb;
        // A reference of no size would make any size a stream look small: the figure is then left out.
        if (figures.ffmpegDecoderMb > 0) {
            state.counters["memory_ratio"] = perStream / figures.ffmpegDecoderMb;
        }
        state.counters["runqueue_wait_share"] = figures.waitShare;
        state.SetIterationTime(figures.clientCpu);
    }
}
BENCHMARK(BM_LivePanels64)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
