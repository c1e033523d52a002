// The step that puts one chosen SVG overlay onto one chosen picture (the found-event panels). The viewer
// controller names the picture by server, device and frame time; when that picture passes, its process
// data are replaced by the overlay, and its privacy mask is kept so the display step still applies it.
//
//   task->setSvg(serverId, deviceId, frameTime, "<svg .../>");   // any thread; replaces the last request
//
// The request stays in force until the next setSvg: every later picture of that server, device and time
// gets the same overlay.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/media_engine/engine_resource.h"
#include "common/media_engine/process_data_viewers.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client {

class SvgTask : public ViewerTask {
public:
    // The engine gives the strand; pools start empty with no upper limit.
    explicit SvgTask(std::shared_ptr<core::StrandExecutionContext> strand = {});
    ~SvgTask() override;

    // Stores the request; a picture is handled wholly with the old or wholly with the new values.
    void setSvg(uint64_t serverId, int32_t deviceId, const kova::TDateTime& time, const std::string& svgText);
    void process(const std::shared_ptr<ViewerItem>& item) override;
    const char* taskName() const override { return "SvgTask"; }

private:
    template <typename V>
    std::shared_ptr<V> take(ViewerPool<V>& pool);

    // Declared first, so that overlay objects handed out outlive nothing they need.
    ViewerPool<SvgProcessDataViewer> svgDataPool_;
    ViewerPool<BlurProcessDataViewer> blurDataPool_;

    // Held for the whole of process, so a request never changes halfway through a picture.
    std::mutex svgMutex_;
    // Guarded by svgMutex_.
    std::string svgText_;
    kova::TDateTime svgTime_;
    uint64_t svgServerId_ = 0;
    int32_t svgDeviceId_ = 0;
};

}  // namespace vms_common::kova_core_client
