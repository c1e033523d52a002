// The client's system backup: the settings or the log files of chosen recording servers, one task per
// server on the "BackupWorker" thread, each server's file packed into one zip archive in the operator's
// folder named "<site> - <settings|log> - <description> - <host> - <yyyy-mm-dd hh-nn-ss>.zip". When the
// last server is done the screen gets the lists of servers that succeeded and failed.
//
//   backup.onResults = [](const QStringList& succeeded, const QStringList& failed) { ... };
//   backup.backupSettings(checkedServers, folder, siteText);   // UI thread; returns at once
//
// Each run works in a private scratch folder of its own (a held scratch folder in the per-user runtime
// folder, one sub-folder per server) and removes only that; a run of a process that was killed leaves
// it to the next run or start (platform_held_folders.h). The archiver runs on the worker: it writes under a
// temporary name in the operator's folder, renamed to the final name only after it succeeded, so only a
// server whose result is 0 leaves an archive, and a failing archiver turns its line into "7z error".
#pragma once

#include "common/backup/backup_results.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vms_common::kova_core_client {
class TKovaServerList;
}

namespace vexor::platform {
class HeldFolder;
}

class SystemBackup : public SystemBackupRestore {
public:
    // What the worker needs to pack one server's archive (copies, so the UI thread may go on).
    struct ServerArchive {
        std::string folder;  // the operator's folder
        std::string siteInfo;
        int32_t kind = vms_common::backup_restore::kBackupKindSettings;
        std::string description;
        std::string host;
        std::string scratchFolder;  // holds the file the server sent
    };

    SystemBackup();
    ~SystemBackup() override;

    void backupSettings(const vms_common::kova_core_client::TKovaServerList& servers, const std::string& folder,
                        const std::string& siteInfo);
    void backupLogs(const vms_common::kova_core_client::TKovaServerList& servers, const std::string& folder,
                    const std::string& siteInfo);
    // Queues the backup of the server at position sequenceId of the run.
    void backupVideoManager(const std::string& host, const std::string& description, int32_t sequenceId,
                            int32_t port = vms_common::backup_restore::TaskBackupRestore::kDefaultPort);

    // The archive's file name (without folder) for these texts and time text.
    static std::string archiveFileName(const std::string& siteInfo, int32_t kind, const std::string& description,
                                       const std::string& host, const std::string& timeText);
    // Packs the scratch folder into the archive named for now (worker thread): 0, -5 when the archiver
    // fails, -7 when the archive cannot be put under its name.
    static int32_t createArchive(const ServerArchive& archive);
    // Removes one server's scratch folder of the current run.
    void removeTempDirectory(int32_t sequenceId);

    // The state of the current run (UI thread).
    const vms_common::backup_restore::BackupTaskProperties& runProperties() const { return properties_; }

private:
    void startRun(const vms_common::kova_core_client::TKovaServerList& servers, int32_t kind, const char* archiveName,
                  const std::string& folder, const std::string& siteInfo);
    std::string scratchFolder(int32_t sequenceId) const;

    vms_common::backup_restore::BackupTaskProperties properties_;
    // This run's private folder (shared with the run's jobs, which remove it at its end); empty between
    // runs.
    std::shared_ptr<vexor::platform::HeldFolder> runFolder_;
};
