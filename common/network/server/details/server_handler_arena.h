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

// A completion handler that continues the work of the step that started its operation: a session's write,
// started on its strand by the step before. Asio may then queue the completion of a write that went out at
// once on the thread of that step, to run after it, rather than wake another thread of the pool for it (a
// wake-up and a sleep per write, most of a small write's CPU on a server with idle threads). Its executor
// and allocator are the wrapped handler's.
template <typename Handler>
struct ContinuingHandler {
    using executor_type = typename Handler::executor_type;
    using allocator_type = ArenaAllocator<void>;

    Handler handler;

    executor_type get_executor() const noexcept { return handler.get_executor(); }
    allocator_type get_allocator() const noexcept { return handler.get().get_allocator(); }
    template <typename... Args>
    void operator()(Args&&... args)
    {
        handler(std::forward<Args>(args)...);
    }
    // Asio's hook, found by argument-dependent lookup.
    friend bool asio_handler_is_continuation(ContinuingHandler*) { return true; }
};

template <typename Handler>
ContinuingHandler<std::decay_t<Handler>> asContinuation(Handler&& handler)
{
    return ContinuingHandler<std::decay_t<Handler>>{std::forward<Handler>(handler)};
}

}  // namespace vms_common::tcp::server::details
