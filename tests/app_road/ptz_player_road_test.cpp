// Camera 3, the dome, on "Demo map" as a newcomer finds it, through the built client against the
// demonstration site: before its picture is chosen the PTZ strip's pad and buttons are off and the pad says
// to click a PTZ camera's picture; once it is clicked, from the home view the dome stands at, the pad pans it
// right and left and tilts it down and up, and so does the site's CCTV keyboard (the Ryx protocol on COM1, a
// pseudo-terminal the site speaks on, its stick pressed through the site's control channel), each move shown
// by the picture's content moving the other way. Screens:
// <build>/screenshots/app/ptz_home-<step>.png.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/road_test.h"
#include "tests/peers/netns_runner.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kPtzHint[] = "Click the picture of a PTZ camera to steer its dome";

// The site's keyboard's stick (pan and tilt, tilt upwards positive; no zoom), as the keyboard sends it.
bool ptzStick(Road& road, int pan, int tilt)
{
    return road.site().control("keyboard ptz " + std::to_string(pan) + " " + std::to_string(tilt)) == "OK";
}

// One move of the dome and how the content should go: its name, what starts and what ends it, and which
// way the picture's content moves on the screen.
struct PtzMove {
    const char* name;
    std::function<bool()> start;
    std::function<bool()> end;
    // +1 right or down, -1 left or up, 0 not that way.
    int dx;
    int dy;
};

class PtzRoad_peer_netns_slow : public RoadTest<> {};

TEST_F(PtzRoad_peer_netns_slow, FromTheHomeViewThePadAndAKeyboardPanAndTiltTheDomeEveryWay)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, [](const RoadScreen& screen) {
        return operatorRoad(
            "ptz_home", screen,
            [&](Road& road, OperatorReport& out) {
                const std::vector<RoadPanel> map = operatorMapPanels(screen);
                const RoadPanel& dome = map[1];
                QImage previous;
                const auto settled = [&previous, &dome](std::function<bool(const QImage&)> also) {
                    return operatorSettled(previous, dome.compared, std::move(also));
                };
                const QImage first = operatorShowDemoMap(road, out, dome, previous);
                if (first.isNull()) {
                    return false;
                }
                // Before the dome's picture is chosen: the pad is off and says why.
                const std::optional<RoadNode> idlePad = roadWaitForNode(
                    road,
                    [](const RoadNode& node) {
                        // The pad (the strip around it says so too).
                        return node.description == kPtzHint && node.has("showing") && node.rect.width() <= 120;
                    },
                    60s);
                if (!idlePad) {
                    const std::optional<RoadNode> tree = roadAccessibleTree(road);
                    return out.stop("idle pad", "no pad saying to click a dome's picture: " +
                                                    (tree ? tree->outline() : std::string("no tree")));
                }
                out.json["idlePadEnabled"] = idlePad->has("enabled");
                const std::optional<RoadNode> idlePreset = roadWaitForNode(
                    road,
                    [](const RoadNode& node) { return node.description == "Go to Preset 1" && node.has("showing"); },
                    30s);
                out.json["idlePresetEnabled"] = idlePreset && idlePreset->has("enabled");
                road.grab("idle");

                // The dome's picture clicked: the pad steers it.
                const LayoutRect& video = dome.video;
                if (!road.click((video.left + video.right) / 2, (video.top + video.bottom) / 2)) {
                    return out.stop("select", "xdotool failed");
                }
                const std::optional<RoadNode> pad =
                    roadWaitForNode(road, operatorEnabledControl("Pan and tilt dome"), 60s);
                if (!pad) {
                    return out.stop("pad", "the pad did not become enabled within 60 s of the picture's click");
                }
                const LayoutRect& place = pad->rect;
                const auto padAt = [&place](int x, int y) {
                    return std::make_pair(place.left + place.width() * x / 101, place.top + place.height() * y / 101);
                };
                // The pointer rests on the pad, whose tool tip opens below it, off the picture.
                const auto [restX, restY] = padAt(51, 51);
                if (!road.moveTo(restX, restY)) {
                    return out.stop("pointer", "xdotool failed");
                }
                previous = QImage();
                QImage start = road.waitForScreen(
                    "home", settled([&](const QImage& shown) { return operatorLive(shown, dome); }), 60s);
                if (start.isNull()) {
                    return out.stop("home", "the dome's picture did not stand still within 60 s");
                }
                out.json["homeFromFirst"] = operatorStillDifference(first, start, dome.compared);

                // The pad off its middle by 6 of its 101 pixels (speed 16 or 18, some 100 pixels a second; the
                // other way 1, next to nothing), held until the content has moved 16 pixels, then released; the
                // keyboard's stick (speed 20) likewise.
                const auto press = [&](int x, int y) {
                    return [&road, &padAt, x, y] {
                        const auto [px, py] = padAt(x, y);
                        return road.moveTo(px, py) && roadRun({"xdotool", "mousedown", "1"}, road.tools()).ok;
                    };
                };
                const auto release = [&road, restX = restX, restY = restY] {
                    return roadRun({"xdotool", "mouseup", "1"}, road.tools()).ok && road.moveTo(restX, restY);
                };
                // The stick is held as a keyboard holds it: its message again and again, then the stop.
                bool stickHeld = false;
                int8_t stickPan = 0;
                int8_t stickTilt = 0;
                const auto stick = [&](int8_t pan, int8_t tilt) {
                    return [&, pan, tilt] {
                        stickPan = pan;
                        stickTilt = tilt;
                        stickHeld = true;
                        return ptzStick(road, pan, tilt);
                    };
                };
                const auto stickStop = [&] {
                    stickHeld = false;
                    return ptzStick(road, 0, 0);
                };
                const PtzMove moves[] = {
                    {"pad_right", press(57, 51), release, -1, 0},
                    {"pad_left", press(45, 51), release, 1, 0},
                    {"pad_down", press(51, 57), release, 0, -1},
                    {"pad_up", press(51, 45), release, 0, 1},
                    // A keyboard's tilt upwards is positive on its line.
                    {"keyboard_right", stick(20, 0), stickStop, -1, 0},
                    {"keyboard_down", stick(0, -20), stickStop, 0, -1},
                    {"keyboard_left", stick(-20, 0), stickStop, 1, 0},
                    {"keyboard_up", stick(0, 20), stickStop, 0, 1},
                };
                for (const PtzMove& move : moves) {
                    if (!move.start()) {
                        return out.stop(move.name, "the move could not be started");
                    }
                    OperatorShift shift;
                    const QImage moved = road.waitForScreen(
                        move.name,
                        [&](const QImage& shown) {
                            if (stickHeld) {
                                ptzStick(road, stickPan, stickTilt);
                            }
                            shift = operatorShift(start, shown, dome.compared);
                            // A move of 16 pixels or more along one axis, the other at most half of it: the
                            // dome's window steps a block at a time, and the grain of the scene lets a shift
                            // half a block off on the other axis match nearly as well while it moves.
                            const int x = std::abs(shift.dx);
                            const int y = std::abs(shift.dy);
                            return shift.difference < 8.0 && ((x >= 16 && y <= x / 2) || (y >= 16 && x <= y / 2));
                        },
                        60s);
                    const bool ended = move.end();
                    if (moved.isNull() || !ended) {
                        return out.stop(move.name, "the dome's picture did not move within 60 s");
                    }
                    out.json["moves"][move.name] = {{"dx", shift.dx},
                                                    {"dy", shift.dy},
                                                    {"difference", shift.difference},
                                                    {"wantedDx", move.dx},
                                                    {"wantedDy", move.dy}};
                    previous = QImage();
                    start = road.waitForScreen(std::string(move.name) + "_stopped",
                                               settled([](const QImage&) { return true; }), 60s);
                    if (start.isNull()) {
                        return out.stop(move.name, "the dome's picture did not stand still within 60 s of the end");
                    }
                }
                return true;
            },
            true, {}, false, true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "ptz_home: " << report["moves"].dump() << "\n";
    EXPECT_FALSE(report["idlePadEnabled"].get<bool>()) << "the pad is off until a dome's picture is chosen";
    EXPECT_FALSE(report["idlePresetEnabled"].get<bool>()) << "so are the presets";
    EXPECT_LT(report["homeFromFirst"].get<double>(), 3.0) << "the dome stands at home until it is steered";
    for (const auto& [name, move] : report["moves"].items()) {
        SCOPED_TRACE(name);
        const int dx = move["dx"].get<int>();
        const int dy = move["dy"].get<int>();
        // The content went the wanted way, mostly that way alone, each grab matching the start so moved.
        if (move["wantedDx"].get<int>() != 0) {
            EXPECT_GE(dx * move["wantedDx"].get<int>(), 16) << move.dump();
            EXPECT_LE(std::abs(dy), std::abs(dx) / 2) << move.dump();
        } else {
            EXPECT_GE(dy * move["wantedDy"].get<int>(), 16) << move.dump();
            EXPECT_LE(std::abs(dx), std::abs(dy) / 2) << move.dump();
        }
        EXPECT_LT(move["difference"].get<double>(), 8.0) << move.dump();
    }
    EXPECT_EQ(report["moves"].size(), 8u);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

}  // namespace
