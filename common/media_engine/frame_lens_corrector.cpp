#include "common/media_engine/frame_lens_corrector.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/correction/frame_correction.h"
#include "common/system/os/os_utilities.h"

#include <algorithm>

namespace vms_common::kova_core_client {

// One camera's correction. Its own lock lets two display tasks correct different cameras at once; the
// list's lock is held only to find or drop entries.
struct FrameLensCorrector::Entry {
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    int64_t lastUse = 0;
    std::mutex mutex;
    graphics::FrameCorrection correction;
};

FrameLensCorrector::FrameLensCorrector(Clock clock) : clock_(std::move(clock))
{
    if (!clock_) {
        clock_ = [] { return kova::performanceTickMs(); };
    }
}

FrameLensCorrector::~FrameLensCorrector() = default;

void FrameLensCorrector::correct(graphics::RyxBitmap& picture, const LensCorrectionSettings& settings)
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const int64_t now = clock_();
        for (const std::shared_ptr<Entry>& candidate : entries_) {
            if (candidate->serverId == settings.serverId && candidate->deviceId == settings.deviceId) {
                entry = candidate;
                break;
            }
        }
        if (!entry) {
            entry = std::make_shared<Entry>();
            entry->serverId = settings.serverId;
            entry->deviceId = settings.deviceId;
            entries_.push_back(entry);
        }
        entry->lastUse = now;
        // The entry just used has lastUse == now and so always stays; one dropped while another task still
        // corrects with it lives until that task lets go of it.
        entries_.erase(
            std::remove_if(entries_.begin(), entries_.end(),
                           [now](const std::shared_ptr<Entry>& e) { return now - e->lastUse > idleLimitMs; }),
            entries_.end());
    }
    std::lock_guard<std::mutex> guard(entry->mutex);
    graphics::FrameCorrectionParameters& parameters = entry->correction.parameters;
    parameters.distortion = settings.distortionCoefficient;
    parameters.perspectiveEnabled = settings.perspectiveEnabled;
    for (size_t i = 0; i < 4; ++i) {
        parameters.corners[2 * i] = settings.cornerX[i];
        parameters.corners[2 * i + 1] = settings.cornerY[i];
    }
    parameters.zoom = settings.zoom;
    parameters.frameWidth = settings.frameWidth;
    parameters.frameHeight = settings.frameHeight;
    entry->correction.apply(picture, picture);
}

size_t FrameLensCorrector::cameraCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_.size();
}

const graphics::FrameCorrection* FrameLensCorrector::correctionOf(uint64_t serverId, int32_t deviceId) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (const std::shared_ptr<Entry>& entry : entries_) {
        if (entry->serverId == serverId && entry->deviceId == deviceId) {
            return &entry->correction;
        }
    }
    return nullptr;
}

}  // namespace vms_common::kova_core_client
