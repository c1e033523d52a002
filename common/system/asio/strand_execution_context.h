// A strand on a thread pool's io_context with a bound on the work it holds.
//
// Media chains hop from strand to strand; each hop raises the target's count first and the posted work
// lowers it when it has run. A strand whose count has reached its limit is full: the caller drops its
// frame instead of queueing it, which is the engine's back-pressure.
//
//   auto strand = std::make_shared<StrandExecutionContext>(pool.ioContext(), 32);
//   if (strand->tryAcquire(false)) {
//       strand->post([strand] { work(); strand->release(); });
//   }
//
// Work posted to one context never runs at the same time as other work of that context; different
// contexts of one pool run in parallel on its threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace boost::asio {
class io_context;
}

namespace vms_common::core {

// What a chain step runs on. Only the strand form exists so far.
class TaskExecutionContextBase {
public:
    virtual ~TaskExecutionContextBase() = default;
};

class StrandExecutionContext : public TaskExecutionContextBase {
public:
    // The largest unsigned 64-bit value: no limit.
    static constexpr uint64_t noLimit = UINT64_MAX;

    // limit: the most frames that may be posted to or running in the strand at once; -1 (noLimit) for none.
    StrandExecutionContext(boost::asio::io_context& context, uint64_t limit);
    ~StrandExecutionContext() override;
    StrandExecutionContext(const StrandExecutionContext&) = delete;
    StrandExecutionContext& operator=(const StrandExecutionContext&) = delete;

    // Raises the count by one when it is below the limit, or in any case when force is set; the test and
    // the raise are one atomic step, so concurrent callers never push the count past the limit. False when
    // full (the count is unchanged).
    bool tryAcquire(bool force);
    // Lowers the count by one (after the work that acquired it has run).
    void release();
    // Queues the function on the strand. Throws only when the function cannot be stored.
    void post(std::function<void()> function);
    // Queues the function on the strand as the continuation of the work the calling thread runs now: on a
    // thread of the pool, it is left for that thread to take up when its current work ends, instead of
    // waking another thread for it (which would find the data of the work just done on another core).
    // Other threads of the pool still take it when this one stays busy; from a thread outside the pool it
    // is the same as post. Throws only when the function cannot be stored.
    void defer(std::function<void()> function);
    // True while the calling thread runs work of this strand.
    bool runningInThisThread() const;

    // The pool's context the strand runs on (for timers whose handlers then post to the strand).
    boost::asio::io_context& ioContext() const;

    uint64_t limit() const { return limit_; }
    uint64_t count() const { return count_.load(std::memory_order_acquire); }

private:
    struct Private;
    std::unique_ptr<Private> d_;
    const uint64_t limit_;
    std::atomic<uint64_t> count_{0};
};

}  // namespace vms_common::core
