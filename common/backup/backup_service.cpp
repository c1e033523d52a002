/*
 * Queues one job per request; on the worker the job builds a task on its own stack, wires the
 * task's events and blocks in the task's run() until the exchange is over. Step events leave as
 * plain posted messages, while the caller's three functions are posted as objects, so of the
 * caller's code only the before and after steps run on the worker. Jobs and service share one
 * Running record: a job publishes its task there under the mutex, and stopWorker sets the stopping
 * flag and cancels through it. Whichever side takes the lock first, a task that has yet to finish
 * gets cancelled.
 */
#include "common/backup/backup_service.h"

#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

#include <exception>
#include <memory>
#include <utility>

namespace vms_common::backup_restore {

namespace {

using vms_common::logger::Logger;

// Hands a function to the UI thread; an empty one is left out with a log line.
void backupServiceHandOver(const char* what, std::function<void()> function)
{
    if (!function) {
        Logger::instance().errorf("BackupService: no %s function", what);
        return;
    }
    // The function moves into shared ownership because the job that held it may be gone before the
    // UI thread gets to it.
    postObject(kBackupPostFunction, std::make_shared<std::function<void()>>(std::move(function)));
}

void backupServiceConfigure(TaskSystemBackup& task, const BackupTaskProperties& properties)
{
    task.kind = properties.kind;
    task.folder = properties.tempDirectory;
    task.fileName = properties.archiveName;
    task.sequenceId = properties.sequenceId;
    // Ids count from 0: with serverCount 3, id 2 is the last (3 == 2 + 1), while ids 0 and 1 are
    // not. With the default serverCount of 0 no id from 0 up matches, so no sequence end is
    // reported.
    task.isLast = properties.serverCount == properties.sequenceId + 1;
}

void backupServiceConfigure(TaskSystemRestore& task, const RestoreTaskProperties& properties)
{
    task.folder = properties.folder;
    task.fileName = properties.archiveName;
}

// One job: builds its task on the worker thread, runs it and destroys it (the task's connection stops
// before the job's copies go).
template <typename TaskType, typename Properties>
class BackupServiceJob : public KovaTask::Task {
public:
    BackupServiceJob(const Properties& properties, BackupService::ResultFunction onResult,
                     BackupService::DoneFunction onTaskFinished, BackupService::DoneFunction onSequenceFinished,
                     BackupWorkerSteps<Properties> steps, std::chrono::milliseconds replyLimit,
                     std::shared_ptr<BackupService::Running> running)
        : properties_(properties), onResult_(std::move(onResult)), onTaskFinished_(std::move(onTaskFinished)),
          onSequenceFinished_(std::move(onSequenceFinished)), steps_(std::move(steps)), replyLimit_(replyLimit),
          running_(std::move(running))
    {
    }

    void run() override
    {
        if (steps_.before) {
            steps_.before(properties_);
        }
        TaskType task;
        backupServiceConfigure(task, properties_);
        task.connectTo(properties_.host, properties_.port);
        task.replyLimit = replyLimit_;
        task.onStarted = [](Task*, int index) {
            postMessage(kBackupPostStepLabel, kBackupStepLabelKind, static_cast<uint64_t>(index));
        };
        task.onProgress = [](Task*, int index) { postMessage(kBackupPostStepValue, 0, static_cast<uint64_t>(index)); };
        task.onResult = [this](Task*, int code) {
            // The after step runs before the check for a caller's function, so it happens even
            // when onResult_ is empty. The task raises onResult ahead of its other end events, so
            // the step is over by the time those are posted.
            const int32_t shown = afterStep(code);
            // The lambda copies onResult_ and the code instead of capturing this, since it runs
            // after the job may have been destroyed. An empty onResult_ has to become an empty
            // outer function: wrapped in the lambda it would pass the hand-over's check and throw
            // when called.
            backupServiceHandOver("onResult", onResult_ ? std::function<void()>([onResult = onResult_, shown] {
                                      data_dict::resources::ErrorResponse response;
                                      response.code = shown;
                                      onResult(response);
                                  })
                                                        : std::function<void()>());
        };
        task.onTaskFinished = [this](Task*, int) { backupServiceHandOver("onTaskFinished", onTaskFinished_); };
        task.onSequenceFinished = [this](Task*, int index) {
            postMessage(kBackupPostEnd, kBackupProgressKind, static_cast<uint64_t>(index));
            backupServiceHandOver("onSequenceFinished", onSequenceFinished_);
        };
        {
            std::lock_guard<std::mutex> lock(running_->mutex);
            running_->task = &task;
            if (running_->stopping) {
                task.cancel();
            }
        }
        task.run();
        // Withdrawing the pointer before the task is destroyed means stopWorker sees either a live
        // task or null. The guard is declared after the task, so the mutex is free again before
        // the task's destructor stops the connection.
        std::lock_guard<std::mutex> lock(running_->mutex);
        running_->task = nullptr;
    }

private:
    // What the step returns replaces the task's code: a task result of 0 with a step returning -5
    // reaches the caller as -5.
    int32_t afterStep(int32_t code)
    {
        if (!steps_.after) {
            return code;
        }
        try {
            return steps_.after(properties_, code);
        } catch (const std::exception& e) {
            Logger::instance().errorf("%s failed with exception: %s", "BackupService after step", e.what());
        }
        return code;
    }

    Properties properties_;
    BackupService::ResultFunction onResult_;
    BackupService::DoneFunction onTaskFinished_;
    BackupService::DoneFunction onSequenceFinished_;
    BackupWorkerSteps<Properties> steps_;
    std::chrono::milliseconds replyLimit_;
    std::shared_ptr<BackupService::Running> running_;
};

}  // namespace

// The timeout comes to 183000 ms, 3000 to connect plus 180000 for the reply. It is fixed here from
// the constants; setReplyLimit does not move it.
BackupService::BackupService() : worker("BackupWorker"), running_(std::make_shared<Running>())
{
    // A job holds the thread for its whole exchange; the watchdog must not take that for a hang.
    worker.setTimeout(
        static_cast<uint32_t>((TaskBackupRestore::kConnectLimit + TaskBackupRestore::kReplyLimit).count()));
}

BackupService::~BackupService()
{
    stopWorker();
}

void BackupService::stopWorker()
{
    // The worker stops taking jobs first: once the running task is cancelled it ends at once, and a
    // queued job must not start in its place (its steps would run the archiver for an owner that goes).
    worker.markTerminated();
    {
        std::lock_guard<std::mutex> lock(running_->mutex);
        running_->stopping = true;
        if (running_->task != nullptr) {
            running_->task->cancel();
        }
    }
    // Called with the mutex released: the job locks it once more after its run to withdraw the
    // task, so waiting for the job while holding it would deadlock.
    worker.Terminate();
}

void BackupService::backupVideoManagerAsync(const BackupTaskProperties& properties, const ResultFunction& onResult,
                                            const DoneFunction& onTaskFinished, const DoneFunction& onSequenceFinished,
                                            const BackupWorkerSteps<BackupTaskProperties>& steps)
{
    // The worker gets the raw pointer; nothing here keeps or frees it. The reply limit is copied
    // at this moment, so a later setReplyLimit affects only jobs queued after it.
    worker.AddTask(new BackupServiceJob<TaskSystemBackup, BackupTaskProperties>(
        properties, onResult, onTaskFinished, onSequenceFinished, steps, replyLimit_, running_));
}

void BackupService::restoreVideoManagerAsync(const RestoreTaskProperties& properties, const ResultFunction& onResult,
                                             const DoneFunction& onTaskFinished, const DoneFunction& onSequenceFinished,
                                             const BackupWorkerSteps<RestoreTaskProperties>& steps)
{
    worker.AddTask(new BackupServiceJob<TaskSystemRestore, RestoreTaskProperties>(
        properties, onResult, onTaskFinished, onSequenceFinished, steps, replyLimit_, running_));
}

}  // namespace vms_common::backup_restore
