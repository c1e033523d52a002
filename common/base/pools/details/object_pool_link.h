// The link between a pool and the objects it handed out. Objects that are out reach their pool only
// through it, so a pool that is destroyed first can cut the link: an object that comes back later is
// deleted instead of being pushed onto a free list that no longer exists.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace ryx {

template <typename T>
class IPool;

namespace details {

// Lives as long as its pool or any object handed out through it, whichever is longer: the pool holds
// one reference and every object out holds one, given up when the object comes back. One atomic word
// counts both the references (low half) and the hand-backs running right now (high half), so a
// hand-back costs two atomic steps.
template <typename T>
class PoolLink {
public:
    explicit PoolLink(IPool<T>* pool) : pool_(pool) {}
    PoolLink(const PoolLink&) = delete;
    PoolLink& operator=(const PoolLink&) = delete;

    // One more object is out.
    void hold() noexcept { state_.fetch_add(kReference, std::memory_order_relaxed); }

    // Gives an object back to the pool, or deletes it when the pool is gone; then drops the object's
    // reference.
    void giveBack(T* object)
    {
        struct Done {
            PoolLink* link;
            ~Done() { link->finish(kInflight + kReference); }
        } done{this};
        // Announce the hand-back before looking at the pool, so that detach() either sees it and
        // waits, or has already cut the link and this object is deleted.
        state_.fetch_add(kInflight, std::memory_order_seq_cst);
        if (IPool<T>* pool = pool_.load(std::memory_order_seq_cst)) {
            pool->release(object);
        } else {
            delete object;
        }
    }

    // Called by the pool's destructor before it frees anything: objects that come back from now on
    // are deleted. Waits for hand-backs that are running on other threads (a push onto the free list:
    // short, so a yielding wait is enough).
    void detach() noexcept
    {
        pool_.store(nullptr, std::memory_order_seq_cst);
        while (state_.load(std::memory_order_seq_cst) >= kInflight) {
            std::this_thread::yield();
        }
        finish(kReference);
    }

    IPool<T>* pool() const noexcept { return pool_.load(std::memory_order_acquire); }

private:
    static constexpr uint64_t kReference = 1;
    static constexpr uint64_t kInflight = uint64_t{1} << 32;

    void finish(uint64_t amount) noexcept
    {
        if (state_.fetch_sub(amount, std::memory_order_acq_rel) == amount) {
            delete this;
        }
    }

    std::atomic<IPool<T>*> pool_;
    std::atomic<uint64_t> state_{kReference};
};

// What a function deleter of a pool holds: the link, spent after its first object. Trivially copyable,
// so a std::function keeps it in place without allocating (a moved-from function is empty anyway).
template <typename T>
struct PoolLinkFunction {
    PoolLink<T>* link = nullptr;  // Not owned; one reference held for the object.

    void operator()(T* object)
    {
        if (!object) {
            return;
        }
        if (PoolLink<T>* held = link) {
            link = nullptr;
            held->giveBack(object);
        } else {
            delete object;
        }
    }
};

}  // namespace details
}  // namespace ryx
