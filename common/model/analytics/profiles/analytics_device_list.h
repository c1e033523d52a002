// The guarded list of a recording server's devices, as the analytics profiles walk it.
#pragma once

#include <cstdint>

#include "common/base/lists/typed_list.h"
#include "common/model/discovery/device_base.h"

namespace vms_common::kova_core {

class TDeviceList : public kova::TSharedSafeTypedList<TDevice*> {
public:
    explicit TDeviceList(bool ownsItems) : kova::TSharedSafeTypedList<TDevice*>(ownsItems) {}

    // The first device whose "id" parameter equals the id, or null. The caller holds the read lock.
    TDevice* findById(int32_t deviceId) const;
};

}  // namespace vms_common::kova_core
