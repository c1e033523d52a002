#include "common/media_engine/decode_task.h"

#include "common/base/scaling/picture_size_limit.h"
#include "common/base/threads/thread_locks.h"
#include "common/media/audio/audio_decoders.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/ffmpeg_decoder.h"
#include "common/media/decoders/video_decoder.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/engine_texts.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/process/process_item.h"
#include "common/model/devices/device_settings.h"
#include "common/model/functions/model_functions.h"
#include "common/system/logger/logger.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <utility>

namespace vms_common::kova_core_client {

using graphics::TVideoDataStream;

namespace {

// The pictures that frames dropped for want of a free picture are decoded into; as many as frames are
// dropped at the same moment (at most one per engine thread).
kova_core::BitmapPool& decodeScratchPictures()
{
    static kova_core::BitmapPool pool;
    return pool;
}

bool decodeSmoothingOn(TProcessItemViewer& frame)
{
    kova_core::TDeviceSettings* device = frame.device();
    if (device == nullptr) {
        return false;
    }
    kova::TReadLocker reader(*device->lock);
    return device->VideoSmoothing->getValue();
}

// The one step of a preparation's work item: on the decode step's strand, the viewer's decoders get ready.
class DecodePreparation : public ViewerTask {
public:
    DecodePreparation(std::shared_ptr<core::StrandExecutionContext> strand, const DecodePlan& plan)
        : ViewerTask(std::move(strand)), plan_(plan)
    {
    }
    void process(const std::shared_ptr<ViewerItem>& item) override
    {
        TProcessItemViewer& picture = *item->resource;
        graphics::VideoDecoderSet* decoders = picture.decoders();
        if (decoders != nullptr && !picture.stopRequested()) {
            decoders->prepare(plan_.kind, plan_.width, plan_.height, plan_.pictures);
        }
        item->result = 1;
    }
    const char* taskName() const override { return "DecodePreparation"; }

private:
    const DecodePlan plan_;
};

}  // namespace

DecodeTask::DecodeTask(std::shared_ptr<core::StrandExecutionContext> strand) : ViewerTask(std::move(strand))
{
}

DecodePlan decodePlanOf(const std::string& codec, const std::string& resolution)
{
    // Letters and digits only, upper case: "H.264", "h264" and "H 264" read alike.
    std::string name;
    for (const char c : codec) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    DecodePlan plan;
    if (name.find("265") != std::string::npos || name.find("HEVC") != std::string::npos) {
        plan.kind = 6;
    } else if (name.find("264") != std::string::npos || name.find("AVC") != std::string::npos) {
        plan.kind = 5;
    } else if (name.find("263") != std::string::npos) {
        plan.kind = 4;
    } else if (name.find("MPEG4") != std::string::npos || name.find("MP4V") != std::string::npos) {
        plan.kind = 3;
    } else if (name.find("MPEG2") != std::string::npos) {
        plan.kind = 2;
    }
    int width = 0;
    int height = 0;
    char separator = 0;
    char rest = 0;
    // "1920x1080", also "1920 x 1080" and "1920*1080"; anything after the two numbers makes it unusable.
    if (std::sscanf(resolution.c_str(), "%d %c %d %c", &width, &separator, &height, &rest) != 3 ||
        (separator != 'x' && separator != 'X' && separator != '*') || width <= 0 || height <= 0 ||
        !kova::pictureSizeAllowed(width, height)) {
        return DecodePlan{};
    }
    if (plan.kind == 0) {
        return DecodePlan{};
    }
    plan.width = width;
    plan.height = height;
    plan.pictures = graphics::FFmpegDecoder::heldPictures(plan.kind);
    return plan;
}

bool DecodeTask::prepare(DeviceViewerEngine& engine, const DecodePlan& plan)
{
    if (!strand_ || plan.kind <= 0 || plan.width <= 0 || plan.height <= 0) {
        return false;
    }
    // An item of the factory's own, outside the frames' sequence numbers: the decoder's order check of the
    // frames that follow stays as it was.
    auto* picture = static_cast<TProcessItemViewer*>(engine.processFactory().NewProcessItem());
    if (picture == nullptr) {
        return false;
    }
    std::shared_ptr<ViewerItem> item = ViewerItem::create(picture);
    item->tasks = {std::make_shared<DecodePreparation>(strand_, plan)};
    // Never dropped at a full strand: the preparation is small, and the frames it readies would lose more.
    item->keepWhenFull = 1;
    item->run();
    return true;
}

void DecodeTask::process(const std::shared_ptr<ViewerItem>& item)
{
    TProcessItemViewer& frame = *item->resource;
    if (frame.stopRequested()) {
        // The viewer is being deleted and waits for every item: its queued frames go back undecoded.
        item->result = -1;
        return;
    }
    const TVideoDataStream* encoded = frame.frameStream();
    bool pictureDropped = encoded != nullptr && encoded->size() > 0 &&
                          kova_core_types::isLiveDisplayType(frame.displayType()) && !frame.takePicture();
    if (pictureDropped && decodeSmoothingOn(frame)) {
        // Smoothing exists to even out frames that come in bursts: it keeps them all, in pictures of the
        // shared pool when the viewer's own are out.
        pictureDropped = false;
    }
    int32_t result = decodeException;
    try {
        result = pictureDropped ? decodeDropped(frame) : decodeVideo(frame);
        if (frame.frameStream()->frameType() != 0) {
            item->keepWhenFull = 0;
        }
    } catch (const std::exception& error) {
        logger::Logger::instance().criticalf(engine_texts::decodeVideoFailed, frame.deviceId(), error.what());
        result = decodeException;
    }

    bool audioDecoded = false;
    bool audioOk = false;
    const uint64_t audioBytes = frame.audioData().size();
    if (audioBytes > 0 && audioBytes < maxAudioBytes) {
        try {
            audioOk = decodeAudio(frame);
            audioDecoded = true;
        } catch (const std::exception& error) {
            logger::Logger::instance().criticalf(engine_texts::decodeAudioFailed, frame.deviceId(), error.what());
        }
    }

    if (pictureDropped) {
        item->result = -1;
        return;
    }
    if (result >= 0 || (audioDecoded && audioOk)) {
        return;
    }
    if (!kova_core_types::isLiveDisplayType(frame.displayType())) {
        item->result = -1;
    }
}

int32_t DecodeTask::decodeDropped(TProcessItemViewer& frame)
{
    const TVideoDataStream* picture = frame.frameStream();
    if (picture == nullptr || picture->size() == 0 || picture->frameType() == 0) {
        return graphics::DecodeEmptyFrame;
    }
    // Given back at once: the most recently returned scratch picture serves the next dropped frame of any
    // viewer, so dropping touches no fresh memory either. A pool of their own, as the rendered bitmaps'
    // pool would hand out small bitmaps that then grow to a full picture.
    kova_core::BitmapPool::Pointer scratch = decodeScratchPictures().acquire();
    return decodeVideo(frame, *scratch);
}

int32_t DecodeTask::decodeVideo(TProcessItemViewer& frame)
{
    const TVideoDataStream* picture = frame.frameStream();
    if (picture == nullptr || picture->size() == 0) {
        return graphics::DecodeEmptyFrame;
    }
    return decodeVideo(frame, *frame.bitmap());
}

int32_t DecodeTask::decodeVideo(TProcessItemViewer& frame, graphics::RyxBitmap& bitmap)
{
    TVideoDataStream* picture = frame.frameStream();
    graphics::VideoDecoderSet* decoders = frame.decoders();
    if (picture == nullptr || picture->size() == 0) {
        return graphics::DecodeEmptyFrame;
    }
    if (decoders == nullptr) {
        frame.setDecodeResult(graphics::DecodeNoDecoder);
        return graphics::DecodeNoDecoder;
    }
    const int frameType = picture->frameType();
    const uint16_t flags = picture->flags();
    const int32_t rotation = (flags & TVideoDataStream::kRotate90) != 0    ? 90
                             : (flags & TVideoDataStream::kRotate180) != 0 ? 180
                             : (flags & TVideoDataStream::kRotate270) != 0 ? 270
                                                                           : 0;
    const bool halfHeight = (flags & TVideoDataStream::kHalfHeight) != 0;
    const bool interlaced = (flags & TVideoDataStream::kInterlaced) != 0;
    // The format tells the decoders what to write: pictures that are turned or rebuilt from fields are
    // finished in BGR24, the rest stay planar for the scalers.
    bitmap.setFormat(rotation != 0 || halfHeight || interlaced ? graphics::BGR24 : graphics::YUV420P);

    int32_t result = 0;
    if (frameType == 0) {
        result = decodeJpeg(frame, bitmap, rotation);
    } else {
        frame.setScaleDivisor(1);
        // The frame's time, for frames whose header has none (a camera's multicast stream): its capture or
        // receive time.
        result = decoders->decode(picture, frameType, bitmap, rotation, 1, halfHeight, interlaced,
                                  frame.sequenceNumber(), nullptr, frame.frameTime().value());
        if (result == graphics::DecodeNoPicture) {
            if (!frame.flushFlag()) {
                frame.setDecodeResult(result);
                return result;
            }
            result = decoders->flush(frameType, bitmap, rotation, halfHeight, interlaced);
            decoders->reset(frameType);
        }
    }
    frame.setDecodeResult(result);
    if (result == 0) {
        frame.notifyResolution();
    }
    return result;
}

int32_t DecodeTask::decodeJpeg(TProcessItemViewer& frame, graphics::RyxBitmap& bitmap, int32_t rotation)
{
    TVideoDataStream* picture = frame.frameStream();
    graphics::VideoDecoderSet* decoders = frame.decoders();
    const graphics::JpegImageInfo header = decoders->imageInfo(picture);
    if (!header.valid || header.width == 0 || header.height == 0) {
        return graphics::DecodeBadJpegHeader;
    }
    kova_core::TDeviceSettings* device = frame.device();
    // Dewarping needs the whole picture.
    const int32_t scale = device != nullptr && device->DewarpingEnabled->getValue() ? 1 : jpegScale(frame, header);
    const uint16_t flags = picture->flags();
    frame.setScaleDivisor(scale);
    return decoders->decode(picture, 0, bitmap, rotation, scale, (flags & TVideoDataStream::kHalfHeight) != 0,
                            (flags & TVideoDataStream::kInterlaced) != 0, -1, &header);
}

int32_t DecodeTask::jpegScale(TProcessItemViewer& frame, const graphics::JpegImageInfo& header)
{
    TDisplayContextList* contexts = frame.displayContexts();
    if (contexts == nullptr) {
        return 8;
    }
    int32_t scale = 8;
    kova::TReadLocker listReader(*contexts->lock);
    for (TDisplayContextItem* context : *contexts) {
        kova::TReadLocker reader(*context->lock);
        const int32_t needed = header.scaleFor(context->width, context->height);
        if (needed <= 1) {
            return 1;
        }
        scale = std::min(scale, needed);
    }
    return scale;
}

bool DecodeTask::decodeAudio(TProcessItemViewer& frame)
{
    Audio::AudioDecoderSet* decoders = frame.audioDecoders();
    if (decoders == nullptr) {
        return false;
    }
    TRyxMemoryStream& audio = frame.audioData();
    return decoders->decode(static_cast<int>(frame.audioPayloadType()),
                            reinterpret_cast<const uint8_t*>(audio.memory()), static_cast<int>(audio.size()));
}

}  // namespace vms_common::kova_core_client
