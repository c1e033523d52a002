// Reading one stream of one block: look-ups by time (exact and nearest), stepping, neighbour times and the
// checks that keep a damaged or foreign file from being read as frames.
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/storage_block_reader.h"
#include "common/media/storage/storage_files.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/test_support.h"
#include "tests/media_storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <filesystem>

using namespace vms_common::kova_storage;
using vms_common::graphics::TVideoDataStream;
using namespace vexor::test::storage;

namespace {

// Writes the data and index files of one stream by hand, points a reader at them and compares what
// it returns with the bytes put in. The frame text contains its time, so the same helper builds
// the stored record and the expected answer, and a wrong frame can't match by accident. One reader
// serves a whole test, so successive look-ups also exercise the position it remembers. Results are
// told apart by code: 0 for a frame, 2 for a reader that is not open, 3 for no readable match, 4
// for no further frame in that direction.
std::string payloadOf(double t)
{
    return frameImage(5, 0x0008, t, "frame at " + std::to_string(t));
}

class BlockReaderFixture : public ::testing::Test {
protected:
    BlockReaderFixture() { std::filesystem::create_directories(dir_.path() + "/2023-01-15"); }

    // A "Video" stream of version 2 whose frames lie at the given times.
    void writeBlock(const std::vector<double>& times, int32_t version = 2)
    {
        std::vector<TestFrame> frames;
        for (double t : times) {
            frames.push_back({t, version >= 2 ? payloadOf(t) : "raw " + std::to_string(t)});
        }
        writeStreamFiles(block_, "Video", version, frames);
        reader_.setStreamName("Video");
        reader_.close();
        reader_.setBlock(block_);
    }
    // The raw bytes include the frame header, which is what payloadOf builds. memory() and size()
    // give the payload as the version 1 test compares it.
    std::string image(const TVideoDataStream& frame) const { return std::string(frame.rawData(), frame.rawSize()); }

    vexor::test::TempDir dir_;
    std::string block_ = dir_.path() + "/2023-01-15/KVR20230115-123045678";
    DeviceDataBlockReader reader_;
    DeviceDataFrameInfo info_;
    TVideoDataStream frame_;
};

}  // namespace

struct NearestCase {
    std::vector<double> times;
    double t;
    int32_t code;
    // Only looked at when code is 0; the case without frames leaves it at 0.
    double read;
};

void PrintTo(const NearestCase& c, std::ostream* os)
{
    *os << c.times.size() << " frames, at " << c.t;
}

class StorageBlockReaderNearest : public BlockReaderFixture, public ::testing::WithParamInterface<NearestCase> {};

// The frame nearest to a time: before the first or after the last entry that entry, and halfway between
// two entries the later one.
TEST_P(StorageBlockReaderNearest, ReadsTheNearestFrame)
{
    writeBlock(GetParam().times);
    const int32_t code = reader_.GetDataForDateTime(GetParam().t, info_, &frame_, false);
    EXPECT_EQ(code, GetParam().code);
    if (code == 0) {
        EXPECT_EQ(info_.current.value(), GetParam().read);
        EXPECT_EQ(image(frame_), payloadOf(GetParam().read));
    }
}

// Time 24 is 4 from 20 and 6 from 30, so 20; time 25 is 5 from both and takes 30. Blocks settle
// such a tie the other way, towards the earlier one. With two frames at 20 the look-up must still
// succeed, though equal payloads don't show which was read. A stream without entries has its files
// and is open, so it answers 3 and not 2.
INSTANTIATE_TEST_SUITE_P(Times, StorageBlockReaderNearest,
                         ::testing::Values(NearestCase{{10, 20, 30}, 24, 0, 20}, NearestCase{{10, 20, 30}, 25, 0, 30},
                                           NearestCase{{10, 20, 30}, 31, 0, 30}, NearestCase{{10, 20, 30}, 30, 0, 30},
                                           NearestCase{{10, 20, 30}, 5, 0, 10}, NearestCase{{10, 20, 30}, 15, 0, 20},
                                           NearestCase{{10, 20, 30, 40}, 25, 0, 30},
                                           NearestCase{{10, 20, 30, 40}, 16, 0, 20}, NearestCase{{10}, 99, 0, 10},
                                           NearestCase{{10, 20, 20, 30}, 20, 0, 20}, NearestCase{{}, 10, 3, 0}));

TEST_F(BlockReaderFixture, ExactLookUpsFindOnlyTheTimeItself)
{
    writeBlock({10, 20, 30, 40, 50});
    EXPECT_EQ(reader_.GetDataForDateTime(20.0, info_, &frame_, true), 0);
    EXPECT_EQ(image(frame_), payloadOf(20));
    EXPECT_EQ(reader_.GetDataForDateTime(21.0, info_, &frame_, true), 3);
    // frame_ and info_ still held the frame at 20 from the call before. A miss has to clear them,
    // or a caller that ignored the code would show the old frame again.
    EXPECT_EQ(frame_.size(), 0u);
    EXPECT_EQ(info_.current.value(), 0.0);
    // Forwards and backwards from the last match (playback, then a step back).
    EXPECT_EQ(reader_.GetDataForDateTime(40.0, info_, &frame_, true), 0);
    EXPECT_EQ(reader_.GetDataForDateTime(50.0, info_, &frame_, true), 0);
    // Going from 50 back to 10 fails if the search only runs forward from the remembered position.
    // The two misses after it lie between entries and past the last one.
    EXPECT_EQ(reader_.GetDataForDateTime(10.0, info_, &frame_, true), 0);
    EXPECT_EQ(image(frame_), payloadOf(10));
    EXPECT_EQ(reader_.GetDataForDateTime(35.0, info_, &frame_, true), 3);
    EXPECT_EQ(reader_.GetDataForDateTime(60.0, info_, &frame_, true), 3);
}

// Both steps are strict: the next frame after 10 is 20, never 10 itself, and the time passed in
// need not belong to a frame, as 25 steps back to 20.
TEST_F(BlockReaderFixture, StepsToTheNextAndPreviousFrames)
{
    writeBlock({10, 20, 30});
    EXPECT_EQ(reader_.getNextFrame(30.0, info_, &frame_), 4);
    EXPECT_EQ(reader_.getPreviousFrame(10.0, info_, &frame_), 4);
    EXPECT_EQ(reader_.getNextFrame(0.0, info_, &frame_), 0);
    EXPECT_EQ(info_.current.value(), 10.0);
    // A neighbour time of 0 means there is none on that side.
    EXPECT_EQ(info_.previous.value(), 0.0);
    EXPECT_EQ(info_.next.value(), 20.0);
    EXPECT_EQ(reader_.getNextFrame(10.0, info_, &frame_), 0);
    EXPECT_EQ(image(frame_), payloadOf(20));
    EXPECT_EQ(reader_.getPreviousFrame(25.0, info_, &frame_), 0);
    EXPECT_EQ(info_.current.value(), 20.0);
    EXPECT_EQ(reader_.getPreviousFrame(20.0, info_, &frame_), 0);
    EXPECT_EQ(info_.current.value(), 10.0);
    EXPECT_EQ(info_.next.value(), 20.0);
}

TEST_F(BlockReaderFixture, NeighboursCloserThanATenthOfAMillisecondAreMovedTwoMillisecondsAway)
{
    const double t = dayCount(2023, 1, 15, 12, 0, 0, 0);
    // The gaps are 0.05 ms and 1.05 ms. Only the first is under 0.1 ms, so from t the next time is
    // reported as t + 2.05 ms, and from the second frame the previous one as t - 2 ms. The stored
    // entries keep their times, which is why the second look-up can still ask for t + 0.05 ms
    // exactly.
    writeBlock({t, t + 0.05 * kMs, t + 0.1 * kMs + 1 * kMs});
    ASSERT_EQ(reader_.GetDataForDateTime(t, info_, &frame_, true), 0);
    // Day counts of this size are stored in steps of about 0.6 microseconds, so a sum may round
    // differently depending on its order. EXPECT_DOUBLE_EQ allows a few such steps.
    EXPECT_DOUBLE_EQ(info_.next.value(), t + 0.05 * kMs + 2 * kMs);
    ASSERT_EQ(reader_.GetDataForDateTime(t + 0.05 * kMs, info_, &frame_, true), 0);
    EXPECT_DOUBLE_EQ(info_.previous.value(), t - 2 * kMs);
    EXPECT_EQ(info_.next.value(), t + 0.1 * kMs + 1 * kMs) << "a millisecond away is far enough";
}

TEST_F(BlockReaderFixture, IndexesBeforeAndAfterATime)
{
    writeBlock({10, 20, 30});
    EXPECT_EQ(reader_.GetIndexBeforeDateTime(25.0), 1);
    EXPECT_EQ(reader_.GetIndexAfterDateTime(25.0), 2);
    // Past the last frame the result is 3, the number of entries and so not a valid index, while
    // before the first GetIndexAfterDateTime gives -1. Callers must check the range before using
    // either. lowerBound differs and stays at the last entry, 2.
    EXPECT_EQ(reader_.GetIndexBeforeDateTime(35.0), 3);
    EXPECT_EQ(reader_.GetIndexAfterDateTime(5.0), -1);
    EXPECT_EQ(reader_.GetIndexBeforeDateTime(20.0), 1);
    EXPECT_EQ(reader_.lowerBound(35.0), 2);
    EXPECT_EQ(reader_.lowerBound(15.0), 1);
    const int64_t payload = reader_.seekBefore(25.0);
    EXPECT_EQ(payload, reader_.index().payloadOffset(1));
    // seekBefore wants an entry strictly earlier than the time, so the first frame's own time
    // finds nothing, whereas GetIndexBeforeDateTime(20.0) accepts the exact match.
    EXPECT_EQ(reader_.seekBefore(10.0), -1);
}

// The sign of count picks the direction and its size the limit. With 3 the list runs forward from
// 20 and stops at 40 with count at 0. With -10 it runs backward from 30, finds three frames and
// leaves -7, the part not used. Zero asks for nothing.
TEST_F(BlockReaderFixture, ListsFrameTimesBothWaysWithinTheCount)
{
    writeBlock({10, 20, 30, 40, 50});
    std::vector<kova::TDateTime> times;
    int32_t count = 3;
    reader_.getFrameTimes(15.0, 100.0, times, count);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[0].value(), 20.0);
    EXPECT_EQ(times[2].value(), 40.0);
    EXPECT_EQ(count, 0);
    times.clear();
    count = -10;
    reader_.getFrameTimes(0.0, 35.0, times, count);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[0].value(), 30.0);
    EXPECT_EQ(times[2].value(), 10.0);
    EXPECT_EQ(count, -7);
    times.clear();
    count = 0;
    reader_.getFrameTimes(0.0, 100.0, times, count);
    EXPECT_TRUE(times.empty());
}

TEST_F(BlockReaderFixture, AVersionOneRecordIsThePayloadAndLeavesTheFrameHeader)
{
    writeBlock({10, 20}, 1);
    // Values that no stored frame has, set beforehand to show that reading a version 1 record
    // doesn't touch them: the timestamp stays 77 although the frame read lies at 20.
    frame_.setFrameType(9);
    frame_.setTimestamp(77.0);
    ASSERT_EQ(reader_.GetDataForDateTime(20.0, info_, &frame_, true), 0);
    EXPECT_EQ(info_.version, 1);
    EXPECT_EQ(frame_.frameType(), 9);
    EXPECT_EQ(frame_.timestamp(), 77.0);
    EXPECT_EQ(std::string(frame_.memory(), frame_.size()), "raw " + std::to_string(20.0));
}

TEST_F(BlockReaderFixture, AnIndexThatGrewIsSeen)
{
    writeBlock({10, 20});
    EXPECT_FALSE(reader_.hasGrown());
    // The files are written directly and not through writeBlock, which would close the reader and
    // hide the growth.
    writeStreamFiles(block_, "Video", 2, {{10, payloadOf(10)}, {20, payloadOf(20)}, {30, payloadOf(30)}});
    EXPECT_TRUE(reader_.hasGrown());
    EXPECT_EQ(reader_.GetDataForDateTime(30.0, info_, &frame_, true), 3) << "the count is the one at opening";
    // hasGrown only reports. The new entry can be found once reopen has taken the new count.
    EXPECT_TRUE(reader_.reopen());
    EXPECT_EQ(reader_.GetDataForDateTime(30.0, info_, &frame_, true), 0);
}

struct DamageCase {
    const char* name;
    // Index entry (time, offset, size) of a data file holding one good record at 8.
    double time;
    int64_t offset;
    int32_t size;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class StorageBlockReaderDamage_parser : public BlockReaderFixture, public ::testing::WithParamInterface<DamageCase> {};

// Entries that do not match their record, or point outside the data file, are not read.
TEST_P(StorageBlockReaderDamage_parser, AnswersUnreadable)
{
    const std::string payload = payloadOf(10);
    // The one record starts at 8, right after the file header, and consists of time (8 bytes),
    // size (4) and payload. The index entry repeats time and size, and the reader compares the two
    // before it trusts the record.
    writeBytes(block_ + ".Video.data",
               kovaHeader(2) + leDouble(10) + le32(static_cast<int32_t>(payload.size())) + payload);
    writeBytes(block_ + ".Video.index",
               kovaHeader(2) + leDouble(GetParam().time) + le64(GetParam().offset) + le32(GetParam().size));
    reader_.setStreamName("Video");
    reader_.setBlock(block_);
    EXPECT_EQ(reader_.GetDataForDateTime(GetParam().time, info_, &frame_, true), 3) << GetParam().name;
    EXPECT_EQ(frame_.size(), 0u);
    // Nor is the data file positioned at a payload outside it.
    const int64_t dataSize = 8 + 12 + static_cast<int64_t>(payload.size());
    if (GetParam().offset < 0 || GetParam().offset >= dataSize) {
        // One day later than the entry, so that the entry is strictly before the time asked for
        // and its offset is really looked at.
        EXPECT_EQ(reader_.seekBefore(GetParam().time + 1), -1) << GetParam().name;
    }
}

// The offset near INT64_MAX would overflow if the record size were added before comparing with the
// file size, and signed overflow is undefined. The range check has to work without that sum.
INSTANTIATE_TEST_SUITE_P(Entries, StorageBlockReaderDamage_parser,
                         ::testing::Values(DamageCase{"time differs", 11, 8, 28}, DamageCase{"size differs", 10, 8, 27},
                                           DamageCase{"beyond the file", 10, 1000, 28},
                                           DamageCase{"negative offset", 10, -5, 28},
                                           DamageCase{"negative size", 10, 8, -1},
                                           DamageCase{"over 16 MiB", 10, 8, 16 * 1024 * 1024 + 1},
                                           DamageCase{"offset overflows", 10, INT64_MAX - 4, 28}));

TEST_F(BlockReaderFixture, ARecordTooSmallForAFrameHeaderIsNotAFrame)
{
    // Time, offset and size agree between both files here, so the length is the only reason left
    // to refuse: four bytes can't hold a frame header.
    writeBytes(block_ + ".Video.data", kovaHeader(2) + leDouble(10) + le32(4) + "abcd");
    writeBytes(block_ + ".Video.index", kovaHeader(2) + leDouble(10) + le64(8) + le32(4));
    reader_.setStreamName("Video");
    reader_.setBlock(block_);
    EXPECT_EQ(reader_.GetDataForDateTime(10.0, info_, &frame_, true), 3);
}

// setBlock accepts a path without files; the failure shows in isOpen and as code 2 from each read,
// even for the nearest look-up, which otherwise takes any frame there is.
TEST_F(BlockReaderFixture, WithoutFilesTheReaderIsNotOpen)
{
    reader_.setStreamName("Video");
    reader_.setBlock(dir_.path() + "/nothing");
    EXPECT_FALSE(reader_.isOpen());
    EXPECT_EQ(reader_.GetDataForDateTime(10.0, info_, &frame_, false), 2);
    EXPECT_EQ(reader_.getNextFrame(10.0, info_, &frame_), 2);
    EXPECT_EQ(reader_.getPreviousFrame(10.0, info_, &frame_), 2);
}

TEST(StorageReaderCache, OneReaderPerStreamDroppedWhenIdle)
{
    DeviceDataReaderCache cache;
    DeviceDataBlockReader* video = cache.getReader("Video");
    EXPECT_EQ(cache.getReader("Video"), video);
    EXPECT_NE(cache.getReader("Audio"), video);
    EXPECT_EQ(video->streamName(), "Video");
    cache.purgeIdle(60000);
    EXPECT_EQ(cache.size(), 2u);
    // Moved back by 120000, twice the limit given to purgeIdle, so this reader is dropped and the
    // audio one stays. The pointer must not be used after the purge.
    video->setLastUse(video->lastUse() - 120000);
    cache.purgeIdle(60000);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(StorageReaderCache, TheBlurReaderDecryptsWhenAsked)
{
    vexor::test::TempDir dir;
    ScopedKeyFile keys(dir.path());
    const std::string block = dir.path() + "/KVR20230115-123045678";
    const std::string payload = frameImage(5, 0, 10.0, "privacy");
    const std::string records = leDouble(10.0) + le32(static_cast<int32_t>(payload.size())) + payload;
    // The 8-byte header stays plain and only the records behind it are encrypted. The index is
    // plain too, and its offset 8 and its size count as in an unencrypted file.
    writeBytes(block + ".Blur.data", kovaHeader(2) + *crypto::encrypt(records, crypto::KeySet::site));
    writeBytes(block + ".Blur.index",
               kovaHeader(2) + leDouble(10.0) + le64(8) + le32(static_cast<int32_t>(payload.size())));
    DeviceDataFrameInfo info;
    TVideoDataStream frame;
    DeviceDataReaderCache plain;
    DeviceDataBlockReader* reader = plain.getReader("Blur");
    reader->setBlock(block);
    // Without decryption the reader finds cipher text where the time and size should be. They
    // don't match the index entry, so it answers 3 and returns no garbage as a frame.
    EXPECT_EQ(reader->GetDataForDateTime(10.0, info, &frame, true), 3);
    // A second cache is needed because the first one already holds a reader for this stream. The
    // flag is set before getReader creates the new one.
    DeviceDataReaderCache decrypting;
    decrypting.decryptBlur = true;
    reader = decrypting.getReader("Blur");
    reader->setBlock(block);
    ASSERT_EQ(reader->GetDataForDateTime(10.0, info, &frame, true), 0);
    EXPECT_EQ(std::string(frame.rawData(), frame.rawSize()), payload);
    EXPECT_NE(dynamic_cast<EncryptedFile*>(&reader->file()), nullptr);
}
