#include "common/system/threads/process_task_thread.h"

#include "common/base/text/text_conversions.h"
#include "common/system/logger/logger.h"

#include <mutex>
#include <string>

namespace {

constexpr uint32_t kStatisticsEvery = 10000;
// Tasks at this level and above are never dropped.
constexpr int32_t kNeverDropped = 2;

}  // namespace

ProcessTask::~ProcessTask() = default;

ProcessTaskThread::ProcessTaskThread(uint64_t bound) : bound_(bound)
{
    setName("ProcessTaskThread");
    setWatchdogParticipation(true);
}

ProcessTaskThread::~ProcessTaskThread()
{
    Terminate();
}

int ProcessTaskThread::dropCandidate() const
{
    const std::vector<ProcessTask*>& tasks = queue_.value;
    int32_t limit = kNeverDropped;
    int chosen = -1;
    for (size_t i = 0; i < tasks.size(); ++i) {
        const int32_t level = tasks[i]->dropLevel();
        if (level < limit) {
            chosen = static_cast<int>(i);
            limit = level;
            if (level == 0) {
                break;
            }
        }
    }
    return chosen;
}

bool ProcessTaskThread::addTask(ProcessTask* task)
{
    std::lock_guard<ProtectedObjectBase<std::vector<ProcessTask*>>> guard(queue_);
    // Under the queue lock: Terminate sets the flag before it discards the queue under the same lock, so a
    // task is either told here or discarded (and told) there, never left in a queue nobody runs.
    if (isTerminated()) {
        if (ProcessTask* parent = task->parent()) {
            parent->notify();
        }
        return false;
    }
    std::vector<ProcessTask*>& tasks = queue_.value;
    if (!tasks.empty() && tasks.size() >= bound_) {
        const int drop = dropCandidate();
        if (drop >= 0) {
            if (ProcessTask* parent = tasks[drop]->parent()) {
                parent->notify();
            }
            tasks.erase(tasks.begin() + drop);
            ++drops_;
        }
    }
    tasks.push_back(task);
    const uint64_t length = tasks.size();
    lengthSum_ += length;
    if (length > largestLength_) {
        largestLength_ = length;
    }
    if (++addedCount_ == kStatisticsEvery) {
        const std::string average = kova::fixedToStr(static_cast<double>(lengthSum_) / 10000.0, 2);
        vms_common::logger::Logger::instance().debugf("%s average queue size: %s, max: %zu, drops: %d/10000",
                                                      name().c_str(), average.c_str(),
                                                      static_cast<size_t>(largestLength_), static_cast<int>(drops_));
        addedCount_ = 0;
        drops_ = 0;
        largestLength_ = 0;
        lengthSum_ = 0;
    }
    // Under the queue lock: a run step that just found the queue empty cannot park the thread after this.
    SetActive(true);
    return true;
}

void ProcessTaskThread::clear()
{
    std::lock_guard<ProtectedObjectBase<std::vector<ProcessTask*>>> guard(queue_);
    std::vector<ProcessTask*>& tasks = queue_.value;
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it) {
        if (ProcessTask* parent = (*it)->parent()) {
            parent->notify();
        }
    }
    tasks.clear();
}

void ProcessTaskThread::Terminate()
{
    TThread::Terminate();
    clear();
}

void ProcessTaskThread::Execute()
{
    currentTask_ = nullptr;
    {
        std::lock_guard<ProtectedObjectBase<std::vector<ProcessTask*>>> guard(queue_);
        std::vector<ProcessTask*>& tasks = queue_.value;
        if (!tasks.empty()) {
            currentTask_ = tasks.front();
            tasks.erase(tasks.begin());
        }
        if (tasks.empty()) {
            SetActive(false);
        }
    }
    if (currentTask_) {
        currentTask_->run();
    }
}
