// Sixty-four live panels in the built client against the demonstration site's loop cameras at 640x360 on a
// 1920x1080 screen, as the operator "demo" sees them at login ("Demo full HD" of 64 panels): every panel
// shows a picture, every panel's picture changes, the first and the last panel show pictures at the
// cameras' pace, and the site's recording server leaves out no picture for the client. The rate itself, 25
// a second, is the benchmark's goal (bench/app/live_panels_bench.cpp): on a busy machine the client's
// threads wait for a core and fewer pictures are shown, which is not this road's fault to judge.
// Screens: <build>/screenshots/app/live_64-<step>.png.
#include "tests/app_road/live_panels_road.h"
#include "tests/app_road/road_test.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace vexor::road;

constexpr int kLivePanels = 64;
// The share of their runnable time the client's threads may have waited for a core for the shown rate to
// be judged.
constexpr double kLivePanelsJudgedWaitShare = 0.5;

class LivePanelsRoad_peer_netns_slow : public RoadTest<> {};

// FFmpeg's reference paced reads its input at the stream's own rate, as a live client gets its pictures:
// a second of pictures takes at least about a second however fast the machine (a slower one only takes
// longer), and costs CPU time; the flat-out reference over the same stream costs CPU time too.
TEST(LivePanelsRoad_ffmpeg, PacedReferenceReadsAtTheStreamsRate)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const vexor::test::TempDir folder;
    const std::string stream = folder.file("second.h264");
    const std::string make = "'" + ffmpeg +
                             "' -nostdin -v error -f lavfi -i testsrc2=size=320x180:rate=25 -frames:v 25 " +
                             "-c:v libx264 -preset ultrafast -f h264 '" + stream + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::vector<LayoutRect> pictures{{0, 0, 160, 90}, {0, 0, 80, 44}};
    EXPECT_GT(roadFfmpegCpu(stream, pictures), 0.0);
    const auto started = std::chrono::steady_clock::now();
    const double paced = roadFfmpegCpu(stream, pictures, true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GT(paced, 0.0);
    // The 25th picture is read 24/25 s after the first.
    EXPECT_GE(seconds, 0.9);
    EXPECT_EQ(roadFfmpegCpu(folder.file("missing.h264"), pictures, true), -1.0);
}

TEST_F(LivePanelsRoad_peer_netns_slow, SixtyFourPanelsAllMoveWithNoPictureLeftOut)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace([] {
        const LivePanelsFigures figures = livePanelsRoad("live_64", kLivePanels, "640x360");
        return nlohmann::json{{"stoppedAt", figures.stoppedAt},     {"why", figures.why},
                              {"differences", figures.differences}, {"shownRates", figures.shownRates},
                              {"dropped", figures.dropped},         {"waitShare", figures.waitShare}};
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "shown rates of panels 1 and 64: " << report["shownRates"] << " a second, pictures left out "
              << report["dropped"] << ", the client's threads waited for a core " << report["waitShare"]
              << " of their time\n";
    ASSERT_EQ(report["differences"].size(), static_cast<size_t>(kLivePanels)) << report.dump(1);
    for (size_t p = 0; p < report["differences"].size(); ++p) {
        EXPECT_GT(report["differences"][p].get<double>(), kLivePanelsMoved) << "panel " << p + 1 << " stands still";
    }
    // 25 when every picture is shown; a panel starved of its pictures shows one now and then. The rate judges
    // the client where the machine gave it its cores: with its threads waiting for a core most of the time
    // they could run (a small machine beside other tests), the rate tells the load, not the client.
    if (report["waitShare"].get<double>() <= kLivePanelsJudgedWaitShare) {
        for (const auto& rate : report["shownRates"]) {
            EXPECT_GE(rate.get<double>(), 12.0) << report.dump(1);
        }
    }
    EXPECT_EQ(report["dropped"], 0) << "pictures left out for the client";
}

}  // namespace
