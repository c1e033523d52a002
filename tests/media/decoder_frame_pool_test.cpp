// The decoders' frame pool: buffers reused by size, reserved buffers already backed by memory, idle buffers
// freed after their lifetime, buffers that outlive their pool, and buffers passed between threads.
#include "common/media/decoders/decoder_frame_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavutil/buffer.h>
}

namespace {

using vms_common::graphics::DecoderFramePool;

constexpr size_t kPoolTestPicture = 1920 * 1088 * 3 / 2;

// The address and thread sanitizers keep shadow memory of the process's own, first touched (and faulted)
// when a buffer is first written, however ready the buffer's own pages are.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPoolTestShadowMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kPoolTestShadowMemory = true;
#else
constexpr bool kPoolTestShadowMemory = false;
#endif
#else
constexpr bool kPoolTestShadowMemory = false;
#endif

// Minor page faults of the calling thread so far.
long framePoolThreadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Page faults taken while the whole buffer is written, as a decoder writes a picture.
long framePoolFaultsWriting(AVBufferRef* buffer)
{
    const long before = framePoolThreadFaults();
    std::memset(buffer->data, 0x5A, buffer->size);
    return framePoolThreadFaults() - before;
}

TEST(DecoderFramePool, ReturnedBuffersServeTheNextRequestOfTheirSize)
{
    DecoderFramePool pool;
    AVBufferRef* first = pool.acquire(5000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size, DecoderFramePool::bufferSize(5000));
    EXPECT_EQ(first->size, 8192u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first->data) % 64, 0u);
    // New memory is zero, as libavcodec's own allocation gives it.
    EXPECT_EQ(first->data[0], 0);
    EXPECT_EQ(first->data[first->size - 1], 0);
    first->data[10] = 7;
    uint8_t* const memory = first->data;
    EXPECT_EQ(pool.outCount(), 1);
    av_buffer_unref(&first);
    EXPECT_EQ(pool.outCount(), 0);
    EXPECT_EQ(pool.idleCount(), 1);
    EXPECT_EQ(pool.idleBytes(), 8192u);

    // The same size class (8193 is another) gets the same memory back, as it was left.
    AVBufferRef* again = pool.acquire(8000);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->data, memory);
    EXPECT_EQ(again->data[10], 7);
    AVBufferRef* other = pool.acquire(8193);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->data, memory);
    EXPECT_EQ(pool.madeCount(), 2u);
    EXPECT_EQ(pool.idleCount(), 0);
    av_buffer_unref(&again);
    av_buffer_unref(&other);
    EXPECT_EQ(pool.idleCount(), 2);
    EXPECT_EQ(pool.acquire(0), nullptr);
}

TEST(DecoderFramePool, ReservedBuffersAreHandedOutFirstAndTakeNoPageFaults)
{
    DecoderFramePool pool;
    EXPECT_EQ(pool.reserve(kPoolTestPicture, 3), 3);
    EXPECT_EQ(pool.reserve(kPoolTestPicture, 0), 0);
    EXPECT_EQ(pool.idleCount(), 3);
    EXPECT_EQ(pool.madeCount(), 3u);
    const long pages = static_cast<long>(DecoderFramePool::bufferSize(kPoolTestPicture) / 4096);
    std::vector<AVBufferRef*> out;
    for (int i = 0; i < 3; ++i) {
        out.push_back(pool.acquire(kPoolTestPicture));
        ASSERT_NE(out.back(), nullptr);
        // The pages were backed when the buffer was reserved: writing a whole picture faults (almost) none.
        // (Under a sanitizer the writes also touch its shadow of the buffer, which faults.)
        if (!kPoolTestShadowMemory) {
            EXPECT_LT(framePoolFaultsWriting(out.back()), pages / 20);
        }
    }
    EXPECT_EQ(pool.madeCount(), 3u);
    // Beyond the reserve a buffer is new, and its pages fault as they are first written.
    out.push_back(pool.acquire(kPoolTestPicture));
    ASSERT_NE(out.back(), nullptr);
    EXPECT_GT(framePoolFaultsWriting(out.back()), pages / 2);
    EXPECT_EQ(pool.madeCount(), 4u);
    for (AVBufferRef*& buffer : out) {
        av_buffer_unref(&buffer);
    }
    EXPECT_EQ(pool.idleCount(), 4);
}

// Claims are covered by the idle buffers first: a viewer made where another one of the same stream went takes
// that one's buffers, and only what idle buffers do not cover for all claims is made.
TEST(DecoderFramePool, ClaimsAreCoveredByIdleBuffersBeforeAnyIsMade)
{
    DecoderFramePool pool;
    std::vector<AVBufferRef*> out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(pool.acquire(kPoolTestPicture));
    }
    for (AVBufferRef*& buffer : out) {
        av_buffer_unref(&buffer);
    }
    out.clear();
    ASSERT_EQ(pool.idleCount(), 4);
    EXPECT_EQ(pool.reserve(kPoolTestPicture, 4), 0);
    EXPECT_EQ(pool.claimCount(kPoolTestPicture), 4);
    // A second stream's claims: the four idle ones are the first stream's.
    EXPECT_EQ(pool.reserve(kPoolTestPicture, 4), 4);
    EXPECT_EQ(pool.claimCount(kPoolTestPicture), 8);
    EXPECT_EQ(pool.madeCount(), 8u);
    for (int i = 0; i < 3; ++i) {
        out.push_back(pool.acquire(kPoolTestPicture, true));
    }
    out.push_back(pool.acquire(kPoolTestPicture));
    EXPECT_EQ(pool.claimCount(kPoolTestPicture), 5);
    pool.unreserve(kPoolTestPicture, 4);
    EXPECT_EQ(pool.claimCount(kPoolTestPicture), 1);
    pool.unreserve(kPoolTestPicture, 4);
    EXPECT_EQ(pool.claimCount(kPoolTestPicture), 0);
    EXPECT_EQ(pool.madeCount(), 8u);
    for (AVBufferRef*& buffer : out) {
        av_buffer_unref(&buffer);
    }
    EXPECT_EQ(pool.idleCount(), 8);
}

TEST(DecoderFramePool, IdleBuffersGoAfterTheirLifetime)
{
    auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    DecoderFramePool pool([&now] { return now; });
    const auto lifetime = DecoderFramePool::kIdleLifetime;
    pool.reserve(4096, 2);
    AVBufferRef* used = pool.acquire(4096, true);
    // Its stream went after one picture: the other claim is given up.
    pool.unreserve(4096, 1);
    now += lifetime * 2 / 3;
    av_buffer_unref(&used);
    // Both idle, one for 7/6 of the lifetime, the other for half of it.
    now += lifetime / 2;
    pool.purge();
    EXPECT_EQ(pool.idleCount(), 1);
    now += lifetime / 2 + std::chrono::seconds(1);
    pool.purge();
    EXPECT_EQ(pool.idleCount(), 0);
    EXPECT_EQ(pool.idleBytes(), 0u);

    // acquire purges too, without being asked: memory no decoder wants goes back on its own.
    pool.reserve(8192, 1);
    pool.unreserve(8192, 1);
    now += std::chrono::minutes(5);
    AVBufferRef* other = pool.acquire(4096);
    EXPECT_EQ(pool.idleCount(), 0);
    av_buffer_unref(&other);
    EXPECT_EQ(pool.idleCount(), 1);
}

// Idle buffers a new stream's claims counted on stay while the stream starts, however long they had been
// idle before: the stream's pictures take them, not fresh memory.
TEST(DecoderFramePool, IdleBuffersThatCoverClaimsOutliveTheirLifetime)
{
    auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    DecoderFramePool pool([&now] { return now; });
    const auto lifetime = DecoderFramePool::kIdleLifetime;
    std::vector<AVBufferRef*> out = {pool.acquire(kPoolTestPicture), pool.acquire(kPoolTestPicture),
                                     pool.acquire(kPoolTestPicture)};
    for (AVBufferRef*& buffer : out) {
        av_buffer_unref(&buffer);
    }
    ASSERT_EQ(pool.madeCount(), 3u);
    now += lifetime - std::chrono::seconds(1);
    EXPECT_EQ(pool.reserve(kPoolTestPicture, 2), 0);
    now += std::chrono::seconds(2);
    pool.purge();
    // The one no claim counts on goes at its time.
    EXPECT_EQ(pool.idleCount(), 2);
    out = {pool.acquire(kPoolTestPicture, true), pool.acquire(kPoolTestPicture, true)};
    EXPECT_EQ(pool.madeCount(), 3u);
    EXPECT_EQ(pool.claimCount(kPoolTestPicture), 0);
    for (AVBufferRef*& buffer : out) {
        av_buffer_unref(&buffer);
    }
    now += lifetime + std::chrono::seconds(1);
    pool.purge();
    EXPECT_EQ(pool.idleCount(), 0);
}

// A stream readied long before its first frame (a camera that connects slowly) still decodes into the
// pictures readied for it: claims keep their buffers through any number of purges, and the buffers no claim
// counts on go at their time meanwhile.
TEST(DecoderFramePool, ClaimedBuffersWaitForTheirStreamBeyondTheLifetime)
{
    auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    DecoderFramePool pool([&now] { return now; });
    AVBufferRef* spare = pool.acquire(kPoolTestPicture);
    av_buffer_unref(&spare);
    ASSERT_EQ(pool.reserve(kPoolTestPicture, 3), 2);
    for (int i = 0; i < 10; ++i) {
        now += DecoderFramePool::kIdleLifetime;
        pool.purge();
        EXPECT_EQ(pool.idleCount(), 3) << "purge " << i;
    }
    std::vector<AVBufferRef*> stream = {pool.acquire(kPoolTestPicture, true), pool.acquire(kPoolTestPicture, true),
                                        pool.acquire(kPoolTestPicture, true)};
    EXPECT_EQ(pool.madeCount(), 3u);
    EXPECT_EQ(pool.claimCount(kPoolTestPicture), 0);
    for (AVBufferRef*& buffer : stream) {
        av_buffer_unref(&buffer);
    }
    // Claims given up leave their buffers to the lifetime again.
    ASSERT_EQ(pool.reserve(kPoolTestPicture, 2), 0);
    pool.unreserve(kPoolTestPicture, 2);
    now += DecoderFramePool::kIdleLifetime + std::chrono::seconds(1);
    pool.purge();
    EXPECT_EQ(pool.idleCount(), 0);
}

// The spare pictures of a burst (a chain that fell behind) leave within five seconds while the stream goes
// on at 25 pictures a second, freed by the purges its own pictures run; the pictures the stream holds
// meanwhile (its reference and the one before it) are never taken from it, and it makes no new ones.
TEST(DecoderFramePool, SparesOfABurstGoWhileTheStreamGoesOn)
{
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    DecoderFramePool pool([&now] { return now; });
    std::vector<AVBufferRef*> burst;
    for (int i = 0; i < 6; ++i) {
        burst.push_back(pool.acquire(kPoolTestPicture));
        ASSERT_NE(burst.back(), nullptr);
    }
    for (AVBufferRef*& buffer : burst) {
        av_buffer_unref(&buffer);
    }
    ASSERT_EQ(pool.idleCount(), 6);
    AVBufferRef* previous = nullptr;
    AVBufferRef* reference = nullptr;
    uint8_t number = 0;
    for (auto elapsed = 0ms; elapsed < 5s; elapsed += 40ms) {
        now += 40ms;
        AVBufferRef* next = pool.acquire(kPoolTestPicture);
        ASSERT_NE(next, nullptr);
        std::memset(next->data, ++number, next->size);
        if (previous != nullptr) {
            // Still the picture written two frames ago, first byte to last.
            const uint8_t expected = static_cast<uint8_t>(number - 2);
            ASSERT_EQ(previous->data[0], expected);
            ASSERT_EQ(previous->data[previous->size - 1], expected);
        }
        av_buffer_unref(&previous);
        previous = reference;
        reference = next;
    }
    EXPECT_EQ(pool.madeCount(), 6u);
    EXPECT_EQ(pool.outCount(), 2);
    // The stream's third picture, the one it takes next, stays; the burst's other three have gone.
    EXPECT_EQ(pool.idleCount(), 1);
    av_buffer_unref(&previous);
    av_buffer_unref(&reference);
}

// Resident pages of the process, in bytes.
size_t framePoolResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The pictures of a viewer that went (or of a burst) leave the resident size once their lifetime is over,
// also when the process made and freed large blocks before and keeps allocating after them, as the heap
// then keeps freed blocks of that size for itself.
TEST(DecoderFramePool, FreedBuffersLeaveTheResidentSize)
{
    auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    DecoderFramePool pool([&now] { return now; });
    constexpr int kBuffers = 8;
    const size_t bytes = DecoderFramePool::bufferSize(kPoolTestPicture);
    std::free(std::malloc(bytes + 4096));
    std::vector<AVBufferRef*> pictures;
    for (int i = 0; i < kBuffers; ++i) {
        AVBufferRef* picture = pool.acquire(kPoolTestPicture);
        ASSERT_NE(picture, nullptr);
        std::memset(picture->data, 0x5A, picture->size);
        pictures.push_back(picture);
    }
    // An allocation after the pictures: the heap cannot give them back by shrinking its end.
    std::vector<char> later(4096, 1);
    asm volatile("" : : "r"(later.data()) : "memory");
    for (AVBufferRef*& picture : pictures) {
        av_buffer_unref(&picture);
    }
    ASSERT_EQ(pool.idleCount(), kBuffers);
    const size_t before = framePoolResidentBytes();
    now += DecoderFramePool::kIdleLifetime + std::chrono::seconds(1);
    pool.purge();
    EXPECT_EQ(pool.idleCount(), 0);
    const size_t after = framePoolResidentBytes();
    EXPECT_GE(before - std::min(before, after), bytes * (kBuffers - 1))
        << "resident before " << before << ", after " << after << " bytes";
}

// A picture may outlive the pool that made it: its memory stays valid and is freed when it is let go (the
// address sanitizer checks both).
TEST(DecoderFramePool, ABufferOutlivesItsPool)
{
    AVBufferRef* kept = nullptr;
    {
        DecoderFramePool pool;
        pool.reserve(4096, 2);
        kept = pool.acquire(10000);
        ASSERT_NE(kept, nullptr);
    }
    std::memset(kept->data, 1, kept->size);
    AVBufferRef* second = av_buffer_ref(kept);
    av_buffer_unref(&kept);
    EXPECT_EQ(second->data[second->size - 1], 1);
    av_buffer_unref(&second);
}

// Decoders take buffers on their threads and the steps behind them let go of pictures on theirs.
TEST(DecoderFramePool, BuffersTakenAndReturnedOnManyThreads)
{
    DecoderFramePool pool;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<AVBufferRef*> handed;
    int produced = 0;
    constexpr int kRounds = 400;
    constexpr int kProducers = 3;
    constexpr size_t kQueued = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < kProducers; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                AVBufferRef* buffer = pool.acquire(4096 * static_cast<size_t>(1 + (i + t) % 3));
                EXPECT_NE(buffer, nullptr);
                if (buffer != nullptr) {
                    buffer->data[0] = static_cast<uint8_t>(i);
                }
                // At most kQueued wait to go back, as a chain's steps hold a few pictures at a time: the
                // buffers go round however the threads are scheduled.
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return handed.size() < kQueued; });
                handed.push_back(buffer);
                ++produced;
                changed.notify_all();
            }
        });
    }
    threads.emplace_back([&] {
        for (int released = 0; released < kProducers * kRounds; ++released) {
            AVBufferRef* buffer = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return !handed.empty(); });
                buffer = handed.front();
                handed.pop_front();
                changed.notify_all();
            }
            av_buffer_unref(&buffer);
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(pool.outCount(), 0);
    EXPECT_EQ(static_cast<uint64_t>(pool.idleCount()), pool.madeCount());
    // Buffers went round instead of being made for every request: of each of the 3 sizes, no more than can
    // be out at once (the queue's, one in each producer's hands and one in the releasing thread's).
    EXPECT_EQ(produced, kProducers * kRounds);
    EXPECT_LE(pool.madeCount(), 3 * (kQueued + kProducers + 1));
}

}  // namespace
