#include "common/system/threads/process_task_list.h"

ProcessTaskList::ProcessTaskList(ProcessTaskThread* thread, ProcessTask* parent, int32_t dropLevel)
    : ProcessTask(thread, parent, dropLevel)
{
}

ProcessTaskList::~ProcessTaskList() = default;

void ProcessTaskList::notifyParent()
{
    if (ProcessTask* owner = parent()) {
        owner->notify();
    }
}

int32_t ProcessTaskList::execute()
{
    for (;;) {
        if (current == tasks.end()) {
            notifyParent();
            return 0;
        }
        ProcessTask* task = current->get();
        ProcessTaskThread* wanted = task->thread();
        if (wanted != nullptr && wanted != thread()) {
            // That thread calls run on the list later and carries on here with the same task. When it has
            // been stopped it queues nothing and tells the list's parent instead.
            setThread(wanted);
            wanted->addTask(this);
            return 0;
        }
        task->setParent(parent());
        int32_t result = task->run();
        while (result > 2) {
            result = task->run();
        }
        switch (result) {
        case -1:
            ++current;
            notifyParent();
            return -1;
        case 1:
            // The next run starts with this task again, on its own thread.
            setThread(nullptr);
            task->notify();
            return 1;
        case 2:
            ++current;
            task->notify();
            return 2;
        default:
            ++current;
            if (current == tasks.end()) {
                notifyParent();
                return result;
            }
            break;
        }
    }
}
