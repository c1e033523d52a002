// ExportRun: an accepted export from its start to its end. A native export is a chain of numbered steps,
// each started when the previous one's progress message comes back to the UI thread:
//
//   step 2  the export folder with the player folder's launcher at its top (an installation without one
//           fails the run), each device's settings, mask settings and store, the on-screen messages
//   step 3  the player bundle (the program, the archiver, the Qt plug-ins, the player folder)
//   step 5  the recordings, written by the media engine's store task
//   step 10 the comments' report (only with "Add comments")
//   step 9  the zip archive (only with a compressed folder)
//
// Progress messages are postMessage(code, step, value) with the codes 17 to 22; the application routes
// them back to onExportMessage, which first shows them in the status dialog. A run ends finished (the
// folder stays), failed or stopped (the folder this run made goes, unless only its compression failed) and
// is then idle again; the macros' unattended exports wait behind it and start in their order as each run
// ends. A clip export's run is the clip export's own; its end (reports, archives) is written here.
//
// UI thread, except where a member says otherwise: the blocking steps run on the worker and the
// "ExportCompressThread" and report only by posted messages.
#pragma once

#include "client/export/controller/export_files.h"
#include "client/export/controller/export_part_interfaces.h"
#include "client/export/controller/export_player_bundle.h"
#include "client/export/controller/export_requests.h"
#include "client/export/status/export_status_dialog.h"
#include "client/export/video/export_format.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ExportPlanner;
class ExportReportWriter;
class IExportLayoutCtrl;
class ProcessTaskThread;
class TfoVideoExportDlg;

namespace kova {
class TDateTime;
}
namespace vms_common::core {
class AsioWorker;
}
namespace vms_common::kova_core_client {
class ExportCompressTask;
class ExportStoreTask;
class IStorageExport;
class OperatorRights;
class TDeviceSettingsList;
class TExportSynchronizer;
}  // namespace vms_common::kova_core_client

// The steps of a run; 1 is the run as a whole.
struct ExportSteps {
    enum Step : int32_t { runStep = 1, setupStep = 2, playerStep = 3, dataStep = 5, compressStep = 9, reportStep = 10 };
    using Code = TfoExportStatus::MessageCode;
};

class ExportRun : public ExportSteps, public ExportFiles, public ExportRequests, public IExportProgress {
public:
    // What the controller holds and the run reads or changes.
    struct Context {
        vms_common::kova_core_client::IStorageExport* storageExport;  // Not owned; may be null.
        const std::shared_ptr<vms_common::kova_core_client::TExportSynchronizer>& synchronizer;
        const std::shared_ptr<vms_common::kova_core_client::ExportStoreTask>& storeTask;
        IExportLayoutCtrl* const& layouts;  // May be null.
        TfoExportStatus& statusDialog;
        const vms_common::kova_core_client::OperatorRights& rights;
        const std::string& operatorName;
        // The export's range (UTC days) and destination, proposed while the dialog was open.
        double& exportStart;
        double& exportEnd;
        std::string& destination;
        ExportPlanner& planner;
        ExportReportWriter& reports;
        // The controller's hooks (each may be empty).
        const std::function<void(const std::string&)>& infoCallback;
        const std::function<bool(const QString& text)>& askQuestion;
        const std::function<void(const QString& text)>& showInformation;
        const std::function<void(const QString& text)>& showWarningText;
        const std::function<void(const QString& text)>& showFailure;
        const std::function<void(uint64_t serverId)>& clipServerDropped;
    };
    // The controller's own steps: its video export dialog and its worker, each made at its first use.
    struct Steps {
        std::function<TfoVideoExportDlg&()> dialog;
        std::function<vms_common::core::AsioWorker&()> worker;
    };

    ExportRun(Context context, Steps steps);
    ~ExportRun() override;
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // The player bundle: the installation's folder and its player folder, whose launcher each native export
    // gets, are set on it before init.
    ExportPlayerBundle& bundle() { return bundle_; }
    // The archiver; by default the one beside the program, else on the PATH.
    void setArchiverPath(const std::string& path) { archiverPath_ = path; }
    // Once, after the set-up: builds the bundle's file list and wires the status dialog and the compression.
    void init() override;
    // The synchroniser's start, end and failure of the recordings (they come on engine threads).
    void watchSynchronizer();
    // The archiver stops and its thread ends; nothing of the compression runs afterwards.
    void shutDown();

    // The export's name suffix, kept to a safe set of characters.
    void setNameSuffix(const std::string& suffix);
    void setFormat(ExportFormat format) { format_ = format; }
    // The accepted dialog's native run begins with its first message.
    void postStart();
    void onExportMessage(int32_t stepId, int32_t code, int32_t value) override;
    // Every 200 ms while a run is active: the progress of the data step and of the compression.
    void updateProgress() override;

    // The abort questions: whether a run still goes on afterwards (the server or device questions: whether
    // it takes part in the run and the operator keeps it).
    bool isExportRunning();
    bool checkServerInExport(uint64_t serverId) override;
    bool checkDeviceInExport(uint64_t serverId, int32_t deviceId) override;
    // A recording server dropped: a native run that exports its devices fails with "Server connection
    // lost"; with the clip format chosen, clipServerDropped hears the server's id.
    void serverDropped(uint64_t serverId);

    // The "exportvideotag" macro: a native export of the range into the path without any dialog, queued
    // behind a running one (an equal waiting request is dropped). PathRefused, logged, when the path is
    // refused: it must be absolute and its top folder (where volumes are mounted) must exist.
    // TooManyWaiting, with a line in the audit log, when kMaxPendingExports of the same account (the
    // command-API account that asked; empty for the viewer's own macros) wait already: each run writes the
    // whole range, so requests that keep coming would fill the disk, and one account's requests must not
    // refuse another's. A failed unattended run writes its line in the audit log too.
    static constexpr std::size_t kMaxPendingExports = 4;
    TagRequest exportVideoTag(const kova::TDateTime& start, const kova::TDateTime& end, uint64_t serverId,
                              int32_t deviceId, const std::string& path, const std::string& title,
                              const std::string& account = std::string());
    // The first waiting request, started; every end of a run calls it.
    void startQueuedExport();
    // The clip export's run begins or ends: while it runs other exports are refused and macro exports wait.
    void setClipExportRunning(bool running);
    // Once every clip of a run is complete: with comments, one PDF report per device, each written on the
    // worker after its picture came (or the wait passed), with step 10's progress n * (100 / count); then,
    // with a compressed folder, every file of the folder packed into an archive of its own, waiting for the
    // archiver's end (a failure is told in the failed box, the clips stay); then done runs on the UI thread.
    void finishClipExport(ClipFinish finish, std::function<void()> done);
    bool clipExportFinishing() const { return clipFinish_ != nullptr; }
    const std::vector<PendingExport>& pendingExports() const { return pendingExports_; }

    bool running() const override { return running_; }
    // The current run's format: a native store or clips.
    ExportFormat format() const { return format_; }
    int32_t currentStep() const { return currentStep_.load(); }
    const std::string& exportFolder() const { return exportFolder_; }
    const std::string& timeStamp() const { return timeStamp_; }
    const std::string& failureText() const { return failureText_; }
    const std::string& failureCode() const { return failureCode_; }

    // The failed end's box: "Info: Export failed:", the reason and, where there is one, "Error Code: ...".
    static QString failedBoxText(const std::string& reason, const std::string& code);
    // A failed write below the folder in the operator's words ("The disk is full: <folder>").
    static std::string writeFailureText(int error, const std::string& folder);
    // The system's error number with its text: "28 (No space left on device)"; empty for 0.
    static std::string errorCodeText(int error);

private:
    void abortRun();
    void abortFromStatusDialog();
    bool askAbort(const QString& question);
    void startExport();
    void setupExportLocation();
    void copyPlayerFiles(bool includePlayer);
    void startCompression();
    void startReportStep();
    void compressFailed();
    void updateExportFileProgress();
    void updateCompressProgress();
    void stopExport();
    void exportFinished();
    void exportFailed();
    void exportStopped();
    void resetCompressTask();
    void removeRunFolder();
    void endRun();
    // Posts a progress message to the UI thread (any thread).
    void post(int32_t code, int32_t step, int64_t value);
    // A step's job on the worker records why it failed before it posts the failure (any thread); the UI
    // thread takes it into failureText_ and failureCode_ when the failure arrives.
    void recordStepFailure(int error, const std::string& what);
    void takeStepFailure();
    std::string deviceNames() const;
    // The end of a clip export, step by step on the UI thread; each report is written on the worker.
    struct ClipFinishRun {
        ClipFinish finish;
        std::function<void()> done;
        size_t next = 0;
        bool reported = false;
        // A report is being written; its progress message goes on with the next.
        bool awaitingReport = false;
    };
    void nextClipReport();
    void clipReportDone();
    void clipReportsWritten();
    void clipCompressionEnded(bool failed);
    void endClipFinish();

    Context context_;
    Steps steps_;
    // The macros' exports waiting for the running one, first in, first out.
    std::vector<PendingExport> pendingExports_;
    std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList> exportDevices_;
    ExportFormat format_ = ExportFormat::Native;
    bool running_ = false;
    bool interactive_ = true;
    std::string exportFolder_;
    std::string timeStamp_;
    std::string failureText_;
    std::string failureCode_;
    // The failure the worker's last job recorded. Guarded by failureMutex_.
    std::mutex failureMutex_;
    int stepError_ = 0;
    std::string stepFailureText_;
    std::string nameSuffix_;
    // The title the folder's name was made from, whole, and whether the name holds only its start: the
    // report then keeps it whole.
    std::string title_;
    bool titleCut_ = false;
    std::string archiverPath_;
    std::string password_;
    bool compress_ = false;
    bool addComments_ = false;
    bool includePlayer_ = false;
    bool hasStopError_ = false;
    std::string stopErrorText_;
    bool liftPrivacyMask_ = false;
    // The compression failed and kept its source: the failed end keeps the folder too.
    bool keepFolder_ = false;
    // Written by every thread that posts.
    std::atomic<int32_t> currentStep_{0};
    // Per run: set by step 2 on the worker once it made the export folder itself; the end's removal,
    // queued on the worker behind that job, reads it there.
    std::shared_ptr<std::atomic<bool>> folderCreated_;
    // The compression's failure kind, written on "ExportCompressThread" before it posts the failure.
    std::atomic<int> compressFailure_{0};
    // The synchroniser's failure text, read by the progress poll. Guarded by errorMutex_.
    std::mutex errorMutex_;
    std::string synchronizerError_;
    ExportPlayerBundle bundle_;
    std::shared_ptr<vms_common::kova_core_client::ExportCompressTask> compressTask_;
    std::unique_ptr<ProcessTaskThread> compressThread_;
    // The clip export's end while it runs; null otherwise.
    std::unique_ptr<ClipFinishRun> clipFinish_;
};
