#include "common/media_engine/engine_item.h"

#include "common/media_engine/engine_resource.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/system/logger/logger_exception.h"

#include <string>

namespace vms_common::kova_core_client {

namespace details {

void logEngineTaskException(const char* taskName) noexcept
{
    try {
        logger::logCaughtException(taskName);
    } catch (...) {
        // Logging itself failed (no memory): nothing more can be said.
    }
}

}  // namespace details

void ProcessItemViewerResource::release(TProcessItemViewer* item)
{
    item->release();
}

}  // namespace vms_common::kova_core_client
