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
// UI thread only.
#pragma once

#include "client/viewer/controllers/camera_sequences.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout_lists.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kova {
class TIniFile;
}

namespace vms_common::kova_core_client {
class IMediaService;
class TKovaServerList;
class OperatorRights;
class TDeviceSettingsList;
class TDeviceViewer;
}  // namespace vms_common::kova_core_client

class TfoLiveControls;
class TfoViewerPanel;
class TfoViewerPanelTarget;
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
    // The layouts ini takes the text as its whole content and the layouts are read again.
    void setLayoutsText(const std::string& text);
    // Every layout (its panels loaded first when they never were) in list order, then the kept sections
    // as they came; clears layoutsChanged.
    void layoutsText(std::string& out);
    // Stops the camera sequences, clears every monitor and deletes the layouts of the layouts ini and the
    // received ones.
    void clearLayouts();
    // The playback controller 0 or 1; null for any other index.
    TCtrlPlayback* getPlayback(int index);
    // The controller that serves a layout of that name ("Video Tags": the second).
    TCtrlPlayback& playbackForLayout(const std::string& layoutName);
    // Not owned; the owner wired it with the layout events before.
    void addExternalLayout(TLayout* layout);

    // The names of the sections kept as text, in file order.
    std::vector<std::string> keptSectionNames() const;

    // ---- Showing layouts on monitors
    // The one way a monitor gets a layout (or none): a layout is on at most one screen of this client, the
    // decoder check may refuse, and an audit line names the layout and the monitor. Showing the layout a
    // screen already shows does nothing. Another client's monitor is sent the layout's ini section,
    // enciphered with the site key set (without one "no site key" is logged and nothing is sent). Decoders
    // are not served yet: a layout for them is refused with a log line.
    void showLayout(TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify);
    // Gives the monitor its layout without the rules of showLayout.
    void setMonitorLayout(TLayout* layout, ILayoutMonitorView* monitor, bool notify);
    // Takes a screen's layout away: its sequences stop, its selection goes, it becomes invisible.
    void detachMonitorLayout(ILayoutMonitorView* monitor);
    void setLastLayout(TLayout* layout);
    // The named layout (exactly; of the layouts text, else of the external layouts) on the selected monitor,
    // or on the primary one when none is selected and active; false when there is no such monitor or layout.
    bool selectLayout(const std::string& name);
    // index -1: the selected monitor. The monitor's active flag, or false when nothing was shown.
    bool showLayoutAt(TLayout* layout, bool checkDecoder, int monitorIndex);
    // Layout number index (modulo their number) on the selected monitor; nothing in edit mode, while
    // input is blocked or for a negative index.
    void showLayoutByIndex(int index);
    void clearAllMonitors();
    // The first monitor whose selected flag is set; null when none.
    ILayoutMonitorView* selectedMonitor() const;

    // ---- Camera sequences on the selected panel of the active layout (the selected monitor's)
    TLayout* activeLayout() const;
    // The groups of the operator's device-group text, sorted by name.
    void setDeviceGroupsText(const std::string& text);
    // Nothing without an active layout whose selected panel is a live panel.
    void startSequence(const DeviceGroupRecord& group);
    // The first group of exactly that name; nothing when there is none.
    void startSequenceByName(const std::string& name);
    void startSequenceByIndex(int index);
    void stopSequence(const std::string& panelTag);
    void stopSelectedPanelSequence();
    // The layout's sequences, or the active layout's for null.
    void stopLayoutSequences(const TLayout* layout);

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
    // Every timeline panel of every monitor's layout gets the cameras of the playback panels that share its
    // playback controller (in a layout named "Full Screen": of that layout's own playback panels), each
    // once, and is moved to its controller's position.
    void syncTimelines();
    // The first layout shown on a screen of this client whose id is exactly the text; null when none.
    TLayout* findShownLayoutById(const std::string& id) const;
    // Sets layoutsChanged; tells the owner (onLayoutsChanged) in edit mode or for an operator with the right
    // "ViewerManagement".
    void setModified();
    // A copy of every camera shown by a playback panel of the layout (server id not 0, device id above 0),
    // each once, as the merged device list has it; owned by the caller.
    std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList> playbackDevicesOf(const TLayout* layout) const;

    // ---- Panel events
    // Fills the layout's event slots with this controller's handlers (replacing what was there) and copies the
    // live-controls callbacks in their present state. Installing again is harmless: the handlers capture only
    // the controller, which outlives the layouts it wires.
    void assignLayoutEvents(TLayout* layout);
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

    // ---- Services for other controllers
    // Ignored for null; the merged device list of the servers becomes deviceList.
    void setServer(vms_common::kova_core_client::TKovaServerList* list);
    // The server's description; empty for an unknown id, id 0 or without a server list.
    std::string serverName(uint64_t serverId);
    // The id of the server whose host is the address (IPv4 in network byte order, as sockets keep it); the
    // out value is left alone when none has it. Servers that have not told their id yet are not waited for:
    // this runs on the UI thread.
    void serverIdByAddress(uint32_t ipv4Address, uint64_t& serverId);
    // Null without an active layout; the second controller for a layout named exactly "Video Tags".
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
    // Over the monitors in use and their layouts' panels in order: the first marked selected whose type is the
    // type (any type for 0).
    TfoViewerPanel* firstSelectedPanel(int type) const;
    // Written only when the first selected panel is a playback panel (type 2 or 6).
    void selectedPlaybackDevice(uint64_t& serverId, int32_t& deviceId) const;
    // The first panel of that type over the monitors in use; monitorIndex gets its monitor's index.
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

    // ---- Macro actions on layouts
    // "layoutobjectmousedown", "layoutobjectmouseup", "layoutobjectmousemove", "layoutobjectdblclick" and
    // "layoutobjectmousewheel": the target names a screen by its tag, its visible layout and a panel (names
    // ignoring case but the panel's), then the position and wheel delta. The screen is selected; a panel of a
    // placed layout gets the mouse event at the position; without a panel, the layout's own area gets a press
    // or release at (0, 0). Nothing for a target without a screen of this client.
    void layoutObjectAction(const std::string& target, const std::string& action);
    // Opens the web map at the coordinates (webMapHost + "/maps/place/<lat>,<lon>", six decimals) in the
    // first HTML panel of the screens in use; nothing when either is 0 or there is no such panel.
    void showMapPlace(double latitude, double longitude);

    // The web map service's host (the client option "WebMapHost" when the owner sets it).
    std::string webMapHost = "https://www.google.com";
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
    // The client option "KeepPanelSelection".
    bool keepPanelSelection = false;
    // 1 blocks keyboard-driven layout selection.
    uint8_t inputBlocked = 0;

    std::function<void(TLayout* layout, ILayoutMonitorView* monitor, bool notify)> onBeforeMonitorLayoutChange;
    std::function<void(ILayoutMonitorView* monitor, bool byCommand)> onMonitorLayoutChanged;
    std::function<void(const std::string& name)> onLayoutShown;
    // A modal warning to the operator (a frameless box with an Ok button).
    std::function<void(const QString& text)> showWarning;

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
    using KeptSection = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;

    // The section's keys and values in key order.
    KeptSection keepSection(const std::string& name) const;
    // The layout goes into the screen's window area and shows its panels.
    void attachToScreen(ILayoutMonitorView* monitor);
    // The layout's ini section, enciphered, to the other client (command 0x400300F7).
    void sendToRemoteClient(ILayoutMonitorView* monitor);
    // False after telling the operator: a decoder needs a layout with a live panel.
    bool decoderAccepts(TLayout* layout, ILayoutMonitorView* monitor);

    std::array<TCtrlPlayback, 2>& playbacks_;
    // Sections that did not load, as they came, in file order.
    std::vector<KeptSection> kept_;
};
