// The first window of the live viewer end to end, without a login screen: a screen of this client (a
// kind-0 monitor) holds a real monitor window body with the primary monitor bar; the layout controller
// shows a layout of four live panels, one playback panel and a timeline panel under it in it. The
// recording-server stand-in streams an H.264 clip made by ffmpeg to the live panels, serves a recording
// (every picture an intra frame, ten minutes apart) to the playback panel and pushes that recording's range
// to the timeline (0x40010140). The pictures are compared with ffmpeg's own bilinear decoding, the
// timeline's and the bar's colours are probed; the window's PNGs are kept. Runs on a real X server
// (1920 x 1080) and offscreen at device-pixel ratio 2.
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/viewer/timeline/timeline_time_axis.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/strings/state_names.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/status/status_list.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/mainwindow/mainwindow_test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/recording_script.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingScript;
using vexor::test::RecordingServerLink;
namespace engine = vms_common::kova_core_client;
namespace status = vms_common::kova_core_client::status;

constexpr uint64_t kFirstServer = 12;
constexpr int32_t kPlaybackCamera = 5;
// Two more recorded cameras, 25 pictures a second for ten seconds around the playback position.
constexpr int32_t kPlayedCamera = 6;
constexpr int32_t kDroppedCamera = 7;
constexpr int kLiveCameras = 4;
// The live clip: 40 pictures of 640 x 360, 25 a second; camera n starts n * 10 pictures into it.
constexpr int kLiveFrames = 40;
// The recording: ten intra frames, ten minutes apart, from 12:00 on 15 January 2026 (UTC).
constexpr int kRecordedFrames = 10;
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kRecordingStart = 46037.5;
constexpr double kRecordingEnd = kRecordingStart + 10 * (kRecordedFrames - 1) * kMinute;
constexpr int kShownRecordedFrame = 4;
constexpr double kPlaybackPosition = kRecordingStart + 10 * kShownRecordedFrame * kMinute;
// The OSD bar (default style: at the bottom) lies in a video panel's bottom rows; pictures are compared above.
constexpr int kOsdBarRows = 40;

// The layout of the first window: four live panels across the top, the playback panel under them and the
// timeline panel at the bottom, as the layouts text holds it.
std::string firstWindowLayouts()
{
    std::string text = "[First]\r\nid=L-FIRST\r\nPanelCount=6\r\nVersion=2\r\nGridSize=10\r\nWidth=1920\r\n"
                       "Height=1080\r\nSnapToGrid=0\r\nFixedResolution=0\r\nHasTargetMode=1\r\n";
    const auto panel = [&text](int number, int left, int top, int width, int height, int type, int camera) {
        const std::string p = "Panel." + std::to_string(number) + ".";
        text += p + "Left=" + std::to_string(left) + "\r\n" + p + "Top=" + std::to_string(top) + "\r\n" + p +
                "Width=" + std::to_string(width) + "\r\n" + p + "Height=" + std::to_string(height) + "\r\n" + p +
                "Type=" + std::to_string(type) + "\r\n" + p + "Name=Panel" + std::to_string(number) + "\r\n" + p +
                "Id=" + std::to_string(number) + "\r\n";
        if (camera > 0) {
            // Stretched to the panel, as ffmpeg's reference is scaled to it.
            text += p + "ServerId=" + std::to_string(kFirstServer) + "\r\n" + p + "DeviceId=" + std::to_string(camera) +
                    "\r\n" + p + "FitToWindow=2\r\n";
        }
    };
    for (int camera = 1; camera <= kLiveCameras; ++camera) {
        panel(camera, (camera - 1) * 480, 0, 480, 270, 1, camera);
    }
    panel(5, 0, 270, 960, 440, 2, kPlaybackCamera);
    panel(6, 0, 710, 1920, 320, 28, 0);
    return text + "\r\n";
}

// "First" with its four live panels alone, in a row over the layout's width.
std::string firstWindowLiveLayouts()
{
    std::string text = firstWindowLayouts();
    text = text.substr(0, text.find("Panel.5."));
    const std::string count = "PanelCount=6";
    return text.replace(text.find(count), count.size(), "PanelCount=4") + "\r\n";
}

// Counts the paint events of the widgets other than video widgets, by class, object name and size.
class FirstWindowPaints : public QObject {
public:
    FirstWindowPaints() { qApp->installEventFilter(this); }
    ~FirstWindowPaints() override { qApp->removeEventFilter(this); }
    FirstWindowPaints(const FirstWindowPaints&) = delete;
    FirstWindowPaints& operator=(const FirstWindowPaints&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !qobject_cast<VideoWidget*>(watched)) {
            const auto* widget = static_cast<QWidget*>(watched);
            ++painted[std::string(watched->metaObject()->className()) + " \"" + watched->objectName().toStdString() +
                      "\" " + std::to_string(widget->width()) + "x" + std::to_string(widget->height())];
        }
        return false;
    }
    std::map<std::string, int> painted;
};

// What the application's dispatcher does with the posts on the UI thread, as far as this window sees it:
// statuses into the status table and posted functions (code 112) run. Counts every code.
class FirstWindowPoster : public MessagePoster {
public:
    FirstWindowPoster() { setMessagePoster(this); }
    ~FirstWindowPoster() override { setMessagePoster(nullptr); }

    bool postMessage(int code, uint64_t, uint64_t, bool) override
    {
        count(code);
        return true;
    }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        if (code == engine::kObjectServerConnectionLost || code == engine::kObjectServerOk ||
            code == kPlaybackPostFunction) {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.emplace_back(code, object);
        }
        count(code);
        return true;
    }
    // UI thread.
    void deliver()
    {
        std::vector<std::pair<int, std::shared_ptr<void>>> taken;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            taken.swap(pending_);
        }
        for (const auto& [code, object] : taken) {
            if (code == kPlaybackPostFunction) {
                (*std::static_pointer_cast<std::function<void()>>(object))();
            } else {
                const auto record = std::static_pointer_cast<status::Status>(object);
                status::StatusList::get(record->type).set(*record);
            }
        }
    }
    bool waitFor(int code, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return counts_[code] > 0; });
    }

private:
    void count(int code)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counts_[code];
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    std::vector<std::pair<int, std::shared_ptr<void>>> pending_;
    std::map<int, int> counts_;
};

// A screen of this client as the monitor list will give it: its window is a monitor window body.
class FirstWindowScreen : public ILayoutMonitorView {
public:
    FirstWindowScreen()
    {
        view.monitorBar()->setPrimary(true);
        view.monitorBar()->init();
        fullScreen.sectionName = "Full Screen";
        fullScreen.createPanels();
    }
    ~FirstWindowScreen() override
    {
        if (layout_ != nullptr) {
            layout_->setContainer(nullptr);
        }
    }

    int32_t kind() const override { return kLocalScreen; }
    bool isActive() const override { return true; }
    bool isSelected() const override { return selected; }
    bool isPrimary() const override { return true; }
    bool isHidden() const override { return false; }
    void select() override { selected = true; }
    std::string tag() const override { return "SCREEN1"; }
    std::string name() const override { return "Monitor 1"; }
    std::string identifier() const override { return "monitor-1"; }
    std::string address() const override { return "127.0.0.1"; }
    int number() const override { return 1; }
    bool send(vms_common::network::TNVPacket&) override { return false; }
    TLayout* layout() const override { return layout_; }
    void setLayout(TLayout* layout) override { layout_ = layout; }
    TLayout* previousLayout() const override { return nullptr; }
    void setOriginalLayout() override {}
    QWidget* layoutContainer() const override { return view.layoutArea(); }
    QScrollArea* layoutScrollArea() const override { return view.scrollArea(); }
    QWidget* window() const override { return const_cast<BasicLayoutPanelView*>(&view); }
    TFullScreenLayout* fullScreenLayout() const override { return const_cast<TFullScreenLayout*>(&fullScreen); }
    void layoutChanged() override { ++layoutChanges; }
    void reportChanged() override {}

    BasicLayoutPanelView view;
    TFullScreenLayout fullScreen;
    bool selected = false;
    int layoutChanges = 0;

private:
    TLayout* layout_ = nullptr;
};

// Mean absolute difference per channel (blue, green, red) between the image's rectangle and a tight BGR24
// picture of the rectangle's size.
std::array<double, 3> firstWindowDifference(const QImage& image, QRect area, const std::string& bgr)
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

// The clip frame a picture is nearest to, with its difference.
struct FrameMatch {
    int index = -1;
    std::array<double, 3> difference{1e9, 1e9, 1e9};
    double worst() const { return std::max(difference[0], std::max(difference[1], difference[2])); }
};

FrameMatch nearestFrame(const QImage& image, QRect area, const std::vector<std::string>& frames)
{
    FrameMatch best;
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::array<double, 3> difference = firstWindowDifference(image, area, frames[i]);
        const double sum = difference[0] + difference[1] + difference[2];
        if (sum < best.difference[0] + best.difference[1] + best.difference[2]) {
            best.index = static_cast<int>(i);
            best.difference = difference;
        }
    }
    return best;
}

class FirstWindow_peer : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    void SetUp() override
    {
        QObject::connect(&delivery, &QTimer::timeout, [this] { poster.deliver(); });
        delivery.start(5);
        ffmpeg = vexor::test::findProgram("ffmpeg");
        ASSERT_FALSE(ffmpeg.empty()) << "program not installed: ffmpeg";
        makeClips();
        ASSERT_FALSE(HasFatalFailure());

        link.state.uniqueId = std::to_string(kFirstServer);
        link.state.managementAddress = "127.0.0.1";
        for (int camera = 1; camera <= kLiveCameras; ++camera) {
            link.state.cameras.push_back(
                {camera, "Live " + std::to_string(camera), "10.0.0." + std::to_string(camera), false});
        }
        link.state.cameras.push_back({kPlaybackCamera, "Recorded", "10.0.0.5", false});
        link.state.cameras.push_back({kPlayedCamera, "Played", "10.0.0.6", false});
        link.state.cameras.push_back({kDroppedCamera, "Dropped", "10.0.0.7", false});
        link.answerStartupRequests();
        script.setFrames(kPlaybackCamera, RecordingScript::framesFrom(recorded, kRecordingStart, 600));
        std::vector<RecordingScript::Coded> dense;
        for (int i = 0; i < 250; ++i) {
            dense.push_back(recorded[static_cast<size_t>(i % kRecordedFrames)]);
        }
        script.setFrames(kPlayedCamera, RecordingScript::framesFrom(dense, kPlaybackPosition - 1.0 / 86400, 0.04));
        script.setFrames(kDroppedCamera, RecordingScript::framesFrom(dense, kPlaybackPosition - 1.0 / 86400, 0.04));

        std::unique_ptr<engine::TKovaServer> owned = vexor::test::makeLinkSession(server);
        session = owned.get();
        servers->AddServer(owned.release());
        ASSERT_TRUE(vexor::test::loginLinkSession(*session));
        for (unsigned request :
             {engine::KovaServerCommands::StartupServerSettings, engine::KovaServerCommands::StartupDeviceList}) {
            session->Commands().SendStartupRequest(request);
        }
        requests = std::make_unique<engine::RemoteServersRequestService>(*servers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests->hasDevice(kFirstServer, kPlaybackCamera); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return status::StatusList::get(status::kServerConnectionStatusType)
                           .value(std::to_string(kFirstServer)) == kova::kServerOk;
            },
            10000));
        servers->MergeDeviceList(session);
        // The recording's range, as the server pushes it after a recording change.
        vms_common::network::TNVPacket ranges(0x40010140);
        RecordingServerLink::addInt(ranges, 0x40110151, kPlaybackCamera);
        RecordingServerLink::addDouble(ranges, 0x40010002, kRecordingStart);
        RecordingServerLink::addDouble(ranges, 0x40010002, kRecordingEnd);
        RecordingServerLink::addUInt64(ranges, 0x400102CD, 1);
        RecordingServerLink::addUInt64(ranges, 0x400102CE, 2);
        RecordingServerLink::addUInt64(ranges, 0x400102CF, 3);
        server.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(ranges));
        ASSERT_TRUE(poster.waitFor(43, 10s));

        clientEngine = std::make_unique<engine::ClientEngine>(3);
        service = std::make_shared<engine::ClientMediaService>(*clientEngine, 0, *requests);
        playbacks[0].setPlaybackSynchronizer(clientEngine->getPlaybackSynchronizer(0));
        playbacks[0].activate();

        auto rights = std::make_shared<engine::OperatorRights>("anna", "", 0);
        rights->playbackControl = true;
        rights->exportControl = true;
        playbacks[0].setSettings(*rights);
        layouts.hooks().userName = "anna";
        layouts.hooks().mediaService = service;
        layouts.setSettings(rights);
        layouts.setServer(servers.get());
        layouts.setLayoutMonitors({&screen});
        screen.view.setGeometry(0, 0, 1920, 1080);
    }

    void TearDown() override
    {
        stopStreaming();
        // The screen lets go of its layout before the controller deletes the layouts.
        if (TLayout* shown = screen.layout()) {
            shown->setContainer(nullptr);
            screen.setLayout(nullptr);
        }
        layouts.hooks().monitors.clear();
        layouts.clearLayouts();
        layoutController.reset();
        if (std::shared_ptr<engine::TPlaybackSynchronizer> sync =
                clientEngine ? clientEngine->findPlaybackSynchronizer(0) : nullptr) {
            sync->dateTimeChanged = nullptr;
            sync->playingChanged = nullptr;
            sync->stopPlayback();
        }
        playbackControllers.reset();
        service.reset();
        clientEngine.reset();
        requests.reset();
        servers->StopAll();
    }

    void makeClips()
    {
        const std::string live = vexor::test::media::ffmpegFile(
            ffmpeg, "first_window_live.h264",
            {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-frames:v", std::to_string(kLiveFrames), "-c:v",
             "libx264", "-preset", "veryfast", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
        ASSERT_FALSE(live.empty());
        liveClip = live;
        liveFrames = vexor::test::media::splitH264(vexor::test::readFile(live));
        ASSERT_EQ(liveFrames.size(), static_cast<size_t>(kLiveFrames));
        const std::string stored = vexor::test::media::ffmpegFile(
            ffmpeg, "first_window_recorded.h264",
            {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=1", "-frames:v", std::to_string(kRecordedFrames), "-c:v",
             "libx264", "-preset", "veryfast", "-g", "1", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
        ASSERT_FALSE(stored.empty());
        recordedClip = stored;
        for (const auto& frame : vexor::test::media::splitH264(vexor::test::readFile(stored))) {
            recorded.push_back({frame->frameType(), frame->isKeyFrame(), std::string(frame->memory(), frame->size())});
        }
        ASSERT_EQ(recorded.size(), static_cast<size_t>(kRecordedFrames));
    }

    // ffmpeg's decoding of every frame of the clip scaled bilinear to the size, BGR24.
    std::vector<std::string> reference(const std::string& clip, QSize size, const std::string& name)
    {
        vexor::test::TempDir folder;
        const std::string file = folder.file(name + ".bgr");
        EXPECT_EQ(vexor::test::media::runProgram(ffmpeg, {"-v", "error", "-i", clip, "-vf",
                                                          "scale=" + std::to_string(size.width()) + ":" +
                                                              std::to_string(size.height()) + ":flags=bilinear",
                                                          "-pix_fmt", "bgr24", "-f", "rawvideo", file}),
                  0);
        const std::string bytes = vexor::test::readFile(file);
        const size_t frameBytes = static_cast<size_t>(size.width()) * size.height() * 3;
        std::vector<std::string> frames;
        for (size_t at = 0; frameBytes > 0 && at + frameBytes <= bytes.size(); at += frameBytes) {
            frames.push_back(bytes.substr(at, frameBytes));
        }
        return frames;
    }

    // A live picture message as the recording server sends it: the device, the encoded frame, its time.
    static std::vector<uint8_t> livePicture(int32_t camera, const vms_common::graphics::TVideoDataStream& frame,
                                            int index)
    {
        vms_common::network::TNVPacket packet(0x400D012D);
        RecordingServerLink::addInt(packet, 0x110003, camera);
        packet.addField(0x40010046, frame.rawData(), static_cast<int32_t>(frame.rawSize()), 2);
        RecordingServerLink::addDouble(packet, 0x400D0001, 46037.5 + index / 86400.0 / 25.0);
        return NvRecordingServer::packetBytes(packet);
    }

    // The stand-in streams the clip to the four cameras at the clip's pace, looping, until stopped.
    void startStreaming()
    {
        std::vector<std::vector<std::vector<uint8_t>>> pictures(kLiveCameras);
        streaming = true;
        pusher = std::thread([this] {
            int index = 0;
            while (streaming) {
                for (int camera = 1; camera <= kLiveCameras; ++camera) {
                    const auto& frame = *liveFrames[static_cast<size_t>((index + camera * 10) % kLiveFrames)];
                    server.push(NvRecordingServer::Channel::Stream, livePicture(camera, frame, index));
                }
                ++index;
                // The clip's own pace; a late picture is simply late.
                std::this_thread::sleep_for(40ms);
            }
        });
    }
    void stopStreaming()
    {
        streaming = false;
        if (pusher.joinable()) {
            pusher.join();
        }
    }

    // The camera states as the server reports them: normal (the panels show the picture, no message).
    void reportCamerasNormal()
    {
        for (TfoViewerPanel* panel : layout()->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            if (video != nullptr && video->viewer()) {
                status::StatusList::get(status::kDeviceStatusType)
                    .set(video->viewer()->cameraUid(), kova::kCameraNormal, status::kDeviceStatusType);
            }
        }
    }

    TLayout* layout() const { return layouts.hooks().layouts.findByName("First"); }
    TfoViewerPanelVideo* video(int number) const
    {
        return qobject_cast<TfoViewerPanelVideo*>(layout()->panels.findByNumber(number));
    }
    // Where a panel's picture lies in the window's picture, in device pixels, above its OSD bar.
    QRect pictureArea(const QImage& window, VideoWidget* widget) const
    {
        const qreal ratio = window.devicePixelRatio();
        const QPoint at = widget->mapTo(&screen.view, QPoint(0, 0)) * ratio;
        const QSize pixels = widget->pixelSize();
        return QRect(at, QSize(pixels.width(), pixels.height() - kOsdBarRows * qRound(ratio)));
    }
    QImage grabWindow()
    {
        QImage picture = widgets_test::grabWindowPixels(screen.view);
        picture.setDevicePixelRatio(screen.view.devicePixelRatioF());
        return picture;
    }
    // The screenshots' suffix ("_x2" is added for ratio 2 when saving).
    std::string platform() const { return QGuiApplication::platformName().toStdString(); }

    FirstWindowPoster poster;
    QTimer delivery;
    std::string ffmpeg;
    std::string liveClip;
    std::string recordedClip;
    vexor::test::media::Frames liveFrames;
    std::vector<RecordingScript::Coded> recorded;
    NvRecordingServer server{vexor::test::linkServerOptions()};
    RecordingServerLink link{server};
    RecordingScript script{server};
    std::unique_ptr<engine::TKovaServerList> servers =
        std::make_unique<engine::TKovaServerList>(std::make_unique<engine::ClientServerMessageHandler>());
    engine::TKovaServer* session = nullptr;  // Owned by the list.
    std::unique_ptr<engine::RemoteServersRequestService> requests;
    std::unique_ptr<engine::ClientEngine> clientEngine;
    std::shared_ptr<engine::ClientMediaService> service;
    // Made and gone before the engine: the playback controller holds the engine's synchroniser, whose strand
    // must not outlive the engine's threads.
    std::unique_ptr<std::array<TCtrlPlayback, 2>> playbackControllers =
        std::make_unique<std::array<TCtrlPlayback, 2>>();
    std::array<TCtrlPlayback, 2>& playbacks = *playbackControllers;
    std::unique_ptr<TCtrlLayout> layoutController = std::make_unique<TCtrlLayout>(playbacks);
    TCtrlLayout& layouts = *layoutController;
    FirstWindowScreen screen;
    std::atomic<bool> streaming{false};
    std::thread pusher;
};

TEST_F(FirstWindow_peer, TheFirstLayoutShowsLiveAndRecordedVideoAndTheTimelineUnderTheBar)
{
    layouts.layoutsStore().setText(firstWindowLayouts());
    ASSERT_NE(layout(), nullptr);
    ASSERT_TRUE(layouts.placement().selectLayout("First"));
    EXPECT_TRUE(screen.selected);
    ASSERT_EQ(screen.layout(), layout());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen.view));
    EXPECT_EQ(layout()->container, screen.view.layoutArea());
    EXPECT_EQ(screen.layoutChanges, 1);
    for (int number = 1; number <= 5; ++number) {
        ASSERT_NE(video(number), nullptr) << number;
        ASSERT_TRUE(video(number)->viewer()) << number;
    }
    reportCamerasNormal();

    // ---- Live: every panel shows the clip as ffmpeg decodes it, and a second later another picture.
    const QSize livePixels = video(1)->videoWidget()->pixelSize();
    for (int number = 2; number <= kLiveCameras; ++number) {
        ASSERT_EQ(video(number)->videoWidget()->pixelSize(), livePixels) << number;
    }
    const std::vector<std::string> liveReference = reference(liveClip, livePixels, "first_window_live");
    ASSERT_EQ(liveReference.size(), static_cast<size_t>(kLiveFrames));
    std::array<int, kLiveCameras> painted{};
    startStreaming();
    for (int number = 1; number <= kLiveCameras; ++number) {
        VideoWidget* widget = video(number)->videoWidget();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->framePaintCount() > 2; }, 20000)) << number;
    }
    const QImage first = grabWindow();
    std::array<int, kLiveCameras> firstShown{};
    for (int number = 1; number <= kLiveCameras; ++number) {
        firstShown[static_cast<size_t>(number - 1)] =
            nearestFrame(first, pictureArea(first, video(number)->videoWidget()), liveReference).index;
    }
    // Later each panel shows another picture of the clip. A panel may paint its picture again before the
    // next one comes (a busy machine), and the clip comes round again every 1.6 s, so the window is grabbed
    // again after each panel has painted, until every panel shows another picture: twenty grabs at most
    // (a panel that stands still stays on its picture in all of them), however long a loaded machine takes.
    QImage second;
    bool everyPanelMoved = false;
    for (int grab = 0; grab < 20 && !everyPanelMoved; ++grab) {
        for (int number = 1; number <= kLiveCameras; ++number) {
            painted[static_cast<size_t>(number - 1)] = video(number)->videoWidget()->framePaintCount();
        }
        for (int number = 1; number <= kLiveCameras; ++number) {
            VideoWidget* widget = video(number)->videoWidget();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return widget->framePaintCount() > painted[static_cast<size_t>(number - 1)]; }, 60000))
                << number;
        }
        second = grabWindow();
        everyPanelMoved = true;
        for (int number = 1; number <= kLiveCameras && everyPanelMoved; ++number) {
            const QRect area = pictureArea(second, video(number)->videoWidget());
            everyPanelMoved =
                nearestFrame(second, area, liveReference).index != firstShown[static_cast<size_t>(number - 1)];
        }
    }
    stopStreaming();
    mainwindow_test::saveScreenshot(first, "first_window_live_" + platform());
    mainwindow_test::saveScreenshot(second, "first_window_live_later_" + platform());
    for (int number = 1; number <= kLiveCameras; ++number) {
        SCOPED_TRACE("live panel " + std::to_string(number));
        const QRect area = pictureArea(first, video(number)->videoWidget());
        const FrameMatch before = nearestFrame(first, area, liveReference);
        const FrameMatch after = nearestFrame(second, area, liveReference);
        EXPECT_LE(before.worst(), 2.0) << before.difference[0] << " " << before.difference[1] << " "
                                       << before.difference[2];
        EXPECT_LE(after.worst(), 2.0) << after.difference[0] << " " << after.difference[1] << " "
                                      << after.difference[2];
        EXPECT_NE(before.index, after.index);
    }

    // ---- Playback: the controller moves to a moment of the recording; the panel shows the frame there and
    // the timeline stands at it.
    VideoWidget* playbackWidget = video(5)->videoWidget();
    const int playbackPainted = playbackWidget->framePaintCount();
    playbacks[0].setPlaybackDateTime(kova::TDateTime(kPlaybackPosition), std::string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return playbackWidget->framePaintCount() > playbackPainted; }, 20000));
    ASSERT_TRUE(script.waitForRequests(1, 10s));
    const std::vector<RecordingScript::Request> asked = script.requestsOf(kPlaybackCamera);
    ASSERT_FALSE(asked.empty());
    EXPECT_NEAR(asked.back().time, kPlaybackPosition, 1.0 / 86400000.0);
    auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(layout()->panels.findByNumber(6));
    ASSERT_NE(timeline, nullptr);
    ASSERT_EQ(timeline->timelineState().cameras.size(), 1u);
    EXPECT_EQ(timeline->timelineState().cameras[0].deviceId, kPlaybackCamera);
    EXPECT_DOUBLE_EQ(timeline->timelineState().cameras[0].firstRecordingDateTime.value(), kRecordingStart);
    timeline->systemTimerTick();
    QWidget* detail = timeline->cameraDetailView().findChild<QWidget*>(QStringLiteral("cameraTime"));
    ASSERT_NE(detail, nullptr);
    // The picture once the timeline has repainted at the position.
    QImage shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            timeline->systemTimerTick();
            shown = grabWindow();
            return std::abs(timeline->timelineState().currentDateTime - kPlaybackPosition) < 1e-9;
        },
        10000));
    QCoreApplication::processEvents();
    shown = grabWindow();
    mainwindow_test::saveScreenshot(shown, "first_window_" + platform());

    const std::vector<std::string> recordedReference =
        reference(recordedClip, playbackWidget->pixelSize(), "first_window_recorded");
    ASSERT_EQ(recordedReference.size(), static_cast<size_t>(kRecordedFrames));
    const FrameMatch played = nearestFrame(shown, pictureArea(shown, playbackWidget), recordedReference);
    EXPECT_EQ(played.index, kShownRecordedFrame);
    EXPECT_LE(played.worst(), 2.0) << played.difference[0] << " " << played.difference[1] << " "
                                   << played.difference[2];

    // The camera's row: dark before the recording's first moment, the row colour from it on.
    const TimelinePixelTable& table = timeline->pixelTable();
    int boundary = -1;
    for (int x = 0; x < detail->width(); ++x) {
        if (table.value(x + kTimelineMargin, kTimelineColumnLeft) >= kRecordingStart) {
            boundary = x;
            break;
        }
    }
    ASSERT_GT(boundary, 3);
    ASSERT_LT(boundary, detail->width() - 3);
    const qreal ratio = shown.devicePixelRatio();
    const auto probe = [&](int x, int y) {
        const QPoint at = detail->mapTo(&screen.view, QPoint(x, y)) * ratio;
        return QColor(shown.pixel(at + QPoint(qRound(ratio) / 2, qRound(ratio) / 2)));
    };
    EXPECT_EQ(probe(boundary - 3, 14), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(probe(boundary + 3, 14), QColor(0x30, 0x30, 0x30));

    // The primary monitor bar above it all: its background, then its accent line in row 40.
    const int middle = screen.view.width() / 2;
    for (int y : {0, 20, 39}) {
        EXPECT_EQ(mainwindow_test::colorAt(shown, QPoint(middle, y)), QColor(0x20, 0x20, 0x20)) << y;
    }
    EXPECT_EQ(mainwindow_test::colorAt(shown, QPoint(middle, 40)), QColor(0xc2, 0xcd, 0x23));
}

// A camera dropped on the playback panel while playback runs: the controller stops around the change and
// plays on, now asking the server for the new camera's pictures.
// Live frames repaint their pictures alone: while four panels play, no other widget of the monitor window
// paints (the window, its layout area, the panels and their frames would each fill their backgrounds under
// the pictures at every frame, a whole layout area's worth of memory written for each picture).
TEST_F(FirstWindow_peer, LiveFramesRepaintOnlyThePictures)
{
    layouts.layoutsStore().setText(firstWindowLiveLayouts());
    ASSERT_NE(layout(), nullptr);
    ASSERT_TRUE(layouts.placement().selectLayout("First"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen.view));
    for (int number = 1; number <= kLiveCameras; ++number) {
        ASSERT_NE(video(number), nullptr) << number;
    }
    reportCamerasNormal();
    startStreaming();
    for (int number = 1; number <= kLiveCameras; ++number) {
        VideoWidget* widget = video(number)->videoWidget();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->framePaintCount() > 2; }, 20000)) << number;
    }
    QApplication::processEvents();
    std::array<int, kLiveCameras> before{};
    for (int number = 1; number <= kLiveCameras; ++number) {
        before[static_cast<size_t>(number - 1)] = video(number)->videoWidget()->framePaintCount();
    }
    FirstWindowPaints paints;
    for (int number = 1; number <= kLiveCameras; ++number) {
        VideoWidget* widget = video(number)->videoWidget();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return widget->framePaintCount() >= before[static_cast<size_t>(number - 1)] + 10; }, 20000))
            << number;
    }
    stopStreaming();
    std::string others;
    for (const auto& [name, count] : paints.painted) {
        others += name + ": " + std::to_string(count) + "; ";
    }
    EXPECT_EQ(others, "");
}

TEST_F(FirstWindow_peer, ACameraDroppedOnThePlaybackPanelKeepsPlaying)
{
    layouts.layoutsStore().setText(firstWindowLayouts());
    ASSERT_TRUE(layouts.placement().selectLayout("First"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen.view));
    ASSERT_TRUE(video(5)->viewer());
    // A camera with a recording of its own at the position (the first one's pictures lie ten minutes apart:
    // it would play past the others' recordings at once).
    layouts.panelDevices().setDeviceOnPanelNumber("L-FIRST", 5, kFirstServer, kPlayedCamera);
    reportCamerasNormal();
    playbacks[0].setPlaybackDateTime(kova::TDateTime(kPlaybackPosition), std::string());
    playbacks[0].startIfStopped();
    ASSERT_TRUE(playbacks[0].playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.requestsOf(kPlayedCamera).size() >= 2; }, 20000));

    layout()->callbacks().onDeviceDropped("L-FIRST", 5, kFirstServer, kDroppedCamera);
    EXPECT_EQ(video(5)->deviceId, kDroppedCamera);
    ASSERT_TRUE(video(5)->viewer());
    EXPECT_TRUE(playbacks[0].playing());
    // The new camera's pictures are asked for and drawn while it plays.
    VideoWidget* widget = video(5)->videoWidget();
    const int painted = widget->framePaintCount();
    const auto describe = [this] {
        std::string text;
        for (const RecordingScript::Request& r : script.requests()) {
            text += std::to_string(r.deviceId) + "/" + std::to_string(r.location) + "@" +
                    std::to_string((r.time - kPlaybackPosition) * 86400) + (r.answered ? " " : "(held) ");
        }
        return text + (playbacks[0].playing() ? "playing" : "stopped");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.requestsOf(kDroppedCamera).size() >= 3; }, 20000)) << describe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->framePaintCount() > painted; }, 20000)) << describe();
    EXPECT_TRUE(playbacks[0].playing());
    const std::vector<RecordingScript::Request> asked = script.requestsOf(kDroppedCamera);
    EXPECT_GE(asked.front().time, kPlaybackPosition - 1.0 / 86400);
    playbacks[0].stopIfPlaying();
}

}  // namespace
