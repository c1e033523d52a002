// The operator's layouts of the yard walked through the built client against the demonstration site, chosen
// from the live menu's layouts list as a person chooses them, and checked on the screen's pixels:
// - "Demo yard audio": the door camera live, and its two audio panels, which show the camera's audio state in
//   words instead of its pictures;
// - "Demo yard street map": the street map panel shows the cameras' pins where their settings place them, and
//   the site's tiles over the whole map, beside the gate camera live;
// and the street map alone at the client's scale 1 and 2: the site's tiles over the whole map as it is shown,
// after a drag and after the wheel zoomed it out, and no warning of Qt's about a map outside its window in the
// client's log.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/app_road/road_window_manager.h"
#include "tests/peers/demo_site/demo_site.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// The operator's layouts list, sorted by name: the two yard layouts after "Demo wall" (row 6).
constexpr int kYardAudioRow = 7;
constexpr int kYardStreetRow = 8;
// Both layouts are designed for 1920x1080 with the height less 42 shared by their panels.
constexpr int kYardDesignWidth = 1920;
constexpr int kYardDesignHeight = 1080;
constexpr int kYardShownHeight = kYardDesignHeight - 42;
// The street map's tiles: the colours of the site's own map (land, roads, buildings, parks).
const QColor kYardMapColours[] = {QColor(242, 239, 233), QColor(255, 255, 255), QColor(252, 214, 164),
                                  QColor(217, 208, 201), QColor(200, 230, 185)};

double yardMapShare(const QImage& grab, const LayoutRect& rect)
{
    int matched = 0;
    int total = 0;
    for (int y = std::max(0, rect.top); y < std::min(grab.height(), rect.bottom); y += 2) {
        for (int x = std::max(0, rect.left); x < std::min(grab.width(), rect.right); x += 2) {
            ++total;
            const QColor pixel = grab.pixelColor(x, y);
            for (const QColor& colour : kYardMapColours) {
                if (std::abs(pixel.red() - colour.red()) <= 4 && std::abs(pixel.green() - colour.green()) <= 4 &&
                    std::abs(pixel.blue() - colour.blue()) <= 4) {
                    ++matched;
                    break;
                }
            }
        }
    }
    return total == 0 ? 0.0 : double(matched) / total;
}

// The map's own background, which Qt's map shows where no tile is drawn: a light grey (0.9 of white). None of
// the site's colours, nor a blend of two of them, is that grey.
bool yardMapBare(const QColor& pixel)
{
    const int high = std::max({pixel.red(), pixel.green(), pixel.blue()});
    const int low = std::min({pixel.red(), pixel.green(), pixel.blue()});
    return high - low <= 2 && low >= 226 && high <= 233;
}

// The squares of 16 x 16 of the client's pixels inside the rectangle that show nothing but the map's background:
// places no tile covers (a tile is 256 x 256 of them).
int yardBareSquares(const QImage& grab, const LayoutRect& rect, double scale)
{
    const int side = std::max(1, static_cast<int>(std::lround(16 * scale)));
    const int step = std::max(1, static_cast<int>(std::lround(4 * scale)));
    int bare = 0;
    for (int top = std::max(0, rect.top); top + side <= std::min(grab.height(), rect.bottom); top += side) {
        for (int left = std::max(0, rect.left); left + side <= std::min(grab.width(), rect.right); left += side) {
            bool all = true;
            for (int y = top; all && y < top + side; y += step) {
                for (int x = left; all && x < left + side; x += step) {
                    all = yardMapBare(grab.pixelColor(x, y));
                }
            }
            bare += all ? 1 : 0;
        }
    }
    return bare;
}

// The map of a street map panel on the screen: inside the panel's frame.
LayoutRect yardMapRect(const RoadPanel& panel, double scale)
{
    const int inset = static_cast<int>(std::lround(12 * scale));
    return {panel.panel.left + inset, panel.panel.top + inset, panel.panel.right - inset, panel.panel.bottom - inset};
}

// Waits until the site's tiles cover the whole map (no square of its bare background left, and nine tenths of
// it in the site's colours, the pins and the blends at the colours' edges the rest); the last look's figures.
nlohmann::json yardWaitForTiles(Road& road, const std::string& step, const LayoutRect& map, double scale)
{
    int bare = -1;
    double share = 0;
    const bool covered = !road.waitForScreen(
                                  step,
                                  [&](const QImage& grab) {
                                      bare = yardBareSquares(grab, map, scale);
                                      share = yardMapShare(grab, map);
                                      return bare == 0 && share > 0.9;
                                  },
                                  30s)
                              .isNull();
    return {{"covered", covered}, {"bareSquares", bare}, {"mapShare", share}};
}

// A drag across the map with the left button, from one point to the other in small steps (the page pans the map
// with the pointer).
bool yardDrag(Road& road, int fromX, int fromY, int toX, int toY)
{
    bool dragged = road.moveTo(fromX, fromY) && roadRun({"xdotool", "mousedown", "1"}, road.tools()).ok;
    for (int step = 1; dragged && step <= 12; ++step) {
        dragged = road.moveTo(fromX + (toX - fromX) * step / 12, fromY + (toY - fromY) * step / 12);
    }
    return roadRun({"xdotool", "mouseup", "1"}, road.tools()).ok && dragged;
}

// The pixels of the cameras' pins on the map: their green marks, of every step-th row and column (a screen of
// twice the scale is read at step 2 in the time of one at 1, and counts as many).
int yardPinPixels(const QImage& grab, const LayoutRect& rect, int step = 1)
{
    int count = 0;
    for (int y = std::max(0, rect.top); y < std::min(grab.height(), rect.bottom); y += step) {
        for (int x = std::max(0, rect.left); x < std::min(grab.width(), rect.right); x += step) {
            const QColor pixel = grab.pixelColor(x, y);
            count += pixel.green() > 200 && pixel.red() < 80 && pixel.blue() < 80 ? 1 : 0;
        }
    }
    return count;
}

// Where the cameras' pins stand on the map: the box around their green marks (every step-th row and column).
struct YardPins {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    int count = 0;
};

YardPins yardPins(const QImage& grab, const LayoutRect& rect, int step)
{
    YardPins pins;
    for (int y = std::max(0, rect.top); y < std::min(grab.height(), rect.bottom); y += step) {
        for (int x = std::max(0, rect.left); x < std::min(grab.width(), rect.right); x += step) {
            const QColor pixel = grab.pixelColor(x, y);
            if (pixel.green() > 200 && pixel.red() < 80 && pixel.blue() < 80) {
                pins.left = pins.count == 0 ? x : std::min(pins.left, x);
                pins.top = pins.count == 0 ? y : std::min(pins.top, y);
                pins.right = std::max(pins.right, x);
                pins.bottom = std::max(pins.bottom, y);
                ++pins.count;
            }
        }
    }
    return pins;
}

nlohmann::json yardPinsJson(const YardPins& pins)
{
    return {{"left", pins.left}, {"top", pins.top}, {"right", pins.right}, {"bottom", pins.bottom}};
}

// The layouts list opened from the live menu and the layout of that row chosen: its audit line in the log.
bool yardShowLayout(Road& road, int row, const std::string& name)
{
    const std::string line = "ShowLayout;Operator;Live;name=" + name;
    const size_t before = road.countInLog("-USER", line);
    // The client's own pixels on the screen's.
    const double scale = road.screen().scale;
    const auto at = [scale](int logical) { return static_cast<int>(std::lround(logical * scale)); };
    // The list hangs right of the menu, dark under its rows once it is open.
    const LayoutRect underTheList{at(80), at(200), at(200), at(400)};
    const auto dark = [&underTheList](const QImage& grab) {
        long sum = 0;
        long count = 0;
        for (int y = underTheList.top; y < underTheList.bottom; y += 4) {
            for (int x = underTheList.left; x < underTheList.right; x += 4) {
                sum += grab.pixelColor(x, y).lightness();
                ++count;
            }
        }
        return count > 0 && sum / count < 60;
    };
    return road.click(at(kRoadMenuButtonX), at(kRoadLayoutsButtonY)) &&
           !road.waitForScreen("list-" + std::to_string(row), dark, 30s).isNull() &&
           road.click(at(kRoadListRowX), at(roadLayoutRowY(row))) &&
           !road.waitForScreen(
                    "shown-" + std::to_string(row),
                    [&](const QImage&) { return road.countInLog("-USER", line) > before; }, 60s)
                .isNull();
}

nlohmann::json yardLayoutsBody()
{
    Road road({"yard_layouts", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || road.startClient().empty() || !road.logIn(vexor::demo::kDemoUser, vexor::demo::kDemoPassword)) {
        return road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why());
    }
    nlohmann::json report;
    const RoadScreen& screen = road.screen();
    // The start layout first, so that the list's rows are those of a session under way.
    if (road.waitForScreen(
                "start", [&screen](const QImage& grab) { return roadPanelsShowPictures(grab, roadPanels(screen)); },
                90s)
            .isNull()) {
        return road.failure("start", "the start layout showed no pictures");
    }

    // ---- The audio panels: words, not the camera's pictures; the video panel beside them shows the camera.
    if (!yardShowLayout(road, kYardAudioRow, vexor::demo::kDemoAudioLayout)) {
        return road.failure("audio layout", "\"Demo yard audio\" was not shown from its row");
    }
    const int half = kYardShownHeight / 2;
    const std::vector<RoadPanel> audio =
        roadPanelsOf(screen, kYardDesignWidth, kYardDesignHeight,
                     {{0, 0, 1280, 720}, {1280, 0, 1920, half}, {1280, half, 1920, kYardShownHeight}});
    // The state is written across the middle of an audio panel.
    const auto middleBand = [](const RoadPanel& panel) {
        const int middle = (panel.video.top + panel.video.bottom) / 2;
        return LayoutRect{panel.video.left + 8, middle - 30, panel.video.right - 8, middle + 30};
    };
    std::optional<int64_t> doorClock;
    const QImage audioShown = road.waitForScreen(
        "audio",
        [&](const QImage& grab) {
            const std::optional<LayoutRect> picture = roadFindPicture(grab, audio[0]);
            doorClock = picture ? roadReadClock(grab, *picture) : std::nullopt;
            return doorClock && roadShowsText(grab, middleBand(audio[1])) && roadShowsText(grab, middleBand(audio[2]));
        },
        60s);
    report["doorLive"] = doorClock.has_value();
    for (const int n : {1, 2}) {
        const std::string key = n == 1 ? "audioLive" : "audioRecorded";
        report[key]["text"] = !audioShown.isNull();
        // The camera's picture would carry its clock: an audio panel shows none.
        report[key]["picture"] = !audioShown.isNull() && roadFindPicture(audioShown, audio[size_t(n)]).has_value();
    }
    // A click on the live audio panel switches the camera's sound on: the panel's words change.
    if (!audioShown.isNull()) {
        const LayoutRect band = middleBand(audio[1]);
        const QImage before = audioShown.copy(band.left, band.top, band.width(), band.height());
        road.click((band.left + band.right) / 2, band.bottom + 60);
        report["audioSwitched"] =
            !road.waitForScreen(
                     "audio-switched",
                     [&](const QImage& grab) {
                         return grab.copy(band.left, band.top, band.width(), band.height()) != before;
                     },
                     30s)
                 .isNull();
    }

    // ---- The street map: the site's tiles over most of its panel, the gate camera live beside it.
    if (!yardShowLayout(road, kYardStreetRow, vexor::demo::kDemoStreetLayout)) {
        return road.failure("street layout", "\"Demo yard street map\" was not shown from its row");
    }
    const std::vector<RoadPanel> street = roadPanelsOf(screen, kYardDesignWidth, kYardDesignHeight,
                                                       {{0, 0, 1280, kYardShownHeight}, {1280, 0, 1920, 360}});
    std::optional<int64_t> gateClock;
    road.waitForScreen(
        "street",
        [&](const QImage& grab) {
            const std::optional<LayoutRect> picture = roadFindPicture(grab, street[1]);
            gateClock = picture ? roadReadClock(grab, *picture) : std::nullopt;
            return gateClock.has_value() && yardPinPixels(grab, street[0].compared) > 100;
        },
        60s);
    report["tiles"] = yardWaitForTiles(road, "street-tiles", yardMapRect(street[0], screen.scale), screen.scale);
    report["gateLive"] = gateClock.has_value();
    report["pinPixels"] = yardPinPixels(road.grab("street-pins"), street[0].compared);
    report["clientEnded"] = road.stopClient();
    return report;
}

class YardLayoutsRoad_peer_netns_slow : public AccessibleRoadTest<::testing::Test> {};

TEST_F(YardLayoutsRoad_peer_netns_slow, TheAudioPanelsAndTheStreetMapShowInTheirLayouts)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(yardLayoutsBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string()), "") << report.dump(1);
    EXPECT_TRUE(report.value("doorLive", false)) << report.dump(1);
    for (const char* panel : {"audioLive", "audioRecorded"}) {
        EXPECT_TRUE(report[panel].value("text", false)) << panel << ": " << report.dump(1);
        EXPECT_FALSE(report[panel].value("picture", true)) << panel << ": " << report.dump(1);
    }
    // The pins of the four cameras, placed by their settings (some 40 pixels each).
    EXPECT_GT(report.value("pinPixels", 0), 100) << "the cameras' pins on the map: " << report.dump(1);
    // The site's tiles over the whole map.
    EXPECT_TRUE(report["tiles"].value("covered", false)) << report.dump(1);
    EXPECT_EQ(report["tiles"].value("bareSquares", -1), 0) << report.dump(1);
    RecordProperty("mapShare", std::to_string(report["tiles"].value("mapShare", 0.0)));
    EXPECT_TRUE(report.value("gateLive", false)) << report.dump(1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

// The street map's layout straight after the login, at the client's scale under a window manager: the site's tiles over the whole map
// as it is shown, after a drag across it and after eight turns of the wheel zoomed it out (each step's figures
// under "tiles"), and Qt's warnings of a map outside its window in the client's log.
nlohmann::json yardStreetMapBody(double scale)
{
    const int width = static_cast<int>(std::lround(kRoadWideWidth * scale));
    const int height = static_cast<int>(std::lround(kRoadWideHeight * scale));
    Road road({"yard_street_map_x" + std::to_string(static_cast<int>(scale)),
               {width, height, scale},
               {"--default-ports"},
               {},
               {},
               true});
    if (!road.ok()) {
        return road.failure(road.stoppedAt().empty() ? "start" : road.stoppedAt(), road.why());
    }
    // As on a user's desktop: the client's window under a window manager.
    const RoadWindowManager manager(road);
    if (!manager.ok()) {
        return road.failure("window manager", manager.why());
    }
    if (road.startClient().empty() || !road.logIn(vexor::demo::kDemoUser, vexor::demo::kDemoPassword)) {
        return road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why());
    }
    nlohmann::json report;
    // The start layout's pictures first: the monitor window is drawn, and its live menu answers.
    const RoadScreen& screen = road.screen();
    if (road.waitForScreen(
                "start", [&screen](const QImage& grab) { return roadPanelsShowPictures(grab, roadPanels(screen)); },
                90s)
            .isNull()) {
        return road.failure("start", "the start layout showed no pictures");
    }
    if (!yardShowLayout(road, kYardStreetRow, vexor::demo::kDemoStreetLayout)) {
        return road.failure("street layout", "\"Demo yard street map\" was not shown from its row");
    }
    const std::vector<RoadPanel> street =
        roadPanelsOf(road.screen(), kYardDesignWidth, kYardDesignHeight, {{0, 0, 1280, kYardShownHeight}});
    // The pins first: the page is up and its map placed them.
    const bool pinned = !road.waitForScreen(
                                 "pins",
                                 [&](const QImage& grab) {
                                     return yardPinPixels(grab, street[0].compared, static_cast<int>(scale)) > 100;
                                 },
                                 60s)
                             .isNull();
    report["pinned"] = pinned;
    const LayoutRect map = yardMapRect(street[0], scale);
    const auto at = [scale](int logical) { return static_cast<int>(std::lround(logical * scale)); };
    report["tiles"]["shown"] = yardWaitForTiles(road, "tiles", map, scale);
    const int pinStep = static_cast<int>(scale);
    const YardPins shown = yardPins(road.grab("pins-shown"), map, pinStep);
    report["pins"]["shown"] = yardPinsJson(shown);
    // From the map's lower right, where no pin stands, up and to the left: the map shows what lay right of and
    // below it, and the pins (up to the left of the middle) stay on it. The check waits until the pins have moved
    // with the pointer.
    const int dragX = at(200);
    const int dragY = at(150);
    const int fromX = map.right - at(120);
    const int fromY = map.bottom - at(120);
    bool followed = yardDrag(road, fromX, fromY, fromX - dragX, fromY - dragY) &&
                    !road.waitForScreen(
                             "pins-dragged",
                             [&](const QImage& grab) {
                                 const YardPins now = yardPins(grab, map, pinStep);
                                 return now.count > 0 && shown.left - now.left > dragX * 4 / 5 &&
                                        shown.top - now.top > dragY * 4 / 5;
                             },
                             30s)
                         .isNull();
    report["dragged"] = followed;
    report["tiles"]["dragged"] = yardWaitForTiles(road, "tiles-dragged", map, scale);
    // The wheel zooms the map out about one level, to a zoom between two levels (the tiles scaled): the pins
    // draw together.
    const YardPins dragged = yardPins(road.grab("pins-before-zoom"), map, pinStep);
    followed = road.click((map.left + map.right) / 2, (map.top + map.bottom) / 2, 5, 8) &&
               !road.waitForScreen(
                        "pins-zoomed-out",
                        [&](const QImage& grab) {
                            const YardPins now = yardPins(grab, map, pinStep);
                            return now.count > 0 && (now.right - now.left) * 4 < (dragged.right - dragged.left) * 3;
                        },
                        30s)
                    .isNull();
    report["zoomed"] = followed;
    report["pins"]["zoomedOut"] = yardPinsJson(yardPins(road.grab("pins-zoomed"), map, pinStep));
    report["tiles"]["zoomedOut"] = yardWaitForTiles(road, "tiles-zoomed-out", map, scale);
    report["nullWindowWarnings"] = road.countInLog("", "invalid nullptr parameter");
    report["clientEnded"] = road.stopClient();
    return report;
}

class YardStreetMapRoad_peer_netns_slow : public AccessibleRoadTest<::testing::TestWithParam<double>> {};

TEST_P(YardStreetMapRoad_peer_netns_slow, TheMapIsInItsWindowAtEachScale)
{
    const double scale = GetParam();
    const vexor::test::NamespaceRun run = roadRunInNamespace([scale] { return yardStreetMapBody(scale); });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string()), "") << report.dump(1);
    EXPECT_TRUE(report.value("pinned", false)) << report.dump(1);
    EXPECT_TRUE(report.value("dragged", false)) << report.dump(1);
    EXPECT_TRUE(report.value("zoomed", false)) << report.dump(1);
    // Every square of the map shows the site's tiles, at each step.
    for (const char* step : {"shown", "dragged", "zoomedOut"}) {
        EXPECT_TRUE(report["tiles"][step].value("covered", false)) << step << ": " << report.dump(1);
        EXPECT_EQ(report["tiles"][step].value("bareSquares", -1), 0) << step << ": " << report.dump(1);
    }
    EXPECT_EQ(report.value("nullWindowWarnings", -1), 0) << report.dump(1);
    RecordProperty("mapShare", std::to_string(report["tiles"]["shown"].value("mapShare", 0.0)));
    EXPECT_TRUE(report.value("clientEnded", false));
}

INSTANTIATE_TEST_SUITE_P(Scales, YardStreetMapRoad_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "Scale" + std::to_string(static_cast<int>(info.param));
                         });

}  // namespace
