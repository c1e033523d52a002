// TProcessItem: one picture on its way through a device viewer's pipeline, together with everything that
// belongs to it: the encoded frame, the audio received with it, up to two working bitmaps, its times,
// the analytics process data received for it, a copy of the analytics settings and the values of the
// picture message. Items are made, handed out, reset and reused by their TProcessFactory; the client
// derives TProcessItemViewer from it.
//
//   TProcessItem* item = factory.NewProcessItem();     // null when the factory is stopped or full
//   item->frameStream()->write(bytes, length);          // filled by one receiving thread
//   ...                                                  // engine tasks use it one after the other
//   item->release();                                     // reset and back on the factory's free list
//
// Two adapters let stream receivers fill an item directly: ProcessItemVideoReceiver writes the frame and
// stamps the receive time, ProcessItemAudioReceiver writes the audio. They own nothing and live on the
// stack of the thread that fills one item.
//
// Memory: frame streams come from the factory's key-frame and delta-frame pools, working bitmaps from the
// factory's bounded picture pool (the process-wide bitmap pool when it has none), and reset keeps every buffer, so a warm pipeline allocates nothing per
// picture. An item has no lock: one thread uses it at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/base/pools/object_pool.h"
#include "common/base/streams/memory_stream.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/rtp/stream_receivers.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core {

class TDeviceSettings;
class PicturePool;
class TProcessData;
class TProcessFactory;
class TProcessSettings;

using FrameStreamPool = ryx::Pool<graphics::TVideoDataStream, ryx::DefaultInitPolicy<graphics::TVideoDataStream>,
                                  ryx::DefaultPoolDeleter<graphics::TVideoDataStream>,
                                  graphics::VideoDataStreamResetPolicy, ryx::MutexLockPolicy>;
using BitmapPool =
    ryx::Pool<graphics::RyxBitmap, ryx::DefaultInitPolicy<graphics::RyxBitmap>,
              ryx::DefaultPoolDeleter<graphics::RyxBitmap>, graphics::BitmapResetPolicy, ryx::MutexLockPolicy>;
// A bitmap of the process-wide pool; it goes back (reset to 0 x 0 BGR24) when the pointer lets it go.
using PooledBitmap = BitmapPool::Pointer;

// The process-wide pool of working and scratch bitmaps: no limit, nothing made beforehand.
BitmapPool& processBitmapPool();

// Result of a frame that has not been decoded yet.
constexpr int32_t notDecoded = -17;

class TProcessItem {
public:
    TProcessItem();
    virtual ~TProcessItem();
    TProcessItem(const TProcessItem&) = delete;
    TProcessItem& operator=(const TProcessItem&) = delete;

    // Makes the item ready for reuse: process data dropped, frame and audio emptied, bitmaps back in
    // their pool, every message value back to its start value. Settings, settings version, stop
    // requested, device, last use, engine value, callbacks and factory links stay.
    virtual void reset();
    // The display contexts that show the item: -1 all, else only the context of that number.
    virtual void setTargetContext(int32_t context);
    // When the first data of the picture arrived.
    virtual void setReceiveTime(const kova::TDateTime& time);
    // The picture time is the receive time; the engine's threads set it under this name.
    void setPictureTime(const kova::TDateTime& time) { setReceiveTime(time); }
    // The picture's own time as the server or camera gave it.
    virtual void setFrameTime(const kova::TDateTime& time);

    // ---- Frame and bitmaps

    // The encoded picture (12-byte header and payload); never null.
    graphics::TVideoDataStream* frameStream() const { return frameStream_.get(); }
    // Replaces the frame stream's whole content by a copy of the source. An item of a factory first
    // swaps its stream for one of the factory's key-frame or delta-frame pool, by the source's key-frame
    // flag, so that large key-frame buffers serve key frames.
    void setFrameData(const graphics::TVideoDataStream& source);
    // The working bitmap, taken on first use from the factory's pictures, or from the process-wide pool
    // when they are all out or the item has no factory.
    graphics::RyxBitmap* bitmap();
    // Takes the working bitmap from the factory's pictures only: true when the item holds one (taken now
    // or before), false when they are all out (the decoded picture then has nowhere to go: the frame is
    // dropped). Without a factory the process-wide pool serves it.
    bool takePicture();
    graphics::RyxBitmap* secondBitmap();
    // True once the working bitmap was taken (and not given back).
    bool hasBitmap() const { return static_cast<bool>(bitmap_); }
    // Gives both bitmaps back to their pool.
    void releaseBitmaps();
    // A bitmap of the process-wide pool, made when the pool is empty.
    static PooledBitmap acquireBitmap();

    // ---- Audio

    TRyxMemoryStream& audioData() { return audioData_; }
    const TRyxMemoryStream& audioData() const { return audioData_; }
    // The format code of the last audio written; 0 when none.
    uint32_t audioPayloadType() const { return audioPayloadType_; }
    void setAudioPayloadType(uint32_t type) { audioPayloadType_ = type; }
    bool audioPresent() const { return audioPresent_; }
    void setAudioPresent(bool present) { audioPresent_ = present; }

    // ---- Process data

    // Appends a reference; null is ignored. Keeps message order.
    void addProcessData(const std::shared_ptr<TProcessData>& data);
    // The same, taking the reference over: no count is raised and dropped again.
    void addProcessData(std::shared_ptr<TProcessData>&& data);
    void clearProcessData();
    const std::vector<std::shared_ptr<TProcessData>>& processData() const { return processData_; }

    // ---- Times

    const kova::TDateTime& receiveTime() const { return receiveTime_; }
    // The frame time when it is not 0, else the receive time.
    kova::TDateTime frameTime() const;
    const kova::TDateTime& ownFrameTime() const { return frameTime_; }
    // Steady-clock nanoseconds of the last hand-out by the factory; 0 until then.
    int64_t lastUse() const { return lastUse_; }
    void setLastUse(int64_t nanoseconds) { lastUse_ = nanoseconds; }

    // ---- Values of the picture message

    // The device reports that it has no picture. True also empties the payload and blanks the working
    // bitmap; either way the factory hears of it through the no-video callback.
    void setNoVideo(bool noVideo);
    bool noVideo() const { return noVideo_; }
    // Field 0x400D0002: the recording flag the on-screen display shows.
    bool displayOption() const { return displayOption_; }
    void setDisplayOption(bool on) { displayOption_ = on; }
    // Fields 0x400D000C and 0x400D000D: the PTZ-active and VCA flags of the on-screen display.
    uint8_t displayOptionByteA() const { return displayOptionByteA_; }
    void setDisplayOptionByteA(uint8_t value) { displayOptionByteA_ = value; }
    uint8_t displayOptionByteB() const { return displayOptionByteB_; }
    void setDisplayOptionByteB(uint8_t value) { displayOptionByteB_ = value; }
    // Fields 0x400D0009 and 0x400D000A: width and height of the grid image in the auxiliary data.
    int32_t messageValueA() const { return messageValueA_; }
    void setMessageValueA(int32_t value) { messageValueA_ = value; }
    int32_t messageValueB() const { return messageValueB_; }
    void setMessageValueB(int32_t value) { messageValueB_ = value; }
    // Field 0x00080001: the raw data block of the picture message.
    TRyxMemoryStream& auxiliaryData() { return auxiliaryData_; }
    const TRyxMemoryStream& auxiliaryData() const { return auxiliaryData_; }
    // Field 0x400D0017: not shown while the device's video smoothing is on.
    bool smoothingSkip() const { return smoothingSkip_; }
    void setSmoothingSkip(bool skip) { smoothingSkip_ = skip; }
    int32_t targetContext() const { return targetContext_; }
    // Numbered by the factory's sequence; field 0x401100F8 overrides it.
    int64_t sequenceNumber() const { return sequenceNumber_; }
    void setSequenceNumber(int64_t number) { sequenceNumber_ = number; }
    // The TDisplayType code the picture is for.
    uint32_t displayType() const { return displayType_; }
    void setDisplayType(uint32_t type) { displayType_ = type; }
    // Result of decoding the frame into the working bitmap; notDecoded until then.
    int32_t decodeResult() const { return decodeResult_; }
    void setDecodeResult(int32_t result) { decodeResult_ = result; }

    // ---- Settings and device

    // The item's own copy of the analytics settings.
    TProcessSettings& settings() { return *settings_; }
    // Copies the given settings into the item's own (assign).
    void setSettings(const TProcessSettings& settings);
    // The factory's settings version last copied into this item; 0 when none was.
    uint64_t settingsVersion() const { return settingsVersion_; }
    void setSettingsVersion(uint64_t version) { settingsVersion_ = version; }
    // The device settings the picture is handled with: the factory's snapshot when the item was handed out,
    // which stays as it is for the picture's whole way (a change of the settings makes a new snapshot).
    TDeviceSettings* device() const { return device_.get(); }
    // A record the caller keeps and does not change while the item uses it (not owned).
    void setDevice(TDeviceSettings* device)
    {
        device_ = std::shared_ptr<TDeviceSettings>(std::shared_ptr<void>(), device);
    }
    // A snapshot the item keeps alive while it holds it.
    void setDeviceSnapshot(std::shared_ptr<TDeviceSettings> device) { device_ = std::move(device); }
    // The device's "id" parameter; 0 without device settings.
    int32_t deviceId() const;

    // ---- Factory links

    // Calls the release callback with this item (the factory resets and keeps it); nothing without one.
    void release();
    // Mirrors the factory's stopped state; the pipeline drops the item's work while it is set. Read by
    // pipeline threads while the factory writes it.
    bool stopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
    void setStopRequested(bool stop) { stopRequested_.store(stop, std::memory_order_release); }
    uint64_t engineValue() const { return engineValue_; }
    void setEngineValue(uint64_t value) { engineValue_ = value; }
    TProcessFactory* factory() const { return factory_; }
    void setNoVideoCallback(std::function<void(bool)> callback) { noVideoCallback_ = std::move(callback); }
    void setReleaseCallback(std::function<void(TProcessItem*)> callback) { releaseCallback_ = std::move(callback); }
    // The factory and its two frame-stream pools (not owned).
    void setFactory(TProcessFactory* factory, FrameStreamPool* keyFramePool, FrameStreamPool* deltaFramePool);
    // The factory's decoded pictures (not owned).
    void setPicturePool(PicturePool* pictures) { picturePool_ = pictures; }

private:
    // Pooled, or owned by the item when the deleter has no pool.
    FrameStreamPool::Pointer frameStream_;
    TRyxMemoryStream audioData_;
    uint32_t audioPayloadType_ = 0;
    PooledBitmap bitmap_;
    PooledBitmap secondBitmap_;
    std::vector<std::shared_ptr<TProcessData>> processData_;
    uint64_t engineValue_ = 0;
    int64_t lastUse_ = 0;
    bool noVideo_ = false;
    bool displayOption_ = false;
    bool audioPresent_ = false;
    uint32_t displayType_ = 0;
    std::unique_ptr<TProcessSettings> settings_;
    int32_t messageValueA_ = 0;
    int32_t messageValueB_ = 0;
    TRyxMemoryStream auxiliaryData_;
    std::shared_ptr<TDeviceSettings> device_;
    std::atomic<bool> stopRequested_{false};
    int32_t decodeResult_ = notDecoded;
    uint64_t settingsVersion_ = 0;
    int64_t sequenceNumber_ = 0;
    uint8_t displayOptionByteA_ = 0;
    uint8_t displayOptionByteB_ = 0;
    int32_t targetContext_ = 0;
    std::function<void(bool)> noVideoCallback_;
    std::function<void(TProcessItem*)> releaseCallback_;
    TProcessFactory* factory_ = nullptr;  // Not owned.
    FrameStreamPool* keyFramePool_ = nullptr;  // Not owned.
    FrameStreamPool* deltaFramePool_ = nullptr;  // Not owned.
    PicturePool* picturePool_ = nullptr;  // Not owned.
    bool smoothingSkip_ = false;
    kova::TDateTime receiveTime_;
    kova::TDateTime frameTime_;
};

// Fills an item's frame stream from a stream receiver and stamps the item's receive time with the first
// data of the picture (latestDateTime over the receiving thread's recent stamps).
class ProcessItemVideoReceiver : public network::IVideoStreamReceiver {
public:
    // None of the three is owned; the time list and the element list may be null.
    ProcessItemVideoReceiver(graphics::TVideoDataStream* frameStream, std::vector<double>* timeList,
                             network::RtpHeaderExtensionList* elements);

    void setItem(TProcessItem* item) { item_ = item; }
    TProcessItem* item() const { return item_; }

    void write(const void* data, int length) override;
    void setFrameType(int frameType) override;
    // A buffer shorter than the 12-byte header holds no frame: the frame is emptied instead.
    void setData(const void* data, int length) override;
    void setReceiveTime(const kova::TDateTime& time) override;
    void setFrameTime(const kova::TDateTime& time) override;
    void setFrameInfo(const network::RtpHeaderExtensionList& list) override;
    int frameType() const override;
    bool hasData() const override;
    // Frame back to an empty key frame of type 0, element list emptied.
    void reset() override;

private:
    void stampReceiveTime();

    graphics::TVideoDataStream* frameStream_;  // Not owned.
    std::vector<double>* timeList_;  // Not owned.
    network::RtpHeaderExtensionList* elements_;  // Not owned.
    TProcessItem* item_ = nullptr;  // Not owned.
};

// Writes audio into an item's audio data; does nothing without an item.
class ProcessItemAudioReceiver : public network::IAudioStreamReceiver {
public:
    explicit ProcessItemAudioReceiver(TProcessItem* item) : item_(item) {}

    void write(const void* data, int length, int payloadType) override;
    // The item's audio payload type; 0 without an item.
    int payloadType() const override;

private:
    TProcessItem* item_;  // Not owned; may be null.
};

}  // namespace vms_common::kova_core
