// A task that runs a sequence of other tasks in order, each on the ProcessTaskThread it names, and tells
// its own parent when the sequence has ended or stopped. When the next task names another thread than the
// one the list is on, the list queues itself there and returns; that thread carries on with the same task.
//
//   ProcessTaskList steps(nullptr, &owner, 0);
//   steps.tasks = {compress};                 // shared with whoever else holds them
//   steps.current = steps.tasks.begin();
//   steps.run();                              // hops to compress->thread(), runs it there
//
// What a task's result makes the list do:
//   0, or below 0 other than -1   go on with the next task; after the last one tell the parent and return it
//   -1                            stop: tell the parent, return -1 (the tasks after it are not run)
//   1                             pause at the task (the next run starts with it, on its own thread again);
//                                 call the task's notify, return 1
//   2                             pause after the task (the next run starts with the following one); call the
//                                 task's notify, return 2
//   above 2                       run the same task again at once
// The parent is never told for 1 and 2. An ended or stopped list keeps `current` where it stopped; the
// owner resets it before the next use.
//
// Threads: one thread runs the list at a time; after queuing itself elsewhere it no longer touches itself
// on the first. The owner changes `tasks` and `current` only while the list is neither queued nor running.
// No lock of its own.
#pragma once

#include "common/system/threads/process_task_thread.h"

#include <cstdint>
#include <memory>
#include <vector>

class ProcessTaskList : public ProcessTask {
public:
    // thread: the thread the list is on now (null for the caller's); parent: told when the sequence ends.
    ProcessTaskList(ProcessTaskThread* thread, ProcessTask* parent, int32_t dropLevel);
    ~ProcessTaskList() override;

    // The sequence; its tasks may be held elsewhere too.
    std::vector<std::shared_ptr<ProcessTask>> tasks;
    // The next task to run.
    std::vector<std::shared_ptr<ProcessTask>>::iterator current = tasks.end();

protected:
    // Runs tasks from `current` as the table above says; 0 when the sequence had already ended or when the
    // list moved itself to another thread.
    int32_t execute() override;

private:
    // Calls the parent's notify when there is a parent.
    void notifyParent();
};
