#include "client/viewer/controllers/layout_controller_parts.h"

#include "client/viewer/controllers/layout_controller.h"

#include <string>

LayoutControllerParts::LayoutControllerParts(TCtrlLayout& owner, std::array<TCtrlPlayback, 2>& playbacks,
                                             LayoutControllerContext context)
    : hooks_(std::move(context)),
      playbacks_(playbacks), layoutsStore_{hooks_.layoutsIni, [&owner] { owner.applyLayoutsIni(); }},
      screens_{hooks_.monitors}, playbackButtons_{playbacks_, screens_},
      displayStyles_{hooks_.osdStyleCtrl, hooks_.osmCtrl,         screens_,
                     hooks_.layouts,      hooks_.receivedLayouts, hooks_.lastLayout},
      // A step of a sequence gives its panel the camera the one way, without marking the layouts changed.
      cameraSequences_{hooks_.sequences, screens_, hooks_.remoteLayout,
                       [this](TLayout* layout, TfoViewerPanel* panel, uint64_t serverId, int32_t deviceId) {
                           panelDevices_.setPanelDevice(layout, panel, serverId, deviceId, false);
                       }},
      targetPanels_{{screens_, playbackButtons_, displayStyles_, hooks_.settings, hooks_.userSchemeId, hooks_.userName,
                     hooks_.editMode, hooks_.inputBlocked, hooks_.applyingCommand, hooks_.onViewerSelected},
                    targetPanelSteps(owner)},
      timelines_{screens_, playbackButtons_, hooks_.deviceList, hooks_.servers, hooks_.timelineContext},
      panelDevices_{panelDeviceContext(hooks_), panelDeviceSteps(owner)}, mapActions_{screens_,
                                                                                      {hooks_.layouts,
                                                                                       hooks_.receivedLayouts,
                                                                                       hooks_.remoteLayout},
                                                                                      hooks_.mapPanelCtrl,
                                                                                      hooks_.mapItemDeviceUids,
                                                                                      hooks_.deviceList,
                                                                                      hooks_.onMapDeviceSignal},
      editor_{editorContext(hooks_), editorSteps(owner)}, placement_{placementContext(hooks_), placementSteps(owner)}
{
}

// A target action toggles full screen through the virtual toggleFullScreen, which a subclass may replace.
LayoutTargetPanels::Steps LayoutControllerParts::targetPanelSteps(TCtrlLayout& owner)
{
    LayoutTargetPanels::Steps steps;
    steps.showLayout = [this](TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify) {
        placement_.showLayout(layout, monitor, checkDecoder, notify);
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
    steps.syncTimelines = [this] { timelines_.syncTimelines(); };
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
    steps.activeLayout = [this] { return screens_.activeLayout(); };
    steps.selectedMonitor = [this] { return screens_.selectedMonitor(); };
    // Through the virtual createLayout: a subclass's layouts are the ones made.
    steps.createLayout = [&owner](const std::string& name) { return owner.createLayout(name); };
    steps.wireLayout = [&owner](TLayout* layout) { owner.assignLayoutEvents(layout); };
    steps.showLayout = [this](TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify) {
        placement_.showLayout(layout, monitor, checkDecoder, notify);
    };
    steps.setMonitorLayout = [this](TLayout* layout, ILayoutMonitorView* monitor, bool notify) {
        placement_.setMonitorLayout(layout, monitor, notify);
    };
    steps.setLastLayout = [this](TLayout* layout) { placement_.setLastLayout(layout); };
    steps.selectLayout = [this](const std::string& name) { return placement_.selectLayout(name); };
    steps.resetMonitors = [&owner] { owner.resetMonitors(); };
    steps.clearAllMonitors = [this] { placement_.clearAllMonitors(); };
    steps.setModified = [this] { panelDevices_.setModified(); };
    steps.reloadLayouts = [&owner] { owner.loadLayouts(); };
    steps.publishLayoutConfigs = [&owner](int kind) { owner.publishLayoutConfigs(kind); };
    steps.findOsmStyle = [this](const std::string& nameOrId) { return displayStyles_.findOsmStyle(nameOrId); };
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
            hooks.viewerSignals.onLayoutChanged};
}

LayoutMonitorPlacement::Steps LayoutControllerParts::placementSteps(TCtrlLayout& owner)
{
    LayoutMonitorPlacement::Steps steps;
    steps.ensureLayoutsLoaded = [&owner] { owner.ensureLayoutsLoaded(); };
    steps.syncTimelines = [this] { timelines_.syncTimelines(); };
    steps.selectedMonitor = [this] { return screens_.selectedMonitor(); };
    steps.primaryMonitor = [this] { return screens_.primaryMonitor(); };
    return steps;
}
