#include "common/client_audio/worker_calls.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <exception>
#include <memory>
#include <utility>

#include "common/system/threads/sanitizer_hand_over.h"

namespace vms_common::kova_core_client {

// Hand-over: the poster builds the event and releases on it before Qt's posted-event list takes it; the
// worker's thread acquires on it before it runs the call or, undelivered, destroys the call and the promise.

WorkerCallEvent::WorkerCallEvent(std::function<void()> call) : QEvent(kType), call_(std::move(call))
{
}

WorkerCallEvent::~WorkerCallEvent()
{
    vms_common::threads::handOverAcquired(this);
}

void WorkerCallEvent::run()
{
    call_();
    done_.set_value();
}

bool runWorkerCall(QEvent* event)
{
    // Acquired before anything of the event is read: its type was written by the posting thread too. For
    // an event posted by anyone else the annotation has nothing to pair with and does nothing.
    vms_common::threads::handOverAcquired(event);
    if (event->type() != WorkerCallEvent::kType) {
        return false;
    }
    static_cast<WorkerCallEvent*>(event)->run();
    return true;
}

void startWorkerThread(QThread& thread)
{
    std::promise<void> started;
    std::future<void> running = started.get_future();
    const QMetaObject::Connection report = QObject::connect(
        &thread, &QThread::started, &thread, [&started] { started.set_value(); }, Qt::DirectConnection);
    thread.start(QThread::InheritPriority);
    running.wait();
    QObject::disconnect(report);
}

bool finishWorkerThread(QThread& thread, QObject* worker, std::function<void()> last)
{
    // The last call holds the thread until this side has quit it: the quit's wake-up, written here, is then
    // ordered before the thread closes the descriptor. Quitting before the call runs would drop it.
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> wasReached = reached->get_future();
    std::promise<void> quitting;
    std::shared_future<void> quit = quitting.get_future().share();
    auto* event = new WorkerCallEvent([worker, reached, quit, last = std::move(last)] {
        last();
        worker->deleteLater();
        reached->set_value();
        quit.wait();
    });
    vms_common::threads::handOverReleased(event);
    QCoreApplication::postEvent(worker, event);
    bool ran = true;
    try {
        wasReached.get();
    } catch (const std::future_error&) {
        // Dropped undelivered, and the promise with it.
        ran = false;
    }
    thread.quit();
    quitting.set_value();
    thread.wait();
    return ran;
}

void postToWorker(QObject* worker, std::function<void()> call)
{
    auto* event = new WorkerCallEvent(std::move(call));
    vms_common::threads::handOverReleased(event);
    QCoreApplication::postEvent(worker, event);
}

bool runOnWorkerAndWait(QObject* worker, std::function<void()> call)
{
    auto* event = new WorkerCallEvent(std::move(call));
    std::future<void> done = event->done();
    vms_common::threads::handOverReleased(event);
    QCoreApplication::postEvent(worker, event);
    try {
        done.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

}  // namespace vms_common::kova_core_client
