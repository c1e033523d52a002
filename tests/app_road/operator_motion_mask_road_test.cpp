// The motion search's picture under the operator's first drag, through the built client: the search opened
// from the bar's Tools menu, the Events tab looked at and the Motion tab chosen again, camera 1 shows live on
// the Motion tab's preview, and the very first drag over the picture marks its cells (red over the picture)
// as a later drag does. Screens:
// <build>/screenshots/app/road_motion_mask-<step>.png.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/road_test.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>

namespace vexor::road {
namespace {

using namespace std::chrono_literals;

// Pixels of the part that are the stripe's green (marked: false) or that green under a marked cell's red at
// half transparency (marked: true, about 128, 128, 0).
int markMaskPixels(const QImage& screen, const LayoutRect& part, bool marked)
{
    int found = 0;
    for (int y = part.top; y < part.bottom; ++y) {
        for (int x = part.left; x < part.right; ++x) {
            const QColor pixel = screen.pixelColor(x, y);
            found += marked ? (pixel.red() > 90 && pixel.green() > 90 && pixel.green() < 180 && pixel.blue() < 60)
                            : (pixel.red() < 60 && pixel.green() > 200 && pixel.blue() < 60);
        }
    }
    return found;
}

// A drag with the left button held from the block's top left to its bottom right, in steps.
bool markMaskDrag(Road& road, const LayoutRect& block)
{
    if (!roadRun({"xdotool", "mousemove", std::to_string(block.left), std::to_string(block.top), "mousedown", "1"},
                 road.tools())
             .ok) {
        return false;
    }
    for (int step = 1; step <= 5; ++step) {
        const int x = block.left + (block.right - 1 - block.left) * step / 5;
        const int y = block.top + (block.bottom - 1 - block.top) * step / 5;
        if (!roadRun({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, road.tools()).ok) {
            return false;
        }
    }
    return roadRun({"xdotool", "mouseup", "1"}, road.tools()).ok;
}

class OperatorMotionMask_peer_netns_slow : public AccessibleRoadTest<> {};

TEST_F(OperatorMotionMask_peer_netns_slow, TheFirstDragOverTheMotionPictureMarksItsCells)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, [](const RoadScreen& screen) {
        return operatorRoad(
            "road_motion_mask", screen,
            [&](Road& road, OperatorReport& out) {
                const std::optional<RoadNode> tools =
                    roadWaitForNode(road, roadByRoleAndName("check box", "Tools"), 30s);
                if (!tools || !roadClickNode(road, *tools)) {
                    return out.stop("tools", "no Tools button on the bar");
                }
                const std::optional<RoadNode> search =
                    roadWaitForNode(road, roadByRoleAndName("push button", "Event Search"), 30s);
                if (!search || !roadClickNode(road, *search)) {
                    return out.stop("search", "no Event Search button in the Tools menu");
                }
                // Another tab first, as an operator looks around, then Motion.
                const std::optional<RoadNode> events =
                    roadWaitForNode(road, roadByRoleAndName("page tab", "Events"), 60s);
                if (!events || !roadClickNode(road, *events)) {
                    return out.stop("events", "no Events tab");
                }
                const std::optional<RoadNode> motion =
                    roadWaitForNode(road, roadByRoleAndName("page tab", "Motion"), 60s);
                if (!motion || !roadClickNode(road, *motion)) {
                    return out.stop("motion", "no Motion tab");
                }
                // Camera 1 on the preview: its green stripe (the second of seven) lies at x 1101 to 1176 and
                // y 592 to 820 of this screen (the preview's picture at the form's places at this size).
                const LayoutRect stripe{1110, 600, 1170, 810};
                const auto green = [&](const QImage& shown) { return markMaskPixels(shown, stripe, false); };
                if (road.waitForScreen(
                            "preview", [&](const QImage& shown) { return green(shown) > stripe.width() * 150; }, 60s)
                        .isNull()) {
                    return out.stop("preview", "camera 1's picture did not show on the preview within 60 s");
                }
                // Two drags, each over a block of the stripe: the first of them, and a later one.
                const auto dragOver = [&](const std::string& step, const LayoutRect& block, const std::string& key) {
                    if (!markMaskDrag(road, block)) {
                        return out.stop(step, "xdotool failed");
                    }
                    const int wanted = block.width() * block.height() / 2;
                    int marked = 0;
                    road.waitForScreen(
                        step,
                        [&](const QImage& shown) { return (marked = markMaskPixels(shown, block, true)) > wanted; },
                        20s);
                    out.json[key] = static_cast<double>(marked) / (block.width() * block.height());
                    return true;
                };
                return dragOver("first_drag", {1115, 610, 1165, 690}, "firstMarked") &&
                       dragOver("second_drag", {1115, 700, 1165, 760}, "secondMarked");
            },
            true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(operatorErrorsSaid(report))
        << "an ERROR in the log with no word on the screen: " << report["errors"].dump(1);
    std::cout << "road_motion_mask: marked " << report["firstMarked"] << " of the first block, "
              << report["secondMarked"] << " of the second\n";
    EXPECT_GT(report["firstMarked"].get<double>(), 0.5) << "the first drag marks its cells";
    EXPECT_GT(report["secondMarked"].get<double>(), 0.5);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

}  // namespace
}  // namespace vexor::road
