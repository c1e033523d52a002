// Owner of an object that asynchronous operations keep alive through shared pointers (an asio timer, a
// listening socket). Destroying the owner stops the object and waits until the last reference held by a
// pending operation has gone and the object is destroyed, so that no handler of the object runs after
// its owner is gone.
//
//   SharedResource<AsioTimer> timer(executor, 1000, true, callback);
//   timer->start();
//   ...                 // ~SharedResource: timer->stop(), then wait for the object's end
//
// T has a stop() operation; it may derive from std::enable_shared_from_this<T>, and its pending
// operations hold shared references to it (taken through that self reference).
//
// Never destroy a SharedResource on a thread that runs one of the object's handlers: the handler's
// reference would never be dropped while the destructor waits.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

template <typename T>
class SharedResource {
public:
    // Creates the object from the arguments. When its constructor throws, the exception passes on.
    template <typename... Args>
    explicit SharedResource(Args&&... args)
    {
        // The deleter uses the members below, so the pointer is made once they all exist. When the
        // pointer's bookkeeping cannot be allocated, the object goes through the same deleter.
        resource_ = std::shared_ptr<T>(new T(std::forward<Args>(args)...), Deleter{this});
    }

    // Stops the object (an exception of stop is swallowed), drops the own reference and waits until the
    // object has been destroyed, on whichever thread dropped the last reference.
    ~SharedResource()
    {
        try {
            resource_->stop();
        } catch (...) {
        }
        resource_.reset();
        std::unique_lock<std::mutex> lock(mutex_);
        releasedCondition_.wait(lock, [this] { return released_; });
    }

    SharedResource(const SharedResource&) = delete;
    SharedResource& operator=(const SharedResource&) = delete;

    T* operator->() const noexcept { return resource_.get(); }
    T& operator*() const noexcept { return *resource_; }
    // The holder's own reference, for handlers that must keep the object alive.
    const std::shared_ptr<T>& resource() const noexcept { return resource_; }

private:
    struct Deleter {
        SharedResource* owner;
        void operator()(T* object) const
        {
            delete object;
            // Signalled while the mutex is held: the waiting destructor cannot see released_ and free
            // the condition variable before notify_one has returned.
            std::lock_guard<std::mutex> lock(owner->mutex_);
            owner->released_ = true;
            owner->releasedCondition_.notify_one();
        }
    };

    std::shared_ptr<T> resource_;
    std::mutex mutex_;
    bool released_ = false;  // Guarded by mutex_.
    std::condition_variable releasedCondition_;
};
