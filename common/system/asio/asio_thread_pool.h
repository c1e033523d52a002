// Threads that run one Boost.Asio io_context.
//
// AsioThreadPool runs a fixed number of named threads on one context; handlers posted straight to the
// context of a pool with several threads run concurrently, so related work goes through a strand.
// AsioWorker is a pool of exactly one thread: a serial executor whose handlers run one after another in
// the order they were posted.
//
//   auto worker = std::make_shared<vms_common::core::AsioWorker>("LocalStorage");
//   boost::asio::post(worker->ioContext(), [] { ... });
//   worker->sync();  // returns after the handler above has run
//
// The destructor lets queued handlers finish and joins every thread; pending asynchronous operations
// (a timer wait, a socket read) keep the threads running, so their owners cancel or close them first.
// A pool must never be destroyed on one of its own threads. An exception that escapes a handler is
// logged ("Exception in thread %s: %s") and the thread goes on with the next handler.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace vms_common::core {

class AsioThreadPool {
public:
    // Which idle thread takes up new work.
    enum class WakeOrder {
        // Every idle thread waits for the context, and Asio wakes the one that has waited longest: work
        // that comes one piece at a time goes round all the threads, each on its own core.
        Asio,
        // Two idle threads wait for the context (one watches its timers and sockets), the others are set
        // aside, the most recently active on top. Work queued on an idle pool goes to the thread that
        // finished work last, whose core still holds that work's data (a media chain's next frame finds
        // its reference pictures there). A thread set aside is called in by work queued on a strand
        // (StrandExecutionContext) while no thread waits, and when a waiting thread starts strand work and
        // none is left: strand work never waits for a busy thread. Handlers posted straight to the context
        // run on the waiting threads alone, so a pool for such work keeps the Asio order.
        MostRecentFirst,
    };

    // Starts count threads named after the pool: the name alone for one thread, otherwise the name, a
    // blank and the index from 0 ("Engine 0", "Engine 1"). When a thread cannot be started, the threads
    // already running are stopped and joined and the error is thrown. A pool of the MostRecentFirst order
    // starts the two threads that wait for the context at once and each of the others, up to count, when
    // strand work finds no thread waiting and none set aside (one that then cannot be started is logged,
    // and the running threads take the work).
    AsioThreadPool(uint64_t count, std::string name, WakeOrder order = WakeOrder::Asio);
    // The same with defaultThreadCount() threads.
    explicit AsioThreadPool(std::string name);
    virtual ~AsioThreadPool();

    AsioThreadPool(const AsioThreadPool&) = delete;
    AsioThreadPool& operator=(const AsioThreadPool&) = delete;

    // Twice the number of processors the calling thread may run on (its affinity mask), at least 2.
    static uint32_t defaultThreadCount();

    // For a pool of the MostRecentFirst order: returns true once no thread runs a handler (all wait for
    // work or are set aside), false when that has not happened within the time-out. False at once for a
    // pool of the Asio order, whose idle threads cannot be told apart from busy ones.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

    // OS thread id of thread number index; 0 before that thread has started and for an index outside
    // the pool.
    int32_t threadId(size_t index) const;

    boost::asio::io_context& ioContext();

private:
    void runThread(size_t index);
    void runMostRecentFirst();
    void releaseAside();

    struct Private;
    std::unique_ptr<Private> d_;
};

class AsioWorker : public AsioThreadPool {
public:
    explicit AsioWorker(std::string name);
    ~AsioWorker() override;

    // Returns once every handler queued before this call has run. On the worker's own thread it returns
    // at once.
    void sync();
};

}  // namespace vms_common::core
