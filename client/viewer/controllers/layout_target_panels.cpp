/*
 * Moves a camera onto target panels or into a monitor's full-screen layout, and back.
 * handleTargetAction picks the monitor, then either fills the target panels watching it or builds
 * PanelDisplaySettings and goes through steps_.toggleFullScreen. fullScreenReturns_ links the two
 * directions: entering full screen stores the layout behind and the panel number, and leaving
 * takes the entry out and checks that the layout is still known before touching it. Zoom, playback
 * time and the playing state are read before a switch and put back after it, so the order of steps
 * matters.
 */
#include "client/viewer/controllers/layout_target_panels.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/viewer/controllers/layout_display_styles.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/layout_playback_buttons.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/controls/playback_form.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/maps/map_panel_controller.h"
#include "client/viewer/panels/panel_display_settings.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/panel_video_zoom.h"
#include "client/viewer/panels/viewer_panel_controls.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/model/environment/client_environment.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kTargetPanelType = 4;
// Compared with the panelType of an action, while kTargetPanelType is looked up among a layout's
// panels. The two share a value but answer different questions.
constexpr int kAlwaysFullScreenKind = 4;

// Display types 1 and 5 show live video, 2 and 6 recorded video; any other none.
int panelTypeForDisplay(int displayType)
{
    // 1 and 2 map to themselves, so a value already reduced here can be reduced again: 5 gives 1,
    // and 1 gives 1. handleTargetAction uses this to compare a full-screen mode with a raw display
    // type.
    if (displayType == 1 || displayType == 5) {
        return 1;
    }
    if (displayType == 2 || displayType == 6) {
        return 2;
    }
    return 0;
}

// The full-screen layout's view of the camera the display settings name.
FullScreenRequest fullScreenRequestFor(const PanelDisplaySettings& display)
{
    FullScreenRequest request;
    // The mode is the reduced type: display type 6 becomes 2, an unlisted one 0. The request
    // carries no playback time, so handleTargetAction sets that on the playback itself after the
    // toggle.
    request.mode = panelTypeForDisplay(display.displayType);
    request.serverId = display.serverId;
    request.deviceId = display.deviceId;
    request.fitToWindow = display.extraValue;
    request.osdStyle = display.osdStyle;
    request.onScreenMessage = display.osmStyle;
    request.playbackIndex = display.playbackIndex;
    request.playbackSpeed = static_cast<int32_t>(display.playbackValue);
    return request;
}

}  // namespace

bool LayoutTargetPanels::showsFullScreen(const ILayoutMonitorView* monitor) const
{
    if (monitor == nullptr) {
        return false;
    }
    TFullScreenLayout* fullScreen = monitor->fullScreenLayout();
    // Having a full-screen layout is not enough: it must be the layout the monitor holds now, and
    // its background must not be hidden.
    return fullScreen != nullptr && monitor->layout() == fullScreen && fullScreen->background != nullptr &&
           !fullScreen->background->isHidden();
}

TLayout* LayoutTargetPanels::fullScreenLayoutBehind(const ILayoutMonitorView* monitor) const
{
    if (!showsFullScreen(monitor)) {
        return nullptr;
    }
    // An entry is erased only when toggleFullScreen leaves full screen, so one may exist while the
    // monitor shows something else; hence the check above. The stored pointer is passed to
    // knowsLayout and not dereferenced here, since the layout may be gone.
    const auto back = fullScreenReturns_.find(monitor);
    return back != fullScreenReturns_.end() && steps_.knowsLayout(back->second.layoutBehind) ? back->second.layoutBehind
                                                                                             : nullptr;
}

void LayoutTargetPanels::toggleFullScreen(const PanelDisplaySettings& display, ILayoutMonitorView* monitor)
{
    if (monitor == nullptr) {
        return;
    }
    TFullScreenLayout* fullScreen = monitor->fullScreenLayout();
    if (fullScreen == nullptr) {
        return;
    }
    // Kept in a local so that it lasts to the end of the function on each return path; without the
    // step the guard is simply null.
    const auto guard = steps_.holdSourceUpdates ? steps_.holdSourceUpdates() : nullptr;
    if (showsFullScreen(monitor)) {
        // Copied, because the erase below would leave a reference dangling. When nothing was
        // stored, operator[] supplies an entry with a null layout, and knowsLayout decides that
        // case too.
        const FullScreenReturn back = fullScreenReturns_[monitor];
        fullScreenReturns_.erase(monitor);
        TLayout* behind = back.layoutBehind;
        // With nothing to return to, full screen is hidden and reset, and the monitor is given no
        // other layout here. The pointer must not be dereferenced before this test.
        if (!steps_.knowsLayout(behind)) {
            fullScreen->setLayoutVisible(false);
            fullScreen->reset();
            return;
        }
        // The timeline state and the zoom have to be taken while the full-screen panels still hold
        // them, before the layouts are switched and reset() runs.
        if (fullScreen->timelinePanel != nullptr) {
            fullScreen->timelinePanel->saveState();
        }
        PanelZoomState zoom;
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(fullScreen->selectedPanel)) {
            zoom = video->digitalZoom().state();
        }
        steps_.showLayout(behind, monitor, false, true);
        // The panel is found again by its number, not by a kept pointer. If it has gone or is no
        // longer a video panel, the zoom is dropped and the return still completes.
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(behind->panels.findByNumber(back.panelId))) {
            video->digitalZoom().setState(zoom);
        }
        vms_common::logger::Logger::instance().userf("%s;SelectLayout;Operator;Live;LayoutName=%s",
                                                     kova::auditField(context_.userName).c_str(),
                                                     kova::auditField(behind->sectionName).c_str());
        fullScreen->setLayoutVisible(false);
        fullScreen->reset();
        return;
    }
    steps_.wireLayout(fullScreen);
    TLayout* behind = monitor->layout();
    if (behind != nullptr) {
        // Off while the full-screen layout takes this one's place, and set to true at the end
        // whatever it was before. An early return added in between would leave it off.
        behind->reloadOnShow = false;
        fullScreenReturns_[monitor] = FullScreenReturn{behind, display.panelId};
    }
    fullScreen->userSettings = context_.settings;
    fullScreen->panelOperations().setUserSchemeId(context_.userSchemeId);
    fullScreen->setView(fullScreenRequestFor(display));
    // Stays at its default when no layout is behind or the numbered panel is not a video panel.
    // The default is then applied below, so the full-screen panel does not keep the zoom of an
    // earlier camera.
    PanelZoomState zoom;
    if (behind != nullptr) {
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(behind->panels.findByNumber(display.panelId))) {
            zoom = video->digitalZoom().state();
        }
    }
    steps_.showLayout(fullScreen, monitor, false, true);
    const int type = panelTypeForDisplay(display.displayType);
    // For a display type that is neither live nor recorded, the type is 0 and no panel is looked
    // up; the full-screen layout keeps the selection it already has.
    if (TfoViewerPanel* panel = type != 0 ? fullScreen->panels.findByType(type) : nullptr) {
        fullScreen->setSelectedPanel(panel);
        steps_.panelSelected(panel);
    }
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(fullScreen->selectedPanel)) {
        video->digitalZoom().setState(zoom);
    }
    if (behind != nullptr) {
        behind->reloadOnShow = true;
    }
    vms_common::logger::Logger::instance().userf(
        "%s;FullScreen;Operator;Live;MonitorId=%s,ServerId=%s,DeviceId=%d", kova::auditField(context_.userName).c_str(),
        kova::auditField(monitor->name()).c_str(), std::to_string(fullScreen->getServerId()).c_str(),
        fullScreen->getDeviceId());
}

TfoViewerPanelTarget* LayoutTargetPanels::findTargetPanel(const ILayoutMonitorView* monitor) const
{
    if (monitor == nullptr) {
        return nullptr;
    }
    const int number = monitor->number();
    if (number < 1 || number > 4) {
        return nullptr;
    }
    for (ILayoutMonitorView* screen : context_.screens.monitors()) {
        if (screen == nullptr || screen->kind() != ILayoutMonitorView::kLocalScreen || screen->layout() == nullptr) {
            continue;
        }
        // Only the first panel of type 4 in each layout is considered. If that one does not watch
        // this monitor, a second one in the same layout is not tried and the search goes on to the
        // next screen.
        auto* target = qobject_cast<TfoViewerPanelTarget*>(screen->layout()->panels.findByType(kTargetPanelType));
        if (target != nullptr && target->isSourceEnabled(number)) {
            return target;
        }
    }
    return nullptr;
}

void LayoutTargetPanels::clearAllTargetPanels()
{
    for (ILayoutMonitorView* screen : context_.screens.monitors()) {
        if (screen == nullptr || screen->kind() != ILayoutMonitorView::kLocalScreen || screen->layout() == nullptr) {
            continue;
        }
        // There is no isSourceEnabled test here, so a panel is cleared whichever monitors it
        // watches.
        if (auto* target = qobject_cast<TfoViewerPanelTarget*>(screen->layout()->panels.findByType(kTargetPanelType))) {
            target->deactivate();
        }
    }
}

void LayoutTargetPanels::showDeviceOnTargetPanel(TfoViewerPanelTarget* panel, uint64_t serverId, int32_t deviceId,
                                                 int displayType, int32_t /*osdStyleId*/, const std::string& osmId,
                                                 int playbackIndex)
{
    if (panel == nullptr) {
        return;
    }
    // The old camera is released first, and the display type and playback index are in place
    // before setDeviceId names the new camera.
    panel->deactivate();
    panel->streamDisplayType = displayType;
    panel->viewerId = playbackIndex;
    panel->setDeviceId(serverId, deviceId);
    panel->setOsmConfig(context_.styles.findOsmStyle(osmId));
    const TLayout::DeviceViewerPtr& viewer = panel->viewer();
    if (viewer && context_.onViewerSelected) {
        // Taken after setDeviceId, so the callback gets the viewer the panel has for the new
        // camera. Other kinds, and a panel without a viewer, are not announced.
        const int kind = viewer->displayType();
        if (kind == 1 || kind == 5 || kind == 21) {
            context_.onViewerSelected(viewer);
        }
    }
    panel->refreshViewer();
}

void LayoutTargetPanels::showOnTargetPanels(const TLayout::TargetActionInfo& info, ILayoutMonitorView* monitor,
                                            int playbackIndex)
{
    if (monitor == nullptr) {
        return;
    }
    const int number = monitor->number();
    for (ILayoutMonitorView* screen : context_.screens.monitors()) {
        if (screen == nullptr || screen->kind() != ILayoutMonitorView::kLocalScreen || screen->layout() == nullptr) {
            continue;
        }
        TLayout* layout = screen->layout();
        auto* target = qobject_cast<TfoViewerPanelTarget*>(layout->panels.findByType(kTargetPanelType));
        // More than one screen may have a panel watching this number, and each of them gets the
        // camera, whereas findTargetPanel stops at the first. handleTargetAction comes here only
        // after that search has accepted the number as 1 to 4.
        if (target == nullptr || !target->isSourceEnabled(number)) {
            continue;
        }
        PanelZoomState zoom;
        if (auto* source = qobject_cast<TfoViewerPanelVideo*>(layout->panels.findByNumber(info.panelId))) {
            zoom = source->digitalZoom().state();
        }
        showDeviceOnTargetPanel(target, info.serverId, info.deviceId, info.streamDisplayType, info.osdStyleId,
                                info.osmId, playbackIndex);
        // Applied after the camera has been changed. When no video panel was found this is the
        // default state, so the zoom used for the previous camera does not carry over.
        target->digitalZoom().setState(zoom);
    }
}

void LayoutTargetPanels::handleTargetAction(TLayout::TargetActionInfo& info)
{
    ILayoutMonitorView* monitor = nullptr;
    for (ILayoutMonitorView* candidate : context_.screens.monitors()) {
        // The first local screen whose current layout has the action's tag wins. If none has it,
        // the selected monitor stands in, and without that either the action is dropped.
        if (candidate != nullptr && candidate->kind() == ILayoutMonitorView::kLocalScreen &&
            candidate->layout() != nullptr && candidate->layout()->tag == info.layoutTag) {
            monitor = candidate;
            break;
        }
    }
    if (monitor == nullptr) {
        monitor = context_.screens.selectedMonitor();
    }
    if (monitor == nullptr) {
        return;
    }
    // An action without a camera clears the target panels of all local screens, not just those
    // watching this monitor. A full-screen view is left as it is.
    if (info.serverId == 0 || info.deviceId == 0) {
        clearAllTargetPanels();
        return;
    }
    TLayout* layout = monitor->layout();
    if (layout == nullptr) {
        return;
    }
    const auto guard = steps_.holdSourceUpdates ? steps_.holdSourceUpdates() : nullptr;
    int playbackIndex = 0;
    if (auto* source = qobject_cast<TfoViewerPanelVideo*>(layout->panels.findByNumber(info.panelId))) {
        playbackIndex = source->viewerId;
    }
    TCtrlPlayback* playback = context_.playbacks.getPlayback(playbackIndex);
    // Read before anything is switched; the last step uses it to start the playback again if it
    // has stopped by then.
    const bool wasPlaying = playback != nullptr && playback->playing();
    const bool fullScreenShown = showsFullScreen(monitor);
    TfoViewerPanelTarget* watching = findTargetPanel(monitor);
    TfoViewerPanel* toSelect = nullptr;
    // Target panels are used only while the monitor is not in full screen. An action raised in
    // full screen therefore takes the other branch, even when a panel watches the monitor.
    if (watching != nullptr && info.panelType != kAlwaysFullScreenKind && !fullScreenShown) {
        showOnTargetPanels(info, monitor, playbackIndex);
        watching->setSelected(true);
    } else {
        PanelDisplaySettings display;
        display.displayType = info.streamDisplayType;
        display.deviceId = info.deviceId;
        display.serverId = info.serverId;
        display.extraValue = info.fitMode;
        if (std::optional<vms_common::kova_core_client::osd::Style> style =
                context_.styles.findOsdStyle(info.osdStyleId)) {
            display.osdStyle = *style;
        }
        display.osmStyle = context_.styles.findOsmStyle(info.osmId);
        display.panelId = info.panelId;
        const int64_t speed = playback != nullptr ? playback->speed() : 0;
        display.playbackValue = speed;
        display.playbackIndex = playbackIndex;
        TFullScreenLayout* fullScreen = monitor->fullScreenLayout();
        // Types are compared after reduction, so display type 5 for a camera shown with mode 1 is
        // the same view and leads back to the layout behind, while type 2 for that camera is a
        // different one.
        const bool sameView = fullScreen != nullptr && fullScreen->getServerId() == info.serverId &&
                              fullScreen->getDeviceId() == info.deviceId &&
                              panelTypeForDisplay(fullScreen->mode) == panelTypeForDisplay(info.streamDisplayType);
        if (!fullScreenShown || sameView) {
            context_.applyingCommand = true;
            const bool playbackView = info.streamDisplayType == 2 || info.streamDisplayType == 6;
            bool hasTime = false;
            if (playbackView && playback != nullptr) {
                display.playbackTime = playback->deviceDateTime(info.serverId, info.deviceId);
                hasTime = display.playbackTime.value() != 0;
            }
            steps_.toggleFullScreen(display, monitor);
            // Looked up again because the toggle may have changed the monitor's layout. The target
            // panel is selected only if it belongs to the layout now on this monitor; in full
            // screen the selection goes to that layout's own panel.
            TfoViewerPanelTarget* target = findTargetPanel(monitor);
            if (target != nullptr && monitor->layout() != nullptr && monitor->layout()->panels.IndexOf(target) >= 0 &&
                !showsFullScreen(monitor)) {
                toSelect = target;
            } else if (fullScreen != nullptr && showsFullScreen(monitor)) {
                toSelect = fullScreen->selectedPanel;
            }
            // A zero time means the playback had no position for this camera, and it is not
            // written back.
            if (hasTime && playback != nullptr) {
                playback->setPlaybackDateTime(display.playbackTime, std::string());
            }
            context_.applyingCommand = false;
        } else if (fullScreen != nullptr) {
            // The display settings carry the controller's index and speed.
            fullScreen->setView(fullScreenRequestFor(display));
            fullScreen->setLayoutVisible(true);
            toSelect = fullScreen->selectedPanel;
        }
        if (toSelect != nullptr) {
            toSelect->setSelected(true);
        }
    }
    showControlsTab(info.streamDisplayType, playbackIndex);
    if (wasPlaying && playback != nullptr) {
        playback->startIfStopped();
    }
}

void LayoutTargetPanels::selectPanelByNumber(int number)
{
    if (context_.editMode || context_.inputBlocked != 0) {
        return;
    }
    ILayoutMonitorView* monitor = context_.screens.selectedMonitor();
    if (monitor == nullptr || !monitor->isActive() || monitor->kind() != ILayoutMonitorView::kLocalScreen ||
        monitor->layout() == nullptr) {
        return;
    }
    if (showsFullScreen(monitor)) {
        // Empty settings are enough, since the way out of full screen does not read them. The
        // layout must be fetched again afterwards because the toggle replaces it.
        steps_.toggleFullScreen(PanelDisplaySettings(), monitor);
        if (monitor->layout() == nullptr) {
            return;
        }
    }
    TLayout* layout = monitor->layout();
    std::vector<TfoViewerPanel*> visible;
    for (TfoViewerPanel* panel : layout->panels) {
        const int type = panel->getPanelType();
        if (panel->isVisible() && (type == 1 || type == 2 || type == 4 || type == 5 || type == 6 || type == 25)) {
            visible.push_back(panel);
        }
    }
    if (number < 1 || visible.empty()) {
        return;
    }
    // Rows are told apart by exact y: panels at (0,0), (300,0) and (0,200) count as 1, 2 and 3,
    // but one placed a pixel lower starts a new row. Panels at the same position keep the layout's
    // order.
    std::stable_sort(visible.begin(), visible.end(), [](const TfoViewerPanel* a, const TfoViewerPanel* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    // Numbers past the end wrap round: with 5 panels, 7 gives (7 - 1) % 5 = 1, the second panel.
    // The test for number < 1 above keeps the cast from turning a negative value into a huge
    // index.
    TfoViewerPanel* panel = visible[static_cast<size_t>(number - 1) % visible.size()];
    layout->setSelectedPanel(panel);
    // When a target panel watches this monitor, choosing a video panel also sends its camera
    // there, as an action of that panel.
    if (findTargetPanel(monitor) != nullptr) {
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
            video->sendTargetAction();
        }
    }
}

void LayoutTargetPanels::showControlsTab(int displayType, int playbackIndex)
{
    // Remote screens are included, as the kind of the monitor is not tested here.
    for (ILayoutMonitorView* monitor : context_.screens.monitors()) {
        if (monitor == nullptr || monitor->layout() == nullptr) {
            continue;
        }
        std::vector<TfoViewerPanel*> panels(monitor->layout()->panels.begin(), monitor->layout()->panels.end());
        ::selectControlsTab(panels, displayType, playbackIndex);
    }
}

bool LayoutTargetPanels::fullScreenStandsInFor(const TLayout* fullScreen, const TLayout* behind) const
{
    for (const auto& [monitor, back] : fullScreenReturns_) {
        // Goes by the stored entries, not by what is visible now. The monitors used as keys are
        // called, so they must still exist.
        if (monitor != nullptr && fullScreen == monitor->fullScreenLayout() && back.layoutBehind == behind) {
            return true;
        }
    }
    return false;
}
