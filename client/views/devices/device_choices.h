// The cameras a table's camera column chooses from (the intercom stations', the parking bays'): for each
// camera of a list what a choice shows and writes, its server, id, uid, address and display name, read out
// of the list under its shared lock. Five values a camera rather than a deep copy of its settings, so that
// a site of 10,000 cameras is taken in a few milliseconds; the choices are those of that moment.
//
//   DeviceChoices choices;
//   choices.assign(&serverCameras);     // under the list's shared lock
//   choices.append(&otherCameras);      // after them, under that list's shared lock
//   const DeviceChoice* camera = choices.findByUid(uid);
//
// UI thread only; the given list may be changed by other threads and is read under its lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

struct DeviceChoice {
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    std::string uid;
    std::string address;
    std::string displayName;
};

class DeviceChoices {
public:
    // Replaces the choices by the list's cameras in its order, read under its shared lock (a list built
    // without a lock is read as it is, and that is logged); null empties them.
    void assign(vms_common::kova_core_client::TDeviceSettingsList* list);
    // Adds the list's cameras in its order after the choices there are, read as assign reads them; null
    // adds none.
    void append(vms_common::kova_core_client::TDeviceSettingsList* list);
    void clear() { choices_.clear(); }

    int32_t count() const { return static_cast<int32_t>(choices_.size()); }
    const DeviceChoice& at(int32_t index) const { return choices_.at(static_cast<size_t>(index)); }
    // The first camera of that server and id, or of that uid; null when none.
    const DeviceChoice* find(uint64_t serverId, int32_t deviceId) const;
    const DeviceChoice* findByUid(const std::string& uid) const;
    // Its display name; empty when there is no such camera.
    std::string displayNameOf(uint64_t serverId, int32_t deviceId) const;

private:
    std::vector<DeviceChoice> choices_;
};
