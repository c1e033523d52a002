// Reading a device's recording by time across its blocks: the four modes, nearest frames in gaps, walks
// over blocks with a limit, frames still in the writer's buffer, frame-time lists and data sizes.
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_list.h"
#include "common/media/storage/storage_block_reader.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/media_storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

using namespace vms_common::kova_storage;
using vms_common::graphics::TVideoDataStream;
using namespace vexor::test::storage;

namespace {

std::string imageAt(double t, bool key)
{
    return frameImage(5, key ? 0x0008 : 0, t, "picture " + std::to_string(t));
}

// Two blocks: video at 0..4 s and at 10..14 s after t0, a frame a second, audio half a second after each.
class ReadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage_.setName("cam", false);
        storage_.addDirectory(dir_.path());
        // With a limit of one byte any block that holds data is over it, so the key frame at 10 s
        // opens the second block. The delta frames between stay where they are, because only a key
        // frame can start a block.
        storage_.maxBlockBytes = 1;
        for (double base : {0.0, 10.0}) {
            for (int i = 0; i < 5; ++i) {
                const double t = at(base + i);
                const std::string image = imageAt(t, i == 0);
                // Video is saved before the audio of the same step, since a store refuses audio
                // until a video key frame has opened its first block.
                ASSERT_TRUE(
                    storage_
                        .save("Video", 2, t, image.data(), static_cast<int32_t>(image.size()), i == 0 ? kKey : kDelta)
                        .succeeded());
                const std::string sound = frameImage(27, 0, at(base + i + 0.5), "sound");
                ASSERT_TRUE(
                    storage_
                        .save("Audio", 2, at(base + i + 0.5), sound.data(), static_cast<int32_t>(sound.size()), kDelta)
                        .succeeded());
            }
        }
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on
        // exactly two blocks.
        ASSERT_EQ(storage_.blockCount(), 2);
    }
    // Both saving and checking compute times through this one expression, so the same seconds give
    // the same double and the tests can compare with EXPECT_EQ.
    double at(double seconds) const { return t0_ + seconds * kSecond; }
    std::string image() const { return std::string(frame_.rawData(), frame_.rawSize()); }

    // Declared before storage_ and therefore destroyed after it, so the folder object outlives the
    // store that writes into it.
    vexor::test::TempDir dir_;
    DeviceDataStorage storage_;
    DeviceDataReaderCache cache_;
    DeviceDataFrameInfo info_;
    TVideoDataStream frame_;
    const double t0_ = dayCount(2023, 1, 15, 12, 0, 0, 0);
};

}  // namespace

TEST(DeviceStorageRead, AStoreWithoutBlocksHasNothingToRead)
{
    vexor::test::TempDir dir;
    vexor::test::ScopedLogCapture log;
    DeviceDataStorage storage;
    storage.setName("empty", false);
    storage.addDirectory(dir.path());
    DeviceDataReaderCache cache;
    DeviceDataFrameInfo info;
    TVideoDataStream frame;
    // All four valid modes answer 3 here, the read error, and not the 4 that a store with blocks
    // gives when a walk runs past its last frame.
    for (int mode = 0; mode < 4; ++mode) {
        EXPECT_EQ(storage.getData(cache, "Video", 45000.0, info, frame, mode, 0.0), 3) << mode;
    }
    EXPECT_TRUE(log->contains("empty getDataBeforeDateTime Read error for type Video: 3, deFileReadError"));
    EXPECT_EQ(storage.dataSizeBetween(cache, 1.0, 2.0), 0);
    std::vector<kova::TDateTime> times;
    storage.getFrameTimes(cache, 1.0, 2.0, times, 5);
    EXPECT_TRUE(times.empty());
}

// Mode 7 lies outside 0 to 3 and gets its own code, 5, even though a frame exists at exactly the
// time asked for.
TEST_F(ReadFixture, AnUnknownModeReadsNothing)
{
    EXPECT_EQ(storage_.getData(cache_, "Video", at(1), info_, frame_, 7, 0.0), 5);
}

// One call of getData and its expected answer. When code is not 0 nothing is read, and the value
// in read is ignored.
struct ModeCase {
    int mode;
    double t;  // seconds after t0
    int32_t code;
    double read;  // seconds after t0
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter;
// without it a failure would show the struct as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << "mode " << c.mode << " at " << c.t << " s";
}

// ReadFixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface and not through TestWithParam, which would bring in a second Test base.
class DeviceStorageReadMode : public ReadFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DeviceStorageReadMode, ReadsTheFrameTheModeAsksFor)
{
    const ModeCase& c = GetParam();
    const int32_t code = storage_.getData(cache_, "Video", at(c.t), info_, frame_, c.mode, 0.0);
    ASSERT_EQ(code, c.code) << "mode " << c.mode << " at " << c.t;
    if (code == 0) {
        EXPECT_EQ(info_.current.value(), at(c.read));
        // The key flag is worked out again from the time: only the frames at 0 s and 10 s, the
        // first of each block, were saved as key frames.
        EXPECT_EQ(image(), imageAt(at(c.read), c.read == 0 || c.read == 10));
        EXPECT_EQ(info_.blockId, storage_.blockList().block(c.read < 10 ? 0 : 1)->id);
    }
}

// Mode 0 reads strictly before the time and mode 1 strictly after it; modes 2 and 3 do the same
// but accept an exact hit. At 2 s they give 1, 3, 2 and 2. Each crosses the gap when its block has
// no match, so mode 1 at 4 s gives 10, and answers 4 when no block is left, as mode 1 does at 14
// s.
INSTANTIATE_TEST_SUITE_P(Modes, DeviceStorageReadMode,
                         ::testing::Values(ModeCase{0, 2, 0, 1}, ModeCase{0, 2.5, 0, 2}, ModeCase{0, 10, 0, 4},
                                           ModeCase{0, 0, 4, 0}, ModeCase{1, 2, 0, 3}, ModeCase{1, 4, 0, 10},
                                           ModeCase{1, 14, 4, 0}, ModeCase{2, 2, 0, 2}, ModeCase{2, 2.4, 0, 2},
                                           ModeCase{2, 2.6, 0, 2}, ModeCase{3, 2.6, 0, 3}, ModeCase{3, 2.4, 0, 3},
                                           ModeCase{3, 2, 0, 2}, ModeCase{2, 6, 0, 4}, ModeCase{3, 6, 0, 10},
                                           ModeCase{3, 20, 4, 0}, ModeCase{2, -5, 4, 0}));

TEST_F(ReadFixture, AVideoTimeInAGapGivesTheFrameOfTheNearerBlockEdge)
{
    // 6 s is two seconds from the frame at 4 s and four from the one at 10 s, so the earlier edge
    // wins; at 8 s the distances are swapped.
    ASSERT_EQ(storage_.getDataForDateTime(cache_, "Video", at(6), info_, frame_, false), 0);
    EXPECT_EQ(info_.current.value(), at(4));
    ASSERT_EQ(storage_.getDataForDateTime(cache_, "Video", at(8), info_, frame_, false), 0);
    EXPECT_EQ(info_.current.value(), at(10));
    EXPECT_EQ(info_.previous.value(), at(4)) << "the end of the block before";
    // Here the time is an exact hit on the last frame of its block, and the neighbour still has to
    // be looked up in the next block.
    ASSERT_EQ(storage_.getDataForDateTime(cache_, "Video", at(4), info_, frame_, false), 0);
    EXPECT_EQ(info_.next.value(), at(10)) << "the start of the block after";
}

TEST_F(ReadFixture, OtherStreamsAreReadAtTheirExactTimeOnly)
{
    ASSERT_EQ(storage_.getDataForDateTime(cache_, "Audio", at(2.5), info_, frame_, true), 0);
    EXPECT_EQ(std::string(frame_.rawData(), frame_.rawSize()), frameImage(27, 0, at(2.5), "sound"));
    // A miss of 0.1 s is already an error for audio, and the frame from the read before must not
    // remain in frame_.
    EXPECT_EQ(storage_.getDataForDateTime(cache_, "Audio", at(2.6), info_, frame_, true), 3);
    EXPECT_EQ(frame_.size(), 0u);
}

TEST_F(ReadFixture, FramesStillInTheWritersBufferAreWrittenAndFound)
{
    const double t = at(15);
    const std::string image = imageAt(t, false);
    // A delta frame, so it joins the second block although that block is over its byte limit.
    ASSERT_EQ(storage_.save("Video", 2, t, image.data(), static_cast<int32_t>(image.size()), kDelta).code, 1);
    ASSERT_EQ(storage_.getDataForDateTime(cache_, "Video", t, info_, frame_, true), 0);
    EXPECT_EQ(info_.current.value(), t);
    // The local variable hides the fixture's method of the same name, hence the explicit this.
    EXPECT_EQ(this->image(), image);
    const double later = at(16);
    // The bytes built for t are saved again under a later time, so the time expected below must be
    // the one given to save. The cached reader has already read this block and must still notice
    // that it has grown.
    storage_.save("Video", 2, later, image.data(), static_cast<int32_t>(image.size()), kDelta);
    ASSERT_EQ(storage_.getDataAfterDateTime(cache_, "Video", t, info_, frame_, 0.0, false), 0);
    EXPECT_EQ(info_.current.value(), later);
}

TEST_F(ReadFixture, BeforeTheFirstBlockTheFirstStartIsOfferedAsNext)
{
    vexor::test::ScopedLogCapture log;
    EXPECT_EQ(storage_.getDataBeforeDateTime(cache_, "Video", at(-60), info_, frame_, 0.0, false), 4);
    // The info is filled in although the call fails, so a caller can jump to the first recorded
    // frame.
    EXPECT_EQ(info_.next.value(), at(0));
    EXPECT_TRUE(log->contains("cam getDataBeforeDateTime Read error for type Video: 4, deEndOfFileReached"));
}

// The limit is the caller's: a walk that reaches a block starting beyond it stops there.
TEST_F(ReadFixture, AWalkForwardStopsAtTheLimit)
{
    // The next block starts at 10 s, beyond the limit of 8 s, which gives 6 and not the 4 of a
    // walk that runs out of blocks. A limit of exactly 10 s lets the block through. Backwards the
    // end of the block counts: 4 s is past a limit of 5 s but not past 4 s.
    EXPECT_EQ(storage_.getDataAfterDateTime(cache_, "Video", at(4), info_, frame_, at(8), false), 6);
    EXPECT_EQ(frame_.size(), 0u);
    ASSERT_EQ(storage_.getDataAfterDateTime(cache_, "Video", at(4), info_, frame_, at(10), false), 0);
    EXPECT_EQ(info_.current.value(), at(10));
    EXPECT_EQ(storage_.getDataBeforeDateTime(cache_, "Video", at(10), info_, frame_, at(5), false), 6);
    ASSERT_EQ(storage_.getDataBeforeDateTime(cache_, "Video", at(10), info_, frame_, at(4), false), 0);
    EXPECT_EQ(info_.current.value(), at(4));
}

TEST_F(ReadFixture, ListsFrameTimesAcrossBlocksInEitherDirection)
{
    std::vector<kova::TDateTime> times;
    storage_.getFrameTimes(cache_, at(3), at(11), times, 100);
    std::vector<double> seconds;
    for (const kova::TDateTime& t : times) {
        // Subtracting day counts and dividing by kSecond leaves a small floating-point error, so
        // the result is rounded to whole seconds before the exact comparison.
        seconds.push_back(std::round((t.value() - t0_) / kSecond));
    }
    EXPECT_EQ(seconds, (std::vector<double>{3, 4, 10, 11}));
    times.clear();
    // A start later than the end asks for descending order. Seven frames lie between 12 s and 1 s;
    // the maximum of five cuts off those at 2 s and 1 s.
    storage_.getFrameTimes(cache_, at(12), at(1), times, 5);
    seconds.clear();
    for (const kova::TDateTime& t : times) {
        seconds.push_back(std::round((t.value() - t0_) / kSecond));
    }
    EXPECT_EQ(seconds, (std::vector<double>{12, 11, 10, 4, 3})) << "at most five, newest first";
}

TEST_F(ReadFixture, DataSizesAreDataFilePositionsWithinABlock)
{
    DeviceDataBlockReader& reader = *cache_.getReader("Video");
    const int64_t from = storage_.dataSizeBetween(cache_, at(1), at(3));
    // The size query works with readers from this same cache, so the block is set explicitly and
    // the offsets below do not depend on where that call left the reader.
    reader.setBlock(storage_.blockList().block(0)->path);
    EXPECT_EQ(from, reader.index().payloadOffset(2) - reader.index().payloadOffset(0));
    EXPECT_GT(storage_.dataSizeBetween(cache_, at(1), at(12)), from);
}

TEST_F(ReadFixture, StepsThroughEveryFrameOfEveryBlock)
{
    std::vector<double> seen;
    double t = 0.0;
    // Each time found becomes the next starting point. That ends only because the search is
    // strictly after the time given; an inclusive one would return the same frame forever. The
    // limit of 0.0 means no limit, or the walk could not cross from 4 s to 10 s.
    while (storage_.getDataAfterDateTime(cache_, "Video", t, info_, frame_, 0.0, true) == 0) {
        seen.push_back(std::round((info_.current.value() - t0_) / kSecond));
        EXPECT_EQ(image(), imageAt(info_.current.value(), seen.back() == 0 || seen.back() == 10));
        t = info_.current.value();
    }
    EXPECT_EQ(seen, (std::vector<double>{0, 1, 2, 3, 4, 10, 11, 12, 13, 14}));
    std::vector<double> back;
    t = at(100);
    while (storage_.getDataBeforeDateTime(cache_, "Video", t, info_, frame_, 0.0, true) == 0) {
        back.push_back(std::round((info_.current.value() - t0_) / kSecond));
        t = info_.current.value();
    }
    EXPECT_EQ(back, (std::vector<double>{14, 13, 12, 11, 10, 4, 3, 2, 1, 0}));
}
