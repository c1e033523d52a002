#include "common/system/threads/worker_thread.h"

#include <string>

WorkerThread::WorkerThread(const char* name, bool watchdogParticipation)
{
    setName(std::string(name));
    setWatchdogParticipation(watchdogParticipation);
}

WorkerThread::WorkerThread(bool watchdogParticipation) : WorkerThread("WorkerThread", watchdogParticipation)
{
}

WorkerThread::~WorkerThread()
{
    Terminate();
}

void WorkerThread::addTask(std::function<void()> task)
{
    if (!task) {
        return;
    }
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(task));
    // Under the queue lock: a run step that just found the queue empty cannot park the thread after this.
    SetActive(true);
}

void WorkerThread::Execute()
{
    std::function<void()> task;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (queue_.empty()) {
            SetActive(false);
            return;
        }
        task = std::move(queue_.front());
        queue_.pop_front();
    }
    task();
}
