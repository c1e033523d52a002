#include "common/link_records/messages/server_message_handler.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace vms_common::kova_core_client {

namespace {

// Forwarding calls running on this thread (fan-outs nest, so it can be more than one).
thread_local int t_fanOutForwardDepth = 0;

}  // namespace

IServerIdMessageHandler::~IServerIdMessageHandler() = default;
IServerMessageSubscription::~IServerMessageSubscription() = default;

// Marks one forwarding call: counted in the half of the current epoch from before the snapshot is read
// until the walk is over.
class ClientServerMessageHandler::ReadGuard {
public:
    explicit ReadGuard(ClientServerMessageHandler& owner)
        : counter_(owner.readers_[owner.epoch_.load(std::memory_order_seq_cst) & 1u])
    {
        counter_.fetch_add(1, std::memory_order_seq_cst);
        snapshot_ = owner.current_.load(std::memory_order_seq_cst);
        ++t_fanOutForwardDepth;
    }
    ~ReadGuard()
    {
        --t_fanOutForwardDepth;
        counter_.fetch_sub(1, std::memory_order_release);
    }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

    const Snapshot& snapshot() const { return *snapshot_; }

private:
    std::atomic<int32_t>& counter_;
    const Snapshot* snapshot_ = nullptr;
};

ClientServerMessageHandler::ClientServerMessageHandler() : current_(new Snapshot())
{
    readers_[0].store(0);
    readers_[1].store(0);
}

ClientServerMessageHandler::~ClientServerMessageHandler()
{
    retired_.clear();
    delete current_.load();
}

template <typename Call>
void ClientServerMessageHandler::forward(Call&& call)
{
    ReadGuard guard(*this);
    for (const Entry& entry : guard.snapshot()) {
        call(*entry.handler);
    }
}

void ClientServerMessageHandler::handleImage(uint64_t serverId, const network::TNVPacket& picture, int kind)
{
    forward([&](IServerIdMessageHandler& handler) { handler.handleImage(serverId, picture, kind); });
}

void ClientServerMessageHandler::handlePtzPosition(uint64_t serverId, int deviceId, const PtzPosition* position)
{
    forward([&](IServerIdMessageHandler& handler) { handler.handlePtzPosition(serverId, deviceId, position); });
}

void ClientServerMessageHandler::handleDeviceSettings(uint64_t serverId, int deviceId,
                                                      kova_core::TDeviceSettings* settings)
{
    forward([&](IServerIdMessageHandler& handler) { handler.handleDeviceSettings(serverId, deviceId, settings); });
}

void ClientServerMessageHandler::handleProcessSettings(uint64_t serverId, int deviceId,
                                                       kova_core::TProcessSettings* settings)
{
    forward([&](IServerIdMessageHandler& handler) { handler.handleProcessSettings(serverId, deviceId, settings); });
}

void ClientServerMessageHandler::handleServerConnectionReady(uint64_t serverId)
{
    forward([&](IServerIdMessageHandler& handler) { handler.handleServerConnectionReady(serverId); });
}

void ClientServerMessageHandler::handleServerConnectionChange(uint64_t serverId, bool connected)
{
    forward([&](IServerIdMessageHandler& handler) { handler.handleServerConnectionChange(serverId, connected); });
}

void ClientServerMessageHandler::handleVideoTag(uint64_t serverId, kova_storage::VideoTag& tag, int value)
{
    forward([&](IServerIdMessageHandler& handler) { handler.handleVideoTag(serverId, tag, value); });
}

void ClientServerMessageHandler::handleVideoTagProgress(uint64_t serverId, int progress)
{
    forward([&](IServerIdMessageHandler& handler) { handler.handleVideoTagProgress(serverId, progress); });
}

void ClientServerMessageHandler::handleVideoTagReleased(uint64_t serverId, uint64_t tagId)
{
    forward([&](IServerIdMessageHandler& handler) { handler.handleVideoTagReleased(serverId, tagId); });
}

std::unique_ptr<IServerMessageSubscription>
ClientServerMessageHandler::subscribe(std::shared_ptr<IServerIdMessageHandler> handler)
{
    std::lock_guard<std::mutex> writer(writerMutex_);
    const int32_t id = ++lastSubscriptionId;
    auto next = std::make_unique<Snapshot>(*current_.load());
    next->push_back(Entry{id, std::move(handler)});
    publish(std::move(next));
    return std::make_unique<ServerMessageSubscription>(this, id);
}

void ClientServerMessageHandler::unsubscribe(int32_t subscriptionId)
{
    std::lock_guard<std::mutex> writer(writerMutex_);
    auto next = std::make_unique<Snapshot>(*current_.load());
    next->erase(std::remove_if(next->begin(), next->end(),
                               [subscriptionId](const Entry& entry) { return entry.id == subscriptionId; }),
                next->end());
    publish(std::move(next));
}

size_t ClientServerMessageHandler::subscriberCount() const
{
    std::lock_guard<std::mutex> writer(writerMutex_);
    return current_.load()->size();
}

void ClientServerMessageHandler::publish(std::unique_ptr<Snapshot> next)
{
    std::unique_ptr<const Snapshot> old(current_.exchange(next.release(), std::memory_order_seq_cst));
    if (t_fanOutForwardDepth > 0) {
        // Called from inside a forwarded call: this thread's own walk may be on the old list.
        retired_.push_back(std::move(old));
        return;
    }
    // A walk that may still see the old list counted itself before it read the list, so once each half
    // has drained after the exchange no walk is left on it. Flipping the epoch first sends new walks to
    // the other half, so a busy fan-out cannot keep the half being drained from reaching zero.
    for (int round = 0; round < 2; ++round) {
        const uint32_t drained = epoch_.fetch_add(1, std::memory_order_seq_cst) & 1u;
        while (readers_[drained].load(std::memory_order_acquire) != 0) {
            std::this_thread::yield();
        }
    }
    retired_.clear();
    old.reset();
}

ServerMessageSubscription::~ServerMessageSubscription()
{
    if (owner_) {
        owner_->unsubscribe(id_);
    }
}

}  // namespace vms_common::kova_core_client
