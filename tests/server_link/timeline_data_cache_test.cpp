/*
 * Exercises a cache of timeline byte records that keeps recent ones in memory and mirrors them to
 * files in a folder. A put changes the memory record at once and leaves the file to a writer with
 * a thread of its own, so the tests call flush, or wait on the writer, before they look at the
 * disk. A get is answered from memory, then from bytes still waiting to be written, then from the
 * file. Later cases replace the writer's save function or clock to fix when writes are due and
 * which thread makes them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/base/streams/memory_stream.h"
#include "common/server_link/timeline/timeline_cache_writer.h"
#include "common/server_link/timeline/timeline_data_cache.h"
#include "tests/common/test_support.h"

namespace timeline_data_cache_test {

using vms_common::kova_core::TimelineCacheWriter;
using vms_common::kova_core::TimelineDataCache;
using vms_common::kova_core::TimelineKey;

// The range is one day long, as end is start + 1; a case that needs another range changes end
// afterwards.
TimelineKey timelineTestKey(uint64_t server, int32_t device, double start, const std::string& name = "Motion")
{
    TimelineKey key;
    key.serverId = server;
    key.deviceId = device;
    key.name = name;
    key.start = start;
    key.end = start + 1;
    return key;
}

TRyxMemoryStream timelineTestStream(const std::string& bytes)
{
    TRyxMemoryStream stream;
    stream.setText(bytes);
    return stream;
}

// The size is passed explicitly because records may hold zero bytes, at which a plain C string
// would stop.
std::string timelineTestText(const TRyxMemoryStream& stream)
{
    return std::string(stream.memory(), stream.size());
}

bool timelineTestFileExists(const vexor::test::TempDir& dir, const std::string& name)
{
    return std::filesystem::exists(dir.file(name));
}

// File names carry "." decimals whatever LC_NUMERIC says (the numbers run repeats under de_DE).
TEST(TimelineDataCache_numbers, PutWritesTheNamedFileAndGetReturnsTheBytes)
{
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.file("TimelineCacheClient"));
    const TimelineKey key = timelineTestKey(12, 1, 100);
    // The length 8 keeps the zero byte and what follows it; built from the literal alone, the
    // string would be just "day".
    cache.put(key, timelineTestStream(std::string("day\0data", 8)));
    ASSERT_TRUE(cache.flush());

    EXPECT_TRUE(timelineTestFileExists(dir, "TimelineCacheClient/12-1-Motion-100.000-101.000.dat"));
    // Starting with other bytes shows that get replaces the stream's content and does not append
    // to it. The position must then be 0, so that a caller reads from the first byte.
    TRyxMemoryStream out = timelineTestStream("stale");
    ASSERT_TRUE(cache.get(key, out));
    EXPECT_EQ(timelineTestText(out), std::string("day\0data", 8));
    EXPECT_EQ(out.position(), 0u);
}

TEST(TimelineDataCache_numbers, FileNameRoundsToThreeDecimals)
{
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.path());
    // The largest 64-bit server id would print as -1 if it passed through a signed type, and the
    // negative device adds a second dash to the name.
    TimelineKey key = timelineTestKey(18446744073709551615ull, -3, 45000.12345);
    // Rounds up over the whole number, 45000.9999 to 45001.000, while the start 45000.12345 goes
    // down to 45000.123.
    key.end = 45000.9999;
    EXPECT_EQ(cache.fileName(key), dir.path() + "/18446744073709551615--3-Motion-45000.123-45001.000.dat");
}

TEST(TimelineDataCache, NameWithPathCharactersStaysInTheFolder)
{
    vexor::test::TempDir dir;
    // The trailing slash must not be doubled in the file name.
    TimelineDataCache cache(dir.file("cache/"));
    // Both slashes, the backslash and the newline each become an underscore. The dots stay, since
    // without a separator they are plain characters of one file name.
    const TimelineKey key = timelineTestKey(1, 2, 100, "../../x\\y\n");
    EXPECT_EQ(cache.fileName(key), dir.path() + "/cache/1-2-.._.._x_y_-100.000-101.000.dat");
    cache.put(key, timelineTestStream("z"));
    ASSERT_TRUE(cache.flush());
    EXPECT_TRUE(timelineTestFileExists(dir, "cache/1-2-.._.._x_y_-100.000-101.000.dat"));
}

TEST(TimelineDataCache, RestartLoadsTheFile)
{
    vexor::test::TempDir dir;
    const TimelineKey key = timelineTestKey(12, 1, 100);
    {
        // No flush here: the end of this scope destroys the first cache, and that alone must leave
        // the file complete for the second one to read.
        TimelineDataCache cache(dir.path());
        cache.put(key, timelineTestStream("first run"));
    }
    TimelineDataCache cache(dir.path());
    TRyxMemoryStream out;
    ASSERT_TRUE(cache.get(key, out));
    EXPECT_EQ(timelineTestText(out), "first run");
}

TEST(TimelineDataCache, MissIsRememberedEmptyUntilPut)
{
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.path());
    const TimelineKey key = timelineTestKey(12, 1, 100);
    TRyxMemoryStream out = timelineTestStream("caller's old bytes");
    // A miss returns false and also empties the caller's stream, so old bytes can't be taken for
    // the day's data.
    EXPECT_FALSE(cache.get(key, out));
    EXPECT_EQ(out.size(), 0u);
    // The second get returns true with no bytes: true means that a record is held, not that it has
    // content, so callers have to look at the size as well.
    EXPECT_TRUE(cache.get(key, out));
    EXPECT_EQ(out.size(), 0u);
    EXPECT_FALSE(timelineTestFileExists(dir, "12-1-Motion-100.000-101.000.dat"));

    cache.put(key, timelineTestStream("now"));
    EXPECT_TRUE(cache.get(key, out));
    EXPECT_EQ(timelineTestText(out), "now");
}

// The second record is the shorter one on purpose: written over the first without cutting the
// file, it would leave "new and longer".
TEST(TimelineDataCache, PutReplacesTheRecordAndTheFile)
{
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.path());
    const TimelineKey key = timelineTestKey(12, 1, 100);
    cache.put(key, timelineTestStream("old and longer"));
    cache.put(key, timelineTestStream("new"));
    TRyxMemoryStream out;
    ASSERT_TRUE(cache.get(key, out));
    EXPECT_EQ(timelineTestText(out), "new");
    ASSERT_TRUE(cache.flush());
    EXPECT_EQ(vexor::test::readFile(dir.file("12-1-Motion-100.000-101.000.dat")), "new");
}

TEST(TimelineDataCache, KeysDifferingInAnyFieldAreDistinct)
{
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.path());
    const TimelineKey base = timelineTestKey(12, 1, 100);
    cache.put(base, timelineTestStream("base"));
    TimelineKey other = base;
    other.markA = 77;  // marks take no part in matching
    TRyxMemoryStream out;
    ASSERT_TRUE(cache.get(other, out));
    EXPECT_EQ(timelineTestText(out), "base");

    // The first three keys change one field of the base: server, device or name. The fourth moves
    // start to 100.5 and, through the helper, end to 101.5; a change of end alone follows after
    // the loop.
    for (TimelineKey changed : {timelineTestKey(13, 1, 100), timelineTestKey(12, 2, 100),
                                timelineTestKey(12, 1, 100, "Audio"), timelineTestKey(12, 1, 100.5)}) {
        // False is expected just for the first get of a key, as the miss is then remembered and a
        // second get would return true.
        EXPECT_FALSE(cache.get(changed, out)) << changed.serverId << "/" << changed.deviceId << "/" << changed.name;
    }
    TimelineKey longer = base;
    longer.end = 102;
    EXPECT_FALSE(cache.get(longer, out));
}

TEST(TimelineDataCache, HundredAndFirstRecordDropsTheLeastRecentlyUsed)
{
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.path());
    // Days 0 to 99 fill the cache to its bound, with day 0 the least recently used.
    for (int day = 0; day < 100; ++day) {
        cache.put(timelineTestKey(1, 1, day), timelineTestStream("d" + std::to_string(day)));
    }
    TRyxMemoryStream out;
    ASSERT_TRUE(cache.get(timelineTestKey(1, 1, 0), out));  // refreshes day 0: day 1 is now the oldest
    // The flush must come before the files are deleted: a write still waiting could create a file
    // again, or answer the get of day 1 from its bytes.
    ASSERT_TRUE(cache.flush());
    // Memory is told apart from the file by deleting the files: a record still in memory is found.
    std::filesystem::remove(dir.file("1-1-Motion-0.000-1.000.dat"));
    std::filesystem::remove(dir.file("1-1-Motion-1.000-2.000.dat"));
    std::filesystem::remove(dir.file("1-1-Motion-2.000-3.000.dat"));

    // Record 101 pushes out day 1, the oldest since day 0 was read.
    cache.put(timelineTestKey(1, 1, 100), timelineTestStream("d100"));
    EXPECT_TRUE(cache.get(timelineTestKey(1, 1, 0), out));
    EXPECT_EQ(timelineTestText(out), "d0");
    EXPECT_TRUE(cache.get(timelineTestKey(1, 1, 2), out));
    EXPECT_EQ(timelineTestText(out), "d2");
    // Checked last, because this miss leaves an empty record of its own in the cache.
    EXPECT_FALSE(cache.get(timelineTestKey(1, 1, 1), out)) << "dropped from memory, and its file is gone";
}

TEST(TimelineDataCache, RemoveOlderThanTakesOnlyThatServerAndDevice)
{
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.path());
    cache.put(timelineTestKey(12, 1, 99), timelineTestStream("a"));
    cache.put(timelineTestKey(12, 1, 100), timelineTestStream("b"));
    cache.put(timelineTestKey(12, 1, 101), timelineTestStream("c"));
    // Device 10 and server 120 share their leading digits with device 1 and server 12, so
    // comparing the start of the file name without the dashes would delete their files too.
    cache.put(timelineTestKey(12, 10, 99), timelineTestStream("other device"));
    cache.put(timelineTestKey(120, 1, 99), timelineTestStream("other server"));
    // Day 50 lies well before the cut, yet its file is expected to stay: the dash inside the name
    // gives the file name one part more than usual.
    cache.put(timelineTestKey(12, 1, 50, "Line-Cross"), timelineTestStream("dash in name"));
    // Two files the cache did not write: this one has too few parts, the next has the right number
    // of parts but no number for its start. Both must be left alone.
    vexor::test::writeFile(dir.file("12-1-x.dat"), "foreign");
    vexor::test::writeFile(dir.file("12-1-Motion-abc-1.dat"), "foreign");

    // The cut falls inside day 101, which therefore stays; day 100 ends at 101.0 and goes.
    cache.removeOlderThan(12, 1, 101.7);
    // After the flush the files expected to stay are on disk, and a removed one can't turn up late
    // from a waiting write.
    ASSERT_TRUE(cache.flush());

    EXPECT_FALSE(timelineTestFileExists(dir, "12-1-Motion-99.000-100.000.dat"));
    EXPECT_FALSE(timelineTestFileExists(dir, "12-1-Motion-100.000-101.000.dat"));
    EXPECT_TRUE(timelineTestFileExists(dir, "12-1-Motion-101.000-102.000.dat"));
    EXPECT_TRUE(timelineTestFileExists(dir, "12-10-Motion-99.000-100.000.dat"));
    EXPECT_TRUE(timelineTestFileExists(dir, "120-1-Motion-99.000-100.000.dat"));
    EXPECT_TRUE(timelineTestFileExists(dir, "12-1-Line-Cross-50.000-51.000.dat"));
    EXPECT_TRUE(timelineTestFileExists(dir, "12-1-x.dat"));
    EXPECT_TRUE(timelineTestFileExists(dir, "12-1-Motion-abc-1.dat"));

    TRyxMemoryStream out;
    EXPECT_FALSE(cache.get(timelineTestKey(12, 1, 100), out)) << "memory record removed too";
    EXPECT_TRUE(cache.get(timelineTestKey(12, 1, 101), out));
    EXPECT_TRUE(cache.get(timelineTestKey(12, 10, 99), out));
    EXPECT_EQ(timelineTestText(out), "other device");
}

TEST(TimelineDataCache, UnwritableFolderKeepsWorkingInMemory)
{
    vexor::test::TempDir dir;
    vexor::test::writeFile(dir.file("blocker"), "a file where the folder should be");
    // The parent of this folder is a regular file, so the folder can't be created and no record
    // can reach the disk.
    TimelineDataCache cache(dir.file("blocker/sub"));
    const TimelineKey key = timelineTestKey(1, 1, 1);
    cache.put(key, timelineTestStream("kept"));
    TRyxMemoryStream out;
    ASSERT_TRUE(cache.get(key, out));
    EXPECT_EQ(timelineTestText(out), "kept");
    cache.removeOlderThan(1, 1, 5);  // a missing folder is no error
    // With no file to fall back on, a miss shows that the memory record is gone.
    EXPECT_FALSE(cache.get(key, out));
}

TEST(TimelineDataCache, ThreadsSharingTheCacheSeeWholeRecords)
{
    // The timeline client and the timeline panel call in from different threads: every get must see
    // the bytes of one whole put (or nothing), and the memory bound must hold throughout.
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.path());
    std::vector<std::thread> threads;
    // One counter per thread: each thread writes its own element, so the vector needs no lock, and
    // it is read after the joins.
    std::vector<int> torn(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, &torn, t] {
            TRyxMemoryStream out;
            for (int i = 0; i < 150; ++i) {
                // 7 and 150 have no common factor, so each thread passes through all 150 days
                // once, in an order shifted by t. That is more days than the cache holds, so
                // records are dropped while other threads use them.
                const TimelineKey key = timelineTestKey(7, 1, (i * 7 + t) % 150);
                // Length and letter both name the writer: thread 2 puts 66 times 'c'. Bytes mixed
                // from two puts show up as more than one letter.
                const std::string bytes(64 + t, static_cast<char>('a' + t));
                if (i % 3 == 0) {
                    // Puts come first, so of i = 49, 99 and 149 only 49 and 149 reach the removal;
                    // 99 is divisible by 3.
                    cache.put(key, timelineTestStream(bytes));
                } else if (i % 50 == 49) {
                    cache.removeOlderThan(7, 1, 20);
                } else if (cache.get(key, out) && out.size() > 0) {
                    // Empty streams are passed over above, since a remembered miss by another
                    // thread is a valid answer.
                    const std::string seen = timelineTestText(out);
                    if (seen.size() < 64 || seen.size() > 67 || seen != std::string(seen.size(), seen[0])) {
                        ++torn[t];
                    }
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(torn, std::vector<int>(4, 0));
}

// A server asked again answers with the bytes it sent before: the cache keeps them, and no file is written
// again, whether the bytes came by an earlier answer or from the file of an earlier run.
TEST(TimelineDataCache, TheSameBytesAgainWriteNothing)
{
    vexor::test::TempDir dir;
    const TimelineKey key = timelineTestKey(7300, 1, 100);
    const std::string day(86400, '\x07');
    {
        TimelineDataCache cache(dir.path());
        // The result of put tells whether the bytes differ from the record held.
        EXPECT_TRUE(cache.put(key, timelineTestStream(day)));
        ASSERT_TRUE(cache.flush());
        EXPECT_EQ(cache.writer().writes(), 1u);
        for (int again = 0; again < 50; ++again) {
            EXPECT_FALSE(cache.put(key, timelineTestStream(day)));
        }
        ASSERT_TRUE(cache.flush());
        EXPECT_EQ(cache.writer().writes(), 1u);
        EXPECT_TRUE(cache.put(key, timelineTestStream(day + "x"))) << "other bytes are a change";
        // The comparison is with the latest put, not with an earlier one or the file. This put
        // also leaves the original day as the content that the runs below start from.
        EXPECT_TRUE(cache.put(key, timelineTestStream(day))) << "and so are the old ones after it";
    }
    // Another run: read from its file first, or answered before anything was read.
    for (const bool readFirst : {true, false}) {
        // A new cache counts its writes from zero, so the count below belongs to this pass alone.
        TimelineDataCache cache(dir.path());
        if (readFirst) {
            TRyxMemoryStream out;
            ASSERT_TRUE(cache.get(key, out));
            EXPECT_FALSE(cache.put(key, timelineTestStream(day)));
        } else {
            // Nothing is in memory here, so avoiding the write depends on the bytes already in the
            // file. The result of put is left unchecked.
            cache.put(key, timelineTestStream(day));
        }
        ASSERT_TRUE(cache.flush());
        EXPECT_EQ(cache.writer().writes(), 0u) << (readFirst ? "read first" : "not read first");
        EXPECT_EQ(vexor::test::readFile(cache.fileName(key)), day);
    }
}

// An empty answer is news after a miss (the miss is remembered empty in memory only): its file marks the day as
// known to hold nothing in the next run.
TEST(TimelineDataCache, AnEmptyAnswerAfterAMissIsWritten)
{
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.path());
    const TimelineKey key = timelineTestKey(12, 1, 100);
    TRyxMemoryStream out;
    EXPECT_FALSE(cache.get(key, out));
    // The record in memory is empty already, but it stands for a miss and not for an answer, so
    // the put still counts as a change.
    EXPECT_TRUE(cache.put(key, TRyxMemoryStream()));
    ASSERT_TRUE(cache.flush());
    EXPECT_TRUE(std::filesystem::exists(cache.fileName(key)));
}

// The cache's own test clock: writes are due by it, so a case that keeps it still sees which writes wait.
class TimelineDataCacheClock {
public:
    // The returned function keeps a pointer to this object, so the clock must outlive the cache
    // that uses it; the tests declare it first for that reason.
    TimelineCacheWriter::Clock clock()
    {
        return [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now_.load())); };
    }
    void advance(std::chrono::milliseconds by) { now_ += by.count(); }

private:
    // Milliseconds. Atomic, because the test moves the clock while the writer's thread may be
    // reading it.
    std::atomic<int64_t> now_{5000000};
};

// The UI thread hands the bytes over and goes on; the file is written by the cache's thread, once an interval
// at most (here a second), with the latest bytes.
TEST(TimelineDataCache, FilesAreWrittenOffTheCallersThreadOnceAnIntervalAtMost)
{
    vexor::test::TempDir dir;
    std::mutex mutex;
    std::condition_variable saved;
    std::vector<std::pair<std::thread::id, std::string>> saves;  // Guarded by mutex.
    // Takes the place of writing the file: it notes the thread and the bytes and reports success.
    // It refers to the locals above, which are declared before the cache and so outlive its
    // writer.
    const auto save = [&](const std::string&, const std::string& bytes) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            saves.emplace_back(std::this_thread::get_id(), bytes);
        }
        saved.notify_all();
        return true;
    };
    TimelineDataCacheClock clock;
    TimelineDataCache cache(dir.path(),
                            std::make_unique<TimelineCacheWriter>(save, clock.clock(), std::chrono::seconds(1)));
    const TimelineKey key = timelineTestKey(7300, 1, 100);
    cache.put(key, timelineTestStream("answer 0"));
    // The first write's moment is the clock's reading at it: the clock moves on only after it.
    ASSERT_TRUE(cache.writer().waitUntilSeen(std::chrono::seconds(30)));
    for (int n = 1; n < 200; ++n) {
        cache.put(key, timelineTestStream("answer " + std::to_string(n)));
        // Odd n from 1 to 199 make 100 steps of 9 ms, 900 ms in all, which stays within the
        // one-second interval.
        if (n % 2 == 1) {
            clock.advance(std::chrono::milliseconds(9));
        }
    }
    TRyxMemoryStream out;
    ASSERT_TRUE(cache.get(key, out));
    EXPECT_EQ(timelineTestText(out), "answer 199");
    // Without this wait a single save could just mean that the writer's thread had not yet looked
    // at the later puts.
    ASSERT_TRUE(cache.writer().waitUntilSeen(std::chrono::seconds(30)));
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(saves.size(), 1u) << "written again within the second";
        EXPECT_NE(saves[0].first, std::this_thread::get_id());
    }
    // 900 + 100 ms is exactly one second after the first write, and that already makes the next
    // one due.
    clock.advance(std::chrono::milliseconds(100));
    std::unique_lock<std::mutex> lock(mutex);
    // The condition looks at the count, so a save made before the wait begins is not missed.
    ASSERT_TRUE(saved.wait_for(lock, std::chrono::seconds(30), [&] { return saves.size() >= 2; }));
    // Answers 1 to 198 were replaced while they waited and are not saved.
    EXPECT_EQ(saves[1].second, "answer 199");
    EXPECT_NE(saves[1].first, std::this_thread::get_id());
}

// Bytes that wait for their write are newer than the file: a record dropped from memory meanwhile is read from
// them, and a day deleted meanwhile does not come back with them.
TEST(TimelineDataCache, WaitingBytesAreReadBeforeTheFileAndDroppedWithTheirDay)
{
    vexor::test::TempDir dir;
    TimelineDataCacheClock clock;
    TimelineDataCache cache(dir.path(),
                            std::make_unique<TimelineCacheWriter>(TimelineCacheWriter::Save(), clock.clock()));
    const TimelineKey early = timelineTestKey(12, 1, 99);
    const TimelineKey waiting = timelineTestKey(12, 1, 200);
    // The first write of a key is due at once, so these bytes reach the files although the clock
    // stands still. The second puts find the interval still running and wait.
    for (const TimelineKey& key : {early, waiting}) {
        cache.put(key, timelineTestStream("on disk"));
    }
    ASSERT_TRUE(cache.writer().waitUntilSeen(std::chrono::seconds(30)));
    for (const TimelineKey& key : {early, waiting}) {
        cache.put(key, timelineTestStream("waiting"));
    }
    // As many other records as the cache holds push both keys out of memory.
    for (int day = 0; day < static_cast<int>(TimelineDataCache::kMaxRecords); ++day) {
        cache.put(timelineTestKey(13, 1, day), timelineTestStream("other"));
    }
    ASSERT_TRUE(cache.writer().waitUntilSeen(std::chrono::seconds(30)));
    EXPECT_EQ(vexor::test::readFile(cache.fileName(waiting)), "on disk") << "the clock stands: the write waits";
    TRyxMemoryStream out;
    // Memory no longer has this record and the file says "on disk", so "waiting" can come only
    // from the bytes held for writing.
    ASSERT_TRUE(cache.get(waiting, out));
    EXPECT_EQ(timelineTestText(out), "waiting");

    cache.removeOlderThan(12, 1, 150);
    // A flush writes what is waiting even though the clock has not moved. Had the early day's
    // bytes been kept, its file would come back here.
    ASSERT_TRUE(cache.flush());
    EXPECT_FALSE(std::filesystem::exists(cache.fileName(early)));
    EXPECT_EQ(vexor::test::readFile(cache.fileName(waiting)), "waiting");
}

}  // namespace timeline_data_cache_test
