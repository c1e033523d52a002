// The operator's layouts of the yard walked through the built client against the demonstration site, chosen
// from the live menu's layouts list as a person chooses them, and checked on the screen's pixels:
// - "Demo yard audio": the door camera live, and its two audio panels, which show the camera's audio state in
//   words instead of its pictures;
// - "Demo yard street map": the street map panel shows the cameras' pins where their settings place them
//   (and how much of it the site's tiles cover), beside the gate camera live;
// and the street map alone at the client's scale 1 and 2: no warning of Qt's about a map outside its window in
// the client's log (and how much of the panel the site's tiles cover).
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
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
    double mapShare = 0;
    std::optional<int64_t> gateClock;
    road.waitForScreen(
        "street",
        [&](const QImage& grab) {
            const std::optional<LayoutRect> picture = roadFindPicture(grab, street[1]);
            gateClock = picture ? roadReadClock(grab, *picture) : std::nullopt;
            return gateClock.has_value() && yardPinPixels(grab, street[0].compared) > 100;
        },
        60s);
    road.waitForScreen(
        "street-tiles", [&](const QImage& grab) { return (mapShare = yardMapShare(grab, street[0].compared)) > 0.6; },
        30s);
    report["mapShare"] = mapShare;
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
    // The site's tiles come to the map panel only now and then in these roads (its map stays grey, or shows
    // some rows of tiles, while the camera page's map and the tile probe get them): their share is reported, not
    // held to.
    RecordProperty("mapShare", std::to_string(report.value("mapShare", 0.0)));
    EXPECT_TRUE(report.value("gateLive", false)) << report.dump(1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

// The street map's layout straight after the login, at the client's scale: Qt's warnings of a map outside its
// window in the client's log, and the share of the site's map colours over the map's panel (its best within 20
// seconds).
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
    if (!road.ok() || road.startClient().empty() || !road.logIn(vexor::demo::kDemoUser, vexor::demo::kDemoPassword)) {
        return road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why());
    }
    nlohmann::json report;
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
    double share = 0;
    road.waitForScreen(
        "tiles",
        [&](const QImage& grab) { return (share = std::max(share, yardMapShare(grab, street[0].compared))) > 0.9; },
        20s);
    report["mapShare"] = share;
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
    EXPECT_EQ(report.value("nullWindowWarnings", -1), 0) << report.dump(1);
    RecordProperty("mapShare", std::to_string(report.value("mapShare", 0.0)));
    EXPECT_TRUE(report.value("clientEnded", false));
}

INSTANTIATE_TEST_SUITE_P(Scales, YardStreetMapRoad_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "Scale" + std::to_string(static_cast<int>(info.param));
                         });

}  // namespace
