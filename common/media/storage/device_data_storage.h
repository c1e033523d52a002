// The local recording store of one device: the device's block list behind a locked interface that
// decides when a new block starts, turns the list's result codes into log lines, answers questions about
// the recorded span and the space used, reads frames back by time, and keeps the device's signal images.
//
// Two set-ups use it:
//   - the export writes a new bundle: DeviceDataStorage s; s.start(n); s.addDirectory(dir);
//     s.maxBlockBytes = 104857600; s.setEncryptBlur(true); then s.save("Video", 2, t, data, n, flags)...
//   - the player reads an exported bundle: DeviceDataStorage s; s.setReadOnly(true); s.addDirectory(dir);
//     s.scanDirectories(true); ... s.start(n); then only reads (getData, getDataForDateTime...).
//
// save flags: a non-zero low byte marks a video key frame; the high 32 bits are the recording mode (1
// pre-event recording, whose blocks are temporary; 2 normal recording).
//
// Threads: capture, export and reading threads may call one storage at once. Questions and reads take
// the list's lock shared, changes exclusive; save holds it exclusively from its checks through the write
// and calls blocksChanged after releasing it. addDirectory, registerDirectory, scanDirectories,
// importDirectory, setName, setReadOnly, setDeletedFramesCallback, the buffer-size setters and start take
// no lock: they are for set-up, before the storage is shared.
#pragma once

#include "common/base/threads/thread_locks.h"
#include "common/media/storage/storage_export.h"
#include "common/media/storage/storage_result.h"
#include "common/system/datetime/date_time.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRyxMemoryStream;

namespace vms_common::graphics {
class TVideoDataStream;
}

namespace vms_common::signal_image {
class SignalImageStore;
struct SignalImageRequest;
struct SignalImageResult;
}  // namespace vms_common::signal_image

namespace vms_common::kova_storage {

class DeviceDataBlockList;
class DeviceDataBlockReader;
class DeviceDataReaderCache;
class VideoTag;
struct DeviceDataBlockInfo;
struct DeviceDataFrameInfo;

class DeviceDataStorage {
public:
    // Read result codes and their names ("deNoError" ...).
    static const char* readResultName(int32_t code);
    // 0 for times within 0.5 ms of each other, -1 when a is earlier, 1 otherwise.
    static int compareTimes(const kova::TDateTime& a, const kova::TDateTime& b);

    DeviceDataStorage();
    // imageRoot: the folder below which the image store lies (in a folder named by the device number);
    // empty: the first storage directory.
    explicit DeviceDataStorage(std::string imageRoot);
    virtual ~DeviceDataStorage();
    DeviceDataStorage(const DeviceDataStorage&) = delete;
    DeviceDataStorage& operator=(const DeviceDataStorage&) = delete;

    // ---- Set-up ----
    // A storage that only plays a bundle: it writes, creates and deletes nothing (no image store either).
    // Before the directories are added.
    void setReadOnly(bool on);
    bool readOnly() const;
    // Creates the directory (a failure shows at the first new block) and adds it.
    void addDirectory(const std::string& path);
    // Adds the directory without creating it.
    void registerDirectory(const std::string& path);
    void scanDirectories(bool forceLegacyScan);
    // Sets the device number and opens the image store.
    void start(int32_t deviceId);
    void setName(const std::string& name, bool verbose);
    void setVideoBufferMegabytes(uint64_t n);
    void setOtherBufferKilobytes(uint64_t n);
    void setReadBufferSize(uint64_t bytes) { readBufferSize_ = bytes; }
    void setPreEventTime(int32_t seconds);
    void setRetentionDays(double days);
    void setDeletedFramesCallback(std::function<void(int)> callback);
    // The "Blur" stream is written encrypted with the installation's site keys (not at all without them).
    void setEncryptBlur(bool on);
    bool importDirectory(const std::string& path);

    // ---- State ----
    void setActive(bool on);
    bool isActive();
    void setDiskSpacePanic(bool on);
    void closeOutputs();
    // Writes what the outputs still buffer and closes them, each write checked: code 2, or the first failed
    // write's result. Ends a recording that must be whole (an export).
    StorageResult finishOutputs();
    // Deletes everything recorded here (the block list's files and "blocks.index", and the signal-image
    // index while it lists no image); for a recording that failed and must not be taken for a whole one,
    // in a storage nobody else uses. False when a file could not be deleted.
    bool discardRecording();
    // The storage directories, in the order they were added.
    std::vector<std::string> directories() const;
    // Inactive, then the "blocks.index" files go.
    void stop();

    // ---- Writing ----
    StorageResult save(const std::string& stream, int32_t version, const kova::TDateTime& time, const void* data,
                       int32_t length, uint64_t flags);
    // Never the block being recorded.
    bool deleteOldestBlock(kova::TDateTime& start, kova::TDateTime& end);
    bool deleteBlock(DeviceDataBlockInfo& info);

    // ---- Video tags and exports ----
    void videoLockRange(const VideoTag& tag);
    void videoUnlockRange(const VideoTag& tag);
    void addActiveVideoTag(uint64_t tagId, const kova::TDateTime& start);
    void removeActiveVideoTag(uint64_t tagId);
    std::unique_ptr<TDeviceDataExport> lockBlocksForExport(const kova::TDateTime& from, const kova::TDateTime& to);
    void unlockExportBlock(uint64_t blockId);

    // ---- Questions ----
    int64_t totalBytes();
    int32_t blockCount();
    // The first file of a read-only storage refused as outside input, with why; empty when none was.
    const std::string& refusal() const;
    kova::TDateTime firstBlockStart();
    kova::TDateTime firstUnlockedBlockStart();
    kova::TDateTime lastRecordedTime();
    double lastWrittenVideoTime();
    kova::TDateTime lastRecordedImageTime();
    uint64_t currentBlockId();
    void getBlockInfos(std::vector<DeviceDataBlockInfo>& infos, bool withEnd);
    // Writes the stream's buffered frames so that readers find them: gives up the caller's shared lock,
    // flushes under the exclusive lock and takes the shared lock back. True when the flush wrote. The
    // list may have changed meanwhile: the caller looks its block up again.
    bool flushStreamForRead(const std::string& stream, kova::TReadLocker& locker);
    bool getNextBlock(DeviceDataBlockInfo& info);
    double GetStorageSpaceUseHours();
    float lockedPercentage();
    bool hasExpiredData();

    // ---- Signal images ----
    signal_image::SignalImageResult storeImage(const signal_image::SignalImageRequest& request);
    bool getImage(const signal_image::SignalImageResult& reference, std::vector<uint8_t>& bytes);
    // 0 with the image's bytes written into the stream; 3 when there is none.
    int32_t readImage(int32_t unused, const std::string& id, TRyxMemoryStream& out);
    void removeImages(const kova::TDateTime& from, const kova::TDateTime& to);
    void removeImage(const std::string& id);
    signal_image::SignalImageStore* imageStore() const { return imageStore_.get(); }

    // ---- Reading (all under the shared lock) ----
    // Modes: 0 frame before t, 1 after t, 2 at or before t, 3 at or after t; others answer 5.
    int32_t getData(DeviceDataReaderCache& cache, const std::string& stream, const kova::TDateTime& t,
                    DeviceDataFrameInfo& info, graphics::TVideoDataStream& frame, int32_t mode,
                    const kova::TDateTime& limit);
    // "Video": the frame nearest to t; other streams: the frame at exactly t.
    int32_t getDataForDateTime(DeviceDataReaderCache& cache, const std::string& stream, const kova::TDateTime& t,
                               DeviceDataFrameInfo& info, graphics::TVideoDataStream& frame, bool singleFrame);
    int32_t getDataAfterDateTime(DeviceDataReaderCache& cache, const std::string& stream, const kova::TDateTime& t,
                                 DeviceDataFrameInfo& info, graphics::TVideoDataStream& frame,
                                 const kova::TDateTime& limit, bool singleFrame);
    int32_t getDataBeforeDateTime(DeviceDataReaderCache& cache, const std::string& stream, const kova::TDateTime& t,
                                  DeviceDataFrameInfo& info, graphics::TVideoDataStream& frame,
                                  const kova::TDateTime& limit, bool singleFrame);
    // Appends the "Video" frame times of a span; from later than to lists backwards from the later time.
    void getFrameTimes(DeviceDataReaderCache& cache, const kova::TDateTime& from, const kova::TDateTime& to,
                       std::vector<kova::TDateTime>& times, int32_t count);
    // Bytes of "Video" data between two times.
    int64_t dataSizeBetween(DeviceDataReaderCache& cache, const kova::TDateTime& from, const kova::TDateTime& to);
    // Data-file position of the last "Video" frame before t in its block; no lock taken.
    int64_t videoOffsetBefore(DeviceDataReaderCache& cache, const kova::TDateTime& t, int64_t& blockBytes,
                              int& blockIndex);
    int32_t getPreviousFrameInBlock(int blockIndex, const kova::TDateTime& t, DeviceDataBlockReader& reader,
                                    DeviceDataFrameInfo& info, graphics::TVideoDataStream& frame, bool singleFrame);
    int32_t getNextFrameInBlock(int blockIndex, const kova::TDateTime& t, DeviceDataBlockReader& reader,
                                DeviceDataFrameInfo& info, graphics::TVideoDataStream& frame, bool singleFrame);
    int32_t getFrameInBlock(int blockIndex, const kova::TDateTime& t, DeviceDataBlockReader& reader,
                            DeviceDataFrameInfo& info, graphics::TVideoDataStream& frame, bool singleFrame, bool exact);

    // The block list (tests and tools; its lock guards it).
    DeviceDataBlockList& blockList() { return *blockList_; }

    // Plain set-up values; see the class comment.
    uint64_t maxBlockBytes = 52428800;
    int32_t blockMinutes = 0;
    int32_t blockHours = 0;
    std::function<void(int)> blocksChanged;
    uint64_t taggedCapacityBytes = 0;

private:
    void logSaveResult(const StorageResult& result, const std::string& stream);
    void prepareReader(DeviceDataBlockReader& reader, int blockIndex, bool singleFrame);
    void fillNeighbourTimes(DeviceDataFrameInfo& info, int blockIndex);
    // The one retry of a read that failed: reopens a reader whose index grew, or writes the stream's
    // buffered frames first when the block has some; then reads again with `read`. `blockIndex` is the
    // block read last and afterwards the block read again (found by `find` after a flush).
    int32_t retryRead(const std::string& stream, const kova::TDateTime& t, DeviceDataBlockReader& reader,
                      kova::TReadLocker& locker, int& blockIndex, int32_t result, bool singleFrame,
                      const std::function<int()>& find, const std::function<int32_t()>& read);
    void openImageStore();

    std::unique_ptr<DeviceDataBlockList> blockList_;
    int32_t deviceId_ = 0;
    bool started_ = false;
    int32_t preEventSeconds_ = 0;
    bool diskSpacePanic_ = false;
    bool active_ = true;
    bool verbose_ = false;
    std::string name_;
    StorageResult lastResult_;
    int32_t repeatCount_ = 0;
    double retentionDays_ = 0.0;
    uint64_t readBufferSize_ = 1048576;
    std::string imageRoot_;
    std::unique_ptr<signal_image::SignalImageStore> imageStore_;
};

}  // namespace vms_common::kova_storage
