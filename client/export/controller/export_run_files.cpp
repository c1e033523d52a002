// The files of a native export: its folder with the device stores and settings (step 2), the player bundle
// copied beside the recordings (step 3), and the compression into an archive (step 9). See export_run.h.
#include "client/export/controller/export_files.h"
#include "client/export/controller/export_run.h"

#include "client/export/controller/details/export_shared.h"
#include "client/export/controller/export_layout_ctrl.h"
#include "client/export/controller/export_planner.h"
#include "client/export/video/export_names.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_format_step.h"
#include "common/base/files/file_functions.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/media/storage/device_data_storage.h"
#include "common/model/archive/zip_archive.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/devices/privacy_mask_settings.h"
#include "common/platform/platform_files.h"
#include "common/recorded_video/export/export_compress_task.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/threads/process_task_thread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;

namespace {

namespace fs = std::filesystem;

using export_details::exportLog;
using export_details::exportPercent;
using export_details::exportTr;

// Copies one file over the target, keeping its mode (the program and the archiver stay executable): the
// kernel copies the bytes (copy_file_range, no pass through this process) where it can; onto another file
// system it may refuse, and then the bytes pass through a buffer. The targets lie in a folder
// this run has just made; a failed copy removes its partial file and fails the step, and the failed run
// then removes the whole folder, so no bundle with a partial file is kept. No temporary file and rename per
// file: measured on a loaded machine, they made the copy take 1.75 times cp's CPU time, the direct copy
// about as much as cp.
// 0, or the errno of the failure (logged).
int exportCopyFile(const std::string& source, const std::string& target)
{
    auto failed = [&](const char* what, int error) {
        exportLog().errorf("Cannot copy %s to %s (%s): %s", source.c_str(), target.c_str(), what,
                           std::error_code(error, std::generic_category()).message().c_str());
        return error;
    };
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return failed("open", errno);
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(in);
        return failed("stat", error);
    }
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return failed("create", error);
    }
    int error = ::fchmod(out, st.st_mode & 07777) == 0 ? 0 : errno;
    off_t left = st.st_size;
    // Between two file systems (the installation's disk and a removable one) the kernel may refuse to
    // copy by itself: the rest then passes through this process.
    bool throughProcess = false;
    std::vector<char> buffer;
    while (error == 0 && left > 0) {
        ssize_t copied = 0;
        if (!throughProcess) {
            copied = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
            if (copied < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                throughProcess = true;
                buffer.resize(1 << 20);
                continue;
            }
        } else {
            copied = ::read(in, buffer.data(), std::min(buffer.size(), static_cast<size_t>(left)));
            for (ssize_t written = 0; copied > 0 && written < copied;) {
                const ssize_t put = ::write(out, buffer.data() + written, static_cast<size_t>(copied - written));
                if (put < 0 && errno == EINTR) {
                    continue;
                }
                if (put <= 0) {
                    error = put < 0 ? errno : EIO;
                    break;
                }
                written += put;
            }
            if (error != 0) {
                break;
            }
        }
        if (copied < 0 && errno == EINTR) {
            continue;
        }
        if (copied <= 0) {
            error = copied < 0 ? errno : EIO;  // 0 before the end: the source shrank under the copy
            break;
        }
        left -= copied;
    }
    ::close(in);
    if (::close(out) != 0 && error == 0) {
        error = errno;
    }

    if (error != 0) {
        ::unlink(target.c_str());
        return failed("copy", error);
    }
    return 0;
}

// 0, or the errno of the failure (logged).
int exportMakeFolders(const std::string& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        exportLog().errorf("Cannot create the folder %s: %s", folder.c_str(), error.message().c_str());
        return error.value() != 0 ? error.value() : EIO;
    }
    return 0;
}

// 0, or the errno of the failure (logged).
int exportSaveText(const std::string& path, const std::string& text)
{
    const int error = vexor::platform::saveFileAtomically(path, text, 0644);
    if (error != 0) {
        exportLog().errorf("Cannot write %s: %s", path.c_str(),
                           std::error_code(error, std::generic_category()).message().c_str());
    }
    return error;
}

}  // namespace

std::string ExportFiles::safeNameSuffix(const std::string& suffix)
{
    return exportSafeSuffix(suffix);
}

std::string ExportFiles::exportFolderName(const std::string& destination, const std::string& timeStamp,
                                          ExportFormat format, const std::string& suffix, bool* shortened)
{
    const std::string safe = safeNameSuffix(suffix);
    auto taken = [&destination](const std::string& name) {
        std::error_code error;
        return fs::is_directory(destination + "/" + name, error) ||
               fs::exists(destination + "/" + name + ".zip", error);
    };
    bool cut = false;
    std::string name = exportFolderBaseName(timeStamp, format, safe, 0, &cut);
    for (int number = 1; taken(name); ++number) {
        name = exportFolderBaseName(timeStamp, format, safe, number, &cut);
    }
    if (shortened != nullptr) {
        *shortened = cut;
    }
    return name;
}

// Step 2. The names are chosen here (the UI thread owns them); the worker makes the folders and files from
// copies and reports by posting.
void ExportRun::setupExportLocation()
{
    const std::string timeStamp = kova::TDateTime(context_.exportStart).utcToLocal().format("yyyymmdd_hhnnss");
    timeStamp_ = timeStamp;
    bool shortened = false;
    const std::string name = exportFolderName(context_.destination, timeStamp, format_, nameSuffix_, &shortened);
    titleCut_ = shortened;
    if (shortened) {
        exportLog().infof("%s: the title is shortened to fit the file system: %s", "setupExportLocation", name.c_str());
    }
    exportFolder_ = context_.destination + "/" + name + "/";

    struct Job {
        std::string destination;
        std::string exportFolder;
        std::string timeStamp;
        std::string playerFolder;
        bool includePlayer = false;
        bool liftMasks = false;
        std::string osmText;
        std::unique_ptr<kcc::TDeviceSettingsList> devices;
        std::shared_ptr<std::atomic<bool>> created;
        // The destination is the user's documents folder, which the dialog offers by default.
        bool defaultDestination = false;
    };
    auto job = std::make_shared<Job>();
    job->destination = context_.destination;
    job->defaultDestination =
        fs::path(kova::ExcludeTrailingPathDelimiter(context_.destination)).lexically_normal() ==
        fs::path(kova::ExcludeTrailingPathDelimiter(kova::GetSpecialFolder(kova::SpecialFolderDocuments)))
            .lexically_normal();
    job->exportFolder = exportFolder_;
    job->timeStamp = timeStamp;
    job->playerFolder = bundle_.playerFolder();
    job->includePlayer = includePlayer_;
    job->liftMasks = liftPrivacyMask_;
    job->created = folderCreated_;
    const std::string osmId = steps_.dialog().format().osmId();
    if (!osmId.empty() && context_.layouts != nullptr) {
        job->osmText = context_.layouts->onScreenMessageText(osmId);
    }
    job->devices = std::make_unique<kcc::TDeviceSettingsList>(true, true);
    job->devices->copyFrom(*exportDevices_);
    std::weak_ptr<kcc::ExportStoreTask> weakStore = context_.storeTask;

    boost::asio::dispatch(steps_.worker().ioContext(), [this, job, weakStore] {
        vms_common::logger::guardedCall("prepareExportFolders", [&] {
            currentStep_ = setupStep;
            post(Code::StepRange, setupStep, 100);
            auto fail = [this](int error, const std::string& what = std::string()) {
                recordStepFailure(error, what);
                currentStep_ = setupStep;
                post(Code::StepFailed, setupStep, 100);
            };
            std::error_code error;
            // A new account has no documents folder yet: the default destination is made, as the image
            // export makes its folder. A folder the operator named is never made up.
            if (job->defaultDestination && !fs::exists(job->destination, error)) {
                if (fs::create_directories(job->destination, error); error) {
                    exportLog().errorf("Cannot create the export destination %s: %s", job->destination.c_str(),
                                       error.message().c_str());
                } else {
                    exportLog().infof("Created the export destination %s", job->destination.c_str());
                }
            }
            // The export folder itself must be new: only a folder this run made is ever deleted again.
            error.clear();
            if (!fs::create_directory(job->exportFolder, error) || error) {
                exportLog().errorf("Cannot create the export folder %s: %s", job->exportFolder.c_str(),
                                   error ? error.message().c_str() : "it exists");
                fail(error ? error.value() : EEXIST);
                return;
            }
            job->created->store(true);
            const std::string dataFolder = job->exportFolder + "Data/Export_" + job->timeStamp + "/";
            const std::string storeFolder = dataFolder + "Store/";
            const std::string settingsFolder = dataFolder + "Settings/";
            int failure = exportMakeFolders(storeFolder);
            failure = failure != 0 ? failure : exportMakeFolders(settingsFolder);
            if (failure == 0 && job->includePlayer) {
                for (const char* sub : {"Translations", "platforms", "Images/icons", "imageformats", "vexorplayer"}) {
                    failure = failure != 0 ? failure : exportMakeFolders(job->exportFolder + "Program/" + sub);
                }
            }
            if (failure != 0) {
                fail(failure);
                return;
            }
            // Every bundle starts from its launcher: an installation without one makes no export that would
            // look complete and not start.
            const std::string launcher = job->playerFolder + launcherName;
            std::error_code launcherError;
            if (job->playerFolder.empty() || !fs::is_regular_file(launcher, launcherError)) {
                exportLog().errorf("The player launcher %s is missing; the installation is incomplete",
                                   launcher.c_str());
                fail(ENOENT, exportTr("The player launcher is missing: %1")
                                 .arg(QString::fromStdString(job->playerFolder.empty() ? launcherName : launcher))
                                 .toStdString());
                return;
            }
            failure = exportCopyFile(launcher, job->exportFolder + "Export_" + job->timeStamp);
            if (failure != 0) {
                fail(failure);
                return;
            }

            std::shared_ptr<kcc::ExportStoreTask> store = weakStore.lock();
            if (store) {
                store->reset();
            }
            for (int32_t i = 0; i < job->devices->count(); ++i) {
                kc::TDeviceSettings& device = *job->devices->get(i);
                const int32_t number = i + 1;
                const std::string deviceFolder = kova::format("%sDevices/%.3d.Device/", settingsFolder.c_str(), number);
                failure = exportMakeFolders(deviceFolder + "blur");
                failure = failure != 0 ? failure : exportSaveText(deviceFolder + "Device.ini", device.exportIniText());
                if (failure != 0) {
                    fail(failure);
                    return;
                }
                // The player masks a device as the site did: its own mask settings, or disabled ones when the
                // masks were lifted. Without a file there the player masks whole each picture that needs a
                // mask.
                const std::string maskFile = deviceFolder + "blur/settings.xml";
                if (job->liftMasks) {
                    kc::PrivacyMaskSettings lifted;
                    lifted.blurRadius = device.blurRadius();
                    lifted.normalizedScreenWidth = device.normalizedScreenWidth();
                    lifted.normalizedScreenHeight = device.normalizedScreenHeight();
                    errno = 0;
                    if (!lifted.writeDefaultFile(maskFile)) {
                        fail(errno != 0 ? errno : EIO);
                        return;
                    }
                } else {
                    // A camera of a recording server has no folder here: its settings are the ones the
                    // server sent.
                    const std::string siteMask = device.deviceFolder + "blur/settings.xml";
                    const std::string received = device.privacyMaskDocument();
                    if (!device.deviceFolder.empty() && kova::FileExists(siteMask)) {
                        failure = exportSaveText(maskFile, kova::readFileToString(siteMask));
                    } else if (!received.empty()) {
                        failure = exportSaveText(maskFile, received);
                    } else {
                        exportLog().infof(
                            "%s: no mask settings for device %d; the player masks whole its pictures that need a mask",
                            "prepareExportFolders", device.id->getInteger());
                    }
                    if (failure != 0) {
                        fail(failure);
                        return;
                    }
                }
                if (store) {
                    store->addStore(device.serverId, device.id->getInteger(),
                                    newDeviceStore(device.id->getInteger(),
                                                   kcc::LocalStorageCtrl::deviceStoreFolder(storeFolder, number)),
                                    device.getDisplayName());
                }
            }
            failure = job->osmText.empty() ? 0 : exportSaveText(settingsFolder + "osm.xml", job->osmText);
            if (failure != 0) {
                fail(failure);
                return;
            }
            currentStep_ = setupStep;
            post(Code::StepFinished, setupStep, 100);
        });
    });
}

std::unique_ptr<vms_common::kova_storage::DeviceDataStorage> ExportFiles::newDeviceStore(int32_t deviceId,
                                                                                         const std::string& folder)
{
    auto storage = std::make_unique<vms_common::kova_storage::DeviceDataStorage>();
    storage->start(deviceId);
    storage->addDirectory(folder);
    storage->maxBlockBytes = storeBlockBytes;
    storage->setEncryptBlur(true);
    return storage;
}

bool ExportFiles::copyBundleFiles(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
                                  const std::string& programFolder, const std::function<void(size_t)>& copied,
                                  int* failure)
{
    for (size_t i = 0; i < sources.size() && i < targets.size(); ++i) {
        std::error_code error;
        // Folders are listed but not copied; a missing source is skipped.
        const int copyError =
            fs::is_regular_file(sources[i], error) ? exportCopyFile(sources[i], programFolder + targets[i]) : 0;
        if (copyError != 0) {
            if (failure != nullptr) {
                *failure = copyError;
            }
            return false;
        }
        if (copied) {
            copied(i);
        }
    }
    return true;
}

void ExportRun::copyPlayerFiles(bool includePlayer)
{
    const std::string programFolder = exportFolder_ + "Program/";
    const std::vector<std::string> sources = bundle_.sources();
    const std::vector<std::string> targets = bundle_.targets();
    boost::asio::dispatch(steps_.worker().ioContext(), [this, includePlayer, programFolder, sources, targets] {
        vms_common::logger::guardedCall("copyPlayerFiles", [&] {
            currentStep_ = playerStep;
            post(Code::StepRange, playerStep, static_cast<int64_t>(sources.size()));
            int failure = 0;
            if (includePlayer && !copyBundleFiles(
                                     sources, targets, programFolder,
                                     [this](size_t i) {
                                         currentStep_ = playerStep;
                                         post(Code::StepProgress, playerStep, static_cast<int64_t>(i));
                                     },
                                     &failure)) {
                recordStepFailure(failure, std::string());
                currentStep_ = playerStep;
                post(Code::StepFailed, playerStep, 100);
                return;
            }
            // The copied Qt finds its plug-ins beside the program, not in the system's folders.
            failure = includePlayer ? exportSaveText(programFolder + "qt.conf", "[Paths]\nPlugins = .\n") : 0;
            if (failure != 0) {
                recordStepFailure(failure, std::string());
                currentStep_ = playerStep;
                post(Code::StepFailed, playerStep, 100);
                return;
            }
            currentStep_ = playerStep;
            post(Code::StepFinished, playerStep, 100);
        });
    });
}

// ---- Compression

void ExportRun::startCompression()
{
    kcc::ExportCompressTask& task = *compressTask_;
    task.folder = exportFolder_;
    task.archiverPath = archiverPath_;
    task.password = password_;
    task.mode = format_ == ExportFormat::Clip ? kcc::ExportCompressTask::modeEachEntry
                                              : kcc::ExportCompressTask::modeWholeFolder;
    task.failed = false;
    task.pending = compress_;
    compressThread_->addTask(compressTask_.get());
    if (format_ == ExportFormat::Native) {
        currentStep_ = compressStep;
        post(Code::StepProgress, compressStep, 1);
    }
}

void ExportRun::updateCompressProgress()
{
    if (exportFolder_.empty()) {
        return;
    }
    std::error_code error;
    const uintmax_t size = fs::file_size(exportFolder_.substr(0, exportFolder_.size() - 1) + ".zip", error);
    if (error || context_.planner.expectedDataSize() == 0) {
        return;
    }
    currentStep_ = compressStep;
    post(Code::StepProgress, compressStep, exportPercent(size, context_.planner.expectedDataSize()));
}

void ExportRun::resetCompressTask()
{
    kcc::ExportCompressTask& task = *compressTask_;
    if (task.state.load() == kcc::ExportCompressTask::stateRunning) {
        task.cancelCompression();
    }
    task.pending = false;
}

// The archiver failed: the folder is kept, and the failure says why in the operator's words.
void ExportRun::compressFailed()
{
    keepFolder_ = true;
    const int kind = compressFailure_.load();
    const int status = compressTask_->exitStatus.load();
    failureCode_ = kind == kcc::ExportCompressTask::failedDiskFull ? errorCodeText(ENOSPC)
                   : status != 0 ? exportTr("the archiver's exit status %1").arg(status).toStdString()
                                 : std::string();
    failureText_ =
        kind == kcc::ExportCompressTask::failedDiskFull
            ? writeFailureText(ENOSPC, context_.destination) + "\n" +
                  exportTr("The export folder was kept: %1").arg(QString::fromStdString(exportFolder_)).toStdString()
        : kind == kcc::ExportCompressTask::failedArchiverMissing
            ? kova::format("Compress program does not exist at: %s", archiverPath_.c_str())
        : kind == kcc::ExportCompressTask::failedArchiverNotStarted
            ? kova::format("Failed to start child process '%s r -tzip %s %s'", archiverPath_.c_str(),
                           (exportFolder_.substr(0, exportFolder_.size() - 1) + ".zip").c_str(), exportFolder_.c_str())
            : kova::format("Compressing failed, the export folder was kept: %s", exportFolder_.c_str());
}
