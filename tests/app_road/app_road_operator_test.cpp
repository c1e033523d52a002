// The operator's day walked through the built client against the demonstration site on a 1920x1080 screen:
// each road logs in as "demo", waits for the four live pictures of "Demo 2x2" and goes on as an operator
// does: the live menu's layouts, a double click for full screen, a click on the timeline and the player's
// buttons, a right click for the last seconds again, the door alarm in the event list, the dome steered from
// its panel, the recording server stopping under the panels, a minute of camera 1 exported with the player
// and played from its bundle elsewhere, ten switches between a light and a heavy layout. What the screen
// shows is checked against the cameras' own pictures, their burnt-in clocks, the site's own moments and the
// client's logs. Screens: <build>/screenshots/app/<road>-<step>.png.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/operator_timeline_road.h"
#include "tests/app_road/player_road.h"
#include "tests/app_road/road_pixels.h"
#include "tests/app_road/road_test.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/netns_runner.h"

#include <signal.h>
#include <sys/types.h>

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// The panel's part on the screen shows a camera's picture (bright, uneven), not a status text or black.
bool operatorShowsPicture(const QImage& screen, const RoadPanel& panel)
{
    return roadPanelsShowPictures(screen, {panel});
}

// Both panels show live pictures on one grab within 30 s. A loaded machine may show a single grab's pictures
// a few frames late; a panel that stopped or froze never catches up.
bool othersLiveWithin(Road& road, const std::string& step, const RoadPanel& first, const RoadPanel& second)
{
    return !road.waitForScreen(
                    step,
                    [&](const QImage& shown) { return operatorLive(shown, first) && operatorLive(shown, second); }, 30s)
                .isNull();
}

// How the panels given match the four clips on two grabs a second apart (panel n expected to show the
// camera cameras[n], by default n + 1); empty when a grab failed.
nlohmann::json operatorMatches(Road& road, const std::vector<RoadPanel>& panels, const std::string& step,
                               std::vector<int> cameras = {})
{
    if (cameras.empty()) {
        for (size_t p = 0; p < panels.size(); ++p) {
            cameras.push_back(static_cast<int>(p % kRoadCameras) + 1);
        }
    }
    std::array<QImage, 2> grabs;
    grabs[0] = road.grab(step + "-first");
    if (road.client()->wait(1s).ended) {
        return nlohmann::json();
    }
    grabs[1] = road.grab(step + "-second");
    if (grabs[0].isNull() || grabs[1].isNull()) {
        return nlohmann::json();
    }
    return roadMatches(road.site(), grabs, panels, cameras);
}

// Camera `camera` (from 1) is within the limit in both grabs of the panel's matches, every other camera
// farther than it.
bool operatorPanelIsCamera(const nlohmann::json& panel, int camera)
{
    if (!panel.is_array() || panel.size() != static_cast<size_t>(kRoadCameras)) {
        return false;
    }
    for (int other = 1; other <= kRoadCameras; ++other) {
        const nlohmann::json& match = panel[static_cast<size_t>(other - 1)];
        const bool near =
            match["first"].get<double>() <= kRoadMatchLimit && match["second"].get<double>() <= kRoadMatchLimit;
        if (near != (other == camera)) {
            return false;
        }
    }
    return true;
}

class AppRoadOperator_peer_netns_slow : public RoadTest<> {};

// ---- Full screen

class AppRoadFullScreen_peer_netns_slow : public RoadTest<::testing::TestWithParam<double>> {};

// A double click on camera 1's panel shows its picture over the whole layout area: the panel is the area
// less the bar (and the live menu beside it), its picture stretched over it (its clock reads there), and it
// matches camera 1's frames and no other camera's. A second double click brings the four panels back.
TEST_P(AppRoadFullScreen_peer_netns_slow, ADoubleClickShowsCamera1OverTheAreaAndASecondBringsTheFourBack)
{
    const double scale = GetParam();
    const std::string name = operatorRoadName("road3_full_screen", scale);
    const vexor::test::NamespaceRun run = operatorRun(scale, [&](const RoadScreen& screen) {
        return operatorRoad(name, screen, [&](Road& road, OperatorReport& out) {
            const std::vector<RoadPanel> panels = roadPanels(screen);
            const RoadPanel area = roadLayoutArea(screen);
            const LayoutRect& first = panels[0].video;
            const auto clicked = OperatorClock::now();
            if (!road.click((first.left + first.right) / 2, (first.top + first.bottom) / 2, 1, 2)) {
                return out.stop("double click", "xdotool failed");
            }
            // Full screen: the clock reads at the area's own top left, which no panel of the four has.
            if (road.waitForScreen(
                        "full", [&](const QImage& shown) { return operatorLive(shown, area); }, 60s)
                    .isNull()) {
                return out.stop("full screen", "camera 1's picture did not cover the layout area within 60 s");
            }
            out.json["fullSeconds"] = operatorSeconds(clicked);
            out.json["fullMatches"] = operatorMatches(road, {area}, "full");
            if (!operatorPanelIsCamera(out.json["fullMatches"][0], 1)) {
                return out.stop("full screen camera", "the full panel is not camera 1's picture alone");
            }
            const LayoutRect& middle = area.video;
            const auto back = OperatorClock::now();
            if (!road.click((middle.left + middle.right) / 2, (middle.top + middle.bottom) / 2, 1, 2)) {
                return out.stop("second double click", "xdotool failed");
            }
            if (road.waitForScreen(
                        "four_again", [&](const QImage& shown) { return operatorAllLive(shown, panels); }, 60s)
                    .isNull()) {
                return out.stop("four again", "the four panels did not come back within 60 s");
            }
            out.json["fourSeconds"] = operatorSeconds(back);
            out.json["fourMatches"] = operatorMatches(road, panels, "four");
            return true;
        });
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << name << ": full screen shown " << report["fullSeconds"] << " s after the double click, the four "
              << report["fourSeconds"] << " s after the second; road " << report["stepsSeconds"] << " s\n";
    const nlohmann::json& four = report["fourMatches"];
    ASSERT_EQ(four.size(), static_cast<size_t>(kRoadCameras)) << report.dump(1);
    for (int p = 0; p < kRoadCameras; ++p) {
        EXPECT_TRUE(operatorPanelIsCamera(four[static_cast<size_t>(p)], p + 1))
            << "panel " << p + 1 << ": " << four[static_cast<size_t>(p)].dump();
    }
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Screens, AppRoadFullScreen_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) { return operatorScaleName(info.param); });

// ---- Layouts

class AppRoadLayouts_peer_netns_slow : public RoadTest<::testing::TestWithParam<double>> {};

// The live menu's Layouts list opens from the monitor window's left edge and lists the operator's layouts
// (a row each, none more); choosing "Demo timeline" shows it (the audit line, its event list and timeline
// where pictures were), and choosing "Demo 2x2" again shows its four cameras live. Each switch's time on
// the client's UI thread (its CPU seconds) is logged.
TEST_P(AppRoadLayouts_peer_netns_slow, TheLiveMenuListsTheOperatorsLayoutsAndSwitchesBetweenThem)
{
    const double scale = GetParam();
    const std::string name = operatorRoadName("road2_layouts", scale);
    const vexor::test::NamespaceRun run = operatorRun(scale, [&](const RoadScreen& screen) {
        return operatorRoad(name, screen, [&](Road& road, OperatorReport& out) {
            const auto at = [&](int value) { return static_cast<int>(std::lround(value * scale)); };
            const std::vector<RoadPanel> four = roadPanels(screen);
            const std::vector<RoadPanel> timeline = operatorTimelinePanels(screen);
            const auto openList = [&](const std::string& step) {
                return road.click(at(kRoadMenuButtonX), at(kRoadLayoutsButtonY)) &&
                       !road.waitForScreen(
                                step, [&](const QImage& shown) { return operatorLayoutsListOpen(shown, scale); }, 30s)
                            .isNull();
            };
            // Chooses the list's row; true once the screen shows what `shown` wants. The switch's wall and UI
            // thread times go into the report under the step's name.
            const auto choose = [&](int row, const std::string& step, const std::function<bool(const QImage&)>& shown) {
                const double uiBefore = road.uiThreadCpuSeconds();
                const double cpuBefore = road.clientCpuSeconds();
                const auto clicked = OperatorClock::now();
                if (!road.click(at(kRoadListRowX), at(roadLayoutRowY(row))) ||
                    road.waitForScreen(step, shown, 60s).isNull()) {
                    return false;
                }
                out.json[step] = {{"seconds", operatorSeconds(clicked)},
                                  {"uiThreadCpuSeconds", road.uiThreadCpuSeconds() - uiBefore},
                                  {"clientCpuSeconds", road.clientCpuSeconds() - cpuBefore}};
                std::cout << name << ": " << step << " " << out.json[step].dump() << "\n";
                return true;
            };
            if (!openList("list")) {
                return out.stop("list", "the layouts list did not open within 30 s");
            }
            // A row per layout: its name's light text beside its miniature, and nothing below the last.
            const QImage list = road.grab("list_rows");
            for (int row = 1; row <= kRoadLayoutCount + 1; ++row) {
                const LayoutRect text{at(125), at(roadLayoutRowY(row) - 8), at(260), at(roadLayoutRowY(row) + 8)};
                out.json["rowText"].push_back(operatorLightPixels(list, text));
            }
            if (!choose(kRoadTimelineRow, "timeline", [&](const QImage& shown) {
                    return road.countInLog("-USER", "ShowLayout;Operator;Live;name=Demo timeline") >= 1 &&
                           !operatorLive(shown, four[1]) && !operatorShowsPicture(shown, timeline[1]) &&
                           !operatorShowsPicture(shown, timeline[2]);
                })) {
                return out.stop("timeline", "\"Demo timeline\" was not shown within 60 s of its row's click");
            }
            out.json["timelineLines"] = road.countInLog("-USER", "ShowLayout;Operator;Live;name=Demo timeline");
            if (!openList("list_again")) {
                return out.stop("list again", "the layouts list did not open again within 30 s");
            }
            if (!choose(1, "four", [&](const QImage& shown) { return operatorAllLive(shown, four); })) {
                return out.stop("four", "\"Demo 2x2\" did not show its four cameras within 60 s of its row's click");
            }
            out.json["fourLines"] = road.countInLog("-USER", kRoadLayoutLine);
            out.json["matches"] = operatorMatches(road, four, "four_cameras");
            return true;
        });
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << name << ": Demo timeline " << report["timeline"].dump() << ", Demo 2x2 " << report["four"].dump()
              << "\n";
    const nlohmann::json& rows = report["rowText"];
    ASSERT_EQ(rows.size(), static_cast<size_t>(kRoadLayoutCount + 1));
    for (int row = 0; row < kRoadLayoutCount; ++row) {
        EXPECT_GT(rows[static_cast<size_t>(row)].get<int>(), static_cast<int>(20 * scale * scale))
            << "row " << row + 1 << " names a layout";
    }
    EXPECT_EQ(rows[kRoadLayoutCount].get<int>(), 0) << kRoadLayoutCount << " layouts, no row after them";
    EXPECT_EQ(report["timelineLines"], 1);
    EXPECT_EQ(report["fourLines"], 2) << "Demo 2x2 at login and once more";
    const nlohmann::json& matches = report["matches"];
    ASSERT_EQ(matches.size(), static_cast<size_t>(kRoadCameras)) << report.dump(1);
    for (int p = 0; p < kRoadCameras; ++p) {
        EXPECT_TRUE(operatorPanelIsCamera(matches[static_cast<size_t>(p)], p + 1))
            << "panel " << p + 1 << ": " << matches[static_cast<size_t>(p)].dump();
    }
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Screens, AppRoadLayouts_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) { return operatorScaleName(info.param); });

// ---- Switching between a light and a heavy layout

// "Demo 16" as the site describes it (designed for 1920x1080): four rows of four live panels, the four
// cameras in turn.
std::vector<RoadPanel> operatorSixteenPanels(const RoadScreen& screen)
{
    constexpr int kWidth = kRoadWideWidth / 4;
    constexpr int kHeight = (kRoadWideHeight - 42) / 4;
    std::vector<LayoutRect> rects;
    for (int n = 0; n < 16; ++n) {
        const int left = (n % 4) * kWidth;
        const int top = (n / 4) * kHeight;
        rects.push_back({left, top, left + kWidth, top + kHeight});
    }
    return roadPanelsOf(screen, kRoadWideWidth, kRoadWideHeight, rects);
}

// The program's own account of each layout it showed, in order: "Layout shown: name=<name> panels=<n>
// uiThreadMs=<ms> wallMs=<ms>" (info level, so also in the debug log).
nlohmann::json operatorShownLines(const std::string& log)
{
    static const std::regex line(R"(Layout shown: name=(.*) panels=(\d+) uiThreadMs=([0-9.]+) wallMs=([0-9.]+))");
    nlohmann::json shown = nlohmann::json::array();
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
        shown.push_back({{"name", (*it)[1].str()},
                         {"panels", std::stoi((*it)[2].str())},
                         {"uiThreadMs", std::stod((*it)[3].str())},
                         {"wallMs", std::stod((*it)[4].str())}});
    }
    return shown;
}

// Ten times "Demo 16" chosen in the live menu's layouts list and then "Demo 2x2" again: each switch ends on
// the first screen where every panel of the new layout shows its camera live, and its wall and UI-thread
// times are logged. Every switch is audited once; at the end the sixteen panels and then the four match
// their cameras' own pictures.
TEST_F(AppRoadOperator_peer_netns_slow, SwitchingTenTimesBetweenDemo2x2AndDemo16ShowsEachLayoutLive)
{
    constexpr int kSwitches = 10;
    const vexor::test::NamespaceRun run = operatorRun(1.0, [](const RoadScreen& screen) {
        return operatorRoad("road_layout_switches", screen, [&](Road& road, OperatorReport& out) {
            const std::vector<RoadPanel> four = roadPanels(screen);
            const std::vector<RoadPanel> sixteen = operatorSixteenPanels(screen);
            const auto allLive = [](const std::vector<RoadPanel>& panels) {
                return [&panels](const QImage& shown) { return operatorAllLive(shown, panels); };
            };
            // The list's row chosen (2: "Demo 16", 1: "Demo 2x2", the layouts in their names' natural order)
            // until the layout's panels are all live.
            const auto switchTo = [&](int row, const std::vector<RoadPanel>& panels, const std::string& step) {
                if (!road.click(kRoadMenuButtonX, kRoadLayoutsButtonY) ||
                    road.waitForScreen(
                            step + "-list", [&](const QImage& shown) { return operatorLayoutsListOpen(shown); }, 30s)
                        .isNull()) {
                    return out.stop(step, "the layouts list did not open within 30 s");
                }
                const double uiBefore = road.uiThreadCpuSeconds();
                const auto clicked = OperatorClock::now();
                if (!road.click(kRoadListRowX, roadLayoutRowY(row)) ||
                    road.waitForScreen(step, allLive(panels), 90s).isNull()) {
                    return out.stop(step, "the layout's panels were not all live within 90 s of its row's click");
                }
                out.json["switches"].push_back({{"step", step},
                                                {"seconds", operatorSeconds(clicked)},
                                                {"uiThreadCpuSeconds", road.uiThreadCpuSeconds() - uiBefore}});
                return true;
            };
            for (int n = 1; n <= kSwitches; ++n) {
                const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
                if (!switchTo(2, sixteen, "to16_" + number)) {
                    return false;
                }
                if (n == kSwitches) {
                    out.json["sixteenMatches"] = operatorMatches(road, sixteen, "sixteen");
                }
                if (!switchTo(1, four, "to4_" + number)) {
                    return false;
                }
            }
            out.json["fourMatches"] = operatorMatches(road, four, "four");
            out.json["shownLines"] = operatorShownLines(vexor::test::readFilesInFolder(road.logFolder(), "-DEBUG"));
            out.json["sixteenLines"] = road.countInLog("-USER", "ShowLayout;Operator;Live;name=Demo 16");
            out.json["fourLines"] = road.countInLog("-USER", kRoadLayoutLine);
            return true;
        });
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    ASSERT_EQ(report["switches"].size(), static_cast<size_t>(2 * kSwitches)) << report.dump(1);
    // Each switch from its row's click to the first screen with every panel live, and the UI thread's CPU
    // time in it.
    for (const nlohmann::json& each : report["switches"]) {
        std::cout << "road_layout_switches: " << each["step"].get<std::string>() << " shown in "
                  << each["seconds"].get<double>() << " s, UI thread " << each["uiThreadCpuSeconds"].get<double>()
                  << " s\n";
    }
    // The program logs each switch's UI-thread time itself: the last twenty layouts it showed are the
    // switches, in turn, each within the UI-thread time the road saw from the click to every panel live
    // (plus the clock ticks /proc counts in).
    const nlohmann::json& shown = report["shownLines"];
    constexpr size_t kShownSwitches = 2 * static_cast<size_t>(kSwitches);
    ASSERT_GE(shown.size(), kShownSwitches) << report.dump(1);
    const size_t first = shown.size() - kShownSwitches;
    for (size_t i = 0; i < kShownSwitches; ++i) {
        const nlohmann::json& line = shown[first + i];
        const nlohmann::json& seen = report["switches"][i];
        const bool sixteenNow = i % 2 == 0;
        EXPECT_EQ(line["name"], sixteenNow ? "Demo 16" : "Demo 2x2") << line.dump();
        EXPECT_EQ(line["panels"], sixteenNow ? 16 : 4) << line.dump();
        const double uiMs = line["uiThreadMs"].get<double>();
        EXPECT_GT(uiMs, 0.0) << line.dump();
        EXPECT_LE(uiMs, line["wallMs"].get<double>() + 1.0) << line.dump();
        EXPECT_LE(uiMs / 1000.0, seen["uiThreadCpuSeconds"].get<double>() + 0.05) << line.dump() << seen.dump();
        std::cout << "road_layout_switches: the program logged " << line["name"].get<std::string>() << " with "
                  << line["panels"].get<int>() << " panels: UI thread " << uiMs << " ms, wall "
                  << line["wallMs"].get<double>() << " ms\n";
    }
    EXPECT_EQ(report["sixteenLines"], kSwitches);
    EXPECT_EQ(report["fourLines"], kSwitches + 1) << "Demo 2x2 at login and after each switch back";
    const nlohmann::json& sixteen = report["sixteenMatches"];
    ASSERT_EQ(sixteen.size(), 16u) << report.dump(1);
    for (int p = 0; p < 16; ++p) {
        EXPECT_TRUE(operatorPanelIsCamera(sixteen[static_cast<size_t>(p)], p % kRoadCameras + 1))
            << "Demo 16 panel " << p + 1 << ": " << sixteen[static_cast<size_t>(p)].dump();
    }
    const nlohmann::json& four = report["fourMatches"];
    ASSERT_EQ(four.size(), static_cast<size_t>(kRoadCameras)) << report.dump(1);
    for (int p = 0; p < kRoadCameras; ++p) {
        EXPECT_TRUE(operatorPanelIsCamera(four[static_cast<size_t>(p)], p + 1))
            << "Demo 2x2 panel " << p + 1 << ": " << four[static_cast<size_t>(p)].dump();
    }
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

// ---- Events

// Camera 2 carries the door's alarm input.
constexpr int kOperatorDoorCamera = 2;

// On "Demo timeline", camera 2's door alarm comes into the event list panel as a row of its own, on the
// screen within 2 s of the moment it fired (every whole 20 s of the site's clock); a click on that row
// shows the alarm's recording in the layout's video panel: camera 2's picture, its clock at the alarm's
// moment.
TEST_F(AppRoadOperator_peer_netns_slow, TheDoorAlarmComesIntoTheEventListAndAClickShowsItsRecording)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, [](const RoadScreen& screen) {
        return operatorRoad("road6_events", screen, [&](Road& road, OperatorReport& out) {
            if (!operatorShowTimeline(road, out)) {
                return false;
            }
            const std::vector<RoadPanel> timeline = operatorTimelinePanels(screen);
            const std::optional<LayoutRect> rows = operatorEventRowsPlace(road);
            if (!rows) {
                return out.stop("event list", "the event list's rows were not placed within 60 s");
            }
            const size_t before = operatorEventRows(operatorDebugLog(road)).size();
            constexpr int64_t kDoorPeriod = 20 * 25;
            // Up to three alarms: a row that moved between the reading and the click is tried again.
            for (int alarm = 0; alarm < 3; ++alarm) {
                // The next door alarm's row, and the first grab with its words on the screen.
                std::vector<OperatorEventRow> added;
                size_t index = 0;
                int64_t fired = 0;
                const QImage shown = road.waitForScreen(
                    "alarm_row",
                    [&](const QImage& grab) {
                        added = operatorEventRows(operatorDebugLog(road));
                        for (index = before; index < added.size(); ++index) {
                            if (added[index].words.find("CamAlarmInputHigh") != std::string::npos) {
                                break;
                            }
                        }
                        if (index >= added.size() || added[index].height <= 0) {
                            return false;
                        }
                        const int top = rows->top + static_cast<int>(added.size() - 1 - index) * added[index].height;
                        const LayoutRect row{rows->left, top, rows->right, top + added[index].height};
                        const int64_t now = vexor::demo::demoFrameNow();
                        fired = now - now % kDoorPeriod;
                        // Its text: light, the selection's yellow, or the alarm red of the operators' scheme.
                        return row.bottom <= rows->bottom &&
                               operatorLightPixels(grab, row) +
                                       operatorPixelsNear(grab, row, QColor(0xc2, 0xcd, 0x23), 60) +
                                       operatorPixelsNear(grab, row, QColor(0xff, 0x40, 0x40), 40) >
                                   20;
                    },
                    90s);
                if (shown.isNull()) {
                    return out.stop("alarm row", "no door alarm row on the screen within 90 s");
                }
                const double seenAfter = static_cast<double>(vexor::demo::demoFrameNow() - fired) / 25.0;
                out.json["alarmWords"] = added[index].words;
                out.json["rowSeenSecondsAfterFiring"].push_back(seenAfter);
                // The rows that came with it (camera 1's motion fires at the same whole seconds) are in: then
                // the click, and the rows counted again.
                road.client()->wait(1500ms);
                const std::vector<OperatorEventRow> now = operatorEventRows(operatorDebugLog(road));
                const int height = added[index].height;
                const int top = rows->top + static_cast<int>(now.size() - 1 - index) * height;
                if (!road.click((rows->left + rows->right) / 2, top + height / 2)) {
                    return out.stop("click", "xdotool failed");
                }
                if (operatorEventRows(operatorDebugLog(road)).size() != now.size()) {
                    continue;
                }
                const auto clicked = OperatorClock::now();
                std::optional<int64_t> clock;
                const QImage recording = road.waitForScreen(
                    "alarm_recording",
                    [&](const QImage& grab) {
                        // The alarm's own moment: the panel shows recorded pictures before the click too.
                        clock = operatorClock(grab, timeline[0]);
                        return clock && std::llabs(*clock - fired) <= 3 * 25;
                    },
                    60s);
                if (recording.isNull()) {
                    return out.stop("recording", "the video panel did not show the alarm's moment within 60 s");
                }
                out.json["recordingSeconds"] = operatorSeconds(clicked);
                out.json["recordingFromFiring"] = static_cast<double>(*clock - fired) / 25.0;
                out.json["matches"] = operatorMatches(road, {timeline[0]}, "alarm_camera", {kOperatorDoorCamera});
                return true;
            }
            return out.stop("click", "the rows moved under every click of three alarms");
        });
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "road6_events: the alarm's row seen " << report["rowSeenSecondsAfterFiring"].dump()
              << " s after it fired; its recording shown " << report["recordingSeconds"] << " s after the click, at "
              << report["recordingFromFiring"] << " s from the firing\n";
    EXPECT_NE(report["alarmWords"].get<std::string>().find("Door open"), std::string::npos) << report["alarmWords"];
    for (const auto& seen : report["rowSeenSecondsAfterFiring"]) {
        EXPECT_LE(seen.get<double>(), 2.0) << "measured to the grab that showed it";
    }
    ASSERT_EQ(report["matches"].size(), 1u) << report.dump(1);
    EXPECT_TRUE(operatorPanelIsCamera(report["matches"][0], 2)) << report["matches"][0].dump();
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

// ---- Playback

class AppRoadPlayback_peer_netns_slow : public RoadTest<::testing::TestWithParam<double>> {};

// On "Demo timeline", a click on the time ruler ten minutes left of the now line (by the ruler's own scale,
// which a first click tells) shows the recorded picture of the moment clicked (its burnt-in clock within 2 s
// of the moment the client took, which lies eight to twelve minutes back); Play moves the picture on, Stop
// holds it, Play (Backwards) moves it back; and "Demo 2x2" chosen again is live.
TEST_P(AppRoadPlayback_peer_netns_slow, ATimelineClickShowsThatMomentAndThePlayerButtonsMoveIt)
{
    const double scale = GetParam();
    const std::string name = operatorRoadName("road4_playback", scale);
    const vexor::test::NamespaceRun run = operatorRun(scale, [&](const RoadScreen& screen) {
        return operatorRoad(name, screen, [&](Road& road, OperatorReport& out) {
            const auto at = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
            if (!operatorShowTimeline(road, out, scale)) {
                return false;
            }
            const std::vector<RoadPanel> timeline = operatorTimelinePanels(screen);
            const RoadPanel& video = timeline[0];
            const LayoutRect& track = timeline[2].panel;
            // Camera 1's track is the timeline's first row, under its tool bar; the player's buttons lie at
            // the timeline's bottom left (the form's places at this size).
            const int trackY = track.top + at(41);
            const int buttonsY = track.bottom - at(42);
            int nowX = -1;
            if (road.waitForScreen(
                        "track", [&](const QImage& shown) { return (nowX = operatorNowLine(shown, trackY)) > 0; }, 60s)
                    .isNull()) {
                return out.stop("track", "no now line on camera 1's track within 60 s");
            }
            out.json["nowX"] = nowX;
            // The time ruler under the tracks takes the click (a drag on a track scrolls it). The ruler's scale
            // is the client's own: a first click 40 of the client's pixels left of the now line (the playback
            // cursor at live; some twenty minutes back) tells the time a pixel holds, and the second goes to
            // ten minutes back by it.
            const int rulerY = track.bottom - at(33);
            std::optional<int64_t> moment;
            std::optional<int64_t> clock;
            const auto seek = [&](int x, const std::string& step) {
                const std::optional<int64_t> before = operatorPlaybackMoment(road);
                return road.click(x, rulerY) && !road.waitForScreen(
                                                         step,
                                                         [&](const QImage& grab) {
                                                             moment = operatorPlaybackMoment(road);
                                                             clock = operatorClock(grab, video);
                                                             return moment && moment != before && clock &&
                                                                    std::llabs(*clock - *moment) <= 3 * 25;
                                                         },
                                                         60s)
                                                     .isNull();
            };
            int64_t clickedAt = vexor::demo::demoFrameNow();
            if (!seek(nowX - at(40), "calibration")) {
                return out.stop("calibration", "the video panel did not show the clicked moment within 60 s");
            }
            const double framesPerPixel = static_cast<double>(clickedAt - *moment) / at(40);
            out.json["secondsPerPixel"] = framesPerPixel / 25.0;
            if (framesPerPixel <= 0) {
                return out.stop("calibration", "the ruler's click went forward");
            }
            // The ruler keeps the playback cursor (the red line) where it stood and scrolls under it: the
            // first moment is at the cursor now, found again on the screen.
            const int64_t first = *moment;
            int cursorX = -1;
            if (road.waitForScreen(
                        "cursor", [&](const QImage& grab) { return (cursorX = operatorNowLine(grab, trackY)) > 0; },
                        60s)
                    .isNull()) {
                return out.stop("cursor", "no playback cursor on camera 1's track within 60 s");
            }
            clickedAt = vexor::demo::demoFrameNow();
            const int64_t wanted = clickedAt - 10 * 60 * 25;
            const int x = cursorX - static_cast<int>(std::lround(static_cast<double>(first - wanted) / framesPerPixel));
            const bool shown = x > track.left && x < track.right && seek(x, "moment");
            out.json["backMinutes"] = moment ? static_cast<double>(clickedAt - *moment) / 25.0 / 60.0 : -1.0;
            if (!shown) {
                return out.stop("moment", "the video panel did not show the moment ten minutes back within 60 s");
            }
            // The audit line holds whole seconds: the picture lies within 2 s of the moment and the second's
            // part the line leaves out.
            out.json["clockFromMomentSeconds"] = static_cast<double>(*clock - *moment) / 25.0;
            const int64_t still = *clock;
            // Play, Stop, Play (Backwards), Stop: the clock goes on, stands, goes back.
            const auto press = [&](int x, const std::string& step, const std::function<bool(int64_t)>& wanted) {
                if (!road.click(at(x), buttonsY)) {
                    return false;
                }
                return !road.waitForScreen(
                                step,
                                [&](const QImage& grab) {
                                    clock = operatorClock(grab, video);
                                    return clock && wanted(*clock);
                                },
                                60s)
                            .isNull();
            };
            if (!press(187, "play", [&](int64_t c) { return c > still + 2 * 25; })) {
                return out.stop("play", "Play did not move the picture on within 60 s");
            }
            int64_t held = *clock;
            if (!press(149, "stop", [&](int64_t c) {
                    const bool same = c == held;
                    held = c;
                    return same;
                })) {
                return out.stop("stop", "Stop did not hold the picture within 60 s");
            }
            out.json["heldAt"] = held;
            const int64_t stopped = held;
            if (!press(112, "reverse", [&](int64_t c) { return c < stopped - 2 * 25; })) {
                return out.stop("reverse", "Play (Backwards) did not move the picture back within 60 s");
            }
            out.json["reversedBy"] = static_cast<double>(stopped - *clock) / 25.0;
            if (!press(149, "stop_again", [&](int64_t c) {
                    const bool same = c == held;
                    held = c;
                    return same;
                })) {
                return out.stop("stop again", "Stop did not hold the picture within 60 s");
            }
            out.json["matches"] = operatorMatches(road, {video}, "recorded_camera");
            // Back to live: "Demo 2x2" again.
            if (!road.click(at(kRoadMenuButtonX), at(kRoadLayoutsButtonY)) ||
                road.waitForScreen(
                        "list_again", [&](const QImage& grab) { return operatorLayoutsListOpen(grab, scale); }, 30s)
                    .isNull() ||
                !road.click(at(kRoadListRowX), at(roadLayoutRowY(1)))) {
                return out.stop("live list", "the layouts list did not open again within 30 s");
            }
            const std::vector<RoadPanel> four = roadPanels(screen);
            if (road.waitForScreen(
                        "live_again", [&](const QImage& grab) { return operatorAllLive(grab, four); }, 60s)
                    .isNull()) {
                return out.stop("live again", "the four live pictures did not come back within 60 s");
            }
            return true;
        });
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << name << ": clicked " << report["backMinutes"] << " min back, the picture "
              << report["clockFromMomentSeconds"] << " s from it; reversed by " << report["reversedBy"] << " s\n";
    // Aimed by the ruler's pixels (half a minute each at scale 1, a quarter at scale 2).
    EXPECT_GE(report["backMinutes"].get<double>(), 8.0);
    EXPECT_LE(report["backMinutes"].get<double>(), 12.0);
    EXPECT_GE(report["clockFromMomentSeconds"].get<double>(), -2.0);
    EXPECT_LE(report["clockFromMomentSeconds"].get<double>(), 3.0);
    ASSERT_EQ(report["matches"].size(), 1u) << report.dump(1);
    EXPECT_TRUE(operatorPanelIsCamera(report["matches"][0], 1)) << report["matches"][0].dump();
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Screens, AppRoadPlayback_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) { return operatorScaleName(info.param); });

// ---- Flashback

// The mark the replaying panel carries at the top right of its picture.
const QColor kOperatorFlashbackMark(0xc2, 0xcd, 0x23);

// The top right corner of the panel's picture, where the mark stands.
LayoutRect operatorMarkCorner(const RoadPanel& panel, double scale)
{
    const int width = static_cast<int>(std::lround(140 * scale));
    const int height = static_cast<int>(std::lround(40 * scale));
    return {panel.video.right - width, panel.video.top, panel.video.right, panel.video.top + height};
}

// The moment of a picture whose clock's code is partly covered at its right end (where the flashback mark
// stands): the two reference cells and the value's low 22 bits (cells 2 to 23, columns 23 to 33 of the 40;
// the mark covers columns 35 and on of a panel of "Demo 2x2"), without the check the covered cells hold; the
// moment nearest to now with those bits (22 bits of pictures are 46 hours). Nothing when the reference cells
// do not differ clearly.
std::optional<int64_t> operatorCoveredClock(const QImage& screen, const LayoutRect& picture)
{
    const auto cell = [&](int i) {
        const int column = vexor::demo::kDemoClockCodeColumn + i / 2;
        const int row = i % 2;
        const int x = picture.left + (column * vexor::demo::kDemoClockBlock + vexor::demo::kDemoClockBlock / 2) *
                                         picture.width() / vexor::demo::kDemoClockPictureWidth;
        const int y = picture.top + (row * vexor::demo::kDemoClockBlock + vexor::demo::kDemoClockBlock / 2) *
                                        picture.height() / vexor::demo::kDemoClockPictureHeight;
        return x >= 0 && y >= 0 && x < screen.width() && y < screen.height() ? qGray(screen.pixel(x, y)) : -1;
    };
    const int white = cell(0);
    const int black = cell(1);
    if (white < 0 || black < 0 || white - black < 100) {
        return std::nullopt;
    }
    const int threshold = (white + black) / 2;
    constexpr int kBits = 22;
    int64_t low = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int value = cell(2 + bit);
        if (value < 0) {
            return std::nullopt;
        }
        low |= static_cast<int64_t>(value > threshold ? 1 : 0) << bit;
    }
    const int64_t period = int64_t{1} << kBits;
    const int64_t now = vexor::demo::demoFrameNow();
    const int64_t base = now - (now % period);
    int64_t best = base + low;
    for (const int64_t candidate : {base + low - period, base + low + period}) {
        if (std::llabs(candidate - now) < std::llabs(best - now)) {
            best = candidate;
        }
    }
    return best;
}

// A right click on camera 2's live panel replays its last seconds: the panel's clock reads a moment some
// seconds back while a mark stands on the panel, and the panel goes back to live by itself (the clock reads
// the last seconds again, the mark is gone) with no further click.
TEST_F(AppRoadOperator_peer_netns_slow, ARightClickReplaysTheLastSecondsWithAMarkAndReturnsToLive)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, [](const RoadScreen& screen) {
        return operatorRoad("road5_flashback", screen, [&](Road& road, OperatorReport& out) {
            const std::vector<RoadPanel> panels = roadPanels(screen);
            const RoadPanel& panel = panels[1];
            const LayoutRect corner = operatorMarkCorner(panel, screen.scale);
            const QImage before = road.grab("live");
            out.json["markPixelsBefore"] = operatorPixelsNear(before, corner, kOperatorFlashbackMark);
            const LayoutRect& video = panel.video;
            const int64_t clickedFrame = vexor::demo::demoFrameNow();
            const auto clicked = OperatorClock::now();
            if (!road.click((video.left + video.right) / 2, (video.top + video.bottom) / 2, 3)) {
                return out.stop("right click", "xdotool failed");
            }
            // The replay: the mark on the panel and the clock at a moment before the click.
            int64_t replayed = 0;
            const QImage replay = road.waitForScreen(
                "replay",
                [&](const QImage& shown) {
                    const std::optional<int64_t> clock = operatorCoveredClock(shown, panel.video);
                    if (!clock || operatorPixelsNear(shown, corner, kOperatorFlashbackMark) < 200) {
                        return false;
                    }
                    replayed = *clock;
                    return vexor::demo::demoFrameNow() - *clock > 3 * 25;
                },
                60s);
            if (replay.isNull()) {
                return out.stop("replay", "no replayed picture with its mark within 60 s of the right click");
            }
            out.json["replaySeconds"] = operatorSeconds(clicked);
            out.json["markPixels"] = operatorPixelsNear(replay, corner, kOperatorFlashbackMark);
            out.json["replayedBeforeClickFrames"] = clickedFrame - replayed;
            // The other panels stay live meanwhile. On a busy machine a grab may show them a few frames
            // late: live is one grab within 30 s that shows both current.
            out.json["othersLive"] = othersLiveWithin(road, "others_live", panels[0], panels[3]);
            // Back to live by itself.
            const QImage live = road.waitForScreen(
                "live_again",
                [&](const QImage& shown) {
                    return operatorLive(shown, panel) && operatorPixelsNear(shown, corner, kOperatorFlashbackMark) < 20;
                },
                120s);
            if (live.isNull()) {
                return out.stop("live again", "the panel did not return to live within 120 s of the replay");
            }
            out.json["liveAgainSeconds"] = operatorSeconds(clicked);
            out.json["matches"] = operatorMatches(road, panels, "after");
            return true;
        });
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "road5_flashback: replay " << report["replaySeconds"] << " s after the right click, from "
              << report["replayedBeforeClickFrames"].get<int64_t>() / 25.0 << " s before it; live again after "
              << report["liveAgainSeconds"] << " s\n";
    EXPECT_EQ(report["markPixelsBefore"].get<int>(), 0) << "no mark on a live panel";
    // The replay starts some seconds back, not at the live moment, and not minutes away.
    EXPECT_GT(report["replayedBeforeClickFrames"].get<int64_t>(), 0);
    EXPECT_LT(report["replayedBeforeClickFrames"].get<int64_t>(), 60 * 25);
    EXPECT_TRUE(report["othersLive"].get<bool>());
    const nlohmann::json& matches = report["matches"];
    ASSERT_EQ(matches.size(), static_cast<size_t>(kRoadCameras)) << report.dump(1);
    EXPECT_TRUE(operatorPanelIsCamera(matches[1], 2)) << matches[1].dump();
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

// ---- PTZ

// Camera 3, the dome, steered from its panel: the wheel zooms in (the picture is no longer the home view's),
// and a drag to the right pans right, so the picture's content moves left on the panel (grab by grab, each
// the one before shifted left); it stands still again once the button is released.
TEST_F(AppRoadOperator_peer_netns_slow, TheDomesPanelZoomsAndPansThePictureTheWayTheMouseSays)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, [](const RoadScreen& screen) {
        return operatorRoad("road9_ptz", screen, [&](Road& road, OperatorReport& out) {
            const std::vector<RoadPanel> panels = roadPanels(screen);
            const RoadPanel& dome = panels[2];
            const LayoutRect& video = dome.video;
            const int middleX = (video.left + video.right) / 2;
            const int middleY = (video.top + video.bottom) / 2;
            // The panel is selected by a click.
            if (!road.click(middleX, middleY)) {
                return out.stop("select", "xdotool failed");
            }
            // Zoomed in by the wheel until the picture settles away from the home view.
            const QImage home = road.grab("home_view");
            for (int notch = 0; notch < 3; ++notch) {
                if (!road.click(middleX, middleY, 4)) {
                    return out.stop("zoom", "xdotool failed");
                }
            }
            QImage previous = home;
            const auto settledAwayFrom = [&](const QImage& from) {
                return [&previous, &dome, from](const QImage& shown) {
                    const bool away = operatorShift(from, shown, dome.compared).difference > 8.0;
                    const bool settled = operatorStillDifference(previous, shown, dome.compared) < 3.0;
                    previous = shown;
                    return away && settled;
                };
            };
            const QImage zoomed = road.waitForScreen("zoomed", settledAwayFrom(home), 60s);
            if (zoomed.isNull()) {
                return out.stop("zoomed", "the dome's picture did not zoom in and settle within 60 s of the wheel");
            }
            // A drag to the right, held until the content has moved, then released.
            const int dragX = middleX + video.width() / 8;
            bool dragged = road.moveTo(middleX, middleY) && roadRun({"xdotool", "mousedown", "1"}, road.tools()).ok;
            for (int step = 1; dragged && step <= 6; ++step) {
                dragged = road.moveTo(middleX + (dragX - middleX) * step / 6, middleY);
            }
            if (!dragged) {
                return out.stop("drag", "xdotool failed");
            }
            const auto pressed = OperatorClock::now();
            // The pan goes on while the button is held, and the pattern drifts on its own. Each grab is
            // compared with the one before, and the moves are added up. A grab late on a busy machine then
            // still matches its predecessor, where it may have moved past the zoomed picture's shifts compared.
            QImage last = zoomed;
            OperatorShift panned{0, 0, 0.0};
            const QImage moving = road.waitForScreen(
                "panning",
                [&](const QImage& shown) {
                    const OperatorShift step = operatorShift(last, shown, dome.compared);
                    last = shown;
                    if (step.difference >= 8.0) {
                        return false;
                    }
                    panned = {panned.dx + step.dx, panned.dy + step.dy, std::max(panned.difference, step.difference)};
                    return std::abs(panned.dx) >= 16;
                },
                60s);
            const bool released = roadRun({"xdotool", "mouseup", "1"}, road.tools()).ok;
            if (moving.isNull() || !released) {
                return out.stop("panning", "the dome's picture did not move within 60 s of the drag");
            }
            out.json["panSeconds"] = operatorSeconds(pressed);
            // The grabs' moves up to the first that passed 16 pixels: the pan's direction.
            out.json["pan"] = {{"dx", panned.dx}, {"dy", panned.dy}, {"difference", panned.difference}};
            // Where the pan left the picture once it stands still again.
            previous = moving;
            const QImage stopped = road.waitForScreen(
                "panned",
                [&](const QImage& shown) {
                    const bool settled = operatorStillDifference(previous, shown, dome.compared) < 3.0;
                    previous = shown;
                    return settled;
                },
                60s);
            if (stopped.isNull()) {
                return out.stop("panned", "the dome's picture did not stand still within 60 s of the release");
            }
            out.json["stoppedSeconds"] = operatorSeconds(pressed);
            out.json["othersLive"] = othersLiveWithin(road, "others_live", panels[0], panels[3]);
            return true;
        });
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "road9_ptz: moved " << report["panSeconds"] << " s after the drag, by " << report["pan"].dump()
              << "\n";
    const nlohmann::json& pan = report["pan"];
    // Panned right: the content went left, mostly sideways, each grab matching the one before so moved.
    EXPECT_LE(pan["dx"].get<int>(), -16);
    EXPECT_LE(std::abs(pan["dy"].get<int>()), std::abs(pan["dx"].get<int>()) / 2);
    EXPECT_LT(pan["difference"].get<double>(), 8.0);
    EXPECT_TRUE(report["othersLive"].get<bool>());
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

// Camera 3, the dome, steered from the live PTZ controls of "Demo map": once its panel is selected, "Go to
// Preset 2" shows preset 2's view (away from the home view the dome starts at); a press on the pad right of
// its middle pans right, so the content moves left, and the release stops it; "Go to Home preset" brings
// back the picture first seen at home; preset 2 and home once more each bring back the picture first seen
// there, the pan undone. Each click is awaited by its audit line, each picture by the screen settling.
TEST_F(AppRoadOperator_peer_netns_slow, TheDomesPtzControlsGoToPreset2AndHomeAndPanTheWayThePadSays)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, [](const RoadScreen& screen) {
        return operatorRoad(
            "road9_ptz_presets", screen,
            [&](Road& road, OperatorReport& out) {
                const std::vector<RoadPanel> map = operatorMapPanels(screen);
                const RoadPanel& dome = map[1];
                // A grab that shows what `also` wants and the dome's part as the grab before it did.
                QImage previous;
                const auto settled = [&previous, &dome](std::function<bool(const QImage&)> also) {
                    return operatorSettled(previous, dome.compared, std::move(also));
                };
                const QImage first = operatorShowDemoMap(road, out, dome, previous);
                if (first.isNull()) {
                    return false;
                }
                // The dome's panel selected: the controls steer its camera and show its presets.
                const LayoutRect& video = dome.video;
                if (!road.click((video.left + video.right) / 2, (video.top + video.bottom) / 2)) {
                    return out.stop("select", "xdotool failed");
                }
                const auto treeText = [&road] {
                    const std::optional<RoadNode> tree = roadAccessibleTree(road);
                    return tree ? tree->outline() : std::string("no accessible tree");
                };
                std::optional<RoadNode> preset2 = roadWaitForNode(road, operatorEnabledControl("Go to Preset 2"), 60s);
                std::optional<RoadNode> homeButton =
                    roadWaitForNode(road, operatorEnabledControl("Go to Home preset"), 60s);
                std::optional<RoadNode> pad = roadWaitForNode(road, operatorEnabledControl("Pan and tilt dome"), 60s);
                if (!preset2 || !homeButton || !pad) {
                    return out.stop("controls", "no enabled preset 2, home or pad in the controls: " + treeText());
                }
                out.json["controls"] = {
                    {"preset2", {preset2->rect.left, preset2->rect.top}},
                    {"home", {homeButton->rect.left, homeButton->rect.top}},
                    {"pad", {pad->rect.left, pad->rect.top, pad->rect.width(), pad->rect.height()}}};
                // One click on a button of the controls, awaited by the preset's audit line (its count-th).
                const auto press = [&](const RoadNode& button, int preset, size_t count, const std::string& step) {
                    const std::string line =
                        "SelectPreset;Operator;Live;ServerId=7300,DeviceId=3,Preset=" + std::to_string(preset);
                    return roadClickNode(road, button) &&
                           !road.waitForScreen(
                                    step + "_audited",
                                    [&](const QImage&) { return road.countInLog("-USER", line) >= count; }, 60s)
                                .isNull();
                };
                const auto awayFrom = [&dome](const QImage& from) {
                    return [&dome, from](const QImage& shown) {
                        return operatorStillDifference(from, shown, dome.compared) > 15.0;
                    };
                };
                const auto near = [&dome](const QImage& to) {
                    return [&dome, to](const QImage& shown) {
                        return operatorStillDifference(to, shown, dome.compared) < 3.0;
                    };
                };
                // The picture at home with the pointer resting on the button, the panel selected.
                const LayoutRect& button = preset2->rect;
                if (!road.moveTo((button.left + button.right) / 2, (button.top + button.bottom) / 2)) {
                    return out.stop("pointer", "xdotool failed");
                }
                previous = QImage();
                const QImage home = road.waitForScreen(
                    "home", settled([&](const QImage& shown) { return operatorLive(shown, dome); }), 60s);
                if (home.isNull()) {
                    return out.stop("home", "the dome's picture did not stand still within 60 s");
                }
                out.json["homeFromFirst"] = operatorStillDifference(first, home, dome.compared);
                // Preset 2: another view than home's.
                if (!press(*preset2, 2, 1, "preset2")) {
                    return out.stop("preset 2", "\"Go to Preset 2\" was not audited within 60 s of its click");
                }
                const QImage atPreset2 = road.waitForScreen("preset2", settled(awayFrom(home)), 60s);
                if (atPreset2.isNull()) {
                    return out.stop("preset 2 view", "the dome's picture did not leave home within 60 s of preset 2");
                }
                out.json["preset2FromHome"] = operatorStillDifference(home, atPreset2, dome.compared);
                // The pad a little right of its middle (pan 8, tilt 1 on its 101 pixels): the content moves left,
                // slowly enough (about 50 pixels a second) for the grabs to catch it within the shifts compared.
                const int padX = pad->rect.left + pad->rect.width() * 54 / 101;
                const int padY = pad->rect.top + pad->rect.height() * 51 / 101;
                if (!road.moveTo(padX, padY) || !roadRun({"xdotool", "mousedown", "1"}, road.tools()).ok) {
                    return out.stop("pad", "xdotool failed");
                }
                const QImage moving = road.waitForScreen(
                    "panning",
                    [&](const QImage& shown) {
                        const OperatorShift shift = operatorShift(atPreset2, shown, dome.compared);
                        return shift.difference < 8.0 && std::abs(shift.dx) >= 16;
                    },
                    60s);
                const bool released = roadRun({"xdotool", "mouseup", "1"}, road.tools()).ok;
                if (moving.isNull() || !released) {
                    return out.stop("panning", "the dome's picture did not move within 60 s of the pad's press");
                }
                const OperatorShift shift = operatorShift(atPreset2, moving, dome.compared);
                out.json["pan"] = {{"dx", shift.dx}, {"dy", shift.dy}, {"difference", shift.difference}};
                // Standing still where the pan left it: the preset's picture moved left, or far enough to be
                // another picture (a short press moves it too little for the second alone).
                const QImage panned = road.waitForScreen(
                    "panned", settled([&](const QImage& shown) {
                        const OperatorShift left = operatorShift(atPreset2, shown, dome.compared);
                        return (left.difference < 8.0 && left.dx <= -16) || awayFrom(atPreset2)(shown);
                    }),
                    60s);
                if (panned.isNull()) {
                    return out.stop("panned", "the dome's picture did not stand still within 60 s of the release");
                }
                // Home, preset 2 and home again: each the picture first seen there.
                const struct {
                    const RoadNode* button;
                    int preset;
                    size_t count;
                    const QImage* first;
                    const char* step;
                } returns[] = {{&*homeButton, 1, 1, &home, "home_again"},
                               {&*preset2, 2, 2, &atPreset2, "preset2_again"},
                               {&*homeButton, 1, 2, &home, "home_last"}};
                for (const auto& back : returns) {
                    if (!press(*back.button, back.preset, back.count, back.step)) {
                        return out.stop(back.step, "the button's preset was not audited within 60 s of its click");
                    }
                    const QImage shown = road.waitForScreen(back.step, settled(near(*back.first)), 60s);
                    if (shown.isNull()) {
                        return out.stop(back.step, "the picture first seen there did not come back within 60 s");
                    }
                    out.json[back.step] = operatorStillDifference(*back.first, shown, dome.compared);
                }
                return true;
            },
            true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "road9_ptz_presets: preset 2 " << report["preset2FromHome"] << " from home, pad "
              << report["pan"].dump() << ", home " << report["home_again"] << ", preset 2 " << report["preset2_again"]
              << ", home " << report["home_last"] << "\n";
    EXPECT_GT(report["preset2FromHome"].get<double>(), 15.0);
    EXPECT_LT(report["homeFromFirst"].get<double>(), 3.0) << "the dome stands at home until a preset is chosen";
    const nlohmann::json& pan = report["pan"];
    // Panned right: the content went left, mostly sideways, and matches preset 2's picture so moved.
    EXPECT_LE(pan["dx"].get<int>(), -16);
    EXPECT_LE(std::abs(pan["dy"].get<int>()), std::abs(pan["dx"].get<int>()) / 2);
    EXPECT_LT(pan["difference"].get<double>(), 8.0);
    for (const char* step : {"home_again", "preset2_again", "home_last"}) {
        EXPECT_LT(report[step].get<double>(), 3.0) << step;
    }
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

// ---- Export

// The export's end box says so in the system's own words.
constexpr char kOperatorExportDone[] = "Export finished successfully";
// The first line of the box that says a run ended without its bundle (a full disk, a refused folder).
constexpr char kOperatorExportFailed[] = "Export failed";

// A moment the client's debug log writes ("yyyy-mm-dd hh:nn:ss.zzz", local time) as a picture number.
std::optional<int64_t> operatorLogMoment(const std::string& text)
{
    std::tm moment{};
    int milliseconds = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &moment.tm_year, &moment.tm_mon, &moment.tm_mday,
                    &moment.tm_hour, &moment.tm_min, &moment.tm_sec, &milliseconds) != 7 ||
        moment.tm_year < 2000) {
        return std::nullopt;
    }
    moment.tm_year -= 1900;
    moment.tm_mon -= 1;
    moment.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&moment)) * 25 + milliseconds * 25 / 1000;
}

// The range the client's export ran over, from its debug log's "Starting export from: A, to: B" (the last
// such line): its first and last picture numbers; nothing when the log has no such line.
std::optional<std::pair<int64_t, int64_t>> operatorExportRange(const Road& road)
{
    const std::string log = vexor::test::readFilesInFolder(road.logFolder(), "-DEBUG");
    const std::string marker = "Starting export from: ";
    const size_t at = log.rfind(marker);
    const size_t to = at == std::string::npos ? at : log.find(", to: ", at);
    if (to == std::string::npos) {
        return std::nullopt;
    }
    const std::optional<int64_t> first = operatorLogMoment(log.substr(at + marker.size(), to - at - marker.size()));
    const std::optional<int64_t> last = operatorLogMoment(log.substr(to + 6, 23));
    if (!first || !last) {
        return std::nullopt;
    }
    return std::make_pair(*first, *last);
}

// From camera 1's panel on "Demo timeline": one minute chosen on the timeline's ruler, the panel's Export
// opens the export dialog, which takes camera 1, the native format with the player and the user's export
// folder; the run's progress shows in the monitor bar and its end is said. Then the bundle, copied alone to
// another place, is played as on another computer: its launcher starts the player, which shows camera 1 on
// its layout at the start of the exported minute (the picture's burnt-in clock read, its pixels compared with
// camera 1's own pictures); full screen it plays at 1x, the clock in its picture keeping up with the wall
// clock, steps one picture a click, its pictures camera 1's of their clocks, and it ends on SIGTERM within
// 3 s while it plays (roadPlayBundle).
TEST_F(AppRoadOperator_peer_netns_slow, ANativeExportWithThePlayerPlaysCamera1OnAnotherComputer)
{
    vexor::test::TempDir kept;
    const std::string& keptPath = kept.path();
    const vexor::test::NamespaceRun run = operatorRun(1.0, [&](const RoadScreen& screen) {
        return operatorRoad(
            "road7_export", screen,
            [&](Road& road, OperatorReport& out) {
                RoadCostBudget exporting;
                exporting.writtenMiBPerMinute = 1024;
                exporting.reason = "the native export copies the player, this build's client with its libraries and "
                                   "line tables (about 400 MiB), into the bundle";
                road.costWatch()->setBudget(exporting);
                if (!operatorShowTimeline(road, out)) {
                    return false;
                }
                const LayoutRect track = operatorTimelinePanels(screen)[2].panel;
                int nowX = -1;
                if (road.waitForScreen(
                            "track",
                            [&](const QImage& shown) { return (nowX = operatorNowLine(shown, track.top + 41)) > 0; },
                            60s)
                        .isNull()) {
                    return out.stop("track", "no now line on camera 1's track within 60 s");
                }
                // A drag along the ruler selects; at the ruler's scale (30 s a pixel) two pixels are a minute.
                const int rulerY = track.bottom - 33;
                const bool selected = road.moveTo(nowX - 12, rulerY) &&
                                      roadRun({"xdotool", "mousedown", "1"}, road.tools()).ok &&
                                      road.moveTo(nowX - 11, rulerY) && road.moveTo(nowX - 10, rulerY) &&
                                      roadRun({"xdotool", "mouseup", "1"}, road.tools()).ok;
                const std::optional<RoadNode> exportButton =
                    roadWaitForNode(road, roadByRoleAndName("push button", "Export"), 60s);
                if (!selected || !exportButton || !roadClickNode(road, *exportButton)) {
                    return out.stop("export button", "no selection on the ruler or no Export button on the screen");
                }
                std::optional<RoadNode> dialog =
                    roadWaitForNode(road, roadByRoleAndName("dialog", "Export Video"), 60s);
                if (!dialog) {
                    return out.stop("dialog", "the export dialog did not open within 60 s of Export");
                }
                const RoadNode* format = dialog->find(roadByRoleAndName("combo box", "Native format"));
                const RoadNode* withPlayer = dialog->find(roadByRoleAndName("check box", "Include Vexor Player"));
                const RoadNode* start = dialog->find(roadByRoleAndName("spin button", "Start date/time"));
                const RoadNode* end = dialog->find(roadByRoleAndName("spin button", "End date/time"));
                const std::vector<const RoadNode*> lists =
                    dialog->findAll([](const RoadNode& node) { return node.role == "list" && node.rect.width() > 0; });
                if (format == nullptr || withPlayer == nullptr || start == nullptr || end == nullptr ||
                    lists.size() < 2) {
                    return out.stop("dialog",
                                    "the dialog lacks its format, player, times or lists: " + dialog->outline());
                }
                out.json["withPlayer"] = withPlayer->has("checked");
                out.json["range"] = {start->text, end->text};
                // Camera 1 from the offered list into the export's, by the upper of the arrows between them.
                const RoadNode* offered = lists[0]->find(roadByRoleAndName("list item", "Demo camera 1"));
                const std::vector<const RoadNode*> arrows = dialog->findAll([&](const RoadNode& node) {
                    return node.role == "push button" && node.name.empty() && node.rect.left > lists[0]->rect.right &&
                           node.rect.left < lists[1]->rect.left;
                });
                if (offered == nullptr || arrows.empty() || !roadClickNode(road, *offered)) {
                    return out.stop("camera", "no \"Demo camera 1\" offered or no arrow to take it");
                }
                const RoadNode* add = *std::min_element(arrows.begin(), arrows.end(), [](const auto* a, const auto* b) {
                    return a->rect.top < b->rect.top;
                });
                if (!roadClickNode(road, *add)) {
                    return out.stop("camera", "xdotool failed");
                }
                const LayoutRect chosenList = lists[1]->rect;
                dialog = roadWaitForNode(
                    road,
                    [&](const RoadNode& node) {
                        return node.role == "dialog" && node.name == "Export Video" &&
                               node.find([&](const RoadNode& item) {
                                   return item.role == "list item" && item.name == "Demo camera 1" &&
                                          item.rect.left >= chosenList.left;
                               }) != nullptr;
                    },
                    30s);
                if (!dialog) {
                    return out.stop("camera", "camera 1 did not come into the export's list within 30 s");
                }
                // The user's export folder (the harness's HOME is bare; a desktop's has its Documents), and the
                // comment an operator without the right to leave it empty writes.
                const RoadNode* where = dialog->find([](const RoadNode& node) {
                    return node.role == "text" && node.text.find("/Documents") != std::string::npos;
                });
                const RoadNode* comment =
                    dialog->find([](const RoadNode& node) { return node.role == "text" && node.rect.height() > 80; });
                if (where == nullptr || comment == nullptr) {
                    return out.stop("dialog", "no export folder or comment field: " + dialog->outline());
                }
                const std::string destination = where->text;
                std::filesystem::create_directories(destination);
                if (!roadClickNode(road, *comment) || !road.type("Camera 1, one minute, for the road")) {
                    return out.stop("comment", "xdotool failed");
                }
                const auto enabledExport = [](const RoadNode& node) {
                    return node.role == "push button" && node.name == "Export" && node.has("enabled");
                };
                dialog = roadWaitForNode(
                    road,
                    [&](const RoadNode& node) {
                        return node.role == "dialog" && node.name == "Export Video" &&
                               node.find(enabledExport) != nullptr;
                    },
                    30s);
                const RoadNode* go = dialog ? dialog->find(enabledExport) : nullptr;
                if (go == nullptr || !roadClickNode(road, *go)) {
                    // What the dialog shows then (its comment, the reason given beside Export, the sizes).
                    const std::optional<RoadNode> tree = roadAccessibleTree(road);
                    const RoadNode* shown = tree ? tree->find(roadByRoleAndName("dialog", "Export Video")) : nullptr;
                    return out.stop("export",
                                    "the dialog's Export did not become enabled within 30 s of the comment: " +
                                        (shown != nullptr ? shown->outline() : std::string("no dialog")));
                }
                const auto clicked = OperatorClock::now();
                // The progress in the monitor bar (the step's name with its number), then the end's box.
                std::string progress;
                std::optional<RoadNode> told;
                while (!told && OperatorClock::now() < clicked + 180s && !road.client()->wait(100ms).ended) {
                    const std::optional<RoadNode> tree = roadAccessibleTree(road);
                    if (!tree) {
                        continue;
                    }
                    if (const RoadNode* step = tree->find([](const RoadNode& node) {
                            return node.role == "label" && node.rect.top < kRoadBarHeight &&
                                   node.name.find("/") != std::string::npos && node.name.find("(") != std::string::npos;
                        })) {
                        progress = step->name;
                    }
                    if (const RoadNode* done = tree->find(roadShowingText(kOperatorExportDone))) {
                        told = *done;
                    } else if (const RoadNode* failed = tree->find(roadShowingText(kOperatorExportFailed))) {
                        told = *failed;
                    }
                }
                out.json["progress"] = progress;
                road.grab("told");
                if (!told) {
                    return out.stop("export end", "no end of the export said within 180 s");
                }
                if (told->name.find(kOperatorExportDone) == std::string::npos &&
                    told->text.find(kOperatorExportDone) == std::string::npos) {
                    return out.stop("export end",
                                    "the client said the export failed: " + told->name + " " + told->text);
                }
                out.json["exportSeconds"] = operatorSeconds(clicked);
                out.json["told"] = told->name;
                const std::optional<std::pair<int64_t, int64_t>> exported = operatorExportRange(road);
                if (!exported) {
                    return out.stop("export range", "the client's log names no range it exported");
                }
                out.json["exported"] = {exported->first, exported->second};
                out.json["exportedBackSeconds"] =
                    static_cast<double>(vexor::demo::demoFrameNow() - exported->first) / 25.0;
                // The bundle alone, where the road's HOME does not take it away.
                std::string bundle;
                for (const auto& entry : std::filesystem::directory_iterator(destination)) {
                    if (entry.is_directory() && entry.path().filename().string().rfind("VexorExport_", 0) == 0) {
                        bundle = entry.path().string();
                    }
                }
                if (bundle.empty()) {
                    return out.stop("bundle", "no bundle in " + destination);
                }
                const std::string copy = keptPath + "/" + std::filesystem::path(bundle).filename().string();
                std::filesystem::copy(bundle, copy, std::filesystem::copy_options::recursive);
                out.json["bundle"] = copy;
                return true;
            },
            true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "road7_export: " << report["range"].dump() << " exported in " << report["exportSeconds"]
              << " s, progress seen: " << report["progress"] << "\n";
    EXPECT_TRUE(report["withPlayer"].get<bool>());
    EXPECT_NE(report["progress"].get<std::string>().find("/"), std::string::npos) << "a progress was shown";
    EXPECT_NE(report["told"].get<std::string>().find(kOperatorExportDone), std::string::npos);

    const std::string bundle = report["bundle"];
    const vexor::test::NamespaceRun played =
        vexor::test::runInNetworkNamespace([&] { return roadPlayBundle("road7_export", bundle).dump(); }, 300s);
    VEXOR_REQUIRE_NAMESPACE(played);
    const nlohmann::json player = operatorReportOf(played);
    ASSERT_EQ(player.value("stoppedAt", std::string("?")), "") << player.dump(1);
    EXPECT_TRUE(player["launcherEnded"].get<bool>()) << "the launcher starts the player and ends";
    std::cout << "road7_export: the player's privacy-mask lines " << player["privacyMaskLines"].dump() << "\n";
    // The one exported camera's mask is read once: one line says how it went.
    EXPECT_LE(player["privacyMaskLines"].size(), 1U) << player["privacyMaskLines"].dump(1);
    // One minute exported (the one chosen on the ruler, some five minutes back, when the drag selected it).
    const int64_t first = report["exported"][0].get<int64_t>();
    const int64_t last = report["exported"][1].get<int64_t>();
    const int64_t clock = player["clock"].get<int64_t>();
    std::cout << "road7_export: the exported range " << (last - first) / 25.0 << " s from "
              << report["exportedBackSeconds"] << " s back; the player's picture after " << player["pictureSeconds"]
              << " s at " << (clock - first) / 25.0 << " s into it\n";
    EXPECT_NEAR(static_cast<double>(last - first) / 25.0, 60.0, 31.0);
    // The player starts at the export's first picture: the clock within the minute, at its start.
    EXPECT_GE(clock, first - 25) << "the picture is of the exported minute";
    EXPECT_LE(clock, last + 25) << "the picture is of the exported minute";
    EXPECT_LE(clock, first + 3 * 25) << "the player shows the export's start";
    // The picture against the four cameras' own pictures: camera 1's, and by far.
    const QImage screen(QString::fromStdString(roadBinaryDir() + "/screenshots/app/road7_export-player.png"));
    ASSERT_FALSE(screen.isNull());
    const nlohmann::json& at = player["picture"];
    const LayoutRect box{at[0].get<int>(), at[1].get<int>(), at[2].get<int>(), at[3].get<int>()};
    const RoadPanel area = roadLayoutArea({kRoadWideWidth, kRoadWideHeight, 1.0});
    EXPECT_GE(box.width(), area.video.width() * 9 / 10) << "camera 1 fills the player's layout";
    // Compared where the player puts the picture: stretched over the panel, or kept at 16:9 in its middle
    // (the clock reads in both, a few pixels apart); the better of the two.
    const LayoutRect& inside = area.video;
    int width = inside.width();
    int height = width * 9 / 16;
    if (height > inside.height()) {
        height = inside.height();
        width = height * 16 / 9;
    }
    const int left = inside.left + (inside.width() - width) / 2;
    const int top = inside.top + (inside.height() - height) / 2;
    const RoadPanel atSixteenNine = roadPanelAt({left - 1, top - 1, left + width + 1, top + height + 1}, 1.0);
    // The site that gives the cameras' own pictures listens on fixed ports, and this test runs in the machine's
    // network: the site takes a network of its own, so that another site on this machine neither blocks it nor
    // is blocked.
    const vexor::test::DemoSiteProcess site({}, 180s, vexor::test::DemoSiteNetwork::OwnNamespace);
    ASSERT_TRUE(site.ok()) << site.output();
    const QImage rgb = screen.convertToFormat(QImage::Format_RGB888);
    // The picture is camera 1's of the number its clock reads (and the player's still picture is the grab the
    // clock was read from): camera 1 is compared at that picture and the two beside it on each side; the other
    // cameras at all of theirs.
    const nlohmann::json matches = roadMatches(site, {rgb, rgb}, {area, atSixteenNine}, {1, 1},
                                               {{1, {clock - 2, clock - 1, clock, clock + 1, clock + 2}}});
    ASSERT_EQ(matches.size(), 2u);
    const auto own = [](const nlohmann::json& panel) { return panel[0]["first"].get<double>(); };
    const nlohmann::json& best = own(matches[0]) <= own(matches[1]) ? matches[0] : matches[1];
    std::cout << "road7_export: the player's picture of camera 1 against the cameras' own: " << best.dump() << "\n";
    EXPECT_TRUE(operatorPanelIsCamera(best, 1)) << matches.dump();

    // Played at 1x: the clock in the picture goes on with the wall clock; each step one picture on.
    std::cout << "road7_export: played at " << player["playRate"] << " of the wall clock over "
              << player["played"].size() << " pictures; steps " << player["steps"].dump() << "; ended "
              << player["sigtermSeconds"] << " s after SIGTERM\n";
    EXPECT_NEAR(player["playRate"].get<double>(), 1.0, 0.25) << player["played"].dump();
    const nlohmann::json& steps = player["steps"];
    ASSERT_EQ(steps.size(), 4u) << steps.dump();
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].get<int64_t>(), steps[i - 1].get<int64_t>() + 1) << "step " << i << ": " << steps.dump();
    }
    EXPECT_TRUE(player["ended"].get<bool>());
    EXPECT_LE(player["sigtermSeconds"].get<double>(), 3.0) << "SIGTERM ends the player while it plays";
    // The pictures it played and stepped to are camera 1's of their clocks.
    const auto cameraOneAt = [&site](const std::string& file, const nlohmann::json& place, int64_t clock) {
        const QImage shot = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB888);
        const LayoutRect rect{place[0].get<int>(), place[1].get<int>(), place[2].get<int>(), place[3].get<int>()};
        const RoadPanel panel = roadPanelAt({rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1}, 1.0);
        return roadMatches(site, {shot, shot}, {panel}, {1},
                           {{1, {clock - 2, clock - 1, clock, clock + 1, clock + 2}}});
    };
    const nlohmann::json& lastPlayed = player["playedScreens"]["last"];
    const nlohmann::json playedMatch =
        cameraOneAt(lastPlayed["file"], lastPlayed["picture"], lastPlayed["clock"].get<int64_t>());
    ASSERT_EQ(playedMatch.size(), 1u);
    EXPECT_TRUE(operatorPanelIsCamera(playedMatch[0], 1)) << playedMatch.dump();
    const nlohmann::json steppedMatch =
        cameraOneAt(player["stepScreen"], player["stepPicture"], steps.back().get<int64_t>());
    ASSERT_EQ(steppedMatch.size(), 1u);
    EXPECT_TRUE(operatorPanelIsCamera(steppedMatch[0], 1)) << steppedMatch.dump();
}

// ---- A server that stops

struct OperatorOutage {
    const char* name;
    // The control command that stops the pictures, and the one that lets them go on.
    const char* stop;
    const char* go;
    // The cameras whose panels lose their pictures (0: all four).
    int camera;
    // The stream watch's text of a stopped panel in the client's log ("": the connection's loss tells the
    // panels, not the watch).
    const char* status;
};

// The panel shows a status text rather than a picture: no longer a camera's bright, uneven picture, and a
// few pixels of its yellow text in its middle rows.
bool operatorShowsStatus(const QImage& screen, const RoadPanel& panel)
{
    if (operatorShowsPicture(screen, panel)) {
        return false;
    }
    const LayoutRect& v = panel.video;
    const int middle = (v.top + v.bottom) / 2;
    const LayoutRect band{v.left, middle - v.height() / 6, v.right, middle + v.height() / 6};
    const int light = operatorPixelsNear(screen, band, QColor(255, 255, 0), 30);
    return light > 20 && light < band.width() * band.height() / 4;
}

class AppRoadOutage_peer_netns_slow : public RoadTest<::testing::TestWithParam<OperatorOutage>> {};

// The site's recording server stops (it hangs with its connections open, or drops them and closes its
// ports), or one camera goes silent with its stream connected: within 6 s each panel concerned shows its
// status (its picture replaced by the status text, the client's stream watch naming it), the others keep
// their live pictures; when the site goes on, every panel shows live pictures again without a click.
TEST_P(AppRoadOutage_peer_netns_slow, PanelsSayTheStreamStoppedAndRecoverWithoutAClick)
{
    const OperatorOutage outage = GetParam();
    const std::string name = std::string("road10_") + outage.name;
    const vexor::test::NamespaceRun run = operatorRun(1.0, [&](const RoadScreen& screen) {
        return operatorRoad(name, screen, [&](Road& road, OperatorReport& out) {
            const std::vector<RoadPanel> panels = roadPanels(screen);
            const auto concerned = [&](size_t p) {
                return outage.camera == 0 || outage.camera == static_cast<int>(p) + 1;
            };
            const size_t statusBefore = road.countInLog("", outage.status);
            const auto stopped = OperatorClock::now();
            const std::string reply = road.site().control(outage.stop);
            out.json["stopReply"] = reply;
            if (reply.rfind("OK", 0) != 0) {
                return out.stop("stop", "the site's control channel said \"" + reply + "\"");
            }
            // The stream watch's word in the client's log, for each panel concerned: the client's own time,
            // which a busy machine's grabs of the screen do not lengthen.
            if (*outage.status != '\0') {
                const size_t expected = outage.camera == 0 ? static_cast<size_t>(kRoadCameras) : 1u;
                const auto deadline = stopped + 60s;
                while (road.countInLog("", outage.status) - statusBefore < expected &&
                       OperatorClock::now() < deadline) {
                    std::this_thread::sleep_for(100ms);
                }
                out.json["watchSeconds"] = operatorSeconds(stopped);
            }
            const QImage told = road.waitForScreen(
                "stopped",
                [&](const QImage& shown) {
                    for (size_t p = 0; p < panels.size(); ++p) {
                        if (concerned(p) ? !operatorShowsStatus(shown, panels[p]) : !operatorLive(shown, panels[p])) {
                            return false;
                        }
                    }
                    return true;
                },
                60s);
            if (told.isNull()) {
                return out.stop("stopped", "the panels did not show their status within 60 s");
            }
            out.json["statusSeconds"] = operatorSeconds(stopped);
            out.json["statusLines"] = road.countInLog("", outage.status) - statusBefore;
            const auto resumed = OperatorClock::now();
            const std::string goReply = road.site().control(outage.go);
            if (goReply.rfind("OK", 0) != 0) {
                return out.stop("go on", "the site's control channel said \"" + goReply + "\"");
            }
            if (road.waitForScreen(
                        "recovered", [&](const QImage& shown) { return operatorAllLive(shown, panels); }, 120s)
                    .isNull()) {
                return out.stop("recovered", "the panels did not show live pictures within 120 s of the site going on");
            }
            out.json["recoveredSeconds"] = operatorSeconds(resumed);
            out.json["matches"] = operatorMatches(road, panels, "after");
            return true;
        });
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << name << ": status on the screen " << report["statusSeconds"] << " s after the stop (the watch's "
              << report.value("watchSeconds", -1.0) << " s), live again " << report["recoveredSeconds"]
              << " s after the site went on\n";
    if (*outage.status != '\0') {
        // The watch tells within 6 s of the stop; the screen shows it then, however long the grabs of a busy
        // machine take to see it.
        EXPECT_LE(report["watchSeconds"].get<double>(), 6.0);
    } else {
        // The connection's loss tells the panels at once: measured from the command to the first grab that
        // showed it, which a busy machine only lengthens.
        EXPECT_LE(report["statusSeconds"].get<double>(), 6.0);
    }
    if (*outage.status != '\0') {
        EXPECT_GE(report["statusLines"].get<size_t>(), outage.camera == 0 ? static_cast<size_t>(kRoadCameras) : 1u)
            << "the stream watch names \"" << outage.status << "\" for each panel concerned";
    }
    const nlohmann::json& matches = report["matches"];
    ASSERT_EQ(matches.size(), static_cast<size_t>(kRoadCameras)) << report.dump(1);
    for (int p = 0; p < kRoadCameras; ++p) {
        EXPECT_TRUE(operatorPanelIsCamera(matches[static_cast<size_t>(p)], p + 1))
            << "panel " << p + 1 << ": " << matches[static_cast<size_t>(p)].dump();
    }
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, AppRoadOutage_peer_netns_slow,
    ::testing::Values(OperatorOutage{"server_hangs", "pause hang", "resume", 0, ": ConnectionLost"},
                      OperatorOutage{"server_drops", "pause drop", "resume", 0, ""},
                      OperatorOutage{"camera2_silent", "silence 2", "unsilence 2", 2, "device 2: NoVideo"}),
    [](const ::testing::TestParamInfo<OperatorOutage>& info) {
        std::string name = info.param.name;
        name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
        return name;
    });

// ---- The road's own measures, on screens made for them

// The flashback mark over the right end of a panel's picture hides the clock's check (the full reading
// fails or, by chance, passes with a wrong moment); the reading of the cells left of it gives the moment
// back, at the sizes of the roads' panels.
// An ERROR line of the client's log passes a road only with a message on the screen.
TEST(AppRoadMeasures, AnErrorInTheLogNeedsAMessageOnTheScreen)
{
    const nlohmann::json error = nlohmann::json::array({"20270103 - 13:00:00:000 (1) (ERROR) the export failed"});
    const nlohmann::json none = nlohmann::json::array();
    const nlohmann::json said = nlohmann::json::array({"The export failed"});
    struct Case {
        nlohmann::json report;
        bool passes;
    };
    for (const Case& c : {Case{{{"errors", none}, {"errorsSaid", none}}, true}, Case{nlohmann::json::object(), true},
                          Case{{{"errors", error}, {"errorsSaid", none}}, false}, Case{{{"errors", error}}, false},
                          Case{{{"errors", error}, {"errorsSaid", said}}, true}}) {
        EXPECT_EQ(operatorErrorsSaid(c.report), c.passes) << c.report.dump();
    }
    EXPECT_TRUE(roadIsMessage("The export failed"));
    EXPECT_TRUE(roadIsMessage("Connection to the server lost"));
    EXPECT_FALSE(roadIsMessage("Demo camera 1"));
}

TEST(AppRoadMeasures, AClockPartlyCoveredByTheMarkReadsItsMomentFromTheCellsLeftOfIt)
{
    const int64_t frame = vexor::demo::demoFrameNow() - 9 * 25;
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{934, 518}, {1246, 719}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        QImage screen(kRoadWideWidth, kRoadWideHeight, QImage::Format_RGB888);
        screen.fill(Qt::black);
        const QImage scaled =
            roadClockPicture(frame).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const LayoutRect picture{60, 50, 60 + width, 50 + height};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                screen.setPixel(picture.left + x, picture.top + y, scaled.pixel(x, y));
            }
        }
        // The mark: 112 x 25 at 6 pixels from the top right.
        for (int y = picture.top + 6; y < picture.top + 31; ++y) {
            for (int x = picture.right - 118; x < picture.right - 6; ++x) {
                screen.setPixelColor(x, y, kOperatorFlashbackMark);
            }
        }
        const std::optional<int64_t> read = operatorCoveredClock(screen, picture);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, frame);
        EXPECT_FALSE(operatorCoveredClock(screen, {1000, 700, 1000 + 300, 700 + 170}).has_value()) << "no clock there";
    }
}

// The shift between two grabs: a picture moved left and a little up is found by its move, near exactly, and
// an unmoved one by none.
TEST(AppRoadMeasures, TheShiftOfAPanelsContentIsTheMoveBetweenTwoGrabs)
{
    QImage scene(1200, 700, QImage::Format_RGB888);
    for (int y = 0; y < scene.height(); ++y) {
        for (int x = 0; x < scene.width(); ++x) {
            // Bars, a diagonal and a checker: content every shift tells apart.
            const int bar = (x / 90) % 5;
            const bool diagonal = std::abs((x - 2 * y) % 240) < 12;
            const bool checker = ((x / 24) + (y / 24)) % 2 == 0 && y > 400;
            scene.setPixelColor(x, y,
                                diagonal ? QColor(250, 250, 250)
                                         : QColor(40 + bar * 45, checker ? 30 : 200 - bar * 30, 90 + bar * 20));
        }
    }
    const LayoutRect part{200, 100, 900, 500};
    const auto shifted = [&](int dx, int dy) {
        QImage screen(kRoadWideWidth, kRoadWideHeight, QImage::Format_RGB888);
        screen.fill(Qt::black);
        for (int y = 0; y < scene.height(); ++y) {
            for (int x = 0; x < scene.width(); ++x) {
                const int tx = x + dx;
                const int ty = y + dy;
                if (tx >= 0 && ty >= 0 && tx < screen.width() && ty < screen.height()) {
                    screen.setPixel(tx, ty, scene.pixel(x, y));
                }
            }
        }
        return screen;
    };
    const QImage before = shifted(0, 0);
    const OperatorShift moved = operatorShift(before, shifted(-68, -8), part);
    EXPECT_NEAR(moved.dx, -68, 4);
    EXPECT_NEAR(moved.dy, -8, 4);
    EXPECT_LT(moved.difference, 8.0);
    const OperatorShift still = operatorShift(before, before, part);
    EXPECT_EQ(still.dx, 0);
    EXPECT_EQ(still.dy, 0);
    EXPECT_LT(operatorStillDifference(before, before, part), 0.01);
    EXPECT_GT(operatorStillDifference(before, shifted(-68, -8), part), 3.0);
}

}  // namespace

// The search of the Tools mode: an events search over the last ten minutes lists the door alarms of camera
// 2, and a motion search over camera 1's whole picture (painted on the tab's view of it) lists camera 1's
// motion; a double click on a result plays its recording, the picture's burnt-in clock at the result's time.
TEST_F(AppRoadOperator_peer_netns_slow, TheToolsModesSearchListsTheDoorAlarmsAndMotionAndPlaysAResult)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, [&](const RoadScreen& screen) {
        return operatorRoad(
            "road8_search", screen,
            [&](Road& road, OperatorReport& out) {
                const auto treeText = [&road] {
                    const std::optional<RoadNode> tree = roadAccessibleTree(road);
                    return tree ? tree->outline() : std::string("no accessible tree");
                };
                const std::optional<RoadNode> tools =
                    roadWaitForNode(road, roadByRoleAndName("check box", "Tools"), 60s);
                if (!tools || !roadClickNode(road, *tools)) {
                    return out.stop("tools", "no Tools button on the bar: " + treeText());
                }
                const std::optional<RoadNode> search =
                    roadWaitForNode(road, roadByRoleAndName("push button", "Event Search"), 60s);
                if (!search || !roadClickNode(road, *search)) {
                    return out.stop("search", "no Event Search button in the Tools menu: " + treeText());
                }
                const auto isCell = [](const RoadNode& node) { return node.role == "table cell"; };
                // Runs the tab's search (its default range: the last ten minutes) and returns the result table's
                // cells, five a row; prepare fills the tab in first.
                const auto runSearch = [&](const std::string& tab, const std::string& step,
                                           const std::function<bool()>& prepare,
                                           const std::function<bool(const RoadNode&)>& listed) {
                    std::vector<std::string> texts;
                    const std::optional<RoadNode> page = roadWaitForNode(road, roadByRoleAndName("page tab", tab), 60s);
                    if (!page || !roadClickNode(road, *page)) {
                        out.stop(step, "no " + tab + " tab: " + treeText());
                        return texts;
                    }
                    if (!prepare()) {
                        return texts;
                    }
                    const std::optional<RoadNode> button =
                        roadWaitForNode(road, roadByRoleAndName("push button", "Search"), 30s);
                    if (!button || !roadClickNode(road, *button)) {
                        out.stop(step, "no Search button under the tabs");
                        return texts;
                    }
                    const std::optional<RoadNode> table = roadWaitForNode(
                        road,
                        [&](const RoadNode& node) {
                            return node.role == "table" && node.find([&](const RoadNode& cell) {
                                return isCell(cell) && listed(cell);
                            }) != nullptr;
                        },
                        60s);
                    if (!table) {
                        out.stop(step, "no result within 60 s of Search: " + treeText());
                        return texts;
                    }
                    road.grab(step);
                    for (const RoadNode* cell : table->findAll(isCell)) {
                        texts.push_back(cell->name);
                    }
                    return texts;
                };

                // Motion: camera 1's whole picture painted as the area, dragged over with the left button.
                const RoadPanel tabVideo{{1025, 521, 1474, 869}, {1025, 521, 1474, 869}, {1025, 521, 1474, 869}};
                const std::vector<std::string> motion = runSearch(
                    "Motion", "motion_results",
                    [&] {
                        if (road.waitForScreen(
                                    "motion_live", [&](const QImage& grab) { return operatorLive(grab, tabVideo); },
                                    60s)
                                .isNull()) {
                            return out.stop("motion live", "camera 1 did not show live in the motion tab within 60 s");
                        }
                        return (road.moveTo(1027, 594) && roadRun({"xdotool", "mousedown", "1"}, road.tools()).ok &&
                                road.moveTo(1250, 700) && road.moveTo(1472, 818) &&
                                roadRun({"xdotool", "mouseup", "1"}, road.tools()).ok) ||
                               out.stop("mask", "xdotool failed");
                    },
                    [](const RoadNode& cell) { return cell.name == "Motion"; });
                if (motion.size() < 5) {
                    return motion.empty() ? false : out.stop("motion results", "a result row of fewer than 5 cells");
                }
                out.json["motionRows"] = motion.size() / 5;
                out.json["motionFirst"] = std::vector<std::string>(motion.begin(), motion.begin() + 5);
                const std::optional<int64_t> resultFrame = operatorResultFrame(motion[0]);
                if (!resultFrame) {
                    return out.stop("motion results", "the first result's time does not read: " + motion[0]);
                }
                out.json["resultBackSeconds"] = static_cast<double>(vexor::demo::demoFrameNow() - *resultFrame) / 25.0;
                const std::optional<RoadNode> first = roadWaitForNode(
                    road, [&](const RoadNode& node) { return isCell(node) && node.name == motion[0]; }, 10s);
                if (!first || !roadClickNode(road, *first, 2)) {
                    return out.stop("play", "the first result is gone or xdotool failed");
                }
                // The result's recording over the layout area, its clock stretched with it.
                const RoadPanel played{{51, 42, 1920, 864}, {51, 42, 1920, 864}, {51, 42, 1920, 864}};
                std::optional<int64_t> clock;
                if (road.waitForScreen(
                            "motion_played",
                            [&](const QImage& grab) {
                                clock = operatorClock(grab, played);
                                return clock && std::llabs(*clock - *resultFrame) <= 2 * 25;
                            },
                            60s)
                        .isNull()) {
                    return out.stop("play", "no picture of the result's time within 60 s of the double click (clock " +
                                                std::to_string(clock ? *clock - *resultFrame : -1) + " frames off)");
                }
                out.json["playedFromResultSeconds"] = static_cast<double>(*clock - *resultFrame) / 25.0;

                // Back to the search from the recording, by the Tools menu's button.
                const std::optional<RoadNode> again =
                    roadWaitForNode(road, roadByRoleAndName("push button", "Event Search"), 30s);
                if (!again || !roadClickNode(road, *again)) {
                    return out.stop("search again", "no Event Search button beside the recording: " + treeText());
                }
                // Events: the door alarms of camera 2 (one each 20 s), camera 2's alarm input going high.
                const std::vector<std::string> events = runSearch(
                    "Events", "events_results",
                    [&] {
                        for (const std::string choice : {"Demo camera 2", "Cam alarm input high"}) {
                            const std::optional<RoadNode> cell = roadWaitForNode(
                                road, [&](const RoadNode& node) { return isCell(node) && node.name == choice; }, 30s);
                            if (!cell || !roadClickNode(road, *cell)) {
                                return out.stop("events", "no \"" + choice + "\" to choose in the Events tab");
                            }
                        }
                        return true;
                    },
                    [](const RoadNode& cell) { return cell.name == "Door open"; });
                if (events.empty()) {
                    return false;
                }
                out.json["doorAlarms"] = std::count(events.begin(), events.end(), "Door open");
                out.json["eventCameras"] = nlohmann::json::array();
                for (size_t i = 0; i + 4 < events.size(); i += 5) {
                    if (events[i + 3] == "Door open" || events[i + 4] == "Door open") {
                        out.json["eventCameras"].push_back(events[i + 2]);
                    }
                }
                return true;
            },
            true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "")
        << report.value("stoppedAt", std::string()) << ": " << report.value("why", std::string());
    std::cout << "search road: " << report.dump() << "\n";
    // Ten minutes hold some thirty door alarms; at least the last minutes' are listed, all of camera 2.
    EXPECT_GE(report["doorAlarms"].get<int64_t>(), 3);
    for (const nlohmann::json& camera : report["eventCameras"]) {
        EXPECT_EQ(camera.get<std::string>(), "Demo camera 2");
    }
    EXPECT_GE(report["motionRows"].get<size_t>(), 1U);
    EXPECT_EQ(report["motionFirst"][2].get<std::string>(), "Demo camera 1");
    const double back = report["resultBackSeconds"].get<double>();
    EXPECT_GE(back, 0.0);
    EXPECT_LE(back, 11 * 60.0) << "a result outside the last ten minutes";
    EXPECT_LE(std::abs(report["playedFromResultSeconds"].get<double>()), 2.0);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}
