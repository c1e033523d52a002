// The local recording of one device as a list of blocks ordered by start time. A block is one stretch of
// recording; for every stream recorded in it ("Video", "Audio", "Blur"...) it has a data file and an index
// file (storage_output.h). The list spans one or more storage directories, each with a "blocks.index"
// that lists its blocks, so that the list is rebuilt at start-up without opening any recording:
//
//   "blocks.index":  int32 version 1, then one 60-byte record per block of the directory, in list order:
//                    name (32 bytes, zero-filled) | start (double) | end (double) | bytes (int64) |
//                    frame count (int32)
//
// Block names are "yyyy-mm-dd/KVRyyyymmdd-hhnnsszzz" after the start (older recordings lie directly in
// the storage directory as "KVRyyyymmdd-hhnnsszzz"); no other name is accepted from a file, so a
// bundle's index can never point outside its directory.
//
// Crash and full-disk safety: "blocks.index" is replaced whole through a temporary file and a rename when
// the membership changes and updated one record in place after a flush; a new block is used only once
// its record is on disk; the records of all but the newest block of a directory are final before a newer
// block is listed, and at load the newest block takes its end, frame count and bytes from its files (and
// is dropped when it holds no frame). So after a killed process or a full disk every listed block has
// its files, and every index entry points at a complete record.
//
// Locking: the list's reader/writer lock (lock()) guards everything. Callers hold it exclusively around
// every operation except checkOverlap, scanDirectories and insertFromDirectory, which lock for themselves,
// and the questions marked "shared", which may run under the shared lock. The deletions release the
// caller's write lock while they delete files. A read-only list (an exported bundle played by the player)
// writes, creates and deletes nothing.
#pragma once

#include "common/base/lists/typed_list.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/threads/thread_locks.h"
#include "common/media/storage/storage_export.h"
#include "common/media/storage/storage_result.h"
#include "common/system/datetime/date_time.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vms_common::kova_storage {

class TDeviceDataOutput;
class VideoTag;

class DeviceDataBlock {
public:
    static constexpr int kNameSize = 32;
    static constexpr int kRecordSize = 60;

    DeviceDataBlock() = default;
    DeviceDataBlock(const DeviceDataBlock&) = delete;
    DeviceDataBlock& operator=(const DeviceDataBlock&) = delete;

    // end, computed from the ".Video.index" file when it is 0 (frameCount with it). Shared.
    double getEnd();
    // frameCount, computed from the same file when it is 0. Shared.
    int32_t getFrameCount();
    // path := directory + name; name is kept when it has at most 32 characters.
    void setPath(const std::string& directory, const std::string& blockName);
    // path := directory + the stored name.
    void setDirectory(const std::string& directory);
    // The stored name up to its first zero.
    std::string nameText() const;
    void lock() { ++locks; }
    // One lock less; the last one removes a ".lockinfo" file beside the block.
    void unlock();
    // start > 0, end >= 0, frameCount >= 0.
    bool isValid() const;
    // The 60-byte record of "blocks.index".
    void toRecord(char* record) const;

    // The persistent record.
    char name[kNameSize] = {};
    double start = 0.0;
    // Filled lazily by readers under the shared lock, hence atomic.
    std::atomic<double> end{0.0};
    int64_t bytes = 0;
    std::atomic<int32_t> frameCount{0};
    // Run-time state.
    int32_t locks = 0;
    std::string path;
    uint64_t id = 0;
    int32_t exportLocks = 0;
    bool temporary = false;
    uint64_t directoryIndex = 0;
    int64_t closedBytes = 0;
    std::atomic<double> lastKeyFrameTime{0.0};
};

// A copy of one block's state handed to callers.
struct DeviceDataBlockInfo {
    std::string name;
    double start = 0.0;
    double end = 0.0;
    int64_t bytes = 0;
    int32_t frameCount = 0;
    uint64_t id = 0;
    // Bit 0: compute end when it is 0; bit 1: compute frameCount when it is 0.
    int32_t requestFlags = 0;
    bool temporary = false;
    int32_t locks = 0;
    int32_t exportLocks = 0;
    uint64_t directoryIndex = 0;
};

// One file found by the legacy scan.
struct BlockSearchResult {
    int64_t size = 0;
    std::string name;
};

class DeviceDataBlockList {
public:
    using WriteLock = kova::TRelockableWriteLocker;
    using OutputPointer = std::unique_ptr<TDeviceDataOutput, std::function<void(TDeviceDataOutput*)>>;

    // One storage directory: its path (ending with a delimiter), the memory image its "blocks.index" is
    // rewritten from, and the file opened for record updates.
    struct Directory {
        TRyxMemoryStream image;
        int handle = -1;
        std::string path;
        // The file on disk may not match the list (a rewrite failed): the next new block rewrites it whole.
        bool outOfStep = false;
        // A directory only read from (the source of an import).
        bool readOnly = false;
        // Its "blocks.index" was refused as outside input (not opened again).
        bool indexRefused = false;
    };

    struct NewBlockResult {
        uint64_t id = 0;
        int32_t code = 0;
    };

    // Seven numbers of a block name "KVRyyyymmdd-hhnnsszzz".
    struct LegacyName {
        uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    };

    DeviceDataBlockList();
    virtual ~DeviceDataBlockList();
    DeviceDataBlockList(const DeviceDataBlockList&) = delete;
    DeviceDataBlockList& operator=(const DeviceDataBlockList&) = delete;

    kova::TReadWriteLock& lock() { return *blocks_.lock; }

    // ---- Set-up and persistence ----
    void setLogging(const std::string& name, bool verbose);
    bool verbose() const { return verbose_; }
    // Before the directories are added: nothing is written, created or deleted from then on.
    void setReadOnly(bool on) { readOnly_ = on; }
    bool readOnly() const { return readOnly_; }
    void addDirectory(const std::string& path);
    std::vector<std::string> getDirectories() const;
    // The first file that a read-only list refused as outside input (a named pipe, a link or a file far too
    // large where a received bundle has a "blocks.index" or a block's index), with why; empty when none
    // was. Set while directories are added and scanned; each refusal is logged as an error.
    const std::string& refusal() const { return refusal_; }
    size_t directoryCount() const { return directories_.size(); }
    // Rewrites every directory's "blocks.index" from the list; false when one could not be written.
    virtual bool saveIndexFiles();
    // Byte offset of block `index`'s record in its directory's "blocks.index".
    int64_t recordOffset(int index) const;
    // Expected size of each directory's "blocks.index".
    std::vector<int32_t> indexFileSizes() const;
    void deleteIndexFiles();
    // Reads a directory's "blocks.index"; false (with a log line unless the file is missing) when it is
    // missing or damaged. The blocks read so far are in `blocks` either way.
    bool loadFromIndexFile(Directory& directory, uint64_t directoryIndex,
                           std::vector<std::unique_ptr<DeviceDataBlock>>& blocks);

    // ---- Look-ups (shared) ----
    int blockCount() const { return blocks_.Count(); }
    DeviceDataBlock* block(int index) const;
    int findBlockIndexById(uint64_t id) const;
    // Last block with start <= t; 0 when t is before the first; -1 when empty.
    int findBlockIndex(const kova::TDateTime& t) const;
    // The same walking back from the newest; 0 when there is one block or none starts at or before t.
    int findBlockIndexFromEnd(const kova::TDateTime& t) const;
    // The block that covers t or, outside the blocks, the one whose edge is nearer (unless exactOnly);
    // -1 when empty or when lowerLimit is set and before the first block.
    int findNearestBlock(const kova::TDateTime& t, const kova::TDateTime& lowerLimit, bool exactOnly) const;
    // First block with start >= t, the last index when none, -4 when empty.
    int findFirstBlockAtOrAfter(const kova::TDateTime& t) const;
    void forEachBlockInRange(const kova::TDateTime& from, const kova::TDateTime& to,
                             const std::function<void(DeviceDataBlock*)>& function);
    // Takes the shared lock itself.
    bool checkOverlap(const kova::TDateTime& from, const kova::TDateTime& to);
    void getBlockInfo(DeviceDataBlock& block, DeviceDataBlockInfo& info);
    bool getNextBlock(DeviceDataBlockInfo& info);
    void getBlockInfos(std::vector<DeviceDataBlockInfo>& infos, bool withEnd);
    int64_t totalBytes() const;
    kova::TDateTime firstBlockStart() const;
    kova::TDateTime firstUnlockedBlockStart() const;
    kova::TDateTime lastRecordedTime();
    kova::TDateTime lastImageTime(DeviceDataBlock& block);
    kova::TDateTime lastRecordedImageTime();
    void linkBlocks(DeviceDataBlock& previous, DeviceDataBlock& next);
    void linkBlocksById(uint64_t previousId, uint64_t nextId);
    // Writes the time into the stream header of the block's first video frame.
    void updateLink(DeviceDataBlock& block, const kova::TDateTime& time);
    bool operator==(const DeviceDataBlockList& other) const;
    static std::string blockNameForTime(const kova::TDateTime& start);

    // ---- Recording ----
    NewBlockResult addNewBlock(const kova::TDateTime& start, bool temporaryRequested);
    StorageResult writeData(const kova::TDateTime& time, const std::string& stream, int32_t version, const void* data,
                            int32_t length, uint64_t flags, WriteLock& lock);
    TDeviceDataOutput* getOutput(const std::string& stream, const kova::TDateTime& time, int32_t version);
    OutputPointer newOutput(const std::string& stream, int32_t version, const std::string& blockPath);
    void updateBlock(TDeviceDataOutput* output);
    TDeviceDataOutput* findOutput(const std::string& stream) const;
    double lastWrittenTime(const std::string& stream) const;
    bool hasUnflushedData(int blockIndex, const kova::TDateTime& time, const std::string& stream) const;
    int64_t currentBytes() const;
    // Writes the stream's buffered frames to disk for a reader (a failed write ends the block, as in
    // writeData); code 0 when the stream has no output.
    StorageResult flushForRead(const std::string& stream);
    void closeOutputs();
    // closeOutputs with every last write checked, and the directories' "blocks.index" rewritten when a record
    // update failed: code 2, or the first failed write's result (-1).
    StorageResult finishOutputs();
    // Removes the whole recording: outputs closed, every directory's "blocks.index" deleted, then every
    // block's files. False when a file could not be deleted.
    bool discardRecording();
    void setVideoBufferMegabytes(uint64_t n) { videoBufferLimit_ = n * 1048576; }
    void setOtherBufferKilobytes(uint64_t n) { otherBufferLimit_ = n * 1024; }
    uint64_t currentBlockId() const { return currentBlockId_; }
    kova::TDateTime currentBlockStart() const { return currentBlockStart_; }
    void setEncryptBlur(bool on) { encryptBlur_ = on; }
    bool encryptBlur() const { return encryptBlur_; }

    // ---- Locks, pre-event blocks and deletion ----
    void lockBlock(DeviceDataBlock& block);
    void unlockBlock(DeviceDataBlock& block);
    void videoLockRange(const VideoTag& tag);
    void videoUnlockRange(const VideoTag& tag);
    void addActiveVideoTag(uint64_t tagId, const kova::TDateTime& start);
    void removeActiveVideoTag(uint64_t tagId);
    std::unique_ptr<TDeviceDataExport> lockBlocksForExport(const kova::TDateTime& from, const kova::TDateTime& to);
    void unlockExportBlock(uint64_t blockId);
    void setPreEventTime(int32_t seconds, WriteLock& lock);
    void pruneTemporaryBlocks(const kova::TDateTime& time, bool permanent, WriteLock& lock);
    bool deleteFiles(const std::string& blockPath);
    bool deleteBlock(int index, WriteLock& lock);
    bool deleteBlockByInfo(DeviceDataBlockInfo& info, WriteLock& lock);
    bool deleteOldestBlock(kova::TDateTime& start, kova::TDateTime& end, WriteLock& lock);
    std::function<void(int)> deletedFramesCallback;
    int32_t preEventSeconds() const { return preEventSeconds_; }
    const std::set<uint64_t>& activeVideoTags() const { return activeVideoTags_; }
    const std::set<uint64_t>& pendingVideoTags() const { return pendingVideoTags_; }

    // ---- Scans and import ----
    void scanDirectories(bool forceLegacy, bool saveAfterLegacyScan);
    bool insertFromDirectory(const std::string& path);
    void legacyScan(const Directory& directory, uint64_t directoryIndex,
                    std::vector<std::unique_ptr<DeviceDataBlock>>& blocks, bool mayDelete);
    void scanLegacyFiles(const Directory& directory, const std::string& subdirectory, uint64_t directoryIndex,
                         std::vector<std::unique_ptr<DeviceDataBlock>>& blocks, bool mayDelete);
    // The date and time of a block file name "KVRyyyymmdd-hhnnsszzz..." (longer than 21 characters, all
    // twelve number places digits); nothing otherwise.
    static bool parseLegacyBlockName(const std::string& text, LegacyName& name);
    static int64_t legacyBlockBytes(const std::string& prefix, const std::vector<BlockSearchResult>& results, size_t i);
    // "yyyy-mm-dd/KVRyyyymmdd-hhnnsszzz" (32 characters) or "KVRyyyymmdd-hhnnsszzz" (21).
    static bool isValidBlockName(const std::string& name);
    void sortBlocks();

private:
    void log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void verboseLog(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Logs a file of outside input refused for the reason (an errno value) and keeps the first as refusal_.
    void noteRefusal(const std::string& file, int error);
    bool openDirectoryIndex(Directory& directory);
    // The record of block `index` written in place (or the whole file when it is out of step); with sync it
    // reaches the device.
    bool writeRecord(int index, bool sync);
    // Replaces one directory's "blocks.index" by its image; false when it could not be written.
    bool replaceIndexFile(Directory& directory);
    // Closes the outputs of the current block and forgets it, after a failed write; the block goes from
    // the list when no frame of it reached the disk.
    void endCurrentBlock();
    // The same after a failed write of one output: the current block ends, or an older block's outputs
    // close.
    void endBlockOf(uint64_t blockId);
    // Removes a block whose video holds no frame on disk (with its files). Under the write lock.
    void dropBlockIfEmpty(uint64_t id);
    // Outputs that still write into the block.
    bool hasOpenOutput(uint64_t blockId) const;
    void closeOutputsOf(uint64_t blockId);
    // Takes a block out of the list without deleting it.
    DeviceDataBlock* takeBlock(int index);
    // Puts a block back before the first block that starts later.
    void putBackBlock(DeviceDataBlock* block);
    // The newest block of a freshly loaded directory takes its end, frame count and bytes from its files;
    // a newest block without any video frame is dropped (and its files deleted when mayDelete).
    void refreshNewestBlock(std::vector<std::unique_ptr<DeviceDataBlock>>& blocks, bool mayDelete);
    // Copies the files of the imported blocks into the first directory, each checked; on a failure the
    // files copied so far are removed again.
    bool copyImportedBlocks(const std::vector<std::unique_ptr<DeviceDataBlock>>& blocks,
                            const std::string& sourceDirectory);

    kova::TSharedSafeTypedList<DeviceDataBlock*> blocks_{true};
    uint64_t idCounter_ = 0;
    bool verbose_ = false;
    bool readOnly_ = false;
    std::string logName_;
    std::string refusal_;
    std::vector<std::unique_ptr<Directory>> directories_;
    std::set<uint64_t> activeVideoTags_;
    std::set<uint64_t> pendingVideoTags_;
    uint64_t currentBlockId_ = 0;
    kova::TDateTime currentBlockStart_;
    struct Pools;
    std::unique_ptr<Pools> pools_;
    std::unordered_map<std::string, OutputPointer> outputs_;
    int32_t preEventSeconds_ = 0;
    bool encryptBlur_ = false;
    // Logged once: the "Blur" stream is not recorded without the installation's site keys.
    bool noSiteKeyLogged_ = false;
    uint64_t videoBufferLimit_ = 0x100000;
    uint64_t otherBufferLimit_ = 0x20000;
};

}  // namespace vms_common::kova_storage
