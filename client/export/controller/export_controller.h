// CtrlExport: the export controller of the live mode. It sets its three parts up, shows the dialogs and
// opens an export; the callers reach each part through its accessor for the part's own calls:
//
//   planner()   ExportPlanner: the video export dialog while it is open: its proposed range, the sizes and
//               ranges the servers report (messages 14, 15 and 16), the destination's medium and free space
//   run()       ExportRun: an accepted export from start to end: the native steps 2, 3, 5, 10 and 9, their
//               progress messages (17 to 22), the finished, failed or stopped end, the abort questions, the
//               macros' queued exports and the end of a clip export
//   reports()   ExportReportWriter: the still pictures of a panel, rendered as it shows them, the
//               synchroniser's single pictures, and the PDF reports
//
// The live mode reaches the controller, the planner and the run through the interfaces they implement
// (export_part_interfaces.h). It shows the image export, bookmark and video tag dialogs itself; bookmarks
// and video tags leave as "StoreBookmark" and "TagVideoRange" macro actions through the callbacks the client
// macro action handler installs.
//
//   CtrlExport exports(&storageExport);
//   exports.setExportSynchronizer(engine.exportSynchronizer());
//   exports.setExportStoreTask(engine.exportStoreTask());
//   exports.setLayoutController(&layouts);        // its on-screen-message styles, the dialog-open flag
//   exports.run().bundle().setFolders(dirs.rootDirectory, dirs.playerDirectory);
//   exports.run().init();
//   exports.exportVideo(&data, serverId, deviceId, false, "");
//   exports.run().onExportMessage(step, code, value);   // each progress message, back on the UI thread
//
// UI thread only, except where a member says otherwise (see the parts).
#pragma once

#include "client/export/controller/export_layout_ctrl.h"
#include "client/export/controller/export_part_interfaces.h"
#include "client/export/controller/export_planner.h"
#include "client/export/controller/export_report_writer.h"
#include "client/export/controller/export_run.h"
#include "common/server_link/server/server_connection_status.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCustomMessageBox;
class TfoAddVideotagDlg;
class TfoBookmarkDlg;
class TfoImageExportDlg;

namespace vms_common::kova_core {
class TAction;
class TPersonList;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TDeviceViewer;
}

class CtrlExport : public QObject,
                   public vms_common::kova_core_client::IExportConnectionWatcher,
                   public ExportSteps,
                   public ExportFiles,
                   public ExportRequests,
                   public IExportController {
    Q_OBJECT
public:
    static constexpr int32_t videoExportDisplayType = ExportPlanner::videoExportDisplayType;
    static constexpr int32_t imageExportDisplayType = ExportReportWriter::imageExportDisplayType;
    static constexpr double proposalHalfRange = ExportPlanner::proposalHalfRange;
    // The stored text's bound before its "..." (bytes).
    static constexpr size_t bookmarkValueLimit = 252;

    // Not owned; outlives the controller.
    explicit CtrlExport(vms_common::kova_core_client::IStorageExport* storageExport);
    ~CtrlExport() override;

    // ---- The parts
    ExportPlanner& planner() { return planner_; }
    const ExportPlanner& planner() const { return planner_; }
    ExportRun& run() { return run_; }
    const ExportRun& run() const { return run_; }
    ExportReportWriter& reports() { return reports_; }
    const ExportReportWriter& reports() const { return reports_; }

    // ---- Set-up (before the run's init)
    void
    setExportSynchronizer(std::shared_ptr<vms_common::kova_core_client::TExportSynchronizer> synchronizer) override;
    void setExportStoreTask(std::shared_ptr<vms_common::kova_core_client::ExportStoreTask> storeTask) override;
    // Not owned; may stay null (no styles, no "osm.xml").
    void setLayoutController(IExportLayoutCtrl* layouts);
    // The logged-in user's scheme, whose export folder the dialogs propose.
    void setUserSchemeId(const std::string& id) override;
    // The logged-in operator: rights "ExportPathSelection" and "LiftPrivacyMask", the name in audit lines.
    void setUserSettings(const vms_common::kova_core_client::OperatorRights& rights, const std::string& operatorName);

    // ---- The video export (then planner() and run())
    // Opens the video export dialog for the record's range (nothing while a run is active); an accepted
    // native export starts the run, a clip export startClipExport.
    void exportVideo(ExportVideoData* data, uint64_t serverId, int32_t deviceId, bool allDevices,
                     const std::string& name) override;
    void clearDialogCallbacks() override;
    // Runs the status dialog modally ("Run in background" closes it, the run goes on).
    void showStatusDialog() override;
    const std::string& destination() const { return destination_; }

    // ---- Hooks; each may be empty
    // The run's outcome texts ("Info: Export started", ...).
    std::function<void(const std::string&)> infoCallback;
    // A question with Yes and No; true for Yes. By default a frameless warning box.
    std::function<bool(const QString& text)> askQuestion;
    // An information or warning box with OK. By default frameless message boxes.
    std::function<void(const QString& text)> showInformation;
    std::function<void(const QString& text)> showWarningText;
    // A failed export, with OK. By default failureBox's box.
    std::function<void(const QString& text)> showFailure;
    // The box of a failed export: titled "Export failed", with the critical icon (not the information box
    // of a finished one).
    static std::unique_ptr<QCustomMessageBox> failureBox(const QString& text);
    // A folder for the free-space question, starting in the given one; "" when cancelled.
    std::function<std::string(const std::string& start)> chooseFolder;
    // The modal runs of the dialogs; true when accepted (the video tag dialog: 1 for Save).
    std::function<bool()> runVideoExportDialog;
    std::function<bool()> runImageExportDialog;
    std::function<bool()> runBookmarkDialog;
    std::function<int()> runVideoTagDialog;
    // The clip format's run, which the clip export provides; without it a clip request is logged only.
    std::function<void()> startClipExport;
    // The clip export's reaction to a server that dropped (its clips fail).
    std::function<void(uint64_t serverId)> clipServerDropped;
    // Moves the first playback to the moment of a still picture.
    std::function<void(const kova::TDateTime& utc)> movePlayback;
    // How long a report waits for its picture before it is written without one.
    std::chrono::milliseconds reportPictureWait{10000};
    // Installed by the client macro action handler: each runs the handed action as a client-sent macro
    // action; an empty one drops the action.
    std::function<void(vms_common::kova_core::TAction& action)> bookmarkCallback;
    std::function<void(vms_common::kova_core::TAction& action)> videoTagCallback;

    // ---- Still pictures (the rendering and the reports: reports())
    // The viewer of the selected panel (ignored while a run is active).
    void setSelectedViewer(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer);
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> lockSelectedViewer() const;
    // The image export of the selected panel: the dialog with the panel's picture, then the PDF or JPEG
    // file ("No device or panel selected" when the panel shows no picture).
    void exportImage() override;
    // Asks for the selected panel's pictures at its last picture time: that one, one after, two before.
    void requestSnapshot();
    // Code 23: the selected picture into the open image export dialog and bookmark dialog.
    void updateImageExportDialog() override;
    void updateBookmarkDialog() override;
    // The persons both export dialogs offer (null: none), given to a dialog made later when it is made.
    void setPersonList(std::function<vms_common::kova_core::TPersonList*()> persons);
    // The dialogs, each made and set up at its first call.
    TfoImageExportDlg& imageExportDialog();
    TfoBookmarkDlg& bookmarkDialog();
    TfoAddVideotagDlg& videoTagDialog();
    TfoVideoExportDlg& videoExportDialog();
    bool hasVideoExportDialog() const { return videoExportDialog_ != nullptr; }
    // "<camera>_<yyyymmdd_hhnnss>.pdf" of a picture taken at that local time, without the characters
    // / \ ? : * < > " | of the camera's name.
    static std::string imageFileName(const std::string& cameraName, const kova::TDateTime& local);

    // ---- Bookmarks and video tags (the macros' exports: run())
    // A bookmark of the selected panel's picture, confirmed in the bookmark dialog.
    void addBookmark() override;
    // Builds the "StoreBookmark" action of that moment (UTC) and hands it to bookmarkCallback.
    void storeBookmark(const vms_common::kova_core_client::TDeviceViewer& viewer, const std::string& name,
                       const std::string& comment, const kova::TDateTime& utc);
    // A video tag of the selected panel's camera over the request's trackbar markers, confirmed in the
    // add-video-tag dialog; with its bookmarks first when the operator asks for them.
    void createVideoTag(ExportVideoData* request) override;
    // Builds the "TagVideoRange" action (start and end as "yyyy-mm-dd hh:nn:ss" UTC) for videoTagCallback.
    void tagVideoRange(const vms_common::kova_core_client::TDeviceViewer& viewer, const std::string& start,
                       const std::string& end, const std::string& title, const std::string& comment);
    // A recording server that dropped goes to the run (ExportRun::serverDropped); a connection is ignored.
    void serverConnectionChanged(vms_common::kova_core_client::TKovaServer* server, bool connected) override;
    // "%s: %s" of name and comment; above 252 bytes cut there (never inside a character) and "..." added.
    static std::string bookmarkValue(const std::string& name, const std::string& comment);
    // "Camera", "IO" or "None" of a brand id, as the server files a device's marks.
    static const char* deviceTypeText(int brandId);

    // ---- State, for the live mode and tests (the run's and the planner's: run(), planner())
    kova::TDateTime proposedStart() const;
    kova::TDateTime proposedEnd() const;
    TfoExportStatus& statusDialog() { return statusDialog_; }
    // Waits until the worker's queued jobs have run.
    void syncWorker();

private:
    void showVideoExportDialog();
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> usableSelectedViewer() const;
    ExportReportWriter::SaveOutcome exportImageToPdf();
    ExportReportWriter::SaveOutcome exportImageToJpeg();
    // The device's marks that bookmarks and tags carry.
    void setDeviceParameters(vms_common::kova_core::TAction& action,
                             const vms_common::kova_core_client::TDeviceViewer& viewer) const;
    void audit(const std::string& line);
    // The shown dialog sets the layout controller's flag while it runs.
    void setDialogOpen(bool open);
    // The folder, copy, removal and report jobs' thread, made with the first job. UI thread only.
    vms_common::core::AsioWorker& worker();

    std::unique_ptr<vms_common::core::AsioWorker> worker_;
    std::shared_ptr<vms_common::kova_core_client::TExportSynchronizer> synchronizer_;
    std::shared_ptr<vms_common::kova_core_client::ExportStoreTask> storeTask_;
    vms_common::kova_core_client::IStorageExport* storageExport_;  // Not owned.
    IExportLayoutCtrl* layoutCtrl_ = nullptr;  // Not owned.
    TfoExportStatus statusDialog_;
    std::unique_ptr<TfoVideoExportDlg> videoExportDialog_;
    std::unique_ptr<TfoImageExportDlg> imageExportDialog_;
    std::unique_ptr<TfoBookmarkDlg> bookmarkDialog_;
    std::unique_ptr<TfoAddVideotagDlg> videoTagDialog_;
    // setUserSettings was called: a dialog made afterwards takes its rights.
    bool rightsGiven_ = false;
    std::function<vms_common::kova_core::TPersonList*()> personList_;
    std::unique_ptr<vms_common::kova_core_client::OperatorRights> userSettings_;
    std::string operatorName_;
    std::string userSchemeId_;
    // The export's range (UTC days): proposed by the planner, then the run's.
    double exportStart_ = 0;
    double exportEnd_ = 0;
    std::string destination_;
    std::weak_ptr<vms_common::kova_core_client::TDeviceViewer> selectedViewer_;

    // The parts, after what they reference and before it goes.
    ExportPlanner planner_;
    ExportReportWriter reports_;
    ExportRun run_;
};
