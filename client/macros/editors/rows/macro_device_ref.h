// The item data of the device lists of the macro editor rows: which device an entry stands for. The row
// that made the entries owns them; a pointer to one stays valid until that list is filled again.
#pragma once

#include <cstdint>
#include <string>

struct DeviceRef {
    int32_t deviceId = 0;
    std::string serverId;  // decimal text of the recording server's id; "0" for any device
};
