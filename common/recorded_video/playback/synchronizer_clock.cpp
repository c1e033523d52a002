/*
 * Runs delayed work for a synchroniser without blocking a thread: runAfter starts one steady timer
 * per call, and the timer's handler posts the function to the strand when the delay has passed.
 * The set of pending timers and the closed flag live in a shared block that the handlers hold too,
 * so a handler may still run after the clock is gone.
 */
#include "common/recorded_video/playback/synchronizer_clock.h"

#include "common/system/asio/strand_execution_context.h"
#include "common/system/logger/logger_exception.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <mutex>
#include <set>
#include <utility>

namespace vms_common::kova_core_client {

namespace {

class StrandSynchronizerClock : public SynchronizerClock {
public:
    explicit StrandSynchronizerClock(std::shared_ptr<core::StrandExecutionContext> strand)
        : strand_(std::move(strand)), timers_(std::make_shared<Timers>())
    {
    }

    // Pending timers would keep the pool's threads from joining: they are cancelled here.
    ~StrandSynchronizerClock() override
    {
        std::lock_guard<std::mutex> lock(timers_->mutex);
        timers_->closed = true;
        for (const std::shared_ptr<boost::asio::steady_timer>& timer : timers_->pending) {
            timer->cancel();
        }
        timers_->pending.clear();
    }

    kova::TDateTime nowUtc() override { return kova::TDateTime::nowUtc(); }

    void runAfter(std::chrono::milliseconds delay, std::function<void()> function) override
    {
        // The delay is ignored here and the function has finished before runAfter returns, so a
        // caller holding a lock needs a recursive one.
        if (!strand_) {
            function();
            return;
        }
        auto timer = std::make_shared<boost::asio::steady_timer>(strand_->ioContext(), delay);
        {
            std::lock_guard<std::mutex> lock(timers_->mutex);
            if (timers_->closed) {
                return;
            }
            timers_->pending.insert(timer);
        }
        // Weak, so that a pending timer does not keep the strand alive; if the strand has gone,
        // the work is dropped.
        std::weak_ptr<core::StrandExecutionContext> weakStrand = strand_;
        timer->async_wait([timer, timers = timers_, weakStrand,
                           function = std::move(function)](const boost::system::error_code& error) mutable {
            {
                std::lock_guard<std::mutex> lock(timers->mutex);
                timers->pending.erase(timer);
                // Cancelling cannot recall a handler that is already queued with a success code;
                // the closed flag stops that one.
                if (error || timers->closed) {
                    return;
                }
            }
            std::shared_ptr<core::StrandExecutionContext> strand = weakStrand.lock();
            if (!strand) {
                return;
            }
            logger::guardedCall("SynchronizerClock", [&] { strand->post(std::move(function)); });
        });
    }

private:
    struct Timers {
        std::mutex mutex;
        // Guarded by mutex.
        std::set<std::shared_ptr<boost::asio::steady_timer>> pending;
        bool closed = false;
    };

    std::shared_ptr<core::StrandExecutionContext> strand_;
    std::shared_ptr<Timers> timers_;
};

}  // namespace

std::shared_ptr<SynchronizerClock> makeStrandClock(std::shared_ptr<core::StrandExecutionContext> strand)
{
    return std::make_shared<StrandSynchronizerClock>(std::move(strand));
}

}  // namespace vms_common::kova_core_client
