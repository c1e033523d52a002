// "Demo wall" through the built client against the demonstration site, under a window manager (openbox),
// at 100 % and 200 %: with "Auto select incoming events" ticked, the events that arrive are selected in
// turn, and the four event-history panels fill with camera 1's motions, the newest first. Each panel's
// picture is that of its own event: its burnt-in clock reads the moment of a motion (every 10 s of the
// site's clock), each older than the panel before, and its pixels are camera 1's picture of that moment.
// The same after a logout and a new login as the same operator, the wall having filled before the logout.
// Every ERROR the client logs on the way has a message on the screen. Screens:
// <build>/screenshots/app/road_wall[_relogin][_scale2]-<step>.png.
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/operator_timeline_road.h"
#include "tests/app_road/road_test.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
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

constexpr int kWallLayoutRow = 6;
constexpr int kWallPanels = 4;
constexpr int kWallMotionCamera = 1;
// Camera 1's motion comes at every whole 10 s of the site's clock (its clip's loop).
constexpr int64_t kWallMotionPeriod = kRoadClipFrames;
// The event's own picture may be a frame before its moment (a seek's key frame) or a little after it (a
// running playback), as the client allows: 1 s before, 2 s after.
constexpr int64_t kWallEarliestFrames = -25;
constexpr int64_t kWallLatestFrames = 50;
// How near a history picture lies to its camera's clip at its moment: it is kept as a JPEG of the 640x360
// frame shown, one encoding more than a video panel's picture, and drawn scaled from it, which takes it to
// about 3 at 100 % and 5 at 200 % (the other cameras lie above 100; the clock tells the moment).
constexpr double kWallMatchLimit = 8.0;

// The history panels of "Demo wall" (designed for 1920x1080), left to right below its row 540.
std::vector<RoadPanel> wallHistoryPanels(const RoadScreen& screen)
{
    std::vector<LayoutRect> rects;
    for (int n = 1; n <= kWallPanels; ++n) {
        rects.push_back({(n - 1) * 480, 540, n * 480, kRoadWideHeight - 42});
    }
    std::vector<RoadPanel> panels = roadPanelsOf(screen, kRoadWideWidth, kRoadWideHeight, rects);
    // A history panel has no name strip: its picture is fitted into the whole panel.
    for (RoadPanel& panel : panels) {
        panel.video = panel.panel;
        panel.compared = panel.panel;
    }
    return panels;
}

// The motion moment a clock reading is nearest to, and how far from it the reading lies (frames).
int64_t wallOffsetFromMotion(int64_t clock)
{
    const int64_t phase = ((clock % kWallMotionPeriod) + kWallMotionPeriod) % kWallMotionPeriod;
    return phase > kWallMotionPeriod / 2 ? phase - kWallMotionPeriod : phase;
}

// "Demo wall" shown through the live menu's layouts list (again after a new login: its log line comes once more).
bool wallShow(Road& road, OperatorReport& out, double scale)
{
    const auto at = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    const std::string shown = "ShowLayout;Operator;Live;name=Demo wall";
    const size_t before = road.countInLog("-USER", shown);
    if (!road.click(at(kRoadMenuButtonX), at(kRoadLayoutsButtonY)) ||
        road.waitForScreen(
                "list", [&](const QImage& grab) { return operatorLayoutsListOpen(grab, scale); }, 30s)
            .isNull()) {
        return out.stop("list", "the layouts list did not open within 30 s");
    }
    if (!road.click(at(kRoadListRowX), at(roadLayoutRowY(kWallLayoutRow))) ||
        road.waitForScreen(
                "wall", [&](const QImage&) { return road.countInLog("-USER", shown) > before; }, 60s)
            .isNull()) {
        return out.stop("wall", "\"Demo wall\" was not shown within 60 s of its row's click");
    }
    return true;
}

// The event list's "Auto select incoming events" ticked (left as it is when the list kept it ticked).
bool wallAutoSelect(Road& road, OperatorReport& out)
{
    const std::optional<RoadNode> autoSelect =
        roadWaitForNode(road, roadByRoleAndName("check box", "Auto select incoming events"), 60s);
    if (!autoSelect) {
        return out.stop("auto select", "no \"Auto select incoming events\" box within 60 s");
    }
    if (!autoSelect->has("checked") && !roadClickNode(road, *autoSelect)) {
        return out.stop("auto select", "the \"Auto select incoming events\" box could not be clicked");
    }
    return true;
}

// The grab on which the first `count` history panels each show a picture whose clock reads, with those
// pictures and clocks; null when they did not within the time.
QImage wallWaitForPictures(Road& road, const std::vector<RoadPanel>& panels, size_t count,
                           std::vector<LayoutRect>& pictures, std::vector<int64_t>& clocks,
                           std::chrono::seconds timeout)
{
    return road.waitForScreen(
        "filled",
        [&](const QImage& grab) {
            pictures.clear();
            clocks.clear();
            for (size_t p = 0; p < count && p < panels.size(); ++p) {
                const std::optional<LayoutRect> picture = roadFindPicture(grab, panels[p]);
                const std::optional<int64_t> clock = picture ? roadReadClock(grab, *picture) : std::nullopt;
                if (!clock) {
                    return false;
                }
                pictures.push_back(*picture);
                clocks.push_back(*clock);
            }
            return true;
        },
        timeout);
}

// "Demo wall" shown, its incoming events selected, and its four history panels filled: their clocks
// ("clocks") and each picture against the four cameras' clips at its moment ("matches").
bool wallFillAndMatch(Road& road, OperatorReport& out, const RoadScreen& screen, double scale)
{
    if (!wallShow(road, out, scale) || !wallAutoSelect(road, out)) {
        return false;
    }
    const std::vector<RoadPanel> panels = wallHistoryPanels(screen);
    std::vector<LayoutRect> pictures;
    std::vector<int64_t> clocks;
    // Four motions come within 40 s; a door alarm or a filling selected between two of them does not go into
    // the wall.
    const QImage wall = wallWaitForPictures(road, panels, panels.size(), pictures, clocks, 150s);
    if (wall.isNull()) {
        return out.stop("filled", "the four history panels did not all show a picture within 150 s");
    }
    out.json["clocks"] = clocks;
    // Each picture against the four cameras' clips at the moment its clock reads, below the clock band (which
    // the clips draw at other moments) and inside the picture's edges.
    std::vector<RoadPanel> compared;
    RoadClipFrames frames;
    for (size_t p = 0; p < pictures.size(); ++p) {
        const LayoutRect& picture = pictures[p];
        const int band = picture.height() * 40 / 360;
        const int edge = picture.width() / 40;
        compared.push_back({picture,
                            {picture.left + edge, picture.top + band, picture.right - edge, picture.bottom - edge},
                            panels[p].panel});
        for (int camera = 1; camera <= kRoadCameras; ++camera) {
            frames[camera].push_back(clocks[p]);
        }
    }
    out.json["matches"] =
        roadMatches(road.site(), {wall, wall}, compared, std::vector<int>(compared.size(), kWallMotionCamera), frames);
    return true;
}

// Each panel's picture is camera 1's at a motion's moment, each older than the panel's before it.
void wallExpectOwnMotionsNewestFirst(const std::string& name, const nlohmann::json& report)
{
    const std::vector<int64_t> clocks = report["clocks"].get<std::vector<int64_t>>();
    ASSERT_EQ(clocks.size(), static_cast<size_t>(kWallPanels));
    for (size_t p = 0; p < clocks.size(); ++p) {
        const int64_t offset = wallOffsetFromMotion(clocks[p]);
        EXPECT_GE(offset, kWallEarliestFrames) << "panel " << p + 1 << " is no motion's picture: " << clocks[p];
        EXPECT_LE(offset, kWallLatestFrames) << "panel " << p + 1 << " is no motion's picture: " << clocks[p];
        if (p > 0) {
            EXPECT_GE(clocks[p - 1] - clocks[p], kWallMotionPeriod - (kWallLatestFrames - kWallEarliestFrames))
                << "panel " << p + 1 << " holds an older motion than panel " << p;
        }
    }
    const nlohmann::json& matches = report["matches"];
    ASSERT_EQ(matches.size(), static_cast<size_t>(kWallPanels)) << report.dump(1);
    for (size_t p = 0; p < matches.size(); ++p) {
        std::cout << name << ": panel " << p + 1 << " " << matches[p].dump() << "\n";
        for (int camera = 1; camera <= kRoadCameras; ++camera) {
            const nlohmann::json& match = matches[p][static_cast<size_t>(camera - 1)];
            const bool near = match["first"].get<double>() <= kWallMatchLimit;
            EXPECT_EQ(near, camera == kWallMotionCamera)
                << "panel " << p + 1 << ", camera " << camera << ": " << match.dump();
        }
    }
}

class OperatorWall_peer_netns_slow : public AccessibleRoadTest<::testing::TestWithParam<double>> {};

TEST_P(OperatorWall_peer_netns_slow, EachHistoryPanelShowsItsOwnMotionsPictureNewestFirst)
{
    const double scale = GetParam();
    const std::string name = operatorRoadName("road_wall", scale);
    const vexor::test::NamespaceRun run = operatorRun(scale, [&](const RoadScreen& screen) {
        return operatorRoad(
            name, screen, [&](Road& road, OperatorReport& out) { return wallFillAndMatch(road, out, screen, scale); },
            true, {}, true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    std::cout << name << ": clocks " << report.value("clocks", nlohmann::json()).dump() << "\n";
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(operatorErrorsSaid(report))
        << "an ERROR in the log with no word on the screen: " << report["errors"].dump(1);
    wallExpectOwnMotionsNewestFirst(name, report);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

// The wall filling in one session, then a logout and a new login as the same operator: the new session's
// wall fills again, each panel with a motion of the new session, newest first (not blank, and none of the
// pictures taken before the logout).
TEST_P(OperatorWall_peer_netns_slow, AfterALogoutAndANewLoginEachHistoryPanelShowsANewMotionsPicture)
{
    const double scale = GetParam();
    const std::string name = operatorRoadName("road_wall_relogin", scale);
    const vexor::test::NamespaceRun run = operatorRun(scale, [&](const RoadScreen& screen) {
        return operatorRoad(
            name, screen,
            [&](Road& road, OperatorReport& out) {
                if (!wallShow(road, out, scale) || !wallAutoSelect(road, out)) {
                    return false;
                }
                std::vector<LayoutRect> pictures;
                std::vector<int64_t> clocks;
                if (wallWaitForPictures(road, wallHistoryPanels(screen), 1, pictures, clocks, 90s).isNull()) {
                    return out.stop("first session", "the first history panel showed no picture within 90 s");
                }
                out.json["firstSessionClock"] = clocks.front();
                if (const std::string problem = adminRoadLogOut(road); !problem.empty()) {
                    return out.stop("logout", problem);
                }
                if (!road.logIn("demo", "demo", 90s)) {
                    return out.stop("login again", road.why());
                }
                const std::vector<RoadPanel> live = roadPanels(screen);
                if (road.waitForScreen(
                            "pictures again", [&](const QImage& shown) { return operatorAllLive(shown, live); }, 120s)
                        .isNull()) {
                    return out.stop("pictures again",
                                    "the four panels did not show live pictures within 120 s of the new login");
                }
                return wallFillAndMatch(road, out, screen, scale);
            },
            true, {}, true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    std::cout << name << ": first session " << report.value("firstSessionClock", nlohmann::json()).dump() << ", clocks "
              << report.value("clocks", nlohmann::json()).dump() << "\n";
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(operatorErrorsSaid(report))
        << "an ERROR in the log with no word on the screen: " << report["errors"].dump(1);
    wallExpectOwnMotionsNewestFirst(name, report);
    const int64_t before = report["firstSessionClock"].get<int64_t>();
    for (const int64_t clock : report["clocks"].get<std::vector<int64_t>>()) {
        EXPECT_GT(clock, before + kWallMotionPeriod / 2) << "a picture of the session before the logout";
    }
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Screens, OperatorWall_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) { return operatorScaleName(info.param); });

}  // namespace
}  // namespace vexor::road
