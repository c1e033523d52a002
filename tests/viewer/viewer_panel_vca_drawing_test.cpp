// The analytics panel with its own analytics drawing, end to end: the recording-server stand-in streams an
// ffmpeg clip of a still picture to a camera that the panel shows; the panel's controller holds the golden
// "zone" rule set (two zones, an ignore line, the perspective and the maximum box). The window's pixels inside
// the selected zone are ffmpeg's bilinear decode of the frame blended by the transparency rule (the zone's
// yellow at 75, then the unselected box's blue at 93), an outline pixel is the zone's outline under the box;
// a drag of the zone's corner with the mouse reaches the controller as setObjectPoints("zone", 0, ...) in
// model units. Runs on Xvfb (and offscreen) at ratio 1 and 2 through test entries of its own.
#include "client/viewer/panels/viewer_panel_vca.h"

#include "client/widgets/drawing/ctrl_bitmap_pelmar_vca.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/strings/state_names.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/status/status_list.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/model/vca_golden_models.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"
#include "tests/widgets/drawing_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
namespace status = vms_common::kova_core_client::status;

constexpr uint64_t kVcaDrawingServer = 14;
constexpr int32_t kVcaDrawingCamera = 2;
constexpr int kVcaDrawingFrames = 25;

// The UI thread's side of invokeInMainThread: keys queued by engine threads, run by the test's loop.
class VcaDrawingUiCalls : public MessagePoster {
public:
    VcaDrawingUiCalls()
    {
        setMessagePoster(this);
        vms_common::kova_core::initPendingCalls();
    }
    ~VcaDrawingUiCalls() override
    {
        vms_common::kova_core::shutdownPendingCalls();
        setMessagePoster(nullptr);
    }
    bool postMessage(int code, uint64_t first, uint64_t, bool) override
    {
        if (code == vms_common::kova_core::kMainThreadCallMessage) {
            std::lock_guard<std::mutex> lock(mutex_);
            keys_.push_back(first);
        }
        return true;
    }
    bool postObject(int, const std::shared_ptr<void>&, bool) override { return true; }
    void runQueued()
    {
        std::deque<uint64_t> keys;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            keys.swap(keys_);
        }
        for (uint64_t key : keys) {
            vms_common::kova_core::runPendingCall(key);
        }
    }

private:
    std::mutex mutex_;
    std::deque<uint64_t> keys_;
};

std::vector<uint8_t> vcaDrawingPicture(const vms_common::graphics::TVideoDataStream& frame, int index)
{
    vms_common::network::TNVPacket packet(0x400D012D);
    RecordingServerLink::addInt(packet, 0x110003, kVcaDrawingCamera);
    packet.addField(0x40010046, frame.rawData(), static_cast<int32_t>(frame.rawSize()), 2);
    RecordingServerLink::addDouble(packet, 0x400D0001, 46000.5 + index / 86400.0 / 25.0);
    return NvRecordingServer::packetBytes(packet);
}

double vcaDrawingSegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

class VcaPanelDrawing_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        ffmpeg = vexor::test::findProgram("ffmpeg");
        ASSERT_FALSE(ffmpeg.empty());
        // A still picture: every frame shows the same, so the frame on screen need not be known.
        clip = vexor::test::media::ffmpegFile(ffmpeg, "vca_drawing_320x240.h264",
                                              {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=1", "-vf", "fps=25",
                                               "-frames:v", std::to_string(kVcaDrawingFrames), "-c:v", "libx264", "-g",
                                               "25", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
        ASSERT_FALSE(clip.empty());
        frames = vexor::test::media::splitH264(vexor::test::readFile(clip));
        ASSERT_EQ(frames.size(), static_cast<size_t>(kVcaDrawingFrames));

        status::StatusList::get(status::kServerConnectionStatusType)
            .set(std::to_string(kVcaDrawingServer), kova::kServerOk, 15);
        server = std::make_unique<NvRecordingServer>(vexor::test::linkServerOptions());
        link = std::make_unique<RecordingServerLink>(*server);
        link->state.uniqueId = std::to_string(kVcaDrawingServer);
        link->state.cameras = {{kVcaDrawingCamera, "Gate camera", "10.0.0.2", false}};
        link->answerStartupRequests();
        servers = std::make_unique<vms_common::kova_core_client::TKovaServerList>(
            std::make_unique<vms_common::kova_core_client::ClientServerMessageHandler>());
        std::unique_ptr<vms_common::kova_core_client::TKovaServer> owned = vexor::test::makeLinkSession(*server);
        session = owned.get();
        servers->AddServer(owned.release());
        ASSERT_TRUE(vexor::test::loginLinkSession(*session));
        for (unsigned request : {vms_common::kova_core_client::KovaServerCommands::StartupServerSettings,
                                 vms_common::kova_core_client::KovaServerCommands::StartupDeviceList}) {
            session->Commands().SendStartupRequest(request);
        }
        requests = std::make_unique<vms_common::kova_core_client::RemoteServersRequestService>(*servers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests->hasDevice(kVcaDrawingServer, kVcaDrawingCamera); }, 10000));
        engine = std::make_unique<vms_common::kova_core_client::ClientEngine>(3);
        service = std::make_shared<vms_common::kova_core_client::ClientMediaService>(*engine, 0, *requests);

        owner.setRuleSet(vexor::test::vca::goldenZoneRuleSet());
        owner.current().setSelection(0, "zone");
        window.resize(640, 480);
        panel = new TfoViewerPanelVca(&window, service);
        panel->setGeometry(0, 0, 640, 480);
        panel->setVcaObjects(&owner);
        panel->setDeviceId(kVcaDrawingServer, kVcaDrawingCamera);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(panel->viewer());
        // The camera's state as the recording server reports it: normal (else the panel shows its state text).
        status::StatusList::get(status::kDeviceStatusType)
            .set(panel->viewer()->cameraUid(), kova::kCameraNormal, status::kDeviceStatusType);
    }

    void TearDown() override
    {
        delete panel;
        panel = nullptr;
        service.reset();
        engine.reset();
        requests.reset();
        if (servers) {
            servers->StopAll();
        }
        servers.reset();
    }

    // Pushes the clip's pictures until the drawing has its size and a few pictures were painted with it.
    void streamUntilDrawn()
    {
        VideoWidget* video = panel->videoWidget();
        int pushed = 0;
        auto pushOne = [&] {
            server->push(NvRecordingServer::Channel::Stream,
                         vcaDrawingPicture(*frames[static_cast<size_t>(pushed % kVcaDrawingFrames)], pushed));
            ++pushed;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (panel->drawingSize().isEmpty() && std::chrono::steady_clock::now() < deadline) {
            const int painted = video->framePaintCount();
            pushOne();
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    calls.runQueued();
                    return video->framePaintCount() > painted;
                },
                2000));
            calls.runQueued();
        }
        ASSERT_FALSE(panel->drawingSize().isEmpty());
        // Pictures drawn with the sized drawing: each waits for its paint (a dropped picture is made up by the next).
        for (int i = 0; i < 6; ++i) {
            const int painted = video->framePaintCount();
            pushOne();
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    calls.runQueued();
                    return video->framePaintCount() > painted;
                },
                5000));
        }
        calls.runQueued();
    }

    VcaDrawingUiCalls calls;
    std::string ffmpeg;
    std::string clip;
    vexor::test::media::Frames frames;
    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<RecordingServerLink> link;
    std::unique_ptr<vms_common::kova_core_client::TKovaServerList> servers;
    vms_common::kova_core_client::TKovaServer* session = nullptr;  // Owned by the list.
    std::unique_ptr<vms_common::kova_core_client::RemoteServersRequestService> requests;
    std::unique_ptr<vms_common::kova_core_client::ClientEngine> engine;
    std::shared_ptr<vms_common::kova_core_client::ClientMediaService> service;
    // Outlives the panel, as the panel asks of its controller.
    drawing_test::RecordingVcaOwner owner;
    QWidget window;
    TfoViewerPanelVca* panel = nullptr;  // Owned by the window until TearDown.
};

TEST_F(VcaPanelDrawing_peer, TheZoneRuleSetIsDrawnOverTheLivePictureAndDraggedWithTheMouse)
{
    ASSERT_NE(dynamic_cast<CtrlBitmapPelmarVca*>(panel->drawing().get()), nullptr);
    streamUntilDrawn();
    if (HasFatalFailure()) {
        return;
    }
    const QSize size = panel->drawingSize();
    const QPoint origin = panel->drawingOrigin();
    const double ratio = panel->videoWidget()->devicePixelRatioF();
    const int w = size.width();
    const int h = size.height();
    // A 4:3 clip in the panel's nearly 4:3 video area (inside the panel's frame) fills its height.
    EXPECT_EQ(h, panel->outputHeight());
    EXPECT_NEAR(w, panel->outputWidth(), 2);

    const QImage shown = widgets_test::grabWindowPixels(*panel->videoWidget());
    widgets_test::saveScreenshot(
        shown, "vca_panel_zone_" + QGuiApplication::platformName().toStdString() + "_x" + std::to_string(qRound(ratio)),
        "drawing");

    // ffmpeg's decode of the last frame, scaled bilinear to the picture.
    vexor::test::TempDir folder;
    const std::string scaledFile = folder.file("scaled.bgr");
    ASSERT_EQ(vexor::test::media::runProgram(
                  ffmpeg, {"-v", "error", "-i", clip, "-vf",
                           "select=eq(n\\," + std::to_string(kVcaDrawingFrames - 1) + "),scale=" + std::to_string(w) +
                               ":" + std::to_string(h) + ":flags=bilinear",
                           "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", scaledFile}),
              0);
    const std::string expected = vexor::test::readFile(scaledFile);
    ASSERT_EQ(expected.size(), static_cast<size_t>(w) * h * 3);

    // Zone 1 (selected) spans 0.4 to 0.7 of the width and 0.3 to 0.6 of the height, under the maximum box (0.1 to
    // 0.9, 0.2 to 0.95, unselected). Left out: its label and handle marks near the corners and edges, the ignore
    // line (0.2, 0.2)-(0.8, 0.8) and the perspective's guide from its far corner (0.7, 0.6) to the horizon's
    // crossing (0.5, 0).
    const std::array<int, 3> yellow{0, 255, 255};  // blue, green, red
    const std::array<int, 3> boxBlue{0xCC, 0x99, 0x00};
    auto blend = [](double colour, double picture, int transparency) {
        return colour + (picture - colour) * transparency / 100.0;
    };
    std::array<double, 3> sums{0, 0, 0};
    int counted = 0;
    const double margin = 8 * ratio;
    for (int y = int(0.3 * h + 40 * ratio); y < int(0.6 * h - 16 * ratio); y += 2) {
        for (int x = int(0.4 * w + 16 * ratio); x < int(0.7 * w - 16 * ratio); x += 2) {
            if (vcaDrawingSegmentDistance(x, y, 0.2 * w, 0.2 * h, 0.8 * w, 0.8 * h) < margin ||
                vcaDrawingSegmentDistance(x, y, 0.7 * w, 0.6 * h, 0.5 * w, 0) < margin) {
                continue;
            }
            const QRgb pixel = shown.pixel(origin.x() + x, origin.y() + y);
            const std::array<int, 3> got{qBlue(pixel), qGreen(pixel), qRed(pixel)};
            const size_t at = (static_cast<size_t>(y) * w + x) * 3;
            for (size_t c = 0; c < 3; ++c) {
                const double picture = static_cast<uint8_t>(expected[at + c]);
                const double inZone = blend(yellow[c], picture, 75);
                sums[c] += std::abs(got[c] - blend(boxBlue[c], inZone, 93));
            }
            ++counted;
        }
    }
    ASSERT_GT(counted, 500);
    for (double sum : sums) {
        EXPECT_LE(sum / counted, 3.0) << sums[0] / counted << " " << sums[1] / counted << " " << sums[2] / counted;
    }
    // The zone's top edge at 0.55 of the width: the outline in yellow (drawn opaque) under the box's blue at 93.
    const QRgb outline = shown.pixel(origin.x() + int(0.55 * w), origin.y() + qRound(0.3 * h));
    EXPECT_NEAR(qRed(outline), blend(0x00, 255, 93), 2);
    EXPECT_NEAR(qGreen(outline), blend(0x99, 255, 93), 2);
    EXPECT_NEAR(qBlue(outline), blend(0xCC, 0, 93), 2);

    // The zone's corner (0.7, 0.6) dragged by 20 x 10 widget points with the mouse.
    VideoWidget* video = panel->videoWidget();
    const QPoint corner((origin.x() + qRound(0.7 * w)) / ratio, (origin.y() + qRound(0.6 * h)) / ratio);
    QTest::mousePress(video, Qt::LeftButton, Qt::NoModifier, corner);
    for (int step = 1; step <= 4; ++step) {
        widgets_test::move(video, corner + QPoint(5 * step, 2 * step + step / 2), Qt::LeftButton);
    }
    QTest::mouseRelease(video, Qt::LeftButton, Qt::NoModifier, corner + QPoint(20, 10));
    ASSERT_FALSE(owner.calls.empty());
    const drawing_test::RecordingVcaOwner::Call& last = owner.calls.back();
    EXPECT_EQ(last.name, "setObjectPoints");
    EXPECT_EQ(last.kind, "zone");
    EXPECT_EQ(last.index, 0);
    // In model units: the corners that stayed went to pixels and back (rounded both ways); the dragged one
    // moved 20 x 10 points, 20 x 10 times the ratio in picture pixels.
    auto toPixel = [](int value, int side) { return static_cast<int>(std::floor(value * double(side) / 10000 + 0.5)); };
    auto toModel = [](int value, int side) { return static_cast<int>(std::floor(value * 10000.0 / side + 0.5)); };
    auto roundTrip = [&](int x, int y) {
        return vms_common::kova_core::VcaPoint{toModel(toPixel(x, w), w), toModel(toPixel(y, h), h)};
    };
    const vms_common::kova_core::VcaPoint dragged{toModel(toPixel(7000, w) + qRound(20 * ratio), w),
                                                  toModel(toPixel(6000, h) + qRound(10 * ratio), h)};
    ASSERT_EQ(last.points.size(), 4U);
    EXPECT_EQ(last.points[0], roundTrip(4000, 3000));
    EXPECT_EQ(last.points[1], roundTrip(7000, 3000));
    EXPECT_EQ(last.points[2], dragged);
    EXPECT_EQ(last.points[3], roundTrip(4000, 6000));
    EXPECT_NEAR(dragged.x, 7000 + 20 * 10000.0 / (w / ratio), 20);
    EXPECT_NEAR(dragged.y, 6000 + 10 * 10000.0 / (h / ratio), 20);
    EXPECT_EQ(owner.current().zones[0].points[2], dragged);
}

}  // namespace
