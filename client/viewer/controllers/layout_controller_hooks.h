// LayoutControllerHooks: what the layout controller holds for its parts: the records its context gave (see
// layout_controller_context.h), its services and settings, the monitors, the layout lists and the camera
// sequences, and the layout editor's forms. The controller is given the context when it is made and a later
// record through a named setter; the owner reads the rest through TCtrlLayout::hooks(). The controller's parts
// read it through references, so a record given later is the one they use.
//
// UI thread only.
#pragma once

#include "client/maps/ini/map_item_device_uid_resolver.h"
#include "client/viewer/controllers/camera_sequences.h"
#include "client/viewer/controllers/layout_controller_context.h"
#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/layouts/layout_model.h"
#include "client/viewer/maps/map_panel_ctrl.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class OSMCtrl;
class TLayout;
class TLayoutRemote;

namespace kova {
class TIniFile;
}  // namespace kova

namespace ryx::osd {
class StyleCtrl;
}

namespace vms_common::network {
class TNetworkAdapterList;
}

// The operator's rights, the media and counter services, the device list and viewers: as the layouts name them.
namespace vms_common::kova_core_client {
class ICounterStatus;
class OperatorRights;
class TDeviceViewer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

// The viewer signals of the client macros, which the client macro action handler installs while it runs
// and empties at its end: a region of a live picture clicked (the layout name, ".", the region), a user
// button pressed (its macro), a map polygon clicked, a panel's camera selected or deselected, a layout shown
// on a monitor (its name). Each may be empty.
struct LayoutViewerSignals {
    std::function<void(const std::string& text)> onRegionClick;
    std::function<void(const std::string& text)> onUserButtonClick;
    std::function<void(const std::string& text)> onMapPolygonClick;
    std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)> onDeviceSelected;
    std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)> onDeviceDeselected;
    std::function<void(const std::string& layoutName)> onLayoutChanged;
};

struct LayoutControllerHooks : LayoutLiveHooks,
                               LayoutMacroHooks,
                               LayoutServices,
                               LayoutClientIdentity,
                               LayoutUserServerSends,
                               LayoutEditorOptions {
    // The context's records are taken; the network adapters and the two ini files are made here.
    explicit LayoutControllerHooks(LayoutControllerContext context = {});
    ~LayoutControllerHooks();
    LayoutControllerHooks(const LayoutControllerHooks&) = delete;
    LayoutControllerHooks& operator=(const LayoutControllerHooks&) = delete;

    // The OSD styles and the on-screen-message styles with their editors: made with the controller and set
    // up by init (a test may put a subclass in their place before). Null: the steps that need them do
    // nothing.
    std::unique_ptr<ryx::osd::StyleCtrl> osdStyleCtrl;
    std::unique_ptr<OSMCtrl> osmCtrl;
    // The map panels' views and the map editor: a MapPanelController made with the controller; init places
    // it in the layout manager's map frame and gives it the owner's requests (another kind a test puts in
    // its place is not started). It goes first when the controller goes.
    std::unique_ptr<MapPanelCtrl> mapPanelCtrl;
    // Gives old device icons of the maps their device uid from the device list: each time a device list is
    // taken and after a new layouts text was read.
    MapItemDeviceUidResolver mapItemDeviceUids;
    // This machine's network adapters; owned; read when the controller is made.
    std::unique_ptr<vms_common::network::TNetworkAdapterList> localAdapters;
    std::weak_ptr<vms_common::kova_core_client::ICounterStatus> sharedService;
    // Given to every new layout and full-screen layout.
    std::string layoutOwnerText;
    // The folder the restore files go below ("<settings folder>restoreLayouts/"); empty: the settings folder
    // of the client's directories.
    std::string settingsFolder;
    // Restored layouts read from it.
    std::shared_ptr<kova::TIniFile> restoreIni;

    bool layoutManagerMode = false;
    // Given as a whole by TCtrlLayout::setViewerSignals.
    LayoutViewerSignals viewerSignals;

    // The logged-in operator's settings and rights; null: no right.
    std::shared_ptr<const vms_common::kova_core_client::OperatorRights> settings;
    // The id of the login's user scheme (its event colours); empty: none.
    std::string userSchemeId;
    // Not owned; null: no server is known.
    vms_common::kova_core_client::TKovaServerList* servers = nullptr;
    // The devices of every server, merged; not owned; null: no device is known.
    vms_common::kova_core_client::TDeviceSettingsList* deviceList = nullptr;

    // Not owned; in monitor order. Given by TCtrlLayout::setLayoutMonitors.
    std::vector<ILayoutMonitorView*> monitors;
    // The operator, first field of every audit line. Given by TCtrlLayout::setUserName.
    std::string userName;
    TLayout* lastLayout = nullptr;  // Not owned.
    bool editMode = false;
    bool applyingCommand = false;
    // 1 blocks keyboard-driven layout selection.
    uint8_t inputBlocked = 0;

    // ---- The layout editor's forms: the context's (see LayoutEditorFormSet), or given by
    // TCtrlLayout::setEditorForms. Held here, in this order, so that they go before the styles and maps above.
    std::unique_ptr<TfoLayoutManager> layoutManager;
    std::function<std::unique_ptr<TfoLayoutManager>()> makeLayoutManager;
    std::unique_ptr<TfoNewLayout> newLayoutDialog;
    std::unique_ptr<TfoAddItem> nameDialog;
    std::unique_ptr<TfoEventHistorySettings> eventHistorySettings;
    // The layouts' records the forms show, with the offered resolutions.
    LayoutModel layoutModel;

    // The layout that mirrors another client's monitor; owned; null when remote control is not offered.
    std::unique_ptr<TLayoutRemote> remoteLayout;

    // The layouts of the layouts ini; owned.
    LayoutList layouts{true};
    // Layouts restored from restore files or received from another client; owned.
    LayoutList receivedLayouts{true};
    // Layouts of other controllers; not owned.
    LayoutList externalLayouts{false};
    std::shared_ptr<kova::TIniFile> layoutsIni;
    CameraSequences sequences;
    bool layoutsLoaded = false;
    // Given by TCtrlLayout::setLayoutsChanged.
    bool layoutsChanged = false;

    // Given by TCtrlLayout::setExportDialogOpen while one of the export's dialogs runs.
    bool exportDialogOpen = false;

    // The forms of the record in place of those held (the held ones go).
    void takeEditorForms(LayoutEditorFormSet forms);
};
