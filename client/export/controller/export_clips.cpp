// The end of a clip export: the PDF reports of its devices and the archives of its folder, before the
// clip export reports its failures and removes its clips.
#include "client/export/controller/export_controller.h"

#include "client/export/pdf/pdf_export.h"
#include "common/base/text/text_conversions.h"
#include "common/recorded_video/export/export_compress_task.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/threads/process_task_thread.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kcc = vms_common::kova_core_client;

namespace {

vms_common::logger::Logger& clipEndLog()
{
    return vms_common::logger::Logger::instance();
}

// The report's comment lines: the dialog's text split at its line breaks (none for an empty text).
std::vector<std::string> clipReportCommentLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n', begin);
        lines.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) {
            break;
        }
        begin = end + 1;
    }
    return lines;
}

}  // namespace

void CtrlExport::finishClipExport(ClipFinish finish, std::function<void()> done)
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
void CtrlExport::nextClipReport()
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
    cancelReport();
    if (report.path.empty()) {
        // No clip of the device: its report has no name.
        clipEndLog().errorf("%s: no clip of device %d on server %llu to name its report after", "writeReports",
                            report.deviceId, static_cast<unsigned long long>(report.serverId));
        run.awaitingReport = true;
        currentStep_ = reportStep;
        post(Code::StepProgress, reportStep, done * share);
        return;
    }
    requestPictures(reportPdf_.get(), report.serverId, report.deviceId, kova::TDateTime(run.finish.startUtc), 0, 0,
                    run.finish.liftPrivacyMask);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    reportCancelled_ = cancelled;
    run.awaitingReport = true;
    struct Page {
        std::string path;
        std::vector<std::string> comments;
        std::string reference;
        std::string operatorName;
    };
    auto page = std::make_shared<Page>(
        Page{report.path, clipReportCommentLines(run.finish.comments), run.finish.reference, operatorName_});
    TPdfExport* pdf = reportPdf_.get();
    const std::chrono::milliseconds wait = reportPictureWait;
    boost::asio::post(worker().ioContext(), [this, pdf, page, cancelled, wait, done, share] {
        vms_common::logger::guardedCall("writeReport", [&] {
            pdf->fileName = QString::fromUtf8(page->path.c_str());
            bool written = pdf->begin();
            if (written) {
                pdf->operatorName = page->operatorName;
                pdf->comments = page->comments;
                pdf->reference = page->reference;
                pdf->includePrePostImages = false;
                std::unique_lock<std::mutex> lock(pdfMutex_);
                pdfCondition_.wait_for(lock, wait, [&] { return cancelled->load() || pdf->hasSelectedImage(); });
                lock.unlock();
                forgetPictureRequest(pdf);
                written = !cancelled->load() && pdf->writePage();
            }
            if (cancelled->load()) {
                return;
            }
            if (!written) {
                clipEndLog().errorf("%s: the report %s could not be written", "writeReport", page->path.c_str());
            }
            // Its progress message brings the next device back to the UI thread (onExportMessage).
            currentStep_ = reportStep;
            post(Code::StepProgress, reportStep, done * share);
        });
    });
}

void CtrlExport::clipReportDone()
{
    if (!clipFinish_ || !clipFinish_->awaitingReport) {
        return;
    }
    clipFinish_->awaitingReport = false;
    ++clipFinish_->next;
    nextClipReport();
}

void CtrlExport::clipReportsWritten()
{
    ClipFinishRun& run = *clipFinish_;
    if (run.reported) {
        reportCancelled_.reset();
        if (storageExport_ != nullptr) {
            storageExport_->removeExportDevices(imageExportDisplayType);
        }
        if (synchronizer_) {
            synchronizer_->ClearDeviceSynchronizers();
        }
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

void CtrlExport::clipCompressionEnded(bool failed)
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
        if (infoCallback) {
            infoCallback("Info: Export failed");
        }
        if (interactive_ && showInformation) {
            showInformation(QString("%1:\n\n%2: %3")
                                .arg(QCoreApplication::translate("Export", "Info: Export failed"),
                                     QCoreApplication::translate("Export", "Error Code"),
                                     QString::fromStdString(failureText_)));
        }
    } else if (infoCallback) {
        infoCallback("Info: Export finished succesfully");
    }
    endClipFinish();
}

void CtrlExport::endClipFinish()
{
    // Taken off first: done may start the next run.
    std::unique_ptr<ClipFinishRun> run = std::move(clipFinish_);
    if (run && run->done) {
        vms_common::logger::guardedCall("finishClipExport", [&] { run->done(); });
    }
}
