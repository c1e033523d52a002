// The road test: the built client from the login window to moving video in the four panels of "Demo 2x2"
// on the first road's screen (tests/app_road/app_road.h), and the comparison it rests on, checked on screens
// made of the clips.
#include "tests/app_road/app_road.h"
#include "tests/app_road/road_pixels.h"
#include "tests/app_road/road_test.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;
using vexor::test::DemoSiteProcess;

// Each panel of the two grabs lies within the limit of a frame of its own camera and farther than it from
// every frame of the other three; the second grab shows a later frame of the loop than the first (camera 3,
// the dome, shows one view: its clocks tell that it moves on).
void roadExpectPanelsShowTheirCameras(const nlohmann::json& matches, bool loopsMove = true)
{
    ASSERT_EQ(matches.size(), static_cast<size_t>(kRoadCameras)) << matches.dump(1);
    for (int p = 0; p < kRoadCameras; ++p) {
        const nlohmann::json& panel = matches[static_cast<size_t>(p)];
        const nlohmann::json& own = panel[static_cast<size_t>(p)];
        SCOPED_TRACE("panel " + std::to_string(p + 1) + ": " + panel.dump());
        EXPECT_LE(own["first"].get<double>(), kRoadMatchLimit);
        EXPECT_LE(own["second"].get<double>(), kRoadMatchLimit);
        for (int other = 0; other < kRoadCameras; ++other) {
            if (other != p) {
                EXPECT_GT(panel[static_cast<size_t>(other)]["first"].get<double>(), kRoadMatchLimit);
                EXPECT_GT(panel[static_cast<size_t>(other)]["second"].get<double>(), kRoadMatchLimit);
            }
        }
        if (!loopsMove || p == 2) {
            continue;
        }
        // A second later the camera has moved on (the clip loops every 10 s): a later frame, not a still.
        const int later =
            (own["secondFrame"].get<int>() - own["firstFrame"].get<int>() + kRoadClipFrames) % kRoadClipFrames;
        EXPECT_GT(later, 0);
        EXPECT_LT(later, kRoadClipFrames / 2);
    }
}

// A screen as the monitor window would show it: frame n of each camera, stretched by ffmpeg over its panel's
// picture on a black screen.
QImage roadComposedScreen(const DemoSiteProcess& site, int frame, const std::string& folder)
{
    QImage screen(kRoadScreenWidth, kRoadScreenHeight, QImage::Format_RGB888);
    screen.fill(Qt::black);
    const std::vector<RoadPanel> panels = roadPanels();
    for (size_t p = 0; p < panels.size(); ++p) {
        const LayoutRect& video = panels[p].video;
        const std::string file = folder + "/panel-" + std::to_string(p + 1) + ".png";
        // Camera 3's clip is its one view.
        const int shown = p == 2 ? 0 : frame;
        const RoadRun run =
            roadRun({"ffmpeg", "-loglevel", "error", "-y", "-i", site.clipFile(static_cast<int>(p) + 1), "-vf",
                     "select=eq(n\\," + std::to_string(shown) + "),scale=" + std::to_string(video.width()) + ":" +
                         std::to_string(video.height()) + ":flags=bilinear",
                     "-frames:v", "1", file},
                    roadEnvironmentWithout({}), 120s);
        const QImage picture = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB888);
        if (!run.ok || picture.isNull()) {
            return QImage();
        }
        for (int y = 0; y < picture.height(); ++y) {
            std::copy(picture.constScanLine(y), picture.constScanLine(y) + picture.width() * 3,
                      screen.scanLine(video.top + y) + video.left * 3);
        }
    }
    return screen;
}

class AppRoad_peer_netns_slow : public RoadTest<> {};

TEST_F(AppRoad_peer_netns_slow, LoginToMovingVideoInFourPanels)
{
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace([] { return roadBody().dump(); }, 600s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.text;
    // The first step the road did not pass, and why.
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    roadExpectPanelsShowTheirCameras(report["matches"]);
    // Each panel's clock read on the second grab: live, a second after the first grab's.
    ASSERT_EQ(report["clocks"].size(), static_cast<size_t>(kRoadCameras)) << report.dump(1);
    for (int p = 0; p < kRoadCameras; ++p) {
        const nlohmann::json& clock = report["clocks"][static_cast<size_t>(p)];
        const nlohmann::json& early = report["firstClocks"][static_cast<size_t>(p)];
        ASSERT_TRUE(clock.is_number() && early.is_number()) << "panel " << p + 1 << ": " << report.dump(1);
        EXPECT_GT(clock.get<int64_t>(), early.get<int64_t>()) << "panel " << p + 1;
        EXPECT_LE(report["now"].get<int64_t>() - clock.get<int64_t>(), 3 * 25) << "panel " << p + 1 << ": live";
    }
    int loginTitles = 0;
    int monitorTitles = 0;
    for (const auto& title : report["titles"]) {
        const std::string name = title;
        (name.rfind(kRoadLoginTitle, 0) == 0 ? loginTitles : monitorTitles) += 1;
    }
    EXPECT_GE(loginTitles, 1) << report["titles"].dump();
    EXPECT_GE(monitorTitles, 1) << report["titles"].dump();
    EXPECT_EQ(report["layoutLines"], 1);
    EXPECT_EQ(report["liveRequestLines"], 1) << "one live request for the layout's four cameras at the login";
    EXPECT_EQ(report["macroActionsOff"], 0) << "the program lacks a controller of the client's macro actions";
    EXPECT_TRUE(report["clientEnded"].get<bool>());
    // The three waits of the start, each logged once, and no more than 20 threads before anyone logs in
    // (servers, engines and sessions start theirs when first needed).
    const nlohmann::json& startup = report["startup"];
    EXPECT_EQ(startup["loginWindowMsLines"], 1) << startup.dump();
    EXPECT_EQ(startup["monitorWindowMsLines"], 1) << startup.dump();
    EXPECT_EQ(startup["picturesMsLines"], 1) << startup.dump();
    EXPECT_EQ(startup.value("pictures", 0), kRoadCameras) << startup.dump();
    EXPECT_LE(startup.value("threadsAtLoginWindow", 1000), 20) << startup.dump();
    EXPECT_GT(startup.value("threadsAtLoginWindow", 0), 0) << startup.dump();
}

// The live menu of the real program: it stands at the window's left edge after the login, its layouts list
// opens and closes, a camera dragged from its cameras list onto a panel shows there, and a camera chosen in
// it shows in the panel a click selected; the other panels keep theirs.
TEST_F(AppRoad_peer_netns_slow, TheLiveMenuOpensAndItsCamerasGoWhereDraggedOrChosen)
{
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        [] {
            RoadOptions options;
            options.liveMenu = true;
            return roadBody(options).dump();
        },
        600s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.text;
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    ASSERT_FALSE(report.contains("menuStoppedAt"))
        << report.value("menuStoppedAt", std::string()) << ": " << report.value("menuWhy", std::string());
    // The menu's dark column, where panel 1's bright picture would start without it.
    EXPECT_LT(report["menuColumnBrightness"].get<double>(), 60.0);
    const nlohmann::json& matches = report["menuMatches"];
    ASSERT_EQ(matches.size(), static_cast<size_t>(kRoadCameras)) << matches.dump(1);
    // Panel 1 camera 3 (chosen), panel 4 camera 2 (dropped), panels 2 and 3 their own.
    const std::array<int, kRoadCameras> wanted{3, 2, 3, 2};
    for (int p = 0; p < kRoadCameras; ++p) {
        const nlohmann::json& panel = matches[static_cast<size_t>(p)];
        SCOPED_TRACE("panel " + std::to_string(p + 1) + ": " + panel.dump());
        for (int camera = 1; camera <= kRoadCameras; ++camera) {
            const nlohmann::json& match = panel[static_cast<size_t>(camera - 1)];
            if (camera == wanted[static_cast<size_t>(p)]) {
                EXPECT_LE(match["first"].get<double>(), kRoadMatchLimit);
                EXPECT_LE(match["second"].get<double>(), kRoadMatchLimit);
            } else {
                EXPECT_GT(match["first"].get<double>(), kRoadMatchLimit);
            }
        }
    }
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

// The comparison itself, on screens made of the clips' own pictures: each panel finds its camera at the
// frame placed there, and none of the other three.
// The site listens on fixed ports (10000, 10001): it runs in a network namespace of its own, so that another
// site on this machine (a demonstration run, another test) neither blocks it nor is blocked.
TEST(AppRoadMatch_netns_slow, PanelsMadeOfTheClipsMatchTheirOwnCameraAtTheirFrame)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    VEXOR_REQUIRE_PROGRAM(socat, "socat");
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        [] {
            nlohmann::json report;
            DemoSiteProcess site;
            if (!site.ok()) {
                report["siteError"] = site.output();
                return report.dump();
            }
            vexor::test::TempDir folder;
            const std::array<QImage, 2> screens{roadComposedScreen(site, 30, folder.path()),
                                                roadComposedScreen(site, 55, folder.path())};
            report["composed"] = !screens[0].isNull() && !screens[1].isNull();
            if (!report["composed"].get<bool>()) {
                return report.dump();
            }
            report["showsPictures"] = roadPanelsShowPictures(screens[0]);
            // One panel left black, as before its first picture, and the screen waits on.
            QImage oneBlack = screens[0].copy();
            const LayoutRect third = roadPanels()[2].video;
            for (int y = third.top; y < third.top + third.height(); ++y) {
                std::fill(oneBlack.scanLine(y) + third.left * 3,
                          oneBlack.scanLine(y) + (third.left + third.width()) * 3, uint8_t{0});
            }
            report["oneBlackShowsPictures"] = roadPanelsShowPictures(oneBlack);
            report["matches"] = roadMatches(site, screens);
            return report.dump();
        },
        600s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.text;
    ASSERT_FALSE(report.contains("siteError")) << report.value("siteError", std::string());
    ASSERT_TRUE(report.value("composed", false)) << report.dump(1);
    EXPECT_TRUE(report["showsPictures"].get<bool>());
    EXPECT_FALSE(report["oneBlackShowsPictures"].get<bool>());
    const nlohmann::json& matches = report["matches"];
    roadExpectPanelsShowTheirCameras(matches);
    for (int p = 0; p < kRoadCameras; ++p) {
        const nlohmann::json& own = matches[static_cast<size_t>(p)][static_cast<size_t>(p)];
        EXPECT_EQ(own["firstFrame"], p == 2 ? 0 : 30) << own.dump();
        EXPECT_EQ(own["secondFrame"], p == 2 ? 0 : 55) << own.dump();
    }
}

// Screens that show no pictures yet: the black of the panels, the grey of the monitor window before the
// layout's panels are there (as bright on average as a dark picture), the panels' status texts.
TEST(AppRoadPictures, ScreensWithoutPicturesAreNotTakenForVideo)
{
    QImage black(kRoadScreenWidth, kRoadScreenHeight, QImage::Format_RGB888);
    black.fill(Qt::black);
    QImage grey(kRoadScreenWidth, kRoadScreenHeight, QImage::Format_RGB888);
    grey.fill(QColor(0x33, 0x33, 0x33));
    QImage light(kRoadScreenWidth, kRoadScreenHeight, QImage::Format_RGB888);
    light.fill(QColor(0xc0, 0xc0, 0xc0));
    QImage texts = black.copy();
    for (const RoadPanel& panel : roadPanels()) {
        const LayoutRect& video = panel.video;
        const int middle = video.top + video.height() / 2;
        for (int y = middle - 8; y < middle + 8; ++y) {
            std::fill(texts.scanLine(y) + (video.left + video.width() / 3) * 3,
                      texts.scanLine(y) + (video.left + 2 * video.width() / 3) * 3, uint8_t{255});
        }
    }
    for (const auto& [name, screen] : {std::pair{"black", black}, std::pair{"window grey", grey},
                                       std::pair{"light grey", light}, std::pair{"status texts", texts}}) {
        EXPECT_FALSE(roadPanelsShowPictures(screen)) << name;
    }
}

// The road types passwords as they are: one that starts with "-" reaches the window's keys, not xdotool's
// option parser (which refuses it and prints it in its error).
TEST(AppRoadTyping, ATextThatStartsWithADashIsTypedAndNotPrinted)
{
    VEXOR_REQUIRE_PROGRAM(xdotool, "xdotool");
    VEXOR_REQUIRE_PROGRAM(xvfbProgram, "Xvfb");
    vexor::test::TestXServer xvfb({{"-screen", "0", "640x480x24"}, roadEnvironmentWithout({}), 640, 480});
    ASSERT_TRUE(xvfb.ok()) << xvfb.why();
    std::vector<std::string> tools = roadEnvironmentWithout({"DISPLAY", "XAUTHORITY"});
    tools.push_back("DISPLAY=" + xvfb.display());
    for (const std::string& text : std::vector<std::string>{"-M{ASC[d.kT~4N", "--window", "-", "plain"}) {
        const RoadRun typed = roadRun(roadTypeCommand(text), tools);
        EXPECT_TRUE(typed.ok) << text << ": " << typed.output;
        if (text.size() > 1) {
            EXPECT_EQ(typed.output.find(text), std::string::npos) << typed.output;
        }
    }
}

// The client's start-up lines read from its log: each wait with how often it stands; a line cut short or
// missing is not taken for a figure.
TEST(AppRoadStartup, TheThreeWaitsAreReadFromTheLog)
{
    const std::string full =
        "2026-12-30 10:00:00.100 INFO Start-up: the login window showed after 612 ms (0.55 CPU s, 14 threads)\n"
        "2026-12-30 10:00:04.000 INFO Login: the monitor window showed after the Return in 95 ms (1.02 CPU s, 31 "
        "threads)\n"
        "2026-12-30 10:00:04.400 INFO Login: all 4 pictures drew after the Return in 420 ms (1.400 CPU s, 40 "
        "threads, 0.385000 CPU s since the Return)\n";
    const nlohmann::json times = roadStartupTimes(full);
    EXPECT_EQ(times["loginWindowMs"], 612);
    EXPECT_EQ(times["threadsAtLoginWindow"], 14);
    EXPECT_EQ(times["monitorWindowMs"], 95);
    EXPECT_EQ(times["picturesMs"], 420);
    EXPECT_EQ(times["pictures"], 4);
    EXPECT_DOUBLE_EQ(times.value("picturesCpuSeconds", -1.0), 0.385);
    for (const char* lines : {"loginWindowMsLines", "monitorWindowMsLines", "picturesMsLines"}) {
        EXPECT_EQ(times[lines], 1) << lines;
    }

    // A second login logs the last two again; a line cut short is not counted.
    const nlohmann::json twice = roadStartupTimes(
        full + "Login: the monitor window showed after the Return in 80 ms (2.00 CPU s, 33 threads)\n" +
        "Login: all 4 pictures drew after the Return in\n");
    EXPECT_EQ(twice["monitorWindowMsLines"], 2);
    EXPECT_EQ(twice["monitorWindowMs"], 80);
    EXPECT_EQ(twice["picturesMsLines"], 1);
    EXPECT_EQ(twice["picturesMs"], 420);
    EXPECT_DOUBLE_EQ(twice.value("picturesCpuSeconds", -1.0), 0.385);
    // A line without the CPU since the Return gives the wait alone, and no CPU of an earlier line.
    for (const char* later : {"Login: all 4 pictures drew after the Return in 300 ms\n",
                              "Login: all 4 pictures drew after the Return in 300 ms (1.500 CPU s, 40 threads)\n"}) {
        const nlohmann::json bare = roadStartupTimes(full + later);
        EXPECT_EQ(bare["picturesMs"], 300) << later;
        EXPECT_FALSE(bare.contains("picturesCpuSeconds")) << later;
    }

    const nlohmann::json none = roadStartupTimes("Start-up: the login window showed after\n");
    EXPECT_FALSE(none.contains("loginWindowMs"));
    EXPECT_FALSE(none.contains("picturesMs"));
    EXPECT_EQ(none["loginWindowMsLines"], 0);
}

// The mean difference the comparisons rest on: either way round, over whole lines of full-scale differences
// (no narrow sum wraps), and infinity once the sum passes what the bound allows, also within the first line.
struct MeanDifferenceCase {
    const char* name;
    std::vector<uint8_t> a;
    std::vector<uint8_t> b;
    size_t lineBytes;
    double above;
    double mean;
};

class AppRoadPixels : public ::testing::TestWithParam<MeanDifferenceCase> {};

TEST_P(AppRoadPixels, TheMeanDifferenceIsCountedUntilItPassesTheBound)
{
    const MeanDifferenceCase& c = GetParam();
    ASSERT_EQ(c.a.size(), c.b.size());
    EXPECT_EQ(roadMeanDifference(c.a.data(), c.b.data(), c.a.size(), c.lineBytes, c.above), c.mean);
}

constexpr double kNoBound = std::numeric_limits<double>::infinity();
constexpr size_t kWideLine = 1920 * 3;

INSTANTIATE_TEST_SUITE_P(
    Cases, AppRoadPixels,
    ::testing::Values(MeanDifferenceCase{"Equal", {7, 8, 9, 250}, {7, 8, 9, 250}, 2, kNoBound, 0.0},
                      MeanDifferenceCase{"EitherWayRound", {10, 200, 0, 5}, {20, 100, 0, 1}, 2, kNoBound, 28.5},
                      MeanDifferenceCase{"FullScaleLines", std::vector<uint8_t>(2 * kWideLine, 255),
                                         std::vector<uint8_t>(2 * kWideLine, 0), kWideLine, kNoBound, 255.0},
                      MeanDifferenceCase{"SumAtTheBoundCounts", {40, 0, 0, 0}, {0, 0, 0, 0}, 2, 10.0, 10.0},
                      MeanDifferenceCase{
                          "PastTheBoundInTheFirstLine", {255, 255, 0, 0}, {0, 0, 0, 0}, 2, 10.0, kNoBound},
                      MeanDifferenceCase{"PastTheBoundInTheLastLine", {0, 0, 0, 60}, {0, 0, 0, 0}, 2, 10.0, kNoBound},
                      MeanDifferenceCase{"LineLongerThanThePicture", {1, 2, 3}, {4, 5, 6}, 100, kNoBound, 3.0},
                      MeanDifferenceCase{"Empty", {}, {}, 3, kNoBound, kNoBound}),
    [](const ::testing::TestParamInfo<MeanDifferenceCase>& info) { return std::string(info.param.name); });

// A textured grey picture (no two places alike), and the same picture with its content moved by (dx, dy):
// what comes in at the edge is new texture.
std::vector<int> roadTexture(int width, int height, int dx, int dy)
{
    std::vector<int> levels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int u = x - dx;
            const int v = y - dy;
            levels.push_back(((u * 37 + v * 91 + u * v * 13) % 251 + 251) % 251);
        }
    }
    return levels;
}

struct BestShiftCase {
    const char* name;
    int dx;
    int dy;
};

class AppRoadPixelShifts : public ::testing::TestWithParam<BestShiftCase> {};

TEST_P(AppRoadPixelShifts, TheContentsMoveIsFoundExactly)
{
    const BestShiftCase& c = GetParam();
    constexpr int kWidth = 64;
    constexpr int kHeight = 40;
    const std::vector<int> before = roadTexture(kWidth, kHeight, 0, 0);
    const std::vector<int> after = roadTexture(kWidth, kHeight, c.dx, c.dy);
    int dx = 99;
    int dy = 99;
    EXPECT_EQ(roadBestShift(before.data(), after.data(), kWidth, kHeight, kWidth / 4, kHeight / 4, dx, dy), 0.0);
    EXPECT_EQ(dx, c.dx);
    EXPECT_EQ(dy, c.dy);
}

INSTANTIATE_TEST_SUITE_P(Moves, AppRoadPixelShifts,
                         ::testing::Values(BestShiftCase{"Still", 0, 0}, BestShiftCase{"Left", -6, 0},
                                           BestShiftCase{"RightAndDown", 5, 3}, BestShiftCase{"UpToTheRange", -16, -10},
                                           BestShiftCase{"OddSteps", 1, -1}),
                         [](const ::testing::TestParamInfo<BestShiftCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AppRoadPixelShifts, BeyondTheRangeNoShiftMatches)
{
    const std::vector<int> before = roadTexture(64, 40, 0, 0);
    const std::vector<int> after = roadTexture(64, 40, 30, 0);
    int dx = 0;
    int dy = 0;
    EXPECT_GT(roadBestShift(before.data(), after.data(), 64, 40, 16, 10, dx, dy), 8.0);
}

}  // namespace
