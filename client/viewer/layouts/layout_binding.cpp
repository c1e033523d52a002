// How a layout binds a panel it created by its kind. The panels' hooks call back into the layout when they
// run; copies of the owner's callbacks are taken when the panel is bound, so the owner sets its callbacks
// before the first panel exists.
#include "client/viewer/layouts/layout_binding.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/panel_kinds.h"

#include "client/viewer/controls/live_controls_form.h"
#include "client/viewer/controls/playback_form.h"
#include "client/viewer/panels/panel_video_zoom.h"
#include "client/viewer/panels/viewer_panel_audio.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_controls.h"
#include "client/viewer/panels/viewer_panel_counter.h"
#include "client/viewer/panels/viewer_panel_device_list.h"
#include "client/viewer/panels/viewer_panel_dewarping.h"
#include "client/viewer/panels/viewer_panel_event_history.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/viewer/panels/viewer_panel_geo_map.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/widgets/controls/custom_label.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/userserver/counter_status.h"
#include "common/system/messages/message_poster.h"

#include <QScrollArea>

namespace kct = vms_common::kova_core_types;

namespace {

// Object message that hands a target action to the main controller (a shared TargetActionInfo).
constexpr int kTargetActionMessage = 116;

// The playback and live parts of a controls panel (codes 7, 8, 9); none for any other panel.
struct ControlsParts {
    TfoPlayback* playback = nullptr;
    TfoLiveControls* live = nullptr;
};

// The cast answers null for a null panel as for another class, so callers need no check of their
// own. Either pointer may be null by itself, and both point into the panel and must not be kept
// beyond its life.
ControlsParts controlsPartsOf(TfoViewerPanel* panel)
{
    const auto* controls = qobject_cast<TfoViewerPanelControls*>(panel);
    if (controls == nullptr) {
        return {};
    }
    return {controls->playbackForm(), controls->liveControlsForm()};
}

// The match is exact and case-sensitive on the section name: "Full Screen" is special, "full
// screen" is not. Renaming such a layout therefore changes where handleTargetAction sends its
// actions.
bool isSpecialTargetLayout(const std::string& name)
{
    return name == "Full Screen" || name == "Vexor Search" || name == "Video Tags" || name == "Edge Recordings";
}

}  // namespace

// TLayout passes *this while its own members are still being constructed, so this may only store
// the reference and must not read the layout here.
LayoutBinding::LayoutBinding(TLayout& layout) : layout_(layout)
{
}

// Hooks that capture this read the layout and its current callbacks each time they run, so they
// follow later changes, but the layout must outlive their use. Callbacks copied by the setters
// stay as they were at binding. Binding a panel again overwrites its hooks.
void LayoutBinding::bindPanel(TfoViewerPanel* panel, DisplayType code)
{
    if (panel == nullptr) {
        return;
    }
    panel->snapRect = [this](QRect proposed) { return layout_.sizing().snapTargets(proposed); };
    panel->onDragMove = [this](int panelNumber) { layout_.sizing().showGuideLines(panelNumber); };
    panel->onDragEnd = [this] { layout_.sizing().hideGuideLines(); };
    panel->onDeleteRequested = [this] {
        if (layout_.callbacks().onDeletePanelRequest) {
            layout_.callbacks().onDeletePanelRequest();
        }
    };
    // Without a designViewQuery the answer is false, the same as outside design view.
    panel->canSelect = [this] {
        return layout_.callbacks().designViewQuery ? layout_.callbacks().designViewQuery() : false;
    };
    panel->onGeometryChanged = [this] {
        // A resizable scroll area sizes its widget itself; only when that is off does the layout
        // keep its own size and scrolling to the selected panel make sense.
        if (layout_.scrollArea != nullptr && !layout_.scrollArea->widgetResizable()) {
            layout_.sizing().scrollToSelectedPanel();
        }
        if (layout_.callbacks().onPanelGeometryChanged) {
            layout_.callbacks().onPanelGeometryChanged();
        }
    };
    panel->onSelected = [this](TfoViewerPanel* selected) { layout_.setSelectedPanel(selected); };
    panel->onSettingsChanged = [this](TfoViewerPanel* changed) {
        // The flag is read when the change arrives, so setting actionsDisabled around a bulk
        // change keeps it from the owner. Geometry changes are reported regardless of it.
        if (changed != nullptr && !layout_.actionsDisabled && layout_.callbacks().onPanelChanged) {
            layout_.callbacks().onPanelChanged();
        }
    };
    // The background must exist by now, or there is nothing to connect to; a layout made with
    // DeferWidgets needs ensureWidgets first. Unlike the hooks, connections add up: binding the
    // same panel twice would relay each press twice. Qt drops the connection when either widget is
    // destroyed.
    QObject::connect(panel, &QCustomWidget::mouseDown, layout_.background, &QCustomLabel::mouseDown);

    // This runs for every code and picks video panels by class, so classes derived from the video
    // panel get these hooks too. It comes before the kind's own binder, which may hand the panel
    // to the owner.
    setVideoPanelProperties(panel);
    // The binder is chosen by the code, not by the panel's class, and may be null for a kind with
    // nothing more to bind. Each setter casts again, so a code that does not fit the panel binds
    // nothing extra.
    if (const PanelKind::Binder bind = panelKindOf(code).bind) {
        (this->*bind)(panel);
    }
}

void LayoutBinding::setVideoPanelProperties(TfoViewerPanel* panel)
{
    auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
    if (video == nullptr) {
        return;
    }
    // A direct copy leaves the hook empty when the owner set no callback, while the wrapped hooks
    // below are always set and fall back to a default answer.
    video->onDeviceDropped = layout_.callbacks().onDeviceDropped;
    // A dropped device group comes as its text.
    video->onDeviceGroupDropped = layout_.callbacks().onPanelTextAction;
    // Layouts from before server ids store a server by its IPv4 address.
    video->serverIdFromLegacy = [query = layout_.callbacks().serverIdByAddressQuery](int address) {
        // Zero stays the answer when there is no query or the query leaves the id untouched.
        uint64_t serverId = 0;
        if (query) {
            // An address with its top bit set arrives as a negative int; the cast keeps the bits,
            // so -2 becomes 4294967294.
            query(static_cast<unsigned int>(address), serverId);
        }
        return serverId;
    };
    video->digitalZoom().onZoomChanged = layout_.callbacks().onVideoPanelChanged;
    video->captionForDevice = [query = layout_.callbacks().deviceNameQuery](uint64_t serverId, int deviceId) {
        return query ? query(serverId, deviceId) : std::string();
    };
    // Goes through the binding rather than a copied callback, so the layout's tag, name and target
    // mode are those at the time of the action.
    video->onTargetAction = [this](TargetActionInfo& info) { handleTargetAction(info); };
    // The owner's callback takes the pointer as const: it can keep a share of the viewer but
    // cannot replace the one the panel holds.
    video->onViewerAttached = [started = layout_.callbacks().onViewerStarted](TLayout::DeviceViewerPtr& viewer) {
        if (started) {
            started(viewer);
        }
    };
    video->onViewerDetached = [stopped = layout_.callbacks().onViewerStopped](TLayout::DeviceViewerPtr& viewer) {
        if (stopped) {
            stopped(viewer);
        }
    };
}

void LayoutBinding::setLivePanelProperties(TfoViewerPanel* panel)
{
    auto* live = qobject_cast<TfoViewerPanelLive*>(panel);
    if (live == nullptr) {
        return;
    }
    // The key is the section name, a dot and the text: "Door" in layout "Lobby" gives
    // "Lobby.Door". The name is read at the click, so a renamed layout sends its new name, while
    // the callback is the one copied at binding.
    live->regionClickHandler = [this, liveKey = layout_.callbacks().onLiveKey](const std::string& text) {
        if (liveKey) {
            liveKey(layout_.sectionName + "." + text);
        }
    };
    // A right click replays the last moments of the camera: recorded video, for operators who may play it.
    live->flashbackEnabled = layout_.hasRight("PlaybackControl");
    // Told last, so the owner receives a panel whose hooks and flashback right are already set.
    if (layout_.callbacks().onLivePanelAdded) {
        layout_.callbacks().onLivePanelAdded(live);
    }
}

// Dewarping panels are announced through the same callback as live ones, but get no region click
// handler or flashback setting here.
void LayoutBinding::setDewarpingPanelProperties(TfoViewerPanel* panel)
{
    auto* dewarping = qobject_cast<TfoViewerPanelDewarping*>(panel);
    if (dewarping != nullptr && layout_.callbacks().onLivePanelAdded) {
        layout_.callbacks().onLivePanelAdded(dewarping);
    }
}

void LayoutBinding::setTimelinePanelProperties(TfoViewerPanel* panel)
{
    auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(panel);
    if (timeline == nullptr) {
        return;
    }
    // The owner is told before the hooks, rights and colour scheme below are set, so a hook it
    // assigned here to onDestroyed or onCameraSelected would be overwritten.
    if (layout_.callbacks().onTimelinePanelAdded) {
        layout_.callbacks().onTimelinePanelAdded(timeline);
    }
    timeline->onDestroyed = [this](TfoViewerPanelTimeline* gone) { releasePanel(gone); };
    timeline->onCameraSelected = layout_.callbacks().onTimelineDeviceSelected;
    if (layout_.userSettings) {
        timeline->setSettings(*layout_.userSettings);
    } else {
        // Without a settings record the user has no right: no export, no playback.
        timeline->setSettings(vms_common::kova_core_client::OperatorRights(std::string(), std::string(), 0));
    }
    // Taken once at binding; a later change of the layout's userSchemeId does not reach a panel
    // already bound.
    timeline->eventColourScheme().userSchemeId = layout_.userSchemeId;
}

void LayoutBinding::setCounterPanelProperties(TfoViewerPanel* panel)
{
    auto* counter = qobject_cast<TfoViewerPanelCounter*>(panel);
    if (counter == nullptr) {
        return;
    }
    // The panel shares the rights record instead of being given its contents as the timeline is;
    // the pointer may be null, which means no right.
    counter->rights = layout_.userSettings;
    counter->onDynamicOffsetChanged = layout_.callbacks().onCounterChanged;
    // The layout holds the status weakly. If it is already gone, the panel is left without one;
    // otherwise the local pointer keeps it alive during the call.
    if (auto status = layout_.counterStatus.lock()) {
        counter->setCounterStatus(status);
    }
}

void LayoutBinding::setGeoMapPanelProperties(TfoViewerPanel* panel)
{
    auto* map = qobject_cast<TfoViewerPanelGeoMap*>(panel);
    if (map == nullptr) {
        return;
    }
    // Turns the panel's reference into the pointer the owner's callback takes, so that pointer is
    // never null. Without a callback the list stays as the panel passed it.
    map->onFillDevices =
        [request = layout_.callbacks().onDeviceListRequest](vms_common::kova_core_client::TDeviceSettingsList& list) {
            if (request) {
                request(&list);
            }
        };
    map->onItemClicked = layout_.callbacks().onGeoMapDeviceClicked;
}

void LayoutBinding::setEventListPanelProperties(TfoViewerPanel* panel)
{
    auto* list = qobject_cast<TfoViewerPanelEventList*>(panel);
    if (list != nullptr) {
        list->userSchemeId = layout_.userSchemeId;
    }
}

void LayoutBinding::setEventLivePanelProperties(TfoViewerPanel* panel)
{
    // Its flashback is recorded video, as the live panel's.
    if (auto* eventLive = qobject_cast<TfoViewerPanelEventLive*>(panel)) {
        eventLive->flashbackEnabled = layout_.hasRight("PlaybackControl");
    }
}

void LayoutBinding::setTargetPanelProperties(TfoViewerPanel* panel)
{
    auto* target = qobject_cast<TfoViewerPanelTarget*>(panel);
    if (target == nullptr) {
        return;
    }
    // Set before the owner is told of the panel, so the callback already finds the monitor count
    // in place.
    target->setMonitorCount(layout_.monitorCount);
    if (layout_.callbacks().onTargetPanelAdded) {
        layout_.callbacks().onTargetPanelAdded(target);
    }
}

// Links a new history panel to one already in the layout. A panel with historyId 0 or less cannot
// be the source, and the panel itself is skipped in case it is in the list already.
void LayoutBinding::setEventHistoryPanelProperties(TfoViewerPanel* panel)
{
    auto* history = qobject_cast<TfoViewerPanelEventHistory*>(panel);
    if (history == nullptr) {
        return;
    }
    const TfoViewerPanelEventHistory* source = nullptr;
    for (TfoViewerPanel* other : layout_.panels) {
        auto* candidate = qobject_cast<TfoViewerPanelEventHistory*>(other);
        if (candidate != nullptr && candidate != history && candidate->settings.historyId > 0) {
            // There is no early exit, so the last match wins: with ids 3, 0 and 7 in list order,
            // the panel is linked to the one with 7.
            source = candidate;
        }
    }
    if (source != nullptr) {
        history->linkTo(*source);
    }
}

void LayoutBinding::setAudioPanelProperties(TfoViewerPanel* panel)
{
    // One handler serves both audio classes; the panel type comes as a plain int and is cast back
    // to the display type the owner expects.
    AudioToggleHandler handler = [request = layout_.callbacks().onAudioRequest](const uint64_t& serverId,
                                                                                const int& deviceId,
                                                                                const int& panelType, const bool& on) {
        if (request) {
            request(serverId, deviceId, static_cast<DisplayType>(panelType), on);
        }
    };
    if (auto* live = qobject_cast<TfoViewerPanelAudioLive*>(panel)) {
        live->onAudioToggled = handler;
    } else if (auto* recorded = qobject_cast<TfoViewerPanelAudioPlayback*>(panel)) {
        recorded->onAudioToggled = handler;
    }
}

void LayoutBinding::setDeviceListPanelProperties(TfoViewerPanel* panel)
{
    auto* list = qobject_cast<TfoViewerPanelDeviceList*>(panel);
    if (list == nullptr) {
        return;
    }
    // A row dragged out of the list is dropped on a video panel, which reports the drop itself: the list
    // has no drop of its own to report.
    list->onDeviceSelected = layout_.callbacks().onDeviceListDeviceChosen;
    list->onFillDeviceList = layout_.callbacks().onDeviceListRequest;
    // Takes the same route as an action from a video panel, including the target mode check.
    list->onDeviceActivated = [this](TargetActionInfo& info) { handleTargetAction(info); };
}

void LayoutBinding::setButtonPanelProperties(TfoViewerPanel* panel)
{
    auto* button = qobject_cast<TfoViewerPanelButton*>(panel);
    if (button == nullptr) {
        return;
    }
    button->macroUidForName = [this, query = layout_.callbacks().buttonCaptionQuery](const std::string& text) {
        return query ? query(layout_.sectionName + "." + text) : QString();
    };
    button->chooseMacro = [this, query = layout_.callbacks().buttonTextQuery](const std::string& text,
                                                                              const QString& current) {
        // Without a query the current macro is returned, so the choice stays unchanged instead of
        // being cleared.
        return query ? query(layout_.sectionName + "." + text, current) : current;
    };
    button->runMacro = [this, pressed = layout_.callbacks().onButtonPressed](const std::string& text) {
        if (pressed) {
            pressed(layout_.sectionName + "." + text);
        }
    };
}

void LayoutBinding::setControlsPanelProperties(TfoViewerPanel* panel)
{
    auto* controls = qobject_cast<TfoViewerPanelControls*>(panel);
    if (controls == nullptr) {
        return;
    }
    // The panel runs this from its destructor while its parts still exist, so the owner lets go of them
    // before they are deleted; clearPanels empties it first and tells the owner itself.
    controls->onControlsRemoved = [this](TfoViewerPanelControls* gone) { releasePanel(gone); };
    // Attaching comes after the removal hook is set, so the owner is not given parts whose removal
    // would go unreported.
    bindControlsPanel(panel, layout_.callbacks().onPlaybackControlsAttach, layout_.callbacks().onLiveControlsAttach);
}

// Serves attaching and detaching alike; only the callbacks passed in differ. Either part may be
// missing and either callback empty.
void LayoutBinding::bindControlsPanel(TfoViewerPanel* panel, const std::function<void(TfoPlayback*)>& playback,
                                      const std::function<void(TfoLiveControls*)>& live)
{
    const ControlsParts parts = controlsPartsOf(panel);
    if (parts.playback != nullptr) {
        // The right is applied before the owner sees the playback part, and even when there is no
        // callback. The live part has no such check.
        parts.playback->setEnabled(layout_.hasRight("PlaybackControl"));
        if (playback) {
            playback(parts.playback);
        }
    }
    if (parts.live != nullptr && live) {
        live(parts.live);
    }
}

// Chooses by the panel's class, and reads the owner's callbacks now rather than from copies, so
// they must still be set when panels go away. Other kinds of panel are passed over silently.
void LayoutBinding::releasePanel(TfoViewerPanel* panel)
{
    if (panel == nullptr) {
        return;
    }
    const ControlsParts parts = controlsPartsOf(panel);
    // One part is enough to treat the panel as a controls panel; bindControlsPanel then skips the
    // missing one.
    if (parts.playback != nullptr || parts.live != nullptr) {
        bindControlsPanel(panel, layout_.callbacks().onPlaybackControlsDetach,
                          layout_.callbacks().onLiveControlsDetach);
    } else if (auto* live = qobject_cast<TfoViewerPanelLive*>(panel)) {
        if (layout_.callbacks().onLivePanelRemoved) {
            layout_.callbacks().onLivePanelRemoved(live);
        }
    } else if (auto* target = qobject_cast<TfoViewerPanelTarget*>(panel)) {
        if (layout_.callbacks().onTargetPanelRemoved) {
            layout_.callbacks().onTargetPanelRemoved(target);
        }
    } else if (auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(panel)) {
        if (layout_.callbacks().onTimelinePanelRemoved) {
            layout_.callbacks().onTimelinePanelRemoved(timeline);
        }
    }
}

void LayoutBinding::handleTargetAction(TargetActionInfo& info)
{
    // Written into the caller's own record before the target mode check, so the caller gets the
    // tag even when the action goes no further.
    info.layoutTag = layout_.tag;
    if (!layout_.hasTargetMode) {
        return;
    }
    // A special layout without an onTargetAction callback falls through to the message below. The
    // callback works on the caller's record, so what it changes there is visible to the caller.
    if (isSpecialTargetLayout(layout_.sectionName) && layout_.callbacks().onTargetAction) {
        layout_.callbacks().onTargetAction(info);
        return;
    }
    // The message carries its own copy, so it does not depend on how long the caller's record
    // lives, and changes made to it do not come back.
    postObject(kTargetActionMessage, std::make_shared<TargetActionInfo>(info));
}
