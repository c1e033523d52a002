// The runs besides the accepted dialog's: the macros' unattended exports queued behind a running one, and
// the clip export's run with its end (the PDF reports of its devices and the archives of its folder,
// before the clip export reports its failures and removes its clips). See export_run.h.
#include "client/export/controller/export_run.h"

#include "client/export/controller/details/export_shared.h"
#include "client/export/controller/export_planner.h"
#include "client/export/controller/export_report_writer.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_format_step.h"
#include "client/export/video/video_export_range_step.h"
#include "common/base/files/file_functions.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/device_settings_list.h"
#include "common/platform/platform_drive_info.h"
#include "common/recorded_video/export/export_compress_task.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/threads/process_task_thread.h"

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kcc = vms_common::kova_core_client;

namespace {

vms_common::logger::Logger& clipEndLog()
{
    return vms_common::logger::Logger::instance();
}

QString queueTr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// A macro's destination on this system: absolute, with its top folder (where volumes are mounted, the
// drive of other systems) present as a folder, and a volume that answers for the path.
bool macroExportPathAccepted(const std::string& path)
{
    const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    if (path.empty() || !normal.is_absolute()) {
        return false;
    }
    auto part = normal.begin();
    ++part;
    if (part != normal.end() && !part->empty() && !kova::DirectoryExists((normal.root_path() / *part).string())) {
        return false;
    }
    vexor::platform::DriveInfo drive;
    return vexor::platform::driveInfo(path, drive) == 0;
}

}  // namespace

// ---- The macros' exports

bool ExportRequests::PendingExport::operator==(const PendingExport& other) const
{
    return start == other.start && end == other.end && serverId == other.serverId && deviceId == other.deviceId &&
           path == other.path && title == other.title;
}

ExportRequests::TagRequest ExportRun::exportVideoTag(const kova::TDateTime& start, const kova::TDateTime& end,
                                                     uint64_t serverId, int32_t deviceId, const std::string& path,
                                                     const std::string& title, const std::string& account)
{
    using Outcome = TagRequest::Outcome;
    if (!macroExportPathAccepted(path)) {
        if (serverId != 0 && deviceId >= 1) {
            export_details::exportLog().user(
                kova::format("ExportVideoTag failed for device: %d on server: %llu, invalid path given.", deviceId,
                             static_cast<unsigned long long>(serverId)));
        } else {
            export_details::exportLog().user("ExportVideoTag failed for all devices, invalid path given.");
        }
        return {Outcome::PathRefused};
    }
    if (running_) {
        const PendingExport request{start.value(), end.value(), serverId, deviceId, path, title, account};
        if (std::find(pendingExports_.begin(), pendingExports_.end(), request) != pendingExports_.end()) {
            return {Outcome::Taken};
        }
        const auto waiting =
            static_cast<std::size_t>(std::count_if(pendingExports_.begin(), pendingExports_.end(),
                                                   [&](const PendingExport& each) { return each.account == account; }));
        if (waiting >= kMaxPendingExports) {
            export_details::exportLog().user(kova::format(
                "%s;ExportVideoTag;Operator;Live;Refused=%zu exports waiting,Account=%s,Title=%s,Path=%s",
                kova::auditField(context_.operatorName).c_str(), waiting, kova::auditField(account).c_str(),
                kova::auditField(title).c_str(), kova::auditField(path).c_str()));
            return {Outcome::TooManyWaiting};
        }
        pendingExports_.push_back(request);
        return {Outcome::Taken};
    }
    nameSuffix_ = safeNameSuffix(title);
    title_ = title;
    running_ = true;
    TfoVideoExportDlg& dialog = steps_.dialog();
    dialog.reset();
    // Unattended: the run's outcome reaches context_.infoCallback only, never a message box.
    interactive_ = false;
    context_.planner.checkExportPath(path);
    format_ = ExportFormat::Native;
    dialog.destination().setExportPath(path);
    dialog.range().setStartTime(start);
    dialog.range().setEndTime(end);
    dialog.range().setTrackbarRangeAvailable(false);
    dialog.format().setIncludePlayer(true);
    kcc::TDeviceSettingsList* devices =
        context_.storageExport != nullptr ? context_.storageExport->getDeviceList() : nullptr;
    if (devices == nullptr || devices->count() == 0) {
        // Nothing to export: the run ends at once and frees the exports waiting behind it.
        running_ = false;
        interactive_ = true;
        export_details::exportLog().user(
            kova::format("%s;ExportVideoTagFailed;Operator;Live;Title=%s, Reason=no devices to export",
                         kova::auditField(context_.operatorName).c_str(), kova::auditField(title).c_str()));
        if (context_.infoCallback) {
            context_.infoCallback("Info: Export failed");
        }
        startQueuedExport();
        return {Outcome::Taken};
    }
    dialog.devices().setDisplayDevices(devices);
    dialog.devices().addDevices(serverId, deviceId);
    currentStep_ = runStep;
    post(Code::StepStarted, runStep, 0);
    return {Outcome::Taken};
}

void ExportRun::startQueuedExport()
{
    if (pendingExports_.empty()) {
        return;
    }
    // Taken off the list before it starts: a request that ends at once starts the next one itself.
    const PendingExport next = pendingExports_.front();
    pendingExports_.erase(pendingExports_.begin());
    exportVideoTag(kova::TDateTime(next.start), kova::TDateTime(next.end), next.serverId, next.deviceId, next.path,
                   next.title, next.account);
}

void ExportRun::serverDropped(uint64_t serverId)
{
    if (format_ == ExportFormat::Clip) {
        if (context_.clipServerDropped) {
            context_.clipServerDropped(serverId);
        }
        return;
    }
    if (!running_ || context_.storageExport == nullptr || !context_.storageExport->isServerExporting(serverId)) {
        return;
    }
    failureText_ = queueTr("Server connection lost").toUtf8().toStdString();
    currentStep_ = runStep;
    post(Code::StepFailed, runStep, 100);
}

void ExportRun::setClipExportRunning(bool running)
{
    if (running) {
        format_ = ExportFormat::Clip;
        running_ = true;
        return;
    }
    if (!running_ || format_ == ExportFormat::Native) {
        return;
    }
    running_ = false;
    startQueuedExport();
}

// ---- The end of a clip export

void ExportRun::finishClipExport(ClipFinish finish, std::function<void()> done)
{
    if (clipFinish_) {
        // One end per run: a second request while the first still runs is a caller's fault.
        clipEndLog().errorf("%s: the clip export is finishing already", "finishClipExport");
        return;
    }
    clipFinish_ = std::make_unique<ClipFinishRun>();
    clipFinish_->finish = std::move(finish);
    clipFinish_->done = std::move(done);
    if (clipFinish_->finish.folder.empty()) {
        // No clip was built: there is nothing to report on or to pack.
        endClipFinish();
        return;
    }
    if (clipFinish_->finish.addComments && !clipFinish_->finish.reports.empty()) {
        clipFinish_->reported = true;
        nextClipReport();
        return;
    }
    clipReportsWritten();
}

// One device's report: its picture asked for here on the UI thread (the export viewer, the playback move),
// the page written on the worker, which comes back here for the next device.
void ExportRun::nextClipReport()
{
    ClipFinishRun& run = *clipFinish_;
    const std::vector<ClipReport>& reports = run.finish.reports;
    if (run.next >= reports.size()) {
        clipReportsWritten();
        return;
    }
    const ClipReport report = reports[run.next];
    const int32_t done = static_cast<int32_t>(run.next + 1);
    const int32_t share = static_cast<int32_t>(100 / reports.size());
    context_.reports.cancelReport();
    if (report.path.empty()) {
        // No clip of the device: its report has no name.
        clipEndLog().errorf("%s: no clip of device %d on server %llu to name its report after", "writeReports",
                            report.deviceId, static_cast<unsigned long long>(report.serverId));
        run.awaitingReport = true;
        currentStep_ = reportStep;
        post(Code::StepProgress, reportStep, done * share);
        return;
    }
    run.awaitingReport = true;
    ExportReportWriter::Page page{report.path, ExportReportWriter::commentLines(run.finish.comments),
                                  run.finish.reference, context_.operatorName};
    context_.reports.writeReport(
        std::move(page), report.serverId, report.deviceId, kova::TDateTime(run.finish.startUtc),
        run.finish.liftPrivacyMask, [this, path = report.path, done, share](bool written, int) {
            if (!written) {
                clipEndLog().errorf("%s: the report %s could not be written", "writeReport", path.c_str());
            }
            // Its progress message brings the next device back to the UI thread.
            currentStep_ = reportStep;
            post(Code::StepProgress, reportStep, done * share);
        });
}

void ExportRun::clipReportDone()
{
    if (!clipFinish_ || !clipFinish_->awaitingReport) {
        return;
    }
    clipFinish_->awaitingReport = false;
    ++clipFinish_->next;
    nextClipReport();
}

void ExportRun::clipReportsWritten()
{
    ClipFinishRun& run = *clipFinish_;
    if (run.reported) {
        context_.reports.forgetReport();
        context_.reports.releaseViewers();
    }
    if (!run.finish.compress) {
        endClipFinish();
        return;
    }
    // Each clip and report into an archive of its own beside it; the archiver's end comes back as step 9's
    // message (onExportMessage).
    kcc::ExportCompressTask& task = *compressTask_;
    task.folder = run.finish.folder;
    task.archiverPath = archiverPath_;
    task.password = run.finish.password;
    task.mode = 1;
    task.failed = false;
    task.pending = true;
    compressFailure_ = 0;
    compressThread_->addTask(compressTask_.get());
}

void ExportRun::clipCompressionEnded(bool failed)
{
    if (failed) {
        const int kind = compressFailure_.load();
        failureText_ =
            kind == kcc::ExportCompressTask::failedArchiverMissing
                ? kova::format("Compress program does not exist at: %s", archiverPath_.c_str())
            : kind == kcc::ExportCompressTask::failedArchiverNotStarted
                ? kova::format(
                      "Failed to start child process '%s r -tzip %s %s'", archiverPath_.c_str(),
                      (clipFinish_->finish.folder.substr(0, clipFinish_->finish.folder.size() - 1) + ".zip").c_str(),
                      clipFinish_->finish.folder.c_str())
                : kova::format("Compressing failed, the clips were kept: %s", clipFinish_->finish.folder.c_str());
        if (context_.infoCallback) {
            context_.infoCallback("Info: Export failed");
        }
        if (interactive_ && context_.showFailure) {
            context_.showFailure(QString("%1:\n\n%2: %3")
                                     .arg(QCoreApplication::translate("Export", "Export failed"),
                                          QCoreApplication::translate("Export", "Error Code"),
                                          QString::fromStdString(failureText_)));
        }
    } else if (context_.infoCallback) {
        context_.infoCallback("Info: Export finished succesfully");
    }
    endClipFinish();
}

void ExportRun::endClipFinish()
{
    // Taken off first: done may start the next run.
    std::unique_ptr<ClipFinishRun> run = std::move(clipFinish_);
    if (run && run->done) {
        vms_common::logger::guardedCall("finishClipExport", [&] { run->done(); });
    }
}
