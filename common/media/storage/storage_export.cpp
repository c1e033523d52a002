/*
 * Hands the export's blocks back through the callback: one at a time in moveToBlock, the ids still
 * listed in the destructor.
 */
#include "common/media/storage/storage_export.h"

#include <algorithm>

namespace vms_common::kova_storage {

TDeviceDataExport::~TDeviceDataExport()
{
    if (releaseCallback) {
        for (uint64_t id : blockIds) {
            releaseCallback(id);
        }
    }
}

void TDeviceDataExport::moveToBlock(uint64_t id)
{
    if (id == currentBlockId_) {
        return;
    }
    if (releaseCallback) {
        releaseCallback(currentBlockId_);
    }
    // Taken off the list so that the destructor does not release it again.
    blockIds.erase(std::remove(blockIds.begin(), blockIds.end(), currentBlockId_), blockIds.end());
    currentBlockId_ = id;
}

}  // namespace vms_common::kova_storage
