// Live panels end to end: the recording-server stand-in streams an H.264 clip made by ffmpeg through a real
// session, the client media service and the client engine into a live panel of a real window. The panel
// asks for its stream when first shown, shows ffmpeg's own bilinear decode of the clip (above the OSD bar),
// lets the viewer go when hidden, shares one viewer with a second panel of the same camera, and shows the
// translated "ServerConnectionLost" once when the link drops. Runs offscreen and, through its xvfb test
// entry, on a real X server; the pictures are kept as PNGs.
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/panel_video_zoom.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/strings/state_names.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/link_records/status/status_list.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/osd_style.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/model/osm/osm_model.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/recorded_video/playback/synchronizer_clock.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/asio/strand_execution_context.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/recording_script.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::kova_core_client::ClientMediaService;
using vms_common::kova_core_client::TDeviceViewer;
namespace status = vms_common::kova_core_client::status;

constexpr uint64_t kPanelRoadServer = 12;
constexpr int32_t kPanelRoadCamera = 1;
constexpr int kPanelRoadFrames = 25;
constexpr int32_t kPanelRoadSecondCamera = 2;
// The OSD bar (default style: at the bottom, 9 points) lies in the bottom rows; pictures are compared above.
constexpr int kPanelRoadBarRows = 40;

// What the application's dispatcher does with the session's posts on the UI thread, as far as panels see
// it: server connection statuses go into the status table. Counts the shown-status messages (53).
class PanelRoadPoster : public MessagePoster {
public:
    PanelRoadPoster() { setMessagePoster(this); }
    ~PanelRoadPoster() override { setMessagePoster(nullptr); }

    bool postMessage(int code, uint64_t, uint64_t, bool) override
    {
        if (code == 53) {
            ++shownStatusMessages;
        }
        return true;
    }
    // Kept under the poster's own lock and applied by deliver() on the UI thread, as the application's
    // dispatcher does with its queue.
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        namespace link = vms_common::kova_core_client;
        if (code == link::kObjectServerConnectionLost || code == link::kObjectServerOk ||
            code == kFlashbackFinishedMessage) {
            std::lock_guard<std::mutex> lock(mutex);
            pending.emplace_back(code, object);
        }
        return true;
    }

    // UI thread: statuses into the status table, finished flashbacks to the layout's handler.
    void deliver()
    {
        std::vector<std::pair<int, std::shared_ptr<void>>> taken;
        std::function<void(const QString&)> handler;
        {
            std::lock_guard<std::mutex> lock(mutex);
            taken.swap(pending);
            handler = onFlashbackFinished;
        }
        for (const auto& [code, object] : taken) {
            if (code == kFlashbackFinishedMessage) {
                if (handler) {
                    handler(*std::static_pointer_cast<QString>(object));
                }
            } else {
                const auto record = std::static_pointer_cast<status::Status>(object);
                status::StatusList::get(record->type).set(*record);
            }
        }
    }

    std::mutex mutex;
    std::vector<std::pair<int, std::shared_ptr<void>>> pending;  // Guarded by mutex.
    // What the layout controller does on message 117: finds the panel by its tag (UI thread).
    std::function<void(const QString&)> onFlashbackFinished;  // Guarded by mutex.

    std::atomic<int> shownStatusMessages{0};
};

// A synchroniser clock on which every wait is over at once: a flashback whose server stays silent ends
// without waiting its 20 seconds.
class HurriedClock : public vms_common::kova_core_client::SynchronizerClock {
public:
    explicit HurriedClock(std::shared_ptr<vms_common::core::StrandExecutionContext> strand) : strand_(std::move(strand))
    {
    }
    kova::TDateTime nowUtc() override { return kova::TDateTime::nowUtc(); }
    void runAfter(std::chrono::milliseconds, std::function<void()> function) override
    {
        strand_->post(std::move(function));
    }

private:
    std::shared_ptr<vms_common::core::StrandExecutionContext> strand_;
};

// A live picture message as the recording server sends it: the device, the whole encoded frame, its time.
std::vector<uint8_t> panelRoadPicture(const vms_common::graphics::TVideoDataStream& frame, int index,
                                      int32_t camera = kPanelRoadCamera)
{
    vms_common::network::TNVPacket packet(0x400D012D);
    RecordingServerLink::addInt(packet, 0x110003, camera);
    packet.addField(0x40010046, frame.rawData(), static_cast<int32_t>(frame.rawSize()), 2);
    RecordingServerLink::addDouble(packet, 0x400D0001, 46000.5 + index / 86400.0 / 25.0);
    return NvRecordingServer::packetBytes(packet);
}

// The same with an on-screen-message text attached, as the server sends a camera's messages with its pictures.
std::vector<uint8_t> panelRoadPictureWithMessage(const vms_common::graphics::TVideoDataStream& frame, int index,
                                                 const std::string& message)
{
    vms_common::network::TNVPacket packet(0x400D012D);
    RecordingServerLink::addInt(packet, 0x110003, kPanelRoadCamera);
    packet.addField(0x40010046, frame.rawData(), static_cast<int32_t>(frame.rawSize()), 2);
    RecordingServerLink::addDouble(packet, 0x400D0001, 46000.5 + index / 86400.0 / 25.0);
    packet.addField(0x4011017C, message.data(), static_cast<int32_t>(message.size()), 2);
    return NvRecordingServer::packetBytes(packet);
}

// Mean absolute difference per channel between the image's area and a BGR24 picture of the area's size.
std::array<double, 3> panelRoadDifference(const QImage& image, QRect area, const std::string& bgr)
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

class LivePanelRoad_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        // The dispatcher's turn on the UI thread.
        QObject::connect(&delivery, &QTimer::timeout, [this] { poster.deliver(); });
        delivery.start(5);
        ffmpeg = vexor::test::findProgram("ffmpeg");
        ASSERT_FALSE(ffmpeg.empty()) << "program not installed: ffmpeg";
        server = std::make_unique<NvRecordingServer>(vexor::test::linkServerOptions());
        link = std::make_unique<RecordingServerLink>(*server);
        link->state.uniqueId = std::to_string(kPanelRoadServer);
        link->state.cameras = {{kPanelRoadCamera, "Road camera", "10.0.0.1", false, cameraSettings}};
        if (secondCamera) {
            link->state.cameras.push_back({kPanelRoadSecondCamera, "Second camera", "10.0.0.2", false, ""});
        }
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests->hasDevice(kPanelRoadServer, kPanelRoadCamera); }, 10000));
        engine = std::make_unique<vms_common::kova_core_client::ClientEngine>(3);
        service = std::make_shared<ClientMediaService>(*engine, 0, *requests);
        // The session's "connected" status has reached the table.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return status::StatusList::get(status::kServerConnectionStatusType)
                           .value(std::to_string(kPanelRoadServer)) == kova::kServerOk;
            },
            10000));
        window.resize(660, 380);
        panel = new TfoViewerPanelLive(&window, service);
        panel->name = "Road";
        panel->setGeometry(0, 0, 642, 362);
    }

    void TearDown() override
    {
        delete second;
        delete panel;
        service.reset();
        engine.reset();
        requests.reset();
        if (servers) {
            servers->StopAll();
        }
        servers.reset();
    }

    // A clip of `frames` frames showing one still picture of ffmpeg's lavfi source, and ffmpeg's decode
    // of its last frame scaled bilinear to the video widget (BGR24).
    void makeClip(const std::string& source, vexor::test::media::Frames& frames, std::string& expected)
    {
        const std::string clip =
            vexor::test::media::ffmpegFile(ffmpeg, "panel_road_" + source.substr(0, source.find('=')) + ".h264",
                                           {"-f", "lavfi", "-i", source + "=size=1280x720:rate=1", "-vf", "fps=25",
                                            "-frames:v", std::to_string(kPanelRoadFrames), "-c:v", "libx264", "-g",
                                            "25", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
        ASSERT_FALSE(clip.empty());
        frames = vexor::test::media::splitH264(vexor::test::readFile(clip));
        ASSERT_EQ(frames.size(), static_cast<size_t>(kPanelRoadFrames));
        const QSize pixels = panel->videoWidget()->pixelSize();
        vexor::test::TempDir folder;
        const std::string scaled = folder.file("scaled.bgr");
        ASSERT_EQ(
            vexor::test::media::runProgram(ffmpeg, {"-v", "error", "-i", clip, "-vf",
                                                    "select=eq(n\\," + std::to_string(kPanelRoadFrames - 1) +
                                                        "),scale=" + std::to_string(pixels.width()) + ":" +
                                                        std::to_string(pixels.height()) + ":flags=bilinear",
                                                    "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", scaled}),
            0);
        expected = vexor::test::readFile(scaled);
        ASSERT_EQ(expected.size(), static_cast<size_t>(pixels.width()) * pixels.height() * 3);
    }

    // Pushes the frames at the pace the panel draws them and grabs the video widget once the last one was
    // painted.
    QImage streamFrames(const vexor::test::media::Frames& frames, int firstIndex, const std::string& message = "")
    {
        VideoWidget* video = panel->videoWidget();
        for (int i = 0; i < kPanelRoadFrames; ++i) {
            const int painted = video->framePaintCount();
            const vms_common::graphics::TVideoDataStream& frame = *frames[static_cast<size_t>(i)];
            server->push(NvRecordingServer::Channel::Stream,
                         message.empty() ? panelRoadPicture(frame, firstIndex + i)
                                         : panelRoadPictureWithMessage(frame, firstIndex + i, message));
            // A live view drops what it cannot hold: each frame is awaited on screen before the next.
            EXPECT_TRUE(QTest::qWaitFor([&] { return video->framePaintCount() > painted; }, 20000)) << i;
        }
        return widgets_test::grabWindowPixels(*video);
    }

    void expectPicture(const QImage& shown, const std::string& expected)
    {
        const int s = qRound(shown.devicePixelRatio());
        const QRect above(0, 0, shown.width(), shown.height() - kPanelRoadBarRows * s);
        const auto difference = panelRoadDifference(shown, above, expected);
        for (double channel : difference) {
            EXPECT_LE(channel, 2.0) << difference[0] << " " << difference[1] << " " << difference[2];
        }
    }

    // The camera's state as the recording server reports it: normal.
    void reportCameraNormal()
    {
        ASSERT_TRUE(panel->viewer());
        status::StatusList::get(status::kDeviceStatusType)
            .set(panel->viewer()->cameraUid(), kova::kCameraNormal, status::kDeviceStatusType);
    }

    std::string platform() const { return QGuiApplication::platformName().toStdString(); }

    // Further settings lines of the camera in the server's device list, and a second camera (set before SetUp).
    std::string cameraSettings;
    bool secondCamera = false;
    PanelRoadPoster poster;
    QTimer delivery;
    std::string ffmpeg;
    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<RecordingServerLink> link;
    std::unique_ptr<vms_common::kova_core_client::TKovaServerList> servers;
    vms_common::kova_core_client::TKovaServer* session = nullptr;  // Owned by the list.
    std::unique_ptr<vms_common::kova_core_client::RemoteServersRequestService> requests;
    std::unique_ptr<vms_common::kova_core_client::ClientEngine> engine;
    std::shared_ptr<ClientMediaService> service;
    QWidget window;
    TfoViewerPanelLive* panel = nullptr;
    TfoViewerPanelLive* second = nullptr;
};

TEST_F(LivePanelRoad_peer, ShowsTheCameraAsFfmpegDecodesItAndLetsItGoWhenHidden)
{
    panel->setDeviceId(kPanelRoadServer, kPanelRoadCamera);
    EXPECT_FALSE(panel->viewer());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->viewer());
    reportCameraNormal();
    EXPECT_EQ(panel->statusDisplay().currentStatus(), kova::kCameraNormal);
    EXPECT_TRUE(panel->messageLabel()->isHidden());
    EXPECT_EQ(panel->deviceCaption(), "Road camera");

    // One entry at the server: the camera, at the video widget's size in device pixels.
    const QSize pixels = panel->videoWidget()->pixelSize();
    ASSERT_TRUE(server->waitForPacketCount(0x400300D2, 1, 10s));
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
    ASSERT_GE(values.size(), 5U);
    EXPECT_EQ(std::vector<int32_t>(values.begin(), values.begin() + 5),
              (std::vector<int32_t>{1, kPanelRoadCamera, 1, pixels.width(), pixels.height()}));

    vexor::test::media::Frames first;
    std::string firstExpected;
    makeClip("testsrc", first, firstExpected);
    ASSERT_FALSE(HasFatalFailure());
    const QImage shown = streamFrames(first, 0);
    widgets_test::saveScreenshot(shown, "live_panel_road_" + platform(), "vexor_viewer");
    expectPicture(shown, firstExpected);

    // A later picture replaces it.
    vexor::test::media::Frames later;
    std::string laterExpected;
    makeClip("smptebars", later, laterExpected);
    ASSERT_FALSE(HasFatalFailure());
    const QImage again = streamFrames(later, kPanelRoadFrames);
    widgets_test::saveScreenshot(again, "live_panel_road_later_" + platform(), "vexor_viewer");
    expectPicture(again, laterExpected);

    std::weak_ptr<TDeviceViewer> viewer = panel->viewer();
    panel->hide();
    EXPECT_FALSE(panel->viewer());
    EXPECT_TRUE(viewer.expired());
    EXPECT_TRUE(service->viewers().empty());
}

// The panel's style reaches the picture on screen in the colour the operator chose: a red background draws
// a red bar (the styles keep 0xRRGGBB, the pictures 0xBBGGRR; a mix-up would show it blue).
TEST_F(LivePanelRoad_peer, AStyleWithARedBackgroundDrawsARedBar)
{
    vms_common::kova_core_client::osd::Style style;
    style.id = 4;
    style.backgroundColor = 0xFF0000;
    style.backgroundOpacity = 100;
    panel->setOsdStyle(style);
    panel->setDeviceId(kPanelRoadServer, kPanelRoadCamera);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->viewer());
    reportCameraNormal();

    vexor::test::media::Frames frames;
    std::string expected;
    makeClip("testsrc", frames, expected);
    ASSERT_FALSE(HasFatalFailure());
    const QImage shown = streamFrames(frames, 0);
    widgets_test::saveScreenshot(shown, "live_panel_red_bar_" + platform(), "vexor_viewer");
    // The bar's bottom rows, right of the texts and icons on its left, are the style's red; the picture
    // above the bar is the camera's.
    const int s = qRound(shown.devicePixelRatio());
    int red = 0;
    int counted = 0;
    for (int y = shown.height() - 4 * s; y < shown.height(); ++y) {
        for (int x = shown.width() * 3 / 4; x < shown.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            red += qRed(pixel) >= 250 && qGreen(pixel) <= 5 && qBlue(pixel) <= 5;
            ++counted;
        }
    }
    EXPECT_EQ(red, counted);
    expectPicture(shown, expected);
}

TEST_F(LivePanelRoad_peer, TwoPanelsOfOneCameraShareItsViewer)
{
    panel->setDeviceId(kPanelRoadServer, kPanelRoadCamera);
    second = new TfoViewerPanelLive(&window, service);
    second->setGeometry(0, 0, 322, 182);
    second->setDeviceId(kPanelRoadServer, kPanelRoadCamera);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->viewer());
    EXPECT_EQ(panel->viewer(), second->viewer());
    EXPECT_EQ(service->viewers().size(), 1U);
    second->hide();
    EXPECT_TRUE(panel->viewer());
    EXPECT_EQ(service->viewers().size(), 1U);
}

TEST_F(LivePanelRoad_peer, ADroppedLinkShowsTheServerStatusOnce)
{
    panel->setDeviceId(kPanelRoadServer, kPanelRoadCamera);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    reportCameraNormal();
    ASSERT_EQ(panel->statusDisplay().currentStatus(), kova::kCameraNormal);
    std::vector<std::string> reported;
    std::vector<QString> shownWith;
    QImage lostPicture;
    panel->statusDisplay().onShownStatusChanged = [&](const std::string& status) {
        reported.push_back(status);
        shownWith.push_back(panel->messageLabel()->text());
        if (status == kova::kServerConnectionLost) {
            // What the operator sees at that moment (the session may come back soon after).
            lostPicture = panel->grab().toImage();
        }
    };
    server->setSilent(true);
    server->dropConnections(NvRecordingServer::Channel::Command);
    server->dropConnections(NvRecordingServer::Channel::Stream);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.empty(); }, 20000));
    // Whatever follows (the session may come back), the loss is reported once and shown translated.
    QTest::qWait(200);
    std::string sequence;
    for (const std::string& one : reported) {
        sequence += one + " ";
    }
    ASSERT_EQ(std::count(reported.begin(), reported.end(), std::string(kova::kServerConnectionLost)), 1) << sequence;
    EXPECT_EQ(reported.front(), kova::kServerConnectionLost);
    EXPECT_TRUE(shownWith.front().contains(QStringLiteral("Server connection lost")))
        << shownWith.front().toStdString();
    EXPECT_TRUE(shownWith.front().contains(QStringLiteral("Device name: Road camera")))
        << shownWith.front().toStdString();
    ASSERT_FALSE(lostPicture.isNull());
    widgets_test::saveScreenshot(lostPicture, "live_panel_link_lost_" + platform(), "vexor_viewer");
    // Yellow text on black.
    int yellow = 0;
    for (int y = 0; y < lostPicture.height(); ++y) {
        for (int x = 0; x < lostPicture.width(); ++x) {
            const QRgb pixel = lostPicture.pixel(x, y);
            yellow += qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) < 80;
        }
    }
    EXPECT_GT(yellow, 200);
}

// A right click on a live panel with flashback on replays the last moments; when the replay ends (here at
// once: the server stays silent and the clock does not wait), the layout sets the panel's camera again and
// the panel shows live video with zoom 1.
TEST_F(LivePanelRoad_peer, AFlashbackReturnsToLiveWithZoomOne)
{
    engine->synchronizerClockFactory = [](const std::shared_ptr<vms_common::core::StrandExecutionContext>& strand) {
        return std::make_shared<HurriedClock>(strand);
    };
    std::vector<QString> finishedTags;
    {
        std::lock_guard<std::mutex> lock(poster.mutex);
        poster.onFlashbackFinished = [&](const QString& tag) {
            finishedTags.push_back(tag);
            if (panel != nullptr && panel->getTagText() == tag) {
                panel->setDeviceId(panel->serverId, panel->deviceId);
            }
        };
    }
    panel->flashbackEnabled = true;
    panel->setDeviceId(kPanelRoadServer, kPanelRoadCamera);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->viewer());
    ASSERT_EQ(panel->viewer()->displayType(), 1);
    panel->digitalZoom().setState({10, 10, 2.0});
    server->setSilent(true);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 100), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &release);
    // The replay's viewer is attached until the layout hears of the replay's end on the UI thread, and the
    // panel is marked meanwhile.
    ASSERT_TRUE(panel->viewer());
    EXPECT_EQ(panel->viewer()->displayType(), 12);
    ASSERT_NE(panel->flashbackMark(), nullptr);
    EXPECT_TRUE(panel->flashbackMark()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finishedTags.empty(); }, 20000));
    EXPECT_EQ(finishedTags, std::vector<QString>{panel->getTagText()});
    ASSERT_TRUE(panel->viewer());
    EXPECT_EQ(panel->viewer()->displayType(), 1);
    EXPECT_FALSE(panel->flashbackMark()->isVisible());
    EXPECT_EQ(panel->digitalZoom().state().zoom, 1.0);
    EXPECT_EQ(panel->serverId, kPanelRoadServer);
    EXPECT_EQ(panel->deviceId, kPanelRoadCamera);
    std::lock_guard<std::mutex> lock(poster.mutex);
    poster.onFlashbackFinished = nullptr;
}

// A right click replays the last seconds from the server's recording (the stand-in answers each recorded
// picture request from a recording of the camera around the moment) with the flashback mark over the
// picture, and the panel goes back to live by itself when the replay ends (here at the recording's end,
// 2 s after the moment).
TEST_F(LivePanelRoad_peer, AFlashbackReplaysTheRecordingMarkedAndReturnsToLiveByItself)
{
    vexor::test::RecordingScript script(*server);
    {
        std::lock_guard<std::mutex> lock(poster.mutex);
        poster.onFlashbackFinished = [this](const QString& tag) {
            if (panel != nullptr && panel->getTagText() == tag) {
                panel->setDeviceId(panel->serverId, panel->deviceId);
            }
        };
    }
    panel->flashbackEnabled = true;
    panel->setDeviceId(kPanelRoadServer, kPanelRoadCamera);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->viewer());
    reportCameraNormal();
    vexor::test::media::Frames frames;
    std::string expected;
    makeClip("testsrc", frames, expected);
    ASSERT_FALSE(HasFatalFailure());
    streamFrames(frames, 0);
    const double moment = panel->viewer()->lastImageTime();
    ASSERT_GT(moment, 0.0);
    // The recording: the clip over and over, 25 pictures a second, from 12 s before the moment to 2 s after.
    std::vector<vexor::test::RecordingScript::Coded> coded;
    for (int copy = 0; copy < 14; ++copy) {
        for (const auto& frame : frames) {
            coded.push_back({frame->frameType(), frame->isKeyFrame(), std::string(frame->memory(), frame->size())});
        }
    }
    script.setFrames(kPanelRoadCamera, vexor::test::RecordingScript::framesFrom(coded, moment - 12.0 / 86400.0, 0.04));

    const int paintedBefore = panel->videoWidget()->framePaintCount();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 100), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &release);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(panel->viewer());
    ASSERT_EQ(panel->viewer()->displayType(), 12);
    ASSERT_NE(panel->flashbackMark(), nullptr);
    EXPECT_TRUE(panel->flashbackMark()->isVisible());
    // Replayed pictures reach the screen, under the mark.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->videoWidget()->framePaintCount() > paintedBefore + 10; }, 20000));
    ASSERT_TRUE(panel->viewer());
    EXPECT_EQ(panel->viewer()->displayType(), 12);
    EXPECT_GE(script.requestsOf(kPanelRoadCamera).size(), 10U);
    const QImage replay = widgets_test::grabWindowPixels(*panel->videoWidget());
    widgets_test::saveScreenshot(replay, "live_panel_flashback_mark_" + platform(), "vexor_viewer");
    const int s = qRound(replay.devicePixelRatio());
    const QRect mark = panel->flashbackMark()->geometry();
    // At the top right, clear of the camera's own clock and name at the top left.
    EXPECT_GE(mark.right(), panel->videoWidget()->width() - 12);
    EXPECT_LE(mark.top(), 8);
    int marked = 0;
    int counted = 0;
    for (int y = (mark.top() + 3) * s; y < (mark.bottom() - 2) * s; ++y) {
        for (int x = (mark.left() + 2) * s; x < (mark.right() - 1) * s; ++x) {
            const QRgb pixel = replay.pixel(x, y);
            marked += std::abs(qRed(pixel) - 0xC2) <= 8 && std::abs(qGreen(pixel) - 0xCD) <= 8 &&
                      std::abs(qBlue(pixel) - 0x23) <= 8;
            ++counted;
        }
    }
    ASSERT_GT(counted, 0);
    // The highlight colour around the black text.
    EXPECT_GT(marked, counted / 2) << marked << " of " << counted;
    // Below the mark the replayed picture: testsrc's bright colours, not a black or frozen panel.
    const QRgb below = replay.pixel(replay.width() / 2, replay.height() / 2);
    EXPECT_GT(qRed(below) + qGreen(below) + qBlue(below), 60);

    // Back to live by itself at the recording's end (12 s of recording at 2.25 times: about 5 s).
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->viewer() && panel->viewer()->displayType() == 1; }, 30000));
    const double back = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "[ measured ] flashback back to live after " << back << " s" << std::endl;
    EXPECT_FALSE(panel->flashbackMark()->isVisible());
    std::lock_guard<std::mutex> lock(poster.mutex);
    poster.onFlashbackFinished = nullptr;
}

// A server without a recording of the moment answers nothing: the panel is marked, then back to live within
// the replay's 3 s wait for its first picture, not 20 s later.
TEST_F(LivePanelRoad_peer, AFlashbackWithoutARecordingReturnsToLiveWithinSeconds)
{
    {
        std::lock_guard<std::mutex> lock(poster.mutex);
        poster.onFlashbackFinished = [this](const QString& tag) {
            if (panel != nullptr && panel->getTagText() == tag) {
                panel->setDeviceId(panel->serverId, panel->deviceId);
            }
        };
    }
    panel->flashbackEnabled = true;
    panel->setDeviceId(kPanelRoadServer, kPanelRoadCamera);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->viewer());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 100), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &release);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(panel->viewer());
    ASSERT_EQ(panel->viewer()->displayType(), 12);
    EXPECT_TRUE(panel->flashbackMark()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->viewer() && panel->viewer()->displayType() == 1; }, 30000));
    const double back = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "[ measured ] flashback without a recording back to live after " << back << " s" << std::endl;
    EXPECT_GE(back, 2.5);
    EXPECT_LT(back, 15.0) << "the 3 s wait, not the 20 s limit";
    EXPECT_FALSE(panel->flashbackMark()->isVisible());
    std::lock_guard<std::mutex> lock(poster.mutex);
    poster.onFlashbackFinished = nullptr;
}

// A camera whose server settings give a barrel distortion: the panel shows what OpenCV's undistortion makes of
// ffmpeg's decode at the panel's size (the render step corrects the shown picture).
class LivePanelRoadLens_peer : public LivePanelRoad_peer {
protected:
    void SetUp() override
    {
        cameraSettings = "DistortionCoefficient=-0.00005\r\n";
        LivePanelRoad_peer::SetUp();
    }
};

TEST_F(LivePanelRoadLens_peer, ShowsOpenCvsUndistortionOfTheDecode)
{
    panel->setDeviceId(kPanelRoadServer, kPanelRoadCamera);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->viewer());
    reportCameraNormal();
    vexor::test::media::Frames frames;
    std::string decoded;
    makeClip("testsrc", frames, decoded);
    ASSERT_FALSE(HasFatalFailure());
    const QSize pixels = panel->videoWidget()->pixelSize();
    const int w = pixels.width();
    const int h = pixels.height();
    cv::Mat source(h, w, CV_8UC3, decoded.data());
    const float focal = static_cast<float>(w * 10.0 / 704.0);
    // Centred, halved in whole pixels, as the correction places it.
    const int centreX = w / 2;
    const int centreY = h / 2;
    const cv::Matx33f camera(focal, 0, static_cast<float>(centreX), 0, focal, static_cast<float>(centreY), 0, 0, 1);
    cv::Mat undistorted;
    cv::undistort(source, undistorted, camera, cv::Vec4f(-0.00005f, 0, 0, 0));
    ASSERT_TRUE(undistorted.isContinuous());
    const std::string expected(reinterpret_cast<const char*>(undistorted.data), decoded.size());
    ASSERT_NE(expected, decoded);

    const QImage shown = streamFrames(frames, 0);
    widgets_test::saveScreenshot(shown, "live_panel_lens_" + platform(), "vexor_viewer");
    expectPicture(shown, expected);
    // Not the decode as it was: the correction bends the picture visibly.
    const int s = qRound(shown.devicePixelRatio());
    const auto uncorrected =
        panelRoadDifference(shown, QRect(0, 0, shown.width(), shown.height() - kPanelRoadBarRows * s), decoded);
    EXPECT_GT(uncorrected[0] + uncorrected[1] + uncorrected[2], 6.0);
}

// A panel with an on-screen-message style over a camera whose pictures carry the server's message: the box is
// drawn at its place in 1/10000 of the picture, filled in its colour at its opacity, with the message's text.
TEST_F(LivePanelRoad_peer, AMessageStyleDrawsItsBoxWithTheFramesText)
{
    OSMModel style;
    style.name = "Doors";
    style.setBoxCount(1, false);
    OSMBox& box = style.boxes[0];
    box.corners = {{2000, 2000}, {6000, 2000}, {6000, 5000}, {2000, 5000}};
    box.backgroundColor = 0x2040C0;
    box.backgroundOpacity = 60;
    box.fontColor = 0xFFFFFF;
    box.fontSize = 12;
    box.computeFontPixelHeight();
    panel->setOsmConfig(style);
    panel->setDeviceId(kPanelRoadServer, kPanelRoadCamera);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->viewer());
    reportCameraNormal();
    // A black picture: the box's fill is its colour at 60 %.
    vexor::test::media::Frames frames;
    std::string decoded;
    makeClip("color", frames, decoded);
    ASSERT_FALSE(HasFatalFailure());
    const QImage shown = streamFrames(frames, 0, "<osm><osm><index>0</index><text>Door open</text></osm></osm>");
    widgets_test::saveScreenshot(shown, "live_panel_osm_" + platform(), "vexor_viewer");

    const int w = shown.width();
    const int h = shown.height();
    const QRect inBox(w * 2000 / 10000, h * 2000 / 10000, w * 4000 / 10000, h * 3000 / 10000);
    // Fill: the lower right quarter of the box holds no text.
    int filled = 0;
    int counted = 0;
    for (int y = inBox.top() + inBox.height() * 3 / 4; y < inBox.bottom() - 2; ++y) {
        for (int x = inBox.left() + inBox.width() / 2; x < inBox.right() - 2; ++x) {
            const QRgb pixel = shown.pixel(x, y);
            filled += std::abs(qRed(pixel) - 0x20 * 60 / 100) <= 4 && std::abs(qGreen(pixel) - 0x40 * 60 / 100) <= 4 &&
                      std::abs(qBlue(pixel) - 0xC0 * 60 / 100) <= 4;
            ++counted;
        }
    }
    ASSERT_GT(counted, 0);
    EXPECT_EQ(filled, counted);
    // Outside the box the picture stays black.
    const QRgb outside = shown.pixel(w / 10, h * 6 / 10);
    EXPECT_LE(qRed(outside) + qGreen(outside) + qBlue(outside), 12);
    // The text: white pixels in the box's upper part, none left of it.
    int white = 0;
    for (int y = inBox.top(); y < inBox.top() + inBox.height() / 2; ++y) {
        for (int x = inBox.left(); x < inBox.right(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            white += qRed(pixel) >= 200 && qGreen(pixel) >= 200 && qBlue(pixel) >= 200;
        }
    }
    EXPECT_GE(white, 20);
    int whiteOutside = 0;
    for (int y = inBox.top(); y < inBox.top() + inBox.height() / 2; ++y) {
        for (int x = 0; x < inBox.left() - 2; ++x) {
            const QRgb pixel = shown.pixel(x, y);
            whiteOutside += qRed(pixel) >= 200 && qGreen(pixel) >= 200 && qBlue(pixel) >= 200;
        }
    }
    EXPECT_EQ(whiteOutside, 0);
}

// The live stream watch as the program runs it (twice a second): the stand-in stops one camera while the
// other goes on, and that camera's panel shows "No video" within the camera's data time-out (3 s); the
// stand-in stops sending altogether, with its connection open as a stopped server leaves it, and both
// panels show "Connection lost" within 6 s; the pictures come again and both panels show them again
// without anything done.
class LivePanelRoadWatch_peer : public LivePanelRoad_peer {
protected:
    void SetUp() override
    {
        secondCamera = true;
        LivePanelRoad_peer::SetUp();
    }
};

TEST_F(LivePanelRoadWatch_peer, AStoppedStreamShowsNoVideoAStoppedServerConnectionLostAndBothComeBack)
{
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [this] { service->checkLiveStreams(); });
    watch.start(500);
    second = new TfoViewerPanelLive(&window, service);
    second->name = "Second";
    second->setGeometry(0, 0, 322, 182);
    window.resize(980, 380);
    second->move(650, 0);
    panel->setDeviceId(kPanelRoadServer, kPanelRoadCamera);
    second->setDeviceId(kPanelRoadServer, kPanelRoadSecondCamera);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->viewer() && second->viewer());
    for (TfoViewerPanelLive* shown : {panel, second}) {
        status::StatusList::get(status::kDeviceStatusType)
            .set(shown->viewer()->cameraUid(), kova::kCameraNormal, status::kDeviceStatusType);
    }
    vexor::test::media::Frames frames;
    std::string expected;
    makeClip("testsrc", frames, expected);
    ASSERT_FALSE(HasFatalFailure());

    // Both cameras send; the first's picture is on screen.
    int index = 0;
    const auto sendBoth = [&](bool first, bool other) {
        const vms_common::graphics::TVideoDataStream& frame = *frames[static_cast<size_t>(index % kPanelRoadFrames)];
        if (first) {
            server->push(NvRecordingServer::Channel::Stream, panelRoadPicture(frame, index, kPanelRoadCamera));
        }
        if (other) {
            server->push(NvRecordingServer::Channel::Stream, panelRoadPicture(frame, index, kPanelRoadSecondCamera));
        }
        ++index;
    };
    QTimer pictures;
    bool firstSends = true;
    bool secondSends = true;
    QObject::connect(&pictures, &QTimer::timeout, [&] { sendBoth(firstSends, secondSends); });
    pictures.start(40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->videoWidget()->framePaintCount() > 30; }, 30000));
    EXPECT_EQ(panel->statusDisplay().currentStatus(), kova::kCameraNormal);
    EXPECT_EQ(second->statusDisplay().currentStatus(), kova::kCameraNormal);

    // The first camera stops, the second goes on: "No video" on the first panel only.
    firstSends = false;
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->statusDisplay().currentStatus() == kova::kNoVideo; }, 30000));
    const double noVideoAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    EXPECT_EQ(second->statusDisplay().currentStatus(), kova::kCameraNormal);
    EXPECT_TRUE(panel->messageLabel()->isVisible());
    EXPECT_TRUE(panel->messageLabel()->text().contains(QStringLiteral("No video")))
        << panel->messageLabel()->text().toStdString();
    const QImage noVideo = window.grab().toImage();
    widgets_test::saveScreenshot(noVideo, "live_panel_watch_no_video_" + platform(), "vexor_viewer");
    std::cout << "[ measured ] \"No video\" " << noVideoAfter << " s after the stream stopped" << std::endl;
    EXPECT_GE(noVideoAfter, 2.5) << "not before the camera's data time-out";

    // Nothing more from the server at all, its connection open: "Connection lost" on both.
    secondSends = false;
    const auto silent = std::chrono::steady_clock::now();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return panel->statusDisplay().currentStatus() == kova::kConnectionLost &&
                   second->statusDisplay().currentStatus() == kova::kConnectionLost;
        },
        30000));
    const double lostAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - silent).count();
    std::cout << "[ measured ] \"Connection lost\" " << lostAfter << " s after the server went silent" << std::endl;
    EXPECT_LE(lostAfter, 6.0);
    EXPECT_TRUE(second->messageLabel()->text().contains(QStringLiteral("Connection lost")))
        << second->messageLabel()->text().toStdString();
    const QImage lost = window.grab().toImage();
    widgets_test::saveScreenshot(lost, "live_panel_watch_connection_lost_" + platform(), "vexor_viewer");
    // Yellow status text on black in each panel.
    for (QWidget* shown : {static_cast<QWidget*>(panel), static_cast<QWidget*>(second)}) {
        const QImage part = shown->grab().toImage();
        int yellow = 0;
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                const QRgb pixel = part.pixel(x, y);
                yellow += qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) < 80;
            }
        }
        EXPECT_GT(yellow, 100);
    }

    // The server sends again: both panels show their pictures without a click.
    firstSends = true;
    secondSends = true;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return panel->statusDisplay().currentStatus() == kova::kCameraNormal &&
                   second->statusDisplay().currentStatus() == kova::kCameraNormal;
        },
        30000));
    EXPECT_TRUE(panel->messageLabel()->isHidden());
    const int painted = panel->videoWidget()->framePaintCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->videoWidget()->framePaintCount() > painted + 5; }, 30000));
    pictures.stop();
    watch.stop();
}

}  // namespace
