#include "common/system/threads/task_thread.h"

#include "common/system/logger/logger_exception.h"
#include "common/system/threads/task.h"

#include <exception>
#include <utility>
#include <vector>

namespace vms_common::KovaTask {

TaskThread::TaskThread() : TaskThread("TaskThread")
{
}

TaskThread::TaskThread(std::string name) : tasks(std::make_unique<kova::TSafeTypedList<Task*>>(false))
{
    setName(std::move(name));
}

TaskThread::~TaskThread()
{
    Terminate();
}

void TaskThread::AddTask(Task* task)
{
    if (task == nullptr) {
        return;
    }
    {
        kova::TMutexLocker locker(*tasks->lock);
        // The terminated flag is read under the queue lock, so Terminate's final drain, which takes the
        // same lock after setting the flag, sees every task queued here.
        if (!isTerminated()) {
            tasks->Add(task);
            // Under the queue lock: a run step that has just found the queue empty cannot pause the thread
            // after this task went in, which would leave it queued until the next AddTask.
            SetActive(true);
            return;
        }
    }
    dispose(task);
}

void TaskThread::Terminate()
{
    kova::TThread::Terminate();
    std::vector<Task*> left;
    {
        kova::TMutexLocker locker(*tasks->lock);
        left.assign(tasks->begin(), tasks->end());
        tasks->Clear();
    }
    for (Task* task : left) {
        dispose(task);
    }
}

void TaskThread::Execute()
{
    Task* task = nullptr;
    {
        kova::TMutexLocker locker(*tasks->lock);
        if (tasks->Count() == 0) {
            SetActive(false);
            return;
        }
        task = tasks->front();
        tasks->Delete(0);
    }
    try {
        task->run();
    } catch (...) {
        // Logged here rather than by the thread loop, so the task is still handed back or deleted.
        const std::string where = name() + " task";
        vms_common::logger::logCaughtException(where.c_str());
    }
    dispose(task);
}

void TaskThread::dispose(Task* task)
{
    if (task->onDisposed) {
        // Copied first: the holder may clear or replace the member, or destroy the task, inside the call.
        const Task::DisposedCallback disposed = task->onDisposed;
        try {
            disposed(task);
        } catch (const std::exception&) {
            vms_common::logger::logCaughtException("Task onDisposed");
        }
    } else {
        delete task;
    }
}

}  // namespace vms_common::KovaTask
