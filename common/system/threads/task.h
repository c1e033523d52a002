// The base of units of background work: a task is prepared by its owner, run once (or again) on a worker
// thread, and reports through callback members that its owner installs.
//
//   auto* task = new MyTask;                        // derives from Task and overrides run()
//   task->onResult = [](Task*, int result) { ... };  // empty members are skipped
//   taskThread.AddTask(task);                       // no onDisposed: the task thread deletes it after run
//
// The callbacks run on the thread that calls run() (the task thread), never on the UI thread: a callback
// that touches the screen posts its work to the UI thread itself.
#pragma once

#include <functional>

namespace vms_common::KovaTask {

class Task {
public:
    // (task, value): the value is the task's sequence number or a result, as each task documents.
    using Callback = std::function<void(Task*, int)>;
    // Receives a task the task thread is done with; its holder owns the task from then on.
    using DisposedCallback = std::function<void(Task*)>;

    Task() = default;
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Does the task's work on the calling thread and returns when it is done.
    virtual void run() = 0;

    Callback onStarted;
    Callback onProgress;
    Callback onTaskFinished;
    Callback onSequenceFinished;
    Callback onResult;
    // Set by an owner that keeps the task across runs: the task thread hands the task here after each run
    // (or instead of running it when the thread has ended) rather than deleting it.
    DisposedCallback onDisposed;

protected:
    // Calls the callback with (this, value) when it is set.
    void notify(const Callback& callback, int value);
};

}  // namespace vms_common::KovaTask
