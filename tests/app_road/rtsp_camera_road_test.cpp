// A camera the client reaches by RTSP itself, through the built client against the demonstration site: the
// site's recording server sits at a far address behind a veth pair (its ports forwarded from 192.168.77.2 to
// the site), beside a multicast camera of its own host there (GStreamer's RTSP server, its ball on black), and
// the site makes camera 4 of "Demo 2x2" that camera. A client on another host than the recording server
// negotiates the camera's group over RTSP and receives it itself: panel 4 shows the ball moving while the
// camera saw the client's SETUP and PLAY and the recording server sent no picture of camera 4; when the camera
// stops, the panel says in words that its video is lost, and the other panels stay live. Screens:
// <build>/screenshots/app/rtsp_camera-<step>.png.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/operator_timeline_road.h"
#include "tests/app_road/road_test.h"
#include "tests/peers/rtsp_gst_camera_peer.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kRtspCameraUser[] = "gate";
constexpr char kRtspCameraPassword[] = "gate-Pw-4r";
constexpr char kRtspCameraUrl[] = "rtsp://gate:gate-Pw-4r@192.168.77.2:8554/stream1";
// The far address the server list names for the recording server.
constexpr char kRtspRecorderAddress[] = "192.168.77.2";
// The recording server's ports a client dials at its address with the default ports: the logins' HTTPS, the
// bypass ports of the logins and their notifications, the command and the stream port.
const std::vector<uint16_t> kRtspRecorderPorts{443, 10000, 10001, 51410, 51411};
constexpr size_t kRtspPanel = 3;  // panel 4 of "Demo 2x2"

// The ball of the camera's test picture where a panel shows it: the white samples (every second pixel of every
// second row) of the part and their centre.
struct RtspBall {
    int samples = 0;  // of the part
    int white = 0;
    int dark = 0;  // near black: the camera's background
    double x = 0;
    double y = 0;
};

RtspBall rtspBallOf(const QImage& screen, const LayoutRect& part)
{
    RtspBall ball;
    for (int y = part.top; y < part.bottom && y < screen.height(); y += 2) {
        for (int x = part.left; x < part.right && x < screen.width(); x += 2) {
            ++ball.samples;
            const QColor c = screen.pixelColor(x, y);
            // White, not the status text's yellow nor a grey.
            if (std::min({c.red(), c.green(), c.blue()}) > 180) {
                ++ball.white;
                ball.x += x;
                ball.y += y;
            } else if (std::max({c.red(), c.green(), c.blue()}) < 64) {
                ++ball.dark;
            }
        }
    }
    if (ball.white > 0) {
        ball.x /= ball.white;
        ball.y /= ball.white;
    }
    return ball;
}

// The part shows the ball: some white on a picture dark all around it (not black, not a white or grey screen,
// and not the site's own pictures, whose clock cells are white too but whose bars are bright).
bool rtspShowsBall(const RtspBall& ball)
{
    return ball.samples > 0 && ball.white >= 40 && ball.white * 6 < ball.samples && ball.dark * 10 >= ball.samples * 7;
}

// The ball moved between two grabs: both show it, its centre some pixels apart.
bool rtspBallMoved(const RtspBall& before, const RtspBall& after)
{
    return rtspShowsBall(before) && rtspShowsBall(after) && std::hypot(after.x - before.x, after.y - before.y) >= 3.0;
}

// A status text over the panel's picture in place of the ball: a few pixels of the text's yellow in its middle
// rows, no ball.
bool rtspShowsStatus(const QImage& screen, const RoadPanel& panel)
{
    if (rtspShowsBall(rtspBallOf(screen, panel.video))) {
        return false;
    }
    const LayoutRect& v = panel.video;
    const int middle = (v.top + v.bottom) / 2;
    const LayoutRect band{v.left, middle - v.height() / 6, v.right, middle + v.height() / 6};
    const int yellow = operatorPixelsNear(screen, band, QColor(255, 255, 0), 30);
    return yellow > 20 && yellow < band.width() * band.height() / 4;
}

int rtspCount(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The road's steps from the login on, on the near side of the pair.
nlohmann::json rtspCameraRoad(vexor::test::FarCamera& camera)
{
    const RoadScreen screen{kRoadWideWidth, kRoadWideHeight, 1.0};
    Road::Options options{
        "rtsp_camera",
        screen,
        {"--default-ports", "--recorder-address", kRtspRecorderAddress, "--rtsp-camera", kRtspCameraUrl},
        {},
        {},
        true};
    Road road(options);
    if (!road.ok()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    if (road.startClient().empty() || !road.logIn("demo", "demo", 90s)) {
        return road.failure(road.stoppedAt(), road.why());
    }
    const std::vector<RoadPanel> panels = roadPanels(screen);
    const std::vector<RoadPanel> siteCameras(panels.begin(), panels.begin() + kRtspPanel);
    const RoadPanel& rtsp = panels[kRtspPanel];
    nlohmann::json report = nlohmann::json::object();
    // The ball moving: a grab that shows it, then one on which it has moved, the site's cameras live on both.
    std::optional<RtspBall> first;
    RtspBall moved;
    const auto started = OperatorClock::now();
    const QImage shown = road.waitForScreen(
        "moving",
        [&](const QImage& grab) {
            const RtspBall ball = rtspBallOf(grab, rtsp.video);
            if (!rtspShowsBall(ball) || !operatorAllLive(grab, siteCameras)) {
                first.reset();
                return false;
            }
            if (!first) {
                first = ball;
                return false;
            }
            moved = ball;
            return rtspBallMoved(*first, ball);
        },
        120s);
    if (shown.isNull()) {
        return road.failure("moving", "panel 4 did not show the camera's ball moving within 120 s of the login");
    }
    report["movingSeconds"] = operatorSeconds(started);
    report["ballWhite"] = moved.white;
    report["ballSamples"] = moved.samples;
    report["ballMove"] = std::hypot(moved.x - first->x, moved.y - first->y);
    // Who sent the pictures: the recording server none of camera 4, camera 1's all along.
    report["sentCamera4"] = road.site().control("sent 4");
    report["sentCamera1"] = road.site().control("sent 1");

    const auto stopped = OperatorClock::now();
    const std::string said = camera.stop(30s);
    if (said.empty()) {
        return road.failure("stop", "the camera's side did not stop it within 30 s");
    }
    report["cameraSetups"] = rtspCount(said, "REQUEST SETUP");
    report["cameraPlays"] = rtspCount(said, "REQUEST PLAY");
    report["cameraMulticastSetups"] = rtspCount(said, "TRANSPORT RTP/AVP;multicast");
    report["cameraDigestSetups"] = rtspCount(said, "AUTH SETUP Digest");
    const QImage lost = road.waitForScreen(
        "lost", [&](const QImage& grab) { return rtspShowsStatus(grab, rtsp) && operatorAllLive(grab, siteCameras); },
        60s);
    if (lost.isNull()) {
        return road.failure("lost", "panel 4 did not show a status within 60 s of the camera's stop");
    }
    report["lostSeconds"] = operatorSeconds(stopped);
    // The words of the panel's status, read as a screen reader reads them: a shown text inside panel 4.
    const std::optional<RoadNode> words = roadWaitForNode(
        road,
        [&](const RoadNode& node) {
            const LayoutRect& r = node.rect;
            const bool inside = r.left >= rtsp.panel.left && r.right <= rtsp.panel.right && r.top >= rtsp.panel.top &&
                                r.bottom <= rtsp.panel.bottom;
            return node.has("showing") && inside && !(node.name + node.text).empty() &&
                   (node.name + node.text).find("Demo camera 4") != std::string::npos;
        },
        30s);
    report["statusWords"] = words ? words->name + " " + words->text : std::string();
    report["sentCamera4After"] = road.site().control("sent 4");
    operatorNoteErrors(road, true, report);
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class AppRoadRtspCamera_peer_netns_slow : public AccessibleRoadTest<> {};

TEST_F(AppRoadRtspCamera_peer_netns_slow, AFarMulticastCameraIsReceivedByTheClientItselfAndItsLossIsSaid)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    vexor::test::FarCameraSetup setup;
    setup.cameraArguments = {"--user", kRtspCameraUser, "--password", kRtspCameraPassword, "--size", "640x360"};
    setup.forwardedPorts = kRtspRecorderPorts;
    setup.forwardTo = "127.0.0.2";
    setup.awaitTeardown = false;
    const vexor::test::NamespaceRun run = vexor::test::runWithFarMulticastCamera(
        ip, setup, [](vexor::test::FarCamera& camera) { return rtspCameraRoad(camera).dump(); }, 600s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const size_t bar = run.text.rfind('|');
    ASSERT_NE(bar, std::string::npos) << run.text;
    EXPECT_EQ(run.text.substr(bar + 1), "ok");
    const nlohmann::json report = operatorReportOf(vexor::test::NamespaceRun{true, false, run.text.substr(0, bar)});
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "rtsp_camera: moving " << report["movingSeconds"] << " s after the login (ball of "
              << report["ballWhite"] << "/" << report["ballSamples"] << " samples, moved " << report["ballMove"]
              << " px), status " << report["lostSeconds"] << " s after the camera's stop: " << report["statusWords"]
              << "; ERROR lines " << report["errors"].size() << "\n";
    // The client's own session: it set the camera's stream up as a multicast one, with Digest, and played it.
    EXPECT_GE(report["cameraSetups"].get<int>(), 1);
    EXPECT_GE(report["cameraMulticastSetups"].get<int>(), 1);
    EXPECT_GE(report["cameraDigestSetups"].get<int>(), 1);
    EXPECT_GE(report["cameraPlays"].get<int>(), 1);
    // The recording server sent camera 1's pictures and none of camera 4, also once its camera was lost.
    EXPECT_EQ(report["sentCamera4"].get<std::string>(), "OK 0");
    EXPECT_EQ(report["sentCamera4After"].get<std::string>(), "OK 0");
    EXPECT_NE(report["sentCamera1"].get<std::string>(), "OK 0");
    EXPECT_EQ(report["sentCamera1"].get<std::string>().rfind("OK ", 0), 0u);
    const std::string words = report["statusWords"].get<std::string>();
    EXPECT_NE(words.find("lost"), std::string::npos) << words;
    EXPECT_NE(words.find("Demo camera 4"), std::string::npos) << words;
    EXPECT_TRUE(operatorErrorsSaid(report)) << report["errors"].dump(1);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

// ---- The road's own measures

// The ball is told by its white on the dark picture, and its move by its centre: a disc at two places moved,
// at one place not; a black panel, a white one and the status text's yellow show no ball.
TEST(RtspRoadMeasures, TheBallIsItsWhiteOnTheDarkPictureAndItsMoveItsCentre)
{
    const LayoutRect part{100, 100, 500, 325};
    const auto screenWith = [&](const QColor& ground, int discX, const QColor& disc, bool bars = false) {
        QImage screen(640, 400, QImage::Format_RGB888);
        screen.fill(ground);
        // The site's pictures: bright bars under a band of white and black clock cells.
        for (int y = 0; bars && y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                const bool band = y < 130;
                screen.setPixelColor(x, y,
                                     band ? ((x + discX) / 20 % 2 == 0 ? Qt::white : Qt::black)
                                          : QColor::fromHsv((x / 80) * 45, 255, 230));
            }
        }
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                if (std::hypot(x - discX, y - 200) < 25) {
                    screen.setPixelColor(x, y, disc);
                }
            }
        }
        return screen;
    };
    const RtspBall at200 = rtspBallOf(screenWith(Qt::black, 200, Qt::white), part);
    const RtspBall at204 = rtspBallOf(screenWith(Qt::black, 204, Qt::white), part);
    const RtspBall at300 = rtspBallOf(screenWith(Qt::black, 300, Qt::white), part);
    EXPECT_TRUE(rtspShowsBall(at200));
    EXPECT_NEAR(at200.x, 200, 1.5);
    EXPECT_NEAR(at200.y, 200, 1.5);
    EXPECT_TRUE(rtspBallMoved(at200, at204));
    EXPECT_TRUE(rtspBallMoved(at200, at300));
    EXPECT_FALSE(rtspBallMoved(at200, rtspBallOf(screenWith(Qt::black, 200, Qt::white), part)));
    EXPECT_FALSE(rtspShowsBall(rtspBallOf(screenWith(Qt::black, -100, Qt::white), part))) << "black";
    EXPECT_FALSE(rtspShowsBall(rtspBallOf(screenWith(Qt::white, -100, Qt::white), part))) << "white";
    EXPECT_FALSE(rtspShowsBall(rtspBallOf(screenWith(Qt::black, 200, QColor(255, 255, 0)), part))) << "yellow";
    EXPECT_FALSE(rtspShowsBall(rtspBallOf(screenWith(QColor(200, 200, 200), 200, Qt::white), part))) << "grey";
    EXPECT_FALSE(rtspBallMoved(at200, rtspBallOf(screenWith(Qt::black, -100, Qt::white), part))) << "gone";
    const RtspBall cells = rtspBallOf(screenWith(Qt::black, 0, Qt::black, true), part);
    EXPECT_GT(cells.white, 40) << "the clock's white cells";
    EXPECT_FALSE(rtspShowsBall(cells)) << "the site's picture";
    EXPECT_FALSE(rtspBallMoved(cells, rtspBallOf(screenWith(Qt::black, 30, Qt::black, true), part)));
}

}  // namespace
