// TCtrlLayout: the controller of the viewer's layouts. It reads the operator's layouts text (which the user
// server stores) into layouts, keeps the sections it cannot read for writing back unchanged, and writes the
// layouts back into text for saving:
//
//   std::array<TCtrlPlayback, 2> playbacks;
//   TCtrlLayout layouts(playbacks);
//   layouts.layoutsStore().setText(userServerText);  // one ini section per layout, sorted by name
//   layouts.layoutsText(text);                       // what the owner stores on the user server
//
// The jobs with classes of their own, which LayoutControllerParts builds and ties together, are reached
// through an accessor each (layouts.placement().showLayout(...)). Its callbacks and services come in the
// context it is made with, a record for each part that gives them (layout_controller_context.h); a part made
// later gives its whole record through its setter, and the few that change while it runs have named setters.
// The owner reads the lists and state through hooks(). The controller's own steps, those that combine parts or
// keep its state, are documented where they are defined. UI thread only.
#pragma once

#include "client/viewer/controllers/layout_controller_hooks.h"
#include "client/viewer/controllers/layout_controller_parts.h"
#include "client/viewer/controllers/remote_layout_state.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class MapPanelController;
class QEvent;
class TfoViewerPanel;
struct PanelDisplaySettings;
struct TargetActionInfo;

namespace vms_common::config {
class LayoutConfigSet;
}

class TCtrlLayout : private LayoutControllerParts {
public:
    explicit TCtrlLayout(std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context = {});
    virtual ~TCtrlLayout();
    TCtrlLayout(const TCtrlLayout&) = delete;
    TCtrlLayout& operator=(const TCtrlLayout&) = delete;

    // The context's records, the settings, lists and state the parts read. Written where the controller is
    // made (a test's fixture); everyone else gives a record through the setters below.
    LayoutControllerHooks& hooks() { return hooks_; }
    const LayoutControllerHooks& hooks() const { return hooks_; }

    // The parts, each with a job of its own (each documents its functions).
    // What the monitors show: the selected and primary monitor, the active layout, panels by tag or kind.
    LayoutScreens& screens() { return screens_; }
    const LayoutScreens& screens() const { return screens_; }
    // Setup mode, the layout manager and its dialogs.
    LayoutEditor& editor() { return editor_; }
    const LayoutEditor& editor() const { return editor_; }
    // Showing layouts on monitors, decoders and other clients' monitors.
    LayoutMonitorPlacement& placement() { return placement_; }
    const LayoutMonitorPlacement& placement() const { return placement_; }
    LayoutPlaybackButtons& playbackButtons() { return playbackButtons_; }
    const LayoutPlaybackButtons& playbackButtons() const { return playbackButtons_; }
    LayoutTimelines& timelines() { return timelines_; }
    const LayoutTimelines& timelines() const { return timelines_; }
    // Cameras on panels.
    LayoutPanelDevices& panelDevices() { return panelDevices_; }
    const LayoutPanelDevices& panelDevices() const { return panelDevices_; }
    // Camera sequences on the selected panel of the active layout (the selected monitor's).
    LayoutSequences& cameraSequences() { return cameraSequences_; }
    const LayoutSequences& cameraSequences() const { return cameraSequences_; }
    // The OSD and on-screen-message styles.
    LayoutDisplayStyles& displayStyles() { return displayStyles_; }
    const LayoutDisplayStyles& displayStyles() const { return displayStyles_; }
    // Full screen and target panels. A target action and the full-screen toggle go through the controller's
    // handleTargetAction and toggleFullScreen, which a subclass may replace.
    LayoutTargetPanels& targetPanels() { return targetPanels_; }
    const LayoutTargetPanels& targetPanels() const { return targetPanels_; }
    // The map panels' and layout objects' macro actions.
    LayoutMapActions& mapActions() { return mapActions_; }
    const LayoutMapActions& mapActions() const { return mapActions_; }

    void loadLayouts();
    void ensureLayoutsLoaded();
    void publishLayoutConfigs(int kind);
    void layoutsText(std::string& out);
    const std::string& layoutsText();
    // The layouts text's store. Its setText gives the layouts a new text: the layouts ini takes it as its
    // whole content and the layouts are read again, then the layout, panel, map image and map item records
    // are rebuilt from it and the old device icons get their uids. parsing() while a text is still being
    // parsed off the UI thread (the old layouts are shown until it is applied).
    LayoutsStore& layoutsStore() { return layoutsStore_; }
    const LayoutsStore& layoutsStore() const { return layoutsStore_; }
    // ---- The records of the parts made after the controller, each in place of the one given before
    // (LayoutServices, LayoutClientIdentity, LayoutUserServerSends, LayoutEditorOptions; the last is read by
    // init).
    template <typename Record>
    void replace(Record record)
    {
        static_assert(std::is_same_v<Record, LayoutServices> || std::is_same_v<Record, LayoutClientIdentity> ||
                          std::is_same_v<Record, LayoutUserServerSends> || std::is_same_v<Record, LayoutEditorOptions>,
                      "a record of a part given after the controller");
        static_cast<Record&>(hooks_) = std::move(record);
    }
    // The forms held before go.
    void setEditorForms(LayoutEditorFormSet forms) { hooks_.takeEditorForms(std::move(forms)); }

    // ---- What changes while the controller runs
    // The way to make the layout manager goes, as its giver goes before the controller; a manager made before
    // stays.
    void dropLayoutManagerMaker() { hooks_.makeLayoutManager = nullptr; }
    // The built-in screen's layout is told to nobody any more, as the one told goes before the controller.
    void dropOnLayoutCreated() { hooks_.onLayoutCreated = nullptr; }
    // The client macros' viewer signals, in place of those given before (an empty one: that signal is off).
    void setViewerSignals(LayoutViewerSignals given) { hooks_.viewerSignals = std::move(given); }
    // The monitors the layouts are shown on, in monitor order (not owned), in place of those given before.
    void setLayoutMonitors(std::vector<ILayoutMonitorView*> monitors) { hooks_.monitors = std::move(monitors); }
    // The operator's name, first field of every audit line (a login gives the next one's).
    void setUserName(const std::string& name) { hooks_.userName = name; }
    // Whether the layouts hold edits not stored yet: set by the setup's edits, taken off by a store or a revert.
    void setLayoutsChanged(bool changed) { hooks_.layoutsChanged = changed; }
    // Told of every edit to the layouts, in place of the one given before (the setup's layouts page gives its
    // own while it edits them).
    void setOnLayoutsChanged(std::function<void(bool changed)> changed)
    {
        hooks_.onLayoutsChanged = std::move(changed);
    }
    // Whether one of the export's dialogs runs now.
    void setExportDialogOpen(bool open) { hooks_.exportDialogOpen = open; }
    void heldLayoutsText(std::string& out);
    void clearLayouts();
    void addExternalLayout(TLayout* layout);

    // The sections of the layouts text kept as text (names() in file order).
    const KeptLayoutSections& keptSections() const { return kept_; }
    virtual void init();
    virtual void setEditMode(bool on);
    void resetMonitors();
    std::vector<std::pair<std::string, std::string>> shownLayouts() const;
    void showLayouts(const std::vector<std::pair<std::string, std::string>>& shown);

    // ---- Setup mode, the layout manager and its dialogs: LayoutEditor
    void setLayoutManagerMode(bool on);
    // The layout manager; made by makeLayoutManager the first time it is asked for and, after init, set up
    // from what the controller holds as init sets up a manager given before it. Null without either.
    TfoLayoutManager* layoutManagerForm();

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

    // ---- Monitors
    void monitorRemoving(ILayoutMonitorView* monitor);
    void setRemoteLayout(std::unique_ptr<TLayoutRemote> layout);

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
    TLayout* findReceivedLayout(const std::string& name) const;
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list);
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

    // ---- Full screen and target actions, which a subclass may replace (the parts reach these)
    virtual void toggleFullScreen(const PanelDisplaySettings& settings, ILayoutMonitorView* monitor);
    virtual void handleTargetAction(TargetActionInfo& info);

protected:
    // A new layout for the section of that name, read from the layouts ini; may throw.
    virtual TLayout* createLayout(const std::string& name);
    // The server list alone, for a subclass whose setServer takes neither its devices nor its names.
    void keepServerList(vms_common::kova_core_client::TKovaServerList* list) { hooks_.servers = list; }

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
