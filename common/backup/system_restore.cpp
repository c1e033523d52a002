#include "common/backup/system_restore.h"

#include "common/http/login/http_current_login.h"
#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/model/archive/zip_archive.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/platform/platform_files.h"
#include "common/platform/platform_held_folders.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

#include <QObject>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

using vms_common::backup_restore::RestoreTaskProperties;
using vms_common::logger::Logger;

namespace {

std::string systemRestoreUser()
{
    return CurrentLogin::instance().get().userName;
}

QString systemRestoreAction()
{
    return QObject::tr("restore settings");
}

// The folder part of a path: before its last "/" (a ":" in a Linux file name is no drive separator).
std::string systemRestoreFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A readable regular file with content. An unpacked file must not be a link: an archive could otherwise
// point the restore at another file of this machine.
bool systemRestoreUsableFile(const std::string& path, bool followLink)
{
    struct stat info {};
    return (followLink ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0 && S_ISREG(info.st_mode) &&
           info.st_size > 0 && ::access(path.c_str(), R_OK) == 0;
}

constexpr const char* kSystemRestoreFileName = "settings.zip";
constexpr const char* kSystemRestoreScratchKind = "restore";

}  // namespace

SystemRestore::SystemRestore() = default;

SystemRestore::~SystemRestore()
{
    stopWorker();
}

void SystemRestore::restoreSettings(const std::string& host, const std::string& archivePath, int32_t port)
{
    postMessage(vms_common::backup_restore::kBackupPostStart, vms_common::backup_restore::kBackupProgressKind, 0);
    properties_.folder = systemRestoreFolderOf(archivePath);
    properties_.archiveName = kSystemRestoreFileName;
    archivePath_ = archivePath;
    restoreVideoManager(host, port);
}

void SystemRestore::restoreVideoManager(const std::string& host, int32_t port)
{
    {
        Info entry(0);
        entry.cmd("start restore settings ").add("currentUser", systemRestoreUser()).add("host", host);
    }
    auto onResult = [this, host](const vms_common::data_dict::resources::ErrorResponse& response) {
        const QString text = errorText(response);
        if (response.code != 0) {
            {
                Error entry(0);
                entry.cmd("restore settings failed ")
                    .add("currentUser", systemRestoreUser())
                    .add("host", host)
                    .add("error message", text.toStdString());
            }
            addFailed(systemRestoreAction(), QString::fromStdString(host), text);
        } else {
            addSucceeded(systemRestoreAction(), QString::fromStdString(host), QString());
        }
    };
    auto onTaskFinished = [host] {
        Info entry(0);
        entry.cmd("restore settings ready ").add("currentUser", systemRestoreUser()).add("host", host);
    };
    auto onSequenceFinished = [this, host] {
        {
            Info entry(0);
            entry.cmd("restore settings succeed ").add("currentUser", systemRestoreUser()).add("host", host);
        }
        reportResults();
    };

    RestoreTaskProperties job = properties_;
    job.host = host;
    job.port = port;

    // Shared by the two worker steps of this job: the private folder and why the unpacking failed.
    struct Unpacked {
        vexor::platform::HeldFolder folder;
        int32_t failure = 0;
    };
    auto unpacked = std::make_shared<Unpacked>();
    vms_common::backup_restore::BackupWorkerSteps<RestoreTaskProperties> steps;
    steps.before = [unpacked, archive = archivePath_](RestoreTaskProperties& properties) {
        // The task is given a folder only this job uses; without a good settings file in it, the task
        // finds nothing to send and ends before connecting.
        properties.archiveName = kSystemRestoreFileName;
        if (const int error = vexor::platform::makeScratchFolder(kSystemRestoreScratchKind, unpacked->folder)) {
            Logger::instance().errorf("SystemRestore: no temporary folder: %s", std::strerror(error));
            unpacked->failure = vms_common::backup_restore::BackupArchiverFailed;
            properties.folder = "/nonexistent";
            return;
        }
        properties.folder = unpacked->folder.path();
        if (!systemRestoreUsableFile(archive, true)) {
            Logger::instance().errorf("SystemRestore: archive '%s' is missing, empty or unreadable", archive.c_str());
            unpacked->failure = vms_common::backup_restore::BackupNoArchive;
            return;
        }
        std::string target = unpacked->folder.path();
        // Only the settings file is unpacked, and no larger than one packet can carry: an archive that
        // expands without end must not fill the disk.
        if (!vms_common::kova_core::restoreSettingsFromZip(archive, target, kSystemRestoreFileName,
                                                           vms_common::network::kMaxNVPacketSize)) {
            unpacked->failure = vms_common::backup_restore::BackupArchiverFailed;
            // Whatever a failed run left must not be sent.
            vexor::platform::removeTree(target + "/" + kSystemRestoreFileName);
            return;
        }
        if (!systemRestoreUsableFile(target + "/" + kSystemRestoreFileName, false)) {
            Logger::instance().errorf("SystemRestore: no %s in '%s'", kSystemRestoreFileName, archive.c_str());
            unpacked->failure = vms_common::backup_restore::BackupNoArchive;
        }
    };
    steps.after = [unpacked](const RestoreTaskProperties&, int32_t result) {
        unpacked->folder.remove();
        return unpacked->failure != 0 ? unpacked->failure : result;
    };
    restoreVideoManagerAsync(job, whileAlive(onResult), whileAlive(onTaskFinished), whileAlive(onSequenceFinished),
                             steps);
}
