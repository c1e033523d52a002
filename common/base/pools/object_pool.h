// Object pools for objects that are made and dropped at a high rate (memory streams, packets, frames,
// overlay viewers). A pool hands an object out inside a smart pointer whose deleter brings it back,
// after a type-specific reset, to the pool's free list; the object a thread returned last is the next
// one it is handed. Once a pool is warm it allocates nothing.
//
// The free list is split: each thread gives back into a small list of its own shard (on a cache line of
// its own) and takes from it first, then from the shared list the shards overflow into, then from other
// shards; only when all are empty is an object made. Threads that take and give back at once thus do
// not contend for one lock, as they would on a single list.
//
//   using StreamPool = ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>,
//                                ryx::DefaultPoolDeleter<TRyxMemoryStream>, RyxMemoryStreamResetPolicy,
//                                ryx::MutexLockPolicy>;
//   StreamPool pool(10);                 // ten streams made up front, no upper limit
//   StreamPool::Pointer stream = pool.acquire();
//   stream->write(data, length);
//   ...                                  // the stream goes back (emptied) when `stream` goes
//
// Policies (T is the pooled type):
//   InitPolicy   T* create()             makes a new object (may throw; the pool is then unchanged)
//   ResetPolicy  void reset(T* object)   prepares a returning object, on the returning thread, unlocked
//   LockPolicy   void lock(), unlock()   guards each part of the free list (MutexLockPolicy) or not
//                                        (NoLockPolicy); with try_lock() a thread whose shard another
//                                        thread holds moves on to the next shard
//   Deleter      ryx::DefaultPoolDeleter<T> or std::function<void(T*)>
//
// Lifetime: a pool should outlive the objects it hands out. When one comes back after its pool was
// destroyed, it is deleted (the pool cuts its link to the objects first thing in its destructor).
// Each deleter a pool hands out stands for one object: after it has brought its object back it is spent,
// and a later call deletes whatever it is given.
#pragma once

#include "common/base/pools/details/object_pool_link.h"
#include "common/base/pools/pool_lock.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace ryx {

template <typename T>
class DefaultPoolDeleter;

// What the deleters of pooled objects call to bring an object back.
template <typename T>
class IPool {
public:
    IPool() : link_(new details::PoolLink<T>(this)) {}
    virtual ~IPool() { detachObjects(); }
    IPool(const IPool&) = delete;
    IPool& operator=(const IPool&) = delete;

    virtual void release(T* object) = 0;
    // The deleters' way back: as release, and true when the pool keeps the object's reference to the link
    // for the next object it hands out (then given out with deleterForObject(true)); false drops it.
    virtual bool releaseHeld(T* object)
    {
        release(object);
        return false;
    }

protected:
    // A deleter that brings one object back to this pool. referenceHeld: the pool gives it a reference
    // an object brought back (releaseHeld returned true), else the link counts a new one.
    DefaultPoolDeleter<T> deleterForObject(bool referenceHeld = false)
    {
        if (!referenceHeld) {
            link_->hold();
        }
        return DefaultPoolDeleter<T>(link_);
    }
    // The same as a function. It holds a small trivially copyable object, so it allocates nothing.
    std::function<void(T*)> functionForObject(bool referenceHeld = false)
    {
        static_assert(std::is_trivially_copyable_v<details::PoolLinkFunction<T>>);
        if (!referenceHeld) {
            link_->hold();
        }
        return details::PoolLinkFunction<T>{link_};
    }
    // First step of a pool's destructor, before it frees anything: objects that come back from now on
    // are deleted, and hand-backs running on other threads have finished.
    void detachObjects() noexcept
    {
        cutLink();
        dropLink(0);
    }
    // The same in two steps, for a pool that kept references of objects brought back: after cutLink no
    // hand-back reaches the pool any more, so what it kept is known; dropLink gives those back with the
    // pool's own.
    void cutLink() noexcept
    {
        if (link_) {
            link_->cut();
        }
    }
    void dropLink(uint64_t keptReferences) noexcept
    {
        if (link_) {
            link_->drop(1 + keptReferences);
            link_ = nullptr;
        }
    }

private:
    details::PoolLink<T>* link_;
};

// Deleter of pooled objects. With a pool it brings the object back to it; without one (default
// constructed, exhausted pool, pool gone, already spent, or moved from) it deletes the object. Null is
// ignored. Moving it takes the link along, so a moved-from pooled pointer that is given another object
// deletes that object and never gives the pool's reference back a second time.
template <typename T>
class DefaultPoolDeleter {
public:
    DefaultPoolDeleter() noexcept = default;
    DefaultPoolDeleter(const DefaultPoolDeleter&) noexcept = default;
    DefaultPoolDeleter& operator=(const DefaultPoolDeleter&) noexcept = default;
    DefaultPoolDeleter(DefaultPoolDeleter&& other) noexcept : link_(other.link_) { other.link_ = nullptr; }
    DefaultPoolDeleter& operator=(DefaultPoolDeleter&& other) noexcept
    {
        if (this != &other) {
            link_ = other.link_;
            other.link_ = nullptr;
        }
        return *this;
    }

    void operator()(T* object)
    {
        if (!object) {
            return;
        }
        if (details::PoolLink<T>* link = link_) {
            link_ = nullptr;
            link->giveBack(object);
        } else {
            delete object;
        }
    }

    // The pool the object goes back to; null when there is none.
    IPool<T>* pool() const noexcept { return link_ ? link_->pool() : nullptr; }

private:
    friend class IPool<T>;
    explicit DefaultPoolDeleter(details::PoolLink<T>* link) noexcept : link_(link) {}

    details::PoolLink<T>* link_ = nullptr;  // Not owned; one reference held for the object.
};

// Makes a new value-initialised T.
template <typename T>
struct DefaultInitPolicy {
    T* create() const { return new T(); }
};

// Leaves a returning object as its last user left it.
template <typename T>
struct NoOpResetPolicy {
    void reset(T*) const noexcept {}
};

template <typename T, typename InitPolicy, typename Deleter, typename ResetPolicy, typename LockPolicy>
class Pool : public IPool<T> {
    static constexpr bool kFunctionDeleter = std::is_same_v<Deleter, std::function<void(T*)>>;
    static_assert(kFunctionDeleter || std::is_same_v<Deleter, DefaultPoolDeleter<T>>,
                  "a pool's deleter is ryx::DefaultPoolDeleter<T> or std::function<void(T*)>");

public:
    using Pointer = std::unique_ptr<T, Deleter>;
    using FunctionPointer = std::unique_ptr<T, std::function<void(T*)>>;

    // Makes initialCount objects up front (no more than maxCount). When maxCount is not SIZE_MAX the
    // free list reserves room for that many.
    explicit Pool(size_t initialCount = 0, size_t maxCount = SIZE_MAX, InitPolicy init = InitPolicy())
        : maxCount_(maxCount), init_(std::move(init))
    {
        try {
            if (maxCount_ != SIZE_MAX) {
                shared_.objects.reserve(maxCount_);
            }
            while (createdCount_ < initialCount && createdCount_ < maxCount_) {
                reserveForReturns(createdCount_ + 1);
                shared_.objects.push_back(init_.create());
                ++createdCount_;
            }
            shared_.untouched = shared_.objects.size();
        } catch (...) {
            this->detachObjects();
            deleteFreeObjects();
            throw;
        }
    }

    // Deletes the free objects, first to last. Objects that are out are not touched; when they come back
    // later they are deleted.
    ~Pool() override
    {
        this->cutLink();
        uint64_t kept = shared_.keptReferences;
        for (const Shard& shard : shards_) {
            kept += shard.keptReferences;
        }
        this->dropLink(kept);
        deleteFreeObjects();
    }

    // The most recently returned object, else a new one while fewer than maxCount were made, else an
    // empty pointer. A failing lock or creation throws and leaves the pool unchanged.
    Pointer acquire()
    {
        size_t& shardIndex = details::threadPoolShard();
        Shard& shard = lockThreadShard(shardIndex);
        T* object = nullptr;
        bool referenceHeld = false;
        if (shard.count > 0) {
            object = shard.pop();
            referenceHeld = takeKeptReference(shard.keptReferences);
        }
        shard.lock.unlock();
        if (object == nullptr) {
            object = acquireElsewhere(shardIndex, referenceHeld);
        }
        if constexpr (kFunctionDeleter) {
            return object ? FunctionPointer(object, this->functionForObject(referenceHeld))
                          : Pointer(nullptr, get_empty_deleter());
        } else {
            return object ? Pointer(object, this->deleterForObject(referenceHeld)) : Pointer();
        }
    }

    // Wraps an object so that it comes back to this pool when the pointer lets it go.
    FunctionPointer create_ptr(T* object)
    {
        if (!object) {
            return FunctionPointer(nullptr, get_empty_deleter());
        }
        return FunctionPointer(object, this->functionForObject());
    }

    // A deleter that does nothing: the deleter of the empty pointer of an exhausted pool.
    static std::function<void(T*)> get_empty_deleter()
    {
        return [](T*) {};
    }

    // Resets the object (unlocked, on the calling thread) and puts it on the free list. Only objects
    // that came from this pool are given back.
    void release(T* object) override { put(object, false); }
    bool releaseHeld(T* object) override { return put(object, true); }

    // Objects waiting on the free list.
    size_t freeCount()
    {
        size_t count = 0;
        for (Shard& shard : shards_) {
            shard.lock.lock();
            count += shard.count;
            shard.lock.unlock();
        }
        shared_.lock.lock();
        count += shared_.objects.size();
        shared_.lock.unlock();
        return count;
    }
    // Deletes the free objects no acquire has taken since the last call (or since the pool was made): the
    // least recently returned ones at the bottom of the free list, which the pool kept for nothing over
    // that time. Called now and then by the pool's owner, it lets a pool that once served more objects
    // than it does now give their memory back; the objects that are out and the ones in use stay. Returns
    // how many were deleted.
    size_t trimUnused()
    {
        size_t deleted = 0;
        for (Shard& shard : shards_) {
            shard.lock.lock();
            const size_t count = std::min(shard.untouched, shard.count);
            for (size_t i = 0; i < count; ++i) {
                delete shard.objects[i];
            }
            std::copy(shard.objects.begin() + static_cast<std::ptrdiff_t>(count),
                      shard.objects.begin() + static_cast<std::ptrdiff_t>(shard.count), shard.objects.begin());
            shard.count -= count;
            shard.untouched = shard.count;
            shard.lock.unlock();
            deleted += count;
        }
        shared_.lock.lock();
        std::vector<T*>& objects = shared_.objects;
        const size_t count = std::min(shared_.untouched, objects.size());
        for (size_t i = 0; i < count; ++i) {
            delete objects[i];
        }
        objects.erase(objects.begin(), objects.begin() + static_cast<std::ptrdiff_t>(count));
        shared_.untouched = objects.size();
        deleted += count;
        createdCount_ -= deleted;
        shared_.lock.unlock();
        return deleted;
    }

    // Objects this pool has made and not deleted (out or free).
    size_t createdCount()
    {
        shared_.lock.lock();
        size_t count = createdCount_;
        shared_.lock.unlock();
        return count;
    }
    size_t maxCount() const { return maxCount_; }

private:
    // The free objects a thread gave back last, for that thread to take again: few, in place, so that
    // giving one back never allocates.
    static constexpr size_t kShardObjects = 16;
    struct alignas(details::kCacheLine) Shard {
        LockPolicy lock;
        size_t count = 0;
        // The fewest objects the shard held since the last trimUnused: the ones at its bottom that no
        // acquire took meanwhile.
        size_t untouched = 0;
        // References of objects brought back here that the pool keeps for the next ones it hands out.
        uint64_t keptReferences = 0;
        std::array<T*, kShardObjects> objects{};

        T* pop()
        {
            T* object = objects[--count];
            untouched = std::min(untouched, count);
            return object;
        }
    };
    // Where the objects go that do not fit a shard, and the ones made up front.
    struct alignas(details::kCacheLine) SharedList {
        LockPolicy lock;
        std::vector<T*> objects;  // Room for every object the pool made.
        size_t untouched = 0;  // As a shard's.
        uint64_t keptReferences = 0;
    };

    template <typename Lock, typename = void>
    struct HasTryLock : std::false_type {
    };
    template <typename Lock>
    struct HasTryLock<Lock, std::void_t<decltype(std::declval<Lock&>().try_lock())>> : std::true_type {
    };

    // Locks the calling thread's shard. When another thread holds it (two threads were given one shard),
    // the calling thread moves on to the next one, so that the threads spread over the shards as they go.
    Shard& lockThreadShard(size_t& shardIndex)
    {
        Shard* shard = &shards_[shardIndex];
        if constexpr (HasTryLock<LockPolicy>::value) {
            if (shard->lock.try_lock()) {
                return *shard;
            }
            shardIndex = (shardIndex + 1) % details::kPoolShards;
            shard = &shards_[shardIndex];
        }
        shard->lock.lock();
        return *shard;
    }

    bool put(T* object, bool referenceHeld)
    {
        if (!object) {
            return false;
        }
        reset_.reset(object);
        Shard& shard = lockThreadShard(details::threadPoolShard());
        if (shard.count < kShardObjects) {
            shard.objects[shard.count++] = object;
            shard.keptReferences += referenceHeld ? 1 : 0;
            shard.lock.unlock();
            return referenceHeld;
        }
        shard.lock.unlock();
        // The shared list has room for every object made, so the push does not allocate.
        shared_.lock.lock();
        shared_.objects.push_back(object);
        shared_.keptReferences += referenceHeld ? 1 : 0;
        shared_.lock.unlock();
        return referenceHeld;
    }

    // The calling thread's shard was empty: the shared list's newest object, else another shard's, else
    // a new one (with every list locked, so that no free object is overlooked while one is made).
    T* acquireElsewhere(size_t shardIndex, bool& referenceHeld)
    {
        shared_.lock.lock();
        if (T* object = popShared()) {
            referenceHeld = takeKeptReference(shared_.keptReferences);
            shared_.lock.unlock();
            return object;
        }
        shared_.lock.unlock();
        for (size_t step = 1; step < details::kPoolShards; ++step) {
            Shard& other = shards_[(shardIndex + step) % details::kPoolShards];
            other.lock.lock();
            T* object = other.count > 0 ? other.pop() : nullptr;
            referenceHeld = object != nullptr && takeKeptReference(other.keptReferences);
            other.lock.unlock();
            if (object != nullptr) {
                return object;
            }
        }
        return createWithEveryListLocked();
    }

    static bool takeKeptReference(uint64_t& kept)
    {
        if (kept == 0) {
            return false;
        }
        --kept;
        return true;
    }

    T* popShared()
    {
        std::vector<T*>& objects = shared_.objects;
        if (objects.empty()) {
            return nullptr;
        }
        T* object = objects.back();
        objects.pop_back();
        shared_.untouched = std::min(shared_.untouched, objects.size());
        return object;
    }

    T* createWithEveryListLocked()
    {
        size_t locked = 0;
        const auto unlockAll = [&] {
            for (size_t i = 0; i < locked; ++i) {
                shards_[i].lock.unlock();
            }
        };
        try {
            for (; locked < details::kPoolShards; ++locked) {
                shards_[locked].lock.lock();
            }
            shared_.lock.lock();
        } catch (...) {
            unlockAll();
            throw;
        }
        T* object = popShared();
        for (size_t i = 0; object == nullptr && i < details::kPoolShards; ++i) {
            if (shards_[i].count > 0) {
                object = shards_[i].pop();
            }
        }
        if (object == nullptr && createdCount_ < maxCount_) {
            try {
                // Room for every object this pool made, so that giving one back never allocates.
                reserveForReturns(createdCount_ + 1);
                object = init_.create();
            } catch (...) {
                shared_.lock.unlock();
                unlockAll();
                throw;
            }
            ++createdCount_;
        }
        shared_.lock.unlock();
        unlockAll();
        return object;
    }

    void reserveForReturns(size_t count)
    {
        std::vector<T*>& objects = shared_.objects;
        if (objects.capacity() < count) {
            objects.reserve(std::max<size_t>({count, objects.capacity() * 2, 8}));
        }
    }

    void deleteFreeObjects() noexcept
    {
        for (Shard& shard : shards_) {
            for (size_t i = 0; i < shard.count; ++i) {
                delete shard.objects[i];
            }
            shard.count = 0;
        }
        for (T* object : shared_.objects) {
            delete object;
        }
        shared_.objects.clear();
    }

    std::array<Shard, details::kPoolShards> shards_;
    SharedList shared_;
    // Guarded by shared_.lock.
    size_t createdCount_ = 0;
    const size_t maxCount_;

    InitPolicy init_;
    ResetPolicy reset_;
};

}  // namespace ryx
