#include "common/system/threads/thread_locks.h"

#include <boost/thread/shared_mutex.hpp>

namespace kova {

TMutex::TMutex() : mutex_(std::make_unique<std::mutex>()) {}
TMutex::~TMutex() = default;

void TMutex::lock()
{
    mutex_->lock();
}

void TMutex::unlock()
{
    mutex_->unlock();
}

TMutexLocker::TMutexLocker(TMutex& mutex) : mutex_(mutex)
{
    mutex_.lock();
}

TMutexLocker::~TMutexLocker()
{
    mutex_.unlock();
}

TReadWriteLock::TReadWriteLock() : lock_(std::make_unique<boost::shared_mutex>()) {}
TReadWriteLock::~TReadWriteLock() = default;

void TReadWriteLock::lockRead()
{
    lock_->lock_shared();
}

void TReadWriteLock::unlockRead()
{
    lock_->unlock_shared();
}

void TReadWriteLock::lockWrite()
{
    lock_->lock();
}

void TReadWriteLock::unlockWrite()
{
    lock_->unlock();
}

TReadLocker::TReadLocker(TReadWriteLock& lock) : lock_(lock), held_(false)
{
    lock_.lockRead();
    held_ = true;
}

TReadLocker::~TReadLocker()
{
    if (held_)
        lock_.unlockRead();
}

void TReadLocker::unlock()
{
    lock_.unlockRead();
    held_ = false;
}

void TReadLocker::lock()
{
    lock_.lockRead();
    held_ = true;
}

TWriteLocker::TWriteLocker(TReadWriteLock& lock) : lock_(lock)
{
    lock_.lockWrite();
}

TWriteLocker::~TWriteLocker()
{
    lock_.unlockWrite();
}

TRelockableWriteLocker::TRelockableWriteLocker(TReadWriteLock& lock) : lock_(lock), held_(false)
{
    lock_.lockWrite();
    held_ = true;
}

TRelockableWriteLocker::~TRelockableWriteLocker()
{
    if (held_)
        lock_.unlockWrite();
}

void TRelockableWriteLocker::unlock()
{
    lock_.unlockWrite();
    held_ = false;
}

void TRelockableWriteLocker::lock()
{
    lock_.lockWrite();
    held_ = true;
}

}  // namespace kova
