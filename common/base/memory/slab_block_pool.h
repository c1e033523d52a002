// Blocks of one size for records that a list reply makes by the thousand (a recording server's device list:
// each record and its copy for the merged list hold a few blocks of the same sizes), carved from slabs of
// 1 MiB. A thread's own heap in glibc grows a page at a time, one mprotect a page, and a list of 10,000
// cameras made some 30,000 of them; a slab grows it once. A block given back is handed out again by the
// pool, never to the heap: the pool keeps what a list held at its largest, for the next list.
//
//   static ryx::SlabBlockPool& pool = *new ryx::SlabBlockPool(sizeof(Record), alignof(Record));
//   void* Record::operator new(std::size_t size) { return size == pool.blockBytes() ? pool.allocate() : ::operator new(size); }
//
// Threads: every member may be called from any thread. Built with the address sanitizer, each block is an
// allocation of its own, so that a use after release is still reported.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace ryx {

class SlabBlockPool {
public:
    // Blocks of blockBytes (at least a pointer's size) at the alignment (a power of two, at most 64).
    // Throws std::invalid_argument for an alignment it cannot give.
    SlabBlockPool(std::size_t blockBytes, std::size_t alignment, std::size_t slabBytes = std::size_t{1} << 20);
    // Frees the slabs: every block must have been released (the pools of records live as long as the
    // process and are never destroyed).
    ~SlabBlockPool();
    SlabBlockPool(const SlabBlockPool&) = delete;
    SlabBlockPool& operator=(const SlabBlockPool&) = delete;

    // A block of blockBytes() bytes, uninitialised; the last one released first. Throws std::bad_alloc.
    void* allocate();
    // Gives a block of this pool back (null is ignored).
    void release(void* block) noexcept;

    std::size_t blockBytes() const { return blockBytes_; }
    // The slabs taken from the heap so far (none when every block is an allocation of its own).
    std::size_t slabCount() const;
    // False where every block is an allocation of its own (the address sanitizer's builds).
    static bool carvesSlabs();

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    const std::size_t alignment_;
    const std::size_t blockBytes_;
    const std::size_t slabBytes_;
    mutable std::mutex mutex_;
    // Not read where every block is an allocation of its own (the address sanitizer's builds).
    [[maybe_unused]] FreeBlock* free_ = nullptr;  // Guarded by mutex_.
    [[maybe_unused]] std::byte* unused_ = nullptr;  // Guarded by mutex_: the rest of the newest slab.
    [[maybe_unused]] std::size_t unusedBytes_ = 0;  // Guarded by mutex_.
    std::vector<std::byte*> slabs_;  // Guarded by mutex_.
};

}  // namespace ryx
