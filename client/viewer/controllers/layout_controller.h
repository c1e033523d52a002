// TCtrlLayout: the controller of the viewer's layouts. It reads the operator's layouts text (which the user
// server stores) into layouts, keeps the sections it cannot read for writing back unchanged, and writes the
// layouts back into text for saving:
//
//   std::array<TCtrlPlayback, 2> playbacks;
//   TCtrlLayout layouts(playbacks);
//   layouts.setLayoutsText(userServerText);     // one ini section per layout, sorted by name
//   layouts.layoutsText(text);                  // what the owner stores on the user server
//
// It is the front for the jobs with classes of their own, which LayoutControllerParts builds and ties
// together (each group below names its class, which documents the functions); its own steps are documented
// where they are defined, the owner's settings, callbacks and lists in LayoutControllerHooks. UI thread only.
#pragma once

#include "client/viewer/controllers/layout_controller_hooks.h"
#include "client/viewer/controllers/layout_controller_parts.h"
#include "client/viewer/controllers/remote_layout_state.h"
#include "client/viewer/controllers/vexor_client_api.h"
#include "common/model/osm/osm_model.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MapPanelController;
class QByteArray;
class QEvent;
class TfoViewerPanel;
class TfoViewerPanelButton;
struct PanelDisplaySettings;

namespace vms_common::config {
class LayoutConfigSet;
}

class TCtrlLayout : public LayoutControllerHooks, private LayoutControllerParts {
public:
    explicit TCtrlLayout(std::array<TCtrlPlayback, 2>& playbacks);
    virtual ~TCtrlLayout();
    TCtrlLayout(const TCtrlLayout&) = delete;
    TCtrlLayout& operator=(const TCtrlLayout&) = delete;

    // The parts the program's wiring reaches directly (each documents its functions).
    LayoutEditor& editor() { return editor_; }
    LayoutMonitorPlacement& placement() { return placement_; }
    LayoutPlaybackButtons& playbackButtons() { return playbackButtons_; }
    LayoutTimelines& timelines() { return timelines_; }
    LayoutPanelDevices& panelDevices() { return panelDevices_; }

    void loadLayouts();
    void ensureLayoutsLoaded();
    void setLayoutsText(const std::string& text);
    void publishLayoutConfigs(int kind);
    void layoutsText(std::string& out);
    const std::string& layoutsText();
    // A layouts text given to setLayoutsText is still being parsed off the UI thread; the old layouts are
    // shown until it is applied.
    bool layoutsTextParsing() const { return layoutsStore_.parsing(); }
    // Runs after every layouts text was applied (at once, or later for a text parsed off the UI thread).
    void setLayoutsTextApplied(std::function<void()> applied) { layoutsStore_.onApplied = std::move(applied); }
    void heldLayoutsText(std::string& out);
    void clearLayouts();
    TCtrlPlayback* getPlayback(int index);
    TCtrlPlayback& playbackForLayout(const std::string& layoutName);
    void addExternalLayout(TLayout* layout);

    std::vector<std::string> keptSectionNames() const;
    virtual void init();
    virtual void setEditMode(bool on);
    void resetMonitors();
    std::vector<std::pair<std::string, std::string>> shownLayouts() const;
    void showLayouts(const std::vector<std::pair<std::string, std::string>>& shown);

    // ---- Setup mode, the layout manager and its dialogs: LayoutEditor
    void createNewLayout();
    void createLayoutFromDevices(vms_common::kova_core_client::TDeviceSettingsList* devices);
    void editLayout();
    void renameLayout(const std::string& oldName, const std::string& newName);
    void deleteLayout(TLayout* layout, bool silent);
    void deletePanel();
    void removePanel(TfoViewerPanel* panel);
    void revertLayouts(bool keepSelection);
    void setLayoutManagerMode(bool on);
    // The layout manager; made by makeLayoutManager the first time it is asked for and, after init, set up
    // from what the controller holds as init sets up a manager given before it. Null without either.
    TfoLayoutManager* layoutManagerForm();
    void setViewCallbacks();
    void clearViewCallbacks();
    void loadPanelIntoManager(TfoViewerPanel* panel);
    TfoViewerPanel* createPanel(int type);
    void addPanel();
    bool checkLayoutName(const std::string& name);
    bool validateLayoutName(const std::string& name, std::string& error);
    // The user server's answer to the name check of the layout name typed (1: free, 0: taken) reaches the
    // name form that is open: the new-layout dialog when it is visible, else the rename dialog; its accept
    // button follows it. Nothing when neither is visible.
    void passToVisibleForm(int value);

    // ---- Settings and input
    virtual void setSettings(std::shared_ptr<const vms_common::kova_core_client::OperatorRights> rights);
    // The login's user scheme for every layout the controller holds and makes.
    void setUserSchemeId(const std::string& id);
    virtual bool forwardInputEvent(QEvent* event);

    // ---- Layouts of other clients and restore files
    bool restoreLayouts();
    void layoutStatus(std::string& out);
    void showReceivedLayout(const std::string& text);
    void applyRemoteLayoutState(kova::TIniFile& state);
    void setLayoutIds(const std::string& text);
    TLayout* createReceivedLayout(const std::string& name);
    std::string restoreFolder() const;

    // ---- Showing layouts on monitors: LayoutMonitorPlacement
    void showLayout(TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify);
    void setMonitorLayout(TLayout* layout, ILayoutMonitorView* monitor, bool notify);
    void detachMonitorLayout(ILayoutMonitorView* monitor);
    bool selectLayout(const std::string& name);
    void showLayoutByIndex(int index);
    bool showListLayout(int layoutIndex, int monitorIndex);
    bool showExternalLayout(int layoutIndex, int monitorIndex);
    void showLayoutOnNamedMonitor(const std::string& monitorIdentifier, const QString& layoutTag, bool checkDecoder);
    void showLayoutOnTaggedMonitor(const QString& monitorTag, const QString& layoutTag);
    void monitorRemoving(ILayoutMonitorView* monitor);
    void applyMultiLayout(const std::vector<std::string>& layoutNames);
    void applyMultiLayoutRows(const std::vector<std::pair<std::string, QString>>& rows);
    void showPreviousLayout();
    void clearAllMonitors();
    ILayoutMonitorView* selectedMonitor() const;
    ILayoutMonitorView* primaryMonitor() const;
    void selectMonitor(ILayoutMonitorView* monitor);
    void setRemoteLayout(std::unique_ptr<TLayoutRemote> layout);

    // ---- Camera sequences on the selected panel of the active layout (the selected monitor's): LayoutSequences;
    // what the monitors show: LayoutScreens
    TLayout* activeLayout() const;
    void setDeviceGroupsText(const std::string& text);
    void startSequenceByGroupUid(const std::string& uid);
    void startSequenceByName(const std::string& name);
    void startSequenceByIndex(int index);
    void stopSelectedPanelSequence();
    void stopLayoutSequences(const TLayout* layout);
    void startSequenceOnPanel(const std::string& layoutId, int panelNumber, const std::string& groupName);
    void startSequenceOnPanelByIndex(const std::string& layoutId, int panelNumber, int index);
    void startSequenceOnPanelByName(const std::string& groupName, const std::string& layoutId, int panelNumber);
    TfoViewerPanel* findPanelByTag(const std::string& tagText) const;

    // ---- Cameras on panels: LayoutPanelDevices (the timelines: LayoutTimelines)
    void setPanelDevice(TLayout* layout, TfoViewerPanel* panel, uint64_t serverId, int32_t deviceId, bool markChanged);
    void setDeviceOnPanel(uint64_t serverId, int32_t deviceId, int panelIndex, int panelNumber,
                          const std::string& layoutId);
    void setDeviceOnPanelNumber(const std::string& layoutId, int panelNumber, uint64_t serverId, int32_t deviceId);
    void setDeviceOnSelectedPanel(uint64_t serverId, int32_t deviceId);
    void setDeviceByUid(const std::string& uid);
    void syncTimelines();
    TLayout* findShownLayoutById(const std::string& id) const;
    void setModified();
    std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList> playbackDevicesOf(const TLayout* layout) const;

    // ---- Panel events
    void assignLayoutEvents(TLayout* layout);
    void assignLayoutEvents(TLayoutRemote* layout);
    void fillDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list);
    std::string serverAddress(uint64_t serverId, const std::string& hint);
    void panelSelected(TfoViewerPanel* panel);
    void panelDeselected(TfoViewerPanel* panel);
    void toggleAudio(uint64_t serverId, int32_t deviceId, int displayType, bool on);
    void highlightPlaybackDevice(uint64_t serverId, int32_t deviceId);
    void pressButton(const std::string& macroName);
    QString mapItemMacro(const std::string& itemKey, const QString& currentUid);
    void mapPolygonClicked(TfoViewerPanel* panel, const std::string& itemKey);

    // ---- Services for other controllers
    virtual void setServer(vms_common::kova_core_client::TKovaServerList* list);
    std::string serverName(uint64_t serverId);
    void serverIdByAddress(uint32_t ipv4Address, uint64_t& serverId);
    TCtrlPlayback* currentPlayback();
    void playbackFaster(int value);
    void playbackSlower(int value);
    void cameraByNumber(int number);
    TfoViewerPanel* firstSelectedPanel(int type) const;
    void selectedPlaybackDevice(uint64_t& serverId, int32_t& deviceId) const;
    TfoViewerPanel* findPanelOfType(int type, int& monitorIndex) const;
    void clearPanel(const std::string& layoutId, int panelIndex, int panelNumber);
    TLayout* findReceivedLayout(const std::string& name) const;
    void refreshDeviceNames();
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list);
    void onServerRemoved(uint64_t serverId);
    void restartPanelByTag(const std::string& tagText);
    void setRegionDrawing(bool on);
    void zoomSelectedPanel(int x, int y, int width, int height);
    bool viewerSelectionState(const TfoViewerPanelVideo* panel) const;
    void setOriginalLayout();
    void relayRemoteState(bool flag);
    void setSharedService(const std::weak_ptr<vms_common::kova_core_client::ICounterStatus>& service);
    void removeButtonMacroReferences(const QString& macroUid);
    void updateButtonPanels(const QString& macroUid);
    // A text for the viewer macro of that name (a recording server's): every button panel of the layouts
    // whose panels are loaded and that runs that macro ("<layout>.<button>", ASCII case ignored, as the
    // macro engine names them) shows it as its second line (its sub-caption), until a rebuild of the layouts
    // or the next text; the layouts ini keeps its own. Control characters become blanks, and the text is cut
    // to kMostMacroText characters.
    void showMacroText(const std::string& macroName, const std::string& text);
    static constexpr int kMostMacroText = 200;
    std::string osdStylesText() const;
    std::string osmStylesText() const;

    // ---- Full screen and target actions: LayoutTargetPanels
    virtual void toggleFullScreen(const PanelDisplaySettings& settings, ILayoutMonitorView* monitor);
    virtual void handleTargetAction(TLayout::TargetActionInfo& info);
    TfoViewerPanelTarget* findTargetPanel(const ILayoutMonitorView* monitor) const;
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
    void applyOnScreenMessage(const std::string& name, const std::string& layoutId, int panelNumber);
    void selectOsdStyle(const std::string& styleName, const std::string& layoutName, int panelId);
    void showMapDeviceByUid(const std::string& cameraUid);
    void setMapImage(const std::string& imageName, const QByteArray& data);

    // ---- Macro actions on layouts: LayoutMapActions
    void layoutObjectAction(const std::string& target, const std::string& action);
    void showMapPlace(double latitude, double longitude);
    void showGpsCoordinates();

protected:
    // A new layout for the section of that name, read from the layouts ini; may throw.
    virtual TLayout* createLayout(const std::string& name);

private:
    void publishLayoutConfigSet(int kind, vms_common::config::LayoutConfigSet& set);
    bool knowsLayout(const TLayout* layout) const;
    void initMapPanelController(MapPanelController& maps);
    // The manager placed on the first monitor, hidden, with the panel kinds offered.
    void placeLayoutManager();
    void handDeviceListToForms();
    void applyLayoutsIni();

    bool initialised_ = false;

    friend struct LayoutControllerParts;
};
