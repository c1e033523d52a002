// The event clips' backend against recording-server stand-ins through real sessions and their event-clip
// clients: add requests answered, unanswered (the injected answer time) and answered late, status
// notifications and downloaded clips reaching the clip controller's records on the UI thread, the list of
// several servers, and the object's end while time-outs wait.
#include "client/config/clip_records.h"
#include "client/config/controllers/event_clip_config_ctrl.h"
#include "client/export/clips/clip_config_connections.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/server_link/clips/event_clip_messages.h"
#include "common/server_link/clips/event_clip_parts.h"
#include "common/server_link/server/event_clip_client.h"
#include "common/server_link/server/kova_server.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/export/export_test_support.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_clips.h"
#include "tests/peers/recording_server_link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QTest>

#include <chrono>
#include <cstdlib>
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
using namespace std::chrono_literals;
using ClipChannel = NvRecordingServer::Channel;

// The program's routing of posted objects: each one queued to the UI thread and handed to its handler there.
class ClipObjectRouter : public MessagePoster {
public:
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++posted[code];
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, code, object] {
                if (target == nullptr) {
                    return;
                }
                if (code == ClipConfigServerConnections::kPostClipStatus) {
                    target->handleClipStatus(object);
                } else if (code == ClipConfigServerConnections::kPostClipData) {
                    target->handleClipData(object);
                } else if (code == ClipConfigServerConnections::kPostClipUpdate) {
                    target->handleClipConfigUpdate(object);
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    int count(int code)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return posted[code];
    }
    ClipConfigServerConnections* target = nullptr;
    std::mutex mutex;
    std::map<int, int> posted;
};

// One logged-in session at its own stand-in.
struct ClipStandIn {
    explicit ClipStandIn(uint64_t id) : serverId(id), server(options(id)), link(server)
    {
        // The server's settings name its id, which the session gives its downloaded clips.
        link.state.uniqueId = std::to_string(id);
        link.answerStartupRequests();
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        session = std::make_unique<kcc::TKovaServer>();
        session->SetHost("127.0.0.1");
        session->SetPorts(server.commandPort(), server.streamPort());
        session->SetClientIdentity(77, "Test desk");
        session->Connection().setConnectTimeoutMs(15000);
        loggedIn = session->Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                    vms_common::network::NVMessageClient::LoggedIn);
        session->SendStartupRequest(kcc::TKovaServer::StartupServerSettings);
        loggedIn = loggedIn && QTest::qWaitFor([this] { return session->ServerId() == serverId; }, 10000);
    }
    ~ClipStandIn() { session->Stop(); }
    static NvRecordingServer::Options options(uint64_t id)
    {
        NvRecordingServer::Options options;
        options.version = "2.6.0";
        options.serverId = id;
        options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
        return options;
    }
    // Every packet pushed before has been read once this blocking request has its reply.
    void sync()
    {
        server.on(clips::kCommandCancelClip, {{RecordingServerClips::cancelReply(0)}});
        session->EventClips().cancelClipBuilding(1);
    }
    uint64_t serverId;
    NvRecordingServer server;
    vexor::test::RecordingServerLink link;
    std::unique_ptr<kcc::TKovaServer> session;
    bool loggedIn = false;
};

ServerClip clipAnswer(const std::string& uid, uint64_t clipId, uint32_t status, uint32_t progress)
{
    ServerClip clip;
    clip.clipId = clipId;
    clip.serverId = 7;
    clip.deviceId = 3;
    clip.startDate = 45413.4;
    clip.endDate = 45413.5;
    clip.description = "Gate";
    clip.status = status;
    clip.progress = progress;
    clip.uniqueId = uid;
    return clip;
}

class ClipConnectionsFixture : public ::testing::Test, public export_test::WithApp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(first.loggedIn);
        setMessagePoster(&router);
        makeConnections(300ms);
    }
    void TearDown() override
    {
        connections.reset();
        router.target = nullptr;
        setMessagePoster(nullptr);
        QCoreApplication::processEvents();
    }
    void makeConnections(std::chrono::milliseconds answerTime)
    {
        router.target = nullptr;
        connections.reset();
        connections = std::make_unique<ClipConfigServerConnections>(
            [this](uint64_t id) -> clips::IEventClips* {
                for (ClipStandIn* standIn : {&first, second.get()}) {
                    if (standIn != nullptr && standIn->serverId == id) {
                        return &standIn->session->EventClips();
                    }
                }
                return nullptr;
            },
            answerTime);
        connections->setController(&controller);
        controller.setClient(connections.get());
        router.target = connections.get();
        connections->startConnection(7);
    }
    std::shared_ptr<EventClipConfig> clip(const std::string& uid, uint64_t serverId = 7)
    {
        auto record = std::make_shared<EventClipConfig>();
        record->uid.value = uid;
        record->serverId.value = serverId;
        record->deviceId.value = 3;
        record->description.value = "Gate";
        return record;
    }
    std::shared_ptr<EventClipConfig> held(const std::string& uid)
    {
        return std::dynamic_pointer_cast<EventClipConfig>(controller.find(QString::fromStdString(uid), false));
    }
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

    ClipStandIn first{7};
    std::unique_ptr<ClipStandIn> second;
    ClipObjectRouter router;
    QEventClipConfigCtrl controller;
    std::unique_ptr<ClipConfigServerConnections> connections;
};

TEST(ClipRecords, RequestAndRecordCorrespondFieldByField)
{
    EventClipConfig config;
    config.uid.value = "cfg-1";
    config.clipId.value = 41;
    config.serverId.value = 7;
    config.deviceId.value = 3;
    config.startDate.value = 45413.25;
    config.endDate.value = 45413.5;
    config.status.value = 2;
    config.progress.value = 80;
    config.description.value = "Gate";
    config.vca.value = "<vca/>";
    config.fileSize.value = 5000000000ULL;
    config.errorCode.value = -3;
    config.liftPrivacyMask.value = true;
    config.osmId.value = "s1";
    config.storageLocation.value = "/media/stick";
    config.tempFilePaths.value = "/tmp/a";
    const clips::ClipRequest request = clipRequestFromConfig(config);
    EXPECT_EQ(request.uniqueId, "cfg-1");
    EXPECT_EQ(request.clipId, 41u);
    EXPECT_EQ(request.fileSize, 5000000000ULL);
    EXPECT_EQ(request.liftPrivacyMask, 1);
    // The record's export folder is the client's own.
    EXPECT_NE(request.storageLocation, "/media/stick");

    EventClipConfig back;
    back.uid.value = "other";
    back.storageLocation.value = "/kept";
    back.tempFilePaths.value = "/kept/a";
    applyClipRequest(request, back);
    // The uid goes one way only; the client's two members stay.
    EXPECT_EQ(back.uid.value, "other");
    EXPECT_EQ(back.storageLocation.value, "/kept");
    EXPECT_EQ(back.tempFilePaths.value, "/kept/a");
    for (const char* member : {"clipid", "serverid", "deviceid", "startdate", "enddate", "status", "progress",
                               "description", "vca", "fileSize", "errorcode", "liftprivacymask", "osmId"}) {
        EXPECT_EQ(back.member(member)->toString(), config.member(member)->toString()) << member;
    }
}

TEST_F(ClipConnectionsFixture, AnsweredAddTakesTheServersClipIdOnce)
{
    first.server.on(clips::kCommandAddClip,
                    {{RecordingServerClips::clipAndResult(0x4004000C, clipAnswer("cfg-1", 41, 0, 0), 0)}});
    controller.addConfigs({clip("cfg-1")});
    ASSERT_TRUE(waitFor([&] { return held("cfg-1") && held("cfg-1")->clipId.value == 41; }));
    EXPECT_EQ(connections->pendingCount(), 0u);
    EXPECT_EQ(held("cfg-1")->status.value, 0);
    // A later add that times out: by then the first one's time-out has passed too, and posted nothing.
    controller.addConfigs({clip("cfg-2")});
    ASSERT_TRUE(waitFor([&] { return held("cfg-2")->status.value == 4; }));
    EXPECT_EQ(router.count(ClipConfigServerConnections::kPostClipUpdate), 2);
    EXPECT_EQ(held("cfg-1")->status.value, 0);
}

TEST_F(ClipConnectionsFixture, SilentServerFailsTheClipAndALateAnswerIsDropped)
{
    controller.addConfigs({clip("cfg-3")});
    EXPECT_EQ(connections->pendingCount(), 1u);
    ASSERT_TRUE(waitFor([&] { return held("cfg-3")->status.value == 4; }));
    EXPECT_EQ(held("cfg-3")->errorCode.value, -4);
    EXPECT_EQ(held("cfg-3")->progress.value, 100);
    EXPECT_STREQ(clips::resultText(held("cfg-3")->errorCode.value), "No response from server");

    first.server.push(ClipChannel::Command,
                      RecordingServerClips::clipAndResult(0x4004000C, clipAnswer("cfg-3", 43, 1, 0), 0));
    first.sync();
    QCoreApplication::processEvents();
    EXPECT_EQ(held("cfg-3")->clipId.value, 0u);
    EXPECT_EQ(held("cfg-3")->status.value, 4);
    EXPECT_EQ(router.count(ClipConfigServerConnections::kPostClipUpdate), 1);
}

TEST_F(ClipConnectionsFixture, WithoutTheServerNothingIsSentOrPending)
{
    controller.addConfigs({clip("cfg-4", 9)});
    EXPECT_EQ(connections->pendingCount(), 0u);
    const ConfigResult removed = connections->removeConfig(clip("cfg-4", 9));
    EXPECT_EQ(removed.code, -4);
    EXPECT_EQ(removed.message, "");
    EXPECT_EQ(connections->downloadConfig(clip("cfg-4", 9)).code, -4);
    // The controller marks the unsent clip failed on its own.
    EXPECT_EQ(held("cfg-4")->status.value, 4);
    first.sync();
    EXPECT_TRUE(first.server.received(clips::kCommandAddClip).empty());
}

TEST_F(ClipConnectionsFixture, StatusAndDownloadedClipUpdateTheRecordOfThatClip)
{
    auto record = clip("cfg-5");
    record->clipId.value = 45;
    controller.setConfigs({record});
    first.server.push(ClipChannel::Command, RecordingServerClips::statusNotification(clipAnswer("", 45, 1, 50)));
    ASSERT_TRUE(waitFor([&] { return held("cfg-5")->progress.value == 50; }));
    EXPECT_EQ(held("cfg-5")->status.value, 1);

    // The download goes to the record's server; its part file comes back as the record's temporary file.
    first.server.on(clips::kCommandDownloadClip, {{RecordingServerClips::wholePart(45, 0, {"mp4 bytes"})}});
    EXPECT_EQ(connections->downloadConfig(held("cfg-5")).code, 0);
    ASSERT_TRUE(waitFor([&] { return !held("cfg-5")->tempFilePaths.value.empty(); }));
    EXPECT_EQ(held("cfg-5")->tempFilePaths.value.find(','), std::string::npos);

    // Two files are joined by one comma; none give an empty text; another clip id changes nothing.
    const std::pair<std::vector<std::string>, std::string> cases[] = {{{"/tmp/p0", "/tmp/p1"}, "/tmp/p0,/tmp/p1"},
                                                                      {{}, ""}};
    for (const auto& [files, joined] : cases) {
        auto data = std::make_shared<clips::ClipData>();
        data->clipId = 45;
        data->serverId = 7;
        data->partFiles = files;
        connections->handleClipData(data);
        EXPECT_EQ(held("cfg-5")->tempFilePaths.value, joined);
    }
    auto stranger = std::make_shared<clips::ClipData>();
    stranger->clipId = 46;
    stranger->serverId = 7;
    stranger->partFiles = {"/tmp/x"};
    connections->handleClipData(stranger);
    connections->handleClipData(std::shared_ptr<clips::ClipData>());
    EXPECT_EQ(held("cfg-5")->tempFilePaths.value, "");
}

TEST_F(ClipConnectionsFixture, ListOfEveryServerSkipsOneThatFails)
{
    second = std::make_unique<ClipStandIn>(8);
    ASSERT_TRUE(second->loggedIn);
    connections->startConnection(8);
    first.server.on(clips::kCommandListClips,
                    {{RecordingServerClips::listReply(2, 0, {clipAnswer("a", 1, 2, 100), clipAnswer("b", 2, 1, 10)})}});
    second->server.on(clips::kCommandListClips, {{RecordingServerClips::listReply(1, 0, {clipAnswer("c", 3, 0, 0)})}});
    std::vector<IConfigClient::Record> records;
    connections->queryConfigs(records);
    ASSERT_EQ(records.size(), 3u);
    std::vector<uint64_t> ids;
    for (const auto& record : records) {
        ids.push_back(std::dynamic_pointer_cast<EventClipConfig>(record)->clipId.value);
    }
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_NE(records[0].get(), records[1].get());

    // A server whose list fails adds nothing; the others still do.
    second->server.on(clips::kCommandListClips, {{RecordingServerClips::listReply(0, -11, {})}});
    first.server.on(clips::kCommandListClips, {{RecordingServerClips::listReply(1, 0, {clipAnswer("a", 1, 2, 100)})}});
    records.clear();
    connections->queryConfigs(records);
    EXPECT_EQ(records.size(), 1u);
    connections->removeConnection(8);
}

TEST_F(ClipConnectionsFixture, DroppedConnectionStillHearsItsPendingAnswer)
{
    makeConnections(60s);
    controller.addConfigs({clip("cfg-6")});
    connections->removeConnection(7);
    first.server.push(ClipChannel::Command,
                      RecordingServerClips::clipAndResult(0x4004000C, clipAnswer("cfg-6", 47, 0, 0), 0));
    ASSERT_TRUE(waitFor([&] { return held("cfg-6")->clipId.value == 47; }));
    EXPECT_EQ(connections->pendingCount(), 0u);
    // No longer asked.
    EXPECT_EQ(connections->removeConfig(held("cfg-6")).code, -4);
}

TEST_F(ClipConnectionsFixture, EndsAtOnceWhileTimeOutsWait)
{
    makeConnections(60s);
    controller.addConfigs({clip("cfg-7"), clip("cfg-8")});
    EXPECT_EQ(connections->pendingCount(), 2u);
    const auto before = std::chrono::steady_clock::now();
    connections.reset();
    router.target = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
    // An answer after the end reaches nothing.
    first.server.push(ClipChannel::Command,
                      RecordingServerClips::clipAndResult(0x4004000C, clipAnswer("cfg-7", 48, 0, 0), 0));
    first.sync();
    EXPECT_EQ(router.count(ClipConfigServerConnections::kPostClipUpdate), 0);
}

}  // namespace
