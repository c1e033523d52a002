// Filling a block list from the names of its files (the legacy scan) and importing a recorded directory.
#include "common/media/storage/storage_block_list.h"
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

// Records blocks with video (and audio) into a directory, closing them.
void recordBlocks(const std::string& root, const std::vector<double>& starts, int frames = 3)
{
    // Frames come one second apart, so a block of three covers its start and the two seconds after
    // it; callers have to keep the starts further apart than that.
    fs::create_directories(root);
    DeviceDataBlockList list;
    list.addDirectory(root);
    // The first argument asks for a scan by file names, the second for saving "blocks.index". Here
    // the list works from the index and keeps it up to date.
    list.scanDirectories(false, true);
    // One lock spans the whole recording, closing included, since writeData() wants the locker
    // itself. It is declared after the list and so is released before the list is destroyed.
    kova::TRelockableWriteLocker locker(list.lock());
    for (double start : starts) {
        // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
        // with an incomplete store.
        ASSERT_EQ(list.addNewBlock(start, false).code, 0);
        for (int i = 0; i < frames; ++i) {
            const std::string frame = frameImage(5, i == 0 ? 0x0008 : 0, start + i * kSecond, "frame");
            list.writeData(start + i * kSecond, "Video", 2, frame.data(), static_cast<int32_t>(frame.size()),
                           i == 0 ? kKey : kKey - 1, locker);
            list.writeData(start + i * kSecond, "Audio", 2, "audio", 5, kKey - 1, locker);
        }
    }
    // Small frames are still buffered at this point; closing the outputs brings them to disk for
    // the test that reads the folder.
    list.closeOutputs();
}

}  // namespace

// The numbers are compared only for names that parse. Cases that are refused leave them out, and
// aggregate initialisation makes them 0.
struct LegacyNameCase {
    const char* text;
    bool parses;
    int year, month, day, hour, minute, second, millisecond;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const LegacyNameCase& c, std::ostream* os)
{
    *os << c.text;
}

class StorageLegacyName_parser : public ::testing::TestWithParam<LegacyNameCase> {};

TEST_P(StorageLegacyName_parser, ReadsTheSevenNumbersOfABlockFileName)
{
    DeviceDataBlockList::LegacyName name;
    // An ASSERT, because the fields of name are read below only after a successful parse.
    ASSERT_EQ(DeviceDataBlockList::parseLegacyBlockName(GetParam().text, name), GetParam().parses) << GetParam().text;
    if (GetParam().parses) {
        EXPECT_EQ(name.year, GetParam().year);
        EXPECT_EQ(name.month, GetParam().month);
        EXPECT_EQ(name.day, GetParam().day);
        EXPECT_EQ(name.hour, GetParam().hour);
        EXPECT_EQ(name.minute, GetParam().minute);
        EXPECT_EQ(name.second, GetParam().second);
        EXPECT_EQ(name.millisecond, GetParam().millisecond);
    }
}

// Month 13 parses: the parser looks at digits, not at calendar ranges. A blank or a minus sign in
// place of a digit is refused, although number parsing in the style of scanf would take it. The
// prefix is case-sensitive, and a name that ends right after the milliseconds is no block file.
INSTANTIATE_TEST_SUITE_P(
    Names, StorageLegacyName_parser,
    ::testing::Values(LegacyNameCase{"KVR20230115-123045678.Video.index", true, 2023, 1, 15, 12, 30, 45, 678},
                      LegacyNameCase{"KVR20230115-123045abc.Video.index", false},
                      LegacyNameCase{"KVR20230115-123045678", false}, LegacyNameCase{"kvr20230115-123045678.x", false},
                      LegacyNameCase{"KVR2023 115-123045678.Video.index", false},
                      LegacyNameCase{"KVR20231315-123045678.Video.index", true, 2023, 13, 15, 12, 30, 45, 678},
                      LegacyNameCase{"KVR-0230115-123045678.Video.index", false}, LegacyNameCase{"", false}));

TEST(StorageLegacyScan, FindsBlocksByTheirVideoIndexFilesWithTheBytesOfAllTheirFiles)
{
    vexor::test::TempDir dir;
    const std::string root = dir.path() + "/";
    const std::string block = root + "2023-01-15/KVR20230115-123045678";
    const double start = dayCount(2023, 1, 15, 12, 30, 45, 678);
    // The payload of 70000 bytes is chosen to exceed one 64 KiB unit, so that rounding up shows in
    // the byte count.
    writeStreamFiles(block, "Video", 2, {{start, std::string(70000, 'v')}, {start + kSecond, "w"}});
    writeStreamFiles(block, "Audio", 2, {{start, "a"}});
    writeBytes(block + ".lockinfo", "");
    // Ignored: a name whose millisecond part is no number, a folder that is no day, files of no block.
    writeStreamFiles(root + "2023-01-15/KVR20230115-123045abc", "Video", 2, {{start, "x"}});
    writeStreamFiles(root + "notaday/KVR20230115-123045679", "Video", 2, {{start, "x"}});
    writeBytes(root + "2023-01-15/readme.txt", "hello");
    // A legacy block in the root, without day folder.
    const double older = dayCount(2022, 6, 1, 8, 0, 0, 0);
    writeStreamFiles(root + "KVR20220601-080000000", "Video", 1, {{older, "old"}});
    DeviceDataBlockList list;
    list.addDirectory(root);
    // Scan the names but save nothing; the last check of this test relies on the second argument.
    list.scanDirectories(true, false);
    // The order is by start time, not by folder: the block of 2022 in the root comes before the
    // one of 2023.
    ASSERT_EQ(list.blockCount(), 2);
    EXPECT_EQ(list.block(0)->path, root + "KVR20220601-080000000");
    EXPECT_EQ(list.block(0)->nameText(), "KVR20220601-080000000");
    DeviceDataBlock& found = *list.block(1);
    // The name is the path relative to the root, so it includes the day folder if there is one.
    EXPECT_EQ(found.nameText(), "2023-01-15/KVR20230115-123045678");
    EXPECT_EQ(found.start, start);
    // Video data (70000 + ...) rounds to 2 x 64 KiB, the other three files to 64 KiB each; the empty
    // lock information counts nothing.
    EXPECT_EQ(found.bytes, 2 * 65536 + 3 * 65536);
    // End and frame count come from the two entries of the Video index; the file name gives only
    // the start.
    EXPECT_EQ(found.getEnd(), start + kSecond);
    EXPECT_EQ(found.getFrameCount(), 2);
    EXPECT_FALSE(exists(root + "blocks.index")) << "not asked to save";
}

TEST(StorageLegacyScan, ABlockWithAnEmptyVideoIndexIsDeletedUnlessTheStoreIsOnlyRead)
{
    vexor::test::TempDir dir;
    const std::string root = dir.path() + "/";
    const double start = dayCount(2023, 1, 15, 12, 30, 45, 678);
    writeStreamFiles(root + "2023-01-15/KVR20230115-123045678", "Video", 2, {{start, "v"}});
    fs::create_directories(root + "2023-01-16");
    // An index without entries next to a data file with nothing but four bytes: a block that never
    // got a frame.
    writeBytes(root + "2023-01-16/KVR20230116-000000000.Video.index", "");
    writeBytes(root + "2023-01-16/KVR20230116-000000000.Video.data", "KOVA");
    const auto before = treeContents(root);
    {
        DeviceDataBlockList player;
        player.setReadOnly(true);
        player.addDirectory(root);
        // Saving is requested here as well, yet read-only mode has to win over it.
        player.scanDirectories(true, true);
        EXPECT_EQ(player.blockCount(), 1);
    }
    EXPECT_EQ(treeContents(root), before) << "read only: nothing deleted, no index written";
    DeviceDataBlockList list;
    list.addDirectory(root);
    list.scanDirectories(true, true);
    EXPECT_EQ(list.blockCount(), 1);
    // The rejected block was the only content of its day folder, so the folder goes too.
    EXPECT_FALSE(fs::exists(root + "2023-01-16"));
    // One record remains: 4 + 60 bytes.
    EXPECT_EQ(readBytes(root + "blocks.index").size(), 64u);
}

TEST(StorageImport, AnImportIntoAnEmptyListCopiesCheckedFilesAndLeavesTheSourceAsItWas)
{
    vexor::test::TempDir dir;
    const std::string source = dir.path() + "/export/";
    const std::string target = dir.path() + "/store/";
    const double t = dayCount(2023, 1, 15, 10, 0, 0, 0);
    // Two blocks on one day and a third on the next, so the import has to create more than one day
    // folder.
    recordBlocks(source, {t, t + 60 * kSecond, t + 86400 * kSecond});
    const auto sourceBefore = treeContents(source);
    fs::create_directories(target);
    DeviceDataBlockList list;
    list.addDirectory(target);
    list.scanDirectories(false, true);
    // Ids go on from the list's counter.
    {
        kova::TWriteLocker locker(list.lock());
        // A block one day before the source takes id 1 and overlaps nothing. The three imported
        // blocks follow it in time and get ids 2, 3 and 4, which the loop checks as i + 1.
        list.addNewBlock(t - 86400 * kSecond, false);
        list.closeOutputs();
    }
    // Called without the lock, which the scope above has released. The path has no closing slash
    // here, while other tests pass one; both forms work.
    ASSERT_TRUE(list.insertFromDirectory(dir.path() + "/export"));
    EXPECT_EQ(treeContents(source), sourceBefore) << "the source never changes";
    ASSERT_EQ(list.blockCount(), 4);
    for (int i = 1; i < 4; ++i) {
        const DeviceDataBlock& block = *list.block(i);
        // rfind() with position 0 can match only at the start, so this tests for a prefix: the
        // block must lie in the target, not point into the source.
        EXPECT_EQ(block.path.rfind(target, 0), 0u);
        EXPECT_EQ(block.id, static_cast<uint64_t>(i + 1));
        EXPECT_EQ(readBytes(block.path + ".Audio.data"), readBytes(source + block.nameText() + ".Audio.data"));
    }
    // No temporary copy may stay behind under its ".tmp" name.
    EXPECT_FALSE(exists(target + "2023-01-15/KVR20230115-100000000.Video.index.tmp"));
    DeviceDataBlockList reloaded;
    reloaded.addDirectory(target);
    // This list reads the index instead of the file names, so the count of 4 proves that the
    // imported blocks were recorded there.
    reloaded.scanDirectories(false, true);
    EXPECT_EQ(reloaded.blockCount(), 4) << "listed in the target's index";
}

TEST(StorageImport, AnOverlappingOrEmptySourceIsRefusedAndNothingIsCopied)
{
    vexor::test::TempDir dir;
    const std::string source = dir.path() + "/export/";
    const std::string target = dir.path() + "/store/";
    const double t = dayCount(2023, 1, 15, 10, 0, 0, 0);
    // The target holds frames at t, t + 1 s and t + 2 s, and the source begins at t + 2 s. A
    // single shared time is enough to count as overlapping.
    recordBlocks(source, {t + 2 * kSecond});
    recordBlocks(target, {t});
    vexor::test::ScopedLogCapture log;
    DeviceDataBlockList list;
    list.setLogging("cam", false);
    list.addDirectory(target);
    list.scanDirectories(false, true);
    // Taken after the scan, so that anything the scan itself writes is not mistaken for a trace of
    // the import.
    const auto targetBefore = treeContents(target);
    EXPECT_FALSE(list.insertFromDirectory(source)) << "the source starts at the target's last frame";
    EXPECT_TRUE(log->contains("insertFromDirectory failed, overlapping video data in " + source));
    EXPECT_EQ(treeContents(target), targetBefore);
    fs::create_directories(dir.path() + "/empty");
    EXPECT_FALSE(list.insertFromDirectory(dir.path() + "/empty"));
    EXPECT_TRUE(log->contains("insertFromDirectory failed, no data found in path " + dir.path() + "/empty"));
    EXPECT_EQ(list.blockCount(), 1);
}

TEST(StorageImport, WithoutItsIndexTheSourceIsScannedAndAFailedCopyInsertsNothing)
{
    vexor::test::TempDir dir;
    const std::string source = dir.path() + "/export/";
    const std::string target = dir.path() + "/store/";
    const double t = dayCount(2023, 1, 15, 10, 0, 0, 0);
    recordBlocks(source, {t, t + 60 * kSecond});
    // Without the index, the import has to find the source's blocks by their file names.
    fs::remove(source + "blocks.index");
    fs::create_directories(target);
    // A file of the second block already lies in the target: the copy does not overwrite it.
    const std::string clash = target + "2023-01-15/KVR20230115-100100000.Audio.index";
    fs::create_directories(target + "2023-01-15");
    writeBytes(clash, "mine");
    DeviceDataBlockList list;
    list.addDirectory(target);
    list.scanDirectories(false, true);
    EXPECT_FALSE(list.insertFromDirectory(source));
    EXPECT_EQ(list.blockCount(), 0);
    EXPECT_EQ(readBytes(clash), "mine");
    EXPECT_FALSE(exists(target + "2023-01-15/KVR20230115-100000000.Video.data")) << "the copied files went again";
    fs::remove(clash);
    // The same import succeeds once the clash is gone, which shows that the failed one left
    // neither files nor list entries in its way.
    EXPECT_TRUE(list.insertFromDirectory(source));
    EXPECT_EQ(list.blockCount(), 2);
    EXPECT_EQ(list.block(1)->getFrameCount(), 3);
}
