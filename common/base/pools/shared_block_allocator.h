// Pooled objects handed out as std::shared_ptr without an allocation per hand-out. A shared_ptr made
// from a raw pointer and a deleter allocates its control block; given a SharedBlockAllocator, the block
// comes from a SharedBlockCache, which keeps freed blocks for the next hand-out.
//
//   auto cache = std::make_shared<ryx::SharedBlockCache>();
//   Pool::Pointer object = pool.acquire();
//   auto deleter = object.get_deleter();
//   std::shared_ptr<T> shared(object.release(), deleter, ryx::SharedBlockAllocator<T>(cache));
//
// The cache keeps blocks of the first size it is asked for (one pointer type's control block); other
// sizes go to the heap. A cache is made by make_shared and lives until the last block it handed out is
// freed: while any is out it holds itself. The allocators, which the shared pointers copy several times
// per hand-out and per release, point at it without owning it, so that a hand-out costs no reference
// count changes of the cache's own. Thread-safe.
#pragma once

#include "common/base/pools/pool_lock.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace ryx {

class SharedBlockCache : public std::enable_shared_from_this<SharedBlockCache> {
public:
    SharedBlockCache() = default;
    ~SharedBlockCache()
    {
        while (FreeBlock* block = free_) {
            free_ = block->next;
            ::operator delete(block);
        }
    }
    SharedBlockCache(const SharedBlockCache&) = delete;
    SharedBlockCache& operator=(const SharedBlockCache&) = delete;

    void* allocate(std::size_t bytes)
    {
        {
            std::lock_guard<MutexLockPolicy> guard(lock_);
            // The first block out holds the cache (shared_from_this throws for a cache no shared_ptr owns).
            if (outstanding_ == 0) {
                self_ = shared_from_this();
            }
            ++outstanding_;
            if (blockSize_ == 0 && bytes >= sizeof(FreeBlock)) {
                blockSize_ = bytes;
            }
            if (bytes == blockSize_ && free_) {
                FreeBlock* block = free_;
                free_ = block->next;
                --freeCount_;
                return block;
            }
        }
        try {
            return ::operator new(bytes);
        } catch (...) {
            std::shared_ptr<SharedBlockCache> last;
            {
                std::lock_guard<MutexLockPolicy> guard(lock_);
                last = blockReturned();
            }
            throw;
        }
    }

    void deallocate(void* pointer, std::size_t bytes) noexcept
    {
        if (!pointer) {
            return;
        }
        // The cache may go with its last block: after the lock is let go.
        std::shared_ptr<SharedBlockCache> last;
        {
            std::lock_guard<MutexLockPolicy> guard(lock_);
            if (bytes != blockSize_) {
                ::operator delete(pointer);
            } else {
                auto* block = static_cast<FreeBlock*>(pointer);
                block->next = free_;
                free_ = block;
                ++freeCount_;
            }
            last = blockReturned();
        }
    }

    // Blocks waiting for reuse.
    std::size_t freeCount()
    {
        std::lock_guard<MutexLockPolicy> guard(lock_);
        return freeCount_;
    }

    // Blocks handed out and not freed yet.
    std::size_t outstandingCount()
    {
        std::lock_guard<MutexLockPolicy> guard(lock_);
        return outstanding_;
    }

private:
    // A freed block holds the link to the next one.
    struct FreeBlock {
        FreeBlock* next;
    };

    // With the lock held: one block fewer out; the cache's hold on itself when it was the last.
    std::shared_ptr<SharedBlockCache> blockReturned() noexcept
    {
        return --outstanding_ == 0 ? std::move(self_) : nullptr;
    }

    MutexLockPolicy lock_;
    std::size_t blockSize_ = 0;  // Guarded by lock_, like the list and the counts.
    FreeBlock* free_ = nullptr;  // Owned.
    std::size_t freeCount_ = 0;
    std::size_t outstanding_ = 0;
    // Set while blocks are out.
    std::shared_ptr<SharedBlockCache> self_;
};

template <typename T>
class SharedBlockAllocator {
public:
    using value_type = T;

    // cache is only read: the blocks the allocator hands out keep their cache.
    explicit SharedBlockAllocator(const std::shared_ptr<SharedBlockCache>& cache) noexcept : cache_(cache.get()) {}
    template <typename U>
    SharedBlockAllocator(const SharedBlockAllocator<U>& other) noexcept : cache_(other.cache())
    {
    }

    T* allocate(std::size_t count)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned blocks are not cached");
        return static_cast<T*>(cache_->allocate(count * sizeof(T)));
    }
    void deallocate(T* pointer, std::size_t count) noexcept { cache_->deallocate(pointer, count * sizeof(T)); }

    SharedBlockCache* cache() const noexcept { return cache_; }

    template <typename U>
    bool operator==(const SharedBlockAllocator<U>& other) const noexcept
    {
        return cache_ == other.cache();
    }
    template <typename U>
    bool operator!=(const SharedBlockAllocator<U>& other) const noexcept
    {
        return cache_ != other.cache();
    }

private:
    SharedBlockCache* cache_;  // Not owned.
};

}  // namespace ryx
