// The block list: "blocks.index" as written and read, the names it accepts, the record positions, the
// look-ups, recording into blocks and the rewrite after every change.
#include "common/media/storage/storage_block_list.h"
#include "common/media/storage/storage_output.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/media_storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <filesystem>

using namespace vms_common::kova_storage;
using namespace vexor::test::storage;

namespace {

// Drives one block list against real files in a temporary folder. Tests either record frames
// through the list and compare the index bytes on disk, or write an index and stream files by hand
// and let addDirectory and scanDirectories load them. The scan needs its directory added first,
// and the index on disk before it runs. The look-up tests then query a list of three blocks with
// known gaps, so each expected position follows from simple day counts.
class BlockListFixture : public ::testing::Test {
protected:
    BlockListFixture() { std::filesystem::create_directories(root_); }

    // Records `frames` video frames a second apart from `start`, the first a key frame.
    void record(double start, int frames, int bytes = 100)
    {
        // The locker is passed on to writeData, so the write lock is already held when the block
        // is added and the frames go in. The ASSERT macros only leave this helper, not the test
        // calling it.
        kova::TRelockableWriteLocker locker(list_.lock());
        ASSERT_EQ(list_.addNewBlock(start, false).code, 0);
        const std::string payload(static_cast<size_t>(bytes), 'v');
        for (int i = 0; i < frames; ++i) {
            // Frame i lies at start + i seconds, so three frames end the block at start + 2 s, the
            // value the tests expect from getEnd.
            const StorageResult r = list_.writeData(start + i * kSecond, "Video", 2, payload.data(), bytes,
                                                    (uint64_t{2} << 32) | (i == 0 ? 1 : 0), locker);
            ASSERT_TRUE(r.succeeded()) << r.text();
        }
    }
    std::string indexFile() const { return readBytes(root_ + "blocks.index"); }

    vexor::test::TempDir dir_;
    // The three members depend on their order: root_ is built from dir_, and list_ is destroyed
    // first, while the folder its files lie in still exists.
    std::string root_ = dir_.path() + "/store/";
    DeviceDataBlockList list_;
};

}  // namespace

TEST(StorageBlockName, FormatsTheStartAsDayFolderAndName)
{
    // The time part is hours, minutes, seconds and milliseconds without separators: 12:30:45.678
    // becomes 123045678.
    EXPECT_EQ(DeviceDataBlockList::blockNameForTime(dayCount(2023, 1, 15, 12, 30, 45, 678)),
              "2023-01-15/KVR20230115-123045678");
    // Each part keeps its leading zeros: 5 ms after midnight is 000000005. The name thus stays 32
    // characters long, the width of the name field in an index record.
    EXPECT_EQ(DeviceDataBlockList::blockNameForTime(dayCount(2024, 12, 31, 0, 0, 0, 5)),
              "2024-12-31/KVR20241231-000000005");
}

struct NameCase {
    const char* name;
    bool valid;
};

// GoogleTest finds this by argument-dependent look-up, so it has to stay in the namespace of
// NameCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class StorageBlockName_parser : public ::testing::TestWithParam<NameCase> {};

// Names read from a bundle become paths: only the two forms this system writes are taken.
TEST_P(StorageBlockName_parser, AcceptsOnlyTheTwoForms)
{
    EXPECT_EQ(DeviceDataBlockList::isValidBlockName(GetParam().name), GetParam().valid) << GetParam().name;
}

// Several refused names have exactly the length of a valid one, 32 characters with the day folder
// or 21 without, so a length check alone would let them through. The ".." and the slash in place
// of the last digit must be caught by position.
INSTANTIATE_TEST_SUITE_P(Names, StorageBlockName_parser,
                         ::testing::Values(NameCase{"2023-01-15/KVR20230115-123045678", true},
                                           NameCase{"KVR20230115-123045678", true},
                                           NameCase{"../../../../../../etc/passwd/x", false},
                                           NameCase{"2023-01-15/../20230115-123045678", false},
                                           NameCase{"2023-01-15/KVR20230115-12304567/", false},
                                           NameCase{"KVR20230115-1230456.8", false}, NameCase{"", false},
                                           NameCase{"KVR20230115_123045678", false},
                                           NameCase{"2023-01-15\\KVR20230115-123045678", false}));

TEST_F(BlockListFixture, BlocksIndexHoldsTheVersionAndOneRecordPerBlock)
{
    list_.addDirectory(root_);
    const double start = dayCount(2023, 1, 15, 12, 30, 45, 678);
    record(start, 3);
    {
        // record() has released its lock on return, so the write lock is taken anew for
        // closeOutputs. The inner scope drops it again before the block and the file are looked
        // at.
        kova::TWriteLocker locker(list_.lock());
        list_.closeOutputs();
    }
    DeviceDataBlock& block = *list_.block(0);
    EXPECT_EQ(block.path, root_ + "2023-01-15/KVR20230115-123045678");
    EXPECT_EQ(block.getEnd(), start + 2 * kSecond);
    // Golden bytes: version 1, the 32 name bytes, start, end, bytes (each file rounded to 64 KiB), frames.
    EXPECT_EQ(toHex(indexFile()), "01000000" + toHex("2023-01-15/KVR20230115-123045678") + toHex(leDouble(start)) +
                                      toHex(leDouble(start + 2 * kSecond)) +
                                      "0000020000000000"
                                      "03000000");
}

// The first record has no stream files behind it and still loads with the values it states, 4096
// bytes and 9 frames. The second understates its block on purpose (end b, 1 byte, 1 frame) while
// its files hold two frames, so the assertions can tell which source was used.
TEST_F(BlockListFixture, LoadsTheRecordsOfAWrittenIndex)
{
    const double a = dayCount(2023, 1, 15, 10, 0, 0, 0);
    const double b = dayCount(2023, 1, 16, 10, 0, 0, 0);
    writeStreamFiles(root_ + "2023-01-16/KVR20230116-100000000", "Video", 2, {{b, "x"}, {b + kSecond, "y"}});
    writeBytes(root_ + "blocks.index", le32(1) + blockRecord("KVR20230115-100000000", a, a + kSecond, 4096, 9) +
                                           blockRecord("2023-01-16/KVR20230116-100000000", b, b, 1, 1));
    list_.addDirectory(root_);
    list_.scanDirectories(false, true);
    ASSERT_EQ(list_.blockCount(), 2);
    EXPECT_EQ(list_.block(0)->path, root_ + "KVR20230115-100000000");
    EXPECT_EQ(list_.block(0)->frameCount.load(), 9);
    EXPECT_EQ(list_.block(0)->bytes, 4096);
    // Ids start at 1 and list positions at 0, so the two must not be mixed up.
    EXPECT_EQ(list_.block(0)->id, 1u);
    EXPECT_EQ(list_.block(1)->id, 2u);
    // The newest block of the directory takes its end, frames and bytes from its files.
    EXPECT_EQ(list_.block(1)->getEnd(), b + kSecond);
    EXPECT_EQ(list_.block(1)->frameCount.load(), 2);
    EXPECT_EQ(list_.block(1)->bytes, 2 * 65536);
}

// Four bytes are a complete index with zero records. The load has to return true here, since false
// is the answer for a damaged file, and the two outcomes differ only in that result.
TEST_F(BlockListFixture, AVersionOnlyIndexIsADirectoryWithoutBlocks)
{
    writeBytes(root_ + "blocks.index", le32(1));
    DeviceDataBlockList::Directory directory;
    directory.path = root_;
    std::vector<std::unique_ptr<DeviceDataBlock>> blocks;
    EXPECT_TRUE(list_.loadFromIndexFile(directory, 0, blocks));
    EXPECT_TRUE(blocks.empty());
}

struct DamagedIndexCase {
    const char* name;
    std::string bytes;
    const char* message;
};

void PrintTo(const DamagedIndexCase& c, std::ostream* os)
{
    *os << c.name;
}

// BlockListFixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base and make the class
// ambiguous.
class StorageBlocksIndex_parser : public BlockListFixture, public ::testing::WithParamInterface<DamagedIndexCase> {};

TEST_P(StorageBlocksIndex_parser, ADamagedIndexIsReportedAndNotLoaded)
{
    vexor::test::ScopedLogCapture log;
    writeBytes(root_ + "blocks.index", GetParam().bytes);
    DeviceDataBlockList::Directory directory;
    directory.path = root_;
    std::vector<std::unique_ptr<DeviceDataBlock>> blocks;
    EXPECT_FALSE(list_.loadFromIndexFile(directory, 0, blocks)) << GetParam().name;
    EXPECT_TRUE(log->contains(GetParam().message)) << GetParam().name;
}

namespace {
// A valid time and a full 32-character name, so that each damaged record below can differ from a
// good one in a single field.
const double kDay = dayCount(2023, 1, 15, 12, 30, 45, 678);
const std::string kName = "2023-01-15/KVR20230115-123045678";
}  // namespace

// A sound file is 4 + 60 * n bytes long: one record plus "x" makes 65 and fails on size, while
// "ab" is shorter than the version field. The version 2 file has a valid length, so it gets as far
// as the version check. NaN needs a case of its own because every ordered comparison with it is
// false, and a test such as start < 0 would let it pass.
INSTANTIATE_TEST_SUITE_P(
    Files, StorageBlocksIndex_parser,
    ::testing::Values(
        DamagedIndexCase{"one byte too many", le32(1) + blockRecord(kName, kDay, kDay, 0, 0) + "x", "incorrect size"},
        DamagedIndexCase{"no header", "ab", "file does not contain a header"},
        DamagedIndexCase{"version 2", le32(2), "incorrect version 2"},
        DamagedIndexCase{"start 0", le32(1) + blockRecord(kName, 0.0, kDay, 0, 0), "sanity check failed"},
        DamagedIndexCase{"negative end", le32(1) + blockRecord(kName, kDay, -1.0, 0, 0), "sanity check failed"},
        DamagedIndexCase{"negative frames", le32(1) + blockRecord(kName, kDay, kDay, 0, -3), "sanity check failed"},
        DamagedIndexCase{"NaN start", le32(1) + blockRecord(kName, std::nan(""), kDay, 0, 0), "sanity check failed"},
        DamagedIndexCase{"path outside", le32(1) + blockRecord("../../../../outside/KVR20230115-1", kDay, kDay, 0, 0),
                         "sanity check failed"}));

TEST_F(BlockListFixture, ADamagedIndexFallsBackToTheLegacyScanOfTheSameBlocks)
{
    list_.addDirectory(root_);
    const double a = dayCount(2023, 1, 15, 10, 0, 0, 0);
    const double b = dayCount(2023, 1, 15, 11, 0, 0, 0);
    record(a, 3);
    record(b, 2);
    {
        kova::TWriteLocker locker(list_.lock());
        list_.closeOutputs();
    }
    const std::string good = indexFile();
    // The empty string stands for a missing index, not for an empty file. The other two are 125
    // bytes long, one more than 4 + 2 * 60, and 30 bytes long, which ends inside the name of the
    // first record.
    for (const std::string& damaged : {std::string(), good + "z", good.substr(0, 30)}) {
        if (damaged.empty()) {
            std::filesystem::remove(root_ + "blocks.index");
        } else {
            writeBytes(root_ + "blocks.index", damaged);
        }
        // A new list for every damage, so that nothing list_ or an earlier round holds in memory
        // can stand in for what the scan finds on disk. list_ only supplies the expected values.
        DeviceDataBlockList rebuilt;
        rebuilt.addDirectory(root_);
        rebuilt.scanDirectories(false, true);
        ASSERT_EQ(rebuilt.blockCount(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(rebuilt.block(i)->path, list_.block(i)->path);
            EXPECT_EQ(rebuilt.block(i)->start, list_.block(i)->start);
            EXPECT_EQ(rebuilt.block(i)->getEnd(), list_.block(i)->getEnd());
            EXPECT_EQ(rebuilt.block(i)->getFrameCount(), list_.block(i)->getFrameCount());
        }
        // Written again after the scan: the same blocks (the older one's end and frames are filled on
        // first use, as the scan opens no recording).
        DeviceDataBlockList reloaded;
        reloaded.addDirectory(root_);
        reloaded.scanDirectories(false, true);
        ASSERT_EQ(reloaded.blockCount(), 2);
        // Bytes 0 to 43 are the version, name and start of the first record. The second record
        // begins at 4 + 60 = 64, and its first 40 bytes are name and start. End, bytes and frames
        // are left out of both comparisons because they may not be filled in yet.
        EXPECT_EQ(indexFile().substr(0, 4 + 32 + 8), good.substr(0, 4 + 32 + 8));
        EXPECT_EQ(indexFile().substr(64, 32 + 8), good.substr(64, 32 + 8));
        EXPECT_EQ(reloaded.block(0)->getEnd(), list_.block(0)->getEnd());
    }
}

TEST_F(BlockListFixture, RecordsOfTwoDirectoriesArePositionedPerDirectory)
{
    const std::string second = dir_.path() + "/second/";
    std::filesystem::create_directories(second);
    const double t = dayCount(2023, 1, 15, 10, 0, 0, 0);
    std::string index1 = le32(1);
    std::string index2 = le32(1);
    // Even blocks go to the first directory and odd ones to the second, so positions 0, 2, 4 and
    // 1, 3 interleave in the merged list. A record position computed from the list index alone
    // would then be wrong.
    for (int i = 0; i < 5; ++i) {
        const double start = t + i * kSecond * 60;
        const std::string name = DeviceDataBlockList::blockNameForTime(start);
        std::string& index = i % 2 ? index2 : index1;
        index += blockRecord(name, start, start, 0, 1);
        writeStreamFiles((i % 2 ? second : root_) + name, "Video", 2, {{start, "x"}});
    }
    writeBytes(root_ + "blocks.index", index1);
    writeBytes(second + "blocks.index", index2);
    list_.addDirectory(root_);
    list_.addDirectory(second);
    list_.scanDirectories(false, true);
    ASSERT_EQ(list_.blockCount(), 5);
    // Blocks 1 and 3 lie in the second directory: their records are its first and second.
    EXPECT_EQ(list_.block(3)->directoryIndex, 1u);
    // Block 3 is the second record of its own file, hence 4 + 60 = 64. Block 4 is the third of the
    // other file, hence 4 + 2 * 60 = 124.
    EXPECT_EQ(list_.recordOffset(3), 4 + 60);
    EXPECT_EQ(list_.recordOffset(4), 4 + 2 * 60);
    EXPECT_EQ(list_.recordOffset(1), 4);
    EXPECT_EQ(list_.indexFileSizes(), (std::vector<int32_t>{4 + 3 * 60, 4 + 2 * 60}));
    kova::TWriteLocker locker(list_.lock());
    ASSERT_TRUE(list_.saveIndexFiles());
    // Each directory lists its own blocks in list order (the newest of each took its bytes from its files).
    const std::string written1 = readBytes(root_ + "blocks.index");
    const std::string written2 = readBytes(second + "blocks.index");
    ASSERT_EQ(written1.size(), index1.size());
    ASSERT_EQ(written2.size(), index2.size());
    for (size_t at = 4; at < written1.size(); at += 60) {
        // The 48 bytes compared are name (32), start (8) and end (8). The byte count after them is
        // left out because the hand-written records say 0, while the newest block of each
        // directory has its files counted.
        EXPECT_EQ(written1.substr(at, 48), index1.substr(at, 48));
    }
    for (size_t at = 4; at < written2.size(); at += 60) {
        EXPECT_EQ(written2.substr(at, 48), index2.substr(at, 48));
    }
}

// The second call changes nothing and reports the refusal only in the log, so a caller sees it
// nowhere else. The name given to setLogging opens the message.
TEST_F(BlockListFixture, AddingADirectoryTwiceIsRefused)
{
    vexor::test::ScopedLogCapture log;
    list_.setLogging("cam", false);
    list_.addDirectory(root_);
    list_.addDirectory(root_);
    EXPECT_EQ(list_.getDirectories().size(), 1u);
    EXPECT_TRUE(log->contains("cam addDirectory error: " + root_ + " already added"));
}

// ---- Look-ups ------------------------------------------------------------------------------------------------------

namespace {

// Blocks starting at 10, 20 and 30 whose last frames lie at 12, 22 and 32 (day counts).
class LookUpFixture : public BlockListFixture {
protected:
    // Runs after the base constructor has created root_. A failed ASSERT here makes GoogleTest
    // skip the test body, so the tests can index blocks 0 to 2 without checking.
    void SetUp() override
    {
        for (double start : {10.0, 20.0, 30.0}) {
            const std::string name = DeviceDataBlockList::blockNameForTime(start);
            writeStreamFiles(root_ + name, "Video", 2, {{start, "a"}, {start + 2, "b"}});
            // The records claim 100 bytes each. The two older blocks keep that number, which the
            // byte total further down relies on.
            index_ += blockRecord(name, start, start + 2, 100, 2);
        }
        writeBytes(root_ + "blocks.index", index_);
        list_.addDirectory(root_);
        list_.scanDirectories(false, true);
        ASSERT_EQ(list_.blockCount(), 3);
    }
    std::string index_ = le32(1);
};

}  // namespace

struct NearestBlockCase {
    double t;
    double lowerLimit;
    bool exactOnly;
    // Position in the list, or -1 when no block qualifies.
    int index;
};

void PrintTo(const NearestBlockCase& c, std::ostream* os)
{
    *os << "at " << c.t << (c.exactOnly ? " exactly" : "") << " above " << c.lowerLimit;
}

class StorageNearestBlock : public LookUpFixture, public ::testing::WithParamInterface<NearestBlockCase> {};

TEST_P(StorageNearestBlock, FindsTheBlockCoveringOrNearestTheTime)
{
    EXPECT_EQ(list_.findNearestBlock(GetParam().t, GetParam().lowerLimit, GetParam().exactOnly), GetParam().index);
}

// Blocks cover 10-12, 20-22 and 30-32. Time 15 is 3 after the first block's end and 5 before the
// second, so 0; time 17 is 5 and 3 away, so 1; time 16 is 4 from both and the earlier block wins.
// With exactOnly, 17 stays at the block that started before it. Times outside the list go to the
// first or last block.
INSTANTIATE_TEST_SUITE_P(Times, StorageNearestBlock,
                         ::testing::Values(NearestBlockCase{11, 0, false, 0}, NearestBlockCase{15, 0, false, 0},
                                           NearestBlockCase{17, 0, false, 1}, NearestBlockCase{16, 0, false, 0},
                                           NearestBlockCase{17, 0, true, 0}, NearestBlockCase{5, 0, false, 0},
                                           NearestBlockCase{99, 0, false, 2}, NearestBlockCase{20, 0, false, 1},
                                           NearestBlockCase{25, 9, false, -1}, NearestBlockCase{25, 12, true, 1}));

// These look-ups clamp instead of failing: 5 lies before every block and still gives 0, and 99
// lies after all of them and gives the last, 2. A caller must compare the block's times itself if
// it needs a true hit.
TEST_F(LookUpFixture, FindsBlocksByTimeAndId)
{
    EXPECT_EQ(list_.findBlockIndex(25.0), 1);
    EXPECT_EQ(list_.findBlockIndex(5.0), 0);
    EXPECT_EQ(list_.findBlockIndex(30.0), 2);
    EXPECT_EQ(list_.findBlockIndexFromEnd(25.0), 1);
    EXPECT_EQ(list_.findBlockIndexFromEnd(5.0), 0);
    EXPECT_EQ(list_.findFirstBlockAtOrAfter(15.0), 1);
    EXPECT_EQ(list_.findFirstBlockAtOrAfter(99.0), 2);
    EXPECT_EQ(list_.findBlockIndexById(list_.block(2)->id), 2);
    EXPECT_EQ(list_.findBlockIndexById(777), -1);
    DeviceDataBlockList empty;
    EXPECT_EQ(empty.findBlockIndex(1.0), -1);
    // An empty list answers -4 here but -1 in the other look-ups, so callers should test for a
    // negative value rather than for -1.
    EXPECT_EQ(empty.findFirstBlockAtOrAfter(1.0), -4);
    EXPECT_EQ(empty.findNearestBlock(1.0, 0.0, false), -1);
}

TEST_F(LookUpFixture, WalksTheBlocksOfARangeAndReportsOverlaps)
{
    auto starts = [this](double from, double to) {
        std::vector<double> found;
        // The read lock is held for the whole walk, since the callback gets raw block pointers. It
        // is released when the lambda returns, before the next query.
        kova::TReadLocker locker(list_.lock());
        list_.forEachBlockInRange(from, to, [&found](DeviceDataBlock* b) { found.push_back(b->start); });
        return found;
    };
    EXPECT_EQ(starts(11, 21), (std::vector<double>{10, 20}));
    EXPECT_EQ(starts(13, 19), (std::vector<double>{}));
    EXPECT_EQ(starts(0, 100), (std::vector<double>{10, 20, 30}));
    // Both ends of a block count as inside: the range 22 to 22 touches only the last frame of the
    // second block and still finds it. checkOverlap agrees, as 32 overlaps the third block and 33
    // does not.
    EXPECT_EQ(starts(22, 22), (std::vector<double>{20}));
    EXPECT_TRUE(list_.checkOverlap(32, 40));
    EXPECT_FALSE(list_.checkOverlap(33, 40));
    EXPECT_FALSE(list_.checkOverlap(0, 9));
}

TEST_F(LookUpFixture, HandsOutBlockInfosInOrder)
{
    DeviceDataBlockInfo info;
    std::vector<double> starts;
    // The info is both cursor and result: a fresh one yields the first block, and the one filled
    // last leads to the next. Resetting it inside the loop would start over at the first block and
    // never end.
    while (list_.getNextBlock(info)) {
        starts.push_back(info.start);
    }
    EXPECT_EQ(starts, (std::vector<double>{10, 20, 30}));
    std::vector<DeviceDataBlockInfo> infos;
    list_.getBlockInfos(infos, true);
    ASSERT_EQ(infos.size(), 3u);
    // Day 0 is 1899-12-30, so day count 20 falls on 1900-01-19.
    EXPECT_EQ(infos[1].name, "1900-01-19/KVR19000119-000000000");
    EXPECT_EQ(infos[1].end, 22.0);
    EXPECT_EQ(list_.totalBytes(), 100 + 100 + 2 * 65536) << "the newest block's bytes come from its files";
    EXPECT_EQ(list_.firstBlockStart().value(), 10.0);
    // This marks a single block and is not the lock of the list. The marked block stays listed but
    // is passed over when the first unlocked start is asked for, so the answer moves from 10 to
    // 20.
    list_.block(0)->lock();
    EXPECT_EQ(list_.firstUnlockedBlockStart().value(), 20.0);
    // The last frame of the newest block, 32, and not its start, 30.
    EXPECT_EQ(list_.lastRecordedTime().value(), 32.0);
}
