// Recording into blocks: new blocks, one output per stream, the flushes and the record update after each.
#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/media/storage/details/storage_block_pools.h"
#include "common/media/storage/storage_block_list.h"
#include "common/media/storage/storage_index_file.h"
#include "common/media/storage/storage_output.h"
#include "common/system/crypto/crypto_keys.h"

#include <cerrno>

namespace vms_common::kova_storage {

namespace {

// Selects the video rules below: the large pool and its own buffer limit, the block's end time and
// frame count, and the end of the block when a frame cannot be written.
const char kRecordingVideo[] = "Video";

// Only the low byte counts; the upper 32 bits carry the mode writeData reads. 0x100000001 is a key
// frame with mode 1, 0x100000000 has mode 1 but is no key frame.
bool recordingIsKeyFrame(uint64_t flags)
{
    return (flags & 0xFF) != 0;
}

}  // namespace

// Returns {id, 0}, or id 0 with -9 for a path that is too long and -8 for the other failures. New
// blocks go into directories_[0].
DeviceDataBlockList::NewBlockResult DeviceDataBlockList::addNewBlock(const kova::TDateTime& start,
                                                                     bool temporaryRequested)
{
    if (directories_.empty() || readOnly_) {
        return {0, -8};
    }
    const std::string blockName = blockNameForTime(start);
    if (!isValidBlockName(blockName)) {
        return {0, -8};
    }
    const Directory& first = *directories_[0];
    std::string folder = kova::ExtractFileDir(first.path + blockName);
    int error = 0;
    if (!kova::ForceDirectories(folder, error)) {
        return {0, error == ENAMETOOLONG ? -9 : -8};
    }
    // The video of the block recorded so far is finished first, so that its record is final before a newer
    // block is listed (after a crash only the newest block's record can be behind its files).
    auto video = outputs_.find(kRecordingVideo);
    if (video != outputs_.end() && video->second) {
        // The id is read first because reset() destroys the output. reset() also empties the slot
        // before the deleter runs, so updateBlock finds the output no longer in the map and counts
        // its bytes as closed. Only then can dropBlockIfEmpty judge the final frame count.
        const uint64_t previousId = video->second->blockId();
        video->second.reset();
        dropBlockIfEmpty(previousId);
    }
    auto* block = new DeviceDataBlock;
    block->setPath(first.path, blockName);
    block->start = start.value();
    block->id = ++idCounter_;
    block->directoryIndex = 0;
    // An active video tag overrides the request: the block is then an ordinary one.
    block->temporary = temporaryRequested && activeVideoTags_.empty();
    const std::set<uint64_t> previousPending = pendingVideoTags_;
    // The active tags wait here until the first video frame, when writeData turns them into locks.
    // The old set is kept so that a failed record write can restore it.
    pendingVideoTags_ = activeVideoTags_;
    blocks_.Add(block);
    verboseLog("%s %llu %s locks: %d temporary: %d", "addNewBlock", static_cast<unsigned long long>(block->id),
               block->path.c_str(), block->locks, block->temporary ? 1 : 0);
    // A block is used only once its record is on disk; otherwise its frames could not be found again.
    if (!writeRecord(blocks_.Count() - 1, true)) {
        log("%s %s failed, the block index could not be written", "addNewBlock", block->path.c_str());
        // Undoes the steps above. The folder goes only when empty, as other blocks may share it.
        // idCounter_ is not turned back, so the next block gets a fresh id.
        blocks_.pop_back();
        delete block;
        pendingVideoTags_ = previousPending;
        if (kova::DirectoryEmpty(folder)) {
            kova::RemoveDir(folder);
        }
        return {0, -8};
    }
    // Set last, so a failed call does not make an unlisted block current. From here getOutput sees
    // that open outputs carry an older id and replaces them as frames arrive.
    currentBlockId_ = block->id;
    currentBlockStart_ = start;
    return {block->id, 0};
}

// Buffers one frame and flushes the stream once its limit is passed. Returns -4 without a current
// block and -3 without an output; otherwise the code comes from writeFrame or from the flush.
StorageResult DeviceDataBlockList::writeData(const kova::TDateTime& time, const std::string& stream, int32_t version,
                                             const void* data, int32_t length, uint64_t flags, WriteLock& lock)
{
    const bool video = stream == kRecordingVideo;
    uint64_t limit = otherBufferLimit_;
    if (!video) {
        if (currentBlockId_ == 0) {
            return {-4, 0, 0};
        }
    } else {
        const uint32_t mode = static_cast<uint32_t>(flags >> 32);
        // Pruning comes before the test of currentBlockId_, so the test sees the state that
        // pruning leaves.
        pruneTemporaryBlocks(time, mode != 1, lock);
        if (currentBlockId_ == 0) {
            return {-4, 0, 0};
        }
        // One lock per waiting tag, given to the newest block with its first video frame: three
        // tags add 3 to locks. Clearing the set keeps the next frame from adding them again.
        if (!blocks_.empty() && !pendingVideoTags_.empty()) {
            blocks_.back()->locks += static_cast<int32_t>(pendingVideoTags_.size());
            pendingVideoTags_.clear();
        }
        limit = videoBufferLimit_;
    }
    TDeviceDataOutput* output = getOutput(stream, time, version);
    if (!output) {
        return {-3, 0, 0};
    }
    const TDeviceDataOutput::FrameResult frame =
        output->writeFrame(time.value(), data, length, recordingIsKeyFrame(flags));
    if (frame.code != 1) {
        // The block's video cannot be written: recording goes on in a new block at the next key frame
        // rather than with pictures that cannot be decoded from the start of a file.
        if (video) {
            endCurrentBlock();
        }
        return {frame.code, 0, 0};
    }
    // A buffer exactly at the limit still waits; one byte more triggers the flush.
    if (static_cast<uint64_t>(frame.bufferedBytes) <= limit) {
        return {frame.code, 0, 0};
    }
    const StorageResult result = output->flush(false);
    if (result.code == -1) {
        // The output may belong to an older block, so its own id decides what ends. This call
        // destroys the output: the pointer must not be used afterwards, while result is already a
        // copy.
        endBlockOf(output->blockId());
    }
    return result;
}

// Gives the stream's output for this frame and opens a new one when the block has changed. The map
// keeps ownership, so the pointer is good only until the slot is reset or erased.
TDeviceDataOutput* DeviceDataBlockList::getOutput(const std::string& stream, const kova::TDateTime& time,
                                                  int32_t version)
{
    if (blocks_.empty()) {
        return nullptr;
    }
    // operator[] creates an empty slot for a new stream; the failure path below erases it again.
    OutputPointer& slot = outputs_[stream];
    if (slot) {
        if (slot->blockId() == currentBlockId_) {
            return slot.get();
        }
        // Late frames of other streams still go to the block their time belongs to.
        if (stream != kRecordingVideo && time.value() < currentBlockStart_.value()) {
            return slot.get();
        }
        slot.reset();
    }
    const DeviceDataBlock* current = block(findBlockIndexById(currentBlockId_));
    if (current) {
        slot = newOutput(stream, version, current->path);
    }
    if (!slot) {
        outputs_.erase(stream);
        return nullptr;
    }
    return slot.get();
}

// Builds an output with two pooled buffers, one for data and one for the index, and ties it to the
// current block id. Only video data uses the large pool. A null result tells getOutput that the
// stream is not recorded.
DeviceDataBlockList::OutputPointer DeviceDataBlockList::newOutput(const std::string& stream, int32_t version,
                                                                  const std::string& blockPath)
{
    const bool encrypted = encryptBlur_ && stream == "Blur";
    if (encrypted && !crypto::loadSecrets(crypto::KeySet::site)) {
        // Without the installation's site keys nobody could play it: not recorded at all.
        if (!noSiteKeyLogged_) {
            noSiteKeyLogged_ = true;
            log("%s %s not recorded: no site key", "newOutput", stream.c_str());
        }
        return OutputPointer(nullptr, [](TDeviceDataOutput*) {});
    }
    const bool video = stream == kRecordingVideo;
    PooledStream data = video ? pools_->large.acquire() : pools_->small.acquire();
    data->setSize(video ? videoBufferLimit_ : otherBufferLimit_, false);
    PooledStream index = pools_->small.acquire();
    index->setSize(otherBufferLimit_, false);
    const std::string name = blockPath + "." + stream;
    TDeviceDataOutput* output = nullptr;
    std::function<void(TDeviceDataOutput*)> deleter;
    if (encrypted) {
        output =
            new DeviceEncryptOutput(stream, version, blockPath, currentBlockId_, std::move(data), std::move(index));
        // name is copied into the deleter, as it is needed long after this method returns. The
        // deleter and onFlushed hold the bare this pointer, so the list must outlive its outputs.
        deleter = [this, name](TDeviceDataOutput* o) {
            verboseLog("closed encrypt output %s", name.c_str());
            delete static_cast<DeviceEncryptOutput*>(o);
        };
    } else {
        output = new TDeviceDataOutput(stream, version, blockPath, currentBlockId_, std::move(data), std::move(index));
        deleter = [this, name](TDeviceDataOutput* o) {
            verboseLog("closed output %s", name.c_str());
            delete o;
        };
    }
    // Lets every flush reach the block's sizes and record, whether it comes from writeData, a read
    // or a close.
    output->onFlushed = [this](TDeviceDataOutput* flushed) { updateBlock(flushed); };
    verboseLog("new output %s", name.c_str());
    return OutputPointer(output, std::move(deleter));
}

// Brings the block in line with its files after a flush. The search runs from the end because the
// block being written is normally among the newest; an output whose block is no longer listed
// changes nothing.
void DeviceDataBlockList::updateBlock(TDeviceDataOutput* output)
{
    int index = -1;
    for (int i = blocks_.Count() - 1; i >= 0; --i) {
        if (blocks_[i]->id == output->blockId()) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        return;
    }
    DeviceDataBlock& block = *blocks_[index];
    int64_t open = 0;
    bool inMap = false;
    for (const auto& entry : outputs_) {
        if (entry.second && entry.second->blockId() == block.id) {
            open += entry.second->diskBytes();
            inMap = inMap || entry.second.get() == output;
        }
    }
    // An output missing from the map is closing, so its total moves to closedBytes. With 700 bytes
    // open for video, 200 for another stream and 100 closed, the block has 1000. When the other
    // stream closes, closedBytes is 300 and open 700: still 1000.
    if (!inMap) {
        block.closedBytes += output->diskBytes();
    }
    block.bytes = block.closedBytes + open;
    // Other streams change only the byte count; times and frames of a block are those of its
    // video. The relaxed stores set no order, so a reader may see a new end beside an old frame
    // count.
    if (output->streamName() == kRecordingVideo) {
        block.end.store(output->lastFrameTime(), std::memory_order_relaxed);
        block.frameCount.store(output->frameCount(), std::memory_order_relaxed);
        block.lastKeyFrameTime.store(output->lastKeyFrameTime(), std::memory_order_relaxed);
    }
    // A file out of step is rewritten whole at the next new block, not at every flush.
    if (block.directoryIndex < directories_.size() && !directories_[block.directoryIndex]->outOfStep) {
        writeRecord(index, false);
    }
}

// Null for an unknown stream and for an empty slot alike. Unlike getOutput it adds nothing to the
// map.
TDeviceDataOutput* DeviceDataBlockList::findOutput(const std::string& stream) const
{
    const auto it = outputs_.find(stream);
    return it != outputs_.end() ? it->second.get() : nullptr;
}

// 0.0 means that the stream has no open output.
double DeviceDataBlockList::lastWrittenTime(const std::string& stream) const
{
    const TDeviceDataOutput* output = findOutput(stream);
    return output ? output->lastFrameTime() : 0.0;
}

bool DeviceDataBlockList::hasUnflushedData(int blockIndex, const kova::TDateTime& time, const std::string& stream) const
{
    if (blockIndex < 0 || blockIndex >= blocks_.Count()) {
        return false;
    }
    const TDeviceDataOutput* output = findOutput(stream);
    // In an older block only late frames can be waiting, so video and outputs already on the
    // current block are ruled out.
    if (blockIndex != blocks_.Count() - 1) {
        if (stream == kRecordingVideo || !output || output->blockId() == currentBlockId_) {
            return false;
        }
    }
    return output && output->lastFrameTime() >= time.value();
}

// Disk bytes of the newest block plus what its outputs still buffer. Outputs left on an older
// block are skipped, since their bytes will not land in this one.
int64_t DeviceDataBlockList::currentBytes() const
{
    if (blocks_.empty()) {
        return 0;
    }
    int64_t bytes = blocks_.back()->bytes;
    for (const auto& entry : outputs_) {
        if (entry.second && entry.second->blockId() == currentBlockId_) {
            bytes += entry.second->pendingBytes();
        }
    }
    return bytes;
}

// A stream with no open output has nothing to flush and gives code 0. After a failed flush the
// output is gone, so pointers from findOutput must not be kept across this call.
StorageResult DeviceDataBlockList::flushForRead(const std::string& stream)
{
    TDeviceDataOutput* output = findOutput(stream);
    if (!output) {
        return {0, 0, 0};
    }
    const StorageResult result = output->flush(true);
    if (result.code == -1) {
        endBlockOf(output->blockId());
    }
    return result;
}

void DeviceDataBlockList::closeOutputs()
{
    // Out of the map first: each close refreshes its block's record, which walks the map.
    std::unordered_map<std::string, OutputPointer> closing;
    closing.swap(outputs_);
    auto video = closing.find(kRecordingVideo);
    // With outputs_ empty, updateBlock counts closed bytes only. For 700 bytes of video and 200 of
    // another stream the block shows 700 after the first close and 900 after the second, so its
    // size is complete only at the end.
    if (video != closing.end()) {
        video->second.reset();
    }
    for (auto& entry : closing) {
        entry.second.reset();
    }
    // With id 0 writeData returns -4 until addNewBlock has succeeded.
    currentBlockId_ = 0;
    currentBlockStart_ = 0.0;
}

// Closes like closeOutputs but reports failures: the first -1 from an output is kept, and code 2
// is returned when nothing failed, even if no output was open.
StorageResult DeviceDataBlockList::finishOutputs()
{
    // Out of the map first, as in closeOutputs.
    std::unordered_map<std::string, OutputPointer> closing;
    closing.swap(outputs_);
    StorageResult first{2, 0, 0};
    const auto finish = [&first](OutputPointer& output) {
        if (!output) {
            return;
        }
        // -2: the files were never opened, and the write that tried it has reported that already.
        const StorageResult result = output->finish();
        if (result.code == -1 && first.code != -1) {
            first = result;
        }
        output.reset();
    };
    auto video = closing.find(kRecordingVideo);
    if (video != closing.end()) {
        finish(video->second);
    }
    for (auto& entry : closing) {
        finish(entry.second);
    }
    currentBlockId_ = 0;
    currentBlockStart_ = 0.0;
    // A record that could not be updated after a flush left its directory's "blocks.index" behind its files.
    bool outOfStep = false;
    for (const auto& directory : directories_) {
        outOfStep = outOfStep || directory->outOfStep;
    }
    // saveIndexFiles stands before the test of first.code, so the index is rewritten even when an
    // output has already failed; that earlier error is then the one returned.
    if (outOfStep && !saveIndexFiles() && first.code != -1) {
        log("%s: the block index could not be written", "finishOutputs");
        first = {-1, 0, 0};
    }
    return first;
}

// Empties the list and deletes the files. False means read-only or that some files could not be
// deleted; the blocks leave the list in either of the last two cases.
bool DeviceDataBlockList::discardRecording()
{
    if (readOnly_) {
        return false;
    }
    closeOutputs();
    // The index first: from then on no listed block lacks its files, whatever happens below.
    deleteIndexFiles();
    bool all = true;
    while (blocks_.Count() > 0) {
        std::unique_ptr<DeviceDataBlock> block(takeBlock(blocks_.Count() - 1));
        // deleteFiles stands on the left of && so that it still runs for the remaining blocks
        // after one has failed.
        all = deleteFiles(block->path) && all;
    }
    return all;
}

bool DeviceDataBlockList::hasOpenOutput(uint64_t blockId) const
{
    for (const auto& entry : outputs_) {
        if (entry.second && entry.second->blockId() == blockId) {
            return true;
        }
    }
    return false;
}

// The outputs are collected first and closed after the loop, because each close runs updateBlock,
// which walks the same map this loop erases from.
void DeviceDataBlockList::closeOutputsOf(uint64_t blockId)
{
    std::vector<OutputPointer> closing;
    for (auto it = outputs_.begin(); it != outputs_.end();) {
        if (it->second && it->second->blockId() == blockId) {
            closing.push_back(std::move(it->second));
            it = outputs_.erase(it);
        } else {
            ++it;
        }
    }
    closing.clear();
}

void DeviceDataBlockList::endBlockOf(uint64_t blockId)
{
    if (blockId == currentBlockId_) {
        // This closes every stream, including one still writing late frames to an older block.
        endCurrentBlock();
    } else {
        // Late frames of an older block: only that block's outputs end.
        closeOutputsOf(blockId);
    }
}

void DeviceDataBlockList::endCurrentBlock()
{
    // Kept because closeOutputs sets currentBlockId_ to 0. The closing comes before the empty
    // check so that frames flushed by it are counted.
    const uint64_t id = currentBlockId_;
    const DeviceDataBlock* current = block(findBlockIndexById(id));
    log("%s %s ended after a failed write", "writeData", current ? current->path.c_str() : "");
    closeOutputs();
    dropBlockIfEmpty(id);
}

void DeviceDataBlockList::dropBlockIfEmpty(uint64_t id)
{
    const int index = findBlockIndexById(id);
    if (index < 0 || readOnly_) {
        return;
    }
    DeviceDataBlock* block = blocks_[index];
    if (block->frameCount.load(std::memory_order_relaxed) > 0) {
        return;
    }
    DeviceDataIndexFile video;
    // A frame count of 0 in memory is not enough to delete: the index file on disk must hold no
    // frames either.
    if (video.open(block->path + ".Video.index") > 0) {
        return;
    }
    video.close();
    // No picture of it reached the disk: the block goes, so that every listed block can be played.
    closeOutputsOf(id);
    takeBlock(index);
    saveIndexFiles();
    deleteFiles(block->path);
    verboseLog("%s %s removed, it holds no video", "dropBlockIfEmpty", block->path.c_str());
    delete block;
}

}  // namespace vms_common::kova_storage
