// The first step of a flashback viewer's chain as the viewer sees it: the viewer asks it to replay a moment.
// Recorded video's flashback synchroniser (TFlashbackSynchronizer) implements it; the engine that builds the
// chain hands it to the viewer's engine.
//
//   if (const auto& flashback = engine.flashbackSynchronizer()) {
//       flashback->startFlashback(serverId, deviceId, moment, finished);
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "common/media_engine/engine_resource.h"

namespace kova {
class TDateTime;
}

namespace vms_common::kova_core_client {

class FlashbackTask : public ViewerTask {
public:
    using ViewerTask::ViewerTask;

    // Starts (or restarts) the replay of the moment (UTC) on the task's strand; finished is called there
    // once, with the picture that ended the replay or with none when the time ran out without one.
    virtual void startFlashback(uint64_t serverId, int32_t deviceId, const kova::TDateTime& moment,
                                std::function<void(const std::shared_ptr<ViewerItem>&)> finished) = 0;
};

}  // namespace vms_common::kova_core_client
