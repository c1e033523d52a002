// The clip export as the program puts it together: the main controller with the program's event clips'
// backend (makeClipConnections) over a session of a recording-server stand-in, and the live mode's export
// controller (liveExportCtrlMaker). The clip format of the video export dialog starts the clip export; the
// backend registered for the event clips' controller sends the adds; the server's answers (109), statuses
// (107) and downloaded clips (108) come back through the program's hand-over to the UI thread; a server that
// drops, as the connection messages report it, fails its clips.
#include "client/app/app_events.h"
#include "client/app/ctrl_main.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/kova_event_filter.h"
#include "client/app/live_export_ctrl.h"
#include "client/app/main_event_dispatcher.h"
#include "client/app/qt_message_poster.h"
#include "client/config/clip_records.h"
#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/export/clips/clip_config_connections.h"
#include "client/export/clips/clip_export_run.h"
#include "client/export/controller/export_controller.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/server_link/clips/event_clip_messages.h"
#include "common/server_link/server/event_clip_client.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "common/system/messages/message_poster.h"
#include "tests/app/live_mode_fakes.h"
#include "tests/common/test_support.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_clips.h"
#include "tests/peers/recording_server_link.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QString>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace clips = vms_common::kova_core::event_clip;
namespace kcc = vms_common::kova_core_client;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerClips;
using vexor::test::ServerClip;
using vms_common::config::EventClipConfig;
using ClipChannel = NvRecordingServer::Channel;

constexpr uint64_t kClipServerId = 7;
constexpr int kConnectionChanged = 2;

class MainCtlClips_peer : public ::testing::Test {
protected:
    MainCtlClips_peer() : app_(argc_, argv_), server_(serverOptions()), link_(server_), sessions_(false)
    {
        kcc::ClientEnvironment::instance().setConfigDir(root_.path());
        std::filesystem::create_directories(kcc::ClientEnvironment::instance().directories.settingsDirectory);
        kcc::ClientEnvironment::instance().setClientMode(1);
        app_.installEventFilter(&filter_);
        filter_.onObjectEvent = [this](ObjectPostEvent& event) {
            return ctrl ? ctrl->objectEvents.handle(event.code(), event.object()) : true;
        };
        filter_.onKovaEvent = [this](KovaEvent& event) { return ctrl ? ctrl->dispatcher().handleEvent(event) : true; };
        setMessagePoster(&poster_);
    }
    ~MainCtlClips_peer() override
    {
        ctrl.reset();
        if (session) {
            session->Connection().Stop();
        }
        setMessagePoster(nullptr);
        filter_.unbind();
        app_.removeEventFilter(&filter_);
        ConfigCtrlRegistry::instance().clear(12);
    }

    static NvRecordingServer::Options serverOptions()
    {
        NvRecordingServer::Options options;
        options.version = "2.6.0";
        options.serverId = kClipServerId;
        options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
        return options;
    }

    // The session, logged in and announcing chunked clips, before the main controller hears of anything.
    bool connect()
    {
        link_.state.uniqueId = std::to_string(kClipServerId);
        link_.answerStartupRequests();
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        session = std::make_unique<kcc::TKovaServer>();
        session->SetHost("127.0.0.1");
        session->SetPorts(server_.commandPort(), server_.streamPort());
        session->SetClientIdentity(77, "Test desk");
        session->Connection().Client().setConnectTimeoutMs(15000);
        if (!session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                           vms_common::network::NVMessageClient::LoggedIn)) {
            return false;
        }
        session->Commands().SendStartupRequest(kcc::KovaServerCommands::StartupServerSettings);
        if (!QTest::qWaitFor([this] { return session->ServerId() == kClipServerId; }, 10000)) {
            return false;
        }
        server_.push(ClipChannel::Command, RecordingServerClips::chunkedFeature());
        sync();
        sessions_.Add(session.get());
        return session->Lists().serverFeatures.contains("chunked_clip");
    }

    // Every packet pushed before has been read once this blocking request has its reply.
    void sync()
    {
        server_.on(clips::kCommandCancelClip, {{RecordingServerClips::cancelReply(0)}});
        session->EventClips().cancelClipBuilding(1);
    }

    // The program's parts where the clips go; the rest are the live mode's recording fakes.
    MainControllerParts parts()
    {
        MainControllerParts made;
        made.servers = [this](int) {
            auto servers = std::make_unique<live_test::LiveFakeServers>(log);
            servers->list = &sessions_;
            servers->servers = {session.get()};
            return servers;
        };
        made.clipConnections = makeClipConnections;
        made.live = live_test::liveFakeParts(log);
        made.live.exportCtrl = liveExportCtrlMaker(std::string(), std::string());
        return made;
    }

    // The stand-in answers each add with clip id 100 + device id, and sends a clip in one chunk.
    void answerClips()
    {
        server_.respond(clips::kCommandAddClip, [this](const NvRecordingServer::ReceivedPacket& received) {
            const auto packet = received.packet();
            const auto& items = packet.items();
            ServerClip clip;
            clip.serverId = kClipServerId;
            uint32_t device = 0;
            std::memcpy(&device, items[2].data, 4);
            clip.deviceId = device;
            clip.clipId = 100 + device;
            clip.uniqueId = reinterpret_cast<const char*>(items[13].data);
            clip.description = reinterpret_cast<const char*>(items[5].data);
            std::memcpy(&clip.startDate, items[3].data, 8);
            {
                std::lock_guard<std::mutex> lock(answeredMutex_);
                answered_[clip.clipId] = clip;
            }
            return std::vector<NvRecordingServer::Answer>{
                {ClipChannel::Command, RecordingServerClips::clipAndResult(0x4004000C, clip, 0)}};
        });
        server_.respond(clips::kCommandDownloadClipChunked, [](const NvRecordingServer::ReceivedPacket& r) {
            uint64_t clipId = 0;
            std::memcpy(&clipId, r.packet().items()[0].data, 8);
            return std::vector<NvRecordingServer::Answer>{
                {ClipChannel::Command, RecordingServerClips::downloadStatus(clipId, 0, 1, 0)},
                {ClipChannel::Command, RecordingServerClips::chunk(clipId, 0, "clip" + std::to_string(clipId), true)}};
        });
    }

    void status(uint64_t clipId, uint32_t value)
    {
        ServerClip clip;
        {
            std::lock_guard<std::mutex> lock(answeredMutex_);
            clip = answered_[clipId];
        }
        clip.status = value;
        clip.progress = value == 2 ? 100 : 50;
        clip.fileSize = 1000;
        server_.push(ClipChannel::Command, RecordingServerClips::statusNotification(clip));
    }

    std::vector<std::shared_ptr<EventClipConfig>> held() const
    {
        std::vector<std::shared_ptr<EventClipConfig>> found;
        for (const auto& item : ConfigCtrlRegistry::instance().controller(12)->items(false)) {
            found.push_back(std::dynamic_pointer_cast<EventClipConfig>(item));
        }
        return found;
    }

    std::shared_ptr<EventClipConfig> clipOf(uint64_t clipId) const
    {
        for (const auto& clip : held()) {
            if (clip->clipId.value == clipId) {
                return clip;
            }
        }
        return nullptr;
    }

    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); }

    // The operator accepts the video export dialog with the clip format, the devices and the folder.
    void exportClips(CtrlExport& exports, std::vector<int32_t> deviceIds)
    {
        exports.runVideoExportDialog = [this, &exports, deviceIds] {
            TfoVideoExportDlg& dialog = exports.videoExportDialog();
            dialog.devices().setDisplayDevices(&devices_);
            for (int32_t id : deviceIds) {
                dialog.devices().addDevices(kClipServerId, id);
            }
            if (auto* format = dialog.findChild<QComboBox*>(QStringLiteral("cbFormat"))) {
                format->setCurrentIndex(1);
            }
            dialog.destination().setExportPath(destination_.path());
            return true;
        };
        ExportVideoData data;
        const double now = kova::TDateTime::nowUtc().value();
        data.rangeStart = now - 1.0;
        data.rangeEnd = now - 1.0 / 24;
        data.position = now - 2.0 / 24;
        exports.exportVideo(&data, 0, 0, false, "");
    }

    void addDevice(int32_t id, const std::string& name)
    {
        auto* device = new vms_common::kova_core::TDeviceSettings();
        device->serverId = kClipServerId;
        device->id->setValue(id);
        device->CameraName->setText(name);
        devices_.add(device);
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    vexor::test::TempDir root_;
    vexor::test::TempDir destination_;
    QtMessagePoster poster_;
    KovaEventFilter filter_;
    live_test::CallLog log;
    NvRecordingServer server_;
    vexor::test::RecordingServerLink link_;
    kcc::TDeviceSettingsList devices_{true, true};
    std::unique_ptr<kcc::TKovaServer> session;
    // Borrows the session, which goes after the main controller.
    kcc::TKovaServerList sessions_;
    std::mutex answeredMutex_;
    std::map<uint64_t, ServerClip> answered_;  // Guarded by answeredMutex_.
    std::unique_ptr<TCtrlMain> ctrl;
};

TEST_F(MainCtlClips_peer, TheProgramsClipExportReachesTheServerAndADroppedServerFailsItsClips)
{
    ASSERT_TRUE(connect());
    answerClips();
    addDevice(1, "Cam 1");
    addDevice(2, "Yard");
    ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, parts());
    ctrl->init("");
    // The program's backend serves the event clips' controller.
    ASSERT_NE(dynamic_cast<ClipConfigServerConnections*>(ConfigCtrlRegistry::instance().controller(12)->client()),
              nullptr);
    auto* live = dynamic_cast<LiveExportCtrl*>(ctrl->viewer()->ctrlExport.get());
    ASSERT_NE(live, nullptr);
    CtrlExport& exports = live->controller();
    // No picture comes from the stand-in: each report waits this long, then is written without one.
    exports.reportPictureWait = std::chrono::milliseconds(100);
    std::vector<std::string> boxes;
    exports.showWarningText = [&](const QString& text) { boxes.push_back(text.toStdString()); };

    // The server connects as its session reports it: from then on its clips go to its event-clip client.
    postMessage(kConnectionChanged, reinterpret_cast<uint64_t>(session.get()), 1);
    QCoreApplication::processEvents();

    // Two clips cut, downloaded and moved into the run's clip folder.
    exportClips(exports, {1, 2});
    ASSERT_EQ(exports.run().format(), ExportFormat::Clip);
    ASSERT_TRUE(waitFor([&] { return clipOf(101) && clipOf(102); })) << held().size();
    EXPECT_TRUE(live->progress().running());
    status(101, 2);
    status(102, 2);
    ASSERT_TRUE(waitFor([&] { return !live->clipExport().running(); })) << ::testing::PrintToString(boxes);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    const std::string folder = live->clipExport().clipFolder();
    ASSERT_FALSE(folder.empty());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // The dialog's "Add comments" is ticked: each device's report lies beside its clip, named alike.
    ASSERT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
    const std::string cam = names[0].substr(0, names[0].size() - 4);
    const std::string yard = names[2].substr(0, names[2].size() - 4);
    EXPECT_EQ(cam.rfind("Cam_1_", 0), 0u) << cam;
    EXPECT_EQ(yard.rfind("Yard_", 0), 0u) << yard;
    EXPECT_EQ(names, (std::vector<std::string>{cam + ".mp4", cam + ".pdf", yard + ".mp4", yard + ".pdf"}));
    EXPECT_TRUE(held().empty());
    EXPECT_FALSE(live->progress().running());
    // Once in the folder, the clips were deleted on the server.
    sync();
    EXPECT_EQ(server_.received(clips::kCommandDeleteClip).size(), 2u);

    // A second export; its server drops while the clip is being built.
    exportClips(exports, {1});
    ASSERT_TRUE(waitFor([&] { return clipOf(101) != nullptr; }));
    status(101, 1);
    ASSERT_TRUE(waitFor([&] { return clipOf(101) && clipOf(101)->status.value == 1; }));
    postMessage(kConnectionChanged, reinterpret_cast<uint64_t>(session.get()), 0);
    ASSERT_TRUE(waitFor([&] { return !live->clipExport().running(); }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "\nClip export from device: Cam 1 failed: No response from server");
    EXPECT_TRUE(held().empty());
    EXPECT_FALSE(live->progress().running());
    // The clip is the client's alone once its server stopped answering: no delete was sent for it.
    sync();
    EXPECT_EQ(server_.received(clips::kCommandDeleteClip).size(), 2u);
    // Connected again, then taken off the server list: its session goes, and the backend must not reach
    // its event-clip client any more; the clip fails at once.
    postMessage(kConnectionChanged, reinterpret_cast<uint64_t>(session.get()), 1);
    QCoreApplication::processEvents();
    ctrl->ctrlServers()->onServerRemoved(kClipServerId);
    const size_t adds = server_.received(clips::kCommandAddClip).size();
    boxes.clear();
    exportClips(exports, {2});
    ASSERT_TRUE(waitFor([&] { return !live->clipExport().running(); }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "\nClip export from device: Yard failed: No response from server");
    sync();
    EXPECT_EQ(server_.received(clips::kCommandAddClip).size(), adds);

    // The registry outlives the main controller and keeps no backend of it.
    ctrl.reset();
    EXPECT_EQ(ConfigCtrlRegistry::instance().controller(12)->client(), nullptr);
}

}  // namespace
