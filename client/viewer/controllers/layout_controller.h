// TCtrlLayout: the controller of the viewer's layouts. This part holds the layouts read from the operator's
// layouts text (which the user server stores), the layouts other controllers hand in, the two playback
// controllers and the camera sequences, and turns the layouts back into text for saving.
//
//   std::array<TCtrlPlayback, 2> playbacks;
//   TCtrlLayout layouts(playbacks);
//   layouts.setLayoutsText(userServerText);     // one ini section per layout, sorted by name
//   std::string text;
//   layouts.layoutsText(text);                  // what the owner stores on the user server
//
// A section that cannot be read as a layout is kept as it came and written back unchanged, so that saving
// never drops what this client could not read; the sections after it still load.
//
// The controller is also the front its callers use for the jobs that have classes of their own (what the
// monitors show, the playback buttons, the display styles, the camera sequences, full screen and the target
// panels, the timelines, the map actions, the layout editor of the setup mode, the placement of layouts on monitors): each of those functions hands
// the call to its class, which documents it. The owner's settings, callbacks and lists stay members here; the classes read them through
// references, so a member the owner or a test replaces is the one they use.
//
// UI thread only.
#pragma once

#include "client/maps/ini/map_item_device_uid_resolver.h"
#include "client/viewer/controllers/camera_sequences.h"
#include "client/viewer/controllers/kept_layout_sections.h"
#include "client/viewer/controllers/layout_display_styles.h"
#include "client/viewer/controllers/layout_editor.h"
#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/viewer/controllers/layout_map_actions.h"
#include "client/viewer/controllers/layout_monitor_placement.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/layout_playback_buttons.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/controllers/layout_sequences.h"
#include "client/viewer/controllers/layout_target_panels.h"
#include "client/viewer/controllers/layout_timelines.h"
#include "client/viewer/controllers/layouts_store.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/controllers/remote_layout_state.h"
#include "client/viewer/controllers/vexor_client_api.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/layouts/layout_model.h"
#include "client/viewer/maps/map_panel_ctrl.h"
#include "client/viewer/panels/panel_display_settings.h"
#include "common/model/osm/osm_model.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MapPanelController;
class OSMCtrl;

namespace ryx::osd {
class StyleCtrl;
}

namespace kova {
class TIniFile;
}

namespace vms_common::network {
class TNetworkAdapterList;
}  // namespace vms_common::network
namespace vms_common::config {
class ILayoutConfigSet;
class LayoutConfigSet;
}  // namespace vms_common::config

namespace vms_common::kova_core_client {
class ICounterStatus;
class IMediaService;
class SourceUpdateGuard;
class TimelineCacheClient;
class TKovaServerList;
class OperatorRights;
class TDeviceSettingsList;
class TDeviceViewer;
}  // namespace vms_common::kova_core_client

class QByteArray;
class QEvent;
class TfoLiveControls;
class TfoViewerPanel;
class TfoViewerPanelTarget;
class TfoViewerPanelButton;
class TfoViewerPanelVideo;

class TCtrlLayout {
public:
    explicit TCtrlLayout(std::array<TCtrlPlayback, 2>& playbacks);
    virtual ~TCtrlLayout();
    TCtrlLayout(const TCtrlLayout&) = delete;
    TCtrlLayout& operator=(const TCtrlLayout&) = delete;

    // Reads every section of the layouts ini, sorted by name afterwards. Never throws: a section whose
    // layout cannot be made is kept as text (see keptSections).
    void loadLayouts();
    void ensureLayoutsLoaded();
    // The layouts ini takes the text as its whole content and the layouts are read again; then the layout,
    // panel, map image and map item records are rebuilt from it and the old device icons get their uids.
    void setLayoutsText(const std::string& text);
    // The configuration controller of that kind (1 layouts, 2 panels, 10 map images, 11 map items) takes
    // the records of the layouts ini's current text in place of its own (the layouts' controller keeps its
    // built-in layouts after them); nothing without that controller.
    void publishLayoutConfigs(int kind);
    // Every layout (its panels loaded first when they never were) in list order, then the kept sections
    // as they came; clears layoutsChanged.
    void layoutsText(std::string& out);
    // The same text without a copy; valid until the layouts are next written or read.
    const std::string& layoutsText();
    // A layouts text given to setLayoutsText is still being parsed off the UI thread; the old layouts are
    // shown until it is applied.
    bool layoutsTextParsing() const { return layoutsStore_.parsing(); }
    // Runs after every layouts text was applied (at once, or later for a text parsed off the UI thread).
    void setLayoutsTextApplied(std::function<void()> applied) { layoutsStore_.onApplied = std::move(applied); }
    // The layouts text as the layouts hold it now, without building any layout's panels: a layout of the
    // layouts ini never shown gives its section as it was read (a panel that would store no camera keeps
    // it). For telling whether the layouts changed since a text was applied; what is stored is layoutsText's.
    // Leaves layoutsChanged as it is.
    void heldLayoutsText(std::string& out);
    // Stops the camera sequences, clears every monitor and deletes the layouts of the layouts ini and the
    // received ones.
    void clearLayouts();
    // The playback controllers: LayoutPlaybackButtons.
    TCtrlPlayback* getPlayback(int index);
    TCtrlPlayback& playbackForLayout(const std::string& layoutName);
    // Not owned; the owner wired it with the layout events before.
    void addExternalLayout(TLayout* layout);

    // The names of the sections kept as text, in file order.
    std::vector<std::string> keptSectionNames() const;
    // Every layout (of the layouts text and the external ones) follows; camera sequences are forgotten (the
    // timer runs on), the remote layout is unbound; the layouts are read when they never were.
    // The second step of construction, once the owner has set the monitors, the callbacks and the forms: the
    // layout manager placed and hidden, the forms' callbacks installed (setViewCallbacks), the resolutions
    // offered. Subclasses of the built-in layouts replace it.
    virtual void init();
    virtual void setEditMode(bool on);
    // No layout selected, the map views cleared, the remote layout unbound and every monitor cleared.
    void resetMonitors();
    // What the local screens in use show, as screen tag and layout name, in monitor order: kept by whoever
    // takes the layouts off for a while (the setup mode) to give them back with showLayouts.
    std::vector<std::pair<std::string, std::string>> shownLayouts() const;
    // Each named layout (of the layouts text, else of the external ones) on the local screen of that tag
    // again; a screen no longer in use, or a layout renamed or deleted meanwhile, is left out.
    void showLayouts(const std::vector<std::pair<std::string, std::string>>& shown);

    // ---- Setup mode, the layout manager and its dialogs: LayoutEditor
    void createNewLayout();
    void createLayoutFromDevices(vms_common::kova_core_client::TDeviceSettingsList* devices);
    void editLayout();
    void renameLayout(const std::string& oldName, const std::string& newName);
    void deleteLayout(TLayout* layout, bool silent);
    void deleteCurrentLayout(bool silent);
    void deletePanel();
    void removePanel(TfoViewerPanel* panel);
    void changePanelType();
    bool panelTypeExists(int type);
    void panelGeometryChanged();
    void panelGeometryEdited();
    void layoutChoiceChanged();
    void revertLayouts(bool keepSelection);
    void setLayoutEditingEnabled(bool on);
    void setLayoutManagerMode(bool on);
    // Once, from init; clearViewCallbacks before the monitors' windows go.
    void setViewCallbacks();
    void clearViewCallbacks();
    void loadPanelIntoManager(TfoViewerPanel* panel);
    TfoViewerPanel* createPanel(int type);
    void addPanel();
    void applyNewPanelDefaults(TLayout* layout, TfoViewerPanel* panel, int type);
    void applyManagerButtonStyle(TfoViewerPanelButton* button);
    void showLayoutManager(bool show);
    void moveLayoutManagerToMonitor(int index);
    bool checkLayoutName(const std::string& name);
    bool validateLayoutName(const std::string& name, std::string& error);
    void setNameDialogAccept(bool on);
    void setResolutionList(const std::vector<Resolution>& resolutions);
    void showMonitorResolution();
    void applyChosenResolution();
    void prepareNewLayout();
    TLayout* applyLayoutTemplate(TLayout* layout, int templateNumber, const std::string& name);
    void applyManagerOnScreenMessage();
    void onScreenMessagesEdited();

    // ---- Settings and input
    // A copy of the operator's settings and rights for the controller, its layouts and its remote layout.
    virtual void setSettings(std::shared_ptr<const vms_common::kova_core_client::OperatorRights> rights);
    // Offers the input event to the active layout (its current panel; Delete deletes it): false without an
    // active layout with a visible container, or while input is blocked.
    virtual bool forwardInputEvent(QEvent* event);

    // ---- Layouts of other clients and restore files
    // The restore file of every active screen of this client (unless full screen) is shown again as a received
    // layout; of the panels restored selected only the first keeps its mark, and its screen is selected.
    // True when a file was read.
    bool restoreLayouts();
    // The layout status text; with the client option "EnableVideoWall" and the right
    // "RestoreVideoWallLayout" the restore files are written first.
    void layoutStatus(std::string& out);
    // A layout's ini text from another client on the selected monitor (at most kMaxReceivedLayoutBytes; its
    // first section); one received layout of that name (ignoring case) is replaced.
    void showReceivedLayout(const std::string& text);
    // The state of the other client's monitor on the remote layout, bound to the selected screen (the
    // primary one when the selected is no active screen); a visible full screen becomes a target action.
    void applyRemoteLayoutState(kova::TIniFile& state);
    // The server's ids of the layouts (section name to "id"): layouts, their panels and the layouts ini take them.
    void setLayoutIds(const std::string& text);
    // A new layout of the received ones (not part of the layouts text): settings, name, services and events.
    TLayout* createReceivedLayout(const std::string& name);
    // The settings folder the restore files are kept below, ending in "/".
    std::string restoreFolder() const;

    // ---- Showing layouts on monitors: LayoutMonitorPlacement
    void showLayout(TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify);
    void setMonitorLayout(TLayout* layout, ILayoutMonitorView* monitor, bool notify);
    void detachMonitorLayout(ILayoutMonitorView* monitor);
    void setLastLayout(TLayout* layout);
    bool selectLayout(const std::string& name);
    bool showLayoutAt(TLayout* layout, bool checkDecoder, int monitorIndex);
    void showLayoutByIndex(int index);
    bool showListLayout(int layoutIndex, int monitorIndex);
    bool showExternalLayout(int layoutIndex, int monitorIndex);
    void showNamedLayoutOn(ILayoutMonitorView* monitor, const std::string& name);
    void showLayoutOnNamedMonitor(const std::string& monitorIdentifier, const QString& layoutTag, bool checkDecoder);
    void showLayoutOnTaggedMonitor(const QString& monitorTag, const QString& layoutTag);
    // A monitor is about to be removed: the remote layout lets go of it when it mirrors it, then onMonitorRemoved
    // hears "<tag> @ <host>" and the monitor's identifier (the video wall knows its monitors by identifier;
    // names need not be unique).
    void monitorRemoving(ILayoutMonitorView* monitor);
    void applyMultiLayout(const std::vector<std::string>& layoutNames);
    void applyMultiLayoutRows(const std::vector<std::pair<std::string, QString>>& rows);
    void showPreviousLayout();
    void clearAllMonitors();
    void sendLayoutToDecoder(ILayoutMonitorView* monitor);
    ILayoutMonitorView* selectedMonitor() const;
    ILayoutMonitorView* primaryMonitor() const;
    void selectMonitor(ILayoutMonitorView* monitor);
    std::shared_ptr<vms_common::kova_core_client::SourceUpdateGuard> acquireSourceUpdateGuard();
    // Takes the remote layout (may be null) and wires it with the remote-layout events.
    void setRemoteLayout(std::unique_ptr<TLayoutRemote> layout);

    // ---- Camera sequences on the selected panel of the active layout (the selected monitor's): LayoutSequences;
    // what the monitors show: LayoutScreens
    TLayout* activeLayout() const;
    void setDeviceGroupsText(const std::string& text);
    void startSequenceByGroupUid(const std::string& uid);
    void startSequence(const DeviceGroupRecord& group);
    void startSequenceByName(const std::string& name);
    void startSequenceByIndex(int index);
    void stopSequence(const std::string& panelTag);
    void stopSelectedPanelSequence();
    void stopLayoutSequences(const TLayout* layout);
    void startSequenceOnPanel(const std::string& layoutId, int panelNumber, const std::string& groupName);
    void startSequenceOnPanelByIndex(const std::string& layoutId, int panelNumber, int index);
    void startSequenceOnPanelByName(const std::string& groupName, const std::string& layoutId, int panelNumber);
    TfoViewerPanel* findPanelByTag(const std::string& tagText) const;

    // ---- Cameras on panels
    // The one way a camera is put on a panel: nothing for a panel that is no video panel, is a target panel
    // or already streams that camera. Otherwise a "SelectDevice" audit line, the camera (a running playback
    // of the panel's controller is stopped around the change and started again), the layouts marked changed
    // (with markChanged, for an operator who may change layouts, never for a received layout), the owner told
    // of the selected viewer, and the timelines brought in step.
    void setPanelDevice(TLayout* layout, TfoViewerPanel* panel, uint64_t serverId, int32_t deviceId, bool markChanged);
    // The layout shown on a screen with that id (the active layout for an empty id); the panel of that
    // number when it is above 0, else the selected panel for a negative index, else the panel at the index.
    // The panel's camera sequence stops first.
    void setDeviceOnPanel(uint64_t serverId, int32_t deviceId, int panelIndex, int panelNumber,
                          const std::string& layoutId);
    void setDeviceOnPanelNumber(const std::string& layoutId, int panelNumber, uint64_t serverId, int32_t deviceId);
    // On the selected panel of the active layout; its camera sequence stops first.
    void setDeviceOnSelectedPanel(uint64_t serverId, int32_t deviceId);
    // The device of the device configuration record of that uid on the active layout's selected panel;
    // nothing for an empty uid or "-".
    void setDeviceByUid(const std::string& uid);
    // The timelines: LayoutTimelines.
    void syncTimelines();
    TLayout* findShownLayoutById(const std::string& id) const;
    // Sets layoutsChanged; tells the owner (onLayoutsChanged) in edit mode or for an operator with the right
    // "ViewerManagement".
    void setModified();
    std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList> playbackDevicesOf(const TLayout* layout) const;

    // ---- Panel events
    // Fills the layout's event slots with this controller's handlers (replacing what was there) and copies
    // the owner's layout callbacks in their present state (a later change reaches only layouts wired later).
    // Installing again is harmless: the handlers capture only the controller, which outlives the layouts it
    // wires.
    void assignLayoutEvents(TLayout* layout);
    // The same, then the remote layout's own slots (selection, replaced layouts, received states, drops,
    // target actions, layouts it asks to show and the first playback controller's time).
    void assignLayoutEvents(TLayoutRemote* layout);
    // Replaces the list's devices by copies of every device of every server and tells its views.
    void fillDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list);
    // The address a decoder or another client reaches the server at: its host resolved to IPv4 (the host
    // itself when that fails), or, for a server on this machine, this machine's address in the hint's subnet
    // (else its first address); empty for an unknown server.
    std::string serverAddress(uint64_t serverId, const std::string& hint);
    // Only the given panel stays marked selected over all monitors; the owner learns the panel's viewer
    // (an empty one for a panel without video).
    void panelSelected(TfoViewerPanel* panel);
    void panelDeselected(TfoViewerPanel* panel);
    // At most one audio source plays: every audio panel of every monitor's layout is switched off, then the
    // media service switches the source (mode 2 for a playback audio panel, 1 otherwise).
    void toggleAudio(uint64_t serverId, int32_t deviceId, int displayType, bool on);
    // The first playback panel showing the camera on each monitor's layout is marked selected.
    void highlightPlaybackDevice(uint64_t serverId, int32_t deviceId);
    // "PressButton" audit line and the macro; nothing (not even the line) without executeMacro.
    void pressButton(const std::string& macroName);
    // The map item editor's macro request: in setup mode the owner (editMapItemMacro) is asked for the macro
    // "<layout>.<item key>"; otherwise, or without a layout on the selected monitor, the current uid stays.
    QString mapItemMacro(const std::string& itemKey, const QString& currentUid);
    // A polygon of a map panel was double-clicked (item key: the panel's name, ".", the polygon's name).
    // Outside setup mode this runs the polygon's macro: onMapPolygonClick hears "<layout>.<item key>" of the
    // layout that shows the panel on a monitor, the name under which the macro was made for the polygon.
    // In setup mode, or for a panel no monitor shows, nothing happens here.
    void mapPolygonClicked(TfoViewerPanel* panel, const std::string& itemKey);

    // ---- Services for other controllers
    // Ignored for null; the merged device list of the servers becomes deviceList.
    virtual void setServer(vms_common::kova_core_client::TKovaServerList* list);
    // The server's description; empty for an unknown id, id 0 or without a server list.
    std::string serverName(uint64_t serverId);
    // The id of the server whose host is the address (IPv4 in network byte order, as sockets keep it); the
    // out value is left alone when none has it. Servers that have not told their id yet are not waited for:
    // this runs on the UI thread.
    void serverIdByAddress(uint32_t ipv4Address, uint64_t& serverId);
    // The playback buttons: LayoutPlaybackButtons.
    TCtrlPlayback* currentPlayback();
    void playbackJog(int value);
    void playbackStep(int value);
    void playbackFaster(int value);
    void playbackSlower(int value);
    void playbackStart();
    void playbackStop();
    // The device at 1-based position number of the merged device list on the active layout's selected video
    // panel; nothing in edit mode, while input is blocked, or for a number outside the list.
    void cameraByNumber(int number);
    TfoViewerPanel* getSelectedPanel() const;
    TfoViewerPanel* firstSelectedPanel(int type) const;
    // Written only when the first selected panel is a playback panel (type 2 or 6).
    void selectedPlaybackDevice(uint64_t& serverId, int32_t& deviceId) const;
    TfoViewerPanel* findPanelOfType(int type, int& monitorIndex) const;
    // The panel (by number, else the selected one for a negative index, else by index) of the shown layout
    // with that id, or of the active layout for an empty id, loses its camera; target and non-video panels
    // are left alone.
    void clearPanel(const std::string& layoutId, int panelIndex, int panelNumber);
    // Ignoring case; null when none.
    TLayout* findReceivedLayout(const std::string& name) const;
    // Every video panel of the layouts shows its device's display name, or nothing for a device not in the
    // merged list.
    void refreshDeviceNames();
    // The merged device list was rebuilt: names, streams and the geographic maps follow.
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list);
    // Every video panel of every monitor's layout showing a device of the list asks for its stream again.
    void restartDeviceStreams();
    // The server left the list: the shown layouts drop its devices; video panels of the layouts lose its
    // captions.
    void onServerRemoved(uint64_t serverId);
    void restartPanelByTag(const std::string& tagText);
    void setRegionDrawing(bool on);
    // In thousandths of the picture; (0, 0, 1000, 1000) is ignored.
    void zoomSelectedPanel(int x, int y, int width, int height);
    // Whether the panel's viewer counts as selected right after the panel got its camera.
    bool viewerSelectionState(const TfoViewerPanelVideo* panel) const;
    void refreshTimelineRanges();
    void updateTimelineDevice(uint64_t serverId, int32_t deviceId, bool flag);
    void updateTimelines();
    // The selected monitor keeps its layout as the one it returns to.
    void setOriginalLayout();
    void relayRemoteState(bool flag);
    void setSharedService(const std::weak_ptr<vms_common::kova_core_client::ICounterStatus>& service);
    // Button panels of the layouts that run the macro lose it; each such change marks the layouts changed.
    void removeButtonMacroReferences(const QString& macroUid);
    // A viewer macro was renamed: a button panel without a macro whose key ("<layout>.<button>") now names that
    // macro (findButtonMacro) runs it from now on, as a button loaded without a macro would; each such change
    // marks the layouts changed. Buttons bound to a macro keep theirs. Nothing without findButtonMacro.
    void updateButtonPanels(const QString& macroUid);
    std::string osdStylesText() const;
    std::string osmStylesText() const;

    // ---- Full screen and target actions: LayoutTargetPanels
    virtual void toggleFullScreen(const PanelDisplaySettings& settings, ILayoutMonitorView* monitor);
    virtual void handleTargetAction(TLayout::TargetActionInfo& info);
    void showOnTargetPanels(const TLayout::TargetActionInfo& info, ILayoutMonitorView* monitor, int playbackIndex);
    void showDeviceOnTargetPanel(TfoViewerPanelTarget* panel, uint64_t serverId, int32_t deviceId, int displayType,
                                 int32_t osdStyleId, const std::string& osmId, int playbackIndex);
    TfoViewerPanelTarget* findTargetPanel(const ILayoutMonitorView* monitor) const;
    void clearAllTargetPanels();
    void selectPanelByNumber(int number);
    void showControlsTab(int displayType, int playbackIndex);
    bool showsFullScreen(const ILayoutMonitorView* monitor) const;
    TLayout* fullScreenLayoutBehind(const ILayoutMonitorView* monitor) const;

    // ---- Display styles (LayoutDisplayStyles) and maps (LayoutMapActions)
    void setOsdStyles(const std::string& text);
    void setOnScreenMessages(const std::string& text);
    void updateMonitorLayouts();
    void loadMapConfig(const std::string& text);
    std::optional<OSMModel> findOsmStyle(const std::string& nameOrId) const;
    // Set by the export while one of its dialogs runs.
    bool exportDialogOpen = false;
    void applyOnScreenMessage(const std::string& name, const std::string& layoutId, int panelNumber);
    void selectOsdStyle(const std::string& styleName, const std::string& layoutName, int panelId);
    void showMapDevice(uint64_t serverId, int32_t deviceId);
    void showMapDeviceByUid(const std::string& cameraUid);
    void setMapImage(const std::string& imageName, const QByteArray& data);

    // ---- Macro actions on layouts: LayoutMapActions
    void layoutObjectAction(const std::string& target, const std::string& action);
    void showMapPlace(double latitude, double longitude);
    void showGpsCoordinates();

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
    // The viewer signals of the client macros, installed by the client macro action handler and emptied by
    // its deinit: a region of a live picture clicked (the layout name, ".", the region), a user button
    // pressed (its macro), a map polygon clicked, a panel's camera selected or deselected, a layout shown on
    // a monitor (its name). Each may be empty.
    std::function<void(const std::string& text)> onRegionClick;
    std::function<void(const std::string& text)> onUserButtonClick;
    std::function<void(const std::string& text)> onMapPolygonClick;
    std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)> onDeviceSelected;
    std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)> onDeviceDeselected;
    std::function<void(const std::string& layoutName)> onLayoutChanged;
    // The owner's sends to the user server, handed on to the map panels and the layout editor: a map
    // image's name asked for (0x40110111), a layout name to check (0x40110118), a map image stored with its
    // bytes (0x4011010F). Each may be empty.
    std::function<void(const std::string& text)> sendUserServerText1;
    std::function<void(const std::string& text)> sendUserServerText2;
    std::function<void(const std::string& text, const void* data, int size)> sendUserServerData;

    // The logged-in operator's settings and rights; null: no right.
    std::shared_ptr<const vms_common::kova_core_client::OperatorRights> settings;
    // Not owned; null: no server is known.
    vms_common::kova_core_client::TKovaServerList* servers = nullptr;
    // The devices of every server, merged; not owned; null: no device is known.
    vms_common::kova_core_client::TDeviceSettingsList* deviceList = nullptr;
    std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)> onViewerSelected;
    std::function<void(bool changed)> onLayoutsChanged;

    // Not owned; in monitor order.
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
    std::unique_ptr<TfoLayoutManager> layoutManager;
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

protected:
    // A new layout for the section of that name, read from the layouts ini; may throw.
    virtual TLayout* createLayout(const std::string& name);

private:
    // The records of that kind from the set to its configuration controller (see publishLayoutConfigs).
    void publishLayoutConfigSet(int kind, vms_common::config::LayoutConfigSet& set);

    // Whether the layout is still one this controller knows (it may have gone while shown full screen).
    bool knowsLayout(const TLayout* layout) const;
    // A layout shown on a screen with that id, the active layout for an empty id; null when none.
    TLayout* layoutForAction(const std::string& layoutId) const;
    // The panel of the layout: by number when above 0, else the selected one for a negative index, else by
    // index.
    static TfoViewerPanel* panelForAction(TLayout* layout, int panelIndex, int panelNumber);
    // The map panel controller this controller made: its owner's requests, its place in the layout manager.
    void initMapPanelController(MapPanelController& maps);
    // The map panels, the layout manager and the event-history dialog take deviceList (may be null).
    void handDeviceListToForms();
    // This controller's steps that full screen and the target panels take (toggling through the virtual
    // toggleFullScreen).
    LayoutTargetPanels::Steps targetPanelSteps();
    // The members the layout editor reads and this controller's steps it takes.
    LayoutEditor::Context editorContext();
    LayoutEditor::Steps editorSteps();
    LayoutMonitorPlacement::Context placementContext();
    LayoutMonitorPlacement::Steps placementSteps();

    std::array<TCtrlPlayback, 2>& playbacks_;
    // Sections that did not load, as they came, in file order.
    KeptLayoutSections kept_;
    // The layouts read again from the layouts ini, which holds a new text (setLayoutsText).
    void applyLayoutsIni();
    // Parses and writes the layouts text; after the layouts, so its worker stops before they go.
    LayoutsStore layoutsStore_{layoutsIni, [this] { applyLayoutsIni(); }};

    // The jobs with classes of their own, over the members above.
    LayoutScreens screens_{monitors};
    LayoutPlaybackButtons playbackButtons_{playbacks_, screens_};
    LayoutDisplayStyles displayStyles_{osdStyleCtrl, osmCtrl, screens_, layouts, receivedLayouts, lastLayout};
    // A step of a sequence gives its panel the camera the one way, without marking the layouts changed.
    LayoutSequences cameraSequences_{
        sequences, screens_, remoteLayout,
        [this](TLayout* layout, TfoViewerPanel* panel, uint64_t serverId, int32_t deviceId) {
            setPanelDevice(layout, panel, serverId, deviceId, false);
        }};
    LayoutTargetPanels targetPanels_{{screens_, playbackButtons_, displayStyles_, settings, userName, editMode,
                                      inputBlocked, applyingCommand, onViewerSelected},
                                     targetPanelSteps()};
    LayoutTimelines timelines_{screens_, playbackButtons_, deviceList, servers, timelineContext};
    LayoutMapActions mapActions_{screens_,     {layouts, receivedLayouts, remoteLayout},
                                 mapPanelCtrl, mapItemDeviceUids,
                                 deviceList,   onMapDeviceSignal};
    LayoutEditor editor_{editorContext(), editorSteps()};
    LayoutMonitorPlacement placement_{placementContext(), placementSteps()};
};
