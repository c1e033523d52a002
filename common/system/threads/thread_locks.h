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

namespace boost {
class shared_mutex;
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
    std::unique_ptr<boost::shared_mutex> lock_;
};

// Holds the lock shared from construction; unlock() and lock() release and retake it early.
class TReadLocker {
public:
    explicit TReadLocker(TReadWriteLock& lock);
    ~TReadLocker();
    TReadLocker(const TReadLocker&) = delete;
    TReadLocker& operator=(const TReadLocker&) = delete;

    void unlock();
    void lock();

private:
    TReadWriteLock& lock_;
    bool held_;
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
class TRelockableWriteLocker {
public:
    explicit TRelockableWriteLocker(TReadWriteLock& lock);
    ~TRelockableWriteLocker();
    TRelockableWriteLocker(const TRelockableWriteLocker&) = delete;
    TRelockableWriteLocker& operator=(const TRelockableWriteLocker&) = delete;

    void unlock();
    void lock();

private:
    TReadWriteLock& lock_;
    bool held_;
};

}  // namespace kova
