// The buffer pools of the block list's outputs: without lock (used under the list's write lock), without
// reset (an output empties its buffers itself) and without limit.
#pragma once

#include "common/base/pools/object_pool.h"
#include "common/base/streams/memory_stream.h"
#include "common/media/storage/storage_block_list.h"

#include <functional>

namespace vms_common::kova_storage {

struct DeviceDataBlockList::Pools {
    using StreamPool =
        ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, std::function<void(TRyxMemoryStream*)>,
                  ryx::NoOpResetPolicy<TRyxMemoryStream>, ryx::NoLockPolicy>;
    // Data buffers of "Video" outputs.
    StreamPool large;
    // Data buffers of the other streams and every index buffer.
    StreamPool small;
};

}  // namespace vms_common::kova_storage
