// What the road tests of the analytics pages share: the UI thread's side of the client's posts, as the
// application's dispatcher handles them, a live picture message of the recording-server stand-in, and a
// fixture with a camera of the stand-in that keeps its analytics documents, a logged-in session, the client
// media service over it and an ffmpeg clip of a still picture to stream.
//
//   AnalyticsRoadPoster poster(true);            // true: posted functions (code 112) run as well
//   poster.route = [&](RestPacketObject& reply) { ...as the main controller hands replies on... };
//   ASSERT_TRUE(poster.runUntil([&] { return loaded(); }));
//   server.push(Channel::Stream, analyticsRoadPicture(*frames[0], camera, 0));
//
//   class PageRoad_peer : public AnalyticsRoadFixture {
//       PageRoad_peer() : AnalyticsRoadFixture(23, 6, "CameraType=Hikvision\n") {}
//       void storeDocuments() override { camera->store("dorsk", "settings", text); }
//       void route(RestPacketObject& reply) override { ... }
//   };
//
// The engine's main-thread calls, the session's replies and the posted functions wait in queues of the
// poster's own (a std::mutex the thread sanitizer sees) until the test's thread takes them with runQueued.
#pragma once

#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/strings/state_names.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/status/status_list.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/media_service/media_service_messages.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_camera_analytics.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace analytics_road {

class AnalyticsRoadPoster : public MessagePoster {
public:
    // With runFunctions, the functions the media service posts (device settings for its viewers, viewers
    // released on other threads) run on the test's thread too; without, they are dropped.
    explicit AnalyticsRoadPoster(bool runFunctions = false) : runFunctions_(runFunctions)
    {
        setMessagePoster(this);
        vms_common::kova_core::initPendingCalls();
    }
    ~AnalyticsRoadPoster() override
    {
        vms_common::kova_core::shutdownPendingCalls();
        setMessagePoster(nullptr);
    }
    AnalyticsRoadPoster(const AnalyticsRoadPoster&) = delete;
    AnalyticsRoadPoster& operator=(const AnalyticsRoadPoster&) = delete;

    bool postMessage(int code, uint64_t first, uint64_t, bool) override
    {
        if (code == vms_common::kova_core::kMainThreadCallMessage) {
            std::lock_guard<std::mutex> lock(mutex_);
            keys_.push_back(first);
        }
        return true;
    }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        namespace link = vms_common::kova_core_client;
        if (code == link::kObjectHttpReply) {
            std::lock_guard<std::mutex> lock(mutex_);
            replies_.push_back(std::static_pointer_cast<link::RestPacketObject>(object));
        } else if (code == link::kMediaServicePostFunction && runFunctions_) {
            std::lock_guard<std::mutex> lock(mutex_);
            functions_.push_back(std::static_pointer_cast<std::function<void()>>(object));
        }
        return true;
    }
    // Runs the queued main-thread calls, hands every queued reply to the route and runs the posted
    // functions, each kind in the order it came.
    void runQueued()
    {
        std::deque<uint64_t> keys;
        std::deque<std::shared_ptr<vms_common::kova_core_client::RestPacketObject>> replies;
        std::deque<std::shared_ptr<std::function<void()>>> functions;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            keys.swap(keys_);
            replies.swap(replies_);
            functions.swap(functions_);
        }
        for (uint64_t key : keys) {
            vms_common::kova_core::runPendingCall(key);
        }
        for (const auto& reply : replies) {
            if (route && reply && reply->server && reply->payload) {
                route(*reply);
            }
        }
        for (const auto& function : functions) {
            if (function && *function) {
                (*function)();
            }
        }
    }
    // Runs queued work and Qt's events until the condition holds; false after a generous minute.
    bool runUntil(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(
            [&] {
                runQueued();
                return condition();
            },
            60000);
    }

    std::function<void(vms_common::kova_core_client::RestPacketObject&)> route;

private:
    const bool runFunctions_;
    std::mutex mutex_;
    std::deque<uint64_t> keys_;  // Guarded by mutex_.
    std::deque<std::shared_ptr<vms_common::kova_core_client::RestPacketObject>> replies_;  // Guarded by mutex_.
    std::deque<std::shared_ptr<std::function<void()>>> functions_;  // Guarded by mutex_.
};

// A live picture message as the recording server sends it: the device, the whole encoded frame, its time
// (25 frames a second from a fixed start).
inline std::vector<uint8_t> analyticsRoadPicture(const vms_common::graphics::TVideoDataStream& frame, int32_t device,
                                                 int index)
{
    vms_common::network::TNVPacket packet(0x400D012D);
    vexor::test::RecordingServerLink::addInt(packet, 0x110003, device);
    packet.addField(0x40010046, frame.rawData(), static_cast<int32_t>(frame.rawSize()), 2);
    vexor::test::RecordingServerLink::addDouble(packet, 0x400D0001, 46000.5 + index / 86400.0 / 25.0);
    return vexor::test::NvRecordingServer::packetBytes(packet);
}

class AnalyticsRoadFixture : public ::testing::Test, protected widgets_test::WithApp {
protected:
    static constexpr int kClipFrames = 25;

    // The camera `cameraId` of server `serverId`, with further lines of its device settings.
    AnalyticsRoadFixture(uint64_t serverId, int32_t cameraId, std::string extraSettings = std::string())
        : serverId_(serverId), cameraId_(cameraId), extraSettings_(std::move(extraSettings))
    {
    }

    void SetUp() override
    {
        ffmpeg = vexor::test::findProgram("ffmpeg");
        ASSERT_FALSE(ffmpeg.empty()) << "program not installed: ffmpeg";
        clip = vexor::test::media::ffmpegFile(ffmpeg, "analytics_road_640x360.h264",
                                              {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=1", "-vf", "fps=25",
                                               "-frames:v", std::to_string(kClipFrames), "-c:v", "libx264", "-g", "25",
                                               "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
        ASSERT_FALSE(clip.empty());
        frames = vexor::test::media::splitH264(vexor::test::readFile(clip));
        ASSERT_EQ(frames.size(), static_cast<size_t>(kClipFrames));

        // Replies go on from the start: the session asks for every camera's masks after its device list.
        poster.route = [this](vms_common::kova_core_client::RestPacketObject& reply) { route(reply); };
        namespace status = vms_common::kova_core_client::status;
        status::StatusList::get(status::kServerConnectionStatusType)
            .set(std::to_string(serverId_), kova::kServerOk, 15);
        server = std::make_unique<vexor::test::NvRecordingServer>(vexor::test::linkServerOptions());
        recordingLink = std::make_unique<vexor::test::RecordingServerLink>(*server);
        recordingLink->state.uniqueId = std::to_string(serverId_);
        recordingLink->state.cameras = {{cameraId_, "Gate camera", "10.0.0.6", false, extraSettings_}};
        recordingLink->answerStartupRequests();
        camera = std::make_unique<vexor::test::CameraAnalytics>(*server, cameraId_);
        storeDocuments();

        namespace link = vms_common::kova_core_client;
        servers = std::make_unique<link::TKovaServerList>(std::make_unique<link::ClientServerMessageHandler>());
        std::unique_ptr<link::TKovaServer> owned = vexor::test::makeLinkSession(*server);
        session = owned.get();
        servers->AddServer(owned.release());
        ASSERT_TRUE(vexor::test::loginLinkSession(*session));
        for (unsigned request :
             {link::KovaServerCommands::StartupServerSettings, link::KovaServerCommands::StartupDeviceList}) {
            session->Commands().SendStartupRequest(request);
        }
        requests = std::make_unique<link::RemoteServersRequestService>(*servers);
        ASSERT_TRUE(poster.runUntil([&] { return requests->hasDevice(serverId_, cameraId_); }));
        ASSERT_EQ(session->ServerId(), serverId_);
        engine = std::make_unique<link::ClientEngine>(3);
        service = std::make_shared<link::ClientMediaService>(*engine, 0, *requests);
    }

    // Derived fixtures let their pages and panels go first, then call this.
    void TearDown() override
    {
        poster.route = nullptr;
        service.reset();
        engine.reset();
        requests.reset();
        if (servers) {
            servers->StopAll();
        }
        servers.reset();
    }

    // Before the session logs in: the documents the camera starts with.
    virtual void storeDocuments() {}
    // A reply of the session, on the test's thread.
    virtual void route(vms_common::kova_core_client::RestPacketObject& /*reply*/) {}

    // The camera's state as the recording server reports it: normal.
    void reportCameraNormal(const TfoViewerPanelVideo& panel)
    {
        namespace status = vms_common::kova_core_client::status;
        ASSERT_TRUE(panel.viewer());
        status::StatusList::get(status::kDeviceStatusType)
            .set(panel.viewer()->cameraUid(), kova::kCameraNormal, status::kDeviceStatusType);
    }
    // Pushes pictures until the video widget has painted `count` more of them.
    void streamPainted(VideoWidget* video, int count)
    {
        for (int i = 0; i < count; ++i) {
            const int painted = video->framePaintCount();
            server->push(vexor::test::NvRecordingServer::Channel::Stream,
                         analyticsRoadPicture(*frames[static_cast<size_t>(pushed % kClipFrames)], cameraId_, pushed));
            ++pushed;
            // A live view drops what it cannot hold: each picture is awaited on screen before the next.
            ASSERT_TRUE(poster.runUntil([&] { return video->framePaintCount() > painted; })) << i;
        }
    }
    // Pushes pictures until the preview's drawing is sized.
    void streamUntilDrawn(TfoViewerPanelVca* panel)
    {
        for (int i = 0; i < 50 && panel->drawingSize().isEmpty(); ++i) {
            streamPainted(panel->videoWidget(), 1);
            if (HasFatalFailure()) {
                return;
            }
        }
        ASSERT_FALSE(panel->drawingSize().isEmpty());
    }
    // ffmpeg's decode of the clip's last picture scaled bilinear to the size (BGR24).
    std::string decodedAt(QSize size)
    {
        vexor::test::TempDir folder;
        const std::string scaled = folder.file("scaled.bgr");
        const int ran = vexor::test::media::runProgram(
            ffmpeg, {"-v", "error", "-i", clip, "-vf",
                     "select=eq(n\\," + std::to_string(kClipFrames - 1) + "),scale=" + std::to_string(size.width()) +
                         ":" + std::to_string(size.height()) + ":flags=bilinear",
                     "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", scaled});
        return ran == 0 ? vexor::test::readFile(scaled) : std::string();
    }

    AnalyticsRoadPoster poster{true};
    std::string ffmpeg;
    std::string clip;
    vexor::test::media::Frames frames;
    int pushed = 0;
    std::unique_ptr<vexor::test::NvRecordingServer> server;
    std::unique_ptr<vexor::test::RecordingServerLink> recordingLink;
    std::unique_ptr<vexor::test::CameraAnalytics> camera;
    std::unique_ptr<vms_common::kova_core_client::TKovaServerList> servers;
    vms_common::kova_core_client::TKovaServer* session = nullptr;  // Owned by the list.
    std::unique_ptr<vms_common::kova_core_client::RemoteServersRequestService> requests;
    std::unique_ptr<vms_common::kova_core_client::ClientEngine> engine;
    std::shared_ptr<vms_common::kova_core_client::ClientMediaService> service;

private:
    const uint64_t serverId_;
    const int32_t cameraId_;
    const std::string extraSettings_;
};

}  // namespace analytics_road
