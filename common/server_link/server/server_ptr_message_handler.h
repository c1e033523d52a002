// The server messages by session: each recording-server session reports to a chain of these handlers,
// and the one the server list adds (ServerPtr2IdMessageHandler) replaces the session by its server id and
// passes every call on to the server list's fan-out.
//
//   session->AddMessageHandler(std::make_unique<ServerPtr2IdMessageHandler>(fanOut));
//
// The adapter keeps no state, takes no lock and allocates nothing; it runs on the session's threads.
#pragma once

#include <cstdint>

#include "common/link_records/messages/server_message_handler.h"

namespace vms_common::kova_core_client {

class TKovaServer;

class IKovaServerPtrMessageHandler {
public:
    virtual ~IKovaServerPtrMessageHandler();
    virtual void handleImage(TKovaServer* server, const network::TNVPacket& picture, int kind) = 0;
    virtual void handlePtzPosition(TKovaServer* server, int deviceId, const PtzPosition* position) = 0;
    virtual void handleDeviceSettings(TKovaServer* server, int deviceId, kova_core::TDeviceSettings* settings) = 0;
    virtual void handleProcessSettings(TKovaServer* server, int deviceId, kova_core::TProcessSettings* settings) = 0;
    virtual void handleServerConnectionReady(TKovaServer* server) = 0;
    virtual void handleServerConnectionChange(TKovaServer* server, bool connected) = 0;
    virtual void handleVideoTag(TKovaServer* server, kova_storage::VideoTag& tag, int value) = 0;
    virtual void handleVideoTagProgress(TKovaServer* server, int progress) = 0;
    virtual void handleVideoTagReleased(TKovaServer* server, uint64_t tagId) = 0;
};

class ServerPtr2IdMessageHandler : public IKovaServerPtrMessageHandler {
public:
    explicit ServerPtr2IdMessageHandler(IServerIdMessageHandler* target) : target_(target) {}

    void handleImage(TKovaServer* server, const network::TNVPacket& picture, int kind) override;
    void handlePtzPosition(TKovaServer* server, int deviceId, const PtzPosition* position) override;
    void handleDeviceSettings(TKovaServer* server, int deviceId, kova_core::TDeviceSettings* settings) override;
    void handleProcessSettings(TKovaServer* server, int deviceId, kova_core::TProcessSettings* settings) override;
    void handleServerConnectionReady(TKovaServer* server) override;
    void handleServerConnectionChange(TKovaServer* server, bool connected) override;
    void handleVideoTag(TKovaServer* server, kova_storage::VideoTag& tag, int value) override;
    void handleVideoTagProgress(TKovaServer* server, int progress) override;
    void handleVideoTagReleased(TKovaServer* server, uint64_t tagId) override;

private:
    IServerIdMessageHandler* target_;  // Not owned: the server list's fan-out, which outlives the sessions.
};

}  // namespace vms_common::kova_core_client
