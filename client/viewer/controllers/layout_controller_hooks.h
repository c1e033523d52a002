// LayoutControllerHooks: what the owner of the layout controller sets and reads directly: its callbacks,
// services and settings, the monitors, the layout lists and the camera sequences, and the layout editor's
// forms. The controller holds one, which the owner and the tests fill through TCtrlLayout::hooks()
// (layouts.hooks().onLayoutShown = ...); the controller's parts read it through references, so a member
// the owner or a test replaces is the one they use.
//
// UI thread only.
#pragma once

#include "client/maps/ini/map_item_device_uid_resolver.h"
#include "client/viewer/controllers/camera_sequences.h"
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
class TfoLiveControls;
class TfoViewerPanelTarget;
class TfoViewerPanelVideo;
class VexorClientApi;

namespace kova {
class StringList;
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
class IMediaService;
class OperatorRights;
class TDeviceViewer;
class TimelineCacheClient;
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

struct LayoutControllerHooks {
    // The network adapters and the two ini files are made here.
    LayoutControllerHooks();
    ~LayoutControllerHooks();
    LayoutControllerHooks(const LayoutControllerHooks&) = delete;
    LayoutControllerHooks& operator=(const LayoutControllerHooks&) = delete;

    // ---- The owner's callbacks and services (each optional)
    // Copied into every layout when it is wired.
    std::function<QString(const std::string& key)> findButtonMacro;
    std::function<QString(const std::string& key, const QString& current)> editButtonMacro;
    std::function<QString(const std::string& key, const QString& current)> editMapItemMacro;
    std::function<void(const std::string& text)> onLivePanelText;
    std::function<void()> onSaveLayouts;
    std::function<void(uint64_t serverId, int32_t deviceId)> onMapDeviceSignal;
    // The layout status text of the client and the monitors (the video wall's report).
    std::function<std::string(const std::string& clientId, const std::string& clientName,
                              const std::string& clientAddress, const std::vector<ILayoutMonitorView*>& monitors)>
        layoutStatusText;
    // Not owned; null: no command API.
    VexorClientApi* clientApi = nullptr;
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
    // This client's identity in the layout status.
    std::string clientId;
    std::string clientName;
    std::string clientAddress;
    // The folder the restore files go below ("<settings folder>restoreLayouts/"); empty: the settings folder
    // of the client's directories.
    std::string settingsFolder;
    // Restored layouts read from it.
    std::shared_ptr<kova::TIniFile> restoreIni;

    bool layoutManagerMode = false;
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService;
    std::function<void(TfoViewerPanelVideo*)> onLiveVideoPanelAdded;
    std::function<void(TfoViewerPanelVideo*)> onLiveVideoPanelRemoved;
    std::function<void(TfoViewerPanelTarget*)> onTargetPanelAdded;
    std::function<void(TfoViewerPanelTarget*)> onTargetPanelRemoved;
    std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)> onViewerAttached;
    std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)> onViewerReleased;
    std::function<void(TfoLiveControls*)> onLiveControlsAdded;
    std::function<void(TfoLiveControls*)> onLiveControlsRemoved;
    std::function<void(const std::string& macroName)> executeMacro;
    // Given as a whole by TCtrlLayout::setViewerSignals.
    LayoutViewerSignals viewerSignals;
    // The owner's sends to the user server, handed on to the map panels and the layout editor: a map
    // image's name asked for (0x40110111), a layout name to check (0x40110118), a map image stored with its
    // bytes (0x4011010F). Each may be empty.
    std::function<void(const std::string& text)> sendUserServerText1;
    std::function<void(const std::string& text)> sendUserServerText2;
    std::function<void(const std::string& text, const void* data, int size)> sendUserServerData;

    // The logged-in operator's settings and rights; null: no right.
    std::shared_ptr<const vms_common::kova_core_client::OperatorRights> settings;
    // The id of the login's user scheme (its event colours); empty: none.
    std::string userSchemeId;
    // Not owned; null: no server is known.
    vms_common::kova_core_client::TKovaServerList* servers = nullptr;
    // The devices of every server, merged; not owned; null: no device is known.
    vms_common::kova_core_client::TDeviceSettingsList* deviceList = nullptr;
    std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)> onViewerSelected;
    std::function<void(bool changed)> onLayoutsChanged;

    // Not owned; in monitor order. Given by TCtrlLayout::setLayoutMonitors.
    std::vector<ILayoutMonitorView*> monitors;
    // The operator, first field of every audit line.
    std::string userName;
    TLayout* lastLayout = nullptr;  // Not owned.
    bool editMode = false;
    bool applyingCommand = false;
    // 1 blocks keyboard-driven layout selection.
    uint8_t inputBlocked = 0;

    std::function<void(TLayout* layout, ILayoutMonitorView* monitor, bool notify)> onBeforeMonitorLayoutChange;
    std::function<void(ILayoutMonitorView* monitor, bool byCommand)> onMonitorLayoutChanged;
    std::function<void(const std::string& name)> onLayoutShown;
    // A modal warning to the operator (a frameless box with an Ok button).
    std::function<void(const QString& text)> showWarning;

    // ---- The layout editor's forms, set by the owner before init (each may be null: its steps are skipped).
    // The layout manager is the largest form of the client: the owner may leave it null and give the way to
    // make it instead, and layoutManagerForm makes it the first time the editor needs it.
    std::unique_ptr<TfoLayoutManager> layoutManager;
    std::function<std::unique_ptr<TfoLayoutManager>()> makeLayoutManager;
    std::unique_ptr<TfoNewLayout> newLayoutDialog;
    std::unique_ptr<TfoAddItem> nameDialog;
    std::unique_ptr<TfoEventHistorySettings> eventHistorySettings;
    // The layouts' records the forms show, with the offered resolutions.
    LayoutModel layoutModel;
    // Given the layout of the built-in screens (the edge-recording ones) in their init.
    std::function<void(TLayout*)> onLayoutCreated;
    // Whether a multi-layout holds the layout; the macros that use it (both asked before a delete).
    std::function<bool(const std::string& name)> isLayoutInMultiLayout;
    std::function<kova::StringList(const std::string& name)> macrosUsingLayout;
    std::function<void(const QString& macroUid)> onButtonMacroRemoved;
    std::function<void(const std::string& oldName, const std::string& newName)> onLayoutRenamed;
    std::function<void(const std::string& name)> onLayoutDeleted;
    std::function<void(const std::string& title, const std::string& monitorId)> onMonitorRemoved;
    // The layouts are about to be read again and every panel of them deleted: raised first, so that the owner
    // lets go of the panels it holds (the event list's, playback 0's).
    std::function<void()> layoutsReset;
    std::function<void(bool visible)> onSetupTabsVisible;
    std::function<void(const std::string& name)> onLayoutNameAccepted;
    // A modal question with Yes and No (a frameless box); true for Yes. Unset: the client's message box.
    std::function<bool(const QString& text)> askQuestion;
    // The client options "EnableAudioPanel" and "EnableTimelinePanel", and the client's resolution list; read
    // by init.
    bool audioPanelsEnabled = false;
    bool timelinePanelEnabled = false;
    std::vector<Resolution> clientResolutions;

    // Owner-supplied store every timeline panel gets; not owned, may be null.
    vms_common::kova_core_client::TimelineCacheClient* timelineContext = nullptr;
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
    bool layoutsChanged = false;

    // Set by the export while one of its dialogs runs.
    bool exportDialogOpen = false;
};
