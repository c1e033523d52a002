#include "common/base/memory/slab_block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using ryx::SlabBlockPool;

TEST(SlabBlockPool, BlocksAreDistinctAlignedAndCarvedFromFewSlabs)
{
    // 100 bytes at 32 make blocks of 128: eight to a slab of 1,024 bytes.
    SlabBlockPool pool(100, 32, 1024);
    EXPECT_EQ(pool.blockBytes(), 128U);
    std::vector<void*> blocks;
    for (int i = 0; i < 20; ++i) {
        blocks.push_back(pool.allocate());
        std::memset(blocks.back(), i, pool.blockBytes());
    }
    std::set<std::uintptr_t> addresses;
    for (int i = 0; i < 20; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(blocks[static_cast<std::size_t>(i)]);
        EXPECT_EQ(address % 32, 0U);
        addresses.insert(address);
        // No block overlaps another: each still holds what was written into it.
        const auto* bytes = static_cast<const unsigned char*>(blocks[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(std::all_of(bytes, bytes + pool.blockBytes(), [i](unsigned char b) { return b == i; }));
    }
    EXPECT_EQ(addresses.size(), 20U);
    if (SlabBlockPool::carvesSlabs()) {
        EXPECT_EQ(pool.slabCount(), 3U);
    }
    for (void* block : blocks) {
        pool.release(block);
    }
}

TEST(SlabBlockPool, ReleasedBlocksAreHandedOutAgainBeforeANewSlab)
{
    if (!SlabBlockPool::carvesSlabs()) {
        GTEST_SKIP() << "every block is an allocation of its own in this build";
    }
    SlabBlockPool pool(64, 8, 256);
    std::vector<void*> first;
    for (int i = 0; i < 4; ++i) {
        first.push_back(pool.allocate());
    }
    ASSERT_EQ(pool.slabCount(), 1U);
    pool.release(first[1]);
    pool.release(first[3]);
    // The last released first.
    EXPECT_EQ(pool.allocate(), first[3]);
    EXPECT_EQ(pool.allocate(), first[1]);
    EXPECT_EQ(pool.slabCount(), 1U);
    void* more = pool.allocate();
    EXPECT_EQ(pool.slabCount(), 2U);
    EXPECT_EQ(std::count(first.begin(), first.end(), more), 0);
    pool.release(more);
    pool.release(nullptr);
    for (void* block : first) {
        pool.release(block);
    }
}

TEST(SlabBlockPool, RefusesAnAlignmentItCannotGive)
{
    for (std::size_t alignment : {0, 3, 24, 128}) {
        EXPECT_THROW(SlabBlockPool(64, alignment), std::invalid_argument) << alignment;
    }
    // A block smaller than a pointer still holds the free list's link.
    SlabBlockPool tiny(1, 1, 64);
    EXPECT_GE(tiny.blockBytes(), sizeof(void*));
}

TEST(SlabBlockPool, ThreadsNeverHoldTheSameBlock)
{
    SlabBlockPool pool(48, 16, 4096);
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<int> overwritten(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pool, &overwritten, t] {
            std::vector<unsigned char*> held;
            for (int round = 0; round < kRounds; ++round) {
                auto* block = static_cast<unsigned char*>(pool.allocate());
                std::memset(block, t + 1, pool.blockBytes());
                held.push_back(block);
                // Give back half of what is held, oldest first, checking nobody wrote into it meanwhile.
                if (round % 2 == 1) {
                    unsigned char* oldest = held.front();
                    held.erase(held.begin());
                    if (!std::all_of(oldest, oldest + pool.blockBytes(), [t](unsigned char b) { return b == t + 1; })) {
                        ++overwritten[static_cast<std::size_t>(t)];
                    }
                    pool.release(oldest);
                }
            }
            for (unsigned char* block : held) {
                pool.release(block);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(overwritten, std::vector<int>(kThreads, 0));
}

}  // namespace
