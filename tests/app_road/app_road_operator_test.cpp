// The operator's day walked through the built client against the demonstration site on a 1920x1080 screen:
// each road logs in as "demo", waits for the four live pictures of "Demo 2x2" and goes on as an operator
// does (a double click for full screen, a right click for the last seconds again, the recording server
// stopping under the panels), checking what the screen shows against the cameras' own pictures, their
// burnt-in clocks and the site's own moments. Screens: <build>/screenshots/app/<road>-<step>.png.
#include "tests/app_road/app_road.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/netns_runner.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;
using OperatorClock = std::chrono::steady_clock;

double operatorSeconds(OperatorClock::time_point since)
{
    return std::chrono::duration<double>(OperatorClock::now() - since).count();
}

// What a road's steps write into its report; a failed step names itself and why.
struct OperatorReport {
    nlohmann::json json = nlohmann::json::object();
    bool stop(const std::string& step, const std::string& why)
    {
        json["stoppedAt"] = step;
        json["why"] = why;
        return false;
    }
};

// The panel's part on the screen shows a camera's picture (bright, uneven), not a status text or black.
bool operatorShowsPicture(const QImage& screen, const RoadPanel& panel)
{
    return roadPanelsShowPictures(screen, {panel});
}

// The moment the panel's burnt-in clock reads (its picture stretched over the panel or kept at 16:9).
std::optional<int64_t> operatorClock(const QImage& screen, const RoadPanel& panel)
{
    const std::optional<LayoutRect> picture = roadFindPicture(screen, panel);
    return picture ? roadReadClock(screen, *picture) : std::nullopt;
}

// The clock reads a moment of the last 3 s.
bool operatorLive(const QImage& screen, const RoadPanel& panel)
{
    const std::optional<int64_t> clock = operatorClock(screen, panel);
    const int64_t now = vexor::demo::demoFrameNow();
    return clock && now - *clock <= 3 * 25 && now - *clock >= -25;
}

// Pixels of the screen's part within a few steps of the colour.
int operatorPixelsNear(const QImage& screen, const LayoutRect& rect, QColor colour, int within = 12)
{
    int found = 0;
    const QImage part = screen.copy(rect.left, rect.top, rect.width(), rect.height());
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            const QColor pixel = part.pixelColor(x, y);
            found += std::abs(pixel.red() - colour.red()) <= within &&
                             std::abs(pixel.green() - colour.green()) <= within &&
                             std::abs(pixel.blue() - colour.blue()) <= within
                         ? 1
                         : 0;
        }
    }
    return found;
}

// How the panels given match the four clips on two grabs a second apart; empty when a grab failed.
nlohmann::json operatorMatches(Road& road, const std::vector<RoadPanel>& panels, const std::string& step)
{
    std::array<QImage, 2> grabs;
    grabs[0] = road.grab(step + "-first");
    if (road.client()->wait(1s).ended) {
        return nlohmann::json();
    }
    grabs[1] = road.grab(step + "-second");
    if (grabs[0].isNull() || grabs[1].isNull()) {
        return nlohmann::json();
    }
    return roadMatches(road.site(), grabs, panels);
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

// The road: Xvfb and the site, the client started and logged in as "demo", the four pictures of "Demo 2x2"
// awaited; then the steps. The report's "stoppedAt" is empty when the steps reached their end.
nlohmann::json operatorRoad(const std::string& name, const RoadScreen& screen,
                            const std::function<bool(Road&, OperatorReport&)>& steps)
{
    Road road({name, screen, {"--default-ports"}, {}, {}});
    if (!road.ok()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    if (road.startClient().empty() || !road.logIn("demo", "demo", 90s)) {
        return road.failure(road.stoppedAt(), road.why());
    }
    const std::vector<RoadPanel> panels = roadPanels(screen);
    if (road.waitForScreen(
                "pictures",
                [&](const QImage& shown) {
                    return std::all_of(panels.begin(), panels.end(),
                                       [&](const RoadPanel& panel) { return operatorLive(shown, panel); });
                },
                120s)
            .isNull()) {
        return road.failure("pictures", "the four panels did not show live pictures within 120 s of the login");
    }
    OperatorReport report;
    const auto started = OperatorClock::now();
    const bool done = steps(road, report);
    report.json["stepsSeconds"] = operatorSeconds(started);
    if (done) {
        report.json["stoppedAt"] = "";
    } else if (!report.json.contains("stoppedAt")) {
        report.stop("steps", "a step failed without saying why");
    }
    report.json["clientEnded"] = road.stopClient();
    if (!done) {
        const std::string log = vexor::test::readFilesInFolder(road.logFolder(), "");
        report.json["log"] = log.size() > 20000 ? log.substr(log.size() - 20000) : log;
        report.json["clientOutput"] = road.client() ? road.client()->output() : std::string();
    }
    return report.json;
}

// Runs the road in a network namespace of its own.
vexor::test::NamespaceRun operatorRun(const std::function<nlohmann::json()>& body)
{
    return vexor::test::runInNetworkNamespace([&] { return body().dump(); }, 900s);
}

// The road's report, or one naming why there is none.
nlohmann::json operatorReportOf(const vexor::test::NamespaceRun& run)
{
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    if (report.is_discarded() || !report.is_object()) {
        return {{"stoppedAt", "report"}, {"why", run.text}};
    }
    return report;
}

class AppRoadOperator_peer_netns_slow : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xdotool", "xwininfo", "ffmpeg", "openssl", "socat", "/usr/bin/python3"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }
};

// The scale of a parameterised road, named for the test's name.
std::string operatorScaleName(double scale)
{
    return scale == 1.0 ? "Scale1" : "Scale2";
}

// ---- Full screen

class AppRoadFullScreen_peer_netns_slow : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xdotool", "xwininfo", "ffmpeg", "openssl", "socat", "/usr/bin/python3"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }
};

// A double click on camera 1's panel shows its picture over the whole layout area: the panel is the area
// less the bar (and the live menu beside it), its picture stretched over it (its clock reads there), and it
// matches camera 1's frames and no other camera's. A second double click brings the four panels back.
TEST_P(AppRoadFullScreen_peer_netns_slow, ADoubleClickShowsCamera1OverTheAreaAndASecondBringsTheFourBack)
{
    const double scale = GetParam();
    const std::string name = std::string("road3_full_screen") + (scale == 1.0 ? "" : "_scale2");
    const vexor::test::NamespaceRun run = operatorRun([&] {
        const RoadScreen screen{kRoadWideWidth, kRoadWideHeight, scale};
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
                        "four_again",
                        [&](const QImage& shown) {
                            return std::all_of(panels.begin(), panels.end(),
                                               [&](const RoadPanel& panel) { return operatorLive(shown, panel); });
                        },
                        60s)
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

// The mean of every channel of the screen's part: the camera clips are bright, the live menu's list is dark.
double operatorBrightness(const QImage& screen, const LayoutRect& rect)
{
    const QImage part =
        screen.copy(rect.left, rect.top, rect.width(), rect.height()).convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < part.height(); ++y) {
        const uint8_t* line = part.constScanLine(y);
        for (int x = 0; x < part.width() * 3; ++x) {
            sum += line[x];
        }
    }
    const double count = static_cast<double>(part.width()) * part.height() * 3;
    return count > 0 ? sum / count : 0;
}

// The light pixels (a text's) of the screen's part.
int operatorLightPixels(const QImage& screen, const LayoutRect& rect)
{
    int found = 0;
    const QImage part = screen.copy(rect.left, rect.top, rect.width(), rect.height());
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            found += qGray(part.pixel(x, y)) > 150 ? 1 : 0;
        }
    }
    return found;
}

// "Demo timeline" as the site describes it (designed for 1920x1080): camera 1's recorded video, the event
// list beside it, the timeline below both.
std::vector<RoadPanel> operatorTimelinePanels(const RoadScreen& screen)
{
    return roadPanelsOf(screen, kRoadWideWidth, kRoadWideHeight,
                        {{0, 0, 1280, 720}, {1280, 0, 1920, 720}, {0, 720, 1920, kRoadWideHeight - 42}});
}

class AppRoadLayouts_peer_netns_slow : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xdotool", "xwininfo", "ffmpeg", "openssl", "socat", "/usr/bin/python3"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }
};

// The live menu's Layouts list opens from the monitor window's left edge and lists the site's four layouts
// (a row each, none more); choosing "Demo timeline" shows it (the audit line, its event list and timeline
// where pictures were), and choosing "Demo 2x2" again shows its four cameras live. Each switch's time on
// the client's UI thread (its CPU seconds) is logged.
TEST_P(AppRoadLayouts_peer_netns_slow, TheLiveMenuListsTheFourLayoutsAndSwitchesBetweenThem)
{
    const double scale = GetParam();
    const std::string name = std::string("road2_layouts") + (scale == 1.0 ? "" : "_scale2");
    const vexor::test::NamespaceRun run = operatorRun([&] {
        const RoadScreen screen{kRoadWideWidth, kRoadWideHeight, scale};
        return operatorRoad(name, screen, [&](Road& road, OperatorReport& out) {
            const auto at = [&](int value) { return static_cast<int>(std::lround(value * scale)); };
            const std::vector<RoadPanel> four = roadPanels(screen);
            const std::vector<RoadPanel> timeline = operatorTimelinePanels(screen);
            const LayoutRect underTheList{at(80), at(200), at(200), at(400)};
            const auto openList = [&](const std::string& step) {
                return road.click(at(kRoadMenuButtonX), at(kRoadLayoutsButtonY)) &&
                       !road.waitForScreen(
                                step, [&](const QImage& shown) { return operatorBrightness(shown, underTheList) < 60; },
                                30s)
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
            // A row per layout: its name's light text beside its miniature, and nothing below the fourth.
            const QImage list = road.grab("list_rows");
            for (int row = 1; row <= 5; ++row) {
                const LayoutRect text{at(125), at(roadLayoutRowY(row) - 8), at(260), at(roadLayoutRowY(row) + 8)};
                out.json["rowText"].push_back(operatorLightPixels(list, text));
            }
            if (!choose(4, "timeline", [&](const QImage& shown) {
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
            if (!choose(1, "four", [&](const QImage& shown) {
                    return std::all_of(four.begin(), four.end(),
                                       [&](const RoadPanel& panel) { return operatorLive(shown, panel); });
                })) {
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
    ASSERT_EQ(rows.size(), 5u);
    for (int row = 0; row < 4; ++row) {
        EXPECT_GT(rows[static_cast<size_t>(row)].get<int>(), static_cast<int>(20 * scale * scale))
            << "row " << row + 1 << " names a layout";
    }
    EXPECT_EQ(rows[4].get<int>(), 0) << "four layouts, no fifth row";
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
    const vexor::test::NamespaceRun run = operatorRun([] {
        const RoadScreen screen{kRoadWideWidth, kRoadWideHeight, 1.0};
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
            // The other panels stay live meanwhile.
            out.json["othersLive"] = operatorLive(replay, panels[0]) && operatorLive(replay, panels[3]);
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

class AppRoadOutage_peer_netns_slow : public ::testing::TestWithParam<OperatorOutage> {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xdotool", "xwininfo", "ffmpeg", "openssl", "socat", "/usr/bin/python3"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }
};

// The site's recording server stops (it hangs with its connections open, or drops them and closes its
// ports), or one camera goes silent with its stream connected: within 6 s each panel concerned shows its
// status (its picture replaced by the status text, the client's stream watch naming it), the others keep
// their live pictures; when the site goes on, every panel shows live pictures again without a click.
TEST_P(AppRoadOutage_peer_netns_slow, PanelsSayTheStreamStoppedAndRecoverWithoutAClick)
{
    const OperatorOutage outage = GetParam();
    const std::string name = std::string("road10_") + outage.name;
    const vexor::test::NamespaceRun run = operatorRun([&] {
        const RoadScreen screen{kRoadWideWidth, kRoadWideHeight, 1.0};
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
                        "recovered",
                        [&](const QImage& shown) {
                            return std::all_of(panels.begin(), panels.end(),
                                               [&](const RoadPanel& panel) { return operatorLive(shown, panel); });
                        },
                        120s)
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
    std::cout << name << ": status on the screen " << report["statusSeconds"] << " s after the stop, live again "
              << report["recoveredSeconds"] << " s after the site went on\n";
    // Measured from the command to the first grab that showed it, which a busy machine only lengthens.
    EXPECT_LE(report["statusSeconds"].get<double>(), 6.0);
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

}  // namespace
