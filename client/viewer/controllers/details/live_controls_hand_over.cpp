#include "client/viewer/controllers/details/live_controls_hand_over.h"

#include "client/widgets/base/function_event.h"
#include "common/system/logger/logger_exception.h"

#include <QEvent>

#include <utility>

namespace live_controls_details {

KeyboardHandOver::KeyboardHandOver() = default;

KeyboardHandOver::~KeyboardHandOver() = default;

bool KeyboardHandOver::post(std::function<void()> call)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) {
            return false;
        }
        calls_.push_back(std::move(call));
        wake = !wakeQueued_;
        wakeQueued_ = true;
    }
    if (wake) {
        postFunction(this, [this] { runQueued(); });
    }
    return true;
}

void KeyboardHandOver::runQueued()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(calls_);
        wakeQueued_ = false;
    }
    for (std::function<void()>& call : batch) {
        // A call may close the hand-over (the controller stops): the rest of the batch is dropped then.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closed_) {
                return;
            }
        }
        if (call) {
            vms_common::logger::guardedCall("Live controls keyboard event", call);
        }
    }
}

void KeyboardHandOver::close()
{
    std::vector<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    dropped.swap(calls_);
}

size_t KeyboardHandOver::queuedCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.size();
}

}  // namespace live_controls_details
