// The camera form's PTZ page with live video: the recording-server stand-in streams an H.264 clip made by
// ffmpeg through a real session, the client media service and engine into the live strip's preview panel
// (a real live panel of the tab's previews) on the PTZ page, under the program's style sheet. The strip's
// picture is ffmpeg's own bilinear decode of the clip (mean absolute difference at most 2 per channel,
// above the OSD bar); the page is kept as build/screenshots/setup/camera_ptz_live.png. Runs offscreen and on
// a real X server at scales 1 and 2.
#include "client/setup/camera/camera_catalogue.h"
#include "client/setup/camera/camera_page_wiring.h"
#include "client/setup/camera/camera_preview_panels.h"
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/camera/setup_devices_cameras_detail_live_image_view.h"
#include "client/setup/camera/setup_devices_cameras_detail_view.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/video/video_widget.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/status/status_list.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_camera_ptz_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
namespace status = vms_common::kova_core_client::status;

constexpr uint64_t kPtzLiveServer = 12;
constexpr int32_t kPtzLiveCamera = 1;
constexpr int kPtzLiveFrames = 25;
// The OSD bar lies in the bottom rows; pictures are compared above it.
constexpr int kPtzLiveBarRows = 40;

// The application's dispatcher as far as the panel sees it: server statuses into the status table.
class PtzLivePoster : public MessagePoster {
public:
    PtzLivePoster() { setMessagePoster(this); }
    ~PtzLivePoster() override { setMessagePoster(nullptr); }
    bool postMessage(int, uint64_t, uint64_t, bool) override { return true; }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        namespace link = vms_common::kova_core_client;
        if (code == link::kObjectServerConnectionLost || code == link::kObjectServerOk) {
            std::lock_guard<std::mutex> lock(mutex);
            pending.emplace_back(code, object);
        }
        return true;
    }
    void deliver()
    {
        std::vector<std::pair<int, std::shared_ptr<void>>> taken;
        {
            std::lock_guard<std::mutex> lock(mutex);
            taken.swap(pending);
        }
        for (const auto& entry : taken) {
            const auto record = std::static_pointer_cast<status::Status>(entry.second);
            status::StatusList::get(record->type).set(*record);
        }
    }

    std::mutex mutex;
    std::vector<std::pair<int, std::shared_ptr<void>>> pending;  // Guarded by mutex.
};

std::vector<uint8_t> ptzLivePicture(const vms_common::graphics::TVideoDataStream& frame, int index)
{
    vms_common::network::TNVPacket packet(0x400D012D);
    RecordingServerLink::addInt(packet, 0x110003, kPtzLiveCamera);
    packet.addField(0x40010046, frame.rawData(), static_cast<int32_t>(frame.rawSize()), 2);
    RecordingServerLink::addDouble(packet, 0x400D0001, 46000.5 + index / 86400.0 / 25.0);
    return NvRecordingServer::packetBytes(packet);
}

// Mean absolute difference per channel between the image's area and a BGR24 picture of the area's size.
std::array<double, 3> ptzLiveDifference(const QImage& image, QRect area, const std::string& bgr)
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

class CameraPtzLive_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        QObject::connect(&delivery, &QTimer::timeout, [this] { poster.deliver(); });
        delivery.start(5);
        ffmpeg = vexor::test::findProgram("ffmpeg");
        ASSERT_FALSE(ffmpeg.empty()) << "program not installed: ffmpeg";
        server = std::make_unique<NvRecordingServer>(vexor::test::linkServerOptions());
        link = std::make_unique<RecordingServerLink>(*server);
        link->state.uniqueId = std::to_string(kPtzLiveServer);
        link->state.cameras = {{kPtzLiveCamera, "Dome", "10.0.0.1", false, ""}};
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests->hasDevice(kPtzLiveServer, kPtzLiveCamera); }, 10000));
        engine = std::make_unique<vms_common::kova_core_client::ClientEngine>(3);
        service = std::make_shared<vms_common::kova_core_client::ClientMediaService>(*engine, 0, *requests);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return status::StatusList::get(status::kServerConnectionStatusType)
                           .value(std::to_string(kPtzLiveServer)) == kova::kServerOk;
            },
            10000));
        detail = std::make_unique<TSetupDevicesCamerasDetailView_>(&handler);
        detail->setLiveImageView(&strip);
        detail->lensDescriptions = [] { return std::vector<std::string>{}; };
        detail->init();
        previews = std::make_unique<CameraPreviewPanels>(service, strip, *detail);
    }

    void TearDown() override
    {
        previews.reset();
        detail.reset();
        service.reset();
        engine.reset();
        requests.reset();
        if (servers) {
            servers->StopAll();
        }
        servers.reset();
        qApp->setStyleSheet(QString());
    }

    PtzLivePoster poster;
    QTimer delivery;
    std::string ffmpeg;
    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<RecordingServerLink> link;
    std::unique_ptr<vms_common::kova_core_client::TKovaServerList> servers;
    vms_common::kova_core_client::TKovaServer* session = nullptr;  // Owned by the list.
    std::unique_ptr<vms_common::kova_core_client::RemoteServersRequestService> requests;
    std::unique_ptr<vms_common::kova_core_client::ClientEngine> engine;
    std::shared_ptr<vms_common::kova_core_client::ClientMediaService> service;
    SetupDevicesCamerasDetailLiveImageView strip;
    CameraDetailHandlerProxy handler;
    std::unique_ptr<TSetupDevicesCamerasDetailView_> detail;
    std::unique_ptr<CameraPreviewPanels> previews;
};

TEST_F(CameraPtzLive_peer, ThePtzPageShowsTheStandInsClipInTheLiveStrip)
{
    QFile css(QString::fromStdString(vexor::test::dataDir() + "/../../resources/kova.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    detail->resize(1100, 930);
    detail->form().devicesTabs->setCurrentWidget(detail->form().tsPTZ);
    detail->placeLiveImage(3, true);
    detail->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail.get()));
    previews->start(kPtzLiveServer, kPtzLiveCamera, 3);
    TfoViewerPanelLive* live = previews->panel(CameraPreviewPanels::liveImage);
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(live->isVisible());
    ASSERT_TRUE(live->viewer()) << "the strip's panel on the shown page asks for the camera";
    status::StatusList::get(status::kDeviceStatusType)
        .set(live->viewer()->cameraUid(), kova::kCameraNormal, status::kDeviceStatusType);

    // The clip, and ffmpeg's decode of its last frame at the strip's video size in device pixels.
    const std::string clip =
        vexor::test::media::ffmpegFile(ffmpeg, "camera_ptz_live.h264",
                                       {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=1", "-vf", "fps=25",
                                        "-frames:v", std::to_string(kPtzLiveFrames), "-c:v", "libx264", "-g", "25",
                                        "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    ASSERT_FALSE(clip.empty());
    const vexor::test::media::Frames frames = vexor::test::media::splitH264(vexor::test::readFile(clip));
    ASSERT_EQ(frames.size(), static_cast<size_t>(kPtzLiveFrames));
    VideoWidget* video = live->videoWidget();
    for (int i = 0; i < kPtzLiveFrames; ++i) {
        const int painted = video->framePaintCount();
        server->push(NvRecordingServer::Channel::Stream, ptzLivePicture(*frames[static_cast<size_t>(i)], i));
        ASSERT_TRUE(QTest::qWaitFor([&] { return video->framePaintCount() > painted; }, 20000)) << i;
    }
    // The strip's frame is not of the clip's shape: the panel keeps the clip's proportions, centred on
    // black, so the reference is ffmpeg's decode scaled into the frame and padded the same way.
    const QSize pixels = video->pixelSize();
    const std::string w = std::to_string(pixels.width());
    const std::string h = std::to_string(pixels.height());
    vexor::test::TempDir folder;
    const std::string scaled = folder.file("scaled.bgr");
    ASSERT_EQ(vexor::test::media::runProgram(
                  ffmpeg, {"-v", "error", "-i", clip, "-vf",
                           "select=eq(n\\," + std::to_string(kPtzLiveFrames - 1) + "),scale=" + w + ":" + h +
                               ":force_original_aspect_ratio=decrease:flags=bilinear,pad=" + w + ":" + h +
                               ":(ow-iw)/2:(oh-ih)/2",
                           "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", scaled}),
              0);
    const std::string expected = vexor::test::readFile(scaled);
    ASSERT_EQ(expected.size(), static_cast<size_t>(pixels.width()) * pixels.height() * 3);

    const QImage page = widgets_test::grabWindowPixels(*detail);
    EXPECT_FALSE(widgets_test::saveScreenshot(page, "camera_ptz_live", "setup").empty());
    const QImage shown = widgets_test::grabWindowPixels(*video);
    const int s = qRound(shown.devicePixelRatio());
    ASSERT_EQ(shown.size(), pixels);
    const auto difference =
        ptzLiveDifference(shown, QRect(0, 0, shown.width(), shown.height() - kPtzLiveBarRows * s), expected);
    for (double channel : difference) {
        EXPECT_LE(channel, 2.0) << difference[0] << " " << difference[1] << " " << difference[2];
    }
    // The page's grab holds the same picture where the strip sits on the PTZ page.
    const QPoint centre = video->mapTo(detail.get(), QPoint(video->width() / 2, video->height() / 4));
    // Both grabs are in device pixels; their scale is read from the pictures.
    const double pageScale = static_cast<double>(page.width()) / detail->width();
    const double videoScale = static_cast<double>(shown.width()) / video->width();
    const QRgb onPage = page.pixel(centre * pageScale);
    const QRgb onVideo = shown.pixel(QPoint(video->width() / 2, video->height() / 4) * videoScale);
    EXPECT_LE(std::abs(qRed(onPage) - qRed(onVideo)) + std::abs(qGreen(onPage) - qGreen(onVideo)) +
                  std::abs(qBlue(onPage) - qBlue(onVideo)),
              12);
}

// The PTZ page's pad, pressed with the mouse on the real form, steers the dome of the viewer that the live
// strip's real panel got from the client media service: the stand-in receives the dome's records as
// 0x401100F0 of its camera. The middle of a 200 x 200 pad stops pan and tilt, its top left corner is the
// fastest move up and left, each release a stop.
TEST_F(CameraPtzLive_peer, ThePadSteersTheDomeOfTheStripsViewerOnTheServer)
{
    CameraSetupViews views;
    views.detail = detail.get();
    views.previews = previews.get();
    SetupDevicesCamerasCtrl ctrl(views);
    int64_t now = 100000;
    ctrl.ptz().clockMs = [&now] { return now; };
    ctrl.commands().sendPacket = [](vms_common::network::TNVPacket*) {};
    handler.target = &ctrl;
    ctrl.setServerId(kPtzLiveServer);
    // The stand-in's camera as a Pelco dome, so that the form offers its PTZ controls.
    fillCameraCatalogue(*detail, false, false);
    session->Lists().devices->lock();
    session->Lists().devices->findById(kPtzLiveCamera)->MatrixType->setText("Pelco");
    session->Lists().devices->unlock();
    ctrl.setDeviceList(session->Lists().devices.get());
    detail->resize(1100, 930);
    detail->form().devicesTabs->setCurrentWidget(detail->form().tsPTZ);
    detail->placeLiveImage(3, true);
    detail->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail.get()));
    ctrl.selectCamera(
        const_cast<vms_common::kova_core::TDeviceSettings*>(ctrl.cameras().find(kPtzLiveServer, kPtzLiveCamera)));
    ASSERT_NE(ctrl.currentCamera(), nullptr);
    TfoViewerPanelLive* live = previews->panel(CameraPreviewPanels::liveImage);
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return live->viewer() != nullptr; }, 10000));

    QWidget* pad = detail->ptzTab().form().imPanTilt;
    pad->setFixedSize(200, 200);
    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(100, 100));
    now += 100;
    // QTest takes the point (0, 0) for the widget's middle: the corner goes as an event of its own.
    QMouseEvent corner(QEvent::MouseButtonPress, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pad, &corner);
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(1, 1));
    handler.target = nullptr;

    constexpr uint32_t kDomeRecord = 0x401100F0;
    ASSERT_TRUE(server->waitForPacketCount(kDomeRecord, 4, std::chrono::seconds(20)));
    // Camera, then the record's code and the move's pan, tilt and zoom.
    std::vector<std::array<int32_t, 5>> moves;
    for (const NvRecordingServer::ReceivedPacket& received : server->received(kDomeRecord)) {
        const vms_common::network::TNVPacket packet = received.packet();
        std::array<int32_t, 11> fields{};
        for (const auto& item : packet.items()) {
            if (item.id == 0x40110008 && item.size == 44) {
                std::memcpy(fields.data(), item.data, 44);
            }
        }
        int32_t device = 0;
        packet.getValue(0x00110003, device);
        moves.push_back({device, fields[1], fields[2], fields[3], fields[4]});
    }
    const std::vector<std::array<int32_t, 5>> expected{{kPtzLiveCamera, 1, 0, 0, 4},
                                                       {kPtzLiveCamera, 1, 0, 0, 4},
                                                       {kPtzLiveCamera, 1, -127, -127, 4},
                                                       {kPtzLiveCamera, 1, 0, 0, 4}};
    EXPECT_EQ(moves, expected);
}

}  // namespace
