// A named thread that runs queued functions one after another, first in first out.
//
//   WorkerThread worker("BackupWorker", true);
//   worker.addTask([] { ... });   // the first task starts the thread
//
// The thread pauses while the queue is empty and wakes for the next addTask. Terminate (also through the
// destructor) takes effect after the task in progress; tasks still queued are destroyed unrun.
#pragma once

#include "common/system/threads/named_thread.h"

#include <deque>
#include <functional>
#include <mutex>

class WorkerThread : public kova::TThread {
public:
    // Throws std::logic_error for a null name.
    WorkerThread(const char* name, bool watchdogParticipation);
    // Named "WorkerThread".
    explicit WorkerThread(bool watchdogParticipation);
    ~WorkerThread() override;

    // Queues the function; an empty one is ignored. Any thread may call it.
    void addTask(std::function<void()> task);

protected:
    void Execute() override;

private:
    std::mutex queueMutex_;
    std::deque<std::function<void()>> queue_;  // Guarded by queueMutex_.
};
