// The run of an export: its step machine, its progress and ends, and the abort questions. The folders, the
// bundle and the compression are in export_run_files.cpp; the macros' queued exports and the clip export's
// run in export_run_queue.cpp. See export_run.h.
#include "client/export/controller/export_run.h"

#include "client/export/controller/details/export_shared.h"
#include "client/export/controller/export_planner.h"
#include "client/export/controller/export_report_writer.h"
#include "client/export/video/video_export_comment_step.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_format_step.h"
#include "client/export/video/video_export_range_step.h"
#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/media/storage/device_data_storage.h"
#include "common/model/archive/zip_archive.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/recorded_video/export/export_compress_task.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"
#include "common/system/threads/process_task_thread.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;

namespace {

using export_details::exportLog;
using export_details::exportTr;

// The thread of the compression, named for the logs; its queue has no bound.
class ExportCompressThread : public ProcessTaskThread {
public:
    // The -1 turns into the largest 64-bit value, 18446744073709551615, as the queue limit.
    ExportCompressThread() : ProcessTaskThread(static_cast<uint64_t>(-1)) { setName("ExportCompressThread"); }
};

void runAudit(const std::string& line)
{
    exportLog().user(line);
}

}  // namespace

// The compress task is given its thread here, but its callbacks only in init, so init has to run
// before a compression is started.
ExportRun::ExportRun(Context context, Steps steps)
    : context_(context), steps_(std::move(steps)),
      exportDevices_(std::make_unique<kcc::TDeviceSettingsList>(true, true)), archiverPath_(kc::archiverPath()),
      compressTask_(std::make_shared<kcc::ExportCompressTask>()),
      compressThread_(std::make_unique<ExportCompressThread>())
{
    compressTask_->setThread(compressThread_.get());
}

ExportRun::~ExportRun()
{
    shutDown();
}

void ExportRun::shutDown()
{
    // It may still run the archiver.
    if (compressTask_->state.load() == kcc::ExportCompressTask::stateRunning) {
        // Cancelled before the thread is terminated, so that the thread does not have to sit out a
        // long archiver run. The callback set in init ignores a cancelled compression, so no step
        // message follows from this.
        compressTask_->cancelCompression();
    }
    compressThread_->Terminate();
}

void ExportRun::init()
{
    bundle_.build(archiverPath_);
    context_.statusDialog.abortHandler = [this] { abortFromStatusDialog(); };
    context_.statusDialog.init();

    // The compression's end is not handled in the callbacks: they only post, and onExportMessage
    // carries on from the message. For a failure, the kind is stored before the message goes out,
    // so it is in place when the step's failure is handled.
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

// Has to be called again when the context gets another synchroniser, because the callbacks are set
// on the object that is there now.
void ExportRun::watchSynchronizer()
{
    const std::shared_ptr<kcc::TExportSynchronizer>& synchronizer = context_.synchronizer;
    if (!synchronizer) {
        return;
    }
    // These run on engine threads: they touch the store task only under its lock, and post.
    synchronizer->setExportStarted([this] {
        currentStep_ = dataStep;
        post(Code::StepRange, dataStep, 100);
    });
    synchronizer->setExportFinished([this] {
        currentStep_ = dataStep;
        post(Code::StepFinished, dataStep, 100);
    });
    // Only the text is kept here; the run is not stopped. The next updateExportFileProgress finds
    // it and stops the export from there. If several errors come in between, the last one stands.
    synchronizer->setExportFailed([this](const std::string& error) {
        std::lock_guard<std::mutex> lock(errorMutex_);
        synchronizerError_ = error;
    });
}

// Two forms are kept: the cleaned suffix for names on the disk and the title as typed, which
// startReportStep puts into the report when the name could hold only part of it.
void ExportRun::setNameSuffix(const std::string& suffix)
{
    nameSuffix_ = safeNameSuffix(suffix);
    title_ = suffix;
}

void ExportRun::postStart()
{
    currentStep_ = runStep;
    post(Code::StepStarted, runStep, 0);
}

// ---- The step machine

void ExportRun::post(int32_t code, int32_t step, int64_t value)
{
    postMessage(code, static_cast<uint64_t>(step), static_cast<uint64_t>(value));
}

// The run moves on by messages alone: a step posts its end, and this posts the start of the next.
// With compression but no comments the order is setup 1, player 2, data 3, compression 4, then the
// end of the run. The status dialog sees each message first, also those ignored below.
void ExportRun::onExportMessage(int32_t stepId, int32_t code, int32_t value)
{
    context_.statusDialog.onExportMessage(stepId, code, value);
    if (stepId == runStep) {
        switch (code) {
        // Messages of the run itself are handled before the running_ test, because this one is
        // what sets running_ in startExport.
        case Code::StepStarted:
            startExport();
            break;
        case Code::StepRange:
            currentStep_ = setupStep;
            post(Code::StepStarted, setupStep, 1);
            break;
        case Code::RunStopped:
            exportStopped();
            break;
        case Code::StepFinished:
            exportFinished();
            break;
        case Code::StepFailed:
            exportFailed();
            break;
        default:
            break;
        }
        return;
    }
    // Work still finishing after a stop starts nothing.
    if (!running_) {
        return;
    }
    // Setup, player files and data always count, the report and the compression only when chosen:
    // 3, 4 or 5 steps. It must agree with the number startExport posts as the range.
    const int32_t runSteps = 3 + (addComments_ ? 1 : 0) + (compress_ ? 1 : 0);
    // currentStep_ is set before the message is posted, so updateProgress already works for the
    // new step when its start is handled.
    auto next = [this](int32_t step, int32_t ordinal) {
        currentStep_ = step;
        post(Code::StepStarted, step, ordinal);
    };
    auto end = [this](int32_t code, int32_t ordinal) {
        currentStep_ = runStep;
        post(code, runStep, ordinal);
    };
    switch (stepId) {
    case setupStep:
        if (code == Code::StepStarted) {
            setupExportLocation();
        } else if (code == Code::StepFinished) {
            next(playerStep, 2);
        } else if (code == Code::StepFailed) {
            // Moves what the failing step recorded into failureText_ and failureCode_. It has to
            // come before the end is posted, because exportFailed reads both.
            takeStepFailure();
            end(Code::StepFailed, 1);
        }
        break;
    case playerStep:
        if (code == Code::StepStarted) {
            copyPlayerFiles(includePlayer_);
        } else if (code == Code::StepFinished) {
            next(dataStep, 3);
        } else if (code == Code::StepFailed) {
            takeStepFailure();
            end(Code::StepFailed, 2);
        }
        break;
    case dataStep:
        if (code == Code::StepStarted) {
            if (context_.storageExport != nullptr) {
                context_.storageExport->startExport(context_.exportStart, context_.exportEnd);
            }
            if (context_.synchronizer) {
                context_.synchronizer->startExport(context_.exportStart, context_.exportEnd);
            }
        } else if (code == Code::StepFinished) {
            // The report comes before the compression, so that the PDF is already in the export
            // folder when the folder is packed.
            if (addComments_) {
                next(reportStep, 4);
            } else if (compress_) {
                next(compressStep, 4);
            } else {
                end(Code::StepFinished, 3);
            }
        } else if (code == Code::StepFailed) {
            end(Code::StepFailed, 3);
        }
        break;
    case compressStep:
        if (format_ == ExportFormat::Clip) {
            // The archives of a clip export's folder: its end goes on once the archiver is done.
            if (clipFinish_ && (code == Code::StepFinished || code == Code::StepFailed)) {
                // Outside a pending clipFinish_, and for messages other than an end or a failure,
                // nothing happens here. A failed archive is passed on as a flag and does not end
                // the run by itself at this point.
                clipCompressionEnded(code == Code::StepFailed);
            }
            break;
        }
        if (code == Code::StepStarted) {
            startCompression();
        } else if (code == Code::StepFinished) {
            // Compression is the last step when it is chosen, so its number equals the step count:
            // 4 without a report, 5 with one.
            end(Code::StepFinished, runSteps);
        } else if (code == Code::StepFailed) {
            compressFailed();
            end(Code::StepFailed, runSteps);
        }
        break;
    case reportStep:
        if (format_ == ExportFormat::Clip) {
            // A clip export's report was written (or given up): the next device's.
            if (code == Code::StepProgress) {
                clipReportDone();
            }
            break;
        }
        if (code == Code::StepStarted) {
            startReportStep();
        } else if (code == Code::StepFinished) {
            if (compress_) {
                next(compressStep, 5);
            } else {
                end(Code::StepFinished, 4);
            }
        } else if (code == Code::StepFailed) {
            takeStepFailure();
            end(Code::StepFailed, 4);
        }
        break;
    default:
        break;
    }
}

// Copies the dialog's choices into the run, clears what an earlier run left behind, fills the
// status dialog and writes the audit line. Later steps then work from these members; the report
// step still reads its comments and reference from the dialog.
void ExportRun::startExport()
{
    if (context_.infoCallback) {
        context_.infoCallback("Info: Export started");
    }
    running_ = true;
    TfoVideoExportDlg& dialog = steps_.dialog();
    context_.exportStart = dialog.range().startTime().value();
    context_.exportEnd = dialog.range().endTime().value();
    exportDevices_->copyFrom(dialog.devices().exportedDevices());
    // Without the trailing delimiter the path can be compared with a parent path in
    // removeRunFolder; with it, the two would differ and the run's folder would stay behind.
    context_.destination = kova::ExcludeTrailingPathDelimiter(dialog.destination().exportPath());
    password_ = dialog.destination().password();
    compress_ = dialog.destination().isCompressedFolder();
    addComments_ = dialog.comment().isAddCommentsChecked();
    includePlayer_ = dialog.format().includePlayer();
    // The masks are lifted only when the operator has the right and also chose it. The same result
    // serves the stored video and the report's picture.
    liftPrivacyMask_ = context_.rights.liftPrivacyMask && dialog.format().liftPrivacyMask();
    failureText_.clear();
    failureCode_.clear();
    // Empties the slot, so that an error recorded late by an earlier run is not shown as the
    // reason for this one.
    recordStepFailure(0, std::string());
    keepFolder_ = false;
    // A new flag for each run. A removal job of the previous run keeps its own pointer to the old
    // flag, so the two runs cannot mix up whose folder was made.
    folderCreated_ = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard<std::mutex> lock(errorMutex_);
        synchronizerError_.clear();
    }
    if (context_.storeTask) {
        context_.storeTask->withoutPrivacyMask = liftPrivacyMask_;
        context_.storeTask->withOnScreenMessages = !dialog.format().osmId().empty();
    }
    context_.statusDialog.setExportRange(context_.exportStart, context_.exportEnd);
    context_.statusDialog.setDestinationDrive(context_.destination);
    context_.statusDialog.setTotalDataSize(context_.planner.expectedDataSize());
    context_.statusDialog.setTotalSpace(context_.planner.diskTotalBytes());
    context_.statusDialog.setAvailableSpace(context_.planner.diskFreeBytes());
    // Used space never goes below zero: 500 in total with 200 free gives 300, while an unknown
    // total of 0 with 200 free gives 0 instead of wrapping round.
    context_.statusDialog.setUsedSpace(context_.planner.diskTotalBytes() > context_.planner.diskFreeBytes()
                                           ? context_.planner.diskTotalBytes() - context_.planner.diskFreeBytes()
                                           : 0);
    context_.statusDialog.setMediumType(context_.planner.mediumType());

    runAudit(kova::format("%s;StartExport;Operator;Live;StartDateTime=%s, EndDateTime=%s, Devices=\"%s\"",
                          kova::auditField(context_.operatorName).c_str(),
                          kova::TDateTime(context_.exportStart).utcToLocal().dateTimeString().c_str(),
                          kova::TDateTime(context_.exportEnd).utcToLocal().dateTimeString().c_str(),
                          deviceNames().c_str()));

    context_.planner.setExportDevices(*exportDevices_);
    // The answer to this message starts the setup step, so everything the steps read has to be set
    // before it is posted.
    const int32_t steps = 3 + (addComments_ ? 1 : 0) + (compress_ ? 1 : 0);
    currentStep_ = runStep;
    post(Code::StepRange, runStep, steps);
}

// ---- Progress and ends

void ExportRun::updateProgress()
{
    // Only the data and compression steps have progress to poll. In all other steps, and once a
    // stop has set currentStep_ to runStep, the call does nothing.
    if (!running_) {
        return;
    }
    if (currentStep_ == dataStep) {
        updateExportFileProgress();
    } else if (currentStep_ == compressStep) {
        updateCompressProgress();
    }
}

void ExportRun::updateExportFileProgress()
{
    // The store task's error goes first, because it may carry a system error number; the
    // synchroniser's text is used only when the store has none.
    std::string error = context_.storeTask ? context_.storeTask->lastError() : std::string();
    const int errorNumber = !error.empty() && context_.storeTask ? context_.storeTask->lastErrorNumber() : 0;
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
                             : writeFailureText(errorNumber, context_.destination) + "\n" +
                                   exportTr("Error Code").toStdString() + ": " + errorCodeText(errorNumber);
        exportLog().errorf("The export stopped: %s", error.c_str());
        if (context_.infoCallback) {
            context_.infoCallback("Error: Export path does not exist");
        }
        stopExport();
        // With currentStep_ back at runStep, further progress calls do not report the same error
        // again. The message box, the removal of the folder and the next export follow in
        // exportStopped when this message is handled.
        currentStep_ = runStep;
        post(Code::RunStopped, runStep, 100);
        return;
    }
    const uint64_t written = context_.storeTask ? context_.storeTask->bytesWritten() : 0;
    std::string remaining = "remaining devices:";
    if (context_.synchronizer) {
        for (const auto& [server, devices] : context_.synchronizer->unfinishedDevices()) {
            remaining += " server " + std::to_string(server) + ":";
            for (int32_t device : devices) {
                remaining += " " + std::to_string(device);
            }
        }
    }
    exportLog().debugf("%s %s of %s bytes written, %s", "updateExportFileProgress", std::to_string(written).c_str(),
                       std::to_string(context_.planner.expectedDataSize()).c_str(), remaining.c_str());
    // Without an expected size there is no percentage to work out, so only the log line above is
    // written.
    if (context_.planner.expectedDataSize() == 0) {
        return;
    }
    currentStep_ = dataStep;
    post(Code::StepProgress, dataStep, export_details::exportPercent(written, context_.planner.expectedDataSize()));
}

// Runs twice when a run is stopped, once where the stop is decided and again in exportStopped, so
// each action here has to bear repetition. It ends the work only; running_ stays set until endRun.
void ExportRun::stopExport()
{
    context_.reports.cancelReport();
    if (context_.storeTask) {
        context_.storeTask->reset();
    }
    if (context_.storageExport != nullptr) {
        context_.storageExport->stopExport();
        context_.storageExport->removeExportDevices(ExportPlanner::videoExportDisplayType);
    }
    if (context_.synchronizer) {
        context_.synchronizer->ClearDeviceSynchronizers();
    }
    context_.reports.releaseViewers();
}

void ExportRun::removeRunFolder()
{
    // Empty once the run's folder has been dealt with or before one was named, so a second call
    // removes nothing.
    if (exportFolder_.empty()) {
        return;
    }
    // Only the folder this run made directly below the destination: a name from outside never reaches
    // anything else. On the worker, after this run's job that may still be making or filling it.
    const std::filesystem::path folder = std::filesystem::path(exportFolder_).parent_path();
    // Copied because endRun drops folderCreated_ right after this, while the job below runs later.
    std::shared_ptr<std::atomic<bool>> created = folderCreated_;
    // exportFolder_ ends with a slash, so its parent path is the folder itself: "/mnt/out/run/"
    // gives "/mnt/out/run", whose own parent "/mnt/out" has to equal the destination. The name
    // must also begin with the fixed prefix.
    if (created && folder.parent_path() == std::filesystem::path(context_.destination) &&
        folder.filename().string().rfind("Vexor", 0) == 0) {
        const std::string path = folder.string();
        boost::asio::post(steps_.worker().ioContext(), [path, created] {
            // Read in the job and not when it is posted: the folder may be made only after the
            // stop was decided. If this run never made it, a folder of that name belongs to
            // someone else and stays.
            if (created->load()) {
                vms_common::logger::guardedCall("removeRunFolder", [&] { kova::RemoveDirRecursive(path); });
            }
        });
    }
    exportFolder_.clear();
}

// Comes after the boxes and the clean-up, which still need interactive_ and folderCreated_, and
// before startQueuedExport, whose run would otherwise lose the state it has just set.
void ExportRun::endRun()
{
    running_ = false;
    interactive_ = true;
    folderCreated_.reset();
}

void ExportRun::exportFinished()
{
    // The macros' export event keeps its text as servers and stored macros know it; the operator's box,
    // under its "Information" title, says it in plain words.
    if (context_.infoCallback) {
        context_.infoCallback("Info: Export finished succesfully");
    }
    stopExport();
    // Unattended exports and other formats end without a box, so nothing waits for a click before
    // the next queued export.
    if (format_ == ExportFormat::Native && interactive_ && context_.showInformation) {
        context_.showInformation(
            QString("%1\n\n%2: %3\n%4: %5")
                .arg(exportTr("Export finished successfully"), exportTr("Start time"),
                     QString::fromStdString(kova::TDateTime(context_.exportStart).utcToLocal().toString(0)),
                     exportTr("End time"),
                     QString::fromStdString(kova::TDateTime(context_.exportEnd).utcToLocal().toString(0))));
    }
    context_.statusDialog.done(0);
    resetCompressTask();
    endRun();
    // Only the name is forgotten; the finished files stay where they are, and a later stop cannot
    // remove them.
    exportFolder_.clear();
    startQueuedExport();
}

void ExportRun::exportFailed()
{
    if (context_.infoCallback) {
        context_.infoCallback("Info: Export failed");
    }
    // Nobody saw it fail: the audit log keeps what was asked for and why it failed.
    if (!interactive_) {
        // The reason comes from failureText_, which is empty when the failing step recorded none.
        // The times are local here, as in the line written at the start.
        runAudit(kova::format("%s;ExportVideoTagFailed;Operator;Live;StartDateTime=%s, EndDateTime=%s, Devices=\"%s\", "
                              "Reason=%s",
                              kova::auditField(context_.operatorName).c_str(),
                              kova::TDateTime(context_.exportStart).utcToLocal().dateTimeString().c_str(),
                              kova::TDateTime(context_.exportEnd).utcToLocal().dateTimeString().c_str(),
                              deviceNames().c_str(), kova::auditField(failureText_).c_str()));
    }
    stopExport();
    resetCompressTask();
    if (interactive_ && context_.showFailure) {
        context_.showFailure(failedBoxText(failureText_, failureCode_));
    }
    // Has to be asked before endRun, which sets interactive_ back to true for every run.
    if (interactive_) {
        context_.planner.keepChoicesForRetry();
    }
    context_.statusDialog.done(0);
    // startExport sets keepFolder_ to false, so a failed run loses its folder unless a later step
    // asked to keep it.
    if (keepFolder_) {
        exportFolder_.clear();
    } else {
        removeRunFolder();
    }
    endRun();
    startQueuedExport();
}

// An empty reason is replaced by a general sentence, and the code line is left out when there is
// no code. Both texts go into one arg call, which fills the places in a single pass, so a "%1"
// inside the reason stays as it is.
QString ExportRun::failedBoxText(const std::string& reason, const std::string& code)
{
    // What failed in the operator's words, then the system's code where there is one; the failure box's
    // own title says that the export failed.
    QString text = QString("%1:\n\n%2")
                       .arg(exportTr("Export failed"), reason.empty() ? exportTr("The export could not be completed")
                                                                      : QString::fromStdString(reason));
    if (!code.empty()) {
        text += QString("\n%1: %2").arg(exportTr("Error Code"), QString::fromStdString(code));
    }
    return text;
}

void ExportRun::exportStopped()
{
    stopExport();
    // hasStopError_ tells a stop caused by an error from one the operator asked for; an abort
    // leaves it false and gets the plain text.
    const QString text =
        hasStopError_ ? exportTr("Error: %1").arg(QString::fromStdString(stopErrorText_)) : exportTr("Export stopped");
    if (interactive_ && context_.showInformation) {
        context_.showInformation(text);
    }
    // The dialog's choices are kept only after an error, when the operator is likely to try again,
    // and not after an abort.
    if (interactive_ && hasStopError_) {
        context_.planner.keepChoicesForRetry();
    }
    context_.statusDialog.done(0);
    resetCompressTask();
    // Cleared for the next run, which would otherwise show this error when it is merely aborted;
    // startExport does not reset it.
    hasStopError_ = false;
    stopErrorText_.clear();
    removeRunFolder();
    endRun();
    startQueuedExport();
}
// ---- What a failure tells the operator

// Step 10. Everything of the dialog and the run is read here on the UI thread; the writer's job gets copies.
void ExportRun::startReportStep()
{
    currentStep_ = reportStep;
    post(Code::StepProgress, reportStep, 1);
    TfoVideoExportDlg& dialog = steps_.dialog();
    // The folder's text is put straight before the file name, so exportFolder_ has to end with its
    // slash.
    ExportReportWriter::Page page{kova::format("%sExport_%s.pdf", exportFolder_.c_str(), timeStamp_.c_str()),
                                  ExportReportWriter::commentLines(dialog.comment().comments()),
                                  dialog.destination().personExportReference(), context_.operatorName};
    if (titleCut_) {
        // The folder's name holds the start of the title only; the report holds all of it.
        const std::vector<std::string> title = ExportReportWriter::commentLines(title_);
        // The title's lines go in front of the operator's own comments, which stay in their order.
        page.comments.insert(page.comments.begin(), title.begin(), title.end());
    }
    // writeReport cancels an earlier report too; this call matters for the way out below, which
    // never reaches writeReport.
    context_.reports.cancelReport();
    // Without a device there is no picture to report on.
    if (exportDevices_->count() == 0) {
        post(Code::StepFinished, reportStep, 100);
        return;
    }
    // The report shows one picture, that of the first exported device at the start of the range,
    // however many devices are exported.
    const vms_common::kova_core::TDeviceSettings* first = exportDevices_->get(0);
    context_.reports.writeReport(std::move(page), first->serverId, first->id->getInteger(),
                                 kova::TDateTime(context_.exportStart), liftPrivacyMask_,
                                 [this](bool written, int error) {
                                     // Runs on the worker, so the error goes through
                                     // recordStepFailure and its lock, and before the message that
                                     // makes the UI thread read it. A cancelled report never gets
                                     // here and posts no end.
                                     if (!written) {
                                         recordStepFailure(error, std::string());
                                     }
                                     currentStep_ = reportStep;
                                     post(written ? Code::StepFinished : Code::StepFailed, reportStep, 100);
                                 });
}

// Turns a system error into a sentence with the folder's name: ENOSPC and "/mnt/out" give "The
// disk is full: /mnt/out". Errors without a case of their own get the general sentence, so the
// result is never empty.
std::string ExportRun::writeFailureText(int error, const std::string& folder)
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

// The number with the system's own wording, on Linux for example "28 (No space left on device)".
// Error 0 gives an empty text, and failedBoxText then shows no code line.
std::string ExportRun::errorCodeText(int error)
{
    if (error == 0) {
        return std::string();
    }
    return std::to_string(error) + " (" + std::error_code(error, std::generic_category()).message() + ")";
}

// There is one slot, so a second failure replaces the first. Number and text change together under
// the lock, since this is also called from the worker.
void ExportRun::recordStepFailure(int error, const std::string& what)
{
    std::lock_guard<std::mutex> lock(failureMutex_);
    stepError_ = error;
    stepFailureText_ = what;
}

// Takes the failure out of the slot, so it is reported once. The lock covers only the exchange,
// not the building of the texts.
void ExportRun::takeStepFailure()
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
    // A text from the step itself wins over the one made from the error number; with neither it
    // stays empty. The code is shown in either case when there is a number.
    failureText_ = !what.empty() ? what : error != 0 ? writeFailureText(error, context_.destination) : std::string();
    failureCode_ = errorCodeText(error);
}

// ---- Abort questions

bool ExportRun::isExportRunning()
{
    if (!running_) {
        return false;
    }
    if (format_ == ExportFormat::Clip) {
        // A clip export cannot be aborted from here: the operator only gets the warning, and the
        // answer stays true.
        context_.showWarningText(QObject::tr("Export Clips in progress"));
        return running_;
    }
    askAbort(QObject::tr("Export in progress \nAbort current export?"));
    // Reads the flag and not the operator's answer: an accepted abort only posts RunStopped, and
    // running_ falls when endRun runs for that message.
    return running_;
}

// True means the server is still needed and the caller has to leave it alone. It is false when no
// export uses the server, and also when the operator agreed to abort.
bool ExportRun::checkServerInExport(uint64_t serverId)
{
    if (!running_ || context_.storageExport == nullptr || !context_.storageExport->isServerExporting(serverId)) {
        return false;
    }
    return !askAbort(QObject::tr("Export in progress for server \nAbort current export?"));
}

// The same answer as checkServerInExport, for one device: true only when it is being exported and
// the abort was declined.
bool ExportRun::checkDeviceInExport(uint64_t serverId, int32_t deviceId)
{
    if (!running_ || context_.storageExport == nullptr ||
        !context_.storageExport->isDeviceExporting(serverId, deviceId)) {
        return false;
    }
    return !askAbort(QObject::tr("Export in progress for device \nAbort current export?"));
}

// Without a way to ask, the answer counts as no and the export goes on. True means that the stop
// has been started, not that the run has ended.
bool ExportRun::askAbort(const QString& question)
{
    if (!context_.askQuestion || !context_.askQuestion(question)) {
        return false;
    }
    abortRun();
    runAudit(kova::format("%s;StopExport;Operator;Live", kova::auditField(context_.operatorName).c_str()));
    return true;
}

// The transfer ends at once, while the box, the folder's removal and the next queued export wait
// for the posted message. hasStopError_ is left alone, so exportStopped reports a plain stop.
void ExportRun::abortRun()
{
    if (context_.infoCallback) {
        context_.infoCallback("Info: Export aborted");
    }
    stopExport();
    currentStep_ = runStep;
    post(Code::RunStopped, runStep, 100);
}

void ExportRun::abortFromStatusDialog()
{
    abortRun();
    const std::string user = kova::auditField(context_.operatorName);
    // The list still holds the devices of the last run started; when it is empty there is nothing
    // to name, and the short line is written.
    if (!exportDevices_->isEmpty()) {
        // The stop line names the range in UTC.
        runAudit(kova::format("%s;StopExport;Operator;Live;Device%s;StartDateTime=%s;EndDateTime=%s", user.c_str(),
                              deviceNames().c_str(), kova::TDateTime(context_.exportStart).dateTimeString().c_str(),
                              kova::TDateTime(context_.exportEnd).dateTimeString().c_str()));
    } else {
        runAudit(kova::format("%s;StopExport;Operator;Live", user.c_str()));
    }
    // Someone is at the screen after all, so exportStopped also shows its box for an export that
    // was started without an operator.
    interactive_ = true;
}

// Each name goes through auditField before the commas are put between them, so the separators
// added here are not changed by it. No devices give an empty text.
std::string ExportRun::deviceNames() const
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < exportDevices_->count(); ++i) {
        names.push_back(kova::auditField(exportDevices_->get(i)->getDisplayName()));
    }
    return kova::joinStrings(names, ",");
}
