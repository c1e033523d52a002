// The device data storage: when a block starts, what save answers and logs, the state switches, the
// questions about the recorded span, and where its images go.
#include "common/base/streams/memory_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/signal_image_store.h"
#include "common/media/storage/storage_block_list.h"
#include "common/media/tags/video_tag.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/media_storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>

using namespace vms_common::kova_storage;
using namespace vexor::test::storage;
namespace fs = std::filesystem;

namespace {

class StorageFixture : public ::testing::Test {
protected:
    StorageFixture()
    {
        storage_.setName("cam 1", false);
        // The number given here is the one passed to blocksChanged and the name of the image
        // folder below the storage directory.
        storage_.start(1);
        storage_.addDirectory(root_);
    }
    // The default payload is 7 bytes long, which matters to the tests that set maxBlockBytes to
    // 10.
    StorageResult video(double t, bool key, const std::string& payload = "picture")
    {
        return storage_.save("Video", 2, t, payload.data(), static_cast<int32_t>(payload.size()), key ? kKey : kDelta);
    }
    StorageResult audio(double t) { return storage_.save("Audio", 2, t, "sound", 5, kDelta); }

    vexor::test::TempDir dir_;
    // The initializer reads dir_, so this member has to stay declared after it.
    std::string root_ = dir_.path() + "/Data/Store/1";
    DeviceDataStorage storage_;
    const double t0_ = dayCount(2023, 1, 15, 12, 0, 0, 0);
};

}  // namespace

TEST_F(StorageFixture, NothingIsWrittenUntilTheFirstVideoKeyFrame)
{
    // Audio never opens a block and neither does a delta frame; both get -4 while the store waits
    // for a key frame.
    EXPECT_EQ(audio(t0_).code, -4);
    EXPECT_EQ(audio(t0_ + kSecond).code, -4);
    EXPECT_EQ(video(t0_ + kSecond, false).code, -4);
    // The time is checked before the key flag counts: a key frame at time 0.0 gets -5 and opens no
    // block. The last check shows the same code while a block is open.
    EXPECT_EQ(video(0.0, true).code, -5);
    EXPECT_EQ(storage_.blockCount(), 0);
    EXPECT_EQ(video(t0_ + 2 * kSecond, true).code, 1);
    EXPECT_EQ(storage_.blockCount(), 1);
    EXPECT_EQ(audio(t0_ + 2 * kSecond).code, 1);
    EXPECT_EQ(video(0.0, false).code, -5);
}

// One set of limits and the distance to the second key frame. A zero for minutes or hours means
// that this limit is not set; with both at zero a block still ends after a day.
struct RollOverCase {
    const char* name;
    uint64_t maxBlockBytes;
    int32_t blockMinutes;
    int32_t blockHours;
    int32_t preEventSeconds;
    double after;  // days from the block start to the next key frame
    bool newBlock;
};

void PrintTo(const RollOverCase& c, std::ostream* os)
{
    *os << c.name;
}

class StorageRollOver : public StorageFixture, public ::testing::WithParamInterface<RollOverCase> {};

TEST_P(StorageRollOver, AKeyFrameStartsANewBlockOnlyPastALimit)
{
    const RollOverCase& c = GetParam();
    storage_.maxBlockBytes = c.maxBlockBytes;
    storage_.blockMinutes = c.blockMinutes;
    storage_.blockHours = c.blockHours;
    // The pre-event time is set only by the cases that use it, so the others run with the store's
    // default.
    if (c.preEventSeconds > 0) {
        storage_.setPreEventTime(c.preEventSeconds);
    }
    int changes = 0;
    // The callback asks the store for its block count, which would hang or fail if save still held
    // a non-recursive lock while calling it.
    storage_.blocksChanged = [&](int device) {
        EXPECT_EQ(device, 1);
        EXPECT_GE(storage_.blockCount(), 1) << "called with the lock released";
        ++changes;
    };
    // This payload and the 7 bytes of the delta frame make 1007 bytes before the second key frame
    // arrives: over the limit of 1000 in one case, well under 2000 in another.
    ASSERT_EQ(video(t0_, true, std::string(1000, 'p')).code, 1);
    // A delta frame halfway must be accepted without starting a block, whatever the limits are.
    EXPECT_EQ(video(t0_ + c.after / 2, false).code, 1);
    ASSERT_TRUE(video(t0_ + c.after, true).succeeded());
    EXPECT_EQ(storage_.blockCount(), c.newBlock ? 2 : 1) << c.name;
    // The first block is reported as well, so one call is expected without a roll-over and two
    // with it.
    EXPECT_EQ(changes, c.newBlock ? 2 : 1) << c.name;
}

// The 52428800 bytes are far out of reach for these payloads, so in those cases time alone
// decides. A pre-event time of 10 s puts the limit between 29 s and 31 s. Exactly one day starts a
// new block, while exactly one hour with blockHours at 1 does not; 61 minutes do. Five minutes are
// 300 s, so 301 s are past them.
INSTANTIATE_TEST_SUITE_P(Limits, StorageRollOver,
                         ::testing::Values(RollOverCase{"23 hours", 52428800, 0, 0, 0, 23.0 / 24, false},
                                           RollOverCase{"one day", 52428800, 0, 0, 0, 1.0, true},
                                           RollOverCase{"bytes", 1000, 0, 0, 0, kSecond, true},
                                           RollOverCase{"bytes not reached", 2000, 0, 0, 0, kSecond, false},
                                           RollOverCase{"pre-event 31 s", 52428800, 0, 0, 10, 31 * kSecond, true},
                                           RollOverCase{"pre-event 29 s", 52428800, 0, 0, 10, 29 * kSecond, false},
                                           RollOverCase{"8760 hours", 52428800, 0, 8760, 0, 23.0 / 24, false},
                                           RollOverCase{"one hour", 52428800, 0, 1, 0, 61.0 / 1440, true},
                                           RollOverCase{"just one hour", 52428800, 0, 1, 0, 1.0 / 24, false},
                                           RollOverCase{"minutes", 52428800, 5, 0, 0, 301 * kSecond, true}));

TEST_F(StorageFixture, SevereFailuresAreLoggedOncePerChangeAndRepeatedBadTimesEvery1500)
{
    vexor::test::ScopedLogCapture log;
    storage_.setDiskSpacePanic(true);
    EXPECT_EQ(video(t0_, true).code, -6);
    EXPECT_EQ(video(t0_ + kSecond, true).code, -6);
    int lines = 0;
    for (const auto& line : log->lines()) {
        // Whole lines are counted, not just searched for, because the point is that the second
        // identical failure adds none.
        lines += line.text == "cam 1 save failed with error diskspace panic for type Video" ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
    storage_.setDiskSpacePanic(false);
    // A successful save separates the two runs of failures, so the repetitions of the bad time are
    // counted from its first occurrence.
    ASSERT_EQ(video(t0_ + 2 * kSecond, true).code, 1);
    log->clear();
    const std::string warning = "cam 1 save repeatedly failed with warning invalid timestamp for type Video";
    for (int i = 0; i < 1500; ++i) {
        EXPECT_EQ(video(0.0, false).code, -5);
    }
    EXPECT_FALSE(log->contains(warning)) << "1500 results are 1499 repetitions";
    // The 1501st result is the 1500th repetition, and that one writes the warning.
    EXPECT_EQ(video(0.0, false).code, -5);
    EXPECT_TRUE(log->contains(warning));
}

TEST_F(StorageFixture, SwitchingOffEndsTheBlockAndRefusesWrites)
{
    ASSERT_EQ(video(t0_, true).code, 1);
    storage_.setActive(false);
    EXPECT_FALSE(storage_.isActive());
    // Block id 0 stands for no open block.
    EXPECT_EQ(storage_.currentBlockId(), 0u);
    EXPECT_EQ(video(t0_ + kSecond, true).code, -7);
    storage_.setActive(true);
    EXPECT_EQ(video(t0_ + 2 * kSecond, false).code, -4) << "until the next key frame";
    // Switching on again does not continue the old block: the key frame opens another, which makes
    // two.
    EXPECT_EQ(video(t0_ + 3 * kSecond, true).code, 1);
    EXPECT_EQ(storage_.blockCount(), 2);
    storage_.stop();
    EXPECT_FALSE(exists(root_ + "/blocks.index"));
}

TEST_F(StorageFixture, APathTooLongForTheFileSystemIsToldApart)
{
    DeviceDataStorage deep;
    // A single name of 300 characters exceeds the 255 bytes that common Linux file systems allow.
    // The second save must report the same code, so the failure is not remembered as something
    // else. A store without a directory answers -8.
    deep.addDirectory(dir_.path() + "/" + std::string(300, 'x'));
    EXPECT_EQ(deep.save("Video", 2, t0_, "v", 1, kKey).code, -9);
    EXPECT_EQ(deep.save("Video", 2, t0_, "v", 1, kKey).text(), "Storage path too long");
    DeviceDataStorage none;
    EXPECT_EQ(none.save("Video", 2, t0_, "v", 1, kKey).code, -8);
}

TEST_F(StorageFixture, AnswersAboutTheRecordedSpan)
{
    ASSERT_EQ(video(t0_, true).code, 1);
    video(t0_ + kSecond, false);
    // Lowered only now, so that the first two frames share a block. Their 14 payload bytes exceed
    // 10, and the key frame at 2 s starts the second block.
    storage_.maxBlockBytes = 10;
    ASSERT_EQ(video(t0_ + 2 * kSecond, true).code, 1);
    video(t0_ + 3 * kSecond, false);
    EXPECT_EQ(storage_.firstBlockStart().value(), t0_);
    EXPECT_EQ(storage_.lastRecordedTime().value(), t0_ + 3 * kSecond);
    EXPECT_EQ(storage_.lastWrittenVideoTime(), t0_ + 3 * kSecond);
    // The span runs from the first start to the last frame, three seconds expressed in hours; the
    // tolerance absorbs the rounding of the day counts.
    EXPECT_NEAR(storage_.GetStorageSpaceUseHours(), 3.0 / 3600, 1e-9);
    std::vector<DeviceDataBlockInfo> infos;
    storage_.getBlockInfos(infos, true);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[1].end, t0_ + 3 * kSecond) << "the video is flushed before the infos are taken";
    storage_.taggedCapacityBytes = 4 * 65536;
    VideoTag tag;
    tag.setStartTime(t0_);
    tag.setEndTime(t0_ + kSecond);
    storage_.videoLockRange(tag);
    // The tag covers 0 s to 1 s and so locks only the first block. Half of the 262144 bytes of
    // capacity is 131072, which is what that block counts for despite its tiny payload.
    EXPECT_FLOAT_EQ(storage_.lockedPercentage(), 50.0f);
    EXPECT_EQ(storage_.firstUnlockedBlockStart().value(), t0_ + 2 * kSecond);
    // Stretching the tag to 3 s takes in the second block too, leaving no unlocked span to
    // measure.
    tag.setEndTime(t0_ + 3 * kSecond);
    storage_.videoLockRange(tag);
    EXPECT_EQ(storage_.GetStorageSpaceUseHours(), 0.0) << "every block is locked";
    EXPECT_FALSE(storage_.hasExpiredData());
}

TEST_F(StorageFixture, ExpiredDataIsOlderThanTheRetention)
{
    // The time is taken relative to the clock, so ten days lie between the two retentions whenever
    // the test runs.
    const double old = kova::TDateTime::nowUtc().value() - 10.0;
    ASSERT_EQ(video(old, true).code, 1);
    storage_.setRetentionDays(30);
    EXPECT_FALSE(storage_.hasExpiredData());
    storage_.setRetentionDays(7);
    EXPECT_TRUE(storage_.hasExpiredData());
}

TEST_F(StorageFixture, DeletingTheOldestBlockTellsTheOwner)
{
    // One frame's 7 payload bytes are below the limit of 10, yet each key frame starts a block, so
    // the size compared includes more than the payload.
    storage_.maxBlockBytes = 10;
    video(t0_, true);
    video(t0_ + kSecond, true);
    video(t0_ + 2 * kSecond, true);
    int changes = 0;
    // Set after the three saves, so that only deletions are counted and not the blocks being
    // opened.
    storage_.blocksChanged = [&changes](int) { ++changes; };
    kova::TDateTime start;
    kova::TDateTime end;
    EXPECT_TRUE(storage_.deleteOldestBlock(start, end));
    EXPECT_EQ(start.value(), t0_);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(storage_.deleteOldestBlock(start, end));
    EXPECT_FALSE(storage_.deleteOldestBlock(start, end)) << "the block being recorded stays";
    EXPECT_EQ(storage_.blockCount(), 1);
    std::unique_ptr<TDeviceDataExport> exported = storage_.lockBlocksForExport(t0_, t0_ + kSecond * 5);
    EXPECT_EQ(exported->deviceNumber(), 1);
}

TEST_F(StorageFixture, ImagesLieInTheStorageDirectoryAndOnlyInThePast)
{
    ASSERT_NE(storage_.imageStore(), nullptr);
    EXPECT_EQ(storage_.imageStore()->root(), fs::path(root_ + "/1"));
    EXPECT_TRUE(exists(root_ + "/1/images.index"));
    // The recording starts a minute ago, which leaves a window between the first block and now in
    // which an image may be stored.
    ASSERT_EQ(video(kova::TDateTime::nowUtc().value() - kSecond * 60, true).code, 1);
    vms_common::signal_image::SignalImageRequest r;
    // 86400000 ms are one day, so this time lies in the future. Taking off two days below puts it
    // a day back, before the first block, and the last attempt, one second ago, falls inside the
    // window.
    r.time = kova::dateTimeToUnixMs(kova::TDateTime::nowUtc().value()) + 86400000;
    // These three bytes are no real picture; they are kept as given, and the stream must come back
    // with the same length.
    r.jpeg = {1, 2, 3};
    r.tag = 5;
    EXPECT_EQ(storage_.storeImage(r).status, -1);
    r.time -= 2 * 86400000LL;
    EXPECT_EQ(storage_.storeImage(r).status, -1) << "before the first block";
    r.time = kova::dateTimeToUnixMs(kova::TDateTime::nowUtc().value()) - 1000;
    const vms_common::signal_image::SignalImageResult stored = storage_.storeImage(r);
    ASSERT_EQ(stored.status, 0);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(storage_.getImage(stored, bytes));
    TRyxMemoryStream stream;
    EXPECT_EQ(storage_.readImage(0, stored.id, stream), 0);
    EXPECT_EQ(stream.size(), 3u);
    storage_.removeImage(stored.id);
    EXPECT_EQ(storage_.readImage(0, stored.id, stream), 3);
}

TEST(DeviceStorageSetUp, TheExportStartsBeforeItAddsTheDirectoryAndNothingLandsInTheWorkingFolder)
{
    vexor::test::TempDir dir;
    // /proc/self/cwd is the working folder on Linux. The contents are compared before and after,
    // so a file that was already there does not disturb the test.
    const std::string before = vexor::test::readFile("/proc/self/cwd/3/images.index");
    DeviceDataStorage exported;
    exported.start(3);
    // Without a directory there is no place for images, so start alone creates no store;
    // addDirectory makes up for it.
    EXPECT_EQ(exported.imageStore(), nullptr);
    exported.addDirectory(dir.path() + "/bundle/3");
    ASSERT_NE(exported.imageStore(), nullptr);
    // The first 3 belongs to the directory that was added, the second is the device number given
    // to start.
    EXPECT_TRUE(exists(dir.path() + "/bundle/3/3/images.index"));
    EXPECT_EQ(vexor::test::readFile("/proc/self/cwd/3/images.index"), before);
}

TEST(DeviceStorageSetUp, ABundleThatIsOnlyPlayedGetsNothingWritten)
{
    vexor::test::TempDir dir;
    const std::string bundle = dir.path() + "/bundle";
    DeviceDataStorage player;
    // Has to come before addDirectory and start, since either could otherwise create folders in
    // the bundle.
    player.setReadOnly(true);
    player.addDirectory(bundle);
    player.scanDirectories(true);
    player.start(2);
    EXPECT_EQ(player.imageStore(), nullptr);
    EXPECT_FALSE(fs::exists(bundle));
    // A read-only store refuses with the same code as one that is switched off, even for a valid
    // key frame.
    EXPECT_EQ(player.save("Video", 2, 45000.0, "v", 1, kKey).code, -7);
    kova::TDateTime start;
    kova::TDateTime end;
    EXPECT_FALSE(player.deleteOldestBlock(start, end));
    // Closing is checked separately, because a store could still write its lists at that point.
    player.stop();
    EXPECT_FALSE(fs::exists(bundle));
}
