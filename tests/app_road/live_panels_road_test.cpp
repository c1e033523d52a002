// Sixty-four live panels in the built client against the demonstration site's loop cameras at 640x360 on a
// 1920x1080 screen, as the operator "demo" sees them at login ("Demo full HD" of 64 panels): every panel
// shows a picture, every panel's picture changes, the first and the last panel show pictures at the
// cameras' pace, and the site's recording server leaves out no picture for the client. The rate itself, 25
// a second, is the benchmark's goal (bench/app/live_panels_bench.cpp): on a busy machine the client's
// threads wait for a core and fewer pictures are shown, which is not this road's fault to judge.
// Screens: <build>/screenshots/app/live_64-<step>.png.
#include "tests/app_road/live_panels_road.h"
#include "tests/app_road/road_test.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

namespace {

using namespace vexor::road;

constexpr int kLivePanels = 64;
// The share of their runnable time the client's threads may have waited for a core for the shown rate to
// be judged.
constexpr double kLivePanelsJudgedWaitShare = 0.5;

class LivePanelsRoad_peer_netns_slow : public RoadTest<> {};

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
