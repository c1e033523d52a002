// Live video from a recording server on screen, end to end: the stand-in recording server streams an
// H.264 clip made by ffmpeg; the media service starts the camera for a 640x360 video panel of a real
// window, asking for the panel's size in device pixels, the server receives the live list, and the window
// shows ffmpeg's own decode of the clip scaled bilinear to the panel (letterboxed for a 4:3 clip), 1:1 in
// device pixels. Runs offscreen and, through the xvfb test entry, on a real X server; the picture tests
// also with QT_SCALE_FACTOR=2 (test entries of their own), where the panel is 1280x720 device pixels.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/widgets/video/video_widget.h"
#include "common/base/scaling/layout_scaler.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::kova_core_client::ClientMediaService;
using vms_common::kova_core_client::TDeviceViewer;

constexpr uint64_t kRoadServerId = 12;
constexpr int32_t kRoadCamera = 1;
constexpr int kRoadFrames = 25;
// The panel's on-screen bar (the default style: at the bottom, 9 points, black at half opacity) with its
// separator, icons and text lies in the bottom rows; the picture is compared above them.
constexpr int kRoadBarRows = 40;

// When each frame reached the widget's output (engine threads).
struct RoadDrawTimes {
    std::atomic<int> count{0};
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> times;  // Guarded by mutex.

    void add()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            times.push_back(std::chrono::steady_clock::now());
        }
        ++count;
    }
};

// Counts the frames handed to the widget's output (engine threads) and passes them on as they came.
class RoadCountingOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    RoadCountingOutput(std::unique_ptr<vms_common::kova_core_types::IBitmapOutput> inner,
                       std::shared_ptr<RoadDrawTimes> drawn)
        : inner_(std::move(inner)), drawn_(std::move(drawn))
    {
    }
    void draw(const vms_common::graphics::RyxBitmap& frame) override
    {
        inner_->draw(frame);
        drawn_->add();
    }
    void handOver(vms_common::graphics::RyxBitmap& frame) override
    {
        inner_->handOver(frame);
        drawn_->add();
    }
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return inner_->handle(); }

private:
    std::unique_ptr<vms_common::kova_core_types::IBitmapOutput> inner_;
    std::shared_ptr<RoadDrawTimes> drawn_;
};

// A live picture message as the recording server sends it: the device, the whole encoded frame, its time.
std::vector<uint8_t> roadPicture(const vms_common::graphics::TVideoDataStream& frame, int index)
{
    vms_common::network::TNVPacket packet(0x400D012D);
    RecordingServerLink::addInt(packet, 0x110003, kRoadCamera);
    packet.addField(0x40010046, frame.rawData(), static_cast<int32_t>(frame.rawSize()), 2);
    RecordingServerLink::addDouble(packet, 0x400D0001, 46000.5 + index / 86400.0 / 25.0);
    return NvRecordingServer::packetBytes(packet);
}

// Mean absolute difference per channel between the image's area and a BGR24 picture of the area's size.
std::array<double, 3> roadMeanDifference(const QImage& image, QRect area, const std::string& bgr)
{
    std::array<double, 3> sums{0, 0, 0};
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QRgb shown = image.pixel(area.left() + x, area.top() + y);
            const size_t at = (static_cast<size_t>(y) * area.width() + x) * 3;
            sums[0] += std::abs(qBlue(shown) - static_cast<uint8_t>(bgr[at]));
            sums[1] += std::abs(qGreen(shown) - static_cast<uint8_t>(bgr[at + 1]));
            sums[2] += std::abs(qRed(shown) - static_cast<uint8_t>(bgr[at + 2]));
        }
    }
    const double count = static_cast<double>(area.width()) * area.height();
    return {sums[0] / count, sums[1] / count, sums[2] / count};
}

// The brightest channel value in the area.
int roadBrightest(const QImage& image, QRect area)
{
    int brightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            brightest = std::max({brightest, qRed(pixel), qGreen(pixel), qBlue(pixel)});
        }
    }
    return brightest;
}

// The screens' device-pixel ratio: 1, or 2 under QT_SCALE_FACTOR=2.
int roadScale()
{
    return qRound(qApp->devicePixelRatio());
}

class LiveRoad : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        server = std::make_unique<NvRecordingServer>(vexor::test::linkServerOptions());
        link = std::make_unique<RecordingServerLink>(*server);
        link->state.uniqueId = std::to_string(kRoadServerId);
        link->state.cameras = {{kRoadCamera, "Road camera", "10.0.0.1", false}};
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests->hasDevice(kRoadServerId, kRoadCamera); }, 10000));
        engine = std::make_unique<vms_common::kova_core_client::ClientEngine>(3);
        service = std::make_unique<ClientMediaService>(*engine, 0, *requests);
    }

    void TearDown() override
    {
        viewer.reset();
        service.reset();
        engine.reset();
        requests.reset();
        if (servers) {
            servers->StopAll();
        }
        servers.reset();
    }

    // Streams the clip into a 640x360 panel and returns the window's pixels once every frame was drawn,
    // with ffmpeg's decode of the clip's last frame scaled bilinear to `scaled` (BGR24); sizes in device
    // pixels. With smoothing the camera's "VideoSmoothing" is on.
    void streamClip(const std::string& size, int scaledWidth, int scaledHeight, QImage& shown, std::string& expected,
                    bool smoothing = false)
    {
        const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
        ASSERT_FALSE(ffmpeg.empty());
        // A still picture for a second: every frame shows the same, so the frame on screen need not be known.
        const std::string clip =
            vexor::test::media::ffmpegFile(ffmpeg, "road_" + size + ".h264",
                                           {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=1", "-vf", "fps=25",
                                            "-frames:v", std::to_string(kRoadFrames), "-c:v", "libx264", "-g", "25",
                                            "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
        ASSERT_FALSE(clip.empty());
        vexor::test::media::Frames frames = vexor::test::media::splitH264(vexor::test::readFile(clip));
        ASSERT_EQ(frames.size(), static_cast<size_t>(kRoadFrames));
        vexor::test::TempDir folder;
        const std::string scaledFile = folder.file("scaled.bgr");
        ASSERT_EQ(vexor::test::media::runProgram(
                      ffmpeg, {"-v", "error", "-i", clip, "-vf",
                               "select=eq(n\\," + std::to_string(kRoadFrames - 1) + "),scale=" +
                                   std::to_string(scaledWidth) + ":" + std::to_string(scaledHeight) + ":flags=bilinear",
                               "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", scaledFile}),
                  0);
        expected = vexor::test::readFile(scaledFile);
        ASSERT_EQ(expected.size(), static_cast<size_t>(scaledWidth) * scaledHeight * 3);

        window.resize(640, 360);
        video = new VideoWidget(&window);
        video->setGeometry(0, 0, 640, 360);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QSize pixels = video->pixelSize();
        ASSERT_EQ(pixels, QSize(640, 360) * roadScale());

        drawn = std::make_shared<RoadDrawTimes>();
        vms_common::kova_core::StreamRequest request;
        request.serverId = kRoadServerId;
        request.deviceId = kRoadCamera;
        request.displayType = 1;
        request.bitmapOutput = std::make_unique<RoadCountingOutput>(createWinGDIOutput(video), drawn);
        // The stream is chosen and rendered for the panel's pixels.
        request.width = pixels.width();
        request.height = pixels.height();
        viewer = service->start(request);
        ASSERT_TRUE(viewer);
        if (smoothing) {
            viewer->engine()->updateDeviceSettings(
                [](vms_common::kova_core::TDeviceSettings& settings) { settings.VideoSmoothing->setValue(true); });
        }

        // The server hears of the camera once, with the panel's size.
        ASSERT_TRUE(server->waitForPacketCount(0x400300D2, 1, 5s));
        const auto lists = server->received(0x400300D2);
        ASSERT_EQ(lists.size(), 1U);
        const vms_common::network::TNVPacket list = lists[0].packet();
        std::vector<int32_t> values;
        for (const auto& item : list.items()) {
            int32_t value = 0;
            ASSERT_GE(item.size, 4);
            std::memcpy(&value, item.data, 4);
            values.push_back(value);
        }
        // The entry count, then the one entry (device, one size pair); the transcoding fields follow.
        ASSERT_GE(values.size(), 5U);
        EXPECT_EQ(std::vector<int32_t>(values.begin(), values.begin() + 5),
                  (std::vector<int32_t>{1, kRoadCamera, 1, pixels.width(), pixels.height()}));

        firstPush = std::chrono::steady_clock::now();
        for (int i = 0; i < kRoadFrames; ++i) {
            if (!smoothing) {
                // A live viewer without smoothing drops what its pictures cannot hold, as a live view should:
                // the camera here runs at most three frames ahead of the panel. Smoothing keeps a burst whole.
                ASSERT_TRUE(QTest::qWaitFor([&] { return drawn->count.load() >= i - 3; }, 20000))
                    << drawn->count.load() << " of " << i;
            }
            server->push(NvRecordingServer::Channel::Stream, roadPicture(*frames[static_cast<size_t>(i)], i));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawn->count.load() >= kRoadFrames - 2; }, 20000))
            << drawn->count.load();
        // Give the last frame drawn a paint of its own; it may have had it already, so a timeout is fine.
        const int painted = video->framePaintCount();
        static_cast<void>(QTest::qWaitFor([&] { return video->framePaintCount() > painted; }, 500));
        shown = widgets_test::grabWindowPixels(*video);
        ASSERT_EQ(shown.size(), pixels);
        widgets_test::saveScreenshot(shown, "live_road_" + size + "_" + QGuiApplication::platformName().toStdString() +
                                                "_x" + std::to_string(roadScale()));
    }

    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<RecordingServerLink> link;
    std::unique_ptr<vms_common::kova_core_client::TKovaServerList> servers;
    vms_common::kova_core_client::TKovaServer* session = nullptr;  // Owned by the list.
    std::unique_ptr<vms_common::kova_core_client::RemoteServersRequestService> requests;
    std::unique_ptr<vms_common::kova_core_client::ClientEngine> engine;
    std::unique_ptr<ClientMediaService> service;
    std::shared_ptr<TDeviceViewer> viewer;
    std::shared_ptr<RoadDrawTimes> drawn;
    std::chrono::steady_clock::time_point firstPush;
    QWidget window;
    VideoWidget* video = nullptr;  // Owned by the window.
    vexor::test::PostRecorder posts;
};

TEST_F(LiveRoad, A720pClipFillsThePanelAsFfmpegScalesIt)
{
    QImage shown;
    std::string expected;
    const int s = roadScale();
    streamClip("1280x720", 640 * s, 360 * s, shown, expected);
    if (HasFatalFailure()) {
        return;
    }
    const auto difference = roadMeanDifference(shown, QRect(0, 0, 640 * s, (360 - kRoadBarRows) * s), expected);
    for (double channel : difference) {
        EXPECT_LE(channel, 2.0) << difference[0] << " " << difference[1] << " " << difference[2];
    }
}

// The bar over the bottom rows: the picture darkened to half by the black bar, the separator row above it
// at 103/256, the camera's name in the style's grey at its left; saved for a person to look at.
TEST_F(LiveRoad, ThePanelShowsItsOnScreenBar)
{
    QImage shown;
    std::string expected;
    streamClip("1280x720", 640, 360, shown, expected);
    if (HasFatalFailure()) {
        return;
    }
    widgets_test::saveScreenshot(shown, "live_road_bar_" + QGuiApplication::platformName().toStdString());
    const int barRows = std::abs(FontSize::pixelHeightFor(9, FontSize::screenDpi())) + 2;
    // Right of the text: only the blend.
    auto meanAgainst = [&](int row, int weight) {
        double sum = 0;
        for (int x = 400; x < 640; ++x) {
            const QRgb pixel = shown.pixel(x, row);
            const size_t at = (static_cast<size_t>(row) * 640 + x) * 3;
            const int blue = static_cast<uint8_t>(expected[at]);
            const int green = static_cast<uint8_t>(expected[at + 1]);
            const int red = static_cast<uint8_t>(expected[at + 2]);
            sum += std::abs(qBlue(pixel) - (blue * (256 - weight) >> 8)) +
                   std::abs(qGreen(pixel) - (green * (256 - weight) >> 8)) +
                   std::abs(qRed(pixel) - (red * (256 - weight) >> 8));
        }
        return sum / (240.0 * 3);
    };
    EXPECT_LE(meanAgainst(359, 128), 2.0);
    EXPECT_LE(meanAgainst(360 - barRows, 128), 2.0);
    EXPECT_LE(meanAgainst(360 - barRows - 1, 153), 2.0);
    EXPECT_LE(meanAgainst(360 - barRows - 2, 0), 2.0);
    int grey = 0;
    for (int y = 360 - barRows - 4; y < 360; ++y) {
        for (int x = 0; x < 300; ++x) {
            const QRgb pixel = shown.pixel(x, y);
            grey += std::abs(qRed(pixel) - 0xBB) <= 2 && std::abs(qGreen(pixel) - 0xBB) <= 2 &&
                    std::abs(qBlue(pixel) - 0xBB) <= 2;
        }
    }
    EXPECT_GT(grey, 40);
}

TEST_F(LiveRoad, AFourByThreeClipGetsBlackBars)
{
    QImage shown;
    std::string expected;
    const int s = roadScale();
    streamClip("960x720", 480 * s, 360 * s, shown, expected);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_LE(roadBrightest(shown, QRect(0, 0, 80 * s, (360 - kRoadBarRows) * s)), 2);
    EXPECT_LE(roadBrightest(shown, QRect(560 * s, 0, 80 * s, 360 * s)), 2);
    const auto difference = roadMeanDifference(shown, QRect(80 * s, 0, 480 * s, (360 - kRoadBarRows) * s), expected);
    for (double channel : difference) {
        EXPECT_LE(channel, 2.0) << difference[0] << " " << difference[1] << " " << difference[2];
    }
}

// With smoothing on, the first frame waits the camera's display buffer time (300 ms by default) after it
// arrived, and every later one follows at its own time stamp's distance (40 ms at 25 fps), however fast the
// pictures came; the picture is the same as without smoothing. Only lower bounds: a loaded machine may
// show frames later, never sooner.
TEST_F(LiveRoad, WithSmoothingTheFirstFrameWaitsTheBufferTimeAndTheRestKeepTheirPace)
{
    QImage shown;
    std::string expected;
    streamClip("1280x720", 640, 360, shown, expected, true);
    if (HasFatalFailure()) {
        return;
    }
    std::vector<std::chrono::steady_clock::time_point> times;
    {
        std::lock_guard<std::mutex> lock(drawn->mutex);
        times = drawn->times;
    }
    ASSERT_GE(times.size(), static_cast<size_t>(kRoadFrames - 2));
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    EXPECT_GE(duration_cast<milliseconds>(times.front() - firstPush).count(), 300);
    for (size_t i = 1; i < times.size(); ++i) {
        // Each frame is due the buffer time after the first one arrived plus its stamp's distance from the
        // first (40 ms a frame; day-count stamps hold milliseconds only roughly, so 39). A frame may be late
        // on a loaded machine, never early: the bound counts from the push, which comes before the arrival.
        EXPECT_GE(duration_cast<milliseconds>(times[i] - firstPush).count(), 300 + static_cast<int64_t>(i) * 39)
            << "frame " << i;
    }
    const auto difference = roadMeanDifference(shown, QRect(0, 0, 640, 360 - kRoadBarRows), expected);
    for (double channel : difference) {
        EXPECT_LE(channel, 2.0) << difference[0] << " " << difference[1] << " " << difference[2];
    }
}

}  // namespace
