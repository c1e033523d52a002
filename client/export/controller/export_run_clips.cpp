// The end of a clip export: the PDF reports of its devices and the archives of its folder, before the
// clip export reports its failures and removes its clips.
#include "client/export/controller/export_run.h"

#include "client/export/controller/export_report_writer.h"
#include "common/base/text/text_conversions.h"
#include "common/recorded_video/export/export_compress_task.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/threads/process_task_thread.h"

#include <QCoreApplication>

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

}  // namespace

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
        if (interactive_ && context_.showInformation) {
            context_.showInformation(QString("%1:\n\n%2: %3")
                                         .arg(QCoreApplication::translate("Export", "Info: Export failed"),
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
