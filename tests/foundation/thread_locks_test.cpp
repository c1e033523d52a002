#include "common/base/threads/thread_locks.h"

#include "tests/foundation/threads_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using vexor::test::finishesWithin;

TEST(ThreadLocks, MutexLockerExcludesOtherThreads)
{
    kova::TMutex mutex;
    long counter = 0;  // Guarded by mutex.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                kova::TMutexLocker locker(mutex);
                counter = counter + 1;
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(counter, 4 * 20000);
}

TEST(ThreadLocks, MutexLockerReleasesAtScopeEnd)
{
    kova::TMutex mutex;
    {
        kova::TMutexLocker locker(mutex);
    }
    EXPECT_TRUE(finishesWithin([&] {
        mutex.lock();
        mutex.unlock();
    }));
}

// Writers keep two counters equal under the write lock; readers must never see them differ.
TEST(ThreadLocks, ReadersNeverSeeAHalfDoneWrite)
{
    kova::TReadWriteLock lock;
    long first = 0, second = 0;  // Guarded by lock.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                kova::TWriteLocker writer(lock);
                ++first;
                ++second;
            }
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                kova::TReadLocker reader(lock);
                if (first != second) {
                    ++mismatches;
                }
            }
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                kova::TRelockableWriteLocker writer(lock);
                ++first;
                ++second;
                writer.unlock();
                writer.lock();
                ++first;
                ++second;
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(first, 2 * 5000 + 2 * 2 * 2000);
    EXPECT_EQ(second, first);
}

TEST(ThreadLocks, TwoReadersHoldTheLockAtOnce)
{
    kova::TReadWriteLock lock;
    std::promise<void> firstHolds;
    std::promise<void> release;
    std::thread holder([&] {
        kova::TReadLocker reader(lock);
        firstHolds.set_value();
        release.get_future().wait();
    });
    firstHolds.get_future().wait();
    EXPECT_TRUE(finishesWithin([&] { kova::TReadLocker second(lock); }));
    release.set_value();
    holder.join();
}

struct RelockCase {
    const char* name;
    // Takes the lock through a locker, releases it early, and then either retakes it (retake true) or not.
    std::function<void(kova::TReadWriteLock&, std::function<void()> whileReleased)> run;
};

class ThreadLocksRelock : public ::testing::TestWithParam<RelockCase> {};

// While a relockable locker is released a writer gets through; after lock() and the locker's end the lock
// is free again (the destructor released exactly what was held).
TEST_P(ThreadLocksRelock, ReleasesEarlyAndRetakes)
{
    kova::TReadWriteLock lock;
    bool writerGotThrough = false;
    GetParam().run(lock, [&] { writerGotThrough = finishesWithin([&] { kova::TWriteLocker writer(lock); }); });
    EXPECT_TRUE(writerGotThrough);
    EXPECT_TRUE(finishesWithin([&] { kova::TWriteLocker writer(lock); }));
}

INSTANTIATE_TEST_SUITE_P(
    Lockers, ThreadLocksRelock,
    ::testing::Values(RelockCase{"ReadLocker",
                                 [](kova::TReadWriteLock& lock, std::function<void()> whileReleased) {
                                     kova::TReadLocker reader(lock);
                                     reader.unlock();
                                     whileReleased();
                                     reader.lock();
                                 }},
                      RelockCase{"ReadLockerLeftReleased",
                                 [](kova::TReadWriteLock& lock, std::function<void()> whileReleased) {
                                     kova::TReadLocker reader(lock);
                                     reader.unlock();
                                     whileReleased();
                                 }},
                      RelockCase{"RelockableWriteLocker",
                                 [](kova::TReadWriteLock& lock, std::function<void()> whileReleased) {
                                     kova::TRelockableWriteLocker writer(lock);
                                     writer.unlock();
                                     whileReleased();
                                     writer.lock();
                                 }},
                      RelockCase{"RelockableWriteLockerLeftReleased",
                                 [](kova::TReadWriteLock& lock, std::function<void()> whileReleased) {
                                     kova::TRelockableWriteLocker writer(lock);
                                     writer.unlock();
                                     whileReleased();
                                 }}),
    [](const ::testing::TestParamInfo<RelockCase>& info) { return std::string(info.param.name); });

// A reader that needs to write: release the read lock, write, read again.
TEST(ThreadLocks, ReaderStepsAsideForItsOwnWrite)
{
    kova::TReadWriteLock lock;
    int value = 0;
    EXPECT_TRUE(finishesWithin([&] {
        kova::TReadLocker reader(lock);
        reader.unlock();
        {
            kova::TWriteLocker writer(lock);
            value = 7;
        }
        reader.lock();
    }));
    kova::TReadLocker reader(lock);
    EXPECT_EQ(value, 7);
}

}  // namespace

// Readers that take the lock one after another without a pause, as a polling thread does, always overlapping:
// a writer waiting meanwhile still gets the lock (new readers wait behind it), it is not starved while the
// readers run.
TEST(ThreadLocks, AWaitingWriterGetsInBetweenReadersThatNeverPause)
{
    kova::TReadWriteLock lock;
    std::atomic<bool> written{false};
    std::atomic<bool> readersGaveUp{false};
    std::atomic<int> readersIn{0};
    const auto readersUntil = std::chrono::steady_clock::now() + 20s;
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!written.load()) {
                if (std::chrono::steady_clock::now() > readersUntil) {
                    readersGaveUp = true;
                    return;
                }
                kova::TReadLocker reader(lock);
                ++readersIn;
                std::this_thread::sleep_for(2ms);
            }
        });
    }
    // Both readers are taking turns before the writer comes.
    while (readersIn.load() < 10 && !readersGaveUp.load()) {
        std::this_thread::yield();
    }
    {
        kova::TWriteLocker writer(lock);
        written = true;
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_FALSE(readersGaveUp.load()) << "the writer waited until the readers stopped";
}
