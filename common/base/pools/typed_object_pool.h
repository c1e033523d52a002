// The older object pools: users take plain pointers with Get and give them back by hand with Release.
// The pool owns every object it created and deletes all of them when it goes, also those still out.
// Objects come back as their last user left them (no reset); the last one given back is handed out
// first.
//
//   kova::TObjectPool<TAction> actions(1, 1);   // one object up front, one more whenever it runs dry
//   TAction* action = actions.Get();
//   ...
//   actions.Release(action);
//
// kova::TObjectPool locks its own mutex; kova::TUnsafeObjectPool relies on a lock of its user.
#pragma once

#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"

#include <cstdint>
#include <memory>

namespace kova {

namespace details {

// The two lists both old pools keep, and what they do with them.
template <typename T>
class TypedObjectPoolLists {
public:
    TypedObjectPoolLists(int32_t initialCount, int32_t growBy)
        : growBy_(growBy), initialCount_(initialCount), allObjects_(false), freeList_(false)
    {
        try {
            for (int32_t i = 0; i < initialCount_; ++i) {
                createOne();
            }
        } catch (...) {
            deleteAll();
            throw;
        }
    }
    ~TypedObjectPoolLists() { deleteAll(); }
    TypedObjectPoolLists(const TypedObjectPoolLists&) = delete;
    TypedObjectPoolLists& operator=(const TypedObjectPoolLists&) = delete;

    // When the free list is empty, growBy objects are made first (at least one).
    T* get()
    {
        if (freeList_.Count() == 0) {
            const int32_t count = growBy_ > 0 ? growBy_ : 1;
            for (int32_t i = 0; i < count; ++i) {
                createOne();
            }
        }
        T* object = freeList_.back();
        freeList_.DeleteLast();
        return object;
    }

    void release(T* object)
    {
        if (object) {
            freeList_.Add(object);
        }
    }
    int freeCount() const { return freeList_.Count(); }

    // Deletes every object made, waiting or out, in the order they were made.
    void deleteAll() noexcept
    {
        freeList_.Clear();
        for (int i = 0; i < allObjects_.Count(); ++i) {
            delete allObjects_[static_cast<size_t>(i)];
        }
        allObjects_.Clear();
    }

private:
    void createOne()
    {
        auto object = std::make_unique<T>();
        // Recorded as made before it is offered, so that a failure on the way never loses it.
        allObjects_.Add(object.get());
        T* raw = object.release();
        freeList_.Add(raw);
    }

    int32_t growBy_;
    int32_t initialCount_;
    TypedList<T*> allObjects_;  // Every object made, waiting or out; deleted by deleteAll.
    TypedList<T*> freeList_;  // The objects waiting; the last is handed out first.
};

}  // namespace details

class TObjectPoolBase {
public:
    TObjectPoolBase() = default;
    virtual ~TObjectPoolBase() = default;
    TObjectPoolBase(const TObjectPoolBase&) = delete;
    TObjectPoolBase& operator=(const TObjectPoolBase&) = delete;

    virtual void Release(void* object) {}
    virtual int FreeCount() { return 0; }

protected:
    TMutex lock;
};

template <typename T>
class TObjectPool : public TObjectPoolBase {
public:
    // Makes initialCount objects up front; growBy more each time the pool runs empty.
    TObjectPool(int32_t initialCount, int32_t growBy) : lists_(initialCount, growBy) {}
    ~TObjectPool() override
    {
        TMutexLocker locker(lock);
        lists_.deleteAll();
    }

    T* Get()
    {
        TMutexLocker locker(lock);
        return lists_.get();
    }
    // Only objects that came from this pool are given back.
    void Release(T* object)
    {
        TMutexLocker locker(lock);
        lists_.release(object);
    }
    void Release(void* object) override { Release(static_cast<T*>(object)); }
    int FreeCount() override
    {
        TMutexLocker locker(lock);
        return lists_.freeCount();
    }

private:
    details::TypedObjectPoolLists<T> lists_;  // Guarded by lock.
};

class TUnsafeObjectPoolBase {
public:
    TUnsafeObjectPoolBase() = default;
    virtual ~TUnsafeObjectPoolBase() = default;
    TUnsafeObjectPoolBase(const TUnsafeObjectPoolBase&) = delete;
    TUnsafeObjectPoolBase& operator=(const TUnsafeObjectPoolBase&) = delete;

    virtual void Release(void* object) = 0;
};

// Without a lock: its users hold a lock of their own around every call.
template <typename T>
class TUnsafeObjectPool : public TUnsafeObjectPoolBase {
public:
    TUnsafeObjectPool(int32_t initialCount, int32_t growBy) : lists_(initialCount, growBy) {}

    T* Get() { return lists_.get(); }
    void Release(T* object) { lists_.release(object); }
    void Release(void* object) override { Release(static_cast<T*>(object)); }

private:
    details::TypedObjectPoolLists<T> lists_;
};

}  // namespace kova
