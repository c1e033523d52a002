// The media service's handlers of server messages (server_message_handler.h). Pictures and PTZ positions
// go to the service at once on the receiving thread; settings and connection events change viewers, so
// MediaServiceServerMessageHandler hands them to the UI thread as posted functions (code 112), each with
// a copy of what it needs and only a weak reference to the handler: a function that runs after the
// service dropped its subscription does nothing. A device's settings are handed over only while a viewer
// of the service shows that device. MTMediaServiceServerMessageHandler forwards them on the
// receiving thread under its creator's mutex instead.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "common/link_records/messages/server_message_handler.h"

namespace vms_common::kova_core_client {

class ClientMediaService;

// The code of a posted function that the main controller runs on the UI thread.
inline constexpr int kMediaServicePostFunction = 112;

class MediaServiceServerMessageHandler : public IServerIdMessageHandler,
                                         public std::enable_shared_from_this<MediaServiceServerMessageHandler> {
public:
    // Must be owned through a shared reference; the posting operations throw std::bad_weak_ptr otherwise.
    explicit MediaServiceServerMessageHandler(ClientMediaService* service) : service_(service) {}

    void handleImage(uint64_t serverId, const network::TNVPacket& picture, int kind) override;
    void handlePtzPosition(uint64_t serverId, int deviceId, const PtzPosition* position) override;
    void handleDeviceSettings(uint64_t serverId, int deviceId, kova_core::TDeviceSettings* settings) override;
    void handleProcessSettings(uint64_t serverId, int deviceId, kova_core::TProcessSettings* settings) override;
    void handleServerConnectionReady(uint64_t serverId) override;
    // Nothing for server id 0.
    void handleServerConnectionChange(uint64_t serverId, bool connected) override;
    void handleVideoTag(uint64_t /*serverId*/, kova_storage::VideoTag& /*tag*/, int /*value*/) override {}
    void handleVideoTagProgress(uint64_t /*serverId*/, int /*progress*/) override {}
    void handleVideoTagReleased(uint64_t /*serverId*/, uint64_t /*tagId*/) override {}

private:
    template <typename Call>
    void post(Call call);

    ClientMediaService* service_;  // Not owned; outlives the subscription.
};

class MTMediaServiceServerMessageHandler : public IServerIdMessageHandler {
public:
    // Neither is owned.
    MTMediaServiceServerMessageHandler(std::mutex* mutex, ClientMediaService* service)
        : mutex_(mutex), service_(service)
    {
    }

    void handleImage(uint64_t serverId, const network::TNVPacket& picture, int kind) override;
    void handlePtzPosition(uint64_t serverId, int deviceId, const PtzPosition* position) override;
    void handleDeviceSettings(uint64_t serverId, int deviceId, kova_core::TDeviceSettings* settings) override;
    void handleProcessSettings(uint64_t serverId, int deviceId, kova_core::TProcessSettings* settings) override;
    void handleServerConnectionReady(uint64_t serverId) override;
    void handleServerConnectionChange(uint64_t serverId, bool connected) override;
    void handleVideoTag(uint64_t /*serverId*/, kova_storage::VideoTag& /*tag*/, int /*value*/) override {}
    void handleVideoTagProgress(uint64_t /*serverId*/, int /*progress*/) override {}
    void handleVideoTagReleased(uint64_t /*serverId*/, uint64_t /*tagId*/) override {}

private:
    std::mutex* mutex_;
    ClientMediaService* service_;
};

}  // namespace vms_common::kova_core_client
