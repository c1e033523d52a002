// A value bundled with the lock that guards it. Every holder brackets each access to `value` with the
// guard; nothing checks that it does.
//
//   ProtectedObject<std::vector<std::unique_ptr<LogItem>>> queue;
//   {
//       std::lock_guard<ProtectedObjectBase<std::vector<std::unique_ptr<LogItem>>>> guard(queue);
//       queue.value.push_back(std::move(item));
//   }                                        // unlocked here, also when an exception leaves
//
// Code that gets only a ProtectedObjectBase<T>& works with either guarded kind through the virtual
// lock()/unlock() pair (std::lock_guard and std::unique_lock accept it). A ProtectedSharedObject taken
// that way is always taken exclusively; readers that may share use its rwLock directly.
//
// The locks are not recursive: locking twice on one thread is a fault.
#pragma once

#include "common/base/threads/thread_locks.h"

#include <mutex>
#include <utility>

template <typename T>
class ProtectedObjectBase {
public:
    ProtectedObjectBase() : value() {}
    template <typename... Args>
    explicit ProtectedObjectBase(std::in_place_t, Args&&... args) : value(std::forward<Args>(args)...)
    {
    }
    virtual ~ProtectedObjectBase() = default;
    ProtectedObjectBase(const ProtectedObjectBase&) = delete;
    ProtectedObjectBase& operator=(const ProtectedObjectBase&) = delete;

    // Nothing on the base itself: a bare ProtectedObjectBase is an unguarded holder.
    virtual void lock() {}
    virtual void unlock() {}

    T value;
};

// A value and a std::mutex. lock() throws std::system_error when the mutex cannot be locked.
template <typename T>
class ProtectedObject : public ProtectedObjectBase<T> {
public:
    using ProtectedObjectBase<T>::ProtectedObjectBase;

    void lock() override { mutex.lock(); }
    void unlock() override { mutex.unlock(); }

    std::mutex mutex;
};

// A value and a reader/writer lock; lock() and unlock() take it exclusively.
template <typename T>
class ProtectedSharedObject : public ProtectedObjectBase<T> {
public:
    using ProtectedObjectBase<T>::ProtectedObjectBase;

    void lock() override { rwLock.lockWrite(); }
    void unlock() override { rwLock.unlockWrite(); }

    kova::TReadWriteLock rwLock;
};
