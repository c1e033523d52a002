#include "client/viewer/controllers/layout_controller_parts.h"

#include "client/viewer/controllers/layout_controller.h"

#include <string>

LayoutControllerParts::LayoutControllerParts(TCtrlLayout& owner, LayoutControllerHooks& hooks,
                                             std::array<TCtrlPlayback, 2>& playbacks)
    : playbacks_(playbacks), layoutsStore_{hooks.layoutsIni, [&owner] { owner.applyLayoutsIni(); }},
      screens_{hooks.monitors}, playbackButtons_{playbacks_, screens_},
      displayStyles_{hooks.osdStyleCtrl, hooks.osmCtrl,         screens_,
                     hooks.layouts,      hooks.receivedLayouts, hooks.lastLayout},
      // A step of a sequence gives its panel the camera the one way, without marking the layouts changed.
      cameraSequences_{hooks.sequences, screens_, hooks.remoteLayout,
                       [&owner](TLayout* layout, TfoViewerPanel* panel, uint64_t serverId, int32_t deviceId) {
                           owner.setPanelDevice(layout, panel, serverId, deviceId, false);
                       }},
      targetPanels_{{screens_, playbackButtons_, displayStyles_, hooks.settings, hooks.userSchemeId, hooks.userName,
                     hooks.editMode, hooks.inputBlocked, hooks.applyingCommand, hooks.onViewerSelected},
                    targetPanelSteps(owner)},
      timelines_{screens_, playbackButtons_, hooks.deviceList, hooks.servers, hooks.timelineContext},
      panelDevices_{panelDeviceContext(hooks), panelDeviceSteps(owner)},
      mapActions_{screens_,           {hooks.layouts, hooks.receivedLayouts, hooks.remoteLayout},
                  hooks.mapPanelCtrl, hooks.mapItemDeviceUids,
                  hooks.deviceList,   hooks.onMapDeviceSignal},
      editor_{editorContext(hooks), editorSteps(owner)}, placement_{placementContext(hooks), placementSteps(owner)}
{
}

// A target action toggles full screen through the virtual toggleFullScreen, which a subclass may replace.
LayoutTargetPanels::Steps LayoutControllerParts::targetPanelSteps(TCtrlLayout& owner)
{
    LayoutTargetPanels::Steps steps;
    steps.showLayout = [&owner](TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify) {
        owner.showLayout(layout, monitor, checkDecoder, notify);
    };
    steps.wireLayout = [&owner](TLayout* layout) { owner.assignLayoutEvents(layout); };
    steps.panelSelected = [&owner](TfoViewerPanel* panel) { owner.panelSelected(panel); };
    steps.holdSourceUpdates = [this] { return placement_.acquireSourceUpdateGuard(); };
    steps.knowsLayout = [&owner](const TLayout* layout) { return owner.knowsLayout(layout); };
    steps.toggleFullScreen = [&owner](const PanelDisplaySettings& display, ILayoutMonitorView* monitor) {
        owner.toggleFullScreen(display, monitor);
    };
    return steps;
}

LayoutPanelDevices::Context LayoutControllerParts::panelDeviceContext(LayoutControllerHooks& hooks)
{
    return {screens_,
            playbackButtons_,
            hooks.layouts,
            hooks.receivedLayouts,
            hooks.remoteLayout,
            hooks.deviceList,
            hooks.settings,
            hooks.userName,
            hooks.editMode,
            hooks.inputBlocked,
            hooks.layoutsChanged,
            hooks.clientApi,
            hooks.onViewerSelected,
            hooks.onLayoutsChanged};
}

LayoutPanelDevices::Steps LayoutControllerParts::panelDeviceSteps(TCtrlLayout& owner)
{
    LayoutPanelDevices::Steps steps;
    steps.stopSequence = [this](const std::string& panelTag) { cameraSequences_.stopSequence(panelTag); };
    steps.syncTimelines = [&owner] { owner.syncTimelines(); };
    steps.holdSourceUpdates = [this] { return placement_.acquireSourceUpdateGuard(); };
    steps.fullScreenStandsInFor = [this](const TLayout* fullScreen, const TLayout* behind) {
        return targetPanels_.fullScreenStandsInFor(fullScreen, behind);
    };
    return steps;
}

LayoutEditor::Context LayoutControllerParts::editorContext(LayoutControllerHooks& hooks)
{
    return {hooks.layoutManager,
            hooks.newLayoutDialog,
            hooks.nameDialog,
            hooks.eventHistorySettings,
            hooks.layoutModel,
            hooks.layouts,
            hooks.externalLayouts,
            hooks.monitors,
            hooks.lastLayout,
            hooks.layoutsChanged,
            hooks.layoutManagerMode,
            hooks.userName,
            hooks.settings,
            hooks.userSchemeId,
            hooks.mediaService,
            hooks.sharedService,
            hooks.osdStyleCtrl,
            hooks.osmCtrl,
            hooks.mapPanelCtrl,
            hooks.servers,
            hooks.deviceList,
            hooks.showWarning,
            hooks.askQuestion,
            hooks.macrosUsingLayout,
            hooks.isLayoutInMultiLayout,
            hooks.onButtonMacroRemoved,
            hooks.onLayoutRenamed,
            hooks.onLayoutDeleted,
            hooks.onSetupTabsVisible,
            hooks.editButtonMacro,
            hooks.onLayoutNameAccepted};
}

LayoutEditor::Steps LayoutControllerParts::editorSteps(TCtrlLayout& owner)
{
    LayoutEditor::Steps steps;
    steps.activeLayout = [&owner] { return owner.activeLayout(); };
    steps.selectedMonitor = [&owner] { return owner.selectedMonitor(); };
    // Through the virtual createLayout: a subclass's layouts are the ones made.
    steps.createLayout = [&owner](const std::string& name) { return owner.createLayout(name); };
    steps.wireLayout = [&owner](TLayout* layout) { owner.assignLayoutEvents(layout); };
    steps.showLayout = [&owner](TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify) {
        owner.showLayout(layout, monitor, checkDecoder, notify);
    };
    steps.setMonitorLayout = [&owner](TLayout* layout, ILayoutMonitorView* monitor, bool notify) {
        owner.setMonitorLayout(layout, monitor, notify);
    };
    steps.setLastLayout = [this](TLayout* layout) { placement_.setLastLayout(layout); };
    steps.selectLayout = [&owner](const std::string& name) { return owner.selectLayout(name); };
    steps.resetMonitors = [&owner] { owner.resetMonitors(); };
    steps.clearAllMonitors = [&owner] { owner.clearAllMonitors(); };
    steps.setModified = [&owner] { owner.setModified(); };
    steps.reloadLayouts = [&owner] { owner.loadLayouts(); };
    steps.publishLayoutConfigs = [&owner](int kind) { owner.publishLayoutConfigs(kind); };
    steps.findOsmStyle = [&owner](const std::string& nameOrId) { return owner.findOsmStyle(nameOrId); };
    return steps;
}

LayoutMonitorPlacement::Context LayoutControllerParts::placementContext(LayoutControllerHooks& hooks)
{
    return {hooks.monitors,
            hooks.layouts,
            hooks.externalLayouts,
            hooks.receivedLayouts,
            hooks.remoteLayout,
            hooks.lastLayout,
            hooks.layoutsLoaded,
            hooks.applyingCommand,
            hooks.editMode,
            hooks.inputBlocked,
            hooks.userName,
            hooks.mediaService,
            hooks.sequences,
            hooks.showWarning,
            hooks.onBeforeMonitorLayoutChange,
            hooks.onMonitorLayoutChanged,
            hooks.onLayoutShown,
            hooks.onLayoutChanged};
}

LayoutMonitorPlacement::Steps LayoutControllerParts::placementSteps(TCtrlLayout& owner)
{
    LayoutMonitorPlacement::Steps steps;
    steps.ensureLayoutsLoaded = [&owner] { owner.ensureLayoutsLoaded(); };
    steps.syncTimelines = [&owner] { owner.syncTimelines(); };
    steps.selectedMonitor = [&owner] { return owner.selectedMonitor(); };
    steps.primaryMonitor = [&owner] { return owner.primaryMonitor(); };
    return steps;
}
