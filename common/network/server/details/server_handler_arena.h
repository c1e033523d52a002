// Memory for the operations of one session's handlers: its reads, writes, timers and the drain step it
// posts from other threads, with the strand's scheduling steps that carry them. A session has only a few
// of these alive at a time, so a handful of fixed blocks serves them all and a warm session allocates
// nothing per read or write (Asio's own per-thread cache holds too few blocks for that, and has none on
// the threads that write).
//
// A handler carries an ArenaAllocator through ArenaHandler. The arena lives as long as any allocator that
// refers to it, since a strand's scheduling step may outlive the session that posted it. Requests that do
// not fit, or that find every block taken, go to the global heap.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace vms_common::tcp::server::details {

class HandlerArena {
public:
    static constexpr std::size_t kBlockSize = 512;
    static constexpr std::size_t kBlockCount = 8;

    void* allocate(std::size_t size)
    {
        if (size <= kBlockSize) {
            for (std::size_t i = 0; i < kBlockCount; ++i) {
                if (!used_[i].exchange(true, std::memory_order_acquire)) {
                    return blocks_[i];
                }
            }
        }
        return ::operator new(size);
    }

    void deallocate(void* pointer) noexcept
    {
        for (std::size_t i = 0; i < kBlockCount; ++i) {
            if (pointer == blocks_[i]) {
                used_[i].store(false, std::memory_order_release);
                return;
            }
        }
        ::operator delete(pointer);
    }

private:
    alignas(std::max_align_t) unsigned char blocks_[kBlockCount][kBlockSize];
    std::atomic<bool> used_[kBlockCount] = {};
};

template <typename T>
class ArenaAllocator {
public:
    using value_type = T;

    explicit ArenaAllocator(std::shared_ptr<HandlerArena> arena) noexcept : arena_(std::move(arena)) {}
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) noexcept : arena_(other.arena())
    {
    }

    T* allocate(std::size_t count) { return static_cast<T*>(arena_->allocate(count * sizeof(T))); }
    void deallocate(T* pointer, std::size_t) noexcept { arena_->deallocate(pointer); }

    const std::shared_ptr<HandlerArena>& arena() const noexcept { return arena_; }

    template <typename U>
    bool operator==(const ArenaAllocator<U>& other) const noexcept
    {
        return arena_ == other.arena();
    }
    template <typename U>
    bool operator!=(const ArenaAllocator<U>& other) const noexcept
    {
        return arena_ != other.arena();
    }

private:
    std::shared_ptr<HandlerArena> arena_;
};

// A completion handler with the arena's allocator as its associated allocator.
template <typename Handler>
struct ArenaHandler {
    using allocator_type = ArenaAllocator<void>;

    Handler handler;
    allocator_type allocator;

    allocator_type get_allocator() const noexcept { return allocator; }
    template <typename... Args>
    void operator()(Args&&... args)
    {
        handler(std::forward<Args>(args)...);
    }
};

template <typename Handler>
ArenaHandler<std::decay_t<Handler>> withArena(const std::shared_ptr<HandlerArena>& arena, Handler&& handler)
{
    return ArenaHandler<std::decay_t<Handler>>{std::forward<Handler>(handler), ArenaAllocator<void>(arena)};
}

}  // namespace vms_common::tcp::server::details
