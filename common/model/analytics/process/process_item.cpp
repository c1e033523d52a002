/*
 * Holds the state of one picture from reception to release, and lets stream receivers write
 * straight into it. Data arrives through the two receivers or setFrameData, is decoded into a
 * bitmap taken on demand, and leaves when release hands the item to its callback. A receive time
 * of 0 means "not stamped yet", so reset must run between pictures or the next one keeps the old
 * time. Nothing here locks the item's own fields.
 */
#include "common/model/analytics/process/process_item.h"

#include <cstring>
#include <utility>

#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/process/picture_pool.h"
#include "common/model/analytics/process/process_data.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/system/datetime/date_time_receive.h"

namespace vms_common::kova_core {

using graphics::RyxBitmap;
using graphics::TVideoDataStream;

// Threads may race for the first call: the language initialises a function-local static exactly
// once.
BitmapPool& processBitmapPool()
{
    // Made on first use and destroyed after main returns; bitmaps given back later are deleted.
    static BitmapPool pool;
    return pool;
}

// ---- TProcessItem

TProcessItem::TProcessItem() : frameStream_(new TVideoDataStream), settings_(std::make_unique<TProcessSettings>())
{
}

// The frame stream goes back after this body, through its pointer's deleter, so the pools given to
// setFactory must outlive the item.
TProcessItem::~TProcessItem()
{
    releaseBitmaps();
    processData_.clear();
}

void TProcessItem::reset()
{
    processData_.clear();
    frameStream_->reset();
    audioData_.clear();
    audioPayloadType_ = 0;
    // Written directly, not through setNoVideo, so recycling an item does not report "video is
    // back" to the callback.
    noVideo_ = false;
    displayType_ = 0;
    releaseBitmaps();
    decodeResult_ = notDecoded;
    sequenceNumber_ = 0;
    displayOptionByteA_ = 0;
    displayOptionByteB_ = 0;
    targetContext_ = 0;
    displayOption_ = false;
    audioPresent_ = false;
    messageValueA_ = 0;
    messageValueB_ = 0;
    // Zero re-arms stampReceiveTime for the next picture and makes frameTime fall back to the
    // receive time.
    receiveTime_.setValue(0.0);
    frameTime_.setValue(0.0);
    smoothingSkip_ = false;
    auxiliaryData_.clear();
}

void TProcessItem::setTargetContext(int32_t context)
{
    targetContext_ = context;
}

void TProcessItem::setReceiveTime(const kova::TDateTime& time)
{
    receiveTime_ = time;
}

void TProcessItem::setFrameTime(const kova::TDateTime& time)
{
    frameTime_ = time;
}

void TProcessItem::setFrameData(const TVideoDataStream& source)
{
    if (keyFramePool_ && deltaFramePool_) {
        FrameStreamPool* pool = source.isKeyFrame() ? keyFramePool_ : deltaFramePool_;
        // A stream the item made itself has no pool, so it differs from both and is swapped on
        // first use. When the right pool delivers nothing, the current stream stays and still
        // receives the copy below.
        if (frameStream_.get_deleter().pool() != pool) {
            FrameStreamPool::Pointer fresh = pool->acquire();
            if (fresh) {
                frameStream_ = std::move(fresh);
            }
        }
    }
    frameStream_->assignRaw(source.rawData(), source.rawSize());
}

// Unlike takePicture, this goes past the picture limit: when the picture pool is exhausted, the
// process-wide pool serves the bitmap.
RyxBitmap* TProcessItem::bitmap()
{
    if (!takePicture()) {
        bitmap_ = acquireBitmap();
    }
    return bitmap_.get();
}

bool TProcessItem::takePicture()
{
    if (!bitmap_) {
        bitmap_ = picturePool_ != nullptr ? picturePool_->acquire() : acquireBitmap();
    }
    return static_cast<bool>(bitmap_);
}

// Never drawn from the picture pool, so it does not use up one of the limited pictures.
RyxBitmap* TProcessItem::secondBitmap()
{
    if (!secondBitmap_) {
        secondBitmap_ = acquireBitmap();
    }
    return secondBitmap_.get();
}

void TProcessItem::releaseBitmaps()
{
    bitmap_.reset();
    secondBitmap_.reset();
}

PooledBitmap TProcessItem::acquireBitmap()
{
    // The pool has no limit, so it always delivers; its bitmaps own their plane memory.
    return processBitmapPool().acquire();
}

void TProcessItem::addProcessData(const std::shared_ptr<TProcessData>& data)
{
    // Null is filtered here, so readers of processData() meet no null entries.
    if (data) {
        processData_.push_back(data);
    }
}

void TProcessItem::addProcessData(std::shared_ptr<TProcessData>&& data)
{
    if (data) {
        processData_.push_back(std::move(data));
    }
}

void TProcessItem::clearProcessData()
{
    processData_.clear();
}

kova::TDateTime TProcessItem::frameTime() const
{
    return frameTime_.value() != 0.0 ? frameTime_ : receiveTime_;
}

void TProcessItem::setNoVideo(bool noVideo)
{
    noVideo_ = noVideo;
    if (noVideo) {
        TVideoDataStream& frame = *frameStream_;
        if (frame.size() > 0) {
            std::memset(frame.memory(), 0, static_cast<size_t>(frame.size()));
        }
        // Only a bitmap already held is blanked; none is taken for it. Stride counts row padding
        // too: 1080 rows of 5760 bytes clear 6,220,800 bytes. The casts keep the product out of
        // 32-bit arithmetic.
        if (bitmap_ && bitmap_->plane(0)) {
            std::memset(bitmap_->plane(0), 0,
                        static_cast<size_t>(bitmap_->height()) * static_cast<size_t>(bitmap_->stride(0)));
        }
        // Comes after the clearing, which needs the old size to know how many bytes to blank.
        frame.setSize(0, true);
    }
    if (noVideoCallback_) {
        noVideoCallback_(noVideo);
    }
}

// Copies into the existing object, so references from settings() stay valid. The settings version
// is not touched; the caller records it with setSettingsVersion.
void TProcessItem::setSettings(const TProcessSettings& settings)
{
    settings_->assign(settings);
}

int32_t TProcessItem::deviceId() const
{
    if (!device_ || !device_->id) {
        return 0;
    }
    kova::TReadLocker reader(*device_->lock);
    return device_->id->getValue();
}

void TProcessItem::release()
{
    // The callback may make the item available to another thread at once, so nothing may touch the
    // item after this call.
    if (releaseCallback_) {
        releaseCallback_(this);
    }
}

void TProcessItem::setFactory(TProcessFactory* factory, FrameStreamPool* keyFramePool, FrameStreamPool* deltaFramePool)
{
    factory_ = factory;
    keyFramePool_ = keyFramePool;
    deltaFramePool_ = deltaFramePool;
}

// ---- ProcessItemVideoReceiver

ProcessItemVideoReceiver::ProcessItemVideoReceiver(TVideoDataStream* frameStream, std::vector<double>* timeList,
                                                   network::RtpHeaderExtensionList* elements)
    : frameStream_(frameStream), timeList_(timeList), elements_(elements)
{
}

void ProcessItemVideoReceiver::stampReceiveTime()
{
    // The first data wins: later pieces of the same picture find a non-zero time and leave it
    // alone. A time set earlier through setReceiveTime is kept as well.
    if (!item_ || item_->receiveTime().value() != 0.0) {
        return;
    }
    static const std::vector<double> noStamps;
    item_->setReceiveTime(latestDateTime(kova::TDateTime::nowUtc(), timeList_ ? *timeList_ : noStamps));
}

void ProcessItemVideoReceiver::write(const void* data, int length)
{
    stampReceiveTime();
    if (frameStream_ && length > 0) {
        // Moves to the end first, so successive pieces append: 1000 bytes, then 400, give 1400,
        // wherever the position stood before.
        frameStream_->seek(frameStream_->size());
        frameStream_->write(data, length);
    }
}

void ProcessItemVideoReceiver::setFrameType(int frameType)
{
    stampReceiveTime();
    if (frameStream_) {
        frameStream_->setFrameType(frameType);
    }
}

void ProcessItemVideoReceiver::setData(const void* data, int length)
{
    stampReceiveTime();
    if (frameStream_) {
        // Replaces the content, where write appends; a negative length counts as 0 instead of
        // turning into a huge unsigned size.
        frameStream_->assignRaw(data, length > 0 ? static_cast<uint64_t>(length) : 0);
    }
}

void ProcessItemVideoReceiver::setReceiveTime(const kova::TDateTime& time)
{
    if (item_) {
        item_->setReceiveTime(time);
    }
}

void ProcessItemVideoReceiver::setFrameTime(const kova::TDateTime& time)
{
    if (item_) {
        item_->setFrameTime(time);
    }
}

void ProcessItemVideoReceiver::setFrameInfo(const network::RtpHeaderExtensionList& list)
{
    if (elements_ && elements_ != &list) {
        *elements_ = list;
    }
}

int ProcessItemVideoReceiver::frameType() const
{
    return frameStream_ ? frameStream_->frameType() : 0;
}

bool ProcessItemVideoReceiver::hasData() const
{
    return frameStream_ && frameStream_->size() > 0;
}

// Leaves the item's receive time alone, so data written afterwards keeps the earlier stamp until
// the item itself is reset.
void ProcessItemVideoReceiver::reset()
{
    if (frameStream_) {
        frameStream_->reset();
    }
    if (elements_) {
        elements_->clear();
    }
}

// ---- ProcessItemAudioReceiver

void ProcessItemAudioReceiver::write(const void* data, int length, int payloadType)
{
    if (!item_) {
        return;
    }
    item_->audioData().write(data, length);
    // The item keeps one payload type for all its audio, so the last write decides it.
    item_->setAudioPayloadType(static_cast<uint32_t>(payloadType));
}

int ProcessItemAudioReceiver::payloadType() const
{
    return item_ ? static_cast<int>(item_->audioPayloadType()) : 0;
}

}  // namespace vms_common::kova_core
