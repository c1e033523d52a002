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
// sizes go to the heap. Every control block holds a reference to its cache, so the cache lives until
// the last block is freed. Thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

namespace ryx {

class SharedBlockCache {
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
            std::lock_guard<std::mutex> guard(mutex_);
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
        return ::operator new(bytes);
    }

    void deallocate(void* pointer, std::size_t bytes) noexcept
    {
        if (!pointer) {
            return;
        }
        std::lock_guard<std::mutex> guard(mutex_);
        if (bytes != blockSize_) {
            ::operator delete(pointer);
            return;
        }
        auto* block = static_cast<FreeBlock*>(pointer);
        block->next = free_;
        free_ = block;
        ++freeCount_;
    }

    // Blocks waiting for reuse.
    std::size_t freeCount()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return freeCount_;
    }

private:
    // A freed block holds the link to the next one.
    struct FreeBlock {
        FreeBlock* next;
    };

    std::mutex mutex_;
    std::size_t blockSize_ = 0;  // Guarded by mutex_, like the list.
    FreeBlock* free_ = nullptr;  // Owned.
    std::size_t freeCount_ = 0;
};

template <typename T>
class SharedBlockAllocator {
public:
    using value_type = T;

    explicit SharedBlockAllocator(std::shared_ptr<SharedBlockCache> cache) noexcept : cache_(std::move(cache)) {}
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

    const std::shared_ptr<SharedBlockCache>& cache() const noexcept { return cache_; }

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
    std::shared_ptr<SharedBlockCache> cache_;
};

}  // namespace ryx
