// One system backup or one system restore of one recording server, each over a short-lived NVPacket
// connection of its own (never the session the client keeps for that server). A task logs in with the
// current login, sends one request, waits for one reply and leaves a numeric result.
//
//   TaskSystemBackup task;                       // on the "BackupWorker" thread
//   task.connectTo(host, commandPort);
//   task.folder = scratchFolder;                 // the archive goes to folder + "/" + fileName
//   task.fileName = "settings.zip";
//   task.onResult = [](Task*, int result) { ... };
//   task.run();                                  // blocks: about 3 s to connect, then up to 180 s
//
// The callbacks run on the thread of run(); the login and packet handlers on the connection's threads,
// writing the result only under the task's mutex and only while a run waits for it. The destructor
// stops the connection (joining its threads, clearing its handlers) before any member goes.
#pragma once

#include "common/network/client/nv_message_client.h"
#include "common/system/threads/task.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace vms_common::network {
class TNVPacket;
}

namespace vms_common::backup_restore {

constexpr uint32_t kCmdSettingsBackupRequest = 0x4011017C;
constexpr uint32_t kCmdSettingsBackupReply = 0x4011017D;
constexpr uint32_t kCmdLogsBackupRequest = 0x40110180;
constexpr uint32_t kCmdLogsBackupReply = 0x40110181;
constexpr uint32_t kCmdRestoreRequest = 0x4011017E;
constexpr uint32_t kCmdRestoreReply = 0x4011017F;
// Sent once after a restore the server accepted.
constexpr uint32_t kCmdRestoreAccepted = 0x4011014C;
constexpr uint32_t kFieldBackupInteger = 0x40110005;
constexpr uint32_t kFieldBackupBytes = 0x40110008;

constexpr int32_t kBackupKindSettings = 11;
constexpr int32_t kBackupKindLogs = 14;

// The values a task's result ends in; any other value is the server's own, passed on.
enum BackupResult : int32_t {
    BackupRunning = 1,
    BackupOk = 0,
    BackupNotConnected = -1,
    BackupNoArchive = -2,  // also: an archive to restore that is missing, empty or unreadable
    BackupRefused = -3,
    BackupNoResult = -4,  // also: an archive to restore too big for one packet
    BackupArchiverFailed = -5,
    BackupTimeout = -6,
    BackupNotSaved = -7,  // the received archive could not be written
};

class TaskBackupRestore : public KovaTask::Task {
public:
    static constexpr int32_t kDefaultPort = 51410;
    static constexpr std::chrono::milliseconds kConnectLimit{3000};
    static constexpr std::chrono::milliseconds kReplyLimit{180000};

    ~TaskBackupRestore() override;

    // Prepares the connection: the host and the session's command port, and the login method of the
    // current login (its token, or its user name with the hash of its stored password, which is
    // decrypted only for that and then overwritten). Call before run.
    void connectTo(const std::string& host, int32_t port = kDefaultPort);
    // folder + "/" + fileName
    std::string archivePath() const;
    // Ends a waiting run at once with -6, and keeps a run that has not begun waiting from waiting (its
    // owner is going away). Any thread.
    void cancel();

    // Built without a stream connection, TLS unless switched off in the environment.
    network::NVMessageClient client;
    std::string folder;  // UTF-8, without a trailing separator
    std::string fileName;
    int32_t result = 0;  // read it after run
    // How long run waits for the reply once connected (tests shorten it).
    std::chrono::milliseconds replyLimit = kReplyLimit;

protected:
    TaskBackupRestore();

    // Steps 1 and 2 of a run: resets the reply state, result 1, then onStarted and onProgress with value.
    void begin(int value);
    // Connects (at most kConnectLimit) and waits for a handler to settle the result (at most replyLimit).
    // Leaves -1 or -6 when neither comes. Returns with the lock released and the connection still up.
    void connectAndWait();
    // Opens the reply state for one exchange: from now on the handlers may settle the result.
    void expectReply();
    // Called by handlers with mutex_ held: false when no run is waiting (a late reply changes nothing).
    bool waitingLocked() const { return waiting_; }
    // With mutex_ held: the run's result, and the wake-up of the waiting run.
    void settleLocked(int32_t value);
    // Stops the connection for good; the first act of each destructor, so no handler runs afterwards.
    void stopConnection();

    std::mutex mutex_;

private:
    std::condition_variable replyArrived_;
    // Guarded by mutex_.
    bool replied_ = false;
    bool waiting_ = false;
    bool cancelled_ = false;
};

class TaskSystemBackup : public TaskBackupRestore {
public:
    TaskSystemBackup();
    ~TaskSystemBackup() override;

    void run() override;

    int32_t kind = kBackupKindSettings;  // 14: the logs archive; any other value: the settings archive
    int32_t sequenceId = 0;  // only passed to the callbacks
    bool isLast = false;  // the last server of a series: onSequenceFinished is called

    // The reply handler, public for the fuzz target: acts on 0x4011017D and 0x40110181 while a run waits.
    void handleReply(network::TNVPacket* packet);
};

class TaskSystemRestore : public TaskBackupRestore {
public:
    TaskSystemRestore();
    ~TaskSystemRestore() override;

    // Reads the archive first: a missing, empty, unreadable or oversized one ends the run at once (-2,
    // or -4 above the packet limit) without connecting.
    void run() override;

    // The reply handler, public for the fuzz target: acts on 0x4011017F while a run waits.
    void handleReply(network::TNVPacket* packet);

private:
    void sendArchive();

    // The archive read at the start of run; sent by the login handler. Guarded by mutex_.
    std::string archive_;
};

}  // namespace vms_common::backup_restore
