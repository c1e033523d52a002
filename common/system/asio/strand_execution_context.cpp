#include "common/system/asio/strand_execution_context.h"

#include <boost/asio/defer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

namespace vms_common::core {

struct StrandExecutionContext::Private {
    explicit Private(boost::asio::io_context& ioContext)
        : context(ioContext), strand(boost::asio::make_strand(ioContext))
    {
    }
    boost::asio::io_context& context;
    boost::asio::strand<boost::asio::io_context::executor_type> strand;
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
    boost::asio::post(d_->strand, std::move(function));
}

void StrandExecutionContext::defer(std::function<void()> function)
{
    boost::asio::defer(d_->strand, std::move(function));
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
