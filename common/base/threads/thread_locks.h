// The lock classes shared by lists, pools and services.
//
//   kova::TMutex mutex;
//   { kova::TMutexLocker locker(mutex); ... }          // exclusive section
//
//   kova::TReadWriteLock rw;
//   { kova::TReadLocker reader(rw); ... }               // many readers at once
//   { kova::TWriteLocker writer(rw); ... }              // one writer, no readers
//
// None of these is recursive, and a read lock is never upgraded: a reader that needs to write calls
// reader.unlock(), takes a TWriteLocker, and afterwards reader.lock() again. The lockers check nothing:
// lock() on a held locker or unlock() on a released one is a caller error.
#pragma once

#include <memory>
#include <mutex>

namespace boost::thread_v2 {
class shared_mutex;
}

namespace ryx {
class SlabBlockPool;
}

namespace kova {

// A non-recursive mutex. lock() throws std::system_error with the platform's code when locking fails.
class TMutex {
public:
    TMutex();
    ~TMutex();
    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;

    void lock();
    void unlock();

private:
    std::unique_ptr<std::mutex> mutex_;
};

// Locks the mutex for its own lifetime.
class TMutexLocker {
public:
    explicit TMutexLocker(TMutex& mutex);
    ~TMutexLocker();
    TMutexLocker(const TMutexLocker&) = delete;
    TMutexLocker& operator=(const TMutexLocker&) = delete;

private:
    TMutex& mutex_;
};

// Many readers or one writer; neither side recursive.
class TReadWriteLock {
public:
    TReadWriteLock();
    ~TReadWriteLock();
    TReadWriteLock(const TReadWriteLock&) = delete;
    TReadWriteLock& operator=(const TReadWriteLock&) = delete;

    void lockRead();
    void unlockRead();
    void lockWrite();
    void unlockWrite();

private:
    // The gated reader-writer lock: a waiting writer closes the gate to new readers until it has had the
    // lock. (The classic boost::shared_mutex reopens it when its readers' count reaches zero, and readers that
    // take turns without a pause then starve the writer for as long as they run.)
    // Its memory comes from a pool of slabs: every record of a device list holds two such locks, made by
    // the thousand with the list.
    struct PooledRelease {
        // Ends the lock (boost's destructors only check their pthread calls) and gives its block back.
        // NOLINTNEXTLINE(bugprone-exception-escape)
        void operator()(boost::thread_v2::shared_mutex* lock) const noexcept;
        ryx::SlabBlockPool* pool = nullptr;
    };
    std::unique_ptr<boost::thread_v2::shared_mutex, PooledRelease> lock_;
};

namespace details {

// Holds the lock from construction through the given pair of operations; unlock() and lock() release
// and retake it early, and the destructor releases it only when held.
template <void (TReadWriteLock::*Take)(), void (TReadWriteLock::*Release)()>
class RelockableLocker {
public:
    explicit RelockableLocker(TReadWriteLock& lock) : lock_(lock), held_(false) { this->lock(); }
    ~RelockableLocker()
    {
        if (held_) {
            (lock_.*Release)();
        }
    }
    RelockableLocker(const RelockableLocker&) = delete;
    RelockableLocker& operator=(const RelockableLocker&) = delete;

    void unlock()
    {
        (lock_.*Release)();
        held_ = false;
    }
    void lock()
    {
        (lock_.*Take)();
        held_ = true;
    }

private:
    TReadWriteLock& lock_;
    bool held_;
};

}  // namespace details

// Holds the lock shared from construction; unlock() and lock() release and retake it early.
class TReadLocker : public details::RelockableLocker<&TReadWriteLock::lockRead, &TReadWriteLock::unlockRead> {
public:
    using RelockableLocker::RelockableLocker;
};

// Holds the lock exclusively for its whole lifetime.
class TWriteLocker {
public:
    explicit TWriteLocker(TReadWriteLock& lock);
    ~TWriteLocker();
    TWriteLocker(const TWriteLocker&) = delete;
    TWriteLocker& operator=(const TWriteLocker&) = delete;

private:
    TReadWriteLock& lock_;
};

// Holds the lock exclusively from construction; unlock() and lock() release and retake it early.
class TRelockableWriteLocker
    : public details::RelockableLocker<&TReadWriteLock::lockWrite, &TReadWriteLock::unlockWrite> {
public:
    using RelockableLocker::RelockableLocker;
};

}  // namespace kova
