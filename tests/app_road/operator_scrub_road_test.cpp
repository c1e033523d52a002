// The timeline of "Demo timeline" under the operator's pointer, through the built client: with playback
// stopped, a drag of 200 pixels to the right on camera 1's recording bar (where its motion events are
// marked) moves the playback moment back by as much as a drag of 200 pixels to the left below the bars
// moves it forward, no menu of the events under the pointer stands open after either release, and a wheel
// step over the bar zooms (the ruler's marks move). Screens: <build>/screenshots/app/road_scrub-<step>.png.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/operator_timeline_road.h"
#include "tests/app_road/road_test.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace vexor::road {
namespace {

using namespace std::chrono_literals;

constexpr int kScrubDragPixels = 200;

// A drag with the left button held, in ten steps, as a hand makes it.
bool scrubDrag(Road& road, int fromX, int toX, int y)
{
    if (!roadRun({"xdotool", "mousemove", std::to_string(fromX), std::to_string(y), "mousedown", "1"}, road.tools())
             .ok) {
        return false;
    }
    for (int step = 1; step <= 10; ++step) {
        const int x = fromX + (toX - fromX) * step / 10;
        if (!roadRun({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, road.tools()).ok) {
            return false;
        }
    }
    return roadRun({"xdotool", "mouseup", "1"}, road.tools()).ok;
}

// A menu of the client's stands open on the screen.
bool scrubMenuOpen(Road& road)
{
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    return tree && tree->find([](const RoadNode& node) {
        return (node.role == "popup menu" || node.role == "menu") && node.has("showing");
    }) != nullptr;
}

class OperatorScrub_peer_netns_slow : public AccessibleRoadTest<> {};

TEST_F(OperatorScrub_peer_netns_slow, ADragOnACamerasBarScrubsAsBelowTheBarsAndTheWheelZoomsThere)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, [](const RoadScreen& screen) {
        return operatorRoad(
            "road_scrub", screen,
            [&](Road& road, OperatorReport& out) {
                if (!operatorShowTimeline(road, out)) {
                    return false;
                }
                const std::vector<RoadPanel> timeline = operatorTimelinePanels(screen);
                const LayoutRect& track = timeline[2].panel;
                // Camera 1's bar is the timeline's first row under its tool bar; the empty area lies below
                // the rows; the player's Stop at the bottom left, the ruler above the bottom.
                const int barY = track.top + 41;
                const int emptyY = track.top + 120;
                const int rulerY = track.bottom - 33;
                int nowX = -1;
                if (road.waitForScreen(
                            "track", [&](const QImage& shown) { return (nowX = operatorNowLine(shown, barY)) > 0; },
                            60s)
                        .isNull()) {
                    return out.stop("track", "no now line on camera 1's bar within 60 s");
                }
                if (!road.click(149, track.bottom - 42)) {
                    return out.stop("stop", "xdotool failed");
                }
                // The playback moment the audit log holds once it stands (the same on two grabs in a row),
                // other than the one before.
                const auto settledMoment = [&](const std::string& step, std::optional<int64_t> before) {
                    std::optional<int64_t> last;
                    std::optional<int64_t> settled;
                    road.waitForScreen(
                        step,
                        [&](const QImage&) {
                            const std::optional<int64_t> moment = operatorPlaybackMoment(road);
                            const bool same = moment && moment == last && moment != before;
                            last = moment;
                            if (same) {
                                settled = moment;
                            }
                            return same;
                        },
                        60s);
                    return settled;
                };
                // Dragged from fromX to toX at y: how far back the moment went (seconds; forward is negative).
                const auto dragBy = [&](const std::string& step, int y, int fromX, int toX, const std::string& key) {
                    const std::optional<int64_t> before = settledMoment(step + "_before", std::nullopt);
                    if (!before) {
                        return out.stop(step, "no playback moment stood before the drag within 60 s");
                    }
                    if (!scrubDrag(road, fromX, toX, y)) {
                        return out.stop(step, "xdotool failed");
                    }
                    const std::optional<int64_t> after = settledMoment(step, before);
                    out.json[key] = after ? static_cast<double>(*before - *after) / 25.0 : 0.0;
                    out.json[key + "MenuOpen"] = scrubMenuOpen(road);
                    // Whatever stood open goes, so that the next step starts clean.
                    road.key("Escape");
                    return true;
                };
                // Back in time on the bar, then forward again below the bars (back once more could meet the
                // range's start).
                if (!dragBy("bar_drag", barY, nowX - 300, nowX - 300 + kScrubDragPixels, "barSeconds") ||
                    !dragBy("empty_drag", emptyY, nowX - 100, nowX - 100 - kScrubDragPixels, "emptySeconds")) {
                    return false;
                }
                // The wheel over the bar zooms: the ruler's marks move.
                const LayoutRect ruler{track.left + 160, rulerY - 8, track.right - 20, rulerY + 8};
                const QImage before = road.grab("wheel_before");
                if (!road.click(nowX - 100, barY, 4)) {
                    return out.stop("wheel", "xdotool failed");
                }
                double moved = 0;
                road.waitForScreen(
                    "wheel",
                    [&](const QImage& shown) { return (moved = roadGreyDifference(before, shown, ruler)) > 1.0; }, 20s);
                out.json["rulerDifference"] = moved;
                out.json["wheelMenuOpen"] = scrubMenuOpen(road);
                return true;
            },
            true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(operatorErrorsSaid(report))
        << "an ERROR in the log with no word on the screen: " << report["errors"].dump(1);
    const double bar = report["barSeconds"].get<double>();
    const double empty = report["emptySeconds"].get<double>();
    std::cout << "road_scrub: 200 px on the bar " << bar << " s, below the bars " << empty << " s; the wheel moved the"
              << " ruler by " << report["rulerDifference"] << "\n";
    // Below the bars the drag is known to scrub: the bar's drag moves as far (within a tenth, and a second of
    // the audit line's whole seconds).
    EXPECT_LT(empty, -30.0);
    EXPECT_NEAR(bar, -empty, -empty / 10 + 1);
    EXPECT_FALSE(report["barSecondsMenuOpen"].get<bool>());
    EXPECT_FALSE(report["emptySecondsMenuOpen"].get<bool>());
    EXPECT_GT(report["rulerDifference"].get<double>(), 1.0);
    EXPECT_FALSE(report["wheelMenuOpen"].get<bool>());
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

}  // namespace
}  // namespace vexor::road
