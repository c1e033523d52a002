// Calls handed to a worker object on a thread of its own, as events of our own rather than queued functors
// or queued signals: the event is complete before the hand-over is announced to the thread sanitizer (see
// sanitizer_hand_over.h), while Qt allocates a queued functor's or signal's event and copies its arguments
// only after anything we could announce. The worker's event() hands such an event to runWorkerCall.
#pragma once

#include <QEvent>

#include <functional>
#include <future>

class QObject;
class QThread;

namespace vms_common::kova_core_client {

class WorkerCallEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 0x57a);

    explicit WorkerCallEvent(std::function<void()> call);
    // Qt deletes an event it could not deliver (a thread without a Qt application object, a receiver
    // destroyed first) on the receiver's thread without running it; the waiter then sees a broken promise.
    ~WorkerCallEvent() override;
    WorkerCallEvent(const WorkerCallEvent&) = delete;
    WorkerCallEvent& operator=(const WorkerCallEvent&) = delete;

    std::future<void> done() { return done_.get_future(); }
    void run();

private:
    std::function<void()> call_;
    std::promise<void> done_;
};

// Starts the worker's thread and waits until it runs. The thread makes its event dispatcher (and the
// descriptor that wakes it) before it reports started, and every post wakes it through that descriptor;
// Qt hands the dispatcher over inside libQt5Core, out of the thread sanitizer's sight, so this wait is what
// orders the posts after it.
void startWorkerThread(QThread& thread);

// Ends the worker's thread: runs `last` there, the worker goes there by a deferred delete as the thread
// finishes, and waits for the thread to end. False when the thread delivered no call (no Qt application
// object any more): the worker is still there for the caller to delete, untouched by the thread.
bool finishWorkerThread(QThread& thread, QObject* worker, std::function<void()> last);

// For the worker's event(): runs `event` when it is a worker call and says whether it was one.
bool runWorkerCall(QEvent* event);

// Posts `call` to the worker's thread without waiting.
void postToWorker(QObject* worker, std::function<void()> call);

// Runs `call` on the worker's thread and waits until it has run or been dropped undelivered. False when it
// never ran: the thread could not deliver it.
bool runOnWorkerAndWait(QObject* worker, std::function<void()> call);

}  // namespace vms_common::kova_core_client
