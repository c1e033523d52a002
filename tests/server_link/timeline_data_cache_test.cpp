#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/base/streams/memory_stream.h"
#include "common/server_link/timeline/timeline_data_cache.h"
#include "tests/common/test_support.h"

namespace timeline_data_cache_test {

using vms_common::kova_core::TimelineDataCache;
using vms_common::kova_core::TimelineKey;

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
    cache.put(key, timelineTestStream(std::string("day\0data", 8)));

    EXPECT_TRUE(timelineTestFileExists(dir, "TimelineCacheClient/12-1-Motion-100.000-101.000.dat"));
    TRyxMemoryStream out = timelineTestStream("stale");
    ASSERT_TRUE(cache.get(key, out));
    EXPECT_EQ(timelineTestText(out), std::string("day\0data", 8));
    EXPECT_EQ(out.position(), 0u);
}

TEST(TimelineDataCache_numbers, FileNameRoundsToThreeDecimals)
{
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.path());
    TimelineKey key = timelineTestKey(18446744073709551615ull, -3, 45000.12345);
    key.end = 45000.9999;
    EXPECT_EQ(cache.fileName(key), dir.path() + "/18446744073709551615--3-Motion-45000.123-45001.000.dat");
}

TEST(TimelineDataCache, NameWithPathCharactersStaysInTheFolder)
{
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.file("cache/"));
    const TimelineKey key = timelineTestKey(1, 2, 100, "../../x\\y\n");
    EXPECT_EQ(cache.fileName(key), dir.path() + "/cache/1-2-.._.._x_y_-100.000-101.000.dat");
    cache.put(key, timelineTestStream("z"));
    EXPECT_TRUE(timelineTestFileExists(dir, "cache/1-2-.._.._x_y_-100.000-101.000.dat"));
}

TEST(TimelineDataCache, RestartLoadsTheFile)
{
    vexor::test::TempDir dir;
    const TimelineKey key = timelineTestKey(12, 1, 100);
    {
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
    EXPECT_FALSE(cache.get(key, out));
    EXPECT_EQ(out.size(), 0u);
    EXPECT_TRUE(cache.get(key, out));
    EXPECT_EQ(out.size(), 0u);
    EXPECT_FALSE(timelineTestFileExists(dir, "12-1-Motion-100.000-101.000.dat"));

    cache.put(key, timelineTestStream("now"));
    EXPECT_TRUE(cache.get(key, out));
    EXPECT_EQ(timelineTestText(out), "now");
}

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

    for (TimelineKey changed : {timelineTestKey(13, 1, 100), timelineTestKey(12, 2, 100),
                                timelineTestKey(12, 1, 100, "Audio"), timelineTestKey(12, 1, 100.5)}) {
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
    for (int day = 0; day < 100; ++day) {
        cache.put(timelineTestKey(1, 1, day), timelineTestStream("d" + std::to_string(day)));
    }
    TRyxMemoryStream out;
    ASSERT_TRUE(cache.get(timelineTestKey(1, 1, 0), out));  // refreshes day 0: day 1 is now the oldest
    // Memory is told apart from the file by deleting the files: a record still in memory is found.
    std::filesystem::remove(dir.file("1-1-Motion-0.000-1.000.dat"));
    std::filesystem::remove(dir.file("1-1-Motion-1.000-2.000.dat"));
    std::filesystem::remove(dir.file("1-1-Motion-2.000-3.000.dat"));

    cache.put(timelineTestKey(1, 1, 100), timelineTestStream("d100"));
    EXPECT_TRUE(cache.get(timelineTestKey(1, 1, 0), out));
    EXPECT_EQ(timelineTestText(out), "d0");
    EXPECT_TRUE(cache.get(timelineTestKey(1, 1, 2), out));
    EXPECT_EQ(timelineTestText(out), "d2");
    EXPECT_FALSE(cache.get(timelineTestKey(1, 1, 1), out)) << "dropped from memory, and its file is gone";
}

TEST(TimelineDataCache, RemoveOlderThanTakesOnlyThatServerAndDevice)
{
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.path());
    cache.put(timelineTestKey(12, 1, 99), timelineTestStream("a"));
    cache.put(timelineTestKey(12, 1, 100), timelineTestStream("b"));
    cache.put(timelineTestKey(12, 1, 101), timelineTestStream("c"));
    cache.put(timelineTestKey(12, 10, 99), timelineTestStream("other device"));
    cache.put(timelineTestKey(120, 1, 99), timelineTestStream("other server"));
    cache.put(timelineTestKey(12, 1, 50, "Line-Cross"), timelineTestStream("dash in name"));
    vexor::test::writeFile(dir.file("12-1-x.dat"), "foreign");
    vexor::test::writeFile(dir.file("12-1-Motion-abc-1.dat"), "foreign");

    cache.removeOlderThan(12, 1, 101.7);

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
    TimelineDataCache cache(dir.file("blocker/sub"));
    const TimelineKey key = timelineTestKey(1, 1, 1);
    cache.put(key, timelineTestStream("kept"));
    TRyxMemoryStream out;
    ASSERT_TRUE(cache.get(key, out));
    EXPECT_EQ(timelineTestText(out), "kept");
    cache.removeOlderThan(1, 1, 5);  // a missing folder is no error
    EXPECT_FALSE(cache.get(key, out));
}

TEST(TimelineDataCache, ThreadsSharingTheCacheSeeWholeRecords)
{
    // The timeline client and the timeline panel call in from different threads: every get must see
    // the bytes of one whole put (or nothing), and the memory bound must hold throughout.
    vexor::test::TempDir dir;
    TimelineDataCache cache(dir.path());
    std::vector<std::thread> threads;
    std::vector<int> torn(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, &torn, t] {
            TRyxMemoryStream out;
            for (int i = 0; i < 150; ++i) {
                const TimelineKey key = timelineTestKey(7, 1, (i * 7 + t) % 150);
                const std::string bytes(64 + t, static_cast<char>('a' + t));
                if (i % 3 == 0) {
                    cache.put(key, timelineTestStream(bytes));
                } else if (i % 50 == 49) {
                    cache.removeOlderThan(7, 1, 20);
                } else if (cache.get(key, out) && out.size() > 0) {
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

}  // namespace timeline_data_cache_test
