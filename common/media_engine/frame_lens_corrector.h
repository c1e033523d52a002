// The render step's lens and perspective corrector over FrameCorrection: one correction (with its maps,
// homography and work bitmaps) per camera, so that cameras shown side by side do not rebuild each other's
// maps on every frame. Cameras not shown for 10 s are dropped with their memory. Safe to share between the
// live and the recorded display task.
#pragma once

#include "common/media_engine/lens_corrector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vms_common::graphics {
class FrameCorrection;
}

namespace vms_common::kova_core_client {

class FrameLensCorrector : public LensCorrector {
public:
    // Corrections idle longer than this are dropped (milliseconds).
    static constexpr int64_t idleLimitMs = 10000;
    using Clock = std::function<int64_t()>;

    // clock: milliseconds, the program's performance tick by default.
    explicit FrameLensCorrector(Clock clock = {});
    ~FrameLensCorrector() override;
    FrameLensCorrector(const FrameLensCorrector&) = delete;
    FrameLensCorrector& operator=(const FrameLensCorrector&) = delete;

    void correct(graphics::RyxBitmap& picture, const LensCorrectionSettings& settings) override;

    // How many cameras hold a correction now.
    size_t cameraCount() const;
    // The camera's correction; null when it has none (for tests).
    const graphics::FrameCorrection* correctionOf(uint64_t serverId, int32_t deviceId) const;

private:
    struct Entry;

    Clock clock_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace vms_common::kova_core_client
