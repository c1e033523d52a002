#include "client/monitors/decoders/decoder_worker.h"

#include "client/widgets/base/function_event.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace decoder {

struct RestWorker::Shared {
    struct Queued {
        uint64_t generation;
        Job job;
        Done done;
    };
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex.
    std::deque<Queued> queue;
    bool stop = false;
    // The thread's loop has ended.
    bool finished = false;
};

RestWorker::RestWorker(QObject* parent)
    : FunctionEventReceiver(parent), client_(std::make_unique<RestClient>()), shared_(std::make_shared<Shared>())
{
    thread_ = std::thread([this, shared = shared_] {
        kova::setCurrentThreadName("DecoderRestWorker");
        struct Finished {
            Shared& shared;
            ~Finished()
            {
                {
                    std::lock_guard<std::mutex> lock(shared.mutex);
                    shared.finished = true;
                }
                shared.wake.notify_all();
            }
        } finished{*shared};
        for (;;) {
            Shared::Queued next;
            {
                std::unique_lock<std::mutex> lock(shared->mutex);
                shared->wake.wait(lock, [&] { return shared->stop || !shared->queue.empty(); });
                if (shared->stop) {
                    return;
                }
                next = std::move(shared->queue.front());
                shared->queue.pop_front();
            }
            LayoutReport report;
            vms_common::logger::guardedCall("decoder::RestWorker job", [&] { report = next.job(*client_); });
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                if (shared->stop) {
                    return;
                }
            }
            // This object outlives the thread (its destructor joins it); a report still queued when it goes is
            // dropped with it.
            postFunction(this, [this, generation = next.generation, report = std::move(report),
                                done = std::move(next.done)] { deliver(generation, report, done); });
        }
    });
}

RestWorker::~RestWorker()
{
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stop = true;
        shared_->queue.clear();
    }
    shared_->wake.notify_all();
    // A read waiting for the decoder gives up now rather than after its time-out. Again until the thread has
    // ended: a call that was connecting when the first interrupt came reads on the new connection.
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        while (!shared_->finished) {
            lock.unlock();
            client_->interrupt();
            lock.lock();
            shared_->wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return shared_->finished; });
        }
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RestWorker::submit(Job job, Done done)
{
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->queue.push_back({generation_, std::move(job), std::move(done)});
    }
    shared_->wake.notify_one();
    setPending(pending_ + 1);
}

void RestWorker::cancelQueued()
{
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->queue.clear();
    }
    ++generation_;
    setPending(0);
}

void RestWorker::deliver(uint64_t generation, const LayoutReport& report, const Done& done)
{
    if (generation != generation_) {
        return;
    }
    setPending(pending_ - 1);
    if (done) {
        vms_common::logger::guardedCall("decoder::RestWorker report", [&] { done(report); });
    }
}

void RestWorker::setPending(int count)
{
    const bool wasBusy = pending_ > 0;
    pending_ = count < 0 ? 0 : count;
    const bool busy = pending_ > 0;
    if (busy != wasBusy && onBusyChanged) {
        vms_common::logger::guardedCall("decoder::RestWorker busy", [&] { onBusyChanged(busy); });
    }
}

}  // namespace decoder
