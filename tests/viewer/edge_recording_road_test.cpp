// Edge-recording previews end to end: the recordings screen's controller over a session logged in to the
// recording-server stand-in, the request service, the media service and the client engine with its real
// edge-image step. The stand-in answers each picture request from a scripted recording of 1920 x 1080 MJPEG
// frames made by ffmpeg; the pictures come back scaled into 200 x 150 on the engine's threads, in the order
// they were asked for, each followed by message 67, and show in the recordings grid when the message is
// handled. Each picture is told apart by comparing it with ffmpeg's own decoding of the clip.
#include "client/config/controllers/layout_config_ctrls.h"
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/controllers/storage_export.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/recorded_video/export/edge_recording_image_synchronizer.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/recording_script.h"
#include "tests/server_link/client_test_support.h"
#include "tests/viewer/edge_layout_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingScript;
using vexor::test::RecordingServerLink;
namespace kcc = vms_common::kova_core_client;

constexpr uint64_t kEdgeRoadServer = 21;
constexpr int kEdgeRoadFrames = 10;
constexpr double kEdgeRoadStart = 46000.5;  // 12:00:00.000 UTC
constexpr double kEdgeRoadStep = 0.04;  // seconds between frames
constexpr int kEdgeRoadWidth = 200;
constexpr int kEdgeRoadHeight = 112;

struct EdgeRoadClip {
    std::vector<RecordingScript::Coded> coded;
    // ffmpeg's decoding of each frame scaled to 200 x 112, RGB24.
    std::vector<std::string> reference;
};

const EdgeRoadClip& edgeRoadClip(const std::string& ffmpeg)
{
    static const EdgeRoadClip clip = [&ffmpeg] {
        EdgeRoadClip made;
        const std::string file = vexor::test::media::ffmpegFile(ffmpeg, "edge_road.mjpeg",
                                                                {"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25",
                                                                 "-frames:v", std::to_string(kEdgeRoadFrames), "-c:v",
                                                                 "mjpeg", "-q:v", "3", "-f", "mjpeg"});
        if (file.empty()) {
            return made;
        }
        const std::string stream = vexor::test::readFile(file);
        size_t start = stream.find("\xff\xd8\xff");
        while (start != std::string::npos) {
            const size_t next = stream.find("\xff\xd8\xff", start + 3);
            made.coded.push_back(
                {0, true, stream.substr(start, (next == std::string::npos ? stream.size() : next) - start)});
            start = next;
        }
        const std::string scaled = vexor::test::media::ffmpegFile(
            ffmpeg, "edge_road.rgb",
            {"-i", file, "-vf", "scale=200:112:flags=area", "-pix_fmt", "rgb24", "-f", "rawvideo"});
        const std::string bytes = scaled.empty() ? std::string() : vexor::test::readFile(scaled);
        const size_t frameBytes = static_cast<size_t>(kEdgeRoadWidth) * kEdgeRoadHeight * 3;
        for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
            made.reference.push_back(bytes.substr(at, frameBytes));
        }
        return made;
    }();
    return clip;
}

double edgeRoadTime(int frame)
{
    return kEdgeRoadStart + frame * kEdgeRoadStep / 86400.0;
}

// Mean absolute difference per byte between the image and a reference frame.
double edgeRoadDifference(const QImage& image, const std::string& reference)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < kEdgeRoadHeight; ++y) {
        const uchar* row = rgb.constScanLine(y);
        for (int x = 0; x < kEdgeRoadWidth * 3; ++x) {
            sum += std::abs(row[x] - static_cast<uint8_t>(reference[static_cast<size_t>(y) * kEdgeRoadWidth * 3 + x]));
        }
    }
    return sum / (kEdgeRoadWidth * kEdgeRoadHeight * 3.0);
}

// The reference frame nearest the image.
int edgeRoadNearestFrame(const QImage& image, const std::vector<std::string>& reference, double& difference)
{
    int best = -1;
    difference = std::numeric_limits<double>::max();
    for (size_t i = 0; i < reference.size(); ++i) {
        const double d = edgeRoadDifference(image, reference[i]);
        if (d < difference) {
            difference = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The export client as far as the edge screen uses it: a camera's edge stream (display type 32) through the
// media service, and all of them stopped.
class EdgeRoadExport : public IStorageExport {
public:
    explicit EdgeRoadExport(kcc::ClientMediaService& media) : media_(media) {}
    uint64_t startStream(uint64_t serverId, int deviceId, int displayType) override
    {
        vms_common::kova_core::StreamRequest request;
        request.serverId = serverId;
        request.deviceId = deviceId;
        request.displayType = displayType;
        request.id = 0;
        request.playbackStreamType = 1;
        std::shared_ptr<kcc::TDeviceViewer> viewer = media_.start(request);
        if (!viewer) {
            return 0;
        }
        viewers_.push_back(viewer);
        return viewers_.size();
    }
    void stopStreams(int displayType) override
    {
        std::vector<std::shared_ptr<kcc::TDeviceViewer>> kept;
        for (const auto& viewer : viewers_) {
            if (viewer->displayType() != displayType) {
                kept.push_back(viewer);
            }
        }
        viewers_.swap(kept);
    }
    size_t running() const { return viewers_.size(); }

private:
    kcc::ClientMediaService& media_;
    std::vector<std::shared_ptr<kcc::TDeviceViewer>> viewers_;
};

class EdgeRecordingRoad_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
        if (ffmpeg.empty()) {
            if (vexor::test::runningInCi()) {
                FAIL() << "required program missing: ffmpeg";
            }
            GTEST_SKIP() << "program not installed: ffmpeg";
        }
        clip = &edgeRoadClip(ffmpeg);
        ASSERT_EQ(clip->coded.size(), static_cast<size_t>(kEdgeRoadFrames));
        ASSERT_EQ(clip->reference.size(), static_cast<size_t>(kEdgeRoadFrames));
        script.setFrames(1, RecordingScript::framesFrom(clip->coded, edgeRoadTime(0), kEdgeRoadStep));
        // The second camera's recording is the first's backwards: its frames tell the cameras apart.
        std::vector<RecordingScript::Coded> backwards(clip->coded.rbegin(), clip->coded.rend());
        script.setFrames(2, RecordingScript::framesFrom(backwards, edgeRoadTime(0), kEdgeRoadStep));

        link.state.uniqueId = std::to_string(kEdgeRoadServer);
        link.state.managementAddress = "127.0.0.1";
        link.state.cameras = {{1, "Edge one", "10.0.0.1", false}, {2, "Edge two", "10.0.0.2", false}};
        link.answerStartupRequests();
        std::unique_ptr<kcc::TKovaServer> owned = vexor::test::makeLinkSession(server);
        session = owned.get();
        session->SetUniqueId("edge-road");
        servers->AddServer(owned.release());
        ASSERT_TRUE(vexor::test::loginLinkSession(*session));
        session->Commands().SendStartupRequest(kcc::KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(kcc::KovaServerCommands::StartupDeviceList);
        ASSERT_TRUE(posts.waitFor(24));
        ASSERT_TRUE(posts.waitFor(3));
        ASSERT_EQ(session->ServerId(), kEdgeRoadServer);
        // Pictures come back on the stream connection: it must have registered before the first request.
        ASSERT_TRUE(server.waitForPacket(0x20020001, 10s).has_value());
        requests = std::make_unique<kcc::RemoteServersRequestService>(*servers);
        engine = std::make_unique<kcc::ClientEngine>(2);
        media = std::make_unique<kcc::ClientMediaService>(*engine, 0, *requests);
        exports = std::make_unique<EdgeRoadExport>(*media);

        for (const int device : {1, 2}) {
            auto record = std::make_shared<vms_common::config::DeviceConfig>();
            record->uid.value = "edge-cam-" + std::to_string(device);
            record->name.value = record->uid.value;
            record->serverId.value = kEdgeRoadServer;
            record->deviceId.value = device;
            devices.add(record);
        }
        auto view = std::make_unique<edge_test::EdgeFakeRecordingView>(log, devices);
        screen = view.get();
        auto cache = std::make_unique<edge_test::EdgeFakePreviewCache>();
        previews = cache.get();
        controller = std::make_unique<CtrlEdgeRecording>(playbacks, exports.get(), std::move(view), std::move(cache));
        controller->setServer(servers.get());
        controller->setSynchronizer(engine->edgeRecordingImageSynchronizer());
        controller->init();
        controller->layout().setLayoutVisible(true);
        ASSERT_EQ(controller->chosenServerId(), kEdgeRoadServer);
        ASSERT_EQ(controller->chosenDeviceId(), 1);
        ASSERT_EQ(exports->running(), 1u);
    }

    void TearDown() override
    {
        controller.reset();
        exports.reset();
        media.reset();
        engine.reset();
        requests.reset();
        if (servers) {
            servers->StopAll();
        }
    }

    // The grid asks for the pictures of the frames, in this order, and the test waits until each came back.
    void askFor(int deviceId, const std::vector<int>& frames)
    {
        const size_t before = posts.count(CtrlEdgeRecording::kPreviewReadyMessage);
        for (const int frame : frames) {
            screen->previewWanted(kEdgeRoadServer, deviceId,
                                  kova::TDateTime(edgeRoadTime(frame)).format("yyyy-mm-dd hh:nn:ss.zzz"), frame);
        }
        ASSERT_TRUE(posts.waitFor(CtrlEdgeRecording::kPreviewReadyMessage, before + frames.size(), 30s))
            << posts.count(CtrlEdgeRecording::kPreviewReadyMessage) - before << " of " << frames.size();
    }

    vexor::test::PostRecorder posts;  // before the sessions' threads start
    NvRecordingServer server{vexor::test::linkServerOptions()};
    RecordingServerLink link{server};
    RecordingScript script{server};
    const EdgeRoadClip* clip = nullptr;
    std::unique_ptr<kcc::TKovaServerList> servers =
        std::make_unique<kcc::TKovaServerList>(std::make_unique<kcc::ClientServerMessageHandler>());
    kcc::TKovaServer* session = nullptr;  // Owned by the list.
    std::unique_ptr<kcc::RemoteServersRequestService> requests;
    std::unique_ptr<kcc::ClientEngine> engine;
    std::unique_ptr<kcc::ClientMediaService> media;
    std::unique_ptr<EdgeRoadExport> exports;
    std::array<TCtrlPlayback, 2> playbacks;
    QDeviceConfigCtrl devices;
    edge_test::EdgeLog log;
    edge_test::EdgeFakeRecordingView* screen = nullptr;  // Owned by the controller.
    edge_test::EdgeFakePreviewCache* previews = nullptr;  // Owned by the controller.
    std::unique_ptr<CtrlEdgeRecording> controller;
};

}  // namespace

TEST_F(EdgeRecordingRoad_peer, PicturesComeBackScaledInQueueOrderWithMessage67)
{
    const std::vector<int> wanted = {6, 2, 8, 0};
    askFor(1, wanted);
    const auto queued = previews->queuedSoFar();
    ASSERT_EQ(queued.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        SCOPED_TRACE(i);
        // Filed under the time the grid asked for, in the order it asked.
        EXPECT_NEAR(queued[i].time, edgeRoadTime(wanted[i]), 0.5 / 86400000.0);
        ASSERT_EQ(queued[i].image.size(), QSize(kEdgeRoadWidth, kEdgeRoadHeight));
        // Made on the engine's threads, not here, for the camera the picture shows.
        EXPECT_NE(queued[i].thread, std::this_thread::get_id());
        EXPECT_TRUE(queued[i].hasCamera);
        EXPECT_EQ(queued[i].serverId, kEdgeRoadServer);
        EXPECT_EQ(queued[i].deviceId, 1);
        double difference = 0;
        EXPECT_EQ(edgeRoadNearestFrame(queued[i].image, clip->reference, difference), wanted[i]);
        EXPECT_LT(difference, 4.0);
    }
    // Every request went out as an edge request (stream type 8) of the chosen camera.
    for (const RecordingScript::Request& request : script.requests()) {
        EXPECT_EQ(request.streamType, 8);
        EXPECT_EQ(request.deviceId, 1);
    }
    // Message 67, handled on this thread, shows each picture in the grid, oldest first.
    for (size_t i = 0; i < posts.count(CtrlEdgeRecording::kPreviewReadyMessage); ++i) {
        controller->showQueuedImage();
    }
    ASSERT_EQ(screen->recordingPreviews.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_NEAR(screen->recordingPreviews[i].first, edgeRoadTime(wanted[i]), 0.5 / 86400000.0) << i;
        EXPECT_EQ(screen->recordingPreviews[i].second.size(), QSize(kEdgeRoadWidth, kEdgeRoadHeight)) << i;
    }
}

// Another camera: its stream replaces the first one's and the engine step's entry follows it, so the
// pictures are the second camera's.
TEST_F(EdgeRecordingRoad_peer, AnotherCameraGetsTheEdgeStepsEntry)
{
    askFor(1, {3});
    screen->cameraList()->setCurrentUid("edge-cam-2");
    ASSERT_EQ(controller->chosenDeviceId(), 2);
    EXPECT_EQ(exports->running(), 1u);
    const size_t asked = script.requests().size();
    askFor(2, {3, 9});
    const auto queued = previews->queuedSoFar();
    ASSERT_EQ(queued.size(), 3u);
    double difference = 0;
    // Camera 2 plays the clip backwards: at frame 3 it shows the clip's frame 6, at 9 frame 0.
    EXPECT_EQ(edgeRoadNearestFrame(queued[1].image, clip->reference, difference), kEdgeRoadFrames - 1 - 3);
    EXPECT_EQ(edgeRoadNearestFrame(queued[2].image, clip->reference, difference), 0);
    // Each picture carries the camera it shows, so a picture of the first camera is never filed under the second.
    EXPECT_EQ(queued[0].deviceId, 1);
    EXPECT_EQ(queued[1].deviceId, 2);
    EXPECT_EQ(queued[2].deviceId, 2);
    const auto sent = script.requests();
    for (size_t i = asked; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].deviceId, 2) << i;
    }
    // Hidden: no edge stream, the step's queue empty.
    controller->layout().setLayoutVisible(false);
    EXPECT_EQ(exports->running(), 0u);
    EXPECT_EQ(engine->edgeRecordingImageSynchronizer()->queuedCount(), 0u);
}
