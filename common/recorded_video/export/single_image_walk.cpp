#include "common/recorded_video/export/single_image_walk.h"

#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/recorded_video/playback/device_synchronization.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"

#include <cmath>
#include <string>

namespace vms_common::kova_core_client {

namespace {

constexpr int32_t singleImageRequestKind = 3;
constexpr const char* singleImageTimeFormat = "hh:nn:ss.zzz";

// The time of the next frame (also the requested time of a single image) lies nearer to the target than
// the picture's own time, and it is not what was asked for last: the picture answered an earlier request.
bool nextFrameIsCloser(const DeviceSynchronization& entry, const TProcessItemViewer& picture)
{
    const double target = entry.targetDateTime.value();
    const double next = picture.nextFrameTime().value();
    return next != entry.lastRequestedDateTime.value() &&
           std::fabs(target - next) < std::fabs(target - picture.frameTime().value());
}

void storeReceivedTimes(DeviceSynchronization& entry, const TProcessItemViewer& picture)
{
    entry.currentFrameTime = picture.frameTime();
    entry.previousFrameTime = picture.previousFrameTime();
    entry.nextFrameTime = picture.nextFrameTime();
    entry.headerTimeStamp = kova::TDateTime(picture.frameStream()->timestamp());
}

void logWalk(const char* format, const char* logName, const kova::TDateTime& time)
{
    logger::Logger::instance().debugf(format, logName, time.format(singleImageTimeFormat).c_str());
}

}  // namespace

bool walkToSingleImage(DeviceSynchronization& entry, TProcessItemViewer& picture, int64_t& requestCounter,
                       const char* logName, int32_t jpegScale)
{
    const graphics::TVideoDataStream& frame = *picture.frameStream();
    const bool predictive = frame.frameType() != 0;
    // Predicted pictures are decoded whole: the decoder keeps them as references.
    const int32_t scale = predictive ? 1 : jpegScale;
    kova::TDateTime wanted;
    bool ready = false;
    if (frame.isKeyFrame()) {
        if (predictive && nextFrameIsCloser(entry, picture)) {
            wanted = picture.nextFrameTime();
            logWalk("%s intra frame received request next predicted frame %s", logName, wanted);
        } else {
            storeReceivedTimes(entry, picture);
            picture.setScaleDivisor(scale);
            picture.decode(scale, nullptr);
            logWalk("%s requested (intra) frame received %s", logName, picture.frameTime());
            ready = true;
        }
        entry.keyFrameSeen = true;
    } else if (predictive && !entry.keyFrameSeen && !entry.intraRequested) {
        // A predicted frame before any intra frame: its header names the time of its group's intra frame.
        wanted = kova::TDateTime(frame.timestamp());
        entry.intraRequested = true;
        logWalk("%s predicted frame received request intra frame %s", logName, wanted);
    } else if (nextFrameIsCloser(entry, picture)) {
        wanted = picture.nextFrameTime();
        logWalk("%s predicted frame received request next predicted frame %s", logName, wanted);
    } else {
        storeReceivedTimes(entry, picture);
        logWalk("%s requested (predicted) frame received %s", logName, picture.frameTime());
        ready = true;
    }
    if (predictive && wanted.value() != 0.0) {
        entry.requestImageAt(requestCounter, std::string(), wanted, singleImageRequestKind);
    }
    if (!predictive || entry.keyFrameSeen) {
        // Decoded once: a second call returns the first result.
        picture.decode(scale, nullptr);
    }
    return ready;
}

}  // namespace vms_common::kova_core_client
