// The timeline cache's file writer: its writes leave the caller's thread, a file is written at most once an
// interval however often its bytes change (the latest bytes win), bytes the file already holds are not
// written, the writes still waiting go out at the end, and a file held for deletion is not written back.
// The interval is judged on a clock of the test's own, so no case waits for time to pass but the one that
// moves that clock and waits for the write it allows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/server_link/timeline/timeline_cache_writer.h"
#include "tests/common/test_support.h"

namespace timeline_cache_writer_test {

using namespace std::chrono_literals;
using vms_common::kova_core::TimelineCacheWriter;

constexpr auto kWait = 30s;
// The interval the cases judge (the cache's own is longer).
constexpr std::chrono::milliseconds kTestInterval{1000};

// The saves the writer made, in order, with the thread that made each.
class RecordedSaves {
public:
    struct Save {
        std::string path;
        std::string bytes;
        std::thread::id thread;
    };

    TimelineCacheWriter::Save save()
    {
        return [this](const std::string& path, const std::string& bytes) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                saves_.push_back({path, bytes, std::this_thread::get_id()});
            }
            changed_.notify_all();
            return true;
        };
    }
    bool waitForCount(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kWait, [&] { return saves_.size() >= count; });
    }
    std::vector<Save> saves() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return saves_;
    }
    size_t countFor(const std::string& path) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t count = 0;
        for (const Save& each : saves_) {
            count += each.path == path ? 1 : 0;
        }
        return count;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    std::vector<Save> saves_;
};

// A steady clock the test moves by hand.
class TestClock {
public:
    TimelineCacheWriter::Clock clock()
    {
        return [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now_.load())); };
    }
    void advance(std::chrono::milliseconds by) { now_ += by.count(); }

private:
    std::atomic<int64_t> now_{1000000};
};

TEST(TimelineCacheWriter, WritesOnAThreadOfItsOwnAndReturnsAtOnce)
{
    RecordedSaves saves;
    TimelineCacheWriter writer(saves.save());
    writer.write("/cache/a.dat", "bytes");
    ASSERT_TRUE(saves.waitForCount(1));
    const auto made = saves.saves();
    EXPECT_EQ(made[0].path, "/cache/a.dat");
    EXPECT_EQ(made[0].bytes, "bytes");
    EXPECT_NE(made[0].thread, std::this_thread::get_id());
}

TEST(TimelineCacheWriter, ManyChangesWithinTheIntervalMakeOneWriteAFileWithTheLatestBytes)
{
    RecordedSaves saves;
    TestClock clock;
    TimelineCacheWriter writer(saves.save(), clock.clock(), kTestInterval);
    const std::vector<std::string> files{"/cache/motion.dat", "/cache/event.dat"};
    for (const std::string& file : files) {
        writer.write(file, "first");
    }
    ASSERT_TRUE(saves.waitForCount(2));
    // Two hundred answers within the next 900 ms, as a loop of requests gives them.
    for (int n = 1; n <= 100; ++n) {
        clock.advance(9ms);
        for (const std::string& file : files) {
            writer.write(file, "change " + std::to_string(n));
        }
    }
    ASSERT_TRUE(writer.waitUntilSeen(kWait));
    for (const std::string& file : files) {
        EXPECT_EQ(saves.countFor(file), 1u) << file << " written again within a second of its first write";
    }

    clock.advance(100ms);  // a second after the first writes
    ASSERT_TRUE(saves.waitForCount(4));
    ASSERT_TRUE(writer.waitUntilSeen(kWait));
    const auto made = saves.saves();
    ASSERT_EQ(made.size(), 4u);
    for (size_t n = 2; n < 4; ++n) {
        EXPECT_EQ(made[n].bytes, "change 100") << made[n].path;
    }
    EXPECT_EQ(writer.writes(), 4u);
}

TEST(TimelineCacheWriter, BytesTheFileHoldsAreNotWrittenAgain)
{
    vexor::test::TempDir dir;
    const std::string path = dir.file("12-1-Motion-100.000-101.000.dat");
    vexor::test::writeFile(path, "day");
    const auto before = std::filesystem::last_write_time(path);
    TimelineCacheWriter writer;
    writer.write(path, "day");
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(writer.writes(), 0u);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);

    writer.write(path, "another day");
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(writer.writes(), 1u);
    EXPECT_EQ(vexor::test::readFile(path), "another day");
    // Replaced through a file beside it: nothing else is left in the folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(TimelineCacheWriter, WritesWaitingForTheirTurnGoOutAtTheEnd)
{
    vexor::test::TempDir dir;
    const std::string path = dir.file("a.dat");
    TestClock clock;
    {
        TimelineCacheWriter writer({}, clock.clock());
        writer.write(path, "first");
        ASSERT_TRUE(writer.waitUntilSeen(kWait));
        writer.write(path, "last");
        ASSERT_TRUE(writer.waitUntilSeen(kWait));
        EXPECT_EQ(vexor::test::readFile(path), "first") << "the clock stands: its second write waits";
        EXPECT_EQ(writer.pending(path).value_or("none"), "last");
    }
    EXPECT_EQ(vexor::test::readFile(path), "last");
}

TEST(TimelineCacheWriter, AFileHeldForDeletionIsNotWrittenBack)
{
    vexor::test::TempDir dir;
    const std::string doomed = dir.file("doomed.dat");
    const std::string kept = dir.file("kept.dat");
    TestClock clock;
    TimelineCacheWriter writer({}, clock.clock());
    writer.write(doomed, "v1");
    writer.write(kept, "v1");
    ASSERT_TRUE(writer.waitUntilSeen(kWait));
    writer.write(doomed, "v2");
    writer.write(kept, "v2");
    writer.holdFiles([&](const std::string& path) { return path == doomed; }, [&] { std::filesystem::remove(doomed); });
    ASSERT_TRUE(writer.flush());
    EXPECT_FALSE(std::filesystem::exists(doomed));
    EXPECT_EQ(vexor::test::readFile(kept), "v2");
}

TEST(TimelineCacheWriter, AFailedSaveIsLeftAndTheNextBytesAreWritten)
{
    vexor::test::TempDir dir;
    vexor::test::writeFile(dir.file("blocker"), "a file where the folder should be");
    TimelineCacheWriter writer;
    writer.write(dir.file("blocker/a.dat"), "lost");
    writer.write(dir.file("b.dat"), "kept");
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(writer.writes(), 1u);
    EXPECT_EQ(vexor::test::readFile(dir.file("b.dat")), "kept");
}

}  // namespace timeline_cache_writer_test
