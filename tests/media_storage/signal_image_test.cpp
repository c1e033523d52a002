// Signal images beside the recording: the file-system handler, "images.index" as written and read, the
// cache of the newest images and removal.
#include "common/media/storage/signal_image_files.h"
#include "common/media/storage/signal_image_store.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/media_storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>

using namespace vms_common::signal_image;
using namespace vexor::test::storage;
namespace fs = std::filesystem;

namespace {

// The number changes both the length, 106 + n bytes, and the pattern between the fixed ends, so
// images with different numbers cannot be mistaken for each other.
std::vector<uint8_t> jpegBytes(int n)
{
    std::vector<uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xE0};
    for (int i = 0; i < 100 + n; ++i) {
        bytes.push_back(static_cast<uint8_t>(i * 7 + n));
    }
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    return bytes;
}

// The number also goes into the tag, 900 + n, by which a test can match the result to its request.
SignalImageRequest request(int64_t time, int n = 0)
{
    SignalImageRequest r;
    r.kind = 4;
    r.time = time;
    r.jpeg = jpegBytes(n);
    r.tag = 900 + static_cast<uint64_t>(n);
    return r;
}

// The local file system, with writes that fail on demand.
class FailingHandler : public DefaultFileSystemHandler {
public:
    // The flag is tested first, so a failing write never touches the disk. Declaring this overload
    // hides the base class's version with pointer and size for calls made through this type.
    bool writeFile(const fs::path& file, const std::vector<uint8_t>& bytes) override
    {
        return !failWrites && DefaultFileSystemHandler::writeFile(file, bytes);
    }
    bool failWrites = false;
};

// It is 6400 s before midnight UTC, so the offsets of a few seconds used below stay in the same
// day folder, while adding 86400000 ms moves to the next one.
const int64_t kNovember14 = 1700000000000;  // 2023-11-14 22:13:20 UTC

}  // namespace

TEST(SignalImageFiles, CreateReadWriteAndRemoveOnTheLocalFileSystem)
{
    vexor::test::TempDir dir;
    DefaultFileSystemHandler handler;
    writeBytes(dir.file("plain"), "x");
    // A plain file at the path counts as success and must not be replaced, which the next line
    // checks.
    EXPECT_TRUE(handler.createDirectories(dir.file("plain"))) << "an existing entry of any kind";
    EXPECT_EQ(readBytes(dir.file("plain")), "x");
    EXPECT_TRUE(handler.createDirectories(dir.file("a/b/c")));
    EXPECT_TRUE(fs::is_directory(dir.file("a/b/c")));
    EXPECT_TRUE(handler.writeFile(dir.file("a/b/c/empty"), nullptr, 0));
    EXPECT_TRUE(exists(dir.file("a/b/c/empty")));
    std::vector<uint8_t> bytes = {1, 2, 3};
    // An empty file counts as a failed read, and the caller's buffer must not be cleared by it.
    EXPECT_FALSE(handler.readFile(dir.file("a/b/c/empty"), bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3})) << "left as it was";
    EXPECT_TRUE(handler.writeFile(dir.file("a/b/c/one"), std::vector<uint8_t>{9, 8}));
    EXPECT_TRUE(handler.readFile(dir.file("a/b/c/one"), bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 8}));
    // Removing a file also removes its folder, but only once that is empty: here "empty" still
    // lies in it.
    handler.removeFile(dir.file("a/b/c/one"));
    EXPECT_TRUE(fs::exists(dir.file("a/b/c"))) << "the folder still holds a file";
    handler.removeFile(dir.file("a/b/c/empty"));
    EXPECT_FALSE(fs::exists(dir.file("a/b/c")));
    fs::create_directories(dir.file("d"));
    // The folder is empty already, yet it stays, because the clean-up follows only the removal of
    // an existing file.
    handler.removeFile(dir.file("d/missing"));
    EXPECT_TRUE(fs::exists(dir.file("d"))) << "nothing happens for a missing file";
}

TEST(SignalImageFiles, AFolderThatCannotBeMadeIsLogged)
{
    vexor::test::TempDir dir;
    vexor::test::ScopedLogCapture log;
    writeBytes(dir.file("file"), "x");
    DefaultFileSystemHandler handler;
    // The parent is a plain file, so no folder can be created below it; asking for the file's own
    // path would have succeeded.
    EXPECT_FALSE(handler.createDirectories(dir.file("file/sub")));
    EXPECT_TRUE(log->contains("error", "cmd: Unable to create, folder: " + dir.file("file/sub")));
}

TEST(SignalImageStore, TheFirstStartWritesTheThirteenByteHeader)
{
    vexor::test::TempDir dir;
    SignalImageStore store(dir.file("images/7"));
    // Constructing the store is enough to create the missing folders and write the header, before
    // any image is added.
    EXPECT_EQ(toHex(readBytes(dir.file("images/7/images.index"))), "0e010000000c03000000312e30");
}

TEST(SignalImageStore, AnImageGoesToItsUtcDayFolderAndA56ByteRecord)
{
    vexor::test::TempDir dir;
    SignalImageStore store(dir.path());
    const SignalImageResult result = store.add(request(kNovember14));
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.tag, 900u);
    ASSERT_EQ(result.id.size(), 32u);
    const std::string file = dir.path() + "/2023-11-14/" + result.id + ".jpg";
    const std::vector<uint8_t> jpeg = jpegBytes(0);
    EXPECT_EQ(readBytes(file), std::string(jpeg.begin(), jpeg.end()));
    const std::string index = readBytes(dir.file("images.index"));
    ASSERT_EQ(index.size(), 13u + 56u);
    // The parts add up to 56 bytes: 5 to open the record, 5 for the kind, 9 for the time and 37
    // for the id, which is a marker, a length of 32 and the characters. Numbers are little-endian,
    // so kind 4 appears as 04000000.
    EXPECT_EQ(toHex(index.substr(13)), "0e03000000"
                                       "06"
                                       "04000000"
                                       "07" +
                                           toHex(le64(kNovember14)) +
                                           "0d"
                                           "20000000" +
                                           toHex(result.id));
}

TEST(SignalImageStore, TheNewestThirtyTwoComeFromMemoryAndOlderOnesFromTheirFiles)
{
    vexor::test::TempDir dir;
    SignalImageStore store(dir.path());
    std::vector<std::string> ids;
    for (int i = 0; i < 33; ++i) {
        ids.push_back(store.add(request(kNovember14 + i, i)).id);
    }
    // The cache holds 32 images, so adding the 33rd pushes out the first and leaves the second as
    // the oldest in memory.
    EXPECT_FALSE(store.cached(ids[0]));
    EXPECT_TRUE(store.cached(ids[1]));
    EXPECT_EQ(store.cachedCount(), 32u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(store.find(ids[0], bytes));
    EXPECT_EQ(bytes, jpegBytes(0));
    fs::remove(dir.path() + "/2023-11-14/" + ids[0] + ".jpg");
    // The successful read just before did not put the image back into the cache, or it would still
    // be found here.
    EXPECT_FALSE(store.find(ids[0], bytes)) << "listed, but its file went behind the store's back";
    EXPECT_TRUE(store.find(ids[32], bytes));
    // An id has exactly 32 characters; one more must not be cut down to a match with the listed
    // image.
    EXPECT_FALSE(store.find(ids[5] + "x", bytes)) << "33 characters: the all-zero key";
    EXPECT_FALSE(store.find("", bytes));
}

TEST(SignalImageStore, AReopenedStoreListsEveryImageAdded)
{
    vexor::test::TempDir dir;
    std::vector<std::string> ids;
    {
        // The inner scope destroys the first store before the second opens, so everything checked
        // below has come from the files.
        SignalImageStore store(dir.path());
        for (int i = 0; i < 5; ++i) {
            ids.push_back(store.add(request(kNovember14 + 86400000LL * i, i)).id);
        }
    }
    SignalImageStore reopened(dir.path());
    const std::vector<SignalImageRecord> records = reopened.records();
    ASSERT_EQ(records.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // The length is given explicitly, so the comparison does not depend on a terminating null
        // after the 32 characters.
        EXPECT_EQ(std::string(records[i].id, 32), ids[i]);
        EXPECT_EQ(records[i].time, kNovember14 + 86400000LL * i);
        EXPECT_EQ(records[i].kind, 4);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(reopened.find(ids[i], bytes));
    }
}

TEST(SignalImageStore, RemovingTheOnlyImageOfADayRemovesTheDayAndRewritesTheIndex)
{
    vexor::test::TempDir dir;
    SignalImageStore store(dir.path());
    const std::string a = store.add(request(kNovember14, 1)).id;
    // The second and third image share the next day's folder, so removing one of them must leave
    // it in place.
    const std::string b = store.add(request(kNovember14 + 86400000LL, 2)).id;
    const std::string c = store.add(request(kNovember14 + 86400000LL + 5, 3)).id;
    store.remove(a);
    EXPECT_FALSE(fs::exists(dir.path() + "/2023-11-14"));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(store.find(a, bytes));
    store.remove(b);
    EXPECT_TRUE(fs::exists(dir.path() + "/2023-11-15")) << "c still lies there";
    // One record is left of three, and it is already on disk while the store is still open.
    EXPECT_EQ(readBytes(dir.file("images.index")).size(), 13u + 56u) << "every removal is written";
    SignalImageStore reopened(dir.path());
    ASSERT_EQ(reopened.records().size(), 1u);
    EXPECT_EQ(std::string(reopened.records()[0].id, 32), c);
}

TEST(SignalImageStore, RemovesARangeOfTimesBothEndsIncluded)
{
    vexor::test::TempDir dir;
    SignalImageStore store(dir.path());
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(store.add(request(kNovember14 + 1000 * i, i)).id);
    }
    // The bounds pass through day counts, and the images at exactly 1000 ms and 3000 ms must still
    // fall inside after that conversion. Those with i from 1 to 3 go, 0 and 4 stay.
    store.removeRange(kova::unixMsToDateTime(kNovember14 + 1000), kova::unixMsToDateTime(kNovember14 + 3000));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(store.find(ids[0], bytes));
    EXPECT_FALSE(store.find(ids[1], bytes));
    EXPECT_FALSE(store.find(ids[3], bytes));
    EXPECT_TRUE(store.find(ids[4], bytes));
    // A second store reads the index from disk, which shows that the removal was written and not
    // only made in memory.
    EXPECT_EQ(SignalImageStore(dir.path()).records().size(), 2u);
}

TEST(SignalImageStore, AFailedImageWriteStoresNothing)
{
    vexor::test::TempDir dir;
    auto handler = std::make_unique<FailingHandler>();
    // The pointer is taken before ownership moves to the store, and it is valid only as long as
    // the store lives.
    FailingHandler* failing = handler.get();
    SignalImageStore store(dir.path(), std::move(handler));
    // Switched on only after construction, so the header could be written. The index must then
    // still have its 13 bytes: no record may point to an image that was not saved.
    failing->failWrites = true;
    const SignalImageResult result = store.add(request(kNovember14, 1));
    EXPECT_EQ(result.status, -2);
    EXPECT_EQ(result.tag, 901u);
    EXPECT_TRUE(store.records().empty());
    EXPECT_EQ(readBytes(dir.file("images.index")).size(), 13u);
}

struct IndexTextCase {
    const char* name;
    // A std::string with its own length, because the index contains zero bytes that would end a C
    // string.
    std::string bytes;
    size_t records;
};

void PrintTo(const IndexTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class SignalImageIndex_parser : public ::testing::TestWithParam<IndexTextCase> {};

// A damaged or foreign index is read up to its first entry that does not fit; the readable part is
// written again, so that images added later stay readable after the damage.
TEST_P(SignalImageIndex_parser, ReadsUpToTheFirstBrokenEntryAndKeepsLaterImages)
{
    vexor::test::TempDir dir;
    writeBytes(dir.file("images.index"), GetParam().bytes);
    std::string id;
    {
        SignalImageStore store(dir.path());
        EXPECT_EQ(store.records().size(), GetParam().records) << GetParam().name;
        id = store.add(request(kNovember14, 1)).id;
    }
    SignalImageStore reopened(dir.path());
    std::vector<uint8_t> bytes;
    // The image just added is the one extra record. For the cut record one entry is readable, so
    // two are expected; had the broken rest stayed in the file, the new record behind it would be
    // lost.
    EXPECT_EQ(reopened.records().size(), GetParam().records + 1) << GetParam().name;
    EXPECT_TRUE(reopened.find(id, bytes)) << GetParam().name;
}

namespace {
// Builds the same 56 bytes the store writes, with the fill character repeated as the id, so that
// two records can be told apart.
std::string indexRecord(int64_t time, char fill)
{
    return fromHex("0e03000000 06 04000000 07") + le64(time) + fromHex("0d 20000000") + std::string(32, fill);
}
const std::string kIndexHeader = fromHex("0e010000000c03000000312e30");
}  // namespace

// The cut record keeps 30 of its 56 bytes. The one with two members is as long as a proper record,
// 5 + 51 bytes, so its length alone does not give it away. The huge version text announces
// 2147483647 bytes with three present, so the length has to be checked against what is left in the
// file.
INSTANTIATE_TEST_SUITE_P(
    Files, SignalImageIndex_parser,
    ::testing::Values(
        IndexTextCase{"empty", "", 0}, IndexTextCase{"short header", kIndexHeader.substr(0, 7), 0},
        IndexTextCase{"whole", kIndexHeader + indexRecord(1, 'a') + indexRecord(2, 'b'), 2},
        IndexTextCase{"cut record", kIndexHeader + indexRecord(1, 'a') + indexRecord(2, 'b').substr(0, 30), 1},
        IndexTextCase{"id of 31",
                      kIndexHeader + indexRecord(1, 'a').substr(0, 19) + fromHex("1f000000") + std::string(31, 'x'), 0},
        IndexTextCase{"two members", kIndexHeader + fromHex("0e02000000") + std::string(51, 'z'), 0},
        IndexTextCase{"huge version text", fromHex("0e010000000cffffff7f") + "1.0", 0}));
