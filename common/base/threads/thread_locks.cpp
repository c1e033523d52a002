#include "common/base/threads/thread_locks.h"

#include <boost/thread/v2/shared_mutex.hpp>

#include <exception>

namespace kova {

TMutex::TMutex() : mutex_(std::make_unique<std::mutex>())
{
}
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

TReadWriteLock::TReadWriteLock() : lock_(std::make_unique<boost::thread_v2::shared_mutex>())
{
}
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

TWriteLocker::TWriteLocker(TReadWriteLock& lock) : lock_(lock)
{
    lock_.lockWrite();
}

TWriteLocker::~TWriteLocker()
{
    // The release fails only when the system's mutex does; a lock left held would hang every later user, so
    // the process ends here, as it would if the exception left the destructor.
    try {
        lock_.unlockWrite();
    } catch (...) {
        std::terminate();
    }
}

}  // namespace kova
