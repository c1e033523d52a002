// A named thread that runs queued tasks one after another, with a queue that may be bounded: when a new
// task finds the queue at its bound, the oldest task of the lowest droppable level is dropped (level 0
// before level 1; level 2 and above are never dropped), and its parent is told.
//
//   ProcessTaskThread thread(std::numeric_limits<uint64_t>::max());   // never drops
//   thread.addTask(&compressStep);   // the thread does not own the task
//
// The thread logs queue statistics every 10000 added tasks. Terminate (also through the destructor) waits
// for the task in progress and then discards the queued ones, telling their parents; a task added to a
// terminated thread is not queued, and its parent is told at once.
#pragma once

#include "common/base/guarded/guarded_object.h"
#include "common/system/threads/named_thread.h"

#include <cstdint>
#include <vector>

class ProcessTaskThread;

class ProcessTask {
public:
    // thread: the thread the task is meant to run on; parent: told when this task is dropped or
    // discarded (may be null); dropLevel: 0 dropped first, 1 dropped when no level-0 task is queued,
    // 2 and above never dropped.
    ProcessTask(ProcessTaskThread* thread, ProcessTask* parent, int32_t dropLevel)
        : thread_(thread), parent_(parent), dropLevel_(dropLevel)
    {
    }
    virtual ~ProcessTask();

    // Told that a child task was dropped or discarded; nothing by default.
    virtual void notify() {}
    // Runs the task's work and gives its result.
    virtual int32_t run() { return execute(); }

    ProcessTaskThread* thread() const { return thread_; }
    void setThread(ProcessTaskThread* thread) { thread_ = thread; }
    ProcessTask* parent() const { return parent_; }
    // A task list sets it before each run of one of its tasks.
    void setParent(ProcessTask* parent) { parent_ = parent; }
    int32_t dropLevel() const { return dropLevel_; }

protected:
    virtual int32_t execute() = 0;

private:
    ProcessTaskThread* thread_;
    ProcessTask* parent_;
    int32_t dropLevel_;
};

class ProcessTaskThread : public kova::TThread {
public:
    // A queue of bound tasks or more drops one task when another is added.
    explicit ProcessTaskThread(uint64_t bound);
    ~ProcessTaskThread() override;

    // Queues the task (not owned) and wakes the thread; true when queued. A terminated thread queues
    // nothing: it tells the task's parent instead and returns false. Any thread may call it.
    bool addTask(ProcessTask* task);
    // Discards every queued task, newest first, telling each task's parent.
    void clear();
    // Ends the thread, then discards what is still queued.
    void Terminate() override;

protected:
    void Execute() override;

private:
    // Index of the task to drop, or -1 when none may be dropped. Called under the queue lock.
    int dropCandidate() const;

    // Oldest first. The statistics below are guarded by its lock too.
    ProtectedObject<std::vector<ProcessTask*>> queue_;
    const uint64_t bound_;
    ProcessTask* currentTask_ = nullptr;  // Touched only on the thread.
    uint32_t addedCount_ = 0;
    uint32_t drops_ = 0;
    uint64_t largestLength_ = 0;
    uint64_t lengthSum_ = 0;
};
