#include "common/base/threads/thread_locks.h"

#include <boost/thread/v2/shared_mutex.hpp>

#include <exception>
#include <new>

#include "common/base/memory/slab_block_pool.h"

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

namespace {

// Never destroyed: locks may end while the process ends.
ryx::SlabBlockPool& readWriteLockPool()
{
    using Lock = boost::thread_v2::shared_mutex;
    static ryx::SlabBlockPool* const pool = new ryx::SlabBlockPool(sizeof(Lock), alignof(Lock));
    return *pool;
}

boost::thread_v2::shared_mutex* makePooledReadWriteLock()
{
    void* block = readWriteLockPool().allocate();
    try {
        return new (block) boost::thread_v2::shared_mutex();
    } catch (...) {
        readWriteLockPool().release(block);
        throw;
    }
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape)
void TReadWriteLock::PooledRelease::operator()(boost::thread_v2::shared_mutex* lock) const noexcept
{
    lock->~shared_mutex();
    pool->release(lock);
}

TReadWriteLock::TReadWriteLock() : lock_(makePooledReadWriteLock(), PooledRelease{&readWriteLockPool()})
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
