#include "common/system/asio/asio_thread_pool.h"

#include "common/platform/platform_system.h"
#include "common/system/asio/details/asio_pool_gate.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vms_common::core {

namespace details {

namespace {

// One thread of a pool with a gate.
struct AsioPoolThread {
    AsioPoolGate* gate = nullptr;
    // Notified when the thread is called in from aside.
    std::condition_variable wake;
    // Guarded by the gate's mutex.
    bool calledIn = false;
    // Whether the thread waits for the context (counted in the gate's waiting). Written by the thread itself
    // with the gate's mutex held; other threads read it only with the mutex held.
    bool waiting = false;
};

thread_local AsioPoolThread* currentPoolThread = nullptr;

// Idle threads that wait for the context: one may watch its timers and sockets while the other waits for
// handlers, which Asio hands to a thread waiting for them before it interrupts the watching one.
constexpr int asioPoolWaitingThreads = 2;

}  // namespace

// The gate lives in the context as one of its services, so a strand finds it from the context alone.
class AsioPoolGate : public boost::asio::execution_context::service {
public:
    using key_type = AsioPoolGate;
    static boost::asio::execution_context::id id;

    explicit AsioPoolGate(boost::asio::execution_context& context) : boost::asio::execution_context::service(context) {}

    std::mutex mutex;
    std::condition_variable idle;
    // Threads set aside, the most recently active last. Guarded by mutex.
    std::vector<AsioPoolThread*> aside;
    // Threads inside the context that run no strand work. Guarded by mutex.
    int waiting = 0;
    // Threads that run a handler or are about to. Guarded by mutex.
    size_t threads = 0;
    // Set when the pool ends: no thread is set aside any more. Guarded by mutex.
    bool stopping = false;
    // Starts one more thread of the pool (counted in threads) while it has fewer than it may have; false
    // when it has them all or the thread cannot be started. Set by the pool; called with mutex held.
    std::function<bool()> startOneLocked;

    // Calls in the most recently active thread set aside, or, with none aside, starts one more.
    // Called with mutex held.
    void callInLocked()
    {
        if (!aside.empty()) {
            AsioPoolThread* thread = aside.back();
            aside.pop_back();
            thread->calledIn = true;
            thread->wake.notify_one();
        } else if (!stopping && startOneLocked) {
            startOneLocked();
        }
    }
    bool idleLocked() const { return static_cast<size_t>(waiting) + aside.size() == threads; }
    // The thread no longer waits for the context. Called with mutex held.
    void stopWaitingLocked(AsioPoolThread& thread)
    {
        if (thread.waiting) {
            thread.waiting = false;
            --waiting;
        }
    }

private:
    void shutdown() override {}
};

boost::asio::execution_context::id AsioPoolGate::id;

AsioPoolGate* asioPoolGate(boost::asio::io_context& context)
{
    return boost::asio::has_service<AsioPoolGate>(context) ? &boost::asio::use_service<AsioPoolGate>(context) : nullptr;
}

void asioPoolWorkQueued(AsioPoolGate& gate)
{
    std::lock_guard<std::mutex> lock(gate.mutex);
    if (gate.waiting == 0) {
        gate.callInLocked();
    }
}

void asioPoolWorkStarts(AsioPoolGate& gate)
{
    AsioPoolThread* thread = currentPoolThread;
    // Only the thread itself changes its waiting flag: read without the lock, the work of one pass through
    // the context takes the lock once.
    if (thread == nullptr || thread->gate != &gate || !thread->waiting) {
        return;
    }
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.stopWaitingLocked(*thread);
    if (gate.waiting == 0) {
        gate.callInLocked();
    }
}

}  // namespace details

struct AsioThreadPool::Private {
    explicit Private(uint64_t count, std::string poolName, WakeOrder order)
        : workGuard(boost::asio::make_work_guard(context)), threadIds(static_cast<size_t>(count)),
          name(std::move(poolName)),
          gate(order == WakeOrder::MostRecentFirst ? &boost::asio::make_service<details::AsioPoolGate>(context)
                                                   : nullptr)
    {
        if (gate != nullptr) {
            // A timer makes the context watch timers and sockets with a thread of its own (its reactor) from
            // the start: that thread is woken for new work only when no other waits for it, so of the two
            // waiting threads the one that finished work last takes it up.
            watcher.emplace(context);
        }
    }

    boost::asio::io_context context;
    // Keeps run() from returning while no handler is queued; released by the destructor.
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> workGuard;
    std::vector<std::thread> threads;
    // Each thread writes only its own slot.
    std::vector<std::atomic<int32_t>> threadIds;
    std::string name;
    // Owned by the context; null for the Asio order.
    details::AsioPoolGate* const gate;
    // Never armed; made only for the MostRecentFirst order.
    std::optional<boost::asio::steady_timer> watcher;
};

AsioThreadPool::AsioThreadPool(uint64_t count, std::string name, WakeOrder order)
    : d_(std::make_unique<Private>(count, std::move(name), order))
{
    d_->threads.reserve(static_cast<size_t>(count));
    // A pool that wakes its most recently active thread first starts the threads that wait for the
    // context; the others start when strand work finds no thread waiting and none set aside (a client's
    // engine pool, one thread a core, would otherwise idle a thread a core before any video is shown).
    size_t first = static_cast<size_t>(count);
    if (d_->gate != nullptr) {
        first = std::min(first, static_cast<size_t>(details::asioPoolWaitingThreads));
        d_->gate->threads = first;
        d_->gate->startOneLocked = [this, count] {
            const size_t index = d_->threads.size();
            if (index >= count) {
                return false;
            }
            try {
                d_->threads.emplace_back(&AsioThreadPool::runThread, this, index);
            } catch (const std::exception& e) {
                // The threads already running take up the work.
                logger::Logger::instance().normalDebugf("Thread %s %zu not started: %s", d_->name.c_str(), index,
                                                        e.what());
                return false;
            }
            ++d_->gate->threads;
            return true;
        };
    }
    try {
        for (size_t i = 0; i < first; ++i) {
            d_->threads.emplace_back(&AsioThreadPool::runThread, this, i);
        }
    } catch (...) {
        d_->workGuard.reset();
        d_->context.stop();
        releaseAside();
        for (std::thread& thread : d_->threads) {
            thread.join();
        }
        throw;
    }
}

AsioThreadPool::AsioThreadPool(std::string name) : AsioThreadPool(defaultThreadCount(), std::move(name))
{
}

AsioThreadPool::~AsioThreadPool()
{
    d_->workGuard.reset();
    releaseAside();
    for (std::thread& thread : d_->threads) {
        thread.join();
    }
}

uint32_t AsioThreadPool::defaultThreadCount()
{
    return 2u * static_cast<uint32_t>(vexor::platform::usableProcessorCount());
}

int32_t AsioThreadPool::threadId(size_t index) const
{
    if (index >= d_->threadIds.size()) {
        return 0;
    }
    return d_->threadIds[index].load();
}

boost::asio::io_context& AsioThreadPool::ioContext()
{
    return d_->context;
}

bool AsioThreadPool::waitUntilIdle(std::chrono::milliseconds timeout)
{
    if (d_->gate == nullptr) {
        return false;
    }
    details::AsioPoolGate& gate = *d_->gate;
    std::unique_lock<std::mutex> lock(gate.mutex);
    return gate.idle.wait_for(lock, timeout, [&gate] { return gate.idleLocked(); });
}

void AsioThreadPool::releaseAside()
{
    if (d_->gate == nullptr) {
        return;
    }
    // The threads set aside run what is still queued and find the context stopped once it is done.
    std::lock_guard<std::mutex> lock(d_->gate->mutex);
    d_->gate->stopping = true;
    while (!d_->gate->aside.empty()) {
        d_->gate->callInLocked();
    }
}

void AsioThreadPool::runMostRecentFirst()
{
    details::AsioPoolGate& gate = *d_->gate;
    details::AsioPoolThread thread;
    thread.gate = &gate;
    details::currentPoolThread = &thread;
    // Leaves the count of waiting threads right when a handler throws out of the context.
    struct Leave {
        details::AsioPoolGate& gate;
        details::AsioPoolThread& thread;
        ~Leave()
        {
            std::lock_guard<std::mutex> lock(gate.mutex);
            gate.stopWaitingLocked(thread);
            details::currentPoolThread = nullptr;
        }
    } leave{gate, thread};
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(gate.mutex);
            if (gate.waiting >= details::asioPoolWaitingThreads && !gate.stopping) {
                thread.calledIn = false;
                gate.aside.push_back(&thread);
                if (gate.idleLocked()) {
                    gate.idle.notify_all();
                }
                thread.wake.wait(lock, [&thread] { return thread.calledIn; });
            }
            ++gate.waiting;
            thread.waiting = true;
            if (gate.idleLocked()) {
                gate.idle.notify_all();
            }
        }
        const size_t ran = d_->context.run_one();
        // What the handler deferred as its continuation went to the context's queue when it returned,
        // without waking a thread: this thread takes it up before it may be set aside.
        while (ran != 0 && d_->context.poll_one() != 0) {}
        {
            std::lock_guard<std::mutex> lock(gate.mutex);
            gate.stopWaitingLocked(thread);
        }
        if (ran == 0) {
            return;
        }
    }
}

void AsioThreadPool::runThread(size_t index)
{
    d_->threadIds[index].exchange(static_cast<int32_t>(kova::currentThreadId()));
    const std::string name = d_->threadIds.size() == 1 ? d_->name : d_->name + " " + std::to_string(index);
    kova::setCurrentThreadName(name);
    auto& logger = logger::Logger::instance();
    logger.normalDebugf("Thread created: '%s'", name.c_str());
    for (;;) {
        try {
            if (d_->gate != nullptr) {
                runMostRecentFirst();
            } else {
                d_->context.run();
            }
            break;
        } catch (const std::exception& e) {
            logger.normalDebugf("Exception in thread %s: %s", name.c_str(), e.what());
        } catch (...) {
            logger.normalDebugf("Exception in thread %s: %s", name.c_str(), "unknown exception");
        }
    }
    logger.normalDebugf("Thread %s finished", name.c_str());
}

AsioWorker::AsioWorker(std::string name) : AsioThreadPool(1, std::move(name))
{
}

AsioWorker::~AsioWorker() = default;

void AsioWorker::sync()
{
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    boost::asio::dispatch(ioContext(), [&reached] { reached.set_value(); });
    done.wait();
}

}  // namespace vms_common::core
