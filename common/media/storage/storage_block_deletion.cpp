// Video-tag and export locks, pre-event (temporary) blocks and the deletion of blocks with their files.
#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/files/file_search.h"
#include "common/media/storage/storage_block_list.h"
#include "common/media/storage/storage_export.h"
#include "common/media/tags/video_tag.h"

#include <exception>

namespace vms_common::kova_storage {

namespace {

constexpr double kDeletionSecondsPerDay = 86400.0;

}  // namespace

// ---- Locks -----------------------------------------------------------------------------------------------------

void DeviceDataBlockList::lockBlock(DeviceDataBlock& block)
{
    verboseLog("locking block %llu (%s)", static_cast<unsigned long long>(block.id), block.path.c_str());
    block.lock();
    // A lock turns a pre-event block into a lasting one: unlocking does not make it temporary
    // again, so pruning no longer deletes it.
    if (block.temporary) {
        block.temporary = false;
        verboseLog("marking block %llu %s as permanent", static_cast<unsigned long long>(block.id), block.path.c_str());
    }
}

void DeviceDataBlockList::unlockBlock(DeviceDataBlock& block)
{
    verboseLog("unlocking block %llu %s", static_cast<unsigned long long>(block.id), block.path.c_str());
    block.unlock();
}

void DeviceDataBlockList::videoLockRange(const VideoTag& tag)
{
    forEachBlockInRange(tag.startTime, tag.endTime, [this](DeviceDataBlock* block) { lockBlock(*block); });
}

void DeviceDataBlockList::videoUnlockRange(const VideoTag& tag)
{
    forEachBlockInRange(tag.startTime, tag.endTime, [this](DeviceDataBlock* block) { unlockBlock(*block); });
}

// Walks from the second newest block to older ones and locks those that start or end at or after
// the tag's start. The first that lies wholly before it ends the walk, which relies on blocks_
// being in time order. With blocks 10:00-10:05, 10:05-10:10 and 10:10 onward and a start of 10:07,
// only the middle one is locked here.
void DeviceDataBlockList::addActiveVideoTag(uint64_t tagId, const kova::TDateTime& start)
{
    // The newest block is the one being recorded: it gets its lock with its next video frame.
    for (int i = blocks_.Count() - 2; i >= 0; --i) {
        DeviceDataBlock& block = *blocks_[i];
        if (block.start >= start.value() || block.getEnd() >= start.value()) {
            lockBlock(block);
        } else {
            break;
        }
    }
    activeVideoTags_.insert(tagId);
    pendingVideoTags_.insert(tagId);
    verboseLog("adding active videotag %llu", static_cast<unsigned long long>(tagId));
}

void DeviceDataBlockList::removeActiveVideoTag(uint64_t tagId)
{
    if (activeVideoTags_.erase(tagId) > 0) {
        verboseLog("removed active videotag %llu", static_cast<unsigned long long>(tagId));
    }
    pendingVideoTags_.erase(tagId);
}

// Each block in the range gets one more export lock, which keeps it from deletion until
// unlockExportBlock is called for its id. An empty range returns an object without block ids, not
// null.
std::unique_ptr<TDeviceDataExport> DeviceDataBlockList::lockBlocksForExport(const kova::TDateTime& from,
                                                                            const kova::TDateTime& to)
{
    auto exported = std::make_unique<TDeviceDataExport>();
    forEachBlockInRange(from, to, [this, &exported](DeviceDataBlock* block) {
        verboseLog("temporarily locking block %llu %s for export", static_cast<unsigned long long>(block->id),
                   block->path.c_str());
        ++block->exportLocks;
        exported->blockIds.push_back(block->id);
    });
    if (!exported->blockIds.empty()) {
        exported->setCurrentBlock(exported->blockIds.front());
    }
    return exported;
}

void DeviceDataBlockList::unlockExportBlock(uint64_t blockId)
{
    DeviceDataBlock* found = block(findBlockIndexById(blockId));
    if (!found) {
        return;
    }
    verboseLog("unlocking temporarily locked block %llu %s for export", static_cast<unsigned long long>(found->id),
               found->path.c_str());
    // Extra calls must not take the count below zero, where the next export lock would no longer
    // raise it above zero and protect the block.
    if (found->exportLocks > 0) {
        --found->exportLocks;
    }
}

// ---- Pre-event blocks ------------------------------------------------------------------------------------------

void DeviceDataBlockList::setPreEventTime(int32_t seconds, WriteLock& lock)
{
    // Turning the pre-event time off deletes temporary blocks behind the newest one. The walk goes
    // from new to old, steps over locked blocks and ends at the first block that is neither
    // temporary nor locked. A change to another non-zero length only stores the number.
    if (seconds != preEventSeconds_ && seconds == 0) {
        int i = blocks_.Count() - 2;
        while (i >= 0) {
            DeviceDataBlock& candidate = *blocks_[i];
            if (candidate.temporary) {
                const int32_t frames = candidate.getFrameCount();
                // The walk goes on from the older neighbour's id whether or not the deletion
                // succeeds, so a refused block is not tried again; 0 means there is no older one.
                const uint64_t previousId = i > 0 ? blocks_[i - 1]->id : 0;
                if (deleteBlock(i, lock) && deletedFramesCallback) {
                    deletedFramesCallback(frames);
                }
                // The lock was given up while the files went: find the place again.
                i = previousId != 0 ? findBlockIndexById(previousId) : -1;
                continue;
            }
            if (candidate.locks > 0 || candidate.exportLocks > 0) {
                --i;
                continue;
            }
            break;
        }
    }
    preEventSeconds_ = seconds;
}

void DeviceDataBlockList::pruneTemporaryBlocks(const kova::TDateTime& time, bool permanent, WriteLock& lock)
{
    if (preEventSeconds_ > 0) {
        // Date-times count days: with preEventSeconds_ 10 the limit lies 10 / 86400, about
        // 0.000116 days, before the given time. A block that ended earlier is deleted, one that
        // ended exactly there stays.
        const double limit = time.value() - preEventSeconds_ / kDeletionSecondsPerDay;
        int i = blocks_.Count() - 2;
        while (i >= 0) {
            DeviceDataBlock& candidate = *blocks_[i];
            if (candidate.temporary) {
                const double end = candidate.getEnd();
                // An end of 0.0 would lie below the limit and count as expired, so such a block is
                // skipped.
                if (end == 0.0) {
                    --i;
                    continue;
                }
                if (end < limit) {
                    const int32_t frames = candidate.getFrameCount();
                    const uint64_t previousId = i > 0 ? blocks_[i - 1]->id : 0;
                    if (deleteBlock(i, lock) && deletedFramesCallback) {
                        deletedFramesCallback(frames);
                    }
                    i = previousId != 0 ? findBlockIndexById(previousId) : -1;
                    continue;
                }
                if (permanent) {
                    candidate.temporary = false;
                    verboseLog("marking block %s as permanent", candidate.path.c_str());
                }
                --i;
                continue;
            }
            if (candidate.locks > 0 || candidate.exportLocks > 0) {
                --i;
                continue;
            }
            break;
        }
    }
    // The walk above leaves out the newest block, so it is marked here, also when no pre-event
    // time is set. The list is looked at afresh because the lock may have been released meanwhile.
    if (permanent && !blocks_.empty() && blocks_.back()->temporary) {
        verboseLog("marking block %s as permanent", blocks_.back()->path.c_str());
        blocks_.back()->temporary = false;
    }
}

// ---- Deletion ----------------------------------------------------------------------------------------------------

bool DeviceDataBlockList::deleteFiles(const std::string& blockPath)
{
    if (readOnly_) {
        return false;
    }
    verboseLog("deleting block %s", blockPath.c_str());
    const std::string folder = kova::ExtractFileDir(blockPath);
    kova::TSearchRec rec;
    try {
        int left = 0;
        // The dot in the pattern keeps blocks with longer names apart: the path "/v/d/7" matches
        // "/v/d/7.a" but not "/v/d/70.a". Finding no file at all counts as success.
        for (int rc = kova::FindFirst(blockPath + ".*", kova::faAnyFile, rec); rc == 0; rc = kova::FindNext(rec)) {
            if (rec.attributes & kova::faDirectory) {
                continue;
            }
            const std::string file = folder + "/" + rec.name;
            if (!kova::DeleteFile(file) && kova::FileExists(file)) {
                ++left;
            }
        }
        kova::FindClose(rec);
        // The day folder goes with its last block; a storage directory itself stays.
        bool storageFolder = false;
        for (const auto& directory : directories_) {
            storageFolder = storageFolder || kova::ExcludeTrailingPathDelimiter(directory->path) == folder;
        }
        if (!storageFolder && kova::DirectoryExists(folder) && kova::DirectoryEmpty(folder)) {
            kova::RemoveDir(folder);
        }
        return left == 0;
    } catch (const std::exception& e) {
        log("%s failed for %s: %s", "deleteFiles", blockPath.c_str(), e.what());
    } catch (...) {
        log("%s failed for %s", "deleteFiles", blockPath.c_str());
    }
    kova::FindClose(rec);
    return false;
}

// Takes the block out of the list, saves the indexes, deletes the files and only then frees the
// object. The caller must hold the write lock; it may be given up during the file work and is held
// again on return, so positions and pointers into blocks_ taken before the call may no longer be
// right.
bool DeviceDataBlockList::deleteBlock(int index, WriteLock& lock)
{
    if (readOnly_ || index < 0 || index >= blocks_.Count()) {
        return false;
    }
    DeviceDataBlock* candidate = blocks_[index];
    if (candidate->locks > 0 || candidate->exportLocks > 0) {
        verboseLog("cannot delete block %llu %s, is locked", static_cast<unsigned long long>(candidate->id),
                   candidate->path.c_str());
        return false;
    }
    if (candidate->id == currentBlockId_) {
        verboseLog("deleting current output block not allowed");
        return false;
    }
    // Ids instead of pointers, since a neighbour may be deleted while the lock is released; both
    // stay 0 when the block is at either end of the list.
    uint64_t previousId = 0;
    uint64_t nextId = 0;
    if (index > 0 && index + 1 < blocks_.Count()) {
        previousId = blocks_[index - 1]->id;
        nextId = blocks_[index + 1]->id;
    }
    // Late frames of another stream may still be written into it.
    closeOutputsOf(candidate->id);
    takeBlock(index);
    // Its files go only once no index on disk lists it any more.
    if (!saveIndexFiles()) {
        putBackBlock(candidate);
        saveIndexFiles();
        return false;
    }
    // Slow file work runs without the lock. The block is out of the list by now, so other threads
    // cannot find it there, and this call alone must free it or put it back.
    lock.unlock();
    const bool deleted = deleteFiles(candidate->path);
    lock.lock();
    if (deleted) {
        delete candidate;
        linkBlocksById(previousId, nextId);
        return true;
    }
    // Some files may remain, so the block returns to the list and the index and can be tried again
    // later.
    putBackBlock(candidate);
    saveIndexFiles();
    return false;
}

bool DeviceDataBlockList::deleteBlockByInfo(DeviceDataBlockInfo& info, WriteLock& lock)
{
    if (info.id == currentBlockId_) {
        verboseLog("deleting current output block not allowed");
        return false;
    }
    const int index = findBlockIndexById(info.id);
    if (index < 0) {
        return false;
    }
    info.requestFlags = 1;
    // Filled while the block still exists, as a successful deletion frees it; the caller gets this
    // information even when the deletion is then refused.
    getBlockInfo(*blocks_[index], info);
    return deleteBlock(index, lock);
}

// Takes the first block from the front that nothing holds, so a locked oldest block is passed over
// rather than ending the search. start and end are set before the files go, so they describe a
// deleted block only when the result is true.
bool DeviceDataBlockList::deleteOldestBlock(kova::TDateTime& start, kova::TDateTime& end, WriteLock& lock)
{
    if (readOnly_) {
        return false;
    }
    int index = -1;
    for (int i = 0; i < blocks_.Count(); ++i) {
        const DeviceDataBlock* candidate = blocks_[i];
        // Never the block being recorded, nor one that another stream still writes into.
        if (candidate->locks == 0 && candidate->exportLocks == 0 && candidate->id != currentBlockId_ &&
            !hasOpenOutput(candidate->id)) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        return false;
    }
    DeviceDataBlock* oldest = takeBlock(index);
    if (!saveIndexFiles()) {
        putBackBlock(oldest);
        saveIndexFiles();
        return false;
    }
    start = oldest->start;
    end = oldest->getEnd();
    lock.unlock();
    const bool deleted = deleteFiles(oldest->path);
    lock.lock();
    if (deleted) {
        delete oldest;
        return true;
    }
    putBackBlock(oldest);
    saveIndexFiles();
    return false;
}

}  // namespace vms_common::kova_storage
