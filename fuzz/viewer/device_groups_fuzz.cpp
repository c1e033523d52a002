// The operator's device-group text as the user server hands it over: any bytes read without an exception
// leaving, no group with more than 1024 members, and the groups in name order.
#include "client/viewer/controllers/device_group_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<DeviceGroupRecord> groups = readDeviceGroups(text);
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].members.size() > static_cast<size_t>(kDeviceGroupMaxMembers)) {
            std::abort();
        }
        if (i > 0 && groups[i].name < groups[i - 1].name) {
            std::abort();
        }
    }
    return 0;
}
