// Packs a finished export into zip archives with the outside archiver (Debian's 7zz), on the export
// controller's "ExportCompressThread".
//
//   task.folder = "/data/E/Export_1/";        // whole-folder mode: the archive is /data/E/Export_1.zip
//   task.archiverPath = kova_core::archiverPath();
//   task.password = typed;                    // optional; reaches the archiver on its standard input
//   task.compressionFinished = [] { ... };    // called on the task thread
//   task.compressionFailed = [](int code) { ... };
//   task.pending = true;
//   thread.addTask(&task);                    // the thread does not own the task
//   ...
//   task.cancelCompression();                 // from the UI thread, while it runs
//
// An export is only ever replaced by a verified archive: the archiver writes under a temporary name beside
// the final one, the archive is then tested by the archiver ("t"), renamed to its final name, and only
// then is the source removed. Anything else (a non-zero exit status, a failed test, a full disk, a killed
// archiver, a stop) deletes the partial archive, keeps the source and reports compressionFailed.
//
// Mode 1 packs each regular file of the folder into its own archive beside it (the entry's path plus
// ".zip"); the files are listed once before the first archive is made, so no archive of this run is ever
// packed again. Any other mode packs the folder's contents, recursively, into one archive beside the
// folder named after it.
//
// Threads: execute (through run) on the task thread; cancelCompression from any other thread. The
// configuration fields are set by the controller while the task is not queued.
#pragma once

#include "common/system/threads/process_task_thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vms_common::kova_core_client {

class ExportCompressTask : public ProcessTask {
public:
    // The run's states.
    static constexpr int32_t stateRunning = 18;
    static constexpr int32_t stateIdle = 19;
    // compressionFailed codes.
    static constexpr int failedArchiverMissing = 1;
    static constexpr int failedArchiverNotStarted = 2;
    // The archiver ended with an error, was killed, its archive did not test good or could not be put in
    // place (a full disk shows as one of these), or the folder or password cannot be packed; the source
    // stays.
    static constexpr int failedArchive = 3;
    // cancelCompression stopped the run; the source stays.
    static constexpr int failedCancelled = 4;
    // As failedArchive, and the archive's disk had less than diskFullBytes left when the archiver gave up:
    // it ran out of room. The source stays.
    static constexpr int failedDiskFull = 5;
    static constexpr uint64_t diskFullBytes = 1048576;

    explicit ExportCompressTask(ProcessTaskThread* thread = nullptr);
    // Wipes the password.
    ~ExportCompressTask() override;

    // Stops the running archiver, if any; the run then deletes its partial archive, keeps the source,
    // starts nothing more and reports failedCancelled. Logs "succesfully stopped compress process" or
    // "failed to stop compress process %d".
    void cancelCompression();

    // ---- Set by the controller before queueing
    std::atomic<bool> pending{false};
    // The folder to pack, UTF-8; ends with "/" in whole-folder mode.
    std::string folder;
    std::string archiverPath;
    // Empty for an archive without password. Never logged, never on a command line. The archiver reads
    // it as one line: one holding a line break (or NUL) is refused with failedArchive before anything runs.
    std::string password;
    // modeEachEntry: each entry into its own archive; anything else (modeWholeFolder): the whole folder into
    // one.
    static constexpr int32_t modeWholeFolder = 0;
    static constexpr int32_t modeEachEntry = 1;
    int32_t mode = modeWholeFolder;
    // Called on the task thread; either may be empty.
    std::function<void()> compressionFinished;
    std::function<void(int)> compressionFailed;

    // ---- Run state (read from any thread)
    std::atomic<bool> failed{false};
    // The archiver running now; 0 when none.
    std::atomic<int32_t> processId{0};
    std::atomic<int32_t> state{stateIdle};
    // The archiver's exit status of the last failed run (failedArchive, failedDiskFull); 0 otherwise.
    std::atomic<int> exitStatus{0};

protected:
    // Does nothing unless pending; returns 0, or -1 when the run failed or was stopped.
    int32_t execute() override;

private:
    // One archive: packs sources into archive under a temporary name, tests it and puts it in place.
    // True when the archive is in place and the source may go.
    bool packOne(const std::vector<std::string>& packArguments, const std::string& archive, const std::string& source);
    // Starts the archiver with the arguments (the password on its standard input when set) and waits for
    // its end; the exit status, or -1 when it did not start (startError then holds the errno).
    int runArchiver(const std::vector<std::string>& arguments, int& startError);
    void reportFailure(int code);
    bool cancelled() const { return state.load() == stateIdle; }

    // Taken around starting, killing and reaping the archiver, so a stop never signals a process number
    // that the system already gave to another process.
    std::mutex processMutex_;
};

}  // namespace vms_common::kova_core_client
