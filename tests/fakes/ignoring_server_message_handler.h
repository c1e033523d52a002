// A subscriber of the servers' messages that ignores them all; a test, benchmark or fuzz target derives
// from it and overrides only the messages it reads (mostly handleImage).
#pragma once

#include <cstdint>

#include "common/link_records/messages/server_message_handler.h"

namespace vexor::fakes {

class IgnoringServerMessageHandler : public vms_common::kova_core_client::IServerIdMessageHandler {
public:
    void handleImage(uint64_t, const vms_common::network::TNVPacket&, int) override {}
    void handlePtzPosition(uint64_t, int, const vms_common::kova_core_client::PtzPosition*) override {}
    void handleDeviceSettings(uint64_t, int, vms_common::kova_core::TDeviceSettings*) override {}
    void handleProcessSettings(uint64_t, int, vms_common::kova_core::TProcessSettings*) override {}
    void handleServerConnectionReady(uint64_t) override {}
    void handleServerConnectionChange(uint64_t, bool) override {}
    void handleVideoTag(uint64_t, vms_common::kova_storage::VideoTag&, int) override {}
    void handleVideoTagProgress(uint64_t, int) override {}
    void handleVideoTagReleased(uint64_t, uint64_t) override {}
};

}  // namespace vexor::fakes
