#include "common/system/asio/strand_execution_context.h"

#include "common/system/asio/details/asio_pool_gate.h"

#include <boost/asio/defer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

namespace vms_common::core {

struct StrandExecutionContext::Private {
    explicit Private(boost::asio::io_context& ioContext)
        : context(ioContext), strand(boost::asio::make_strand(ioContext)), gate(details::asioPoolGate(ioContext))
    {
    }

    // The work as the strand runs it: on a pool that wakes its most recently active thread first, the
    // pool learns when it starts, so that a thread set aside takes over waiting for new work.
    std::function<void()> told(std::function<void()> function) const
    {
        return [gate = gate, function = std::move(function)] {
            details::asioPoolWorkStarts(*gate);
            function();
        };
    }

    boost::asio::io_context& context;
    boost::asio::strand<boost::asio::io_context::executor_type> strand;
    // The pool's gate; null on a pool of the Asio order.
    details::AsioPoolGate* const gate;
};

StrandExecutionContext::StrandExecutionContext(boost::asio::io_context& context, uint64_t limit)
    : d_(std::make_unique<Private>(context)), limit_(limit)
{
}

StrandExecutionContext::~StrandExecutionContext() = default;

bool StrandExecutionContext::tryAcquire(bool force)
{
    if (force) {
        count_.fetch_add(1, std::memory_order_acq_rel);
        return true;
    }
    // Raise first, then look: a raise that went past the limit is rolled back. Two callers racing for the
    // last place cannot both keep it.
    const uint64_t before = count_.fetch_add(1, std::memory_order_acq_rel);
    if (before < limit_) {
        return true;
    }
    count_.fetch_sub(1, std::memory_order_acq_rel);
    return false;
}

void StrandExecutionContext::release()
{
    count_.fetch_sub(1, std::memory_order_acq_rel);
}

void StrandExecutionContext::post(std::function<void()> function)
{
    if (d_->gate == nullptr) {
        boost::asio::post(d_->strand, std::move(function));
        return;
    }
    boost::asio::post(d_->strand, d_->told(std::move(function)));
    details::asioPoolWorkQueued(*d_->gate);
}

void StrandExecutionContext::defer(std::function<void()> function)
{
    if (d_->gate == nullptr) {
        boost::asio::defer(d_->strand, std::move(function));
        return;
    }
    // A continuation the calling thread of the pool takes up itself; from elsewhere it is queued work.
    boost::asio::defer(d_->strand, d_->told(std::move(function)));
    if (!d_->context.get_executor().running_in_this_thread()) {
        details::asioPoolWorkQueued(*d_->gate);
    }
}

boost::asio::io_context& StrandExecutionContext::ioContext() const
{
    return d_->context;
}

bool StrandExecutionContext::runningInThisThread() const
{
    return d_->strand.running_in_this_thread();
}

}  // namespace vms_common::core
