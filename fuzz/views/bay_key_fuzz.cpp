// Camera keys of parking-sensor bays as the plug-in stores them. Nothing may crash, and a key written from
// a server id and a device id reads back as the same two numbers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/views/devices/sensit_bay_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)SensitBayModel::readCameraKey(text);

    if (size >= 12) {
        uint64_t server = 0;
        int32_t device = 0;
        std::memcpy(&server, data, sizeof server);
        std::memcpy(&device, data + 8, sizeof device);
        const SensitBayCameraKey key =
            SensitBayModel::readCameraKey(std::to_string(server) + "-" + std::to_string(device));
        if (key.serverId != server || key.deviceId != device) {
            std::abort();
        }
    }
    return 0;
}
