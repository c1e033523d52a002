#include "common/media_service/engine_player_source.h"

#include "common/media_engine/engine_resource.h"
#include "common/media_service/media_service.h"

#include <utility>

namespace vms_common::kova_core_client {

namespace {

// One picture's engine item as the player store fills it. Dropped unstarted, the item goes back to its
// viewer's factory with the engine item.
class EnginePlayerWorkItem : public IPlayerWorkItem {
public:
    explicit EnginePlayerWorkItem(std::shared_ptr<ViewerItem> item) : item_(std::move(item)) {}

    TProcessItemViewer& resource() override { return *item_->resource; }

    void start() override
    {
        // The player asks one picture at a time and its synchroniser waits for each answer: a full step
        // must queue the picture, never drop it, or playback would stall.
        item_->keepWhenFull = 1;
        item_->run();
    }

private:
    std::shared_ptr<ViewerItem> item_;
};

}  // namespace

std::shared_ptr<IPlayerWorkItem> EnginePlayerSource::engineItem(uint64_t serverId, int32_t deviceId,
                                                                int32_t viewerNumber, int32_t playbackGroup,
                                                                int32_t displayType)
{
    std::shared_ptr<ViewerItem> item;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (service_ == nullptr) {
            return nullptr;
        }
        item = service_->engineItem(serverId, deviceId, viewerNumber, playbackGroup, displayType);
    }
    if (!item) {
        return nullptr;
    }
    return std::make_shared<EnginePlayerWorkItem>(std::move(item));
}

void EnginePlayerSource::detach()
{
    std::lock_guard<std::mutex> lock(mutex_);
    service_ = nullptr;
}

}  // namespace vms_common::kova_core_client
