// Reading one stream of one recording block: the block's index file and data file of that stream, a
// frame found by time (exact or nearest), and stepping to the next or previous frame. Every frame comes
// in a TVideoDataStream with the times of its neighbours.
//
//   DeviceDataReaderCache cache;                       // one per consumer
//   DeviceDataBlockReader* reader = cache.getReader("Video");
//   reader->setBlock(blockPath);
//   DeviceDataFrameInfo info;
//   TVideoDataStream frame;
//   if (reader->GetDataForDateTime(t, info, &frame, false) == 0) { ... info.previous, info.next ... }
//
// Result codes: 0 frame read; 2 reader not open; 3 no such frame, or its record unreadable; 4 no frame
// after (or before) the time. The files are outside input (bundles come from other machines): a record
// is read only when its header matches its index entry, its size is at most 16 MiB and it lies inside
// the data file.
//
// A reader and its cache belong to one consumer thread.
#pragma once

#include "common/media/storage/storage_index_file.h"
#include "common/system/datetime/date_time.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vms_common::graphics {
class TVideoDataStream;
}

namespace vms_common::kova_storage {

class IStorageFile;

struct DeviceDataFrameInfo {
    kova::TDateTime current;  // the frame read
    kova::TDateTime previous;  // the frame before it, 0 when none
    kova::TDateTime next;  // the frame after it, 0 when none
    int32_t version = 1;  // of the index file read
    uint64_t blockId = 0;  // filled in by the storage
};

class DeviceDataBlockReader {
public:
    static constexpr int32_t kDefaultBufferSize = 0x100000;
    // Largest record payload read (a reassembled frame is at most this big).
    static constexpr int32_t kMaxRecordSize = 16 * 1024 * 1024;

    DeviceDataBlockReader();
    ~DeviceDataBlockReader();
    DeviceDataBlockReader(const DeviceDataBlockReader&) = delete;
    DeviceDataBlockReader& operator=(const DeviceDataBlockReader&) = delete;

    // Points the reader at a block; reopens only when the block changed or the reader is closed.
    void setBlock(const std::string& blockPath);
    bool open();
    void close();
    bool reopen();
    void setBufferSize(int32_t bytes);
    // Reads the data file as a whole encrypted file from now on (not while a file is open).
    void useEncryptedFile();
    // Open, and the index file changed since it was opened.
    bool hasGrown();

    // Exact: the entry whose time is t. Nearest: the entry nearest to t; a time before the first or after
    // the last entry gives that entry, and a time halfway between two entries the later one. With a null
    // out only the info is filled.
    int32_t GetDataForDateTime(const kova::TDateTime& t, DeviceDataFrameInfo& info, graphics::TVideoDataStream* out,
                               bool exact);
    // The first frame after t (the next one when t is the time of the frame just read).
    int32_t getNextFrame(const kova::TDateTime& t, DeviceDataFrameInfo& info, graphics::TVideoDataStream* out);
    // The last frame before t (the previous one when t is the time of the frame just read).
    int32_t getPreviousFrame(const kova::TDateTime& t, DeviceDataFrameInfo& info, graphics::TVideoDataStream* out);
    // Positions the data file at the payload of the last frame before t; that position, or -1.
    int64_t seekBefore(const kova::TDateTime& t);
    // -1 when closed or t is before the first entry; the count when t is after the last; otherwise the
    // first entry with time >= t.
    int32_t GetIndexAfterDateTime(const kova::TDateTime& t);
    // The same search; one less when that entry is later than t.
    int32_t GetIndexBeforeDateTime(const kova::TDateTime& t);
    // First entry with time >= t (the last entry when none); 0 for fewer than two entries.
    int32_t lowerBound(const kova::TDateTime& t);
    // Appends the times of the entries from `from` to `to`, oldest first while count > 0 (one less per
    // time), newest first while count < 0 (one more per time).
    void getFrameTimes(const kova::TDateTime& from, const kova::TDateTime& to, std::vector<kova::TDateTime>& times,
                       int32_t& count);

    bool isOpen() const { return opened_; }
    const std::string& blockPath() const { return blockPath_; }
    const std::string& streamName() const { return streamName_; }
    void setStreamName(const std::string& name) { streamName_ = name; }
    bool exactReadSize() const { return exactReadSize_; }
    void setExactReadSize(bool on) { exactReadSize_ = on; }
    int32_t bufferSize() const { return bufferSize_; }
    uint32_t lastUse() const { return lastUse_; }
    void setLastUse(uint32_t tick) { lastUse_ = tick; }
    double currentTime() const { return currentTime_; }
    int32_t currentIndex() const { return currentIndex_; }
    DeviceDataIndexFile& index() { return index_; }
    IStorageFile& file() { return *file_; }

private:
    int32_t readFrame(graphics::TVideoDataStream& out, int32_t i);
    int32_t setResult(int32_t code, graphics::TVideoDataStream* out, int32_t i, DeviceDataFrameInfo& info);
    int32_t nearestIndex(double t);

    int32_t bufferSize_ = kDefaultBufferSize;
    DeviceDataIndexFile index_;
    std::unique_ptr<IStorageFile> file_;
    double currentTime_ = 0.0;
    int32_t currentIndex_ = -1;
    int32_t searchHint_ = -1;
    bool opened_ = false;
    uint32_t lastUse_ = 0;
    std::string streamName_;
    std::string blockPath_;
    bool exactReadSize_ = false;
};

// The readers of one consumer, one per stream name, kept open between reads.
class DeviceDataReaderCache {
public:
    DeviceDataReaderCache();
    ~DeviceDataReaderCache();
    DeviceDataReaderCache(const DeviceDataReaderCache&) = delete;
    DeviceDataReaderCache& operator=(const DeviceDataReaderCache&) = delete;

    // The reader of the stream, made when missing; marks it used now. With decryptBlur set, the "Blur"
    // reader reads its data file as an encrypted file.
    DeviceDataBlockReader* getReader(const std::string& stream);
    // Drops the readers not used in the last `milliseconds`.
    void purgeIdle(uint32_t milliseconds);
    size_t size() const { return readers_.size(); }

    bool decryptBlur = false;

private:
    std::unordered_map<std::string, std::unique_ptr<DeviceDataBlockReader>> readers_;
};

}  // namespace vms_common::kova_storage
