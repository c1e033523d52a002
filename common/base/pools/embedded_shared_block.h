// Pooled objects handed out as std::shared_ptr whose control block lives in the object itself. A shared_ptr
// made from a raw pointer allocates its control block (a SharedBlockCache saves the heap, not its lock); an
// object that derives from EmbeddedSharedBlock carries the room for its block, so the hand-out takes no lock
// and allocates nothing besides what the pool does.
//
//   class Viewer : public ryx::EmbeddedSharedBlock { ... };
//   std::shared_ptr<Viewer> shared = ryx::shareEmbedded(pool.acquire());
//
// The object goes back to its pool when its block is freed, after the last shared and weak pointer let go: the
// block is destroyed before the pool may hand the object out again and build its next block in the same room.
// The pool resets it then, as when a pooled pointer lets it go.
#pragma once

#include "common/base/pools/object_pool.h"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace ryx {

class EmbeddedSharedBlock {
public:
    // Room for the control block of a shared_ptr with an empty deleter and an EmbeddedBlockAllocator.
    static constexpr std::size_t kBlockBytes = 64;

    EmbeddedSharedBlock() = default;
    // The room belongs to the object it is part of, and may hold a live block: it is never copied.
    EmbeddedSharedBlock(const EmbeddedSharedBlock&) = delete;
    EmbeddedSharedBlock& operator=(const EmbeddedSharedBlock&) = delete;

    void* sharedBlockRoom() noexcept { return room_; }

private:
    alignas(std::max_align_t) unsigned char room_[kBlockBytes];
};

// Gives the control block the room of the object and, when the block is freed, the object back to its pool
// (or deletes it when there is none). Copies share the one way back; only the block's own deallocation uses it.
template <typename T, typename Object>
class EmbeddedBlockAllocator {
public:
    using value_type = T;

    EmbeddedBlockAllocator(Object* object, DefaultPoolDeleter<Object> back) noexcept
        : object_(object), back_(std::move(back))
    {
    }
    template <typename U>
    EmbeddedBlockAllocator(const EmbeddedBlockAllocator<U, Object>& other) noexcept
        : object_(other.object()), back_(other.back())
    {
    }

    T* allocate(std::size_t count)
    {
        static_assert(sizeof(T) <= EmbeddedSharedBlock::kBlockBytes, "the control block does not fit its room");
        static_assert(alignof(T) <= alignof(std::max_align_t), "the control block is over-aligned");
        if (count != 1) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(static_cast<EmbeddedSharedBlock*>(object_)->sharedBlockRoom());
    }
    void deallocate(T*, std::size_t) noexcept
    {
        // The block is gone: the object may be handed out again, with a new block in the same room.
        DefaultPoolDeleter<Object> back = back_;
        back(object_);
    }

    Object* object() const noexcept { return object_; }
    const DefaultPoolDeleter<Object>& back() const noexcept { return back_; }

    template <typename U>
    bool operator==(const EmbeddedBlockAllocator<U, Object>& other) const noexcept
    {
        return object_ == other.object();
    }
    template <typename U>
    bool operator!=(const EmbeddedBlockAllocator<U, Object>& other) const noexcept
    {
        return object_ != other.object();
    }

private:
    Object* object_;  // Not owned: the block lives in it.
    DefaultPoolDeleter<Object> back_;
};

// The pooled object in a shared pointer whose block lives in it; null for an empty pointer.
template <typename Object>
std::shared_ptr<Object> shareEmbedded(std::unique_ptr<Object, DefaultPoolDeleter<Object>> pooled)
{
    if (!pooled) {
        return nullptr;
    }
    DefaultPoolDeleter<Object> back = std::move(pooled.get_deleter());
    Object* object = pooled.release();
    // The object goes back when the block is freed, not when the last holder lets go, so the deleter does
    // nothing.
    return std::shared_ptr<Object>(
        object, [](Object*) noexcept {}, EmbeddedBlockAllocator<Object, Object>(object, std::move(back)));
}

}  // namespace ryx
