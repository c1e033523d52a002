/*
 * Carries one picture from its hand-out by the factory through decoding to the drawing of its
 * overlays. The factory equips an item once when it creates it and adds the current stream record
 * and PTZ position when it prepares it. The item then decodes its frame at most once per stored
 * result and lets each viewer among its process data draw on the target. Extra bitmaps and lent
 * frames are kept per display context until they are taken or the item is reset.
 */
#include "common/media_engine/process_factory_viewer.h"

#include "common/base/threads/thread_locks.h"
#include "common/media/audio/audio_decoders.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/model/devices/device_settings.h"

namespace vms_common::kova_core_client {

using graphics::RyxBitmap;
using graphics::TVideoDataStream;

// ---- TProcessItemViewer

TProcessItemViewer::TProcessItemViewer() = default;

TProcessItemViewer::~TProcessItemViewer()
{
    releaseExtraBitmaps();
}

void TProcessItemViewer::reset()
{
    // What createItem hands over (pools, decoders, callbacks, display contexts) is not touched in
    // this method, so a reused item need not be given it again.
    TProcessItem::reset();
    releaseExtraBitmaps();
    texts_.lines.clear();
    audioOn_ = false;
    serverId_ = 0;
    playbackGroup_ = 0;
    scaleDivisor_ = 1;
    firstFrameRate_ = 0;
    secondFrameRate_ = 0;
    motionValue_ = 0;
    requestNumber_ = -1;
    displayFlag_ = 1;
    streamRecord_.reset();
    targetContextSet_ = false;
    flushFlag_ = false;
    stillFlag_ = false;
    nextFrameTime_.setValue(0.0);
    previousFrameTime_.setValue(0.0);
}

void TProcessItemViewer::setTargetContext(int32_t context)
{
    TProcessItem::setTargetContext(context);
    // Stays true until reset, whatever value the context has.
    targetContextSet_ = true;
}

void TProcessItemViewer::setReceiveTime(const kova::TDateTime& time)
{
    TProcessItem::setReceiveTime(time);
    // The callback gets the frame time here too, not the receive time just set.
    notifyTime();
}

void TProcessItemViewer::setFrameTime(const kova::TDateTime& time)
{
    TProcessItem::setFrameTime(time);
    notifyTime();
}

void TProcessItemViewer::notifyTime()
{
    if (timeCallback_) {
        timeCallback_(frameTime());
    }
}

int32_t TProcessItemViewer::decode(int32_t scale, const graphics::JpegImageInfo* info)
{
    // A stored result ends the call, so the scale and info of the first decode hold: a second call
    // with another scale returns the first result and leaves the bitmap as it is.
    if (decodeResult() != kova_core::notDecoded) {
        return decodeResult();
    }
    if (!decoders_) {
        // This result is stored as well, so giving the item decoders later does not by itself make
        // it decode again.
        setDecodeResult(graphics::DecodeNoDecoder);
        return decodeResult();
    }
    TVideoDataStream* frame = frameStream();
    const int frameType = frame->frameType();
    RyxBitmap& target = *bitmap();
    int32_t result = decoders_->decode(frame, frameType, target, frame->rotation(), scale, frame->isHalfHeight(),
                                       frame->isInterlaced(), sequenceNumber(), info);
    // A decoder may hold a picture back until more input comes. With the flush flag set, the held
    // picture is fetched into the same target and its result replaces the first one. The decoder
    // for this frame type is then reset whether or not the flush gave a picture, so it must come
    // after the flush.
    if (result == graphics::DecodeNoPicture && flushFlag_) {
        result = decoders_->flush(frameType, target, frame->rotation(), frame->isHalfHeight(), frame->isInterlaced());
        decoders_->reset(frameType);
    }
    setDecodeResult(result);
    return result;
}

void TProcessItemViewer::notifyResolution()
{
    if (resolutionCallback_ && hasBitmap()) {
        resolutionCallback_(bitmap()->width(), bitmap()->height());
    }
}

void TProcessItemViewer::drawOverlays(RyxBitmap& target, const ViewerWindow& area)
{
    // Without a bitmap the viewers still run, but with a source size of 0 x 0.
    const int32_t width = hasBitmap() ? bitmap()->width() : 0;
    const int32_t height = hasBitmap() ? bitmap()->height() : 0;
    const int32_t rotation = frameStream()->rotation();
    for (const std::shared_ptr<kova_core::TProcessData>& data : processData()) {
        // Process data that is no viewer is passed over. The viewers draw in list order, so later
        // ones paint over earlier ones, and all share texts_ as their context.
        if (auto* viewer = dynamic_cast<TProcessDataViewer*>(data.get())) {
            viewer->draw(target, area, width, height, rotation, &texts_);
        }
    }
}

std::shared_ptr<kova_core::TProcessData> TProcessItemViewer::findProcessData(int32_t typeId) const
{
    for (const std::shared_ptr<kova_core::TProcessData>& data : processData()) {
        // With several entries of one kind, the first added to the list is returned.
        if (data->kind() == typeId) {
            return data;
        }
    }
    return nullptr;
}

std::shared_ptr<kova_core::SvgProcessData> TProcessItemViewer::svgData() const
{
    // Null both when no entry has this kind and when the entry found is of another class.
    return std::dynamic_pointer_cast<kova_core::SvgProcessData>(findProcessData(kova_core::kindSvgProcessData));
}

std::shared_ptr<kova_core::VcaBlobProcessData> TProcessItemViewer::vcaBlobData() const
{
    return std::dynamic_pointer_cast<kova_core::VcaBlobProcessData>(findProcessData(kova_core::kindVcaBlobProcessData));
}

std::shared_ptr<kova_core::OSMProcessData> TProcessItemViewer::osmData() const
{
    return std::dynamic_pointer_cast<kova_core::OSMProcessData>(findProcessData(kova_core::kindOsmProcessData));
}

bool TProcessItemViewer::deviceFlagOff() const
{
    kova_core::TDeviceSettings* settings = device();
    // No settings, or no such setting, counts as off. This test also has to come before the lock,
    // which is reached through settings.
    if (!settings || !settings->DewarpingEnabled) {
        return true;
    }
    kova::TReadLocker reader(*settings->lock);
    return !settings->DewarpingEnabled->getValue();
}

void TProcessItemViewer::addExtraBitmap(TDisplayContextItem* context, kova_core::PooledBitmap bitmap)
{
    extraBitmaps_.emplace_back(context, std::move(bitmap));
}

void TProcessItemViewer::releaseExtraBitmaps()
{
    extraBitmaps_.clear();
    lentFrames_.clear();
}

void TProcessItemViewer::addLentFrame(TDisplayContextItem* context, std::unique_ptr<kova_core_types::ILentFrame> frame)
{
    lentFrames_.emplace_back(context, std::move(frame));
}

std::unique_ptr<kova_core_types::ILentFrame> TProcessItemViewer::takeLentFrame(TDisplayContextItem* context)
{
    // Ownership passes to the caller and the entry goes, so each frame is handed out once. If a
    // context was lent frames A and B, the first call gives A, the second B, the third null.
    for (auto it = lentFrames_.begin(); it != lentFrames_.end(); ++it) {
        if (it->first == context) {
            std::unique_ptr<kova_core_types::ILentFrame> frame = std::move(it->second);
            lentFrames_.erase(it);
            return frame;
        }
    }
    return nullptr;
}

// Only lends a look: the item still owns the frame, and the pointer is good until the frame is
// taken and destroyed or the item releases its frames.
kova_core_types::ILentFrame* TProcessItemViewer::lentFrame(TDisplayContextItem* context) const
{
    for (const auto& [target, frame] : lentFrames_) {
        if (target == context) {
            return frame.get();
        }
    }
    return nullptr;
}

// ---- TProcessFactoryViewer

TProcessFactoryViewer::TProcessFactoryViewer() : audioDecoders_(std::make_unique<Audio::AudioDecoderSet>())
{
    setIdleKeep(0);
}

TProcessFactoryViewer::~TProcessFactoryViewer()
{
    // Items hold viewers of the pools and point at the decoders: they go first.
    deleteAllItems();
}

TProcessItemViewer* TProcessFactoryViewer::NewSequencedProcessItem()
{
    // The cast relies on createItem making nothing but TProcessItemViewer. The counter moves only
    // when there is an item, so a failed request leaves no gap in the sequence.
    auto* item = static_cast<TProcessItemViewer*>(NewProcessItem());
    if (item) {
        item->setSequenceNumber(sequenceCounter_++);
    }
    return item;
}

void TProcessFactoryViewer::setStreamRecord(const std::optional<StreamRecord>& record)
{
    std::lock_guard<std::mutex> guard(streamRecordLock_);
    streamRecord_ = record;
}

kova_core::TProcessItem* TProcessFactoryViewer::createItem()
{
    auto* item = new TProcessItemViewer;
    item->setPools(&pools_);
    item->setLastAudioTime(&lastAudioTime_);
    item->setResolutionCallback(resolutionCallback_);
    item->setDisplayContexts(displayContexts_);
    item->setTimeCallback(timeCallback_);
    item->setDecoders(decoders_, audioDecoders_.get());
    return item;
}

void TProcessFactoryViewer::prepareItem(kova_core::TProcessItem* item)
{
    TProcessFactory::prepareItem(item);
    std::optional<StreamRecord> record;
    {
        // Only the copy is made under the lock, which setStreamRecord also takes; the item is
        // filled after it is released.
        std::lock_guard<std::mutex> guard(streamRecordLock_);
        record = streamRecord_;
    }
    auto* viewerItem = static_cast<TProcessItemViewer*>(item);
    // Without a record the item keeps its own, which is empty after a reset.
    if (record) {
        viewerItem->setStreamRecord(record);
    }
    viewerItem->setPtzPosition(ptzPosition());
}

}  // namespace vms_common::kova_core_client
