// Four sessions deliver pictures and device lists while another thread reads the server list, merges the
// device lists and subscribes and unsubscribes handlers. Run under the thread sanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "common/link_records/messages/server_message_handler.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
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
using vms_common::network::TNVPacket;

class CountingSubscriber : public RecordingIdHandler {
public:
    void handleImage(uint64_t, const vms_common::network::TNVPacket& picture, int) override
    {
        if (!picture.items().empty()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                pictures.fetch_add(1);
            }
            changed_.notify_all();
        }
    }
    bool waitForPictures(int count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return pictures.load() >= count; });
    }
    std::atomic<int> pictures{0};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

TEST(LinkConcurrency_peer, SessionsDeliverWhileListsAreReadAndSubscriptionsChange)
{
    PostRecorder posts;
    constexpr int kServers = 4;
    std::vector<std::unique_ptr<NvRecordingServer>> servers;
    std::vector<std::unique_ptr<RecordingServerLink>> links;
    auto executor = std::make_shared<vms_common::core::AsioThreadPool>(4, "LinkTestTasks");
    TKovaServerList list(std::make_unique<ClientServerMessageHandler>());
    auto steady = std::make_shared<CountingSubscriber>();
    auto steadySubscription = list.SubscribeServerMessages(steady);
    for (int i = 0; i < kServers; ++i) {
        servers.push_back(std::make_unique<NvRecordingServer>(linkServerOptions()));
        links.push_back(std::make_unique<RecordingServerLink>(*servers.back()));
        links.back()->state.uniqueId = std::to_string(100 + i);
        links.back()->state.cameras = RecordingServerLink::makeCameras(30 + i);
        links.back()->answerStartupRequests();
        auto session = makeLinkSession(*servers.back());
        session->SetTaskExecutor(executor);
        list.AddServer(session.release());
    }
    for (TKovaServer* session : list) {
        ASSERT_TRUE(loginLinkSession(*session));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
    }
    ASSERT_TRUE(posts.waitFor(3, kServers));
    for (auto& server : servers) {
        ASSERT_TRUE(server->waitForPacket(0x20020001, 5s));  // the stream connection is registered
        server->pushEvery(NvRecordingServer::Channel::Stream, RecordingServerLink::pictureMessage(0x400D012D, 2048),
                          std::chrono::milliseconds(1), 400);
    }

    std::atomic<bool> stop{false};
    std::thread reader([&] {
        int round = 0;
        while (!stop.load()) {
            auto handler = std::make_shared<CountingSubscriber>();
            auto subscription = list.SubscribeServerMessages(handler);
            std::vector<TKovaServer*> sessions;
            {
                kova::TReadLocker locker(*list.lock);
                for (TKovaServer* session : list) {
                    session->Lists().GetDeviceName(3);
                    session->Lists().GetCameraCount();
                    sessions.push_back(session);
                }
                list.FindById(101);
            }
            for (TKovaServer* session : sessions) {
                list.MergeDeviceList(session);
            }
            list.GetDescriptions();
            list.GetAllDeviceSettings();
            list.GetVcaDeviceSettings();
            subscription.reset();
            ++round;
        }
    });
    // Meanwhile the servers report changed lists.
    for (int push = 0; push < 5; ++push) {
        for (auto& link : links) {
            link->state.cameras.pop_back();
            link->pushDeviceList();
        }
    }
    ASSERT_TRUE(posts.waitFor(3, kServers * 6, 20s));
    for (auto& server : servers) {
        server->stopPushing();
    }
    stop = true;
    reader.join();
    EXPECT_GT(steady->pictures.load(), 0);
    list.MergeDeviceList(list.front());
    int expected = 0;
    for (auto& link : links) {
        expected += static_cast<int>(link->state.cameras.size());
    }
    for (TKovaServer* session : list) {
        list.MergeDeviceList(session);
    }
    EXPECT_EQ(list.MergedDevices()->count(), expected);
    steadySubscription.reset();
}

// A device update rewrites a camera's record (its name among it) on the session's packet thread while
// other threads read names and copy the records into the merged lists under the list's shared lock. Run
// under the thread sanitizer: the update must hold the list exclusively.
TEST(LinkConcurrency_peer, DeviceUpdatesWhileNamesAreReadAndRecordsCopied)
{
    PostRecorder posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    link.state.uniqueId = "4242";
    link.state.cameras = {{5, "Gate", "10.0.0.5", false}, {6, "Yard", "10.0.0.6", false}};
    link.answerStartupRequests();
    TKovaServerList list(std::make_unique<ClientServerMessageHandler>());
    list.AddServer(makeLinkSession(server).release());
    TKovaServer* session = list.front();
    ASSERT_TRUE(loginLinkSession(*session));
    session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
    session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
    ASSERT_TRUE(posts.waitFor(3));
    const uint64_t serverId = session->ServerId();

    // The names the camera may have: its first one and the two the updates give it.
    std::set<std::string> names;
    const auto named = [](const std::string& name) {
        vms_common::kova_core::TDeviceSettings camera;
        camera.id->setValue(5);
        camera.CameraName->setText(name);
        return camera;
    };
    for (const char* name : {"Gate", "Gate north", "Gate south"}) {
        names.insert(named(name).getDisplayName());
    }
    std::atomic<bool> stop{false};
    std::atomic<int> strange{0};
    // Both threads read the names; the first also merges the lists, as the UI thread does (the merged list
    // notifies its views, which belong to that one thread).
    const auto read = [&](bool merge) {
        while (!stop.load()) {
            {
                kova::TReadLocker locker(*list.lock);
                strange += names.count(session->Lists().GetDeviceName(5)) == 1 ? 0 : 1;
                strange += names.count(list.GetDeviceNameById(serverId, 5)) == 1 ? 0 : 1;
                strange += session->Lists().HasDevice(6) ? 0 : 1;
            }
            if (merge) {
                list.MergeDeviceList(session);
                list.GetAllDeviceSettings();
            }
        }
    };
    std::thread first(read, true);
    std::thread second(read, false);
    constexpr int updates = 300;
    for (int i = 0; i < updates; ++i) {
        vms_common::kova_core::TDeviceSettings camera = named(i % 2 == 0 ? "Gate north" : "Gate south");
        TNVPacket packet(0x400102A2);
        RecordingServerLink::addInt(packet, 0x00110003, 5);
        RecordingServerLink::addCounted(packet, camera.toColonList());
        server.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(packet));
    }
    ASSERT_TRUE(posts.waitFor(98, updates, 30s));
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ(strange.load(), 0);
    EXPECT_EQ(session->Lists().GetDeviceName(5), named("Gate south").getDisplayName());
}

}  // namespace

namespace {

// The list stops and deletes its sessions before the fan-out they report to, so a session still
// delivering pictures never calls into a deleted fan-out.
TEST(ServerListTeardown_peer, DestroyedWhileItsSessionsDeliver)
{
    PostRecorder posts;
    NvRecordingServer server(linkServerOptions());
    auto subscriber = std::make_shared<CountingSubscriber>();
    auto list = std::make_unique<TKovaServerList>(std::make_unique<ClientServerMessageHandler>());
    auto subscription = list->SubscribeServerMessages(subscriber);
    for (int i = 0; i < 3; ++i) {
        auto session = makeLinkSession(server);
        list->AddServer(session.release());
    }
    for (TKovaServer* session : *list) {
        ASSERT_TRUE(loginLinkSession(*session));
    }
    ASSERT_TRUE(server.waitForPacketCount(0x20020001, 3, 5s));  // the three stream connections registered
    server.pushEvery(NvRecordingServer::Channel::Stream, RecordingServerLink::pictureMessage(0x400D012D, 1024),
                     std::chrono::milliseconds(1), 2000);
    ASSERT_TRUE(subscriber->waitForPictures(30));
    subscription.reset();
    list.reset();
    server.stopPushing();
    SUCCEED();
}

}  // namespace
