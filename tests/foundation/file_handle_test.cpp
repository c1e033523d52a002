/*
 * Exercises the kova file functions against real files on disk, mostly in a TempDir created by the
 * test. A test opens a handle, checks return values and the position through fileTell, closes the
 * handle, and then reads the file back by independent means. The tests cover mode letters, 64-bit
 * offsets, item counting, failed and short writes, advisory locks and inheritance by child
 * processes. Process-wide settings are changed only inside a child process, so they cannot leak
 * into later tests.
 */
#include "common/base/files/file_handle.h"

#include "tests/common/file_lock_support.h"
#include "tests/common/test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

using vexor::test::readFile;
using vexor::test::TempDir;
using vexor::test::writeFile;

namespace {

// In rows where opens is false the test returns before it looks at position or contentAfterOpen,
// so the nullptr there is not dereferenced.
struct ModeCase {
    const char* mode;
    bool fileExists;
    bool opens;
    bool canRead;
    bool canWrite;
    const char* contentAfterOpen;  // nullptr: file must not exist
    int64_t position;  // position right after opening
};

class FileHandle_Modes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(FileHandle_Modes, FollowTheModeLetters)
{
    const ModeCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("f.bin");
    if (c.fileExists) {
        writeFile(path, "0123456789");
    }
    kova::FileHandle h = kova::fileOpen(path, c.mode, 0);
    ASSERT_EQ(h != nullptr, c.opens) << c.mode;
    // A null handle gets past the ASSERT only when the row expects it. The failed open must also
    // leave the folder as it was: "rb" on a missing file must not create one.
    if (!h) {
        EXPECT_EQ(std::filesystem::exists(path), c.fileExists);
        return;
    }
    EXPECT_EQ(kova::fileTell(h), c.position);
    char byte = 0;
    // Append modes start at the end, so without the rewind a read would return nothing whether or
    // not the handle may read.
    kova::fileRewind(h);
    // An empty file yields 0 items even with read access, so the expected value needs both the
    // access right and a first byte.
    EXPECT_EQ(kova::fileRead(&byte, 1, 1, h) == 1, c.canRead && c.contentAfterOpen[0] != '\0') << c.mode;
    EXPECT_EQ(kova::fileWrite("W", 1, 1, h) == 1, c.canWrite) << c.mode;
    EXPECT_TRUE(kova::fileCloseAndClear(h));
    EXPECT_EQ(h, nullptr);
    // The write above has changed the file in the writable rows, so the content is compared only
    // where that write had to fail.
    if (!c.canWrite) {
        EXPECT_EQ(readFile(path), c.contentAfterOpen);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FileHandle_Modes,
                         ::testing::Values(ModeCase{"rb", false, false, false, false, nullptr, 0},
                                           ModeCase{"rb", true, true, true, false, "0123456789", 0},
                                           ModeCase{"wb", false, true, false, true, "", 0},
                                           ModeCase{"wb", true, true, false, true, "", 0},  // emptied
                                           ModeCase{"ab", true, true, false, true, "0123456789", 10},
                                           ModeCase{"ab", false, true, false, true, "", 0},
                                           ModeCase{"r+b", true, true, true, true, "0123456789", 0},
                                           ModeCase{"r+b", false, false, false, false, nullptr, 0},
                                           ModeCase{"w+", true, true, false, true, "",
                                                    0},  // "+" adds write access only
                                           ModeCase{"a+", true, true, false, true, "0123456789", 10},
                                           ModeCase{"b", true, false, false, false, nullptr, 0},  // no creation rule
                                           ModeCase{"", true, false, false, false, nullptr, 0},
                                           ModeCase{"wr", true, true, true, true, "0123456789",
                                                    0}));  // last rule wins: existing, no truncation

TEST(FileHandle, AppendWritesAtTheEnd)
{
    TempDir dir;
    const std::string path = dir.file("log.txt");
    writeFile(path, "0123456789");
    kova::FileHandle h = kova::fileOpen(path, "ab", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(kova::fileTell(h), 10);
    EXPECT_EQ(kova::fileWrite("ab", 1, 2, h), 2u);
    kova::fileClose(h);
    EXPECT_EQ(readFile(path), "0123456789ab");
}

TEST(FileHandle, SeekBeyondFourGigabytes)
{
    TempDir dir;
    kova::FileHandle h = kova::fileOpen(dir.file("big"), "wb", 0);
    ASSERT_NE(h, nullptr);
    // 5 * 2^30 lies above 2^32 = 4294967296. An offset cut to 32 bits would come out as
    // 1073741824, and the comparisons below would fail.
    const int64_t fiveGiB = 5368709120LL;
    ASSERT_TRUE(kova::fileTruncate(h, fiveGiB));  // sparse: no disk space used
    // Growing the file also moves the position to the new end.
    EXPECT_EQ(kova::fileTell(h), fiveGiB);
    EXPECT_EQ(kova::fileSeek(h, 0, 0), 0);
    EXPECT_EQ(kova::fileSeek(h, 0, 2), fiveGiB);
    // Origins are 0 for the start, 1 for the current position and 2 for the end. This step relies
    // on the seek before it, which left the position at 5 GiB: 5368709120 - 5368709120 + 7 = 7.
    EXPECT_EQ(kova::fileSeek(h, -fiveGiB + 7, 1), 7);
    // A target before the start of the file and an unknown origin both give -1.
    EXPECT_EQ(kova::fileSeek(h, -1, 0), -1);
    EXPECT_EQ(kova::fileSeek(h, 0, 3), -1);
    kova::fileClose(h);
}

TEST(FileHandle, ReadCountsWholeItemsOnly)
{
    TempDir dir;
    writeFile(dir.file("ten"), "ABCDEFGHIJ");
    kova::FileHandle h = kova::fileOpen(dir.file("ten"), "rb", 0);
    ASSERT_NE(h, nullptr);
    char buffer[12] = {};
    // 12 bytes are asked for and 10 are there: 10 / 4 gives 2 whole items, and the leftover "IJ"
    // is not counted. Those two bytes are consumed all the same, which is why the next read finds
    // the end.
    EXPECT_EQ(kova::fileRead(buffer, 4, 3, h), 2u);
    EXPECT_EQ(std::string(buffer, 10), "ABCDEFGHIJ");  // the partial item is in the buffer
    EXPECT_EQ(kova::fileRead(buffer, 1, 1, h), 0u);  // at the end
    kova::fileClose(h);
}

TEST(FileHandle, ItemSizeZeroReadsNothing)
{
    TempDir dir;
    writeFile(dir.file("f"), "abc");
    kova::FileHandle h = kova::fileOpen(dir.file("f"), "rb", 0);
    ASSERT_NE(h, nullptr);
    char buffer[4] = {'-', '-', '-', '-'};
    // With an item size of 0 the byte count is 0, so neither the position nor the buffer may
    // change.
    EXPECT_EQ(kova::fileRead(buffer, 0, 3, h), 0u);
    EXPECT_EQ(kova::fileTell(h), 0);
    EXPECT_EQ(buffer[0], '-');
    kova::fileClose(h);
}

TEST(FileHandle, OverflowingByteCountIsRejected)
{
    TempDir dir;
    kova::FileHandle h = kova::fileOpen(dir.file("f"), "w", 0);
    ASSERT_NE(h, nullptr);
    char byte = 0;
    // With a 64-bit size_t the product (2^63 - 1) * 3 wraps to 2^63 - 3, so the overflow has to be
    // detected before multiplying. The buffer is a single byte.
    EXPECT_EQ(kova::fileWrite(&byte, SIZE_MAX / 2, 3, h), 0u);
    EXPECT_EQ(kova::fileRead(&byte, SIZE_MAX / 2, 3, h), 0u);
    kova::fileClose(h);
}

TEST(FileHandle, CloseAndClearOfNullIsFalse)
{
    kova::FileHandle h = nullptr;
    EXPECT_FALSE(kova::fileCloseAndClear(h));
    EXPECT_EQ(h, nullptr);
}

TEST(FileHandle, Utf8PathOpensTheFileOfThatName)
{
    TempDir dir;
    // The literal is split because "b" is a hex digit: written in one piece, the escape \x9C would
    // swallow it.
    const std::string path = dir.file("Kamera \xC3\x9C"
                                      "bersicht \xE6\x97\xA5.txt");  // "Kamera Übersicht 日.txt"
    kova::FileHandle h = kova::fileOpen(path, "wb", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(kova::fileWrite("x", 1, 1, h), 1u);
    kova::fileClose(h);
    bool found = false;
    // The name is compared with the directory listing, byte for byte. Opening the file again
    // through kova would not reveal a name that is altered the same way each time.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        found = found || e.path().filename().string() == "Kamera \xC3\x9C"
                                                         "bersicht \xE6\x97\xA5.txt";
    }
    EXPECT_TRUE(found);
}

TEST(FileHandle, FolderDoesNotOpen)
{
    TempDir dir;
    // On Linux a plain read-only open() of a folder succeeds, yet fileOpen has to return null for
    // it.
    EXPECT_EQ(kova::fileOpen(dir.path(), "rb", 0), nullptr);
}

TEST(FileHandle, FailedWriteReportsZero)
{
    // /dev/full answers writes with ENOSPC. A machine without it skips the test, but CI must fail
    // so that the gap is noticed.
    if (access("/dev/full", W_OK) != 0) {
        if (vexor::test::runningInCi()) {
            FAIL() << "/dev/full is needed";
        }
        GTEST_SKIP() << "/dev/full is not there";
    }
    kova::FileHandle h = kova::fileOpen("/dev/full", "r+", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(kova::fileWrite("data", 1, 4, h), 0u);
    // errno is read before fileClose, which could overwrite it.
    EXPECT_EQ(errno, ENOSPC);
    kova::fileClose(h);
}

TEST(FileHandle, ShortWriteReportsZero)
{
    TempDir dir;
    const std::string path = dir.file("capped");
    // The file size limit and the ignored signal apply to a whole process, so they are set in a
    // child.
    const int code = vexor::test::runInChild([&] {
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Once it is
        // ignored, the write fails with an error instead.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        kova::FileHandle h = kova::fileOpen(path, "wb", kova::FileOpenWriteThrough);
        if (!h) {
            return 10;
        }
        const std::string data(640, 'x');
        // Ten items of 64 bytes make 640 bytes, but only the first 64 fit under the limit. The
        // result must be 0, not 1, although one whole item reached the file.
        const size_t items = kova::fileWrite(data.data(), 64, 10, h);
        kova::fileClose(h);
        // Exit code 10 means the open failed and 11 means the item count was wrong.
        return items == 0 ? 0 : 11;
    });
    EXPECT_EQ(code, 0);
    // The bytes written before the failure stay in the file, so a result of 0 does not mean that
    // the file is unchanged.
    EXPECT_EQ(readFile(path).size(), 64u);
}

TEST(FileHandle, TruncateCutsAndPositions)
{
    TempDir dir;
    writeFile(dir.file("f"), "0123456789");
    kova::FileHandle h = kova::fileOpen(dir.file("f"), "r+b", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(kova::fileTruncate(h, 4));
    EXPECT_EQ(kova::fileTell(h), 4);
    // A negative size is refused and leaves the four remaining bytes alone, as the read at the end
    // confirms.
    EXPECT_FALSE(kova::fileTruncate(h, -1));
    EXPECT_TRUE(kova::fileFlush(h));
    kova::fileClose(h);
    EXPECT_EQ(readFile(dir.file("f")), "0123");
}

TEST(FileHandle, LockIsVisibleToTheShellsFlock)
{
    VEXOR_REQUIRE_PROGRAM(flock, "flock");
    TempDir dir;
    const std::string path = dir.file("locked");
    writeFile(path, "x");
    kova::FileHandle h = kova::fileOpen(path, "rb", 0);
    ASSERT_NE(h, nullptr);
    // With -n the flock program exits non-zero at once instead of waiting, so the exit status
    // tells whether the lock is held.
    const std::string probe = flock + " -n " + path + " true";
    ASSERT_EQ(kova::fileLock(h), 0);
    EXPECT_NE(std::system(probe.c_str()), 0);
    ASSERT_EQ(kova::fileUnlock(h), 0);
    EXPECT_EQ(std::system(probe.c_str()), 0);
    kova::fileClose(h);
}

TEST(FileHandle, LockWaitsForAnotherHolder)
{
    TempDir dir;
    const std::string path = dir.file("locked");
    writeFile(path, "x");
    kova::FileHandle first = kova::fileOpen(path, "rb", 0);
    // flock locks belong to the open file description. Opening the file twice gives two of them,
    // which compete even within one process.
    kova::FileHandle second = kova::fileOpen(path, "rb", 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(kova::fileLock(first), 0);
    std::atomic<bool> locked{false};
    std::thread waiter([&] {
        EXPECT_EQ(kova::fileLock(second), 0);
        locked = true;
    });
    // Without this wait the check below could pass merely because the thread had not started yet.
    ASSERT_TRUE(vexor::test::waitForFlockWaiter(path, std::chrono::seconds(5)));
    EXPECT_FALSE(locked);
    EXPECT_EQ(kova::fileUnlock(first), 0);
    waiter.join();
    EXPECT_TRUE(locked);
    kova::fileClose(first);
    kova::fileClose(second);
}

TEST(FileHandle, FopenUtf8KeepsTheModeAndIsNotInherited)
{
    TempDir dir;
    writeFile(dir.file("log.txt"), "abc");
    FILE* f = kova::fopenUtf8(dir.file("log.txt"), "a+b");
    ASSERT_NE(f, nullptr);
    // The close-on-exec flag keeps the descriptor out of programs started later through exec.
    EXPECT_TRUE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC);
    std::fputs("def", f);
    std::fclose(f);
    EXPECT_EQ(readFile(dir.file("log.txt")), "abcdef");
    EXPECT_EQ(kova::fopenUtf8(dir.file("missing/x"), "rb"), nullptr);
}

}  // namespace
