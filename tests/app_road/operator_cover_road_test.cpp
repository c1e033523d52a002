// A still picture shown again where a window of the client covered it: on "Demo timeline" the video panel is
// stopped, the live menu's layouts list opens over the panel's left part and closes, then the dialog of the
// timeline's Export button (with no panel selected, the warning that says so) opens over its middle and
// closes; each time the panel (its picture and its name strip) shows what it showed before, within a mean
// grey difference of 2, at 100 % and 200 %. Screens:
// <build>/screenshots/app/road_cover[_scale2]-<step>.png.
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
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace vexor::road {
namespace {

using namespace std::chrono_literals;

// What a panel shown again may differ from its grab before, as a mean grey difference.
constexpr double kCoverStillLimit = 2.0;

class OperatorCover_peer_netns_slow : public AccessibleRoadTest<::testing::TestWithParam<double>> {};

TEST_P(OperatorCover_peer_netns_slow, AStoppedPanelShowsItsPictureAgainWhenTheListAndADialogGo)
{
    const double scale = GetParam();
    const std::string name = operatorRoadName("road_cover", scale);
    const vexor::test::NamespaceRun run = operatorRun(scale, [&](const RoadScreen& screen) {
        return operatorRoad(
            name, screen,
            [&](Road& road, OperatorReport& out) {
                const auto at = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
                if (!operatorShowTimeline(road, out, scale)) {
                    return false;
                }
                const std::vector<RoadPanel> timeline = operatorTimelinePanels(screen);
                const RoadPanel& video = timeline[0];
                const LayoutRect& track = timeline[2].panel;
                // Stopped: the player's Stop at the timeline's bottom left (the form's places at this size). The
                // panel is not clicked: a selected panel draws its frame over the picture, which Qt then paints.
                if (!road.click(at(149), track.bottom - at(42))) {
                    return out.stop("stop", "xdotool failed");
                }
                QImage previous;
                const QImage still = road.waitForScreen(
                    "still",
                    operatorSettled(previous, video.panel,
                                    [&](const QImage& shown) { return operatorClock(shown, video).has_value(); }),
                    60s);
                if (still.isNull()) {
                    return out.stop("still", "the stopped panel did not show a picture that stands within 60 s");
                }
                // What the panel shows once the cover has gone (within 20 s): the picture before, or the
                // difference of the last grab.
                const auto shownAgain = [&](const std::string& step, const std::string& key,
                                            const std::function<bool(const QImage&)>& uncovered) {
                    double difference = 255;
                    road.waitForScreen(
                        step,
                        [&](const QImage& shown) {
                            if (!uncovered(shown)) {
                                return false;
                            }
                            difference = roadGreyDifference(still, shown, video.panel);
                            return difference < kCoverStillLimit;
                        },
                        20s);
                    out.json[key] = difference;
                };
                // The layouts list over the panel's left part, closed by a second press of Layouts.
                if (!road.click(at(kRoadMenuButtonX), at(kRoadLayoutsButtonY)) ||
                    road.waitForScreen(
                            "list", [&](const QImage& shown) { return operatorLayoutsListOpen(shown, scale); }, 30s)
                        .isNull()) {
                    return out.stop("list", "the layouts list did not open within 30 s");
                }
                if (!road.click(at(kRoadMenuButtonX), at(kRoadLayoutsButtonY))) {
                    return out.stop("list closed", "xdotool failed");
                }
                // Measured, and the road goes on either way: the dialog's case is measured too.
                shownAgain("after_list", "afterListDifference",
                           [&](const QImage& shown) { return !operatorLayoutsListOpen(shown, scale); });
                // The timeline's Export button opens a dialog over the screen's middle, which lies in the panel;
                // Escape closes it.
                const std::optional<RoadNode> exporting = roadWaitForNode(road, operatorEnabledControl("Export"), 60s);
                if (!exporting || !roadClickNode(road, *exporting)) {
                    return out.stop("export", "no enabled Export button within 60 s");
                }
                const LayoutRect middle{screen.width / 2 - at(100), screen.height / 2 - at(20),
                                        screen.width / 2 + at(100), screen.height / 2 + at(20)};
                if (road.waitForScreen(
                            "dialog",
                            [&](const QImage& shown) { return roadGreyDifference(still, shown, middle) > 10; }, 30s)
                        .isNull()) {
                    return out.stop("dialog", "no dialog opened over the panel within 30 s");
                }
                if (!road.key("Escape")) {
                    return out.stop("dialog closed", "xdotool failed");
                }
                shownAgain("after_dialog", "afterDialogDifference", [](const QImage&) { return true; });
                return true;
            },
            true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    std::cout << name << ": after the list " << report.value("afterListDifference", -1.0) << ", after the dialog "
              << report.value("afterDialogDifference", -1.0) << "\n";
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(operatorErrorsSaid(report))
        << "an ERROR in the log with no word on the screen: " << report["errors"].dump(1);
    EXPECT_LT(report["afterListDifference"].get<double>(), kCoverStillLimit);
    EXPECT_LT(report["afterDialogDifference"].get<double>(), kCoverStillLimit);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Screens, OperatorCover_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) { return operatorScaleName(info.param); });

}  // namespace
}  // namespace vexor::road
