#include "common/backup/system_backup.h"

#include "common/base/files/file_functions.h"
#include "common/http/login/http_current_login.h"
#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/model/archive/zip_archive.h"
#include "common/platform/platform_files.h"
#include "common/platform/platform_held_folders.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

#include <QObject>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

using vms_common::backup_restore::BackupTaskProperties;
using vms_common::backup_restore::BackupWorkerSteps;
using vms_common::logger::Logger;

namespace {

std::string systemBackupUser()
{
    return CurrentLogin::instance().get().userName;
}

QString systemBackupAction()
{
    return QObject::tr("backup settings");
}

// Removes the characters a file name cannot hold on the operators' other systems; control characters
// too, which no file name should carry.
std::string systemBackupClean(const std::string& text, const char* removed)
{
    std::string clean;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || std::strchr(removed, static_cast<int>(c)) != nullptr) {
            continue;
        }
        // The guillemets, in UTF-8 and as single Latin-1 bytes.
        if (c == 0xC2 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) == 0xAB || static_cast<unsigned char>(text[i + 1]) == 0xBB)) {
            ++i;
            continue;
        }
        if (c == 0xAB || c == 0xBB) {
            continue;
        }
        clean += static_cast<char>(c);
    }
    return clean;
}

constexpr const char* kSystemBackupNameCharacters = "<>:\"/\\?*|";
// The host stays as given (an IPv6 address keeps its colons) except for what would change the folder.
constexpr const char* kSystemBackupHostCharacters = "/\\";

constexpr const char* kSystemBackupScratchKind = "backup";

}  // namespace

SystemBackup::SystemBackup() = default;

SystemBackup::~SystemBackup()
{
    // Jobs still queued are dropped and the running one finishes: only then may this run's folder go.
    stopWorker();
    if (runFolder_) {
        runFolder_->remove();
    }
}

void SystemBackup::backupSettings(const vms_common::kova_core_client::TKovaServerList& servers,
                                  const std::string& folder, const std::string& siteInfo)
{
    startRun(servers, vms_common::backup_restore::kBackupKindSettings, "settings.zip", folder, siteInfo);
}

void SystemBackup::backupLogs(const vms_common::kova_core_client::TKovaServerList& servers, const std::string& folder,
                              const std::string& siteInfo)
{
    startRun(servers, vms_common::backup_restore::kBackupKindLogs, "logs.zip", folder, siteInfo);
}

std::string SystemBackup::scratchFolder(int32_t sequenceId) const
{
    return properties_.tempDirectory + std::to_string(sequenceId);
}

void SystemBackup::startRun(const vms_common::kova_core_client::TKovaServerList& servers, int32_t kind,
                            const char* archiveName, const std::string& folder, const std::string& siteInfo)
{
    // Empty entries are left out before counting, so the last server queued is the one that ends the
    // run and the screen always gets its results.
    std::vector<vms_common::kova_core_client::TKovaServer*> present;
    for (int i = 0; i < servers.Count(); ++i) {
        if (servers[static_cast<size_t>(i)] != nullptr) {
            present.push_back(servers[static_cast<size_t>(i)]);
        }
    }
    properties_.kind = kind;
    properties_.archiveName = archiveName;
    properties_.folder = folder;
    properties_.siteInfo = siteInfo;
    properties_.serverCount = static_cast<int32_t>(present.size());
    postMessage(vms_common::backup_restore::kBackupPostStart, vms_common::backup_restore::kBackupProgressKind,
                static_cast<uint64_t>(present.size()));
    if (present.empty()) {
        return;
    }

    // A fresh private folder per run: nothing of an earlier run or of another user can be in it. It is
    // held while the run lives, so a later start removes it only when this process died before it could.
    auto runFolder = std::make_shared<vexor::platform::HeldFolder>();
    if (const int error = vexor::platform::makeScratchFolder(kSystemBackupScratchKind, *runFolder)) {
        Logger::instance().errorf("SystemBackup: no scratch folder: %s", std::strerror(error));
        runFolder.reset();
    }
    runFolder_ = runFolder;
    properties_.tempDirectory = runFolder ? runFolder->path() + "/" : std::string();

    for (size_t n = 0; n < present.size(); ++n) {
        const auto sequenceId = static_cast<int32_t>(n);
        if (runFolder && ::mkdir(scratchFolder(sequenceId).c_str(), 0700) != 0) {
            Logger::instance().errorf("SystemBackup: could not create '%s': %s", scratchFolder(sequenceId).c_str(),
                                      std::strerror(errno));
        }
        vms_common::kova_core_client::TKovaServer* server = present[n];
        backupVideoManager(server->Host(), server->GetDescription(), sequenceId,
                           static_cast<int32_t>(server->CommandPort()));
    }
}

void SystemBackup::backupVideoManager(const std::string& host, const std::string& description, int32_t sequenceId,
                                      int32_t port)
{
    {
        Info entry(0);
        entry.cmd("start backup settings ").add("currentUser", systemBackupUser()).add("sequenceId", sequenceId);
    }
    auto onResult = [this, host, sequenceId](const vms_common::data_dict::resources::ErrorResponse& response) {
        if (response.code != 0) {
            {
                Error entry(0);
                entry.cmd("backup settings failed ")
                    .add("currentUser", systemBackupUser())
                    .add("host", host)
                    .add("sequenceId", sequenceId)
                    .add("error message", response.message);
            }
            addFailed(systemBackupAction(), QString::fromStdString(host), errorText(response));
        } else {
            addSucceeded(systemBackupAction(), QString::fromStdString(host), QString());
        }
    };
    auto onTaskFinished = [host, sequenceId] {
        Info entry(0);
        entry.cmd("backup settings ready ")
            .add("currentUser", systemBackupUser())
            .add("host", host)
            .add("sequenceId", sequenceId);
    };
    // The run's own folder, whatever run is current when this one ends.
    auto onSequenceFinished = [this, runFolder = runFolder_] {
        {
            Info entry(0);
            entry.cmd("backup settings succeed ").add("currentUser", systemBackupUser());
        }
        if (runFolder) {
            runFolder->remove();
            if (runFolder == runFolder_) {
                runFolder_.reset();
            }
        }
        reportResults();
    };

    BackupTaskProperties job = properties_;
    job.sequenceId = sequenceId;
    job.host = host;
    job.port = port;
    job.tempDirectory = properties_.tempDirectory.empty() ? std::string() : scratchFolder(sequenceId);

    ServerArchive archive;
    archive.folder = properties_.folder;
    archive.siteInfo = properties_.siteInfo;
    archive.kind = properties_.kind;
    archive.description = description;
    archive.host = host;
    archive.scratchFolder = job.tempDirectory;
    BackupWorkerSteps<BackupTaskProperties> steps;
    // On the worker, before any result reaches the screen: only a result of 0 becomes an archive, and
    // the scratch folder goes either way.
    steps.after = [archive](const BackupTaskProperties&, int32_t result) {
        if (result == 0) {
            result = createArchive(archive);
        }
        Info entry(0);
        entry.cmd("cleanup Temp dir").add("host", archive.host);
        if (!archive.scratchFolder.empty()) {
            vexor::platform::removeTree(archive.scratchFolder);
        }
        return result;
    };
    backupVideoManagerAsync(job, whileAlive(onResult), whileAlive(onTaskFinished), whileAlive(onSequenceFinished),
                            steps);
}

std::string SystemBackup::archiveFileName(const std::string& siteInfo, int32_t kind, const std::string& description,
                                          const std::string& host, const std::string& timeText)
{
    const char* kindWord = kind == vms_common::backup_restore::kBackupKindSettings ? "settings" : "log";
    return systemBackupClean(siteInfo, kSystemBackupNameCharacters) + " - " + kindWord + " - " +
           systemBackupClean(description, kSystemBackupNameCharacters) + " - " +
           systemBackupClean(host, kSystemBackupHostCharacters) + " - " + timeText + ".zip";
}

int32_t SystemBackup::createArchive(const ServerArchive& archive)
{
    const std::string timeText = kova::TDateTime::now().dateTimeString("yyyy-mm-dd hh-nn-ss");
    const std::string target =
        archive.folder + "/" +
        archiveFileName(archive.siteInfo, archive.kind, archive.description, archive.host, timeText);

    // A unique name of our own beside the target, so that an interrupted or failing archiver never
    // leaves a file under an archive's name.
    std::string temporary = archive.folder + "/.backup-XXXXXX.zip";
    const int fd = ::mkstemps(temporary.data(), 4);
    if (fd < 0) {
        Logger::instance().errorf("SystemBackup: cannot write into '%s': %s", archive.folder.c_str(),
                                  std::strerror(errno));
        return vms_common::backup_restore::BackupNotSaved;
    }
    ::close(fd);
    TRyxMemoryStream scratch;
    if (!vms_common::kova_core::createZipFromFilesInFolder(temporary, archive.scratchFolder, scratch)) {
        ::unlink(temporary.c_str());
        return vms_common::backup_restore::BackupArchiverFailed;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        Logger::instance().errorf("SystemBackup: could not name the archive '%s': %s", target.c_str(),
                                  std::strerror(errno));
        ::unlink(temporary.c_str());
        return vms_common::backup_restore::BackupNotSaved;
    }
    vexor::platform::syncFolderOf(target);
    return vms_common::backup_restore::BackupOk;
}

void SystemBackup::removeTempDirectory(int32_t sequenceId)
{
    Info entry(0);
    entry.cmd("cleanup Temp dir").add("sequenceId", sequenceId);
    if (!properties_.tempDirectory.empty()) {
        vexor::platform::removeTree(scratchFolder(sequenceId));
    }
}
