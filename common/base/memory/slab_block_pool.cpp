/*
 * Serves fixed-size blocks from a free list first, then from the unused rest of the newest slab,
 * and takes a new slab when neither can supply one. Released blocks go on the free list, and slabs
 * return to the heap only in the destructor. One mutex guards all of this state.
 */
#include "common/base/memory/slab_block_pool.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RYX_SLAB_POOL_PLAIN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RYX_SLAB_POOL_PLAIN 1
#endif

namespace ryx {

namespace {

constexpr std::size_t kLargestAlignment = 64;

std::size_t roundUp(std::size_t value, std::size_t to)
{
    // Integer division drops the remainder: 20 to a multiple of 16 is 35 / 16 * 16 = 32.
    return (value + to - 1) / to * to;
}

}  // namespace

SlabBlockPool::SlabBlockPool(std::size_t blockBytes, std::size_t alignment, std::size_t slabBytes)
    : alignment_(alignment),
      blockBytes_(roundUp(std::max(blockBytes, sizeof(FreeBlock)), std::max<std::size_t>(alignment, 1))),
      slabBytes_(std::max(slabBytes, blockBytes_))
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > kLargestAlignment) {
        throw std::invalid_argument("SlabBlockPool: the alignment is not a power of two up to 64");
    }
}

SlabBlockPool::~SlabBlockPool()
{
    for (std::byte* slab : slabs_) {
        ::operator delete (slab, std::align_val_t{alignment_});
    }
}

void* SlabBlockPool::allocate()
{
#ifdef RYX_SLAB_POOL_PLAIN
    return ::operator new (blockBytes_, std::align_val_t{alignment_});
#else
    const std::lock_guard<std::mutex> lock(mutex_);
    if (free_ != nullptr) {
        FreeBlock* block = free_;
        free_ = block->next;
        return block;
    }
    if (unusedBytes_ < blockBytes_) {
        // Room for the pointer is made first, so push_back cannot throw and leak the new slab.
        slabs_.reserve(slabs_.size() + 1);
        auto* slab = static_cast<std::byte*>(::operator new (slabBytes_, std::align_val_t{alignment_}));
        slabs_.push_back(slab);
        unused_ = slab;
        unusedBytes_ = slabBytes_;
    }
    void* block = unused_;
    unused_ += blockBytes_;
    unusedBytes_ -= blockBytes_;
    return block;
#endif
}

void SlabBlockPool::release(void* block) noexcept
{
    if (block == nullptr) {
        return;
    }
#ifdef RYX_SLAB_POOL_PLAIN
    ::operator delete (block, std::align_val_t{alignment_});
#else
    const std::lock_guard<std::mutex> lock(mutex_);
    auto* freed = static_cast<FreeBlock*>(block);
    // The link overwrites the block's first bytes, which is why a block is never smaller than a
    // FreeBlock.
    freed->next = free_;
    free_ = freed;
#endif
}

bool SlabBlockPool::carvesSlabs()
{
#ifdef RYX_SLAB_POOL_PLAIN
    return false;
#else
    return true;
#endif
}

std::size_t SlabBlockPool::slabCount() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return slabs_.size();
}

}  // namespace ryx
