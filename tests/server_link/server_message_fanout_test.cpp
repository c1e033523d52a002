// The fan-out of server messages to its subscribers, and the adapter that turns a session into its id.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/link_records/messages/server_message_handler.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::ClientServerMessageHandler;
using vms_common::kova_core_client::IServerMessageSubscription;
using vms_common::kova_core_client::ServerMessageSubscription;
using vms_common::network::TNVPacket;

// Counts calls and notes its own destruction.
class CountingHandler : public RecordingIdHandler {
public:
    explicit CountingHandler(std::atomic<int>* destroyed = nullptr) : destroyed_(destroyed) {}
    ~CountingHandler() override
    {
        if (destroyed_) {
            ++*destroyed_;
        }
    }

private:
    std::atomic<int>* destroyed_;
};

TEST(FanOut, WithoutSubscribersNothingHappens)
{
    ClientServerMessageHandler fanOut;
    TNVPacket picture(0x400D012D);
    fanOut.handleImage(1, picture, 1);
    fanOut.handleServerConnectionChange(1, true);
    EXPECT_EQ(fanOut.subscriberCount(), 0u);
}

TEST(FanOut, SubscribersHearInOrderAndLeaveWithTheirSubscription)
{
    ClientServerMessageHandler fanOut;
    std::vector<std::string> order;
    struct Named : RecordingIdHandler {
        Named(std::vector<std::string>& order, std::string name) : order(order), name(std::move(name)) {}
        void handleServerConnectionReady(uint64_t id) override { order.push_back(name + std::to_string(id)); }
        std::vector<std::string>& order;
        std::string name;
    };
    auto first = fanOut.subscribe(std::make_shared<Named>(order, "a"));
    auto second = fanOut.subscribe(std::make_shared<Named>(order, "b"));
    EXPECT_EQ(static_cast<ServerMessageSubscription&>(*first).id(), 1);
    EXPECT_EQ(static_cast<ServerMessageSubscription&>(*second).id(), 2);
    fanOut.handleServerConnectionReady(7);
    first.reset();
    fanOut.handleServerConnectionReady(8);
    EXPECT_EQ(order, (std::vector<std::string>{"a7", "b7", "b8"}));
    auto third = fanOut.subscribe(std::make_shared<Named>(order, "c"));
    EXPECT_EQ(static_cast<ServerMessageSubscription&>(*third).id(), 3);  // ids are never reused
    EXPECT_EQ(fanOut.subscriberCount(), 2u);
}

TEST(FanOut, LastReferenceGoesWithTheSubscription)
{
    std::atomic<int> destroyed{0};
    ClientServerMessageHandler fanOut;
    auto subscription = fanOut.subscribe(std::make_shared<CountingHandler>(&destroyed));
    EXPECT_EQ(destroyed.load(), 0);
    subscription.reset();
    EXPECT_EQ(destroyed.load(), 1);
    auto kept = std::make_shared<CountingHandler>(&destroyed);
    auto again = fanOut.subscribe(kept);
    again.reset();
    EXPECT_EQ(destroyed.load(), 1);  // the subscriber still holds it
}

TEST(FanOut, FanOutsNest)
{
    ClientServerMessageHandler outer;
    auto inner = std::make_shared<ClientServerMessageHandler>();
    auto leaf = std::make_shared<RecordingIdHandler>();
    auto leafSubscription = inner->subscribe(leaf);
    auto innerSubscription = outer.subscribe(inner);
    outer.handleVideoTagProgress(3, 50);
    ASSERT_EQ(leaf->calls("tagProgress").size(), 1u);
    EXPECT_EQ(leaf->calls("tagProgress")[0].a, 50);
    innerSubscription.reset();
    leafSubscription.reset();
}

TEST(FanOut, UnsubscribingFromInsideAForwardedCallDoesNotWaitForItself)
{
    ClientServerMessageHandler fanOut;
    struct SelfRemoving : RecordingIdHandler {
        void handleVideoTagProgress(uint64_t, int) override { subscription.reset(); }
        std::unique_ptr<IServerMessageSubscription> subscription;
    };
    auto handler = std::make_shared<SelfRemoving>();
    handler->subscription = fanOut.subscribe(handler);
    fanOut.handleVideoTagProgress(1, 1);
    EXPECT_EQ(fanOut.subscriberCount(), 0u);
    fanOut.handleVideoTagProgress(1, 2);  // the kept list is freed at the fan-out's end
}

// Subscriptions change while four threads deliver: every call reaches only handlers subscribed at that
// time, and a handler removed is never called after its unsubscribe returned.
TEST(FanOut, SubscriptionsChangeWhileMessagesAreDelivered)
{
    ClientServerMessageHandler fanOut;
    std::atomic<bool> stop{false};
    struct Guarded : RecordingIdHandler {
        void handleVideoTagProgress(uint64_t, int) override
        {
            if (removed.load()) {
                lateCalls.fetch_add(1);
            }
            calls.fetch_add(1);
        }
        std::atomic<bool> removed{false};
        std::atomic<int> lateCalls{0};
        std::atomic<int> calls{0};
    };
    auto steady = std::make_shared<Guarded>();
    auto steadySubscription = fanOut.subscribe(steady);
    std::vector<std::thread> deliverers;
    for (int t = 0; t < 4; ++t) {
        deliverers.emplace_back([&] {
            while (!stop.load()) {
                fanOut.handleVideoTagProgress(1, 1);
            }
        });
    }
    // Changes start once every deliverer is walking the list, and go on while they deliver.
    while (steady->calls.load() < 1000) {
        std::this_thread::yield();
    }
    const int deliveredBefore = steady->calls.load();
    int lateTotal = 0;
    for (int round = 0; round < 200 || steady->calls.load() < deliveredBefore + 10000; ++round) {
        auto handler = std::make_shared<Guarded>();
        auto subscription = fanOut.subscribe(handler);
        subscription.reset();
        handler->removed = true;
        lateTotal += handler->lateCalls.load();
    }
    stop = true;
    for (auto& thread : deliverers) {
        thread.join();
    }
    EXPECT_EQ(lateTotal, 0);
}

TEST(ServerAdapter, EachSessionPassesItsOwnId)
{
    PostRecorder posts;
    ClientServerMessageHandler fanOut;
    auto handler = std::make_shared<RecordingIdHandler>();
    auto subscription = fanOut.subscribe(handler);
    vms_common::kova_core_client::TKovaServer first;
    vms_common::kova_core_client::TKovaServer second;
    first.serverId = 7;
    second.serverId = 9;
    vms_common::kova_core_client::ServerPtr2IdMessageHandler firstAdapter(&fanOut);
    vms_common::kova_core_client::ServerPtr2IdMessageHandler secondAdapter(&fanOut);
    TNVPacket picture(0x400D012D);
    firstAdapter.handleImage(&first, picture, 1);
    secondAdapter.handleImage(&second, picture, 2);
    const auto images = handler->calls("image");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].serverId, 7u);
    EXPECT_EQ(images[0].a, 1);
    EXPECT_EQ(images[1].serverId, 9u);
    EXPECT_EQ(images[1].a, 2);
}

}  // namespace
