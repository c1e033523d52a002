// The keyboard thread's way to the UI thread for the live controls: calls queued under a mutex and run by
// the UI thread, woken by one posted event per batch. The queue's own mutex (not Qt's event list, which
// the thread sanitizer cannot see into) orders what the keyboard thread captured before what the UI thread
// runs.
//
//   KeyboardHandOver handOver;                         // made on the UI thread, lives there
//   handOver.post([this, n] { selectPreset(n); });     // any thread
//   handOver.close();                                  // queued calls are dropped, later ones refused
//
// Calls run in posting order; an exception from one is logged and the others still run. The object must
// outlive every thread that posts to it.
#pragma once

#include "client/widgets/base/function_event_receiver.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace live_controls_details {

class KeyboardHandOver : public FunctionEventReceiver<QObject> {
public:
    KeyboardHandOver();
    ~KeyboardHandOver() override;

    // Queues the call; false when the hand-over is closed.
    bool post(std::function<void()> call);
    // Runs every queued call on the calling (UI) thread.
    void runQueued();
    void close();
    size_t queuedCount() const;

private:
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::vector<std::function<void()>> calls_;
    bool wakeQueued_ = false;
    bool closed_ = false;
};

}  // namespace live_controls_details
