// CtrlExport: the export controller of the live mode. It opens the video export dialog with a proposed
// range, answers it with sizes, ranges, the destination's medium and free space while it is open, and runs
// an accepted native export as a chain of numbered steps, each started when the previous one's progress
// message comes back to the UI thread:
//
//   step 2  the export folder with the player folder's launcher at its top (an installation without one
//           fails the run), each device's settings, mask settings and store, the on-screen messages
//   step 3  the player bundle (the program, the archiver, the Qt plug-ins, the player folder)
//   step 5  the recordings, written by the media engine's store task
//   step 10 the comments' report (only with "Add comments"): a one-page PDF with the first device's picture
//           at the export's start
//   step 9  the zip archive (only with a compressed folder)
//
// Progress messages are postMessage(code, step, value) with the codes 17 to 22 (started, range, stopped,
// progress, done, failed); the application routes them back to onExportMessage, which first shows them in
// the status dialog. A run ends finished (the folder stays), failed or stopped (the folder this run made
// goes, unless only its compression failed) and is then idle again. A failed end tells the operator what
// failed in their words ("The disk is full: <destination>") and the system's code where there is one.
//
//   CtrlExport exports(&storageExport);
//   exports.setExportSynchronizer(engine.exportSynchronizer());
//   exports.setExportStoreTask(engine.exportStoreTask());
//   exports.setLayoutController(&layouts);        // its on-screen-message styles, the dialog-open flag
//   exports.setBundleFolders(dirs.rootDirectory, dirs.playerDirectory);
//   exports.init();
//   exports.exportVideo(&data, serverId, deviceId, false, "");
//
// The still pictures of a panel (the image export to PDF or JPEG, a bookmark's picture, the report of step
// 10) come from display-type-14 viewers through the synchroniser's single pictures: each picture is
// rendered as the panel shows it (dewarped, its analytics overlay drawn, blurred where privacy masks apply
// unless they are lifted), encoded as JPEG and offered to a report writer, which keeps the one nearest
// the requested time as the selected picture; code 23 tells the UI thread of a new one.
//
// Bookmarks and video tags are not kept here: they leave as "StoreBookmark" and "TagVideoRange" macro
// actions through the callbacks the client macro action handler installs. The macros' unattended exports
// (exportVideoTag) wait behind a running one and start in their order as each run ends.
//
// UI thread only, except where a member says otherwise: the blocking steps run on the controller's worker
// "AsioExecutor" and its "ExportCompressThread" and report only by posted messages; the pictures arrive
// on engine threads.
#pragma once

#include "client/export/status/export_status_dialog.h"
#include "common/server_link/server/server_connection_status.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class OSMModel;
class ProcessTaskThread;
class QRect;
class TPdfExport;
class TPdfExportImage;
class TfoAddVideotagDlg;
class TfoBookmarkDlg;
class TfoImageExportDlg;
class TfoVideoExportDlg;
struct ExportVideoData;

namespace kova {
class TDateTime;
}
namespace ryx::mvc {
template <typename T>
class Model;
}
namespace vms_common::core {
class AsioWorker;
}
namespace vms_common::graphics {
class JpegEncoder;
class RyxBitmap;
}  // namespace vms_common::graphics
namespace vms_common::kova_core {
class TAction;
class TPersonList;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class DewarperCache;
class ExportCompressTask;
class ExportStoreTask;
class IStorageExport;
class OperatorRights;
class TDeviceSettingsList;
class TDeviceViewer;
class TExportSynchronizer;
class TProcessItemViewer;
}  // namespace vms_common::kova_core_client
namespace vms_common::kova_storage {
class DeviceDataStorage;
}

// Copies the rectangle (its corners inclusive, clipped to the picture) of a 24-bit picture into target,
// which takes its size and format; false, target untouched, when nothing of it lies on the picture.
bool cropBitmap(const vms_common::graphics::RyxBitmap& source, const QRect& rectangle,
                vms_common::graphics::RyxBitmap& target);

// What the export needs of the layout controller.
class IExportLayoutCtrl {
public:
    virtual ~IExportLayoutCtrl() = default;
    // The on-screen-message styles the dialog offers.
    virtual const ryx::mvc::Model<OSMModel>& onScreenMessageStyles() const = 0;
    // The description of the style with that id as the export's "osm.xml" holds it; empty when none.
    virtual std::string onScreenMessageText(const std::string& osmId) const = 0;
    // Set while an export dialog is shown.
    virtual void setExportDialogOpen(bool open) = 0;
    // The selected panel's view of its fisheye picture; false (the last view stays) when the selected
    // panel shows none.
    virtual bool selectedPanelView(float& pan, float& tilt, float& zoom) const
    {
        (void)pan;
        (void)tilt;
        (void)zoom;
        return false;
    }
};

class CtrlExport : public QObject, public vms_common::kova_core_client::IExportConnectionWatcher {
    Q_OBJECT
public:
    // Display types of the viewers that feed an export.
    static constexpr int32_t videoExportDisplayType = 13;
    static constexpr int32_t imageExportDisplayType = 14;
    // Steps; 1 is the run as a whole.
    enum Step : int32_t { runStep = 1, setupStep = 2, playerStep = 3, dataStep = 5, compressStep = 9, reportStep = 10 };
    using Code = TfoExportStatus::MessageCode;
    // Five minutes in days: half the proposed range.
    static constexpr double proposalHalfRange = 0.003472222222222222;
    // Beside the program: the libraries and Qt plug-ins of the player bundle, one "<source>\t<target>" a line,
    // written by the build (scripts/player-manifest.py).
    static constexpr const char* playerManifestName = "player-bundle.txt";
    // Each store's blocks.
    static constexpr uint64_t storeBlockBytes = 104857600;
    // The player launcher in the player folder, which every native export puts at its top.
    static constexpr const char* launcherName = "VexorPlayerShortcut";

    // Not owned; outlives the controller.
    explicit CtrlExport(vms_common::kova_core_client::IStorageExport* storageExport);
    ~CtrlExport() override;

    // ---- Set-up (before init)
    void setExportSynchronizer(std::shared_ptr<vms_common::kova_core_client::TExportSynchronizer> synchronizer);
    void setExportStoreTask(std::shared_ptr<vms_common::kova_core_client::ExportStoreTask> storeTask);
    // Not owned; may stay null (no styles, no "osm.xml").
    void setLayoutController(IExportLayoutCtrl* layouts);
    // The installation's folder (the program, the archiver, the Qt plug-ins) and its player folder, whose
    // launcher each native export gets; both end with "/".
    void setBundleFolders(const std::string& rootFolder, const std::string& playerFolder);
    // The logged-in user's scheme, whose export folder the dialog proposes.
    void setUserSchemeId(const std::string& id);
    // Where the destination check reads the mount table (a file) and the block devices' marks; by default
    // (an empty path) this process's own.
    void setVolumeSources(const std::string& mountInfoPath, const std::string& sysfsRoot);
    // The archiver; by default the one beside the program, else on the PATH.
    void setArchiverPath(const std::string& path);
    // Builds the bundle's file list and wires the dialogs and the compression.
    void init();
    // The logged-in operator: rights "ExportPathSelection" and "LiftPrivacyMask", the name in audit lines.
    void setUserSettings(const vms_common::kova_core_client::OperatorRights& rights, const std::string& operatorName);

    // ---- What the live mode calls
    // Opens the video export dialog for the record's range (nothing while a run is active).
    void exportVideo(ExportVideoData* data, uint64_t serverId, int32_t deviceId, bool allDevices,
                     const std::string& name);
    // Asks whether to abort a running export; whether one still runs afterwards.
    bool isExportRunning();
    // True when the server (or device) takes part in the running export and the operator keeps it.
    bool checkServerInExport(uint64_t serverId);
    bool checkDeviceInExport(uint64_t serverId, int32_t deviceId);
    // Message 14: a server reported the size of the requested range.
    void addExportDataSize(uint64_t serverId);
    // Message 15: the player's store reported the size.
    void setExportDataSize(uint64_t bytes);
    // Message 16: a server (0 in the player) reported the recorded range.
    void addExportRange(uint64_t serverId);
    // Messages 17 to 22.
    void onExportMessage(int32_t stepId, int32_t code, int32_t value);
    // Every 200 ms while a run is active: the progress of the data step and of the compression.
    void updateProgress();
    void clearDialogCallbacks();
    // Runs the status dialog modally ("Run in background" closes it, the run goes on).
    void showStatusDialog();
    // The destination the dialog reports: its medium and free space, shown in the dialog.
    void checkExportPath(const std::string& path);
    // Whether the destination has room for that many bytes; when not, the operator may choose another
    // folder (asked again until there is room or the operator declines). Used by the clip export.
    bool checkFreeSpace(uint64_t bytesNeeded);
    const std::string& destination() const { return destination_; }

    // ---- Hooks; each may be empty
    // The run's outcome texts ("Info: Export started", ...).
    std::function<void(const std::string&)> infoCallback;
    // A question with Yes and No; true for Yes. By default a frameless warning box.
    std::function<bool(const QString& text)> askQuestion;
    // An information or warning box with OK. By default frameless message boxes.
    std::function<void(const QString& text)> showInformation;
    std::function<void(const QString& text)> showWarningText;
    // A folder for the free-space question, starting in the given one; "" when cancelled. By default a
    // directory-only folder dialog.
    std::function<std::string(const std::string& start)> chooseFolder;
    // The modal run of the video export dialog; true when accepted. By default its execute().
    std::function<bool()> runVideoExportDialog;
    // The clip format's run, which the clip export provides; without it a clip request is logged only.
    std::function<void()> startClipExport;
    // The clip export's reaction to a server that dropped (its clips fail); may be empty.
    std::function<void(uint64_t serverId)> clipServerDropped;
    // The modal run of the image export dialog; true when accepted. By default its execDialog().
    std::function<bool()> runImageExportDialog;
    // Moves the first playback to the moment of a still picture (the live mode binds its playback
    // controller); may be empty.
    std::function<void(const kova::TDateTime& utc)> movePlayback;
    // How long the report of step 10 waits for its picture before it is written without one.
    std::chrono::milliseconds reportPictureWait{10000};

    // ---- Still pictures
    // The viewer of the selected panel (ignored while a run is active).
    void setSelectedViewer(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer);
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> lockSelectedViewer() const;
    // The image export of the selected panel: the dialog with the panel's picture, then the PDF or JPEG
    // file ("No device or panel selected" when the panel shows no picture).
    void exportImage();
    // Asks for the selected panel's pictures at its last picture time: that one, one after, two before.
    void requestSnapshot();
    // The synchroniser's single pictures, on the engine thread that delivers them.
    void onExportImage(vms_common::kova_core_client::TProcessItemViewer* source);
    // Code 23: the selected picture into the open image export dialog and bookmark dialog.
    void updateImageExportDialog();
    void updateBookmarkDialog();
    // The moment of the last picture request (UTC).
    kova::TDateTime imageTime() const;
    // The persons both export dialogs offer (null: none), given to a dialog made later when it is made.
    void setPersonList(std::function<vms_common::kova_core::TPersonList*()> persons);
    // The dialogs, each made and set up at its first call.
    TfoImageExportDlg& imageExportDialog();
    TfoBookmarkDlg& bookmarkDialog();
    // The image export's and the bookmark's pictures; the report of step 10 has a writer of its own.
    TPdfExport& pdfExport() { return *pdfExport_; }
    TPdfExport& reportPdf() { return *reportPdf_; }
    // The fisheye dewarpers of the pictures (read only while no picture arrives).
    const vms_common::kova_core_client::DewarperCache& dewarpCache() const { return *dewarpCache_; }
    // "<camera>_<yyyymmdd_hhnnss>.pdf" of a picture taken at that local time, without the characters
    // / \ ? : * < > " | of the camera's name.
    static std::string imageFileName(const std::string& cameraName, const kova::TDateTime& local);

    // ---- Bookmarks, video tags and the macros' exports
    // A waiting "exportvideotag" request; equal when all six fields are.
    struct PendingExport {
        double start = 0;  // UTC
        double end = 0;
        uint64_t serverId = 0;
        int32_t deviceId = 0;
        std::string path;
        std::string title;
        bool operator==(const PendingExport& other) const;
    };
    // The stored text's bound before its "..." (bytes).
    static constexpr size_t bookmarkValueLimit = 252;
    // What the client macro action handler installs when it starts: each runs the handed action as a
    // client-sent macro action, to the server its "serverid" names (every server for 0). Called on the UI
    // thread; an empty one drops the action.
    std::function<void(vms_common::kova_core::TAction& action)> bookmarkCallback;
    std::function<void(vms_common::kova_core::TAction& action)> videoTagCallback;
    // The modal runs of the bookmark dialog (true for Save) and of the add-video-tag dialog (1 for Save). By
    // default their own execute() and exec().
    std::function<bool()> runBookmarkDialog;
    std::function<int()> runVideoTagDialog;

    // A bookmark of the selected panel's picture, confirmed in the bookmark dialog.
    void addBookmark();
    // Builds the "StoreBookmark" action of that moment (UTC) and hands it to bookmarkCallback.
    void storeBookmark(const vms_common::kova_core_client::TDeviceViewer& viewer, const std::string& name,
                       const std::string& comment, const kova::TDateTime& utc);
    // A video tag of the selected panel's camera over the request's trackbar markers, confirmed in the
    // add-video-tag dialog; with its bookmarks first when the operator asks for them.
    void createVideoTag(ExportVideoData* request);
    // Builds the "TagVideoRange" action (start and end as "yyyy-mm-dd hh:nn:ss" UTC) for videoTagCallback.
    void tagVideoRange(const vms_common::kova_core_client::TDeviceViewer& viewer, const std::string& start,
                       const std::string& end, const std::string& title, const std::string& comment);
    // The "exportvideotag" macro: a native export of the range into the path without any dialog, queued
    // behind a running one (an equal waiting request is dropped). False, logged, when the path is refused:
    // it must be absolute and its top folder (where volumes are mounted) must exist.
    bool exportVideoTag(const kova::TDateTime& start, const kova::TDateTime& end, uint64_t serverId, int32_t deviceId,
                        const std::string& path, const std::string& title);
    // A recording server dropped: a native run that exports its devices fails with "Server connection
    // lost"; with the clip format chosen, clipServerDropped hears the server's id (its clips fail). UI thread.
    void serverConnectionChanged(vms_common::kova_core_client::TKovaServer* server, bool connected) override;
    // The clip export's run begins or ends: while it runs, other exports are refused ("Export Clips in
    // progress") and macro exports wait; its end starts the first of them.
    void setClipExportRunning(bool running);
    // The first waiting request, started; every end of a run calls it.
    void startQueuedExport();

    // ---- The end of a clip export
    // One report of a clip export: the device's picture at the clips' start, written into that file.
    struct ClipReport {
        uint64_t serverId = 0;
        int32_t deviceId = 0;
        std::string path;
    };
    // What the end of a clip export does, as the accepted dialog asked when the clips were requested.
    struct ClipFinish {
        // The clip folder (ending with "/"); empty when no clip was built, and then nothing is written.
        std::string folder;
        double startUtc = 0;
        bool liftPrivacyMask = false;
        bool addComments = false;
        std::string comments;
        std::string reference;
        bool compress = false;
        std::string password;
        // In the order of the dialog's devices; written only with addComments.
        std::vector<ClipReport> reports;
    };
    // Once every clip of a run is complete: with comments, one PDF report per device, each written on the
    // worker after its picture came (or reportPictureWait passed), with step 10's progress n * (100 / count);
    // then, with a compressed folder, every file of the folder packed into an archive of its own, waiting
    // for the archiver's end (a failure is told in the failed box, the clips stay); then done runs on the UI
    // thread. Nothing of it runs once the controller is gone. UI thread.
    void finishClipExport(ClipFinish finish, std::function<void()> done);
    // A clip export's end is writing its reports or packing its folder.
    bool clipExportFinishing() const { return clipFinish_ != nullptr; }
    const std::vector<PendingExport>& pendingExports() const { return pendingExports_; }
    TfoAddVideotagDlg& videoTagDialog();
    // "%s: %s" of name and comment; above 252 bytes cut there (never inside a character) and "..." added.
    static std::string bookmarkValue(const std::string& name, const std::string& comment);
    // "Camera", "IO" or "None" of a brand id, as the server files a device's marks.
    static const char* deviceTypeText(int brandId);

    // ---- State, for the live mode and tests
    bool running() const { return running_; }
    // The active (or last) run writes a native store; false for a clip export.
    bool nativeFormat() const { return nativeFormat_; }
    int32_t currentStep() const { return currentStep_.load(); }
    uint64_t expectedDataSize() const { return expectedDataSize_; }
    uint64_t diskFreeBytes() const { return diskFreeBytes_; }
    uint64_t diskTotalBytes() const { return diskTotalBytes_; }
    const std::string& mediumType() const { return mediumType_; }
    const std::string& exportFolder() const { return exportFolder_; }
    // The run's folder stamp ("yyyymmdd_hhnnss" of its start, local time).
    const std::string& timeStamp() const { return timeStamp_; }
    // What made the run fail, in the operator's words; the system's code of it ("28 (No space left on
    // device)"), empty when there is none.
    const std::string& failureText() const { return failureText_; }
    const std::string& failureCode() const { return failureCode_; }
    // The failed end's box: "Info: Export failed:", the reason and, where there is one, "Error Code: ...".
    QString failedBoxText() const { return failedBoxText(failureText_, failureCode_); }
    static QString failedBoxText(const std::string& reason, const std::string& code);
    // A failed write below the folder in the operator's words ("The disk is full: <folder>").
    static std::string writeFailureText(int error, const std::string& folder);
    // The system's error number with its text: "28 (No space left on device)"; empty for 0.
    static std::string errorCodeText(int error);
    kova::TDateTime proposedStart() const;
    kova::TDateTime proposedEnd() const;
    const std::vector<std::string>& copySources() const { return copySources_; }
    const std::vector<std::string>& copyTargets() const { return copyTargets_; }
    TfoVideoExportDlg& videoExportDialog();
    // Whether the video export dialog was made.
    bool hasVideoExportDialog() const { return videoExportDialog_ != nullptr; }
    TfoExportStatus& statusDialog() { return statusDialog_; }
    // Waits until the worker's queued jobs have run.
    void syncWorker();

    // The export folder's name for a time stamp and suffix below the destination: "VexorExport_T" (or
    // "VexorClip_T"), "_" and the suffix kept to a safe set of characters, then " (1)", " (2)" ... until
    // neither the folder nor its ".zip" exists. The suffix is cut in whole characters so that the name and
    // its archive's stay within the file system's 255 bytes; shortened (may be null) tells whether it was.
    static std::string exportFolderName(const std::string& destination, const std::string& timeStamp, bool native,
                                        const std::string& suffix, bool* shortened = nullptr);
    // Copies the bundle's files (pairs of a source and a path below the program folder, whose folders
    // exist) one by one with their modes; folders and missing sources are skipped. copied hears the index
    // after each pair. False at the first failed copy (logged, its errno in failure), whose partial file is
    // removed.
    static bool copyBundleFiles(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
                                const std::string& programFolder, const std::function<void(size_t)>& copied,
                                int* failure = nullptr);
    // A suffix from a macro or a server's tag title as part of one file name: no '/', '\\', NUL or control
    // characters, no leading dots.
    static std::string safeNameSuffix(const std::string& suffix);
    // A device's new store in the bundle, as every store of a run is made: blocks of up to storeBlockBytes,
    // the "Blur" records sealed with the site's keys (a bundle carried to another computer masks from its
    // mask file instead; without site keys no "Blur" record is kept at all, never one in the clear).
    static std::unique_ptr<vms_common::kova_storage::DeviceDataStorage> newDeviceStore(int32_t deviceId,
                                                                                       const std::string& folder);

private:
    struct RunFolders;

    void showVideoExportDialog();
    void requestDataSize(const kova::TDateTime& start, const kova::TDateTime& end);
    void setExportDevices(const vms_common::kova_core_client::TDeviceSettingsList& devices);
    void rangeChanged();
    void useTrackbarTimeChanged(bool fillMarkers);
    void getFullRange();
    void sumDataSize();

    void abortRun();
    void abortFromStatusDialog();
    void startExport();
    void setupExportLocation();
    void copyPlayerFiles(bool includePlayer);
    void startCompression();
    void updateExportFileProgress();
    void updateCompressProgress();
    void stopExport();
    void exportFinished();
    void exportFailed();
    void exportStopped();
    void resetCompressTask();
    void removeRunFolder();
    void endRun();
    void post(int32_t code, int32_t step, int64_t value);
    // A step's job on the worker records why it failed before it posts the failure (any thread); the UI
    // thread takes it into failureText_ and failureCode_ when the failure arrives.
    void recordStepFailure(int error, const std::string& what);
    void takeStepFailure();
    void buildPlayerFileList();
    void addFolderFiles(const std::string& sourceFolder, const std::string& targetPrefix);
    bool deviceMasksLifted() const;
    // Still pictures: what the pictures arriving now belong to.
    struct PictureRequest {
        TPdfExport* target = nullptr;  // null: none wanted
        uint64_t serverId = 0;
        int32_t deviceId = 0;
        double time = 0;
        bool liftMasks = false;
    };
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> usableSelectedViewer() const;
    void takeSelectedPanelView();
    // Asks for pictures of a device around the moment for the writer (UI thread).
    void requestPictures(TPdfExport* target, uint64_t serverId, int32_t deviceId, const kova::TDateTime& time,
                         int32_t before, int32_t after, bool liftMasks);
    // The current request ends unless a newer one (of another writer) replaced it.
    void forgetPictureRequest(const TPdfExport* target);
    // Engine thread, under pictureMutex_; imageSource ends at the picture to encode.
    void renderSnapshot(vms_common::kova_core_client::TProcessItemViewer& source, TPdfExportImage& picture,
                        vms_common::graphics::RyxBitmap*& imageSource);
    bool encodeSnapshot(vms_common::kova_core_client::TProcessItemViewer& source, TPdfExportImage& picture,
                        const vms_common::graphics::RyxBitmap& imageSource);
    bool exportImageToPdf();
    bool exportImageToJpeg();
    void startReportStep();
    void cancelReport();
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
    std::string deviceNames() const;
    void audit(const std::string& line);
    // The device's marks that bookmarks and tags carry: "serverid", "deviceid", "kovadevicetype",
    // "devicelocation".
    void setDeviceParameters(vms_common::kova_core::TAction& action,
                             const vms_common::kova_core_client::TDeviceViewer& viewer) const;

    // The folder, copy and removal jobs' thread, made with the first job. UI thread only.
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
    // The macros' exports waiting for the running one, first in, first out.
    std::vector<PendingExport> pendingExports_;
    std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList> exportDevices_;
    std::unique_ptr<vms_common::kova_core_client::OperatorRights> userSettings_;
    std::string operatorName_;
    std::string userSchemeId_;

    bool nativeFormat_ = true;
    double exportStart_ = 0;
    double exportEnd_ = 0;
    double rangeStart_ = 0;
    double rangeEnd_ = 0;
    double markerStart_ = 0;
    double markerEnd_ = 0;
    double position_ = 0;
    uint64_t expectedDataSize_ = 0;
    // The sizes the servers reported for the current range, by server: a repeated answer replaces.
    std::map<uint64_t, uint64_t> serverDataSizes_;
    uint64_t diskTotalBytes_ = 0;
    uint64_t diskFreeBytes_ = 0;
    bool running_ = false;
    bool interactive_ = true;
    std::string destination_;
    std::string exportFolder_;
    std::string timeStamp_;
    std::string mediumType_;
    std::string failureText_;
    std::string failureCode_;
    // The failure the worker's last job recorded. Guarded by failureMutex_.
    std::mutex failureMutex_;
    int stepError_ = 0;
    std::string stepFailureText_;
    std::string nameSuffix_;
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
    // Per run: set by step 2 on the worker once it made the export folder itself (it did not exist before);
    // the end's removal, queued on the worker behind that job, reads it there.
    std::shared_ptr<std::atomic<bool>> folderCreated_;
    // The compression's failure kind, written on "ExportCompressThread" before it posts the failure.
    std::atomic<int> compressFailure_{0};
    // The synchroniser's failure text, read by the progress poll. Guarded by errorMutex_.
    std::mutex errorMutex_;
    std::string synchronizerError_;

    std::string rootFolder_;
    std::string playerFolder_;
    std::string mountInfoPath_;
    std::string sysfsRoot_;
    std::vector<std::string> copySources_;
    std::vector<std::string> copyTargets_;

    std::shared_ptr<vms_common::kova_core_client::ExportCompressTask> compressTask_;
    std::unique_ptr<ProcessTaskThread> compressThread_;

    // ---- Still pictures
    std::weak_ptr<vms_common::kova_core_client::TDeviceViewer> selectedViewer_;
    double imageTime_ = 0;
    std::unique_ptr<TPdfExport> pdfExport_;
    std::unique_ptr<TPdfExport> reportPdf_;
    // One lock for what the engine threads write and the UI thread reads or empties: the current request,
    // the server names, the encoder, the bitmaps, the dewarpers and the panel's view.
    mutable std::mutex pictureMutex_;
    std::unique_ptr<PictureRequest> request_;
    std::map<uint64_t, std::string> serverDescriptions_;
    std::unique_ptr<vms_common::graphics::JpegEncoder> jpegEncoder_;
    std::unique_ptr<vms_common::graphics::RyxBitmap> workBitmap_;
    std::unique_ptr<vms_common::graphics::RyxBitmap> convertedBitmap_;
    std::unique_ptr<vms_common::graphics::RyxBitmap> previewBitmap_;
    std::unique_ptr<vms_common::kova_core_client::DewarperCache> dewarpCache_;
    float viewPan_ = 0.0f;
    float viewTilt_ = 0.0f;
    float viewZoom_ = 0.0f;
    // The report step waits here for its picture; a stop sets the run's flag and wakes it.
    std::mutex pdfMutex_;
    std::condition_variable pdfCondition_;
    std::shared_ptr<std::atomic<bool>> reportCancelled_;
    // The clip export's end while it runs; null otherwise.
    std::unique_ptr<ClipFinishRun> clipFinish_;
};
