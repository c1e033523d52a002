// The operator's screens as the demonstration shows them, through the built client on Xvfb at 100 % and
// 200 %: the live menu's lists show each layout's panels in its preview and each camera's own picture, the
// bar's exit button and about page, and the search at its opening.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/road_test.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace vexor::road {
namespace {

using namespace std::chrono_literals;

// The lists' rows as the resource delegate draws them (client pixels): a picture of 50 x 30 ten pixels in
// from the row's left and top, the first row's middle at roadLayoutRowY(1), a row 50 high; the list hangs
// right of the 50 pixels of the menu, 22 pixels in. A margin of two pixels around the picture is looked at.
constexpr int kScreensPictureLeft = 72;
constexpr int kScreensPictureRight = 126;
constexpr int kScreensPictureHalfHeight = 17;
// A preview's walls: its outline and the layout's frame, against the list's dark background.
constexpr int kScreensWallGrey = 70;

LayoutRect screensRowPicture(int row, double scale)
{
    const auto at = [scale](int value) { return static_cast<int32_t>(std::lround(value * scale)); };
    const int middle = roadLayoutRowY(row);
    return {at(kScreensPictureLeft), at(middle - kScreensPictureHalfHeight), at(kScreensPictureRight),
            at(middle + kScreensPictureHalfHeight)};
}

// The boxes a preview draws inside the rectangle: the areas of background that its walls close on every
// side (not reaching the rectangle's edge), at least `least` pixels wide and high and filling at least half
// of their bounding rectangle, so that the thin strips and the L a frame leaves beside panels that do not
// fill it are no box.
int screensClosedBoxes(const QImage& screen, const LayoutRect& rect, int least)
{
    const int width = rect.width();
    const int height = rect.height();
    if (screen.isNull() || width <= 0 || height <= 0) {
        return -1;
    }
    std::vector<int> seen(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const auto wall = [&](int x, int y) {
        return qGray(screen.pixel(rect.left + x, rect.top + y)) >= kScreensWallGrey;
    };
    int boxes = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y0 = 0; y0 < height; ++y0) {
        for (int x0 = 0; x0 < width; ++x0) {
            const size_t start = static_cast<size_t>(y0) * width + x0;
            if (seen[start] != 0 || wall(x0, y0)) {
                continue;
            }
            bool open = false;
            int pixels = 0;
            int left = x0;
            int right = x0;
            int top = y0;
            int bottom = y0;
            seen[start] = 1;
            stack.assign(1, {x0, y0});
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                ++pixels;
                open = open || x == 0 || y == 0 || x == width - 1 || y == height - 1;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
                        continue;
                    }
                    const size_t at = static_cast<size_t>(ny) * width + nx;
                    if (seen[at] == 0 && !wall(nx, ny)) {
                        seen[at] = 1;
                        stack.emplace_back(nx, ny);
                    }
                }
            }
            const int boxWidth = right - left + 1;
            const int boxHeight = bottom - top + 1;
            if (!open && boxWidth >= least && boxHeight >= least && 2 * pixels >= boxWidth * boxHeight) {
                ++boxes;
            }
        }
    }
    return boxes;
}

// The pixels of strong colour in the rectangle: a camera's picture has them, the list's grey camera icon
// has none.
int screensColourfulPixels(const QImage& screen, const LayoutRect& rect)
{
    int found = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const QColor colour(screen.pixel(x, y));
            const int high = std::max({colour.red(), colour.green(), colour.blue()});
            const int low = std::min({colour.red(), colour.green(), colour.blue()});
            found += high - low > 80 ? 1 : 0;
        }
    }
    return found;
}

// The share of the rectangle's pixels of that colour.
double screensShare(const QImage& screen, const LayoutRect& rect, const QColor& colour)
{
    int same = 0;
    int all = 0;
    for (int y = std::max(rect.top, 0); y < rect.bottom && y < screen.height(); ++y) {
        for (int x = std::max(rect.left, 0); x < rect.right && x < screen.width(); ++x) {
            same += QColor(screen.pixel(x, y)).rgb() == colour.rgb() ? 1 : 0;
            ++all;
        }
    }
    return all > 0 ? static_cast<double>(same) / all : 1.0;
}

class OperatorScreens_peer_netns_slow : public RoadTest<::testing::TestWithParam<double>> {};

// The live menu's Layouts list draws each layout's panels in its row's preview: four boxes for "Demo 2x2"
// (row 1), sixteen for "Demo 16" (row 2); its Devices list shows each camera's picture beside its name. The
// exit button is named for what it opens, the about page ends below its buttons, and the search, opened and
// switched to another tab, lists none of the live events of the time since the login.
TEST_P(OperatorScreens_peer_netns_slow, TheLiveMenuPreviewsShowEachLayoutsPanelsAndEachCamerasPicture)
{
    const double scale = GetParam();
    const std::string name = operatorRoadName("road_operator_screens", scale);
    const vexor::test::NamespaceRun run = operatorRun(scale, [&](const RoadScreen& screen) {
        return operatorRoad(
            name, screen,
            [&](Road& road, OperatorReport& out) {
                const int least = static_cast<int>(std::lround(2 * scale));
                const auto press = [&](const std::string& button) {
                    const std::optional<RoadNode> node =
                        roadWaitForNode(road, roadByRoleAndName("push button", button), 60s);
                    return node && roadClickNode(road, *node);
                };
                if (!press("Layouts")) {
                    return out.stop("layouts", "no \"Layouts\" button in the live menu");
                }
                const QImage layouts = road.waitForScreen(
                    "layouts_list",
                    [&](const QImage& shown) {
                        return screensClosedBoxes(shown, screensRowPicture(1, scale), least) == 4 &&
                               screensClosedBoxes(shown, screensRowPicture(2, scale), least) == 16;
                    },
                    30s);
                const QImage lastLayouts = layouts.isNull() ? road.grab("layouts_list_seen") : layouts;
                out.json["boxes2x2"] = screensClosedBoxes(lastLayouts, screensRowPicture(1, scale), least);
                out.json["boxes16"] = screensClosedBoxes(lastLayouts, screensRowPicture(2, scale), least);
                if (!press("Devices")) {
                    return out.stop("devices", "no \"Devices\" button in the live menu");
                }
                const int colourful = static_cast<int>(std::lround(100 * scale * scale));
                const QImage cameras = road.waitForScreen(
                    "cameras_list",
                    [&](const QImage& shown) {
                        for (int row = 1; row <= kRoadCameras; ++row) {
                            if (screensColourfulPixels(shown, screensRowPicture(row, scale)) < colourful) {
                                return false;
                            }
                        }
                        return true;
                    },
                    30s);
                const QImage lastCameras = cameras.isNull() ? road.grab("cameras_list_seen") : cameras;
                for (int row = 1; row <= kRoadCameras; ++row) {
                    out.json["cameraColour"].push_back(
                        screensColourfulPixels(lastCameras, screensRowPicture(row, scale)));
                }
                if (!press("Devices")) {
                    return out.stop("devices closed", "the \"Devices\" button went");
                }

                // The exit button says what it opens.
                const std::optional<RoadNode> exit = roadWaitForNode(
                    road,
                    [](const RoadNode& node) {
                        return node.name.rfind("Logout", 0) == 0 &&
                               (node.role == "check box" || node.role == "push button");
                    },
                    30s);
                out.json["exitName"] = exit ? exit->name : std::string();

                // The V logo's about page (a popup the accessibility bus does not list), right below the bar at
                // its right end, 484 pixels wide: as high as its rows, so below them the screen behind it shows,
                // not a band of the page's empty dark background (the rows end some 120 pixels down).
                const auto at = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
                if (!road.click(kRoadWideWidth - at(60), at(20))) {
                    return out.stop("about", "xdotool failed");
                }
                const QColor pageBackground(0x0f, 0x0f, 0x0f);
                const LayoutRect versionRow{kRoadWideWidth - at(470), at(kRoadBarHeight + 6), kRoadWideWidth - at(20),
                                            at(kRoadBarHeight + 16)};
                const QImage about = road.waitForScreen(
                    "about_page",
                    [&](const QImage& shown) { return screensShare(shown, versionRow, pageBackground) > 0.5; }, 30s);
                if (about.isNull()) {
                    return out.stop("about", "the about page did not show within 30 s of the logo's click");
                }
                const LayoutRect belowRows{kRoadWideWidth - at(470), at(kRoadBarHeight + 135), kRoadWideWidth - at(20),
                                           at(kRoadBarHeight + 175)};
                out.json["aboutDarkBelow"] = screensShare(about, belowRows, pageBackground);
                road.key("Escape");

                // The search's results at its opening and at a tab switch: none of the live events that came
                // since the login (a motion every 10 s, a door every 20 s), which are no result of a search.
                const std::optional<RoadNode> tools =
                    roadWaitForNode(road, roadByRoleAndName("check box", "Tools"), 30s);
                if (!tools || !roadClickNode(road, *tools)) {
                    return out.stop("tools", "no Tools button on the bar");
                }
                if (!press("Event Search")) {
                    return out.stop("search", "no Event Search button in the Tools menu");
                }
                const std::optional<RoadNode> events =
                    roadWaitForNode(road, roadByRoleAndName("page tab", "Events"), 60s);
                if (!events || !roadClickNode(road, *events)) {
                    return out.stop("search", "no Events tab");
                }
                // The results' value column: camera 1's motion in "Zone 1", camera 2's "Door open" (the event
                // types are also the names of the Events tab's choices).
                const auto liveEvent = [](const RoadNode& node) {
                    return node.role == "table cell" && (node.name == "Zone 1" || node.name == "Door open");
                };
                const std::optional<RoadNode> listed = roadWaitForNode(road, liveEvent, 25s);
                road.grab("search_opened");
                out.json["liveEventListed"] = listed.has_value();
                return true;
            },
            true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "")
        << report.value("stoppedAt", std::string()) << ": " << report.value("why", std::string());
    EXPECT_TRUE(operatorErrorsSaid(report))
        << "an ERROR in the log with no word on the screen: " << report["errors"].dump(1);
    std::cout << name << ": " << report.dump() << "\n";
    EXPECT_EQ(report["boxes2x2"].get<int>(), 4) << "the preview of \"Demo 2x2\"";
    EXPECT_EQ(report["boxes16"].get<int>(), 16) << "the preview of \"Demo 16\"";
    ASSERT_EQ(report["cameraColour"].size(), static_cast<size_t>(kRoadCameras));
    for (int row = 0; row < kRoadCameras; ++row) {
        EXPECT_GE(report["cameraColour"][static_cast<size_t>(row)].get<int>(), static_cast<int>(100 * scale * scale))
            << "camera " << row + 1 << "'s row shows its picture";
    }
    EXPECT_EQ(report["exitName"].get<std::string>(), "Logout or close application");
    EXPECT_LT(report["aboutDarkBelow"].get<double>(), 0.5) << "the about page ends right below its buttons";
    EXPECT_FALSE(report["liveEventListed"].get<bool>()) << "the search lists no live event as a result";
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Screens, OperatorScreens_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) { return operatorScaleName(info.param); });

}  // namespace
}  // namespace vexor::road
