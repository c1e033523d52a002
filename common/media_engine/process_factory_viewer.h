// The client's process items and their factory: TProcessFactoryViewer is the item factory of one device
// viewer (its pictures, decoders, callbacks and overlay-viewer pools); TProcessItemViewer is one picture
// of that viewer on its way through decode, display, output and export.
//
//   TProcessFactoryViewer factory;
//   factory.setDevice(&deviceSettings);
//   factory.setDecoders(&videoDecoders);
//   TProcessItemViewer* item = factory.NewSequencedProcessItem();
//   item->setDisplayType(1);
//   loadProcessItem(message, *item);          // the picture message's fields
//   int result = item->decode(1, nullptr);    // decoded once; later calls return the stored result
//
// Threads: an item is used by one thread at a time (the receiving thread, then each engine task). The
// factory's operations may be called from any thread except NewSequencedProcessItem, which the device
// viewer calls from one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/base/strings/string_list.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media_engine/process_data_viewers.h"
#include "common/model/analytics/process/process_factory.h"
#include "common/model/analytics/process/process_item.h"

namespace vms_common::Audio {
class AudioDecoderSet;
}

namespace vms_common::graphics {
class VideoDecoderSet;
struct JpegImageInfo;
}  // namespace vms_common::graphics

namespace vms_common::network {
class TNVPacket;
struct NVItem;
}  // namespace vms_common::network

namespace vms_common::kova_core_client {

class ReportedPtzPosition;

class TDisplayContextItem;
class TDisplayContextList;

// The stream a picture belongs to, as the factory's owner records it for every item it hands out.
struct StreamRecord {
    int64_t value = 0;
    int32_t index = 0;
};

using ResolutionCallback = std::function<void(int32_t width, int32_t height)>;
using TimeCallback = std::function<void(const kova::TDateTime& time)>;

class TProcessItemViewer : public kova_core::TProcessItem {
public:
    TProcessItemViewer();
    ~TProcessItemViewer() override;

    // The base reset, then: extra bitmaps back, texts cleared, audio-on cleared, frame rates and motion
    // value 0, request number -1, display flag 1, stream record cleared, no target context, flush and
    // still flags cleared.
    void reset() override;
    // Also marks that a target context is set.
    void setTargetContext(int32_t context) override;
    // Each stores its time, then calls the time callback with frameTime().
    void setReceiveTime(const kova::TDateTime& time) override;
    void setFrameTime(const kova::TDateTime& time) override;

    // Decodes the frame into the working bitmap once: a later call returns the stored result. scale is
    // the JPEG divisor, info the JPEG header when already read. The item's sequence number orders the
    // frames for the decoder set. A frame held back by the decoder (result 2) is flushed out when the
    // flush flag is set.
    int32_t decode(int32_t scale, const graphics::JpegImageInfo* info);
    // Calls the resolution callback with the decoded bitmap's size, when both exist.
    void notifyResolution();
    // Asks every attached viewer to draw into the bitmap, which shows the area of the decoded picture.
    void drawOverlays(graphics::RyxBitmap& bitmap, const ViewerWindow& area);
    // The first attached process data of the type id, or null; the three typed forms are null also when
    // the data found is of another class.
    std::shared_ptr<kova_core::TProcessData> findProcessData(int32_t typeId) const;
    std::shared_ptr<kova_core::SvgProcessData> svgData() const;
    std::shared_ptr<kova_core::VcaBlobProcessData> vcaBlobData() const;
    std::shared_ptr<kova_core::OSMProcessData> osmData() const;

    // ---- Picture message fields (the loader)

    // Each takes one field of the message into a viewer of its kind and appends it; a field whose bytes
    // do not hold what they state adds nothing and the result is false.
    bool attachMotionData(const network::TNVPacket& message, int32_t index);
    bool attachQuiroData(const network::NVItem& field);
    bool attachQuiroEventData(const network::NVItem& field);
    // The same for an item of the device of the given id, read once by the caller.
    bool attachQuiroEventData(const network::NVItem& field, int32_t deviceId);
    bool attachPlavikData(const network::NVItem& field);
    bool attachQuiroTrackingData(const network::NVItem& field);
    bool attachGpsData(const network::NVItem& field);
    void attachSvgData(const network::NVItem& field);
    void attachVcaBlobData(const network::NVItem& field);
    void attachBlurData(const network::NVItem& field);
    void attachOsmData(const network::NVItem& field);
    // Live view: appends a copy of every remembered event of this device that is younger than 20 pictures
    // and ages it; older entries and entries of other devices are dropped.
    void replayQuiroEvents();
    // The same for the device of the given id, read once by the caller.
    void replayQuiroEvents(int32_t deviceId);
    // Audio of a codec given by the field id (0x40130001 to 0x40130024 but 0x40130009); next is the field
    // after it, whose 32-bit value of field 0x40110005 gives the audio's length.
    bool setAudioByFieldId(const network::NVItem& field, const network::NVItem* next);
    // Audio whose codec index (2 to 35) is the value of the next field; the one after it may give the
    // length.
    bool setAudioByCodecIndex(const network::NVItem& field, const network::NVItem* next,
                              const network::NVItem* afterNext);

    // ---- Texts and values

    void addText(const std::string& text) { texts_.lines.push_back(text); }
    std::string joinedTexts() const { return texts_.join(","); }
    const kova::StringList& texts() const { return texts_; }
    // The image request this picture answers; -1 on live streams.
    int64_t requestNumber() const { return requestNumber_; }
    void setRequestNumber(int64_t number) { requestNumber_ = number; }
    // Field 0x4001000A: the time of the picture after this one (also the requested time of a single image).
    const kova::TDateTime& nextFrameTime() const { return nextFrameTime_; }
    void setNextFrameTime(const kova::TDateTime& time) { nextFrameTime_ = time; }
    // Field 0x40010009: the time of the picture before this one.
    const kova::TDateTime& previousFrameTime() const { return previousFrameTime_; }
    void setPreviousFrameTime(const kova::TDateTime& time) { previousFrameTime_ = time; }
    // Fields 0x400D0003 and 0x400D0004 (frame rates) and 0x400D0005 (motion value in percent).
    float firstFrameRate() const { return firstFrameRate_; }
    void setFirstFrameRate(float rate) { firstFrameRate_ = rate; }
    float secondFrameRate() const { return secondFrameRate_; }
    void setSecondFrameRate(float rate) { secondFrameRate_ = rate; }
    float motionValue() const { return motionValue_; }
    void setMotionValue(float value) { motionValue_ = value; }
    bool targetContextSet() const { return targetContextSet_; }
    int32_t option() const { return option_; }
    void setOption(int32_t option) { option_ = option; }
    int32_t streamType() const { return streamType_; }
    void setStreamType(int32_t type) { streamType_ = type; }
    const std::string& text() const { return text_; }
    void setText(const std::string& text) { text_ = text; }
    // The display task draws the picture only while it is not 0.
    int32_t displayFlag() const { return displayFlag_; }
    void setDisplayFlag(int32_t flag) { displayFlag_ = flag; }
    bool audioPanel() const { return audioPanel_; }
    void setAudioPanel(bool on) { audioPanel_ = on; }
    bool audioOn() const { return audioOn_; }
    void setAudioOn(bool on) { audioOn_ = on; }
    // The viewer's recording server and playback group, stamped when the viewer hands the item out.
    uint64_t serverId() const { return serverId_; }
    void setServerId(uint64_t serverId) { serverId_ = serverId; }
    int32_t playbackGroup() const { return playbackGroup_; }
    void setPlaybackGroup(int32_t group) { playbackGroup_ = group; }
    // The reduction the picture was decoded at (a JPEG at 1/8 gives 8); 1 for full size.
    int32_t scaleDivisor() const { return scaleDivisor_; }
    void setScaleDivisor(int32_t divisor) { scaleDivisor_ = divisor; }
    bool flushFlag() const { return flushFlag_; }
    void setFlushFlag(bool flush) { flushFlag_ = flush; }
    bool stillFlag() const { return stillFlag_; }
    void setStillFlag(bool still) { stillFlag_ = still; }
    const std::optional<StreamRecord>& streamRecord() const { return streamRecord_; }
    void setStreamRecord(const std::optional<StreamRecord>& record) { streamRecord_ = record; }
    // The device's reported PTZ position, from the factory when the item was handed out (not owned).
    const ReportedPtzPosition* ptzPosition() const { return ptzPosition_; }
    void setPtzPosition(const ReportedPtzPosition* position) { ptzPosition_ = position; }
    // The negation of the device's "DewarpingEnabled"; true without device settings.
    bool deviceFlagOff() const;

    // ---- Rendered bitmaps per display context

    void addExtraBitmap(TDisplayContextItem* context, kova_core::PooledBitmap bitmap);
    // Gives every rendered bitmap back to its pool.
    void releaseExtraBitmaps();
    const std::vector<std::pair<TDisplayContextItem*, kova_core::PooledBitmap>>& extraBitmaps() const
    {
        return extraBitmaps_;
    }
    // A frame rendered for a context into memory its output lent, which stands for that context's rendered
    // bitmap; it goes (back to its output, unshown) with the rendered bitmaps.
    void addLentFrame(TDisplayContextItem* context, std::unique_ptr<kova_core_types::ILentFrame> frame);
    // The context's lent frame, taken out; null when it has none.
    std::unique_ptr<kova_core_types::ILentFrame> takeLentFrame(TDisplayContextItem* context);
    // The context's lent frame, left in place; null when it has none.
    kova_core_types::ILentFrame* lentFrame(TDisplayContextItem* context) const;

    // ---- Wiring by the factory (none owned)

    ProcessDataViewerPools* pools() const { return pools_; }
    void setPools(ProcessDataViewerPools* pools) { pools_ = pools; }
    std::atomic<int64_t>* lastAudioTime() const { return lastAudioTime_; }
    void setLastAudioTime(std::atomic<int64_t>* lastAudioTime) { lastAudioTime_ = lastAudioTime; }
    TDisplayContextList* displayContexts() const { return displayContexts_; }
    void setDisplayContexts(TDisplayContextList* contexts) { displayContexts_ = contexts; }
    graphics::VideoDecoderSet* decoders() const { return decoders_; }
    Audio::AudioDecoderSet* audioDecoders() const { return audioDecoders_; }
    void setDecoders(graphics::VideoDecoderSet* video, Audio::AudioDecoderSet* audio)
    {
        decoders_ = video;
        audioDecoders_ = audio;
    }
    void setResolutionCallback(ResolutionCallback callback) { resolutionCallback_ = std::move(callback); }
    void setTimeCallback(TimeCallback callback) { timeCallback_ = std::move(callback); }

private:
    void notifyTime();
    void takeAudio(const network::NVItem& field, const network::NVItem* lengthField);

    kova::StringList texts_;
    TimeCallback timeCallback_;
    ResolutionCallback resolutionCallback_;
    graphics::VideoDecoderSet* decoders_ = nullptr;  // Not owned.
    Audio::AudioDecoderSet* audioDecoders_ = nullptr;  // Not owned.
    int32_t option_ = 1;
    kova::TDateTime nextFrameTime_;
    kova::TDateTime previousFrameTime_;
    int64_t requestNumber_ = -1;
    TDisplayContextList* displayContexts_ = nullptr;  // Not owned.
    int32_t streamType_ = 0;
    std::string text_;
    float firstFrameRate_ = 0;
    float secondFrameRate_ = 0;
    float motionValue_ = 0;
    int32_t displayFlag_ = 1;
    uint64_t serverId_ = 0;
    int32_t playbackGroup_ = 0;
    int32_t scaleDivisor_ = 1;
    bool audioPanel_ = false;
    bool audioOn_ = false;
    std::optional<StreamRecord> streamRecord_;
    const ReportedPtzPosition* ptzPosition_ = nullptr;  // Not owned.
    ProcessDataViewerPools* pools_ = nullptr;  // Not owned.
    std::atomic<int64_t>* lastAudioTime_ = nullptr;  // Not owned.
    std::vector<std::pair<TDisplayContextItem*, std::unique_ptr<kova_core_types::ILentFrame>>> lentFrames_;
    std::vector<std::pair<TDisplayContextItem*, kova_core::PooledBitmap>> extraBitmaps_;
    bool targetContextSet_ = false;
    bool flushFlag_ = false;
    bool stillFlag_ = false;
};

class TProcessFactoryViewer : public kova_core::TProcessFactory {
public:
    // Idle keep 0; an audio decoder set of its own.
    TProcessFactoryViewer();
    // Deletes the items first, then releases the remembered events and the viewer pools.
    ~TProcessFactoryViewer() override;

    // NewProcessItem, numbered with the factory's next sequence number when it gives an item. Not locked:
    // one thread at a time.
    TProcessItemViewer* NewSequencedProcessItem();

    // Wiring handed to every item made from now on (none owned except the audio decoders).
    void setDisplayContexts(TDisplayContextList* contexts) { displayContexts_ = contexts; }
    void setDecoders(graphics::VideoDecoderSet* decoders) { decoders_ = decoders; }
    Audio::AudioDecoderSet* audioDecoders() const { return audioDecoders_.get(); }
    void setResolutionCallback(ResolutionCallback callback) { resolutionCallback_ = std::move(callback); }
    void setTimeCallback(TimeCallback callback) { timeCallback_ = std::move(callback); }
    // Copied into each item when it is handed out; cleared with an empty optional.
    void setStreamRecord(const std::optional<StreamRecord>& record);

    ProcessDataViewerPools& pools() { return pools_; }
    // Steady-clock nanoseconds of the last picture that came with audio; 0 when none.
    std::atomic<int64_t>& lastAudioTime() { return lastAudioTime_; }
    int64_t sequenceCounter() const { return sequenceCounter_; }
    // The owning viewer's number ("internalid" of the log texts).
    int32_t viewerNumber() const { return viewerNumber_.load(); }
    void setViewerNumber(int32_t number) { viewerNumber_.store(number); }
    // The device's reported PTZ position (not owned; the media service's, which outlives the viewer); handed
    // to every item. Null: none.
    const ReportedPtzPosition* ptzPosition() const { return ptzPosition_.load(); }
    void setPtzPosition(const ReportedPtzPosition* position) { ptzPosition_.store(position); }

protected:
    kova_core::TProcessItem* createItem() override;
    // The base preparation, then the stream record.
    void prepareItem(kova_core::TProcessItem* item) override;

private:
    ProcessDataViewerPools pools_;
    std::atomic<int64_t> lastAudioTime_{0};
    int64_t sequenceCounter_ = 0;
    std::atomic<int32_t> viewerNumber_{0};
    std::atomic<const ReportedPtzPosition*> ptzPosition_{nullptr};
    std::unique_ptr<Audio::AudioDecoderSet> audioDecoders_;
    graphics::VideoDecoderSet* decoders_ = nullptr;  // Not owned.
    TDisplayContextList* displayContexts_ = nullptr;  // Not owned.
    ResolutionCallback resolutionCallback_;
    TimeCallback timeCallback_;
    std::mutex streamRecordLock_;
    std::optional<StreamRecord> streamRecord_;  // Guarded by streamRecordLock_.
};

// Fills an item from the fields of one picture message (a parsed TNVPacket), in message order, creating
// the overlay viewers. The caller has set the item's display type. Fields that do not hold what their
// kind needs (an 8-byte time, a 4-byte value, bytes a record states) are skipped and logged; nothing is
// read outside a field.
void loadProcessItem(const network::TNVPacket& message, TProcessItemViewer& item);

// The codec code of an audio field id (0x40130002 to 0x40130024); -1 when the id does not name one (the
// previous code then stays).
int32_t audioCodecOfFieldId(uint32_t fieldId);
// The audio format (codec code) of a stored audio kind (codec index) 2 to 35; 0 for any other kind.
int32_t audioFormatOfStorageCode(int32_t index);

}  // namespace vms_common::kova_core_client
