// A named thread that runs queued tasks one after another, first in first out, each to its end before the
// next starts. It is active only while it has work: AddTask starts or wakes it, and it pauses when its queue
// is empty.
//
//   vms_common::KovaTask::TaskThread thread;        // named "TaskThread"
//   thread.AddTask(new OneShotTask);                // no onDisposed: the thread deletes it after its run
//   discover->onDisposed = [](Task*) {};            // kept by its owner, handed back after each run
//   thread.AddTask(discover);
//
// Ownership: a task without onDisposed belongs to the thread once added; one with onDisposed stays with
// the holder of that callback, which receives it after each run. A task added after Terminate, or still
// queued when the thread ends, is never run: it goes to its onDisposed, or is deleted.
#pragma once

#include "common/base/lists/typed_list.h"
#include "common/system/threads/named_thread.h"

#include <memory>
#include <string>

namespace vms_common::KovaTask {

class Task;

class TaskThread : public kova::TThread {
public:
    TaskThread();
    // A task thread under another name, for a service of its own ("BackupWorker").
    explicit TaskThread(std::string name);
    ~TaskThread() override;

    // Queues the task and activates the thread. Any thread may call it; a null task is ignored.
    void AddTask(Task* task);
    // Ends the thread after the task in progress, then hands back or deletes the tasks still queued.
    void Terminate() override;

protected:
    void Execute() override;

private:
    // Hands the task to its onDisposed, or deletes it when that is empty.
    static void dispose(Task* task);

    // In order of adding; does not own its tasks. Take *tasks->lock around every access.
    const std::unique_ptr<kova::TSafeTypedList<Task*>> tasks;
};

}  // namespace vms_common::KovaTask
