// CtrlExport's planning: its parts and settings, the export dialog opened with its sizes, ranges and
// destination checked, the abort questions and the audit lines.
#include "client/export/controller/export_controller.h"

#include "client/export/bookmark/bookmark_dialog.h"
#include "client/export/controller/details/export_shared.h"
#include "client/export/image/image_export_dialog.h"
#include "client/export/pdf/pdf_export.h"
#include "client/export/tags/add_video_tag_dialog.h"
#include "client/export/video/video_export_dialog.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media_engine/dewarper_cache.h"
#include "common/model/archive/zip_archive.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/devices/privacy_mask_settings.h"
#include "common/platform/platform_drive_info.h"
#include "common/platform/platform_files.h"
#include "common/recorded_video/export/export_compress_task.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/threads/process_task_thread.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <QCoreApplication>
#include <QFileDialog>

#include <system_error>
#include <vector>

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;

namespace {

std::string exportMediumText(vexor::platform::DriveMedium medium)
{
    switch (medium) {
    case vexor::platform::DriveMedium::removable:
        return QObject::tr("Removable Media").toStdString();
    case vexor::platform::DriveMedium::network:
        return QObject::tr("Network Location").toStdString();
    case vexor::platform::DriveMedium::optical:
        return QObject::tr("CDROM").toStdString();
    case vexor::platform::DriveMedium::hardDisk:
        return QObject::tr("Harddisk").toStdString();
    case vexor::platform::DriveMedium::unknown:
        break;
    }
    return {};
}

// The thread of the compression, named for the logs; its queue has no bound.
class ExportCompressThread : public ProcessTaskThread {
public:
    ExportCompressThread() : ProcessTaskThread(static_cast<uint64_t>(-1)) { setName("ExportCompressThread"); }
};

using export_details::exportLog;
using export_details::exportTr;

}  // namespace

CtrlExport::CtrlExport(kcc::IStorageExport* storageExport)
    : storageExport_(storageExport), exportDevices_(std::make_unique<kcc::TDeviceSettingsList>(true, true)),
      userSettings_(std::make_unique<kcc::OperatorRights>("", "", 0)), archiverPath_(kc::archiverPath()),
      compressTask_(std::make_shared<kcc::ExportCompressTask>()),
      compressThread_(std::make_unique<ExportCompressThread>()), pdfExport_(std::make_unique<TPdfExport>(QString())),
      reportPdf_(std::make_unique<TPdfExport>(QString())), request_(std::make_unique<PictureRequest>()),
      jpegEncoder_(std::make_unique<vms_common::graphics::JpegEncoder>()),
      workBitmap_(std::make_unique<vms_common::graphics::RyxBitmap>()),
      convertedBitmap_(std::make_unique<vms_common::graphics::RyxBitmap>()),
      previewBitmap_(std::make_unique<vms_common::graphics::RyxBitmap>()),
      dewarpCache_(std::make_unique<kcc::DewarperCache>())
{
    compressTask_->setThread(compressThread_.get());
    runImageExportDialog = [this] { return imageExportDialog().execDialog(); };
    askQuestion = [](const QString& text) {
        QCustomMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    showInformation = [](const QString& text) {
        QCustomMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok);
        box.exec();
    };
    showWarningText = [](const QString& text) {
        QCustomMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok);
        box.exec();
    };
    runVideoExportDialog = [this] { return videoExportDialog().execute(); };
    runBookmarkDialog = [this] { return bookmarkDialog().execute(); };
    runVideoTagDialog = [this] { return videoTagDialog().exec(); };
    chooseFolder = [](const std::string& start) {
        return QFileDialog::getExistingDirectory(nullptr, QString(), QString::fromStdString(start),
                                                 QFileDialog::ShowDirsOnly)
            .toUtf8()
            .toStdString();
    };
}

CtrlExport::~CtrlExport()
{
    // The compression first (it may still run the archiver), then the worker's jobs, before the dialogs
    // and lists they were given copies of go.
    if (compressTask_->state.load() == kcc::ExportCompressTask::stateRunning) {
        compressTask_->cancelCompression();
    }
    compressThread_->Terminate();
    // The engine's synchroniser outlives the controller: no picture comes in once this returns (its
    // callbacks run under the lock this takes).
    if (synchronizer_) {
        synchronizer_->setSingleImageReady(nullptr);
    }
    cancelReport();
    worker_.reset();
    if (synchronizer_) {
        synchronizer_->setExportStarted(nullptr);
        synchronizer_->setExportFinished(nullptr);
        synchronizer_->setExportFailed(nullptr);
    }
}

void CtrlExport::setExportSynchronizer(std::shared_ptr<kcc::TExportSynchronizer> synchronizer)
{
    synchronizer_ = std::move(synchronizer);
    if (!synchronizer_) {
        return;
    }
    // These run on engine threads: they touch the store task only under its lock, and post.
    synchronizer_->setExportStarted([this] {
        currentStep_ = dataStep;
        post(Code::StepRange, dataStep, 100);
    });
    synchronizer_->setExportFinished([this] {
        currentStep_ = dataStep;
        post(Code::StepFinished, dataStep, 100);
    });
    synchronizer_->setExportFailed([this](const std::string& error) {
        std::lock_guard<std::mutex> lock(errorMutex_);
        synchronizerError_ = error;
    });
    synchronizer_->setSingleImageReady([this](kcc::TProcessItemViewer* picture) { onExportImage(picture); });
}

void CtrlExport::setExportStoreTask(std::shared_ptr<kcc::ExportStoreTask> storeTask)
{
    storeTask_ = std::move(storeTask);
}

void CtrlExport::setLayoutController(IExportLayoutCtrl* layouts)
{
    layoutCtrl_ = layouts;
}

void CtrlExport::setBundleFolders(const std::string& rootFolder, const std::string& playerFolder)
{
    rootFolder_ = kova::IncludeTrailingPathDelimiter(rootFolder);
    playerFolder_ = kova::IncludeTrailingPathDelimiter(playerFolder);
}

void CtrlExport::setUserSchemeId(const std::string& id)
{
    userSchemeId_ = id;
}

void CtrlExport::setVolumeSources(const std::string& mountInfoPath, const std::string& sysfsRoot)
{
    mountInfoPath_ = mountInfoPath;
    sysfsRoot_ = sysfsRoot;
}

void CtrlExport::setArchiverPath(const std::string& path)
{
    archiverPath_ = path;
}

void CtrlExport::init()
{
    buildPlayerFileList();
    statusDialog_.abortHandler = [this] { abortFromStatusDialog(); };
    statusDialog_.init();

    compressTask_->compressionFinished = [this] {
        currentStep_ = compressStep;
        post(Code::StepFinished, compressStep, 100);
    };
    compressTask_->compressionFailed = [this](int kind) {
        // A stop cancels the archiver: the run is ending already and hears nothing more.
        if (kind == kcc::ExportCompressTask::failedCancelled) {
            return;
        }
        compressFailure_ = kind;
        currentStep_ = compressStep;
        post(Code::StepFailed, compressStep, 100);
    };
}

void CtrlExport::setUserSettings(const kcc::OperatorRights& rights, const std::string& operatorName)
{
    *userSettings_ = rights;
    operatorName_ = operatorName;
    rightsGiven_ = true;
    // A dialog made later takes them when it is made.
    if (videoExportDialog_) {
        videoExportDialog_->setUserSettings(rights);
    }
    if (imageExportDialog_) {
        imageExportDialog_->setUserSettings(rights);
    }
}

void CtrlExport::setPersonList(std::function<vms_common::kova_core::TPersonList*()> persons)
{
    personList_ = std::move(persons);
    if (videoExportDialog_) {
        videoExportDialog_->personList = personList_;
    }
    if (imageExportDialog_) {
        imageExportDialog_->personList = personList_;
    }
}

// The dialogs are made at their first use: most sessions export nothing, and their widgets would be made
// and styled at every start.
TfoVideoExportDlg& CtrlExport::videoExportDialog()
{
    if (!videoExportDialog_) {
        videoExportDialog_ = std::make_unique<TfoVideoExportDlg>();
        TfoVideoExportDlg& dialog = *videoExportDialog_;
        dialog.onExportPathChanged = [this](const std::string& path) { checkExportPath(path); };
        dialog.onRangeChanged = [this] { rangeChanged(); };
        dialog.onUseTrackbarTime = [this] { useTrackbarTimeChanged(true); };
        dialog.onResetRange = [this] { useTrackbarTimeChanged(false); };
        dialog.onGetFullRange = [this] { getFullRange(); };
        dialog.init();
        dialog.personList = personList_;
        if (rightsGiven_) {
            dialog.setUserSettings(*userSettings_);
        }
    }
    return *videoExportDialog_;
}

TfoImageExportDlg& CtrlExport::imageExportDialog()
{
    if (!imageExportDialog_) {
        imageExportDialog_ = std::make_unique<TfoImageExportDlg>();
        TfoImageExportDlg& dialog = *imageExportDialog_;
        // Ticking "Lift privacy mask" takes the pictures again, with or without the masks.
        dialog.liftPrivacyMaskChanged = [this] { requestSnapshot(); };
        dialog.applyOptions();
        dialog.personList = personList_;
        if (rightsGiven_) {
            dialog.setUserSettings(*userSettings_);
        }
    }
    return *imageExportDialog_;
}

TfoBookmarkDlg& CtrlExport::bookmarkDialog()
{
    if (!bookmarkDialog_) {
        bookmarkDialog_ = std::make_unique<TfoBookmarkDlg>();
        bookmarkDialog_->init();
    }
    return *bookmarkDialog_;
}

TfoAddVideotagDlg& CtrlExport::videoTagDialog()
{
    if (!videoTagDialog_) {
        videoTagDialog_ = std::make_unique<TfoAddVideotagDlg>();
        videoTagDialog_->init();
    }
    return *videoTagDialog_;
}

kova::TDateTime CtrlExport::proposedStart() const
{
    return exportStart_;
}

kova::TDateTime CtrlExport::proposedEnd() const
{
    return exportEnd_;
}

void CtrlExport::syncWorker()
{
    if (worker_) {
        worker_->sync();
    }
}

vms_common::core::AsioWorker& CtrlExport::worker()
{
    if (!worker_) {
        worker_ = std::make_unique<vms_common::core::AsioWorker>("AsioExecutor");
    }
    return *worker_;
}

// ---- What a failure tells the operator

std::string CtrlExport::writeFailureText(int error, const std::string& folder)
{
    const char* words = nullptr;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        words = "The disk is full: %1";
        break;
    case EROFS:
        words = "The disk is read-only: %1";
        break;
    case EACCES:
    case EPERM:
        words = "No permission to write to the folder: %1";
        break;
    case ENOENT:
    case ENOTDIR:
        words = "The folder does not exist: %1";
        break;
    case ENAMETOOLONG:
        words = "A name is too long for the disk: %1";
        break;
    case EIO:
        words = "The disk reported a read or write error: %1";
        break;
    case EEXIST:
        words = "The export folder exists already: %1";
        break;
    default:
        words = "The export could not be written to: %1";
        break;
    }
    return exportTr(words).arg(QString::fromStdString(folder)).toStdString();
}

std::string CtrlExport::errorCodeText(int error)
{
    if (error == 0) {
        return std::string();
    }
    return std::to_string(error) + " (" + std::error_code(error, std::generic_category()).message() + ")";
}

void CtrlExport::recordStepFailure(int error, const std::string& what)
{
    std::lock_guard<std::mutex> lock(failureMutex_);
    stepError_ = error;
    stepFailureText_ = what;
}

void CtrlExport::takeStepFailure()
{
    int error = 0;
    std::string what;
    {
        std::lock_guard<std::mutex> lock(failureMutex_);
        error = stepError_;
        what = stepFailureText_;
        stepError_ = 0;
        stepFailureText_.clear();
    }
    failureText_ = !what.empty() ? what : error != 0 ? writeFailureText(error, destination_) : std::string();
    failureCode_ = errorCodeText(error);
}

// ---- Opening the dialog

void CtrlExport::exportVideo(ExportVideoData* data, uint64_t serverId, int32_t deviceId, bool allDevices,
                             const std::string& name)
{
    if (data == nullptr || isExportRunning() || running_) {
        return;
    }
    rangeStart_ = data->rangeStart.value();
    rangeEnd_ = data->rangeEnd.value();
    position_ = data->position.value();
    nameSuffix_ = safeNameSuffix(name);

    // Both comparisons strict: a position within five minutes of an end proposes that end.
    exportStart_ = position_ - proposalHalfRange > rangeStart_ ? position_ - proposalHalfRange : rangeStart_;
    exportEnd_ = position_ + proposalHalfRange < rangeEnd_ ? position_ + proposalHalfRange : rangeEnd_;

    TfoVideoExportDlg& dialog = videoExportDialog();
    dialog.reset();
    dialog.setNameSuffix(nameSuffix_);
    checkExportPath(dialog.exportPath());
    const bool markers = data->markerStart.value() > 0 && data->markerEnd.value() > 0;
    if (markers) {
        markerStart_ = data->markerStart.value();
        markerEnd_ = data->markerEnd.value();
        dialog.setStartTime(markerStart_);
        dialog.setEndTime(markerEnd_);
    } else {
        dialog.setStartTime(exportStart_);
        dialog.setEndTime(exportEnd_);
    }
    dialog.setTrackbarRangeAvailable(markers);
    if (storageExport_ != nullptr) {
        dialog.setDisplayDevices(storageExport_->getDeviceList());
    }
    dialog.preselectDevices(serverId, deviceId, allDevices);
    showVideoExportDialog();
}

void CtrlExport::showVideoExportDialog()
{
    TfoVideoExportDlg& dialog = videoExportDialog();
    if (layoutCtrl_ != nullptr) {
        dialog.setOsmStyles(layoutCtrl_->onScreenMessageStyles());
        layoutCtrl_->setExportDialogOpen(true);
    }
    dialog.setExportPathSelectable(userSettings_->exportPathSelection);
    dialog.userSchemeId = userSchemeId_;
    const bool accepted = runVideoExportDialog ? runVideoExportDialog() : false;
    if (accepted) {
        nativeFormat_ = dialog.isNativeFormat();
        if (nativeFormat_) {
            currentStep_ = runStep;
            post(Code::StepStarted, runStep, 0);
        } else if (startClipExport) {
            startClipExport();
        } else {
            exportLog().infof("%s: no clip export in this program; the request is dropped", "exportVideo");
        }
    }
    if (layoutCtrl_ != nullptr) {
        layoutCtrl_->setExportDialogOpen(false);
    }
}

void CtrlExport::checkExportPath(const std::string& path)
{
    vexor::platform::DriveInfo drive;
    const int found = mountInfoPath_.empty()
                          ? vexor::platform::driveInfo(path, drive)
                          : vexor::platform::driveInfo(path, kova::readFileToString(mountInfoPath_), sysfsRoot_, drive);
    if (path.empty() || found != 0) {
        // Not a destination on this machine: the dialog keeps what it showed.
        return;
    }
    TfoVideoExportDlg& dialog = videoExportDialog();
    dialog.showWarning(false);
    if (drive.medium == vexor::platform::DriveMedium::optical) {
        diskTotalBytes_ = 0;
        diskFreeBytes_ = 0;
        dialog.showWarning(true);
    } else {
        diskTotalBytes_ = drive.totalBytes;
        diskFreeBytes_ = drive.availableBytes;
    }
    mediumType_ = exportMediumText(drive.medium);
    dialog.setMediumType(mediumType_);
    dialog.setFreeSpace(diskFreeBytes_);
}

bool CtrlExport::checkFreeSpace(uint64_t bytesNeeded)
{
    while (diskFreeBytes_ < bytesNeeded) {
        exportLog().infof("Not enough space available. free space: %llu, Space needed: %llu",
                          static_cast<unsigned long long>(diskFreeBytes_),
                          static_cast<unsigned long long>(bytesNeeded));
        if (!askQuestion ||
            !askQuestion(QObject::tr("You don't have enough space. \nDo you want to choose another file location?"))) {
            return false;
        }
        destination_ = chooseFolder ? chooseFolder(kova::GetSpecialFolder(5)) : std::string();
        checkExportPath(destination_);
    }
    return true;
}

// ---- Sizes and ranges while the dialog is open

void CtrlExport::setExportDevices(const kcc::TDeviceSettingsList& devices)
{
    if (storageExport_ == nullptr) {
        return;
    }
    storageExport_->removeExportDevices(videoExportDisplayType);
    if (synchronizer_) {
        synchronizer_->ClearDeviceSynchronizers();
    }
    storageExport_->addExportDevices(devices, videoExportDisplayType);
}

void CtrlExport::requestDataSize(const kova::TDateTime& start, const kova::TDateTime& end)
{
    const kcc::TDeviceSettingsList& devices = videoExportDialog().exportDevices();
    if (devices.isEmpty() || start.value() == 0 || end.value() == 0 || start > end || end > kova::TDateTime::nowUtc() ||
        storageExport_ == nullptr) {
        return;
    }
    setExportDevices(devices);
    storageExport_->requestExportDataSize(start, end);
}

void CtrlExport::rangeChanged()
{
    expectedDataSize_ = 0;
    serverDataSizes_.clear();
    videoExportDialog().setDataSize(0);
    requestDataSize(videoExportDialog().startTime(), videoExportDialog().endTime());
}

void CtrlExport::useTrackbarTimeChanged(bool fillMarkers)
{
    expectedDataSize_ = 0;
    serverDataSizes_.clear();
    TfoVideoExportDlg& dialog = videoExportDialog();
    dialog.setDataSize(0);
    if (dialog.isUseTrackbarChecked()) {
        if (fillMarkers && markerStart_ == 0) {
            markerStart_ = rangeStart_;
        }
        if (fillMarkers && markerEnd_ == 0) {
            markerEnd_ = rangeEnd_;
        }
        dialog.setStartTime(markerStart_);
        dialog.setEndTime(markerEnd_);
        dialog.setTrackbarRangeAvailable(true);
        requestDataSize(markerStart_, markerEnd_);
    } else {
        dialog.setStartTime(exportStart_);
        dialog.setEndTime(exportEnd_);
        requestDataSize(exportStart_, exportEnd_);
    }
}

void CtrlExport::getFullRange()
{
    expectedDataSize_ = 0;
    serverDataSizes_.clear();
    videoExportDialog().setDataSize(0);
    rangeStart_ = kova::TDateTime::nowUtc().value();
    rangeEnd_ = 0;
    if (storageExport_ == nullptr) {
        return;
    }
    setExportDevices(videoExportDialog().exportDevices());
    storageExport_->requestExportRange();
}

void CtrlExport::sumDataSize()
{
    expectedDataSize_ = 0;
    for (const auto& [server, bytes] : serverDataSizes_) {
        expectedDataSize_ += bytes;
    }
    videoExportDialog().setDataSize(expectedDataSize_);
}

void CtrlExport::addExportDataSize(uint64_t serverId)
{
    if (storageExport_ == nullptr) {
        return;
    }
    // A server that answers again (quick range changes) replaces its own share.
    serverDataSizes_[serverId] = storageExport_->getExportDataSize(serverId);
    sumDataSize();
}

void CtrlExport::setExportDataSize(uint64_t bytes)
{
    serverDataSizes_.clear();
    serverDataSizes_[0] = bytes;
    sumDataSize();
}

void CtrlExport::addExportRange(uint64_t serverId)
{
    if (storageExport_ == nullptr) {
        return;
    }
    const double start = storageExport_->getExportRangeStart(serverId).value();
    const double end = storageExport_->getExportRangeEnd(serverId).value();
    if (start < rangeStart_) {
        rangeStart_ = start;
    }
    if (end > rangeEnd_) {
        rangeEnd_ = end;
    }
    videoExportDialog().setStartTime(rangeStart_);
    videoExportDialog().setEndTime(rangeEnd_);
    requestDataSize(rangeStart_, rangeEnd_);
}

// ---- Abort questions

bool CtrlExport::isExportRunning()
{
    if (!running_) {
        return false;
    }
    if (!nativeFormat_) {
        showWarningText(QObject::tr("Export Clips in progress"));
        return running_;
    }
    if (askQuestion && askQuestion(QObject::tr("Export in progress \nAbort current export?"))) {
        abortRun();
        audit(kova::format("%s;StopExport;Operator;Live", kova::auditField(operatorName_).c_str()));
    }
    return running_;
}

bool CtrlExport::checkServerInExport(uint64_t serverId)
{
    if (!running_ || storageExport_ == nullptr || !storageExport_->isServerExporting(serverId)) {
        return false;
    }
    if (askQuestion && askQuestion(QObject::tr("Export in progress for server \nAbort current export?"))) {
        abortRun();
        audit(kova::format("%s;StopExport;Operator;Live", kova::auditField(operatorName_).c_str()));
        return false;
    }
    return true;
}

bool CtrlExport::checkDeviceInExport(uint64_t serverId, int32_t deviceId)
{
    if (!running_ || storageExport_ == nullptr || !storageExport_->isDeviceExporting(serverId, deviceId)) {
        return false;
    }
    if (askQuestion && askQuestion(QObject::tr("Export in progress for device \nAbort current export?"))) {
        abortRun();
        audit(kova::format("%s;StopExport;Operator;Live", kova::auditField(operatorName_).c_str()));
        return false;
    }
    return true;
}

void CtrlExport::abortRun()
{
    if (infoCallback) {
        infoCallback("Info: Export aborted");
    }
    stopExport();
    currentStep_ = runStep;
    post(Code::RunStopped, runStep, 100);
}

void CtrlExport::abortFromStatusDialog()
{
    abortRun();
    const std::string user = kova::auditField(operatorName_);
    if (!exportDevices_->isEmpty()) {
        // The stop line names the range in UTC.
        audit(kova::format("%s;StopExport;Operator;Live;Device%s;StartDateTime=%s;EndDateTime=%s", user.c_str(),
                           deviceNames().c_str(), kova::TDateTime(exportStart_).dateTimeString().c_str(),
                           kova::TDateTime(exportEnd_).dateTimeString().c_str()));
    } else {
        audit(kova::format("%s;StopExport;Operator;Live", user.c_str()));
    }
    interactive_ = true;
}

std::string CtrlExport::deviceNames() const
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < exportDevices_->count(); ++i) {
        names.push_back(kova::auditField(exportDevices_->get(i)->getDisplayName()));
    }
    return kova::joinStrings(names, ",");
}

void CtrlExport::audit(const std::string& line)
{
    exportLog().user(line);
}
