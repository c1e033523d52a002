// A camera the client reaches by RTSP itself, in the demonstration as a user starts it: `run-client.sh --demo
// --rtsp-camera` on a display with a window manager (openbox) puts the site's recording server at a far address
// behind a veth pair (its ports forwarded from 192.168.77.2 to the site), beside a multicast camera of its own
// host there (GStreamer's RTSP server, its ball on black), and the site makes camera 4 of "Demo 2x2" that
// camera. The client, on another host than the recording server, negotiates the camera's group over RTSP and
// receives it itself: panel 4 shows the ball moving while the camera saw the client's SETUP and PLAY and the
// recording server sent no picture of camera 4, also after a logout and a login again; when the camera stops,
// the panel says in words that its video is lost, and the other panels stay live. Screens:
// <build>/screenshots/app/rtsp_camera-<step>.png.
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/operator_timeline_road.h"
#include "tests/app_road/road_test.h"
#include "tests/app_road/road_window_manager.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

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

// The descendant whose command line holds the text; 0 when none does.
pid_t rtspDescendantRunning(pid_t root, const std::string& text)
{
    for (pid_t pid : roadDescendants(root)) {
        if (vexor::test::readFile("/proc/" + std::to_string(pid) + "/cmdline").find(text) != std::string::npos) {
            return pid;
        }
    }
    return 0;
}

// Waits until the process has ended, woken by the kernel (its process file descriptor turns readable).
bool rtspWaitForEnd(pid_t pid, std::chrono::milliseconds timeout)
{
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        return errno == ESRCH;
    }
    pollfd wait{fd, POLLIN, 0};
    const bool ended = ::poll(&wait, 1, static_cast<int>(timeout.count())) > 0;
    ::close(fd);
    return ended;
}

// The text between the two parts of the script's output; "" when it printed none.
std::string rtspPrinted(const std::string& output, const std::string& before, const std::string& after)
{
    const size_t begin = output.find(before);
    const size_t end = begin == std::string::npos ? begin : output.find(after, begin + before.size());
    return end == std::string::npos ? std::string() : output.substr(begin + before.size(), end - begin - before.size());
}

// The ball moving in panel 4: a grab that shows it, then one on which it has moved, the site's cameras live on
// both; null when that did not come in time. `moved` gets the last ball and `first` the one before.
QImage rtspWaitForMovingBall(Road& road, const std::string& step, const std::vector<RoadPanel>& siteCameras,
                             const RoadPanel& rtsp, std::optional<RtspBall>& first, RtspBall& moved)
{
    first.reset();
    return road.waitForScreen(
        step,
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
}

// The road: the demonstration started by the script, the login as "demo", the ball, a logout and a login
// again, the ball once more, the camera stopped.
nlohmann::json rtspCameraRoad()
{
    const RoadScreen screen{kRoadWideWidth, kRoadWideHeight, 1.0};
    Road::Options options;
    options.name = "rtsp_camera";
    options.screen = screen;
    options.accessible = true;
    options.demoScriptOptions = {"--rtsp-camera"};
    Road road(options);
    if (!road.ok()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    const RoadWindowManager manager(road);
    if (!manager.ok()) {
        return road.failure("window manager", manager.why());
    }
    if (road.startClient(300s).empty()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    nlohmann::json report = nlohmann::json::object();
    const std::string output = road.client()->output();
    report["cameraReady"] = output.find("== The RTSP camera is ready: 192.168.77.2") != std::string::npos;
    const std::string cameraLog = rtspPrinted(output, "(the camera's requests: ", ")");
    if (cameraLog.empty() || road.siteFolder().empty()) {
        return road.failure("printed", "the script printed no camera log or site folder: " + output);
    }
    if (!road.logIn("demo", "demo", 90s)) {
        return road.failure(road.stoppedAt(), road.why());
    }
    const std::vector<RoadPanel> panels = roadPanels(screen);
    const std::vector<RoadPanel> siteCameras(panels.begin(), panels.begin() + kRtspPanel);
    const RoadPanel& rtsp = panels[kRtspPanel];
    std::optional<RtspBall> first;
    RtspBall moved;
    const auto started = OperatorClock::now();
    if (rtspWaitForMovingBall(road, "moving", siteCameras, rtsp, first, moved).isNull()) {
        return road.failure("moving", "panel 4 did not show the camera's ball moving within 120 s of the login");
    }
    report["movingSeconds"] = operatorSeconds(started);
    report["ballWhite"] = moved.white;
    report["ballSamples"] = moved.samples;
    report["ballMove"] = std::hypot(moved.x - first->x, moved.y - first->y);
    // Who sent the pictures: the recording server none of camera 4, camera 1's all along.
    report["sentCamera4"] = road.siteControl("sent 4");
    report["sentCamera1"] = road.siteControl("sent 1");
    // What the client asked of the camera so far.
    const std::string asked = vexor::test::readFile(cameraLog);
    report["cameraSetups"] = rtspCount(asked, "REQUEST SETUP");
    report["cameraPlays"] = rtspCount(asked, "REQUEST PLAY");
    report["cameraMulticastSetups"] = rtspCount(asked, "TRANSPORT RTP/AVP;multicast");
    report["cameraDigestSetups"] = rtspCount(asked, "AUTH SETUP Digest");

    // A logout ends the camera's session; the next login sets it up again.
    const std::string loggedOut = adminRoadLogOut(road);
    if (!loggedOut.empty()) {
        return road.failure("logout", loggedOut);
    }
    if (!road.logIn("demo", "demo", 90s)) {
        return road.failure(road.stoppedAt(), road.why());
    }
    const auto again = OperatorClock::now();
    if (rtspWaitForMovingBall(road, "moving-again", siteCameras, rtsp, first, moved).isNull()) {
        return road.failure("moving again", "panel 4 did not show the ball moving within 120 s of the second login");
    }
    report["movingAgainSeconds"] = operatorSeconds(again);
    const std::string askedAgain = vexor::test::readFile(cameraLog);
    report["cameraTeardowns"] = rtspCount(askedAgain, "REQUEST TEARDOWN");
    report["cameraPlaysAgain"] = rtspCount(askedAgain, "REQUEST PLAY");
    report["sentCamera4Again"] = road.siteControl("sent 4");

    // The camera unplugged: its program ended as a user ends it, and its sessions with it.
    const pid_t camera = rtspDescendantRunning(road.client()->pid(), "rtsp_gst_camera.py");
    if (camera <= 0 || ::kill(camera, SIGTERM) != 0 || !rtspWaitForEnd(camera, 30s)) {
        return road.failure("stop", "the camera's program was not found below the script or did not end");
    }
    const auto stopped = OperatorClock::now();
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
    report["sentCamera4After"] = road.siteControl("sent 4");
    operatorNoteErrors(road, true, report);
    // The script ended as a user ends it: the client, the site and the camera's host go with it.
    const std::vector<pid_t> below = roadDescendants(road.client()->pid());
    report["scriptEnded"] = road.stopClient();
    report["left"] = static_cast<int>(
        std::count_if(below.begin(), below.end(), [](pid_t pid) { return !rtspWaitForEnd(pid, 30s); }));
    report["stoppedAt"] = "";
    return report;
}

class AppRoadRtspCamera_peer_netns_slow : public AccessibleRoadTest<> {
protected:
    void SetUp() override
    {
        AccessibleRoadTest<>::SetUp();
        if (!IsSkipped()) {
            for (const char* program : {"ip", "nsenter", "unshare", "setpriv", "/usr/bin/openbox", "bash"}) {
                VEXOR_REQUIRE_PROGRAM(found, program);
            }
        }
    }
};

TEST_F(AppRoadRtspCamera_peer_netns_slow, TheDemonstrationsFarMulticastCameraIsReceivedByTheClientItself)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(rtspCameraRoad);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "rtsp_camera: moving " << report["movingSeconds"] << " s after the login (ball of "
              << report["ballWhite"] << "/" << report["ballSamples"] << " samples, moved " << report["ballMove"]
              << " px), again " << report["movingAgainSeconds"] << " s after the second login, status "
              << report["lostSeconds"] << " s after the camera's stop: " << report["statusWords"] << "; ERROR lines "
              << report["errors"].size() << "\n";
    EXPECT_TRUE(report["cameraReady"].get<bool>());
    // The client's own session: it set the camera's stream up as a multicast one, with Digest, and played it.
    EXPECT_GE(report["cameraSetups"].get<int>(), 1);
    EXPECT_GE(report["cameraMulticastSetups"].get<int>(), 1);
    EXPECT_GE(report["cameraDigestSetups"].get<int>(), 1);
    EXPECT_GE(report["cameraPlays"].get<int>(), 1);
    // The logout ended that session, and the second login played the camera again.
    EXPECT_GE(report["cameraTeardowns"].get<int>(), 1);
    EXPECT_GT(report["cameraPlaysAgain"].get<int>(), report["cameraPlays"].get<int>());
    // The recording server sent camera 1's pictures and none of camera 4, in both sessions and once its camera
    // was lost.
    EXPECT_EQ(report["sentCamera4"].get<std::string>(), "OK 0");
    EXPECT_EQ(report["sentCamera4Again"].get<std::string>(), "OK 0");
    EXPECT_EQ(report["sentCamera4After"].get<std::string>(), "OK 0");
    EXPECT_NE(report["sentCamera1"].get<std::string>(), "OK 0");
    EXPECT_EQ(report["sentCamera1"].get<std::string>().rfind("OK ", 0), 0u);
    const std::string words = report["statusWords"].get<std::string>();
    EXPECT_NE(words.find("lost"), std::string::npos) << words;
    EXPECT_NE(words.find("Demo camera 4"), std::string::npos) << words;
    EXPECT_TRUE(operatorErrorsSaid(report)) << report["errors"].dump(1);
    EXPECT_TRUE(report["scriptEnded"].get<bool>());
    EXPECT_EQ(report["left"].get<int>(), 0) << "processes of the demonstration outlived the script";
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
