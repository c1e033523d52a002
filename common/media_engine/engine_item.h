// The work item of one frame and the steps of a media chain.
//
// A viewer's chain is a list of EngineTask steps (decode, blur, render, present...). Every frame gets an
// EngineItem holding a copy of that list; run() takes it through the steps. Steps without a strand run on
// the current thread, as do frames a step takes where they are; a step on another strand is reached by a
// post, which counts against the strand's limit. A full strand drops the frame (result -1) unless the item
// is kept when full.
//
//   auto item = EngineItem<ProcessItemViewerResource>::create(pictureItem);
//   item->tasks = chain;           // a copy of the viewer's task list
//   item->run();                   // returns at once when the next step is on another strand
//
// A step ends the pass early by setting result to a non-zero value. No exception leaves run(): a step that
// throws is logged ("%s failed with exception: %s") and the frame is dropped with -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/system/asio/strand_execution_context.h"

namespace vms_common::kova_core_client {

template <typename R>
class EngineItem;

namespace details {
// Logs the exception being handled as "<taskName> failed with exception: <what>". Called only inside a
// catch block.
void logEngineTaskException(const char* taskName) noexcept;
}  // namespace details

template <typename R>
class EngineTask {
public:
    // An empty strand: the step runs wherever the frame currently is.
    explicit EngineTask(std::shared_ptr<core::StrandExecutionContext> strand = {}) : strand_(std::move(strand)) {}
    virtual ~EngineTask() = default;
    EngineTask(const EngineTask&) = delete;
    EngineTask& operator=(const EngineTask&) = delete;

    // Works on one frame. Runs on the task's strand (or the current thread without one).
    virtual void process(const std::shared_ptr<EngineItem<R>>& item) = 0;
    // The name of the step in log lines.
    virtual const char* taskName() const { return "EngineTask"; }
    // Whether a picture answering the request of this number is still wanted. A step that asks for pictures
    // (a recorded-video synchroniser) says no for the answers of requests it has superseded, so that they
    // take no work item from the viewer's pool. Any thread; never blocks.
    virtual bool wantsAnswer(int64_t requestNumber) { return true; }
    // True when the step, which keeps its own work from running at once, takes this frame on the thread the
    // frame is on: run() then calls process there instead of going through the step's strand.
    virtual bool takesFrameHere(const EngineItem<R>& item) { return false; }

    const std::shared_ptr<core::StrandExecutionContext>& strand() const { return strand_; }

protected:
    // Set before the task is shared; never changed afterwards.
    std::shared_ptr<core::StrandExecutionContext> strand_;
};

// R names the resource: R::Item is what the steps work on, R::release(Item*) gives it back when the last
// holder of the work item lets go.
template <typename R>
class EngineItem : public std::enable_shared_from_this<EngineItem<R>> {
public:
    using Resource = typename R::Item;
    using Task = EngineTask<R>;
    using TaskList = std::vector<std::shared_ptr<Task>>;

    // The item is made as a shared object: run() hands the steps a shared reference to it.
    static std::shared_ptr<EngineItem> create(Resource* resource)
    {
        return std::shared_ptr<EngineItem>(new EngineItem(resource));
    }

    ~EngineItem()
    {
        if (resource != nullptr) {
            R::release(resource);
        }
    }
    EngineItem(const EngineItem&) = delete;
    EngineItem& operator=(const EngineItem&) = delete;

    // Takes the frame through the rest of its chain, from the current position.
    void run() noexcept
    {
        result = 0;
        while (position < tasks.size()) {
            const std::shared_ptr<Task>& task = tasks[position];
            const std::shared_ptr<core::StrandExecutionContext>& strand = task->strand();
            if (!strand || strand == currentStrand || task->takesFrameHere(*this)) {
                try {
                    task->process(this->shared_from_this());
                } catch (...) {
                    details::logEngineTaskException(task->taskName());
                    result = -1;
                    return;
                }
                if (result != 0) {
                    return;
                }
                ++position;
                continue;
            }
            if (!strand->tryAcquire(keepWhenFull > 0)) {
                result = -1;
                return;
            }
            std::shared_ptr<core::StrandExecutionContext> previous = std::exchange(currentStrand, strand);
            // From a step whose strand holds no other frame, the next step is the continuation of this
            // one: the thread that ran it, with the frame's data still in its core's caches, takes it up
            // when it returns, and no other thread is woken for it. Where other frames wait on that strand
            // (they run on this thread next), it is posted for another thread instead of waiting behind
            // them.
            const bool continuation = previous && previous->count() <= 1;
            try {
                auto next = [self = this->shared_from_this(), strand] {
                    // Lowered also when the pass fails: run() itself never throws.
                    struct Release {
                        core::StrandExecutionContext& context;
                        ~Release() { context.release(); }
                    } release{*strand};
                    self->run();
                };
                if (continuation) {
                    strand->defer(std::move(next));
                } else {
                    strand->post(std::move(next));
                }
            } catch (...) {
                // Not queued: the place on the strand is given back and the frame dropped.
                strand->release();
                currentStrand = std::move(previous);
                details::logEngineTaskException(task->taskName());
                result = -1;
            }
            return;
        }
    }

    // What the steps work on; given back on destruction. Not null.
    Resource* const resource;
    // Above 0: posted to a strand even when it is full.
    int32_t keepWhenFull = 0;
    // 0 while running; a step sets it non-zero to end the pass; -1 when dropped at a full strand.
    int32_t result = 0;
    // A copy of the viewer's chain, taken when the item is made.
    TaskList tasks;
    // The next step to run.
    size_t position = 0;
    // Where the item runs now; empty before the first hop.
    std::shared_ptr<core::StrandExecutionContext> currentStrand;

private:
    explicit EngineItem(Resource* item) : resource(item) {}
};

}  // namespace vms_common::kova_core_client
