// What the live mode calls of the export, by the part that does it, so that its callers reach the part
// itself and tests put fakes in its place:
//
//   IExportController   CtrlExport: the engine's export objects, the user's scheme, the dialogs it opens
//                       (video export, image export, bookmark, video tag, status) and their pictures
//   IExportSizes        ExportPlanner: the sizes and ranges the servers report for the open video export
//                       dialog (messages 14, 15 and 16)
//   IExportProgress     ExportRun: the accepted export's progress messages (17 to 22), its regular step and
//                       the removal questions
//
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct ExportVideoData;

namespace vms_common::kova_core_client {
class ExportStoreTask;
class TExportSynchronizer;
}  // namespace vms_common::kova_core_client

class IExportController {
public:
    virtual ~IExportController() = default;
    // Before the run's init.
    virtual void setExportSynchronizer(std::shared_ptr<vms_common::kova_core_client::TExportSynchronizer> sync) = 0;
    virtual void setExportStoreTask(std::shared_ptr<vms_common::kova_core_client::ExportStoreTask> task) = 0;
    // The login's user scheme, whose export folder the export dialogs propose.
    virtual void setUserSchemeId(const std::string& id) = 0;
    // Opens the video export dialog for the record's range (nothing while a run is active).
    virtual void exportVideo(ExportVideoData* data, uint64_t serverId, int32_t deviceId, bool allDevices,
                             const std::string& name) = 0;
    virtual void exportImage() = 0;
    virtual void addBookmark() = 0;
    virtual void createVideoTag(ExportVideoData* request) = 0;
    // Code 23: the selected picture into the open image export dialog and bookmark dialog.
    virtual void updateImageExportDialog() = 0;
    virtual void updateBookmarkDialog() = 0;
    // Runs the status dialog modally ("Run in background" closes it, the run goes on).
    virtual void showStatusDialog() = 0;
    // The live mode stops: the dialog's callbacks into the controller are dropped.
    virtual void clearDialogCallbacks() = 0;
};

class IExportSizes {
public:
    virtual ~IExportSizes() = default;
    // Message 14: a server's share of the size; 15: the player's store's size; 16: a server's recorded range.
    virtual void addExportDataSize(uint64_t serverId) = 0;
    virtual void setExportDataSize(uint64_t bytes) = 0;
    virtual void addExportRange(uint64_t serverId) = 0;
};

class IExportProgress {
public:
    virtual ~IExportProgress() = default;
    // Once, after the set-up.
    virtual void init() = 0;
    // Messages 17 to 22; their first value is the step.
    virtual void onExportMessage(int32_t stepId, int32_t code, int32_t value) = 0;
    // The next step of a running export.
    virtual void updateProgress() = 0;
    virtual bool running() const = 0;
    // Before a server or a device is removed: true when it takes part in the running export and the
    // operator chose to keep the export, so the removal must not go ahead.
    virtual bool checkServerInExport(uint64_t serverId) = 0;
    virtual bool checkDeviceInExport(uint64_t serverId, int32_t deviceId) = 0;
};
