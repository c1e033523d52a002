// Which blocks may go and how they go: video-tag and export locks, pre-event (temporary) blocks, the
// oldest block, and the block being recorded, which never goes.
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/storage_block_list.h"
#include "common/media/storage/storage_block_reader.h"
#include "common/media/storage/storage_export.h"
#include "common/media/storage/storage_output.h"
#include "common/media/tags/video_tag.h"
#include "tests/common/test_support.h"
#include "tests/media_storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vms_common::kova_storage;
using namespace vexor::test::storage;

namespace {

// The tests set bit 32 for a frame recorded in pre-event mode and bit 0 for a key frame. block()
// clears bit 0 for its second frame, and the ageing test passes bit 32 alone.
constexpr uint64_t kPreEventKey = (uint64_t{1} << 32) | 1;

// Each test fills a fresh list through block() and then works on it by index. Index 0 is the
// oldest block, so a deletion moves every later block down by one. block() and deleteAt() take the
// list's write lock themselves, which is why a test holding its own locker gives it up, by
// unlock() or by closing a scope, before calling either.
class DeletionFixture : public ::testing::Test {
protected:
    DeletionFixture()
    {
        std::filesystem::create_directories(root_);
        list_.addDirectory(root_);
        list_.setVideoBufferMegabytes(0);
    }
    // A block from `start` with a key frame there and one frame a second later; the block stays current.
    void block(double start, bool temporary = false, double length = kSecond)
    {
        kova::TRelockableWriteLocker locker(list_.lock());
        ASSERT_EQ(list_.addNewBlock(start, temporary).code, 0);
        const std::string key = frameImage(5, 0x0008, start, "key");
        const std::string delta = frameImage(5, 0, start + length, "delta");
        const uint64_t mode = temporary ? kPreEventKey : kKey;
        // With the default length a block holds two frames and spans start to start + 1 s. The
        // tests count on both numbers when they check reported ends, ages and frame counts.
        list_.writeData(start, "Video", 2, key.data(), static_cast<int32_t>(key.size()), mode, locker);
        list_.writeData(start + length, "Video", 2, delta.data(), static_cast<int32_t>(delta.size()), mode & ~1ull,
                        locker);
    }
    bool deleteAt(int index)
    {
        kova::TRelockableWriteLocker locker(list_.lock());
        return list_.deleteBlock(index, locker);
    }
    std::vector<double> starts() const
    {
        std::vector<double> found;
        for (int i = 0; i < list_.blockCount(); ++i) {
            found.push_back(list_.block(i)->start);
        }
        return found;
    }

    vexor::test::TempDir dir_;
    // Built from dir_, so dir_ must stay declared above it. The closing slash matters because the
    // tests append names such as blocks.index directly.
    std::string root_ = dir_.path() + "/store/";
    DeviceDataBlockList list_;
    // Noon keeps offsets of some seconds on 2023-01-15, while minus 86400 s falls on 2023-01-14.
    const double t0_ = dayCount(2023, 1, 15, 12, 0, 0, 0);
};

}  // namespace

TEST_F(DeletionFixture, ALockedBlockKeepsItsFiles)
{
    block(t0_);
    block(t0_ + 10 * kSecond);
    block(t0_ + 20 * kSecond);
    // The two lock counters are raised one at a time, to show that either alone stops the
    // deletion.
    list_.block(1)->exportLocks = 1;
    // Copied now, because after the deletion block(1) is the block that started at 20 s.
    const std::string path = list_.block(1)->path;
    EXPECT_FALSE(deleteAt(1));
    EXPECT_TRUE(exists(path + ".Video.data"));
    list_.block(1)->exportLocks = 0;
    list_.block(1)->locks = 1;
    EXPECT_FALSE(deleteAt(1));
    list_.block(1)->locks = 0;
    EXPECT_TRUE(deleteAt(1));
    EXPECT_FALSE(exists(path + ".Video.data"));
    EXPECT_EQ(starts(), (std::vector<double>{t0_, t0_ + 20 * kSecond}));
    // The list takes 4 bytes plus 60 per block, so two remaining blocks give 4 + 2 * 60 = 124.
    EXPECT_EQ(readBytes(root_ + "blocks.index").size(), 4u + 2 * 60) << "no longer listed";
}

TEST_F(DeletionFixture, DeletingTheLastBlockOfADayRemovesItsFolder)
{
    block(t0_ - 86400 * kSecond);
    block(t0_);
    block(t0_ + 10 * kSecond);
    ASSERT_TRUE(std::filesystem::exists(root_ + "2023-01-14"));
    EXPECT_TRUE(deleteAt(0));
    EXPECT_FALSE(std::filesystem::exists(root_ + "2023-01-14"));
    // Index 0 is now the block at t0_; the one at 10 s shares its folder.
    EXPECT_TRUE(deleteAt(0));
    EXPECT_TRUE(std::filesystem::exists(root_ + "2023-01-15")) << "the current block still lies there";
}

TEST_F(DeletionFixture, TheNeighboursOfADeletedBlockAreLinked)
{
    block(t0_);
    block(t0_ + 10 * kSecond);
    block(t0_ + 20 * kSecond);
    block(t0_ + 30 * kSecond);
    EXPECT_TRUE(deleteAt(1));
    // The stream header of the next block's first frame now carries the last key frame of the block before.
    DeviceDataBlockReader reader;
    reader.setStreamName("Video");
    reader.setBlock(list_.block(1)->path);
    DeviceDataFrameInfo info;
    vms_common::graphics::TVideoDataStream frame;
    ASSERT_EQ(reader.GetDataForDateTime(t0_ + 20 * kSecond, info, &frame, true), 0);
    // The frame asked for lies at 20 s, yet timestamp() gives the time it links back to. That has
    // to be the first block's key frame at t0_, not its delta frame at 1 s and not the deleted key
    // frame at 10 s.
    EXPECT_EQ(frame.timestamp(), t0_);
}

TEST_F(DeletionFixture, TheBlockBeingRecordedIsNeverDeleted)
{
    block(t0_);
    {
        kova::TRelockableWriteLocker locker(list_.lock());
        kova::TDateTime start;
        kova::TDateTime end;
        // With a single block the oldest is also the current one, so deletion by age, by info and
        // by index must each refuse it.
        EXPECT_FALSE(list_.deleteOldestBlock(start, end, locker));
        DeviceDataBlockInfo info;
        info.id = list_.currentBlockId();
        EXPECT_FALSE(list_.deleteBlockByInfo(info, locker));
        EXPECT_FALSE(list_.deleteBlock(0, locker));
    }
    EXPECT_EQ(list_.blockCount(), 1);
    {
        kova::TRelockableWriteLocker locker(list_.lock());
        list_.writeData(t0_ + 0.5 * kSecond, "Audio", 2, "a", 1, kDelta, locker);
    }
    block(t0_ + 10 * kSecond);
    // A late audio frame keeps the older block open: it is not the oldest that may go either.
    {
        kova::TRelockableWriteLocker locker(list_.lock());
        list_.writeData(t0_ + 5 * kSecond, "Audio", 2, "a", 1, kDelta, locker);
        EXPECT_EQ(list_.findOutput("Audio")->blockId(), list_.block(0)->id);
        kova::TDateTime start;
        kova::TDateTime end;
        EXPECT_FALSE(list_.deleteOldestBlock(start, end, locker));
        // The open Audio output was what held the block, so the same call succeeds once it is
        // closed. The reported end is 1 s, the last video frame, although an audio frame was
        // written at 5 s.
        list_.closeOutputs();
        EXPECT_TRUE(list_.deleteOldestBlock(start, end, locker));
        EXPECT_EQ(start.value(), t0_);
        EXPECT_EQ(end.value(), t0_ + kSecond);
    }
    EXPECT_EQ(starts(), (std::vector<double>{t0_ + 10 * kSecond}));
}

TEST_F(DeletionFixture, DeletingByInfoReportsTheDeletedRange)
{
    block(t0_);
    block(t0_ + 10 * kSecond);
    kova::TRelockableWriteLocker locker(list_.lock());
    DeviceDataBlockInfo info;
    // Only the id is filled in; a successful deletion writes the range and frame count of the
    // removed block back into info. An id that is not in the list, like 999 below, returns false.
    info.id = list_.block(0)->id;
    EXPECT_TRUE(list_.deleteBlockByInfo(info, locker));
    EXPECT_EQ(info.start, t0_);
    EXPECT_EQ(info.end, t0_ + kSecond);
    EXPECT_EQ(info.frameCount, 2);
    info.id = 999;
    EXPECT_FALSE(list_.deleteBlockByInfo(info, locker));
}

TEST_F(DeletionFixture, AnActiveTagLocksTheBlocksItReachesAndTheNewestAtItsNextFrame)
{
    for (int i = 0; i < 4; ++i) {
        block(t0_ + i * 10 * kSecond);
    }
    {
        kova::TWriteLocker locker(list_.lock());
        // An active tag has a start but no end yet. Starting at 10.5 s, it misses the block of 0
        // to 1 s and reaches those at 10 and 20 s. The newest block gets its lock later, from the
        // writeData at 32 s.
        list_.addActiveVideoTag(7, t0_ + 10.5 * kSecond);
    }
    EXPECT_EQ(list_.block(0)->locks, 0);
    EXPECT_EQ(list_.block(1)->locks, 1) << "the tag starts inside the third-newest block";
    EXPECT_EQ(list_.block(2)->locks, 1);
    EXPECT_EQ(list_.block(3)->locks, 0);
    kova::TRelockableWriteLocker locker(list_.lock());
    list_.writeData(t0_ + 32 * kSecond, "Video", 2, "v", 1, kDelta, locker);
    EXPECT_EQ(list_.block(3)->locks, 1);
}

TEST_F(DeletionFixture, ATagRemovedBeforeTheNextFrameOwesNoLock)
{
    block(t0_);
    {
        kova::TWriteLocker locker(list_.lock());
        list_.addActiveVideoTag(7, t0_ + 5 * kSecond);
        // The newest block's lock is still due at this point and has to be dropped with the tag.
        // Otherwise the frame at 6 s would raise the count with no tag left to lower it.
        list_.removeActiveVideoTag(7);
    }
    kova::TRelockableWriteLocker locker(list_.lock());
    list_.writeData(t0_ + 6 * kSecond, "Video", 2, "v", 1, kDelta, locker);
    EXPECT_EQ(list_.block(0)->locks, 0);
    EXPECT_TRUE(list_.activeVideoTags().empty());
}

TEST_F(DeletionFixture, TagRangesLockAndUnlockAndTheLastUnlockRemovesTheLockInfo)
{
    block(t0_);
    block(t0_ + 10 * kSecond);
    block(t0_ + 20 * kSecond);
    vms_common::kova_storage::VideoTag tag;
    tag.setStartTime(t0_ + 0.5 * kSecond);
    tag.setEndTime(t0_ + 12 * kSecond);
    writeBytes(list_.block(0)->path + ".lockinfo", "x");
    kova::TWriteLocker locker(list_.lock());
    list_.videoLockRange(tag);
    EXPECT_EQ(list_.block(0)->locks, 1);
    EXPECT_EQ(list_.block(1)->locks, 1);
    EXPECT_EQ(list_.block(2)->locks, 0);
    list_.videoUnlockRange(tag);
    // One unlock more than there were locks. The count has to stop at 0: from -1, the next lock
    // would only bring it back to 0 and leave the block free to be deleted.
    list_.videoUnlockRange(tag);
    EXPECT_EQ(list_.block(0)->locks, 0);
    EXPECT_FALSE(exists(list_.block(0)->path + ".lockinfo"));
}

TEST_F(DeletionFixture, ExportsHoldTheirBlocksUntilReleased)
{
    block(t0_);
    block(t0_ + 10 * kSecond);
    block(t0_ + 20 * kSecond);
    std::vector<unsigned long long> released;
    {
        std::unique_ptr<TDeviceDataExport> exported;
        {
            kova::TWriteLocker locker(list_.lock());
            // The range of 0 to 15 s meets the blocks at 0 and 10 s but not the one at 20 s, and
            // the export starts on the earlier one.
            exported = list_.lockBlocksForExport(t0_, t0_ + 15 * kSecond);
        }
        ASSERT_EQ(exported->blockIds.size(), 2u);
        EXPECT_EQ(exported->currentBlock(), list_.block(0)->id);
        EXPECT_EQ(list_.block(0)->exportLocks, 1);
        EXPECT_FALSE(deleteAt(0));
        // Runs once for each block the export lets go, also when the export is destroyed, so
        // released has to outlive it. The doubled unlock checks that the count holds at 0.
        exported->releaseCallback = [&](unsigned long long id) {
            released.push_back(id);
            list_.unlockExportBlock(id);
            list_.unlockExportBlock(id);
        };
        // Moving on releases the block left behind; the end of the scope releases the other, which
        // makes two ids in all.
        exported->moveToBlock(list_.block(1)->id);
        EXPECT_EQ(list_.block(0)->exportLocks, 0) << "never below 0";
        EXPECT_EQ(exported->blockIds.size(), 1u);
    }
    EXPECT_EQ(released.size(), 2u);
    EXPECT_EQ(list_.block(1)->exportLocks, 0);
}

// Pre-event recording keeps the last seconds of temporary blocks; a frame in normal recording makes the
// ones still inside that window ordinary blocks.
TEST_F(DeletionFixture, PreEventBlocksAgeOutUnlessRecordingTurnsPermanent)
{
    kova::TRelockableWriteLocker locker(list_.lock());
    list_.setPreEventTime(10, locker);
    locker.unlock();
    int deletedFrames = 0;
    list_.deletedFramesCallback = [&deletedFrames](int frames) { deletedFrames += frames; };
    block(t0_, true);
    block(t0_ + 2 * kSecond, true);
    block(t0_ + 5 * kSecond, true);
    EXPECT_EQ(deletedFrames, 0);
    // At a frame 12 s in, the first block ended 11 s before, the second 9 s before.
    const double frame = t0_ + 12 * kSecond;
    locker.lock();
    list_.writeData(frame, "Video", 2, "v", 1, uint64_t{1} << 32, locker);
    EXPECT_EQ(starts(), (std::vector<double>{t0_ + 2 * kSecond, t0_ + 5 * kSecond}));
    EXPECT_EQ(deletedFrames, 2);
    EXPECT_TRUE(list_.block(0)->temporary);
    EXPECT_TRUE(list_.block(1)->temporary);
    // At 12.5 s the older block ended 9.5 s before, still within the 10 s, so both blocks are kept
    // and lose their temporary mark.
    list_.writeData(frame + kSecond / 2, "Video", 2, "v", 1, kDelta, locker);
    EXPECT_FALSE(list_.block(0)->temporary);
    EXPECT_FALSE(list_.block(1)->temporary);
    EXPECT_EQ(list_.blockCount(), 2);
}

TEST_F(DeletionFixture, EndingPreEventRecordingDeletesTheTemporaryBlocks)
{
    kova::TRelockableWriteLocker locker(list_.lock());
    list_.setPreEventTime(10, locker);
    locker.unlock();
    block(t0_, true);
    // This ordinary recording begins 9 s after the first block ended, so by the rule of the test
    // above it makes that block ordinary too.
    block(t0_ + 10 * kSecond, false);
    block(t0_ + 20 * kSecond, true);
    block(t0_ + 30 * kSecond, true);
    std::vector<int> reported;
    list_.deletedFramesCallback = [&reported](int frames) { reported.push_back(frames); };
    locker.lock();
    // Going back from the newest, the block being recorded stays, the one at 20 s goes with its
    // two frames, and the ordinary one at 10 s ends the walk.
    list_.setPreEventTime(0, locker);
    EXPECT_EQ(reported, (std::vector<int>{2}));
    EXPECT_EQ(starts(), (std::vector<double>{t0_, t0_ + 10 * kSecond, t0_ + 30 * kSecond}))
        << "the walk ends at the first ordinary block without locks";
    EXPECT_EQ(list_.preEventSeconds(), 0);
}

TEST_F(DeletionFixture, ABlockStartedWhileATagIsActiveIsNotTemporary)
{
    {
        kova::TWriteLocker locker(list_.lock());
        list_.addActiveVideoTag(3, t0_);
    }
    // A temporary block is asked for and its frames are in pre-event mode, but the active tag
    // takes precedence: the block starts ordinary and locked.
    block(t0_, true);
    EXPECT_FALSE(list_.block(0)->temporary);
    EXPECT_EQ(list_.block(0)->locks, 1);
}
