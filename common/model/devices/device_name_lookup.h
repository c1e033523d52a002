// One camera or I/O device of a connected recording server as the name lists of the setup and live pages
// hold it: the device's and the server's id and the texts those pages show and search. The lists that hold
// them are kova::TSharedSafeTypedList<TDeviceNameLookup*> that own their items; the controllers refill them
// under the list's write lock.
//
//   auto* names = new kova::TSharedSafeTypedList<TDeviceNameLookup*>(true);
//   { kova::TWriteLocker writer(*names->lock); names->Clear(); names->Add(new TDeviceNameLookup{7, 3, "Gate"}); }
//
// A plain value: no lock of its own.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::kova_core_types {

struct TDeviceNameLookup {
    // The device's "id" setting (a 32-bit value).
    int64_t deviceId = 0;
    // The recording server that owns the device.
    uint64_t serverId = 0;
    // The display name ("CameraName", or the address when that is empty).
    std::string name;
    std::string location;
    std::string address;
    std::string streamUri;
    std::string type;
};

}  // namespace vms_common::kova_core_types
