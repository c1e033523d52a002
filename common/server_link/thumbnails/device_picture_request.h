// The request for a still picture of a device (command 0x400300E6): the device, the PTZ preset it is taken
// at (0: where the camera is) and the size the server scales it to. The server answers with a database
// image of that device and size.
#pragma once

#include <cstdint>

#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::kova_core_client {

inline constexpr uint32_t kDevicePictureRequest = 0x400300E6;

inline vms_common::network::TNVPacket devicePictureRequest(int32_t deviceId, int32_t preset, int32_t width,
                                                           int32_t height)
{
    vms_common::network::TNVPacket packet(kDevicePictureRequest);
    const auto add = [&packet](uint32_t field, int32_t value) {
        packet.addField(field, &value, 4, vms_common::network::NVKind::Field);
    };
    add(0x00110003, deviceId);
    add(0x40010029, preset);
    add(0x401100F2, width);
    add(0x401100F3, height);
    return packet;
}

}  // namespace vms_common::kova_core_client
