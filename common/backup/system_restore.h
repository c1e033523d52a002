// The client's system restore: the settings file inside a backup archive goes back onto one recording
// server through a restore task on the "BackupWorker" thread; the screen then gets the result lists.
//
//   restore.onResults = [](const QStringList& succeeded, const QStringList& failed) { ... };
//   restore.restoreSettings(server.Host(), archivePath, server.CommandPort());   // UI thread
//
// The archive is unpacked on the worker into a private temporary folder (never the operator's folder),
// which is removed afterwards. A missing, empty or unreadable archive, a failing archiver, or no
// "settings.zip" inside ends the restore with -2 or -5 before anything is sent.
#pragma once

#include "common/backup/backup_results.h"

#include <cstdint>
#include <string>

class SystemRestore : public SystemBackupRestore {
public:
    SystemRestore();
    ~SystemRestore() override;

    void restoreSettings(const std::string& host, const std::string& archivePath,
                         int32_t port = vms_common::backup_restore::TaskBackupRestore::kDefaultPort);
    // Queues the restore of the prepared archive onto the server.
    void restoreVideoManager(const std::string& host, int32_t port);

    const vms_common::backup_restore::RestoreTaskProperties& runProperties() const { return properties_; }

private:
    vms_common::backup_restore::RestoreTaskProperties properties_;
    std::string archivePath_;  // the operator's archive of the current restore
};
