// The export controller (CtrlExport) as the live mode sees it, for LiveModeParts::exportCtrl:
//
//   parts.live.exportCtrl = liveExportCtrlMaker(dirs.rootDirectory, dirs.playerDirectory);
//
// The live mode's operations and the main controller's messages 14 to 22 reach the controller's parts
// through controller(), sizes() and progress(); its on-screen-message styles and the export-dialog flag come
// from the layout controller (LiveExportLayouts).
// The boxes that end a run are posted to the UI thread as a function (object code 112), so that they open
// after the progress message that ended the run has been handled rather than inside it.
//
// The image export and its pictures (code 23 fills the open image export and bookmark dialogs), the
// bookmark and the video tag of the selected panel are the controller's; the bookmarks and tags leave
// through the callbacks the client macro action handler installs on it.
//
// The clip format of the dialog runs the clip export (ClipExportRun) over the event clips' controller of
// the registry; a recording server that drops fails a native run that exports its devices, and its clips.
// The event clips' backend over the program's sessions comes from makeClipConnections:
//
//   parts.clipConnections = makeClipConnections;
//
// UI thread only.
#pragma once

#include "client/app/live_mode_interfaces.h"
#include "client/export/controller/export_controller.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/server_connection_status.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

// What the export asks of the layout controller: its on-screen-message store, its export-dialog flag and
// the selected panel's view.
class LiveExportLayouts : public IExportLayoutCtrl {
public:
    // Not owned; may be null (no styles, the flag is not kept).
    void setLayouts(TCtrlLayout* layouts) { layouts_ = layouts; }
    // The viewer of the selected panel, whose picture context holds the panel's view.
    void setSelectedViewer(std::weak_ptr<vms_common::kova_core_client::TDeviceViewer> viewer)
    {
        selected_ = std::move(viewer);
    }

    const ryx::mvc::Model<OSMModel>& onScreenMessageStyles() const override;
    // The style of that id alone as an "osm" document, the form the layout controller loads; empty when
    // there is no such style.
    std::string onScreenMessageText(const std::string& osmId) const override;
    void setExportDialogOpen(bool open) override;
    // The view the selected panel shows of its picture (for a fisheye camera the dewarper's pan, tilt and
    // zoom, as the panel last drew them); false without a selected viewer shown in a panel.
    bool selectedPanelView(float& pan, float& tilt, float& zoom) const override;

private:
    TCtrlLayout* layouts_ = nullptr;
    std::weak_ptr<vms_common::kova_core_client::TDeviceViewer> selected_;
    ryx::mvc::Model<OSMModel> noStyles_;
};

class ClipExportRun;

namespace vms_common::kova_core_client {
class TKovaServerList;
}

class LiveExportCtrl : public TCtrlExport {
public:
    // The export client is not owned and outlives this; the folders are the installation's and its
    // player's, whose files each native export's bundle gets.
    LiveExportCtrl(vms_common::kova_core_client::IStorageExport* storageExport, const std::string& rootFolder,
                   const std::string& playerFolder);
    ~LiveExportCtrl() override;

    CtrlExport& controller() override { return exports_; }
    ExportPlanner& sizes() override { return exports_.planner(); }
    ExportRun& progress() override { return exports_.run(); }
    // The controller: a recording server that drops fails the run that exports its devices.
    vms_common::kova_core_client::IExportConnectionWatcher* connectionWatcher() override { return &exports_; }

    void setPersonList(PersonListHolder* persons) override;
    void setPlaybacks(std::array<TCtrlPlayback, 2>* playbacks) override;
    void setLayoutController(TCtrlLayout* layouts) override;
    void setSettings(const vms_common::kova_core_client::OperatorRights& settings) override;
    void setOperatorName(const std::string& name) override;
    void setViewerSelection(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer) override;
    bool confirmClipsRunning() override;

    ClipExportRun& clipExport() { return *clips_; }
    LiveExportLayouts& layouts() { return layouts_; }
    // Show a box that ends a run, when its posted function runs: a finished or stopped run's, and a failed
    // run's; by default the controller's own boxes.
    std::function<void(const QString& text)> showEndBox;
    std::function<void(const QString& text)> showFailureBox;

private:
    CtrlExport exports_;
    // Follows the event clips' records; goes before the controller it reports through.
    std::unique_ptr<ClipExportRun> clips_;
    LiveExportLayouts layouts_;
    vms_common::kova_core_client::OperatorRights rights_{"", "", 0};
    std::string operatorName_;
    // Gone with this: a box still queued then opens no more.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// The event clips' backend over the program's sessions: each server's event-clip client, found by its
// id in the list (not owned; it outlives the backend) when the server connects.
std::unique_ptr<vms_common::kova_core_client::IClipConfigConnections>
makeClipConnections(vms_common::kova_core_client::TKovaServerList* servers);

// The maker of the live mode's export controller over the installation's folders.
std::function<std::unique_ptr<TCtrlExport>(vms_common::kova_core_client::IStorageExport* storageExport)>
liveExportCtrlMaker(const std::string& rootFolder, const std::string& playerFolder);
