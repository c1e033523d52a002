#include "common/server_link/server/server_ptr_message_handler.h"

#include "common/server_link/server/kova_server.h"

namespace vms_common::kova_core_client {

IKovaServerPtrMessageHandler::~IKovaServerPtrMessageHandler() = default;

void ServerPtr2IdMessageHandler::handleImage(TKovaServer* server, const network::TNVPacket& picture, int kind)
{
    target_->handleImage(server->ServerId(), picture, kind);
}

void ServerPtr2IdMessageHandler::handlePtzPosition(TKovaServer* server, int deviceId, const PtzPosition* position)
{
    target_->handlePtzPosition(server->ServerId(), deviceId, position);
}

void ServerPtr2IdMessageHandler::handleDeviceSettings(TKovaServer* server, int deviceId,
                                                      kova_core::TDeviceSettings* settings)
{
    target_->handleDeviceSettings(server->ServerId(), deviceId, settings);
}

void ServerPtr2IdMessageHandler::handleProcessSettings(TKovaServer* server, int deviceId,
                                                       kova_core::TProcessSettings* settings)
{
    target_->handleProcessSettings(server->ServerId(), deviceId, settings);
}

void ServerPtr2IdMessageHandler::handleServerConnectionReady(TKovaServer* server)
{
    target_->handleServerConnectionReady(server->ServerId());
}

void ServerPtr2IdMessageHandler::handleServerConnectionChange(TKovaServer* server, bool connected)
{
    target_->handleServerConnectionChange(server->ServerId(), connected);
}

void ServerPtr2IdMessageHandler::handleVideoTag(TKovaServer* server, kova_storage::VideoTag& tag, int value)
{
    target_->handleVideoTag(server->ServerId(), tag, value);
}

void ServerPtr2IdMessageHandler::handleVideoTagProgress(TKovaServer* server, int progress)
{
    target_->handleVideoTagProgress(server->ServerId(), progress);
}

void ServerPtr2IdMessageHandler::handleVideoTagReleased(TKovaServer* server, uint64_t tagId)
{
    target_->handleVideoTagReleased(server->ServerId(), tagId);
}

}  // namespace vms_common::kova_core_client
