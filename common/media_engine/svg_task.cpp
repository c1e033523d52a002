/*
 * Puts the last stored SVG text on the picture it belongs to. setSvg keeps one text with its
 * server, device and time, and process, under the same lock, compares a picture with all three. On
 * a match the picture's process data is replaced by pooled overlay and blur objects.
 */
#include "common/media_engine/svg_task.h"

#include "common/media_engine/process_factory_viewer.h"

#include <utility>

namespace vms_common::kova_core_client {

SvgTask::SvgTask(std::shared_ptr<core::StrandExecutionContext> strand)
    : ViewerTask(std::move(strand)), svgDataPool_(0, SIZE_MAX), blurDataPool_(0, SIZE_MAX)
{
}

SvgTask::~SvgTask() = default;

void SvgTask::setSvg(uint64_t serverId, int32_t deviceId, const kova::TDateTime& time, const std::string& svgText)
{
    std::lock_guard<std::mutex> lock(svgMutex_);
    svgServerId_ = serverId;
    svgDeviceId_ = deviceId;
    svgTime_ = time;
    svgText_ = svgText;
}

template <typename V>
std::shared_ptr<V> SvgTask::take(ViewerPool<V>& pool)
{
    // The pool's deleter resets the object and puts it back, from whichever thread lets go last; once the
    // pool is gone it deletes the object instead.
    typename ViewerPool<V>::Pointer object = pool.acquire();
    // The deleter is copied along with the released pointer; without it the shared_ptr would
    // delete the object instead of returning it.
    ryx::DefaultPoolDeleter<V> deleter = object.get_deleter();
    return std::shared_ptr<V>(object.release(), deleter);
}

void SvgTask::process(const std::shared_ptr<ViewerItem>& item)
{
    TProcessItemViewer& picture = *item->resource;
    std::lock_guard<std::mutex> lock(svgMutex_);
    if (picture.frameTime() != svgTime_ || picture.serverId() != svgServerId_ || picture.deviceId() != svgDeviceId_) {
        return;
    }
    // Looked up before clearProcessData changes the picture, and held in a string of its own.
    const std::string mask = findBlurSvg(picture);
    picture.clearProcessData();
    // An empty text adds no overlay, so a matching picture just loses its earlier data.
    if (!svgText_.empty()) {
        std::shared_ptr<SvgProcessDataViewer> overlay = take(svgDataPool_);
        overlay->setText(svgText_);
        overlay->setTime(svgTime_);
        picture.addProcessData(overlay);
    }
    if (!mask.empty()) {
        std::shared_ptr<BlurProcessDataViewer> blur = take(blurDataPool_);
        blur->setText(mask);
        blur->setTime(svgTime_);
        picture.addProcessData(blur);
    }
}

}  // namespace vms_common::kova_core_client
