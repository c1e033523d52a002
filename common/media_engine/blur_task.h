// The privacy step of a viewer's chain: while enabled it attaches the camera's privacy-mask document to
// each frame (one BlurProcessData from the task's pool), which the display step then applies to the
// pictures it renders. The client blurs by itself while it receives a camera directly (multicast).
//
// The enabled flag belongs to the task's strand: other threads change it with postEnabled.
#pragma once

#include <memory>

#include "common/media_engine/engine_resource.h"
#include "common/model/analytics/privacy_mask_frame.h"

namespace vms_common::kova_core_client {

class BlurTask : public ViewerTask, public std::enable_shared_from_this<BlurTask> {
public:
    explicit BlurTask(std::shared_ptr<core::StrandExecutionContext> strand);

    void process(const std::shared_ptr<ViewerItem>& item) override;
    const char* taskName() const override { return "BlurTask"; }

    // Has the task's strand set the flag; the posted function keeps the task alive. Without a strand the
    // flag is set at once.
    void postEnabled(bool enabled);
    // On the task's strand only.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    kova_core::BlurProcessDataPool& pool() { return pool_; }

private:
    // No upper limit; one object made at once.
    kova_core::BlurProcessDataPool pool_;
    bool enabled_ = true;
};

}  // namespace vms_common::kova_core_client
