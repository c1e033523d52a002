// The files of a block stream: the result texts, the writer (formats, failures), the index reader and
// the data-file readers (cache window, whole encrypted file).
#include "common/base/streams/memory_stream.h"
#include "common/media/storage/storage_files.h"
#include "common/media/storage/storage_index_file.h"
#include "common/media/storage/storage_output.h"
#include "common/media/storage/storage_result.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/test_support.h"
#include "tests/media_storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

using namespace vms_common::kova_storage;
using namespace vexor::test::storage;

namespace {

// The deleter frees the stream outright, so a writer can be built here without a pool behind it.
PooledStream plainStream()
{
    return PooledStream(new TRyxMemoryStream, [](TRyxMemoryStream* s) { delete s; });
}

// The block path is a prefix: the writer adds the stream name and .data or .index to it. The files
// are not open after construction. The first writeFrame opens them, and a flush before that gives
// -2.
std::unique_ptr<TDeviceDataOutput> makeOutput(const std::string& blockPath, const std::string& stream = "Video",
                                              int32_t version = 2)
{
    return std::make_unique<TDeviceDataOutput>(stream, version, blockPath, 7, plainStream(), plainStream());
}

}  // namespace

// ---- Result texts -------------------------------------------------------------------------------------------------

struct ResultTextCase {
    // Filled in the order code, index file error, data file error; an error number of 0 means that
    // file had none.
    StorageResult result;
    const char* text;
};

// GoogleTest finds PrintTo by the namespace of its argument, so it has to stay in the same
// namespace as the type. Without it a failing case would be shown as raw bytes.
void PrintTo(const ResultTextCase& c, std::ostream* os)
{
    *os << "code " << c.result.code << " " << c.result.indexFileError << " " << c.result.dataFileError;
}

class StorageResultText : public ::testing::TestWithParam<ResultTextCase> {};

TEST_P(StorageResultText, NamesTheCodeAndTheErrorNumbers)
{
    EXPECT_EQ(GetParam().result.text(), GetParam().text);
}

// The cases cover each way the text is put together. An error number of 0 is left out, two errors
// are joined with the index first, and a code without a text, such as 7, gives an empty string
// rather than a failure.
INSTANTIATE_TEST_SUITE_P(
    Codes, StorageResultText,
    ::testing::Values(ResultTextCase{{-1, 0, 112}, "write failure, data file error: 112"},
                      ResultTextCase{{2, 0, 0}, "saved"}, ResultTextCase{{7, 0, 0}, ""},
                      ResultTextCase{{-1, 5, 0}, "write failure, index file error: 5"},
                      ResultTextCase{{-1, 5, 28}, "write failure, index file error: 5, data file error: 28"},
                      ResultTextCase{{0, 0, 0}, "unkown"}, ResultTextCase{{-9, 0, 0}, "Storage path too long"},
                      ResultTextCase{{3, 0, 0}, "flush ignored"}, ResultTextCase{{-6, 0, 0}, "diskspace panic"}));

TEST(StorageResultKinds, SevereAndSucceededCodes)
{
    // Runs through every code from -9 to 3. Success starts at 1, so 0 counts neither as succeeded
    // nor as severe. A failure need not be severe either: -9, the path that is too long, is not,
    // while the path error -8 is.
    for (int code = -9; code <= 3; ++code) {
        const StorageResult r{code, 0, 0};
        EXPECT_EQ(r.succeeded(), code >= 1) << code;
        EXPECT_EQ(r.isSevere(), code == -1 || code == -2 || code == -6 || code == -8) << code;
        EXPECT_EQ(r.isInvalidTimestamp(), code == -5) << code;
    }
}

// ---- The writer -----------------------------------------------------------------------------------------------------

TEST(StorageOutput, WritesTheHeadersRecordsAndEntriesAsLaidOut)
{
    vexor::test::TempDir dir;
    // The dated folder does not exist yet; the writer has to create it along with the files.
    const std::string block = dir.path() + "/2023-01-15/KVR20230115-123045678";
    const double t1 = dayCount(2023, 1, 15, 12, 30, 45, 678);
    const double t2 = t1 + 40 * kMs;
    auto output = makeOutput(block);
    EXPECT_EQ(output->writeFrame(t1, "abcde", 5, true).code, 1);
    const TDeviceDataOutput::FrameResult second = output->writeFrame(t2, "0123456789", 10, false);
    EXPECT_EQ(second.code, 1);
    // Counts data records only: each has 12 bytes in front of its payload, 8 for the time and 4
    // for the size. That makes 17 + 22 = 39, and the index entries waiting beside them are not
    // included.
    EXPECT_EQ(second.bufferedBytes, 12 + 5 + 12 + 10);
    // Nothing on disk but the headers before the flush.
    EXPECT_EQ(readBytes(block + ".Video.data"), kovaHeader(2));
    EXPECT_EQ(readBytes(block + ".Video.index"), kovaHeader(2));
    const StorageResult flushed = output->flush(false);
    EXPECT_EQ(flushed.code, 2);
    // Golden bytes: the first frame of n bytes is {t, 8, n}, the second of m bytes {t2, 8 + 12 + n, m}.
    EXPECT_EQ(toHex(readBytes(block + ".Video.index")), "4b4f5641"
                                                        "02000000" +
                                                            toHex(leDouble(t1)) +
                                                            "0800000000000000"
                                                            "05000000" +
                                                            toHex(leDouble(t2)) +
                                                            "1900000000000000"
                                                            "0a000000");
    EXPECT_EQ(readBytes(block + ".Video.data"),
              kovaHeader(2) + leDouble(t1) + le32(5) + "abcde" + leDouble(t2) + le32(10) + "0123456789");
    EXPECT_EQ(output->frameCount(), 2);
    EXPECT_EQ(output->lastFrameTime(), t2);
    EXPECT_EQ(output->lastKeyFrameTime(), t1);
    // The data file holds 47 bytes and the index 48, yet each counts as a full 65536. The figure
    // is space taken up, not the sum of the file lengths.
    EXPECT_EQ(output->diskBytes(), 2 * 65536);
}

TEST(StorageOutput, AnExistingFileIsLeftAloneAndReportedAsAPathError)
{
    vexor::test::TempDir dir;
    const std::string block = dir.path() + "/KVR20230115-123045678";
    writeBytes(block + ".Video.data", "someone else's");
    auto output = makeOutput(block);
    // Repeated because each frame tries to open the files again. A later attempt must not take the
    // file for its own, and the refused frames must not pile up in the buffer.
    for (int i = 0; i < 3; ++i) {
        const TDeviceDataOutput::FrameResult r = output->writeFrame(1.0 + i, "x", 1, true);
        EXPECT_EQ(r.code, -8) << "never reported as saved";
        EXPECT_EQ(r.bufferedBytes, 0);
    }
    EXPECT_EQ(readBytes(block + ".Video.data"), "someone else's");
    EXPECT_FALSE(exists(block + ".Video.index")) << "no index beside a data file that is not ours";
}

TEST(StorageOutput, NoDataFileIsMadeWhenTheIndexCannotBe)
{
    // The two files of a stream exist together or not at all, whichever of the two fails; the index comes
    // first.
    vexor::test::TempDir dir;
    const std::string block = dir.path() + "/KVR20230115-123045678";
    writeBytes(block + ".Video.index", "someone else's");
    auto output = makeOutput(block);
    EXPECT_EQ(output->writeFrame(1.0, "x", 1, true).code, -8);
    EXPECT_FALSE(exists(block + ".Video.data"));
    EXPECT_EQ(readBytes(block + ".Video.index"), "someone else's");
    // Once the way is clear, the next frame creates both.
    std::remove((block + ".Video.index").c_str());
    // Only this frame is in the files afterwards: one record of 12 + 1 bytes and one entry of 20,
    // each behind an 8-byte header. The frame refused above was not kept for later.
    EXPECT_EQ(output->writeFrame(2.0, "y", 1, true).code, 1);
    EXPECT_EQ(output->flush(false).code, 2);
    EXPECT_EQ(readBytes(block + ".Video.data").size(), 8u + 12 + 1);
    EXPECT_EQ(readBytes(block + ".Video.index").size(), 8u + 20);
}

TEST(StorageOutput, AnEmptyBufferCountsAsWritten)
{
    vexor::test::TempDir dir;
    auto output = makeOutput(dir.path() + "/KVR20230115-123045678");
    output->writeFrame(1.0, "x", 1, true);
    EXPECT_EQ(output->flush(false).code, 2);
    // The buffer was emptied by the flush before, so this one has nothing to write. It still has
    // to give 2, or a caller would take an idle stream for a failed one.
    EXPECT_EQ(output->flush(true).code, 2) << "nothing buffered is nothing failed";
    // Another block name, so that the files of the first writer, still open, do not get in the
    // way.
    auto closed = makeOutput(dir.path() + "/KVR20230115-123045679");
    EXPECT_EQ(closed->flush(false).code, -2) << "files not open yet";
}

TEST(StorageOutput, NamesTooLongForTheFileSystemGiveThePathTooLongCode)
{
    vexor::test::TempDir dir;
    // 300 characters are more than the 255 bytes common file systems allow for one name. The limit
    // is met once in a folder and once in the file name, since creating either can fail; both must
    // end in the same code.
    auto inFolder = makeOutput(dir.path() + "/" + std::string(300, 'd') + "/KVR20230115-123045678");
    EXPECT_EQ(inFolder->writeFrame(1.0, "x", 1, true).code, -9);
    auto inName = makeOutput(dir.path() + "/KVR20230115-123045678", std::string(300, 's'));
    EXPECT_EQ(inName->writeFrame(1.0, "x", 1, true).code, -9);
    // An empty path is a different failure from one that is too long: it gives -2, the code of a
    // writer whose files are not open.
    auto empty = makeOutput("");
    EXPECT_EQ(empty->writeFrame(1.0, "x", 1, true).code, -2);
}

// A write that does not fit cuts both files back to what was good and forgets only the frames of that
// flush; the data goes first, so an index entry never points past the data on disk.
TEST(StorageOutput, AFailedFlushLeavesBothFilesAtTheirLastGoodSize)
{
    vexor::test::TempDir dir;
    const std::string block = dir.path() + "/KVR20230115-123045678";
    auto output = makeOutput(block);
    std::string frame(1000, 'f');
    // One good frame first, so there is something to go back to: 8 + 12 + 1000 = 1020 bytes of
    // data and 8 + 20 = 28 of index.
    output->writeFrame(1.0, frame.data(), 1000, true);
    ASSERT_EQ(output->flush(false).code, 2);
    const std::string goodData = readBytes(block + ".Video.data");
    const std::string goodIndex = readBytes(block + ".Video.index");
    for (int i = 0; i < 10; ++i) {
        output->writeFrame(2.0 + i, frame.data(), 1000, false);
    }
    StorageResult failed;
    {
        // Ten more records would take the data file to 1020 + 10 * 1012 = 11140 bytes, so the
        // write runs into the limit of 4000 partway. The index would have fitted with its 228
        // bytes, so its error number of 0 shows that it was not tried. The inner scope ends the
        // limit before the later writes.
        ScopedFileSizeLimit limit(4000);
        failed = output->flush(false);
    }
    EXPECT_EQ(failed.code, -1);
    EXPECT_EQ(failed.dataFileError, EFBIG);
    EXPECT_EQ(failed.indexFileError, 0) << "the index is not written after a failed data write";
    EXPECT_EQ(readBytes(block + ".Video.data"), goodData);
    EXPECT_EQ(readBytes(block + ".Video.index"), goodIndex);
    // The counters go back together with the files. Were they left at 11 frames, they would
    // describe frames that no file holds.
    EXPECT_EQ(output->frameCount(), 1);
    EXPECT_EQ(output->lastFrameTime(), 1.0);
    // The next frames follow the good part.
    output->writeFrame(20.0, "y", 1, true);
    ASSERT_EQ(output->flush(false).code, 2);
    EXPECT_EQ(readBytes(block + ".Video.index"),
              goodIndex + leDouble(20.0) + le64(static_cast<int64_t>(goodData.size())) + le32(1));
}

TEST(StorageOutput, TheDestructorWritesWhatIsBufferedOnce)
{
    vexor::test::TempDir dir;
    const std::string block = dir.path() + "/KVR20230115-123045678";
    int flushes = 0;
    {
        auto output = makeOutput(block, "Audio");
        // The counter is declared outside the scope, as the callback runs from the writer's
        // destructor.
        output->onFlushed = [&flushes](TDeviceDataOutput*) { ++flushes; };
        output->writeFrame(1.0, "abc", 3, false);
    }
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(readBytes(block + ".Audio.data"), kovaHeader(2) + leDouble(1.0) + le32(3) + "abc");
}

TEST(StorageEncryptOutput, KeepsEverythingUntilClosedThenWritesItSealedWithTheSiteKeys)
{
    vexor::test::TempDir dir;
    // Has to outlive the writer, which seals its data when it is destroyed, and the decrypt call
    // further down.
    ScopedKeyFile keys(dir.path());
    const std::string block = dir.path() + "/KVR20230115-123045678";
    std::string plain;
    int flushes = 0;
    {
        DeviceEncryptOutput output("Blur", 2, block, 3, plainStream(), plainStream());
        output.onFlushed = [&flushes](TDeviceDataOutput*) { ++flushes; };
        for (int i = 0; i < 5; ++i) {
            const std::string payload = "blur data " + std::to_string(i);
            output.writeFrame(1.0 + i, payload.data(), static_cast<int32_t>(payload.size()), false);
            // Builds the records as they would stand in an unencrypted file, to compare with the
            // decrypted content at the end.
            plain += leDouble(1.0 + i) + le32(static_cast<int32_t>(payload.size())) + payload;
            // Code 3 means the flush was ignored. Even with true nothing may be written, since the
            // records are sealed as one piece on closing.
            EXPECT_EQ(output.flush(true).code, 3);
        }
        EXPECT_EQ(flushes, 0);
        EXPECT_EQ(readBytes(block + ".Blur.data"), kovaHeader(2));
    }
    // One call in all: the ignored flushes do not report, and closing reports once.
    EXPECT_EQ(flushes, 1);
    const std::string data = readBytes(block + ".Blur.data");
    ASSERT_GT(data.size(), 8u);
    EXPECT_EQ(data.substr(0, 8), kovaHeader(2));
    // The 8-byte header stays readable in front of the sealed part, so it is cut off before the
    // prefix is checked and before decrypting.
    EXPECT_TRUE(crypto::hasEncryptedPrefix(data.substr(8)));
    EXPECT_EQ(data.find("blur data"), std::string::npos);
    EXPECT_EQ(crypto::decrypt(data.substr(8), crypto::KeySet::site), plain);
    // The index stays plain and addresses the plain layout.
    EXPECT_EQ(readBytes(block + ".Blur.index").substr(8, 20), leDouble(1.0) + le64(8) + le32(11));
}

TEST(StorageEncryptOutput, WithoutSiteKeysNothingOfTheDataReachesTheDisk)
{
    vexor::test::TempDir dir;
    // The second argument leaves out the site keys, so sealing has nothing to work with.
    ScopedKeyFile keys(dir.path(), false);
    const std::string block = dir.path() + "/KVR20230115-123045678";
    StorageResult result;
    {
        DeviceEncryptOutput output("Blur", 2, block, 3, plainStream(), plainStream());
        output.writeFrame(1.0, "secret", 6, false);
        // Closing through finish() hands back the result, which a destructor cannot do. The
        // destructor still runs after it and must not add anything to the files.
        result = output.finish();
    }
    EXPECT_EQ(result.code, -1);
    EXPECT_EQ(readBytes(block + ".Blur.data"), kovaHeader(2));
    EXPECT_EQ(readBytes(block + ".Blur.index"), kovaHeader(2)) << "no entry without its record";
}

// ---- The index reader ------------------------------------------------------------------------------------------------

struct IndexSizeCase {
    // The raw content of the index file; the other three fields are what the reader should make of
    // it.
    std::string bytes;
    int32_t count;
    int32_t version;
    int32_t header;
};

void PrintTo(const IndexSizeCase& c, std::ostream* os)
{
    *os << c.bytes.size() << " bytes, version " << c.version;
}

class StorageIndexFile_parser : public ::testing::TestWithParam<IndexSizeCase> {};

TEST_P(StorageIndexFile_parser, CountsWholeEntriesAfterAnOptionalHeader)
{
    vexor::test::TempDir dir;
    const std::string path = dir.file("x.Video.index");
    writeBytes(path, GetParam().bytes);
    DeviceDataIndexFile index;
    EXPECT_EQ(index.open(path), GetParam().count);
    EXPECT_EQ(index.version(), GetParam().version);
    EXPECT_EQ(index.headerSize(), GetParam().header);
    // One past the last entry and -1 are both out of range. The reader answers with 0.0 for a time
    // and -1 for an offset or size, so callers can check the answer instead of the position first.
    EXPECT_EQ(index.time(index.count()), 0.0);
    EXPECT_EQ(index.offset(index.count()), -1);
    EXPECT_EQ(index.size(index.count()), -1);
    EXPECT_EQ(index.offset(-1), -1);
}

// A file that does not begin with the header counts as version 1 with entries from byte 0.
// Incomplete entries at the end are dropped: 65 bytes after a header give 3 entries, and 59
// without one give 2. Seven bytes are too few for a header or an entry, and an empty file opens
// with count 0.
INSTANTIATE_TEST_SUITE_P(Sizes, StorageIndexFile_parser,
                         ::testing::Values(IndexSizeCase{std::string(7, '\1'), 0, 1, 0},
                                           IndexSizeCase{kovaHeader(2) + std::string(20 * 3 + 5, '\0'), 3, 2, 8},
                                           IndexSizeCase{std::string(20 * 2 + 19, '\0'), 2, 1, 0},
                                           IndexSizeCase{kovaHeader(7), 0, 7, 8}, IndexSizeCase{"", 0, 1, 0}));

TEST(StorageIndexFile, ReadsPagesOfFiftyThousandEntriesAndSearchesWithinOne)
{
    vexor::test::TempDir dir;
    const std::string path = dir.file("big.Video.index");
    std::string bytes = kovaHeader(2);
    const int n = 120000;
    for (int i = 0; i < n; ++i) {
        // Time and offset both follow from the position, so a wrong entry shows at once: entry i
        // has time 1000 + i and offset 8 + 100 * i.
        bytes += leDouble(1000.0 + i) + le64(8 + 100 * int64_t{i}) + le32(88);
    }
    writeBytes(path, bytes);
    DeviceDataIndexFile index;
    ASSERT_EQ(index.open(path), n);
    EXPECT_EQ(index.lastTime(), 1000.0 + n - 1);
    // Entries 49999 and 50000 are the last of page 0 and the first of page 1.
    EXPECT_EQ(index.time(49999), 1000.0 + 49999);
    EXPECT_EQ(index.time(50000), 1000.0 + 50000);
    EXPECT_EQ(index.offset(119999), 8 + 100 * int64_t{119999});
    // From a fresh opening: a search probes page boundaries and reads the page of its answer only.
    ASSERT_EQ(index.open(path), n);
    // The counter is read after opening, and the checks below use the difference, so they do not
    // depend on whether opening sets it back or reads pages itself.
    const uint64_t before = index.pageReads();
    EXPECT_EQ(index.lowerBound(1000.0 + 77777), 77777);
    EXPECT_EQ(index.pageReads() - before, 1u) << "a search reads the page of its answer only";
    // No entry has this time, so the answer is the first one after it, 77791. It lies in the page
    // already loaded.
    EXPECT_EQ(index.lowerBound(1000.0 + 77790.5), 77791);
    EXPECT_EQ(index.pageReads() - before, 1u);
    // Reads alternating between two pages read each once; a third page replaces the one used longer ago.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(index.time(3 + i), 1000.0 + 3 + i);
        EXPECT_EQ(index.time(77000 + i), 1000.0 + 77000 + i);
    }
    EXPECT_EQ(index.pageReads() - before, 2u) << "page 0 once, then nothing";
    // Entry 100000 is in page 2. The loop above ended on page 1, so page 0 was used longer ago and
    // has to make room. Reading page 1 again costs nothing, and page 0 is the fourth read.
    EXPECT_EQ(index.time(100000), 1000.0 + 100000);
    EXPECT_EQ(index.pageReads() - before, 3u);
    EXPECT_EQ(index.time(77000), 1000.0 + 77000);
    EXPECT_EQ(index.pageReads() - before, 3u) << "page 1 stayed";
    EXPECT_EQ(index.time(3), 1000.0 + 3);
    EXPECT_EQ(index.pageReads() - before, 4u) << "page 0 went";
    EXPECT_EQ(index.lowerBound(0.0), 0);
    // A time after every entry gives the count, not -1, so the result has to be checked before it
    // is used as a position.
    EXPECT_EQ(index.lowerBound(1e9), n);
    // Entry 5 has exactly this time; upperBound goes past it to 6, where lowerBound would give 5.
    EXPECT_EQ(index.upperBound(1000.0 + 5), 6);
    EXPECT_FALSE(index.hasGrown());
    // Adds 8 bytes, less than one entry of 20. Growth is seen by file length, before a whole entry
    // is there.
    writeBytes(path, bytes + leDouble(1.0));
    EXPECT_TRUE(index.hasGrown());
}

// ---- The data-file readers --------------------------------------------------------------------------------------------

TEST(StorageCachedFile, WithoutACacheItNeverOpens)
{
    vexor::test::TempDir dir;
    writeBytes(dir.file("d"), "data");
    TCachedFile file;
    file.setCacheSize(0);
    // The file exists, so the refusal comes from the cache size alone.
    EXPECT_FALSE(file.open(dir.file("d")));
    EXPECT_FALSE(file.isOpen());
}

TEST(StorageCachedFile, SmallReadsComeFromOneWindowAndBackwardSeeksKeepThreeQuartersBehind)
{
    vexor::test::TempDir dir;
    std::string content(6 * 1024 * 1024, '\0');
    for (size_t i = 0; i < content.size(); ++i) {
        // The second term shifts the pattern every 4096 bytes, so a read from the neighbouring 4
        // KiB block does not match.
        content[i] = static_cast<char>(i * 31 + (i >> 12));
    }
    writeBytes(dir.file("d"), content);
    TCachedFile file;
    file.setCacheSize(1 << 20);
    ASSERT_TRUE(file.open(dir.file("d")));
    char header[12];
    char payload[100];
    EXPECT_EQ(file.read(header, 12), 12u);
    EXPECT_EQ(file.seek(12, 0), 12);
    EXPECT_EQ(file.read(payload, 100), 100u);
    // Header, seek and payload all lie in the first window of 1 MiB, so reading a record in small
    // steps costs one fill.
    EXPECT_EQ(file.fillCount(), 1u) << "the file is read once";
    EXPECT_EQ(std::string(payload, 100), content.substr(12, 100));

    ASSERT_EQ(file.seek(5 << 20, 0), 5 << 20);
    // Going forward past the window, the new one starts at the target itself.
    EXPECT_EQ(file.windowStart(), 5 << 20);
    ASSERT_EQ(file.seek(4 << 20, 0), 4 << 20);
    // Going back, the window starts 786432 bytes, three quarters of 1 MiB, before the target and
    // ends 262144 bytes after it. Stepping backwards frame by frame then stays in memory, where a
    // window starting at the target would be refilled at each step.
    EXPECT_EQ(file.windowStart(), (4 << 20) - 786432);
    EXPECT_EQ(file.read(payload, 100), 100u);
    EXPECT_EQ(std::string(payload, 100), content.substr(4 << 20, 100));
    // Taken after the read at 4 MiB, so that the comparison covers just the seek back by 1000
    // bytes and its read.
    const uint64_t fills = file.fillCount();
    ASSERT_EQ(file.seek((4 << 20) - 1000, 0), (4 << 20) - 1000);
    EXPECT_EQ(file.read(payload, 100), 100u);
    EXPECT_EQ(file.fillCount(), fills) << "the frames before the target are in the same window";
    // A read across the end of the window goes on in the next one.
    std::string across(300000, '\0');
    ASSERT_EQ(file.seek((5 << 20) - 100000, 0), (5 << 20) - 100000);
    EXPECT_EQ(file.read(across.data(), 300000), 300000u);
    EXPECT_EQ(across, content.substr((5 << 20) - 100000, 300000));
}

TEST(StorageCachedFile, ASeekPastTheEndFails)
{
    vexor::test::TempDir dir;
    writeBytes(dir.file("d"), std::string(1000, 'x'));
    TCachedFile file;
    file.setCacheSize(4096);
    ASSERT_TRUE(file.open(dir.file("d")));
    char b[10];
    file.read(b, 10);
    EXPECT_EQ(file.seek(5000, 0), -1);
    // A failed seek does not keep the old position: it becomes -1 and reads give 0 bytes. The file
    // stays usable, and the next valid seek, to 990, puts it right.
    EXPECT_EQ(file.position(), -1);
    EXPECT_EQ(file.read(b, 10), 0u);
    EXPECT_EQ(file.seek(-1, 0), -1);
    EXPECT_EQ(file.seek(990, 0), 990);
    EXPECT_EQ(file.read(b, 10), 10u);
    // The read before ended exactly at byte 1000, the end of the file, so nothing is left.
    EXPECT_EQ(file.read(b, 10), 0u);
}

TEST(StorageEncryptedFile, ServesTheHeaderAndTheDecryptedRecordsAtThePlainOffsets)
{
    vexor::test::TempDir dir;
    ScopedKeyFile keys(dir.path());
    // The first record is 8 + 4 + 4 = 16 bytes and the second 8 + 4 + 3 = 15. With the header in
    // front they start at offsets 8 and 24.
    const std::string records = leDouble(1.5) + le32(4) + "blur" + leDouble(2.5) + le32(3) + "xyz";
    writeBytes(dir.file("b.Blur.data"), kovaHeader(2) + *crypto::encrypt(records, crypto::KeySet::site));
    EncryptedFile file;
    ASSERT_TRUE(file.open(dir.file("b.Blur.data")));
    char bytes[64];
    EXPECT_EQ(file.read(bytes, 8), 8u);
    EXPECT_EQ(std::string(bytes, 8), kovaHeader(2));
    EXPECT_EQ(file.read(bytes, 16), 16u);
    EXPECT_EQ(std::string(bytes, 16), records.substr(0, 16));
    EXPECT_EQ(file.seek(24, 0), 24);
    // Asking for 64 bytes gives the 15 that are left; a short read is the end of the content, not
    // an error.
    EXPECT_EQ(file.read(bytes, 64), 15u);
    EXPECT_EQ(std::string(bytes, 15), records.substr(16));
    // The size is that of the plain layout, 8 + 31 = 39, not of the sealed file on disk.
    EXPECT_EQ(file.fileSize(), static_cast<int64_t>(8 + records.size()));
    // Set after opening and smaller than a record, yet the 16-byte read below still comes back
    // whole.
    file.setCacheSize(3);
    EXPECT_EQ(file.seek(8, 0), 8);
    EXPECT_EQ(file.read(bytes, 16), 16u) << "the content is not a window to size";
}

struct EncryptedCase {
    const char* name;
    // Whether the reader has the site keys; the writer has them in every case.
    bool siteKeys;
    bool encrypted;
    bool damage;
};

void PrintTo(const EncryptedCase& c, std::ostream* os)
{
    *os << c.name;
}

class StorageEncryptedFile_parser : public ::testing::TestWithParam<EncryptedCase> {};

// Anything but the sealed form of the site keys reads as nothing, never as plain data.
TEST_P(StorageEncryptedFile_parser, UnreadableContentGivesNoBytes)
{
    vexor::test::TempDir dir;
    const std::string records = leDouble(1.5) + le32(4) + "blur";
    std::string body = records;
    {
        // The writer's keys are gone at the end of this scope, before the reader's are set up. In
        // the case without site keys nothing of the writer's can then help the reader.
        ScopedKeyFile writerKeys(dir.path());
        if (GetParam().encrypted) {
            body = *crypto::encrypt(records, crypto::KeySet::site);
        }
    }
    if (GetParam().damage) {
        // Flips one bit in the middle of the body; a single changed bit has to make the whole
        // content unreadable.
        body[body.size() / 2] ^= 1;
    }
    writeBytes(dir.file("b.Blur.data"), kovaHeader(2) + body);
    vexor::test::TempDir other;
    // The same keys as the writer's (the key files are made from one seed), or none of the site.
    ScopedKeyFile readerKeys(other.path(), GetParam().siteKeys);
    EncryptedFile file;
    // Opening succeeds even for unreadable content, so the failure first shows in the read. That
    // read asks for the 8-byte header, which is plain on disk, and even this is not given out.
    ASSERT_TRUE(file.open(dir.file("b.Blur.data")));
    char bytes[32];
    EXPECT_EQ(file.read(bytes, 8), 0u) << GetParam().name;
}

// Each case has one thing wrong: records that were not sealed, a reader without the site keys, and
// sealed records with a changed bit.
INSTANTIATE_TEST_SUITE_P(Contents, StorageEncryptedFile_parser,
                         ::testing::Values(EncryptedCase{"plain", true, false, false},
                                           EncryptedCase{"no site key", false, true, false},
                                           EncryptedCase{"damaged", true, true, true}));
