/*
 * Adds the mask data to a frame while the flag is on; a frame passing with the flag off keeps its
 * result unchanged.
 */
#include "common/media_engine/blur_task.h"

#include "common/media_engine/process_factory_viewer.h"

#include <cstdint>

namespace vms_common::kova_core_client {

BlurTask::BlurTask(std::shared_ptr<core::StrandExecutionContext> strand)
    : ViewerTask(std::move(strand)), pool_(1, SIZE_MAX)
{
}

void BlurTask::process(const std::shared_ptr<ViewerItem>& item)
{
    if (item->resource->stopRequested()) {
        // The viewer is being deleted and waits for every item.
        item->result = -1;
        return;
    }
    if (enabled_) {
        kova_core::createBlurProcessData(pool_, *item->resource);
    }
}

void BlurTask::postEnabled(bool enabled)
{
    if (!strand_) {
        enabled_ = enabled;
        return;
    }
    // Running on the strand orders the change with the frames there without a lock.
    // shared_from_this needs a task already owned by a shared_ptr.
    strand_->post([self = shared_from_this(), enabled] { self->enabled_ = enabled; });
}

}  // namespace vms_common::kova_core_client
