// Object pools for objects that are made and dropped at a high rate (memory streams, packets, frames,
// overlay viewers). A pool hands an object out inside a smart pointer whose deleter brings it back,
// after a type-specific reset, to the pool's free list; the most recently returned object is handed out
// first. Once a pool is warm it allocates nothing.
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
//   LockPolicy   void lock(), unlock()   guards the free list (MutexLockPolicy) or not (NoLockPolicy)
//   Deleter      ryx::DefaultPoolDeleter<T> or std::function<void(T*)>
//
// Lifetime: a pool should outlive the objects it hands out. When one comes back after its pool was
// destroyed, it is deleted (the pool cuts its link to the objects first thing in its destructor).
// Each deleter a pool hands out stands for one object: after it has brought its object back it is spent,
// and a later call deletes whatever it is given.
#pragma once

#include "common/base/pools/details/object_pool_link.h"

#include <algorithm>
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

protected:
    // A deleter that brings one object back to this pool.
    DefaultPoolDeleter<T> deleterForObject()
    {
        link_->hold();
        return DefaultPoolDeleter<T>(link_);
    }
    // The same as a function. It holds a small trivially copyable object, so it allocates nothing.
    std::function<void(T*)> functionForObject()
    {
        static_assert(std::is_trivially_copyable_v<details::PoolLinkFunction<T>>);
        link_->hold();
        return details::PoolLinkFunction<T>{link_};
    }
    // First step of a pool's destructor, before it frees anything: objects that come back from now on
    // are deleted, and hand-backs running on other threads have finished.
    void detachObjects() noexcept
    {
        if (link_) {
            link_->detach();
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

// The pool's free list guarded by one mutex; lock() throws std::system_error when locking fails.
class MutexLockPolicy {
public:
    void lock() { mutex_.lock(); }
    void unlock() noexcept { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// For pools used by one thread only.
struct NoLockPolicy {
    void lock() noexcept {}
    void unlock() noexcept {}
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
                freeList_.reserve(maxCount_);
            }
            while (createdCount_ < initialCount && createdCount_ < maxCount_) {
                reserveForReturns(createdCount_ + 1);
                freeList_.push_back(init_.create());
                ++createdCount_;
            }
            untouched_ = freeList_.size();
        } catch (...) {
            this->detachObjects();
            deleteFreeObjects();
            throw;
        }
    }

    // Deletes the objects on the free list, first to last. Objects that are out are not touched; when
    // they come back later they are deleted.
    ~Pool() override
    {
        this->detachObjects();
        deleteFreeObjects();
    }

    // The most recently returned object, else a new one while fewer than maxCount were made, else an
    // empty pointer. A failing lock or creation throws and leaves the pool unchanged.
    Pointer acquire()
    {
        T* object = nullptr;
        lockPolicy_.lock();
        if (!freeList_.empty()) {
            object = freeList_.back();
            freeList_.pop_back();
            untouched_ = std::min(untouched_, freeList_.size());
        } else if (createdCount_ < maxCount_) {
            try {
                // Room for every object this pool made, so that giving one back never allocates.
                reserveForReturns(createdCount_ + 1);
                object = init_.create();
            } catch (...) {
                lockPolicy_.unlock();
                throw;
            }
            ++createdCount_;
        }
        lockPolicy_.unlock();
        if constexpr (kFunctionDeleter) {
            return object ? create_ptr(object) : Pointer(nullptr, get_empty_deleter());
        } else {
            return object ? Pointer(object, this->deleterForObject()) : Pointer();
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
    void release(T* object) override
    {
        if (!object) {
            return;
        }
        reset_.reset(object);
        lockPolicy_.lock();
        freeList_.push_back(object);
        lockPolicy_.unlock();
    }

    // Objects waiting on the free list.
    size_t freeCount()
    {
        lockPolicy_.lock();
        size_t count = freeList_.size();
        lockPolicy_.unlock();
        return count;
    }
    // Deletes the free objects no acquire has taken since the last call (or since the pool was made): the
    // least recently returned ones at the bottom of the free list, which the pool kept for nothing over
    // that time. Called now and then by the pool's owner, it lets a pool that once served more objects
    // than it does now give their memory back; the objects that are out and the ones in use stay. Returns
    // how many were deleted.
    size_t trimUnused()
    {
        lockPolicy_.lock();
        const size_t count = std::min(untouched_, freeList_.size());
        for (size_t i = 0; i < count; ++i) {
            delete freeList_[i];
        }
        freeList_.erase(freeList_.begin(), freeList_.begin() + static_cast<std::ptrdiff_t>(count));
        createdCount_ -= count;
        untouched_ = freeList_.size();
        lockPolicy_.unlock();
        return count;
    }

    // Objects this pool has made and not deleted (out or free).
    size_t createdCount()
    {
        lockPolicy_.lock();
        size_t count = createdCount_;
        lockPolicy_.unlock();
        return count;
    }
    size_t maxCount() const { return maxCount_; }

private:
    void reserveForReturns(size_t count)
    {
        if (freeList_.capacity() < count) {
            freeList_.reserve(std::max<size_t>({count, freeList_.capacity() * 2, 8}));
        }
    }

    void deleteFreeObjects() noexcept
    {
        for (T* object : freeList_) {
            delete object;
        }
        freeList_.clear();
    }

    // Guarded by lockPolicy_.
    std::vector<T*> freeList_;  // Owned: the objects waiting in the pool; the last is handed out first.
    size_t maxCount_;
    size_t createdCount_ = 0;
    // The fewest objects the free list held since the last trimUnused: the ones at its bottom that no
    // acquire took meanwhile.
    size_t untouched_ = 0;

    InitPolicy init_;
    ResetPolicy reset_;
    LockPolicy lockPolicy_;
};

}  // namespace ryx
