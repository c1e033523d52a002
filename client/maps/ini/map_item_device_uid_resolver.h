// MapItemDeviceUidResolver: fills the empty "DeviceUid" of the device icons (map items of "SubType" 1) that
// the map item controller (kind 11) holds, from the client's device list by "ServerId" and "DeviceId".
// Older map keys have no "DeviceUid"; the icons follow their camera's state by it. The new uid is written
// with the model's signals blocked (no view hears of it then); it reaches the layouts ini at the next save.
//
//   MapItemDeviceUidResolver resolver;
//   resolver.setDeviceList(&devices);   // runs update
//   ...
//   resolver.update();                  // after a new layouts ini was taken
//
// UI thread only. The device list is read under its shared lock.
#pragma once

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

class MapItemDeviceUidResolver {
public:
    MapItemDeviceUidResolver() = default;

    // Keeps the list (null allowed; not owned, it outlives its use here), then update.
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices);
    // Nothing without a device list or without the map item controller.
    void update();

private:
    vms_common::kova_core_client::TDeviceSettingsList* devices_ = nullptr;  // Not owned.
};
