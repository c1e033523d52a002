// The resource side of the viewers' chains: every frame's work item carries one TProcessItemViewer of the
// viewer's process factory, which it gives back to the factory when the last holder lets go.
#pragma once

#include <memory>
#include <vector>

#include "common/media_engine/engine_item.h"

namespace vms_common::kova_core_client {

class TProcessItemViewer;

struct ProcessItemViewerResource {
    using Item = TProcessItemViewer;
    // Hands the item back to its factory's pool.
    static void release(TProcessItemViewer* item);
};

using ViewerTask = EngineTask<ProcessItemViewerResource>;
using ViewerItem = EngineItem<ProcessItemViewerResource>;
using ViewerTaskList = std::vector<std::shared_ptr<ViewerTask>>;

}  // namespace vms_common::kova_core_client
