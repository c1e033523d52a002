// Runs system backups and restores of recording servers in the background: each request becomes one job
// on the service's "BackupWorker" task thread, run in queue order; a job runs one backup or restore task
// against one server and turns the task's events into progress posts for the monitor bars and into calls
// of the caller's three functions, which run on the UI thread (posted with code 112).
//
//   BackupTaskProperties job = run;            // the caller's run state, copied per server
//   job.sequenceId = n;
//   job.host = server.Host();
//   job.port = server.CommandPort();
//   service.backupVideoManagerAsync(job, onResult, onTaskFinished, onSequenceFinished);
//
// Work that must stay off the UI thread (the archiver) runs as a job's worker steps: `before` may change
// the job's own copy of the properties before its task is built; `after` gets the task's result and
// returns the result the caller sees, before any of the three functions is handed over.
#pragma once

#include "common/backup/backup_tasks.h"
#include "common/system/threads/task_thread.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vms_common::data_dict::resources {
class ErrorResponse;
}

namespace vms_common::backup_restore {

// Progress posts: start of a run with its total, a step's label, a step's value, the end of a run.
constexpr int kBackupPostStart = 18;
constexpr int kBackupPostStepLabel = 17;
constexpr int kBackupPostStepValue = 20;
constexpr int kBackupPostEnd = 21;
// The kinds of progress the monitor bars show for backups and restores.
constexpr uint64_t kBackupProgressKind = 7;
constexpr uint64_t kBackupStepLabelKind = 8;
// postObject code of a function the UI thread runs.
constexpr int kBackupPostFunction = 112;

struct BackupTaskProperties {
    int32_t kind = kBackupKindSettings;  // 11 settings, 14 log files
    std::string folder;  // the operator's destination folder; not used by the job itself
    std::string archiveName;  // "settings.zip" or "logs.zip": the file the task stores
    std::string tempDirectory;  // in a job's copy: this server's scratch folder
    std::string siteInfo;  // not used by the job itself
    int32_t serverCount = 0;
    int32_t sequenceId = 0;
    std::string host;
    int32_t port = TaskBackupRestore::kDefaultPort;  // the server's command port
};

struct RestoreTaskProperties {
    std::string folder;  // the folder holding the file to send
    std::string archiveName;  // that file's name ("settings.zip")
    std::string host;
    int32_t port = TaskBackupRestore::kDefaultPort;  // the server's command port
};

template <typename Properties>
struct BackupWorkerSteps {
    std::function<void(Properties&)> before;
    std::function<int32_t(const Properties&, int32_t result)> after;
};

class BackupService {
public:
    using ResultFunction = std::function<void(const data_dict::resources::ErrorResponse&)>;
    using DoneFunction = std::function<void()>;

    BackupService();
    // Ends the worker after the job in progress; jobs not yet started are dropped.
    virtual ~BackupService();
    BackupService(const BackupService&) = delete;
    BackupService& operator=(const BackupService&) = delete;

    // Copies everything into a new job, queues it and returns at once. onSequenceFinished runs only after
    // the task whose sequence id is the last of serverCount. UI thread.
    void backupVideoManagerAsync(const BackupTaskProperties& properties, const ResultFunction& onResult,
                                 const DoneFunction& onTaskFinished, const DoneFunction& onSequenceFinished,
                                 const BackupWorkerSteps<BackupTaskProperties>& steps = {});
    // The same for a restore; onSequenceFinished runs after every restore.
    void restoreVideoManagerAsync(const RestoreTaskProperties& properties, const ResultFunction& onResult,
                                  const DoneFunction& onTaskFinished, const DoneFunction& onSequenceFinished,
                                  const BackupWorkerSteps<RestoreTaskProperties>& steps = {});

    // How long each task waits for its server's reply (180 s; tests shorten it).
    void setReplyLimit(std::chrono::milliseconds limit) { replyLimit_ = limit; }

    // What the worker runs now, so that stopping need not wait out a server's reply limit.
    struct Running {
        std::mutex mutex;
        // Guarded by mutex.
        TaskBackupRestore* task = nullptr;
        bool stopping = false;
    };

protected:
    // Cancels the running task (its result becomes -6), drops the queued jobs and ends the worker. The
    // first act of a destructor whose class's members the jobs' functions use.
    void stopWorker();

    KovaTask::TaskThread worker;  // "BackupWorker"

private:
    std::chrono::milliseconds replyLimit_ = TaskBackupRestore::kReplyLimit;
    std::shared_ptr<Running> running_;
};

}  // namespace vms_common::backup_restore
