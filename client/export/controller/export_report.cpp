// CtrlExport's report: the progress of a run, its end (finished, failed or stopped) told to the operator and
// the logs, and the status dialog.
#include "client/export/controller/export_controller.h"

#include "client/export/bookmark/bookmark_dialog.h"
#include "client/export/controller/details/export_shared.h"
#include "client/export/image/image_export_dialog.h"
#include "client/export/tags/add_video_tag_dialog.h"
#include "client/export/video/video_export_dialog.h"
#include "common/base/files/file_functions.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/devices/privacy_mask_settings.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/threads/process_task_thread.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <QCoreApplication>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

using export_details::exportLog;
using export_details::exportPercent;
using export_details::exportTr;

}  // namespace

// ---- Progress and ends

void CtrlExport::updateProgress()
{
    if (!running_) {
        return;
    }
    if (currentStep_ == dataStep) {
        updateExportFileProgress();
    } else if (currentStep_ == compressStep) {
        updateCompressProgress();
    }
}

void CtrlExport::updateExportFileProgress()
{
    std::string error = storeTask_ ? storeTask_->lastError() : std::string();
    const int errorNumber = !error.empty() && storeTask_ ? storeTask_->lastErrorNumber() : 0;
    if (error.empty()) {
        std::lock_guard<std::mutex> lock(errorMutex_);
        error = synchronizerError_;
    }
    if (!error.empty()) {
        hasStopError_ = true;
        // A store that failed on its disk says so in the operator's words with the system's code; its
        // own text (which camera, which file) is in the log.
        stopErrorText_ = errorNumber == 0
                             ? error
                             : writeFailureText(errorNumber, destination_) + "\n" +
                                   exportTr("Error Code").toStdString() + ": " + errorCodeText(errorNumber);
        exportLog().errorf("The export stopped: %s", error.c_str());
        if (infoCallback) {
            infoCallback("Error: Export path does not exist");
        }
        stopExport();
        currentStep_ = runStep;
        post(Code::RunStopped, runStep, 100);
        return;
    }
    const uint64_t written = storeTask_ ? storeTask_->bytesWritten() : 0;
    std::string remaining = "remaining devices:";
    if (synchronizer_) {
        for (const auto& [server, devices] : synchronizer_->unfinishedDevices()) {
            remaining += " server " + std::to_string(server) + ":";
            for (int32_t device : devices) {
                remaining += " " + std::to_string(device);
            }
        }
    }
    exportLog().debugf("%s %s of %s bytes written, %s", "updateExportFileProgress", std::to_string(written).c_str(),
                       std::to_string(expectedDataSize_).c_str(), remaining.c_str());
    if (expectedDataSize_ == 0) {
        return;
    }
    currentStep_ = dataStep;
    post(Code::StepProgress, dataStep, exportPercent(written, expectedDataSize_));
}

void CtrlExport::stopExport()
{
    cancelReport();
    if (storeTask_) {
        storeTask_->reset();
    }
    if (storageExport_ != nullptr) {
        storageExport_->stopExport();
        storageExport_->removeExportDevices(videoExportDisplayType);
    }
    if (synchronizer_) {
        synchronizer_->ClearDeviceSynchronizers();
    }
    if (storageExport_ != nullptr) {
        storageExport_->removeExportDevices(imageExportDisplayType);
    }
    if (synchronizer_) {
        synchronizer_->ClearDeviceSynchronizers();
    }
}

void CtrlExport::removeRunFolder()
{
    if (exportFolder_.empty()) {
        return;
    }
    // Only the folder this run made directly below the destination: a name from outside never reaches
    // anything else. On the worker, after this run's job that may still be making or filling it.
    const fs::path folder = fs::path(exportFolder_).parent_path();
    std::shared_ptr<std::atomic<bool>> created = folderCreated_;
    if (created && folder.parent_path() == fs::path(destination_) &&
        folder.filename().string().rfind("Vexor", 0) == 0) {
        const std::string path = folder.string();
        boost::asio::post(worker().ioContext(), [path, created] {
            if (created->load()) {
                vms_common::logger::guardedCall("removeRunFolder", [&] { kova::RemoveDirRecursive(path); });
            }
        });
    }
    exportFolder_.clear();
}

void CtrlExport::endRun()
{
    running_ = false;
    interactive_ = true;
    folderCreated_.reset();
}

void CtrlExport::exportFinished()
{
    if (infoCallback) {
        infoCallback("Info: Export finished succesfully");
    }
    stopExport();
    if (nativeFormat_ && interactive_ && showInformation) {
        showInformation(QString("%1:\n\n%2: %3\n%4: %5")
                            .arg(exportTr("Info: Export finished succesfully"), exportTr("Start time"),
                                 QString::fromStdString(kova::TDateTime(exportStart_).utcToLocal().toString(0)),
                                 exportTr("End time"),
                                 QString::fromStdString(kova::TDateTime(exportEnd_).utcToLocal().toString(0))));
    }
    statusDialog_.done(0);
    resetCompressTask();
    endRun();
    exportFolder_.clear();
    startQueuedExport();
}

void CtrlExport::exportFailed()
{
    if (infoCallback) {
        infoCallback("Info: Export failed");
    }
    stopExport();
    resetCompressTask();
    if (interactive_ && showInformation) {
        showInformation(failedBoxText());
    }
    statusDialog_.done(0);
    if (keepFolder_) {
        exportFolder_.clear();
    } else {
        removeRunFolder();
    }
    endRun();
    startQueuedExport();
}

QString CtrlExport::failedBoxText(const std::string& reason, const std::string& code)
{
    // What failed in the operator's words, then the system's code where there is one.
    QString text =
        QString("%1:\n\n%2")
            .arg(exportTr("Info: Export failed"),
                 reason.empty() ? exportTr("The export could not be completed") : QString::fromStdString(reason));
    if (!code.empty()) {
        text += QString("\n%1: %2").arg(exportTr("Error Code"), QString::fromStdString(code));
    }
    return text;
}

void CtrlExport::exportStopped()
{
    stopExport();
    const QString text = hasStopError_ ? exportTr("Error: %1").arg(QString::fromStdString(stopErrorText_))
                                       : exportTr("Info: Export Stopped");
    if (interactive_ && showInformation) {
        showInformation(text);
    }
    statusDialog_.done(0);
    resetCompressTask();
    hasStopError_ = false;
    stopErrorText_.clear();
    removeRunFolder();
    endRun();
    startQueuedExport();
}

void CtrlExport::clearDialogCallbacks()
{
    if (videoExportDialog_) {
        videoExportDialog_->onExportPathChanged = nullptr;
        videoExportDialog_->onUseTrackbarTime = nullptr;
    }
}

void CtrlExport::showStatusDialog()
{
    if (layoutCtrl_ != nullptr) {
        layoutCtrl_->setExportDialogOpen(true);
    }
    statusDialog_.exec();
    if (layoutCtrl_ != nullptr) {
        layoutCtrl_->setExportDialogOpen(false);
    }
}
