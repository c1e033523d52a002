// A recording-server session against the stand-in on loopback: the greeting and the features packet,
// the connection-state step with its posts and signals, the server settings with the version check and
// the device list.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "common/link_records/status/server_status.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/server/kova_settings.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/asio/asio_thread_pool.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::ClientServerMessageHandler;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::HttpRequestPayload;
using vms_common::network::kNVTextFieldId;
using vms_common::network::TNVPacket;
using Channel = NvRecordingServer::Channel;

// The features packet as the server must receive it, typed from the message's definition: command
// 0x40030126 with one text field 0x00110006 per feature (its zero, padded to 4 bytes), names sorted.
const std::vector<uint8_t> kFeaturesPacket = {
    0x80, 0x00, 0x00, 0x00,  // length word 128
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x1B, 0x00, 0x00, 0x20,  // command item: kind 2, 27 words
    0x26, 0x01, 0x03, 0x40,  // 0x40030126
    0x07, 0x00, 0x00, 0x20,  // field: 7 words
    0x06, 0x00, 0x11, 0x00,  // 0x00110006
    'c',  'o',  'm',  'b',  'i',  'n',  'e',  'd',  '_',  'a',  'b',  's',  'o',  'l',
    'u',  't',  'e',  '_',  'p',  't',  'z',  0,    0,    0,  // zero and fill
    0x08, 0x00, 0x00, 0x20,  // field: 8 words
    0x06, 0x00, 0x11, 0x00,  // 0x00110006
    'c',  'o',  'm',  'b',  'i',  'n',  'e',  'd',  '_',  'd',  'a',  't',  'e',  't',
    'i',  'm',  'e',  '_',  'r',  'a',  'n',  'g',  'e',  's',  0,    0,    0,    0,  // zero and fill
    0x08, 0x00, 0x00, 0x20,  // field: 8 words
    0x06, 0x00, 0x11, 0x00,  // 0x00110006
    'c',  'o',  'm',  'b',  'i',  'n',  'e',  'd',  '_',  'p',  'r',  'o',  'c',  'e',
    's',  's',  '_',  's',  'e',  't',  't',  'i',  'n',  'g',  's',  0,    0,    0,  // zero and fill
};

std::vector<std::string> deviceNames(TKovaServer& session)
{
    std::vector<std::string> names;
    session.Lists().devices->lockShared();
    for (int32_t i = 0; i < session.Lists().devices->count(); ++i) {
        names.push_back(session.Lists().devices->get(i)->CameraName->getText());
    }
    session.Lists().devices->unlockShared();
    return names;
}

std::vector<std::string> cameraNames(const std::vector<RecordingServerLink::Camera>& cameras)
{
    std::vector<std::string> names;
    for (const auto& camera : cameras) {
        names.push_back(camera.name);
    }
    return names;
}

TEST(KovaServerSession_peer, FeaturesPacketIsTheFirstPacketAfterTheGreeting)
{
    NvRecordingServer::Options options = linkServerOptions();
    options.extraText = "greeting-7";
    NvRecordingServer server(options);
    auto session = makeLinkSession(server);
    ASSERT_TRUE(loginLinkSession(*session));

    const auto received = server.received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front().channel, Channel::Command);
    EXPECT_EQ(received.front().command, 0x40030126u);
    EXPECT_EQ(received.front().bytes, kFeaturesPacket);
    EXPECT_EQ(session->Lists().GetServerVersion(), "2.6.0");
    EXPECT_EQ(session->Lists().GetGreetingId(), "greeting-7");
    session->Connection().Stop();
}

TEST(KovaServerSession_peer, GreetingWithoutExtraTextStillAnnouncesFeatures)
{
    NvRecordingServer server(linkServerOptions());
    auto session = makeLinkSession(server);
    ASSERT_TRUE(loginLinkSession(*session));
    EXPECT_EQ(session->Lists().GetGreetingId(), "");
    ASSERT_TRUE(server.waitForPacket(0x40030126, 5s));
    session->Connection().Stop();
}

// Whoever takes the "server ok" status finds the session already under the id it announces: the status
// is posted only after the id is stored.
class SessionServerOkWatch : public PostRecorder {
public:
    std::atomic<TKovaServer*> session{nullptr};
    std::atomic<uint64_t> sessionId{0};

    bool postObject(int code, const std::shared_ptr<void>& object, bool sync) override
    {
        TKovaServer* watched = session.load();
        if (code == 99 && watched != nullptr) {
            sessionId = watched->ServerId();
        }
        return PostRecorder::postObject(code, object, sync);
    }
};

TEST(KovaServerSession_peer, ServerOkComesAfterTheIdIsStored)
{
    SessionServerOkWatch posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    link.answerStartupRequests();
    auto session = makeLinkSession(server);
    posts.session = session.get();
    ASSERT_TRUE(loginLinkSession(*session));
    session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
    ASSERT_TRUE(posts.waitFor(99));
    EXPECT_EQ(posts.sessionId.load(), 4242u);
    posts.session = nullptr;
    session->Connection().Stop();
}

TEST(KovaServerSession_peer, ConnectionLossAndReturnReachHandlersPostsAndSignals)
{
    PostRecorder posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    link.answerStartupRequests();
    auto fanOut = std::make_unique<ClientServerMessageHandler>();
    auto handler = std::make_shared<RecordingIdHandler>();
    auto subscription = fanOut->subscribe(handler);
    auto session = makeLinkSession(server);
    session->AddMessageHandler(
        std::make_unique<vms_common::kova_core_client::ServerPtr2IdMessageHandler>(fanOut.get()));
    SignalRecorder signalRecorder;
    signalRecorder.attach(*session);
    std::mutex changesMutex;
    std::vector<bool> changes;
    session->Callbacks().onConnectionChanged = [&](TKovaServer*, bool up) {
        std::lock_guard<std::mutex> lock(changesMutex);
        changes.push_back(up);
    };

    ASSERT_TRUE(loginLinkSession(*session));
    ASSERT_TRUE(handler->waitFor("connection", 1));
    // Before the server has told its id, no status object goes out.
    EXPECT_EQ(posts.count(99), 0u);
    session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
    ASSERT_TRUE(posts.waitFor(24));
    EXPECT_EQ(session->ServerId(), 4242u);
    ASSERT_EQ(posts.count(99), 1u);  // the first settings announce the server
    EXPECT_EQ(posts.lastObject<vms_common::kova_core_client::status::Status>(99)->uniqueId, "4242");

    posts.clear();
    server.dropConnections(Channel::Command);
    ASSERT_TRUE(posts.waitFor(2));
    ASSERT_TRUE(signalRecorder.waitFor("ServerConnectionLost"));
    ASSERT_EQ(posts.count(97), 1u);
    const auto lost = posts.lastObject<vms_common::kova_core_client::status::Status>(97);
    EXPECT_EQ(lost->uniqueId, "4242");
    EXPECT_EQ(lost->value, "ServerConnectionLost");
    EXPECT_EQ(lost->type, 15);
    auto lostSignal = signalRecorder.take("ServerConnectionLost");
    ASSERT_TRUE(lostSignal);
    EXPECT_EQ(lostSignal->getString("serverid"), "4242");
    EXPECT_EQ(lostSignal->serverName, "Recorder One");
    EXPECT_TRUE(lostSignal->triggered);

    // The connection comes back by itself and logs in again.
    ASSERT_TRUE(signalRecorder.waitFor("ServerConnectionRestored"));
    ASSERT_TRUE(posts.waitFor(99));
    ASSERT_TRUE(handler->waitFor("connection", 3));
    const auto connectionCalls = handler->calls("connection");
    EXPECT_EQ(connectionCalls[0].a, 1);
    EXPECT_EQ(connectionCalls[1].a, 0);
    EXPECT_EQ(connectionCalls[1].serverId, 4242u);
    EXPECT_EQ(connectionCalls[2].a, 1);
    {
        std::lock_guard<std::mutex> lock(changesMutex);
        ASSERT_GE(changes.size(), 3u);
        EXPECT_EQ(changes[0], true);
        EXPECT_EQ(changes[1], false);
        EXPECT_EQ(changes[2], true);
    }
    session->Connection().Stop();
}

TEST(KovaServerSession_peer, FirstConnectionRaisesNoRestoredSignalAndLossAfterStopOnlyPostsTwo)
{
    PostRecorder posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    link.answerStartupRequests();
    auto session = makeLinkSession(server);
    SignalRecorder signalRecorder;
    signalRecorder.attach(*session);
    ASSERT_TRUE(loginLinkSession(*session));
    session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
    ASSERT_TRUE(posts.waitFor(24));
    server.push(Channel::Command, [] {
        TNVPacket status(0x40110132);
        RecordingServerLink::addText(status, kNVTextFieldId, "<systemstatus/>");
        return NvRecordingServer::packetBytes(status);
    }());
    ASSERT_TRUE(posts.waitFor(62));
    posts.clear();

    session->Connection().Stop();
    EXPECT_TRUE(signalRecorder.names().empty());
    EXPECT_EQ(posts.count(97), 0u);
    // Stopping is final: the system status is kept and nothing is raised.
    EXPECT_EQ(session->Lists().GetSystemStatusText(), "<systemstatus/>");
}

TEST(KovaServerSession_peer, LoginRefusalPostsSixtyFourWithTheServersText)
{
    PostRecorder posts;
    NvRecordingServer server(linkServerOptions());
    server.on(0x400200C9, {{NvRecordingServer::noticeBytes(0x400200D3, "user locked")}});
    auto session = makeLinkSession(server);
    EXPECT_TRUE(session->Connection().ConnectWithCredentials("op", crypto::hashPassword("secret"), 0,
                                                             vms_common::network::NVMessageClient::NoWait));
    ASSERT_TRUE(posts.waitFor(64));
    const auto refusal = posts.posts(64).front();
    EXPECT_EQ(refusal.first, reinterpret_cast<uint64_t>(session.get()));
    EXPECT_EQ(static_cast<int64_t>(refusal.second), -2);
    EXPECT_EQ(session->Lists().GetLastErrorText(), "user locked");
    session->Connection().Stop();
}

class DeviceList_peer : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        link.state.cameras = RecordingServerLink::makeCameras(1000);
        link.answerStartupRequests();
        session = makeLinkSession(server);
        if (GetParam()) {
            // Tasks that finish in reverse: collected, then run last to first on a thread of their own.
            session->SetTaskPoster([this](std::function<void()> task) { reversed.push(std::move(task)); });
        } else {
            pool = std::make_shared<vms_common::core::AsioThreadPool>(4, "LinkTasks");
            session->SetTaskExecutor(pool);
        }
        ASSERT_TRUE(loginLinkSession(*session));
    }
    void TearDown() override
    {
        session->Connection().Stop();
        reversed.stop();
    }

    // Runs the tasks it holds in reverse order whenever `expected` have arrived.
    class ReverseRunner {
    public:
        void push(std::function<void()> task)
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
            if (tasks_.size() == expected_) {
                std::vector<std::function<void()>> batch;
                batch.swap(tasks_);
                workers_.emplace_back([batch = std::move(batch)]() mutable {
                    for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
                        (*it)();
                    }
                });
            }
        }
        void expect(size_t count)
        {
            std::lock_guard<std::mutex> lock(mutex_);
            expected_ = count;
        }
        void stop()
        {
            for (auto& worker : workers_) {
                worker.join();
            }
            workers_.clear();
        }

    private:
        std::mutex mutex_;
        size_t expected_ = 1000;
        std::vector<std::function<void()>> tasks_;
        std::vector<std::thread> workers_;
    };

    PostRecorder posts;
    NvRecordingServer server{linkServerOptions()};
    RecordingServerLink link{server};
    std::shared_ptr<vms_common::core::AsioThreadPool> pool;
    ReverseRunner reversed;
    std::unique_ptr<TKovaServer> session;
};

TEST_P(DeviceList_peer, ThousandCamerasArriveInServerOrderOnceThenStatusIsAsked)
{
    session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
    ASSERT_TRUE(posts.waitFor(24));
    session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
    ASSERT_TRUE(posts.waitFor(3, 1, 60s));
    EXPECT_EQ(deviceNames(*session), cameraNames(link.state.cameras));
    session->Lists().devices->lockShared();
    const auto* first = session->Lists().devices->get(0);
    EXPECT_EQ(first->serverId, 4242u);
    EXPECT_EQ(first->id->getInteger(), 1000);
    EXPECT_EQ(first->CameraAddress->getText(), "10.0.4.1");
    session->Lists().devices->unlockShared();

    // One privacy-mask request per device, in the list's order, then the device status.
    ASSERT_TRUE(server.waitForPacketCount(0x401C0001, 1001, 30s));
    const auto requests = server.received(0x401C0001);
    ASSERT_EQ(requests.size(), 1001u);
    for (size_t i = 0; i < 1000; ++i) {
        HttpRequestPayload request;
        ASSERT_TRUE(request.readFrom(requests[i].packet()));
        EXPECT_EQ(request.pathText(),
                  "server/devices/" + std::to_string(link.state.cameras[i].id) + "/privacymask/object/settings");
        EXPECT_EQ(request.method, 1);
    }
    HttpRequestPayload status;
    ASSERT_TRUE(status.readFrom(requests[1000].packet()));
    EXPECT_EQ(status.pathText(), "status/devices");

    // The same list again: no copy, no message.
    session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
    ASSERT_TRUE(server.waitForPacketCount(0x401C0001, 2002, 60s));
    EXPECT_EQ(posts.count(3), 1u);
}

// Lists of every length, one after another, each leave the server's cameras in the server's order, also
// lists shorter than the executor's threads or not a whole number of its batches; an empty list empties
// the session's.
TEST_P(DeviceList_peer, ListsOfEveryLengthKeepServerOrderAndAnEmptyOneEmpties)
{
    session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
    ASSERT_TRUE(posts.waitFor(24));
    size_t lists = 0;
    for (int count : {1, 7, 61, 0, 3, 1001}) {
        link.state.cameras = RecordingServerLink::makeCameras(count);
        reversed.expect(static_cast<size_t>(count));
        link.pushDeviceList();
        ++lists;
        ASSERT_TRUE(posts.waitFor(3, lists, 60s)) << count;
        EXPECT_EQ(deviceNames(*session), cameraNames(link.state.cameras)) << count;
    }
    session->Lists().devices->lockShared();
    EXPECT_EQ(session->Lists().devices->get(1000)->id->getInteger(), 1);
    EXPECT_EQ(session->Lists().devices->get(0)->CameraName->getText(), "Camera 1001");
    session->Lists().devices->unlockShared();
}

INSTANTIATE_TEST_SUITE_P(Executors, DeviceList_peer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ReverseFinish") : std::string("ThreadPool");
                         });

TEST(VersionCheck_peer, ServerOfMajorVersionOneIsDisconnectedAndShowsNoDevices)
{
    PostRecorder posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    link.state.version = "1.9.4";
    link.state.cameras = RecordingServerLink::makeCameras(3);
    link.answerStartupRequests();
    auto session = makeLinkSession(server);
    ASSERT_TRUE(loginLinkSession(*session));
    session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
    // The list before the settings changes nothing, but its requests still go out.
    ASSERT_TRUE(server.waitForPacketCount(0x401C0001, 4, 5s));
    session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
    ASSERT_TRUE(posts.waitFor(64));
    const auto refusal = posts.posts(64).front();
    EXPECT_EQ(static_cast<int64_t>(refusal.second), -3);
    EXPECT_EQ(session->Lists().GetLastErrorText(), "");
    ASSERT_TRUE(posts.waitFor(24));
    EXPECT_FALSE(session->versionOk.load());
    EXPECT_TRUE(deviceNames(*session).empty());
    EXPECT_EQ(posts.count(3), 0u);
    ASSERT_TRUE(server.waitForClosed(Channel::Command, 1, 5s));
    EXPECT_FALSE(session->Connection().IsLoggedIn());
    session->Connection().Stop();
}

TEST(VersionCheck, MajorVersionTable)
{
    struct Case {
        const char* version;
        bool accepted;
    };
    const Case cases[] = {{"1.9.4", false}, {"2.0", true}, {"10", true}, {"", false}, {"x.5", false}, {"2", true}};
    for (const Case& c : cases) {
        PostRecorder posts;
        TKovaServer session;
        RecordingServerLink::State state;
        state.version = c.version;
        auto bytes = RecordingServerLink::serverSettingsReply(state);
        TNVPacket packet{vms_common::network::makeOwnedNVStream()};
        auto stream = vms_common::network::makeOwnedNVStream();
        stream->write(bytes.data(), static_cast<int>(bytes.size()));
        ASSERT_TRUE(packet.setStream(std::move(stream)));
        session.Dispatch().DispatchPacket(packet);
        EXPECT_EQ(session.versionOk.load(), c.accepted) << c.version;
        EXPECT_EQ(posts.count(64), c.accepted ? 0u : 1u) << c.version;
        EXPECT_EQ(posts.count(24), 1u) << c.version;
    }
}

TEST(ServerList_peer, MergedListFollowsCamerasAddedRemovedAndRenamed)
{
    PostRecorder posts;
    NvRecordingServer serverA(linkServerOptions());
    NvRecordingServer serverB(linkServerOptions());
    RecordingServerLink linkA(serverA);
    RecordingServerLink linkB(serverB);
    linkA.state.cameras = RecordingServerLink::makeCameras(5);
    linkB.state.uniqueId = "4343";
    linkB.state.cameras = {{1, "Zeta", "10.9.0.1", false}, {2, "alpha", "10.9.0.2", false}};
    linkA.answerStartupRequests();
    linkB.answerStartupRequests();
    TKovaServerList servers(std::make_unique<ClientServerMessageHandler>());
    TKovaServer* a = makeLinkSession(serverA).release();
    TKovaServer* b = makeLinkSession(serverB).release();
    servers.AddServer(a);
    servers.AddServer(b);
    for (TKovaServer* session : {a, b}) {
        ASSERT_TRUE(loginLinkSession(*session));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
    }
    ASSERT_TRUE(posts.waitFor(3, 2));
    for (TKovaServer* session : {a, b}) {
        servers.MergeDeviceList(session);
    }
    const auto merged = [&servers] {
        std::vector<std::string> names;
        auto* list = servers.MergedDevices();
        list->lockShared();
        for (int32_t i = 0; i < list->count(); ++i) {
            names.push_back(list->get(i)->getDisplayName());
        }
        list->unlockShared();
        return names;
    };
    EXPECT_EQ(merged(), (std::vector<std::string>{"alpha", "Camera 0001", "Camera 0002", "Camera 0003", "Camera 0004",
                                                  "Camera 0005", "Zeta"}));

    // The server renames one camera, drops another and adds a third; it pushes its new list.
    linkA.state.cameras = {{5, "Camera 0005", "10.0.0.6", false},
                           {3, "Lobby", "10.0.0.4", false},
                           {1, "Camera 0001", "10.0.0.2", false},
                           {9, "Back door", "10.0.0.10", false}};
    linkA.pushDeviceList();
    ASSERT_TRUE(posts.waitFor(3, 3));
    servers.MergeDeviceList(a);
    EXPECT_EQ(merged(),
              (std::vector<std::string>{"alpha", "Back door", "Camera 0001", "Camera 0005", "Lobby", "Zeta"}));
    EXPECT_EQ(servers.GetDescriptionById(4343), "Recorder One");
    EXPECT_EQ(servers.GetDescriptionById(1), "-");
    EXPECT_EQ(servers.GetDeviceNameById(4242, 3), "Lobby");
    EXPECT_EQ(servers.GetDeviceNameById(4242, 77), "");
}

}  // namespace
