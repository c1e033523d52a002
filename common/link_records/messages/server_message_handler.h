// The server messages that the rest of the client cares about (pictures, PTZ positions, changed device
// and analytics settings, connection changes, video tags), by the 64-bit id of the server they came
// from, and the one fan-out that hands each of them to every subscriber.
//
//   auto fanOut = std::make_unique<ClientServerMessageHandler>();
//   std::unique_ptr<IServerMessageSubscription> subscription = fanOut->subscribe(mediaServiceHandler);
//   fanOut->handleImage(serverId, picture, 1);   // every subscriber, in subscription order
//   subscription.reset();                        // before the fan-out goes
//
// Threads: the nine operations run on the threads that deliver server messages (one packet thread and
// one stream thread per recording server), several at once. Forwarding takes no lock and allocates
// nothing: it walks an immutable snapshot of the subscriber list. Subscribing and unsubscribing may
// happen at any time from any thread; each builds a new snapshot, publishes it and waits until no
// forwarding call still walks the old one, so once unsubscribe returns the removed handler receives
// nothing more. A handler must not subscribe or unsubscribe on the thread of a forwarded call; if it
// does, the old snapshot is kept until the fan-out's next change or its end (it cannot wait for itself).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vms_common::network {
class TNVPacket;
}
namespace vms_common::kova_core {
class TDeviceSettings;
class TProcessSettings;
}  // namespace vms_common::kova_core
namespace vms_common::kova_storage {
class VideoTag;
}

namespace vms_common::kova_core_client {

// A camera's reported PTZ position.
struct PtzPosition {
    float pan = 0;
    float tilt = 0;
    float zoom = 0;
};

// Handler of server messages by server id. The pointers are borrowed for the call only.
class IServerIdMessageHandler {
public:
    virtual ~IServerIdMessageHandler();
    // kind 1 live picture, 2 recorded picture.
    virtual void handleImage(uint64_t serverId, const network::TNVPacket& picture, int kind) = 0;
    virtual void handlePtzPosition(uint64_t serverId, int deviceId, const PtzPosition* position) = 0;
    virtual void handleDeviceSettings(uint64_t serverId, int deviceId, kova_core::TDeviceSettings* settings) = 0;
    virtual void handleProcessSettings(uint64_t serverId, int deviceId, kova_core::TProcessSettings* settings) = 0;
    virtual void handleServerConnectionReady(uint64_t serverId) = 0;
    virtual void handleServerConnectionChange(uint64_t serverId, bool connected) = 0;
    virtual void handleVideoTag(uint64_t serverId, kova_storage::VideoTag& tag, int value) = 0;
    virtual void handleVideoTagProgress(uint64_t serverId, int progress) = 0;
    virtual void handleVideoTagReleased(uint64_t serverId, uint64_t tagId) = 0;
};

// Held by a subscriber; destroying it ends the subscription.
class IServerMessageSubscription {
public:
    virtual ~IServerMessageSubscription();
};

class ClientServerMessageHandler : public IServerIdMessageHandler {
public:
    ClientServerMessageHandler();
    // Releases every remaining handler. Every subscription must be gone before.
    ~ClientServerMessageHandler() override;
    ClientServerMessageHandler(const ClientServerMessageHandler&) = delete;
    ClientServerMessageHandler& operator=(const ClientServerMessageHandler&) = delete;

    void handleImage(uint64_t serverId, const network::TNVPacket& picture, int kind) override;
    void handlePtzPosition(uint64_t serverId, int deviceId, const PtzPosition* position) override;
    void handleDeviceSettings(uint64_t serverId, int deviceId, kova_core::TDeviceSettings* settings) override;
    void handleProcessSettings(uint64_t serverId, int deviceId, kova_core::TProcessSettings* settings) override;
    void handleServerConnectionReady(uint64_t serverId) override;
    void handleServerConnectionChange(uint64_t serverId, bool connected) override;
    void handleVideoTag(uint64_t serverId, kova_storage::VideoTag& tag, int value) override;
    void handleVideoTagProgress(uint64_t serverId, int progress) override;
    void handleVideoTagReleased(uint64_t serverId, uint64_t tagId) override;

    // Appends the handler under a new id (the first is 1; ids are never reused).
    std::unique_ptr<IServerMessageSubscription> subscribe(std::shared_ptr<IServerIdMessageHandler> handler);
    // Removes the entries of the id and lets their handlers go. Called by the subscription's destructor.
    void unsubscribe(int32_t subscriptionId);

    // Number of subscribers now (for diagnostics and tests).
    size_t subscriberCount() const;

private:
    struct Entry {
        int32_t id;
        std::shared_ptr<IServerIdMessageHandler> handler;
    };
    using Snapshot = std::vector<Entry>;
    class ReadGuard;

    // Publishes the new list and waits until no forwarding call walks the old one, then frees it.
    void publish(std::unique_ptr<Snapshot> next);
    template <typename Call>
    void forward(Call&& call);

    std::atomic<const Snapshot*> current_;
    // Forwarding calls in progress, counted in two halves by the parity of epoch_.
    std::atomic<uint32_t> epoch_{0};
    std::atomic<int32_t> readers_[2] = {};

    mutable std::mutex writerMutex_;
    // Guarded by writerMutex_.
    int32_t lastSubscriptionId = 0;
    std::vector<std::unique_ptr<const Snapshot>> retired_;
};

class ServerMessageSubscription : public IServerMessageSubscription {
public:
    ServerMessageSubscription(ClientServerMessageHandler* owner, int32_t id) : owner_(owner), id_(id) {}
    ~ServerMessageSubscription() override;
    ServerMessageSubscription(const ServerMessageSubscription&) = delete;
    ServerMessageSubscription& operator=(const ServerMessageSubscription&) = delete;

    int32_t id() const { return id_; }

private:
    ClientServerMessageHandler* owner_;  // Not owned; outlives the subscription.
    int32_t id_;
};

}  // namespace vms_common::kova_core_client
