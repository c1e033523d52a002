// Recording into blocks: outputs per stream and block, flushes by buffer size, the record after every
// flush, tags owed to the current block, the encrypted "Blur" stream and what a failed write does.
#include "common/media/storage/storage_block_list.h"
#include "common/media/storage/storage_index_file.h"
#include "common/media/storage/storage_output.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/media_storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

using namespace vms_common::kova_storage;
using namespace vexor::test::storage;

namespace {

// Records short streams into a DeviceDataBlockList over a temporary folder and compares the
// returned codes, the block objects in memory and the bytes on disk. Frames go in through write()
// and blocks begin through newBlock(); both take the list's lock themselves, so the tests call
// them outside their own locked scopes. A block has to be current before a frame is accepted.
// Frames wait in buffers until, for example, a limit is passed or closeOutputs() runs, so a check
// on a file depends on what came before it.
class RecordingFixture : public ::testing::Test {
protected:
    RecordingFixture()
    {
        // The folder has to exist before the tests look into it: std::filesystem::is_empty() in
        // the first test throws for a missing path.
        std::filesystem::create_directories(root_);
        list_.addDirectory(root_);
    }
    StorageResult write(const std::string& stream, double t, const std::string& payload, uint64_t flags)
    {
        kova::TRelockableWriteLocker locker(list_.lock());
        return list_.writeData(t, stream, 2, payload.data(), static_cast<int32_t>(payload.size()), flags, locker);
    }
    uint64_t newBlock(double t)
    {
        // The lock ends with this function. A refused block shows up as a failed expectation, but
        // the test goes on and still gets the id.
        kova::TWriteLocker locker(list_.lock());
        const DeviceDataBlockList::NewBlockResult r = list_.addNewBlock(t, false);
        EXPECT_EQ(r.code, 0);
        return r.id;
    }
    // The record of block i as it stands in "blocks.index".
    std::string recordOnDisk(int i) const { return readBytes(root_ + "blocks.index").substr(4 + 60 * i, 60); }
    std::string recordInMemory(int i)
    {
        // The same 60 bytes that recordOnDisk() cuts out of the file, where block 1 starts at 4 +
        // 60 = 64. The string is built with an explicit length because a record may contain zero
        // bytes.
        char record[60];
        list_.block(i)->toRecord(record);
        return std::string(record, 60);
    }

    // Members are built in this order and destroyed in reverse: root_ needs dir_, and the list
    // goes before the temporary folder that holds its files.
    vexor::test::TempDir dir_;
    std::string root_ = dir_.path() + "/store/";
    DeviceDataBlockList list_;
    const double t0_ = dayCount(2023, 1, 15, 12, 0, 0, 0);
};

}  // namespace

TEST_F(RecordingFixture, NothingIsWrittenBeforeTheFirstBlock)
{
    EXPECT_EQ(write("Audio", t0_, "a", kDelta).code, -4);
    EXPECT_EQ(write("Video", t0_, "v", kKey).code, -4);
    // Not even "blocks.index" appears, since no block was added.
    EXPECT_TRUE(std::filesystem::is_empty(root_));
}

TEST_F(RecordingFixture, EachBlockHasItsOutputsAndTheOldVideoIsFinishedAtTheNewBlock)
{
    const uint64_t first = newBlock(t0_);
    EXPECT_EQ(write("Video", t0_, "key", kKey).code, 1);
    TDeviceDataOutput* output = list_.findOutput("Video");
    EXPECT_EQ(write("Video", t0_ + kSecond, "delta", kDelta).code, 1);
    EXPECT_EQ(list_.findOutput("Video"), output) << "one output per stream and block";
    const uint64_t second = newBlock(t0_ + 2 * kSecond);
    // The first block's record is final before the second block is listed.
    EXPECT_EQ(recordOnDisk(0), recordInMemory(0));
    // The end is the time of the last frame, one second in, not the start of the next block at two
    // seconds.
    EXPECT_EQ(list_.block(0)->getEnd(), t0_ + kSecond);
    EXPECT_EQ(list_.block(0)->frameCount.load(), 2);
    // One stream gives a data file and an index file, and each tiny file counts as a full 64 KiB:
    // 2 x 65536 = 131072.
    EXPECT_EQ(list_.block(0)->bytes, 2 * 65536);
    EXPECT_EQ(list_.block(0)->id, first);
    EXPECT_EQ(write("Video", t0_ + 2 * kSecond, "key2", kKey).code, 1);
    EXPECT_EQ(list_.findOutput("Video")->blockId(), second);
    EXPECT_TRUE(exists(list_.block(1)->path + ".Video.data"));
}

TEST_F(RecordingFixture, LateFramesOfOtherStreamsGoToTheBlockTheirTimeBelongsTo)
{
    newBlock(t0_);
    write("Video", t0_, "key", kKey);
    write("Audio", t0_ + 0.5 * kSecond, "a1", kDelta);
    newBlock(t0_ + 2 * kSecond);
    write("Video", t0_ + 2 * kSecond, "key", kKey);
    // Block 1 starts at 2 s, so audio of 1.5 s still belongs to block 0 although block 1 is
    // already current. The audio at 2.5 s then moves the stream's output on to block 1.
    write("Audio", t0_ + 1.5 * kSecond, "late", kDelta);
    EXPECT_EQ(list_.findOutput("Audio")->blockId(), list_.block(0)->id);
    write("Audio", t0_ + 2.5 * kSecond, "a2", kDelta);
    EXPECT_EQ(list_.findOutput("Audio")->blockId(), list_.block(1)->id);
    DeviceDataIndexFile audio;
    // open() returns the number of entries: the frames at 0.5 s and 1.5 s, the late one second.
    EXPECT_EQ(audio.open(list_.block(0)->path + ".Audio.index"), 2);
    EXPECT_EQ(audio.time(1), t0_ + 1.5 * kSecond);
}

TEST_F(RecordingFixture, APendingVideoTagLocksTheNewBlockOnceAtItsFirstVideoFrame)
{
    newBlock(t0_);
    write("Video", t0_, "key", kKey);
    {
        kova::TWriteLocker locker(list_.lock());
        list_.addActiveVideoTag(42, t0_);
    }
    write("Video", t0_ + kSecond, "v", kDelta);
    write("Video", t0_ + 2 * kSecond, "v", kDelta);
    // Read after two further video frames, so a lock taken per frame would show up here as 2.
    EXPECT_EQ(list_.block(0)->locks, 1);
    newBlock(t0_ + 3 * kSecond);
    write("Audio", t0_ + 3 * kSecond, "a", kDelta);
    EXPECT_EQ(list_.block(1)->locks, 0) << "only a video frame takes the lock";
    write("Video", t0_ + 3 * kSecond, "key", kKey);
    write("Video", t0_ + 4 * kSecond, "v", kDelta);
    EXPECT_EQ(list_.block(1)->locks, 1);
}

TEST_F(RecordingFixture, VideoIsFlushedOnlyBeyondItsBufferLimit)
{
    list_.setVideoBufferMegabytes(4);
    newBlock(t0_);
    // A frame takes 12 bytes more in the data file than its payload, so each of these fills
    // exactly 1 MiB.
    const std::string megabyte(1048576 - 12, 'm');
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(write("Video", t0_ + i * kSecond, megabyte, i == 0 ? kKey : kDelta).code, 1) << i;
    }
    // The first four frames reach 4 x 1048576 = 4194304 bytes, which is the limit itself and still
    // only buffers (code 1). Going past it flushes (code 2).
    EXPECT_EQ(write("Video", t0_ + 4 * kSecond, "x", kDelta).code, 2) << "4194304 bytes plus one";
    EXPECT_EQ(recordOnDisk(0), recordInMemory(0)) << "the record follows every flush";
    EXPECT_EQ(list_.block(0)->frameCount.load(), 5);
}

TEST_F(RecordingFixture, AnEncryptedBlurStreamIsWrittenWhenItsBlockEnds)
{
    ScopedKeyFile keys(dir_.path());
    list_.setEncryptBlur(true);
    list_.setOtherBufferKilobytes(1);
    newBlock(t0_);
    write("Video", t0_, "key", kKey);
    const std::string blur(3000, 'b');
    // 3000 bytes exceed the limit of 1 KB, which would flush another stream. This one stays in
    // memory, so its data file holds nothing but the header.
    EXPECT_EQ(write("Blur", t0_, blur, kDelta).code, 3) << "past its limit, still not written";
    EXPECT_EQ(readBytes(list_.block(0)->path + ".Blur.data"), kovaHeader(2));
    const int64_t before = list_.block(0)->bytes;
    {
        kova::TWriteLocker locker(list_.lock());
        list_.closeOutputs();
    }
    EXPECT_GT(readBytes(list_.block(0)->path + ".Blur.data").size(), 3000u);
    EXPECT_GT(list_.block(0)->bytes, before);
    // Video and Blur have a data and an index file each, and all four round up to 64 KiB.
    EXPECT_EQ(list_.block(0)->bytes, 4 * 65536);
}

TEST_F(RecordingFixture, WithoutSiteKeysTheBlurStreamIsNotRecordedAndThatIsLoggedOnce)
{
    ScopedKeyFile keys(dir_.path(), false);
    vexor::test::ScopedLogCapture log;
    list_.setEncryptBlur(true);
    newBlock(t0_);
    write("Video", t0_, "key", kKey);
    // The refusal concerns this stream alone: the block stays current, and the second frame gets
    // the same code again instead of -4.
    EXPECT_EQ(write("Blur", t0_, "b", kDelta).code, -3);
    EXPECT_EQ(write("Blur", t0_ + kSecond, "b", kDelta).code, -3);
    EXPECT_FALSE(exists(list_.block(0)->path + ".Blur.data"));
    int lines = 0;
    for (const auto& line : log->lines()) {
        lines += line.text.find("no site key") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
}

// A failed write ends the block: its files stay at their good part, and recording goes on in a new block
// at the next key frame.
TEST_F(RecordingFixture, AFailedFlushEndsTheBlock)
{
    // With a limit of 0 a single frame is already beyond it, so each successful write returns 2
    // and is on disk at once.
    list_.setVideoBufferMegabytes(0);
    newBlock(t0_);
    const std::string frame(2000, 'f');
    ASSERT_EQ(write("Video", t0_, frame, kKey).code, 2);
    const std::string good = readBytes(list_.block(0)->path + ".Video.data");
    StorageResult failed;
    {
        // The first frame took 2012 bytes plus the file header. A second one would pass 4000, so
        // the write breaks off part of the way at 3000.
        ScopedFileSizeLimit limit(3000);
        failed = write("Video", t0_ + kSecond, frame, kDelta);
    }
    EXPECT_EQ(failed.code, -1);
    EXPECT_EQ(failed.dataFileError, EFBIG);
    // Id 0 means that no block is current, which is why the next frame below gets -4 until
    // newBlock() is called.
    EXPECT_EQ(list_.currentBlockId(), 0u);
    // Bytes of the second frame that still fitted under the limit must be cut off again; the frame
    // is not counted either.
    EXPECT_EQ(readBytes(list_.block(0)->path + ".Video.data"), good);
    EXPECT_EQ(recordOnDisk(0), recordInMemory(0));
    EXPECT_EQ(list_.block(0)->frameCount.load(), 1);
    EXPECT_EQ(write("Video", t0_ + 2 * kSecond, frame, kDelta).code, -4);
    newBlock(t0_ + 3 * kSecond);
    EXPECT_EQ(write("Video", t0_ + 3 * kSecond, frame, kKey).code, 2);
    EXPECT_EQ(list_.blockCount(), 2);
}

TEST_F(RecordingFixture, ABlockWhoseFirstWriteFailsIsNotKept)
{
    list_.setVideoBufferMegabytes(0);
    newBlock(t0_);
    ASSERT_EQ(write("Video", t0_, "key", kKey).code, 2);
    newBlock(t0_ + kSecond);
    // Copied now, because the block leaves the list when its first write fails.
    const std::string path = list_.block(1)->path;
    {
        ScopedFileSizeLimit limit(100);
        EXPECT_EQ(write("Video", t0_ + kSecond, std::string(500, 'k'), kKey).code, -1);
    }
    EXPECT_EQ(list_.blockCount(), 1);
    EXPECT_FALSE(exists(path + ".Video.data"));
    // Back from 4 + 2 x 60 = 124 bytes to 4 + 60 = 64, the record of the first block.
    EXPECT_EQ(readBytes(root_ + "blocks.index").size(), 64u) << "no longer listed";
}

TEST_F(RecordingFixture, ANewBlockIsUsedOnlyOnceItsRecordIsOnDisk)
{
    newBlock(t0_);
    write("Video", t0_, "key", kKey);
    const std::string before = readBytes(root_ + "blocks.index");
    DeviceDataBlockList::NewBlockResult refused;
    {
        // The index has 64 bytes and may grow to 94, so only half of the next 60-byte record fits.
        ScopedFileSizeLimit limit(before.size() + 30);
        kova::TWriteLocker locker(list_.lock());
        refused = list_.addNewBlock(t0_ + 86400 * kSecond, false);
    }
    EXPECT_EQ(refused.code, -8);
    EXPECT_EQ(refused.id, 0u);
    EXPECT_EQ(list_.blockCount(), 1);
    EXPECT_EQ(readBytes(root_ + "blocks.index").size(), before.size()) << "no half record left";
    EXPECT_EQ(recordOnDisk(0), recordInMemory(0)) << "the block before it is final";
    EXPECT_FALSE(exists(root_ + "2023-01-16")) << "the new day folder is removed again";
    // The same time works once the limit is gone, so the refused attempt left nothing in the way.
    EXPECT_NE(newBlock(t0_ + 86400 * kSecond), 0u);
}

TEST_F(RecordingFixture, CurrentBytesCountWhatIsStillBuffered)
{
    EXPECT_EQ(list_.currentBytes(), 0);
    newBlock(t0_);
    write("Video", t0_, std::string(988, 'v'), kKey);
    // 988 bytes of payload and 12 more make 1000 in the data file; the index entry adds 20. The
    // audio frame below adds 88 + 12 + 20 = 120 in the same way, for 1140 in total.
    EXPECT_EQ(list_.currentBytes(), 1000 + 20);
    write("Audio", t0_, std::string(88, 'a'), kDelta);
    EXPECT_EQ(list_.currentBytes(), 1000 + 20 + 100 + 20);
    EXPECT_TRUE(list_.hasUnflushedData(0, t0_, "Video"));
    // The question is about data from the given time on: the buffered frame lies at t0_, so
    // nothing is pending one second later.
    EXPECT_FALSE(list_.hasUnflushedData(0, t0_ + kSecond, "Video"));
    EXPECT_EQ(list_.lastWrittenTime("Audio"), t0_);
}
