// The link between a pool and the objects it handed out. Objects that are out reach their pool only
// through it, so a pool that is destroyed first can cut the link: an object that comes back later is
// deleted instead of being pushed onto a free list that no longer exists.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace ryx {

template <typename T>
class IPool;

namespace details {

// The pools' free lists and the links' hand-back counts are split into this many shards, each on a
// cache line of its own. A thread keeps to one shard (threadPoolShard), so threads that take and give
// back objects at once each write their own line instead of all contending for one lock and one counter.
constexpr size_t kPoolShards = 16;
constexpr size_t kCacheLine = 64;

inline std::atomic<size_t> nextPoolShard{0};

// The calling thread's shard: threads get them in turn as they first use a pool. A pool moves a thread on
// to the next shard when it finds the thread's one taken by another thread.
inline size_t& threadPoolShard() noexcept
{
    thread_local size_t shard = nextPoolShard.fetch_add(1, std::memory_order_relaxed) % kPoolShards;
    return shard;
}

// Lives as long as its pool or any object handed out through it, whichever is longer: the pool holds
// one reference and every object out holds one. An object coming back gives its reference to the pool,
// which may keep it for the next object it hands out (a pool's hand-out then costs no step on the shared
// count), or drops it. The hand-backs running right now are counted per shard, so that detach() can wait
// for them without every hand-back writing one shared word.
template <typename T>
class PoolLink {
public:
    explicit PoolLink(IPool<T>* pool) : pool_(pool) {}
    PoolLink(const PoolLink&) = delete;
    PoolLink& operator=(const PoolLink&) = delete;

    // One more object is out.
    void hold() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }

    // Gives an object back to the pool, or deletes it when the pool is gone; the object's reference goes
    // to the pool or is dropped.
    void giveBack(T* object)
    {
        InflightCount& inflight = inflight_[threadPoolShard()];
        struct Done {
            PoolLink* link;
            InflightCount* inflight;
            bool kept = false;
            ~Done()
            {
                // Once the count is down a pool being destroyed may finish and drop its references: the
                // link is touched after it only while this object's own reference still holds it.
                inflight->count.fetch_sub(1, std::memory_order_release);
                if (!kept) {
                    link->drop(1);
                }
            }
        } done{this, &inflight};
        // Announce the hand-back before looking at the pool, so that cut() either sees it and waits, or
        // has already cut the link and this object is deleted.
        inflight.count.fetch_add(1, std::memory_order_seq_cst);
        if (IPool<T>* pool = pool_.load(std::memory_order_seq_cst)) {
            done.kept = pool->releaseHeld(object);
        } else {
            delete object;
        }
    }

    // Called by the pool's destructor before it frees anything: objects that come back from now on are
    // deleted. Waits for hand-backs that are running on other threads (a push onto a free list: short,
    // so a yielding wait is enough).
    void cut() noexcept
    {
        pool_.store(nullptr, std::memory_order_seq_cst);
        for (InflightCount& inflight : inflight_) {
            while (inflight.count.load(std::memory_order_seq_cst) != 0) {
                std::this_thread::yield();
            }
        }
    }

    // Drops references (the pool's own, the ones it kept, an object's); the last one deletes the link.
    void drop(uint64_t count) noexcept
    {
        if (references_.fetch_sub(count, std::memory_order_acq_rel) == count) {
            delete this;
        }
    }

    IPool<T>* pool() const noexcept { return pool_.load(std::memory_order_acquire); }

private:
    struct alignas(kCacheLine) InflightCount {
        std::atomic<uint64_t> count{0};
    };

    std::atomic<IPool<T>*> pool_;
    alignas(kCacheLine) std::atomic<uint64_t> references_{1};
    std::array<InflightCount, kPoolShards> inflight_{};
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
