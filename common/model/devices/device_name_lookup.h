// One device of a recording server as the name look-ups see it: its ids and the texts screens show for it.
// The live and setup controllers keep lists of them, rebuilt from the servers' device lists:
//
//   kova::TSharedSafeTypedList<TDeviceNameLookup*> names(true);      // owns its records
//   { kova::TWriteLocker writer(*names.lock); names.Add(new TDeviceNameLookup{5, 7, "Gate"}); }
//
// A plain record.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::kova_core_types {

struct TDeviceNameLookup {
    // The device's "id" setting (a 32-bit value).
    int64_t deviceId = 0;
    uint64_t serverId = 0;
    // The display name, the "LocationName", the "CameraAddress" and two further texts.
    std::string displayName;
    std::string locationName;
    std::string address;
    std::string fourthText;
    std::string fifthText;
};

}  // namespace vms_common::kova_core_types
