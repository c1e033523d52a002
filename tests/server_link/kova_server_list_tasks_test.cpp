// The device-list reply parsed on the session's task executor: the records, their order, the copies for the
// merged list and the completion post match the same reply parsed on the packet thread, whatever the list's
// length against the batches the executor's threads take, and a list ends while the executor's threads are
// busy elsewhere or its session goes.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "common/system/asio/asio_thread_pool.h"
#include "tests/common/test_support.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using namespace std::chrono_literals;
using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::IKovaServerPtrMessageHandler;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::KovaServerLists;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::TNVPacket;
using Link = RecordingServerLink;

TNVPacket deviceListPacket(int cameras)
{
    const std::vector<uint8_t> bytes = Link::deviceListReply(Link::makeCameras(cameras));
    auto stream = vms_common::network::makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    TNVPacket packet{vms_common::network::NVStreamHandle()};
    EXPECT_TRUE(packet.setStream(std::move(stream)));
    return packet;
}

// The device ids the session's handlers hear of, in order, each with the length of the session's list at
// that moment.
class DeviceHeard : public IKovaServerPtrMessageHandler {
public:
    explicit DeviceHeard(std::vector<std::pair<int, int32_t>>& heard) : heard_(heard) {}
    void handleImage(TKovaServer*, const TNVPacket&, int) override {}
    void handlePtzPosition(TKovaServer*, int, const vms_common::kova_core_client::PtzPosition*) override {}
    void handleDeviceSettings(TKovaServer* server, int deviceId, TDeviceSettings*) override
    {
        // Called under the list's shared lock.
        heard_.emplace_back(deviceId, server->Lists().devices->count());
    }
    void handleProcessSettings(TKovaServer*, int, vms_common::kova_core::TProcessSettings*) override {}
    void handleServerConnectionReady(TKovaServer*) override {}
    void handleServerConnectionChange(TKovaServer*, bool) override {}
    void handleVideoTag(TKovaServer*, vms_common::kova_storage::VideoTag&, int) override {}
    void handleVideoTagProgress(TKovaServer*, int) override {}
    void handleVideoTagReleased(TKovaServer*, uint64_t) override {}

private:
    std::vector<std::pair<int, int32_t>>& heard_;
};

// What one session made of a reply: its records and the copies for the merged list with their display names,
// in order, the handlers' calls and the completion posts (3) once the dispatch returned.
struct ParsedList {
    std::vector<std::unique_ptr<TDeviceSettings>> records;
    std::vector<std::unique_ptr<TDeviceSettings>> copies;
    std::vector<std::string> copyNames;
    std::vector<std::pair<int, int32_t>> heard;
    size_t completions = 0;
};

ParsedList parseList(const std::shared_ptr<vms_common::core::AsioThreadPool>& pool, int cameras)
{
    ParsedList parsed;
    PostRecorder posts;
    TKovaServer session;
    session.versionOk = true;
    session.serverId = 4242;
    session.AddMessageHandler(std::make_unique<DeviceHeard>(parsed.heard));
    if (pool) {
        session.SetTaskExecutor(pool);
    }
    TNVPacket packet = deviceListPacket(cameras);
    session.Dispatch().DispatchPacket(packet);
    parsed.completions = posts.count(3);
    auto& devices = *session.Lists().devices;
    devices.lockShared();
    KovaServerLists::DeviceCopies copies = session.Lists().TakeDeviceCopies();
    parsed.copies = std::move(copies.records);
    parsed.copyNames = std::move(copies.displayNames);
    for (int32_t i = 0; i < devices.count(); ++i) {
        parsed.records.push_back(std::make_unique<TDeviceSettings>(*devices.get(i)));
    }
    devices.unlockShared();
    return parsed;
}

void expectSameRecords(const std::vector<std::unique_ptr<TDeviceSettings>>& actual,
                       const std::vector<std::unique_ptr<TDeviceSettings>>& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i]->id->getInteger(), expected[i]->id->getInteger()) << what << " " << i;
        EXPECT_EQ(actual[i]->serverId, 4242u) << what << " " << i;
        EXPECT_TRUE(actual[i]->isEqual(*expected[i])) << what << " " << i;
    }
}

// One executor thread takes a list of up to 249 records; from 250 records on, each thread beside the
// packet thread takes at least 250, and every thread takes its share in four batches.
TEST(DeviceListOnExecutor, SameRecordsCopiesAndOrderAsOnThePacketThreadForEveryLength)
{
    auto pool = std::make_shared<vms_common::core::AsioThreadPool>(4, "ListTasks");
    for (int cameras : {0, 1, 3, 249, 250, 251, 499, 500, 501, 999, 1000, 1001}) {
        const ParsedList inline_ = parseList(nullptr, cameras);
        const ParsedList onPool = parseList(pool, cameras);
        const std::string what = std::to_string(cameras) + " cameras";
        ASSERT_EQ(inline_.records.size(), static_cast<size_t>(cameras)) << what;
        expectSameRecords(onPool.records, inline_.records, what + ", records");
        expectSameRecords(onPool.copies, inline_.copies, what + ", copies");
        EXPECT_EQ(onPool.copyNames, inline_.copyNames) << what;
        EXPECT_EQ(onPool.copyNames.size(), onPool.copies.size()) << what;
        // The list holds the cameras in the server's order.
        const std::vector<Link::Camera> sent = Link::makeCameras(cameras);
        for (size_t i = 0; i < onPool.records.size(); ++i) {
            ASSERT_EQ(onPool.records[i]->id->getInteger(), sent[i].id) << what << " " << i;
        }
        // The handlers hear of every record in order once the list holds them all, and the completion
        // comes once, after the last record (an empty list changes nothing on an empty session).
        EXPECT_EQ(onPool.heard, inline_.heard) << what;
        for (const auto& [deviceId, listLength] : onPool.heard) {
            EXPECT_EQ(listLength, cameras) << what << " device " << deviceId;
        }
        EXPECT_EQ(onPool.completions, cameras == 0 ? 0u : 1u) << what;
        EXPECT_EQ(inline_.completions, onPool.completions) << what;
    }
}

// Threads of a pool held by handlers until released.
class HeldPool {
public:
    explicit HeldPool(size_t threads) : pool(std::make_shared<vms_common::core::AsioThreadPool>(threads, "HeldTasks"))
    {
        for (size_t i = 0; i < threads; ++i) {
            boost::asio::post(pool->ioContext(), [this] {
                std::unique_lock<std::mutex> lock(mutex_);
                ++held_;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
            });
        }
    }
    ~HeldPool() { release(); }

    bool waitUntilHeld(size_t threads)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return held_ == threads; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    std::shared_ptr<vms_common::core::AsioThreadPool> pool;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t held_ = 0;
    bool released_ = false;
};

// The packet thread takes every batch no executor thread has claimed, so a list ends while all of them are
// busy; their tasks start after the session has gone and find nothing left.
TEST(DeviceListOnExecutor, ListEndsWhileEveryExecutorThreadIsBusyAndLateTasksFindNothing)
{
    HeldPool held(4);
    ASSERT_TRUE(held.waitUntilHeld(4));
    auto parsed = std::async(std::launch::async, [&held] { return parseList(held.pool, 1000); });
    const bool ended = parsed.wait_for(60s) == std::future_status::ready;
    held.release();
    ASSERT_TRUE(ended) << "the list waited for the busy executor";
    const ParsedList onBusyPool = parsed.get();
    const ParsedList inline_ = parseList(nullptr, 1000);
    expectSameRecords(onBusyPool.records, inline_.records, "records");
    EXPECT_EQ(onBusyPool.completions, 1u);
    // The late tasks run now, after the session and the list they were posted for have gone.
    held.pool.reset();
}

// A session destroyed while the tasks of its list run: its connection stops first, and the packet thread
// it joins waits for the tasks, so nothing runs on a released session.
TEST(DeviceListOnExecutor, SessionDestroyedWhileItsListsTasksRun_peer)
{
    PostRecorder posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    link.answerStartupRequests();
    auto session = makeLinkSession(server);
    ASSERT_TRUE(loginLinkSession(*session));
    session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
    ASSERT_TRUE(posts.waitFor(24));

    std::mutex mutex;
    std::condition_variable arrived;
    size_t tasks = 0;
    std::vector<std::thread> runners;
    session->SetTaskPoster([&](std::function<void()> task) {
        const std::lock_guard<std::mutex> lock(mutex);
        ++tasks;
        arrived.notify_all();
        runners.emplace_back(std::move(task));
    });
    link.state.cameras = RecordingServerLink::makeCameras(300);
    link.pushDeviceList();
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, 60s, [&] { return tasks > 0; }));
    }
    session.reset();
    // Every task was handed over before the packet thread ended, and each had ended before it did.
    EXPECT_EQ(tasks, 300u);
    for (std::thread& runner : runners) {
        runner.join();
    }
}

}  // namespace
