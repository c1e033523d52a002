// Device groups: named lists of cameras that a live panel shows one after the other (a camera sequence).
// The operator's device groups arrive from the user server as one ini text, one section per group:
//
//   [Entrance]
//   id=5f0c
//   name=Entrance
//   interval=10             ; seconds, 5 when absent
//   count=2
//   device.0.deviceid=7
//   device.0.serverid=12
//   device.1.deviceid=8
//   device.1.serverid=12
//
// Keys are found whatever their letter case. The text comes from outside: the member count is trusted only
// as far as the members are there (reading stops at the first member without a server id, and at 1024).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kova {
class TIniFile;
}

struct DeviceGroupMember {
    int32_t deviceId = 0;
    uint64_t serverId = 0;
    // Descriptive texts the layout controller keeps with the member; the reader leaves them empty.
    std::array<std::string, 5> texts;

    bool operator==(const DeviceGroupMember& other) const
    {
        return deviceId == other.deviceId && serverId == other.serverId && texts == other.texts;
    }
};

struct DeviceGroupRecord {
    std::string id;
    std::string name;
    // Seconds each camera is shown.
    int32_t interval = 5;
    std::vector<DeviceGroupMember> members;
};

// Members read from one group at most.
inline constexpr int kDeviceGroupMaxMembers = 1024;

// One section as a group. A server id text without digits first (after blanks and a sign), or one beyond 64
// bits, throws std::invalid_argument or std::out_of_range (message "stoull"): the group is unusable.
DeviceGroupRecord readDeviceGroup(const kova::TIniFile& ini, const std::string& section);

// Every section of the text, in section order, then sorted by name (byte order, stable). A section that
// cannot be read is left out with a log line naming it; the others still load.
std::vector<DeviceGroupRecord> readDeviceGroups(const std::string& text);
