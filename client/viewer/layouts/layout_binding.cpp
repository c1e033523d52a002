// How a layout adopts a panel it created: placed on the background with the editor's settings, and its
// callbacks connected. Adapters call back into the layout when they run; copies of the owner's callbacks
// are taken when the panel is bound, so the owner sets its callbacks before the first panel exists.
#include "client/viewer/layouts/layout.h"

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

ControlsParts controlsPartsOf(TfoViewerPanel* panel)
{
    const auto* controls = qobject_cast<TfoViewerPanelControls*>(panel);
    if (controls == nullptr) {
        return {};
    }
    return {controls->playbackForm(), controls->liveControlsForm()};
}

bool isSpecialTargetLayout(const std::string& name)
{
    return name == "Full Screen" || name == "Vexor Search" || name == "Video Tags" || name == "Edge Recordings";
}

}  // namespace

void TLayout::setFormProperties(TfoViewerPanel* panel, DisplayType code)
{
    if (panel == nullptr) {
        return;
    }
    ensureWidgets();
    if (panel->parentWidget() != background) {
        panel->setParent(background);
    }
    panel->positioning.gridSize = gridSize;
    panel->positioning.setSnapToGrid(snapToGrid);
    panel->setEditMode(editMode);

    const QRect r = newPanelRect();
    panel->positioning.setSize(QSize(r.right() - r.left(), r.bottom() - r.top()));
    panel->positioning.setPosition(r.topLeft());

    panel->snapRect = [this](QRect proposed) { return snapTargets(proposed); };
    panel->onDragMove = [this](int panelNumber) { showGuideLines(panelNumber); };
    panel->onDragEnd = [this] { hideGuideLines(); };
    panel->onDeleteRequested = [this] {
        if (callbacks_.onDeletePanelRequest) {
            callbacks_.onDeletePanelRequest();
        }
    };
    panel->canSelect = [this] { return callbacks_.designViewQuery ? callbacks_.designViewQuery() : false; };
    panel->onGeometryChanged = [this] {
        if (scrollArea != nullptr && !scrollArea->widgetResizable()) {
            scrollToSelectedPanel();
        }
        if (callbacks_.onPanelGeometryChanged) {
            callbacks_.onPanelGeometryChanged();
        }
    };
    panel->onSelected = [this](TfoViewerPanel* selected) { setSelectedPanel(selected); };
    panel->onSettingsChanged = [this](TfoViewerPanel* changed) {
        if (changed != nullptr && !actionsDisabled && callbacks_.onPanelChanged) {
            callbacks_.onPanelChanged();
        }
    };
    QObject::connect(panel, &QCustomWidget::mouseDown, background, &QCustomLabel::mouseDown);

    setVideoPanelProperties(panel);
    switch (code) {
    case kct::Live:
        setLivePanelProperties(panel);
        break;
    case kct::EventList:
        setEventListPanelProperties(panel);
        break;
    case kct::Target:
        setTargetPanelProperties(panel);
        break;
    case kct::EventLive:
        setEventLivePanelProperties(panel);
        break;
    case kct::ControlsLive:
    case kct::ControlsPlayback:
    case kct::ControlsLivePlayback:
        setControlsPanelProperties(panel);
        break;
    case kct::EventHistory:
        setEventHistoryPanelProperties(panel);
        break;
    case kct::Button:
        setButtonPanelProperties(panel);
        break;
    case kct::AudioLive:
    case kct::AudioPlayback:
        setAudioPanelProperties(panel);
        break;
    case kct::DeviceList:
        setDeviceListPanelProperties(panel);
        break;
    case kct::Dewarping:
        setDewarpingPanelProperties(panel);
        break;
    case kct::Timeline:
        setTimelinePanelProperties(panel);
        break;
    case kct::Counter:
        setCounterPanelProperties(panel);
        break;
    case kct::GeoMap:
        setGeoMapPanelProperties(panel);
        break;
    default:
        break;
    }
}

void TLayout::setVideoPanelProperties(TfoViewerPanel* panel)
{
    auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
    if (video == nullptr) {
        return;
    }
    video->onDeviceDropped = callbacks_.onDeviceDropped;
    // A dropped device group comes as its text.
    video->onDeviceGroupDropped = callbacks_.onPanelTextAction;
    // Layouts from before server ids store a server by its IPv4 address.
    video->serverIdFromLegacy = [query = callbacks_.serverIdByAddressQuery](int address) {
        uint64_t serverId = 0;
        if (query) {
            query(static_cast<unsigned int>(address), serverId);
        }
        return serverId;
    };
    video->digitalZoom().onZoomChanged = callbacks_.onVideoPanelChanged;
    video->captionForDevice = [query = callbacks_.deviceNameQuery](uint64_t serverId, int deviceId) {
        return query ? query(serverId, deviceId) : std::string();
    };
    video->onTargetAction = [this](TargetActionInfo& info) { handleTargetAction(info); };
    video->onViewerAttached = [started = callbacks_.onViewerStarted](DeviceViewerPtr& viewer) {
        if (started) {
            started(viewer);
        }
    };
    video->onViewerDetached = [stopped = callbacks_.onViewerStopped](DeviceViewerPtr& viewer) {
        if (stopped) {
            stopped(viewer);
        }
    };
}

void TLayout::setLivePanelProperties(TfoViewerPanel* panel)
{
    auto* live = qobject_cast<TfoViewerPanelLive*>(panel);
    if (live == nullptr) {
        return;
    }
    live->regionClickHandler = [this, liveKey = callbacks_.onLiveKey](const std::string& text) {
        if (liveKey) {
            liveKey(sectionName + "." + text);
        }
    };
    // A right click replays the last moments of the camera: recorded video, for operators who may play it.
    live->flashbackEnabled = hasRight("PlaybackControl");
    if (callbacks_.onLivePanelAdded) {
        callbacks_.onLivePanelAdded(live);
    }
}

void TLayout::setDewarpingPanelProperties(TfoViewerPanel* panel)
{
    auto* dewarping = qobject_cast<TfoViewerPanelDewarping*>(panel);
    if (dewarping != nullptr && callbacks_.onLivePanelAdded) {
        callbacks_.onLivePanelAdded(dewarping);
    }
}

void TLayout::setTimelinePanelProperties(TfoViewerPanel* panel)
{
    auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(panel);
    if (timeline == nullptr) {
        return;
    }
    if (callbacks_.onTimelinePanelAdded) {
        callbacks_.onTimelinePanelAdded(timeline);
    }
    timeline->onDestroyed = [this](TfoViewerPanelTimeline* gone) { releasePanel(gone); };
    timeline->onCameraSelected = callbacks_.onTimelineDeviceSelected;
    if (userSettings) {
        timeline->setSettings(*userSettings);
    } else {
        // Without a settings record the user has no right: no export, no playback.
        timeline->setSettings(vms_common::kova_core_client::OperatorRights(std::string(), std::string(), 0));
    }
    timeline->eventColourScheme().userSchemeId = userSchemeId;
}

void TLayout::setCounterPanelProperties(TfoViewerPanel* panel)
{
    auto* counter = qobject_cast<TfoViewerPanelCounter*>(panel);
    if (counter == nullptr) {
        return;
    }
    counter->rights = userSettings;
    counter->onDynamicOffsetChanged = callbacks_.onCounterChanged;
    if (auto status = counterStatus.lock()) {
        counter->setCounterStatus(status);
    }
}

void TLayout::setGeoMapPanelProperties(TfoViewerPanel* panel)
{
    auto* map = qobject_cast<TfoViewerPanelGeoMap*>(panel);
    if (map == nullptr) {
        return;
    }
    map->onFillDevices = [request =
                              callbacks_.onDeviceListRequest](vms_common::kova_core_client::TDeviceSettingsList& list) {
        if (request) {
            request(&list);
        }
    };
    map->onItemClicked = callbacks_.onGeoMapDeviceClicked;
}

void TLayout::setEventListPanelProperties(TfoViewerPanel* panel)
{
    auto* list = qobject_cast<TfoViewerPanelEventList*>(panel);
    if (list != nullptr) {
        list->userSchemeId = userSchemeId;
    }
}

void TLayout::setUserSchemeId(const std::string& id)
{
    userSchemeId = id;
    for (TfoViewerPanel* panel : panels) {
        if (auto* list = qobject_cast<TfoViewerPanelEventList*>(panel)) {
            list->setUserSchemeId(id);
        } else if (auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(panel)) {
            timeline->eventColourScheme().setUserSchemeId(id);
        }
    }
}

void TLayout::setEventLivePanelProperties(TfoViewerPanel* panel)
{
    // Its flashback is recorded video, as the live panel's.
    if (auto* eventLive = qobject_cast<TfoViewerPanelEventLive*>(panel)) {
        eventLive->flashbackEnabled = hasRight("PlaybackControl");
    }
}

void TLayout::setTargetPanelProperties(TfoViewerPanel* panel)
{
    auto* target = qobject_cast<TfoViewerPanelTarget*>(panel);
    if (target == nullptr) {
        return;
    }
    target->setMonitorCount(monitorCount);
    if (callbacks_.onTargetPanelAdded) {
        callbacks_.onTargetPanelAdded(target);
    }
}

void TLayout::setEventHistoryPanelProperties(TfoViewerPanel* panel)
{
    auto* history = qobject_cast<TfoViewerPanelEventHistory*>(panel);
    if (history == nullptr) {
        return;
    }
    const TfoViewerPanelEventHistory* source = nullptr;
    for (TfoViewerPanel* other : panels) {
        auto* candidate = qobject_cast<TfoViewerPanelEventHistory*>(other);
        if (candidate != nullptr && candidate != history && candidate->settings.historyId > 0) {
            source = candidate;
        }
    }
    if (source != nullptr) {
        history->linkTo(*source);
    }
}

void TLayout::setAudioPanelProperties(TfoViewerPanel* panel)
{
    AudioToggleHandler handler = [request = callbacks_.onAudioRequest](const uint64_t& serverId, const int& deviceId,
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

void TLayout::setDeviceListPanelProperties(TfoViewerPanel* panel)
{
    auto* list = qobject_cast<TfoViewerPanelDeviceList*>(panel);
    if (list == nullptr) {
        return;
    }
    // A row dragged out of the list is dropped on a video panel, which reports the drop itself: the list
    // has no drop of its own to report.
    list->onDeviceSelected = callbacks_.onDeviceListDeviceChosen;
    list->onFillDeviceList = callbacks_.onDeviceListRequest;
    list->onDeviceActivated = [this](TargetActionInfo& info) { handleTargetAction(info); };
}

void TLayout::setButtonPanelProperties(TfoViewerPanel* panel)
{
    auto* button = qobject_cast<TfoViewerPanelButton*>(panel);
    if (button == nullptr) {
        return;
    }
    button->macroUidForName = [this, query = callbacks_.buttonCaptionQuery](const std::string& text) {
        return query ? query(sectionName + "." + text) : QString();
    };
    button->chooseMacro = [this, query = callbacks_.buttonTextQuery](const std::string& text, const QString& current) {
        return query ? query(sectionName + "." + text, current) : current;
    };
    button->runMacro = [this, pressed = callbacks_.onButtonPressed](const std::string& text) {
        if (pressed) {
            pressed(sectionName + "." + text);
        }
    };
}

void TLayout::setControlsPanelProperties(TfoViewerPanel* panel)
{
    auto* controls = qobject_cast<TfoViewerPanelControls*>(panel);
    if (controls == nullptr) {
        return;
    }
    // The panel runs this from its destructor while its parts still exist, so the owner lets go of them
    // before they are deleted; clearPanels empties it first and tells the owner itself.
    controls->onControlsRemoved = [this](TfoViewerPanelControls* gone) { releasePanel(gone); };
    bindControlsPanel(panel, callbacks_.onPlaybackControlsAttach, callbacks_.onLiveControlsAttach);
}

void TLayout::bindControlsPanel(TfoViewerPanel* panel, const std::function<void(TfoPlayback*)>& playback,
                                const std::function<void(TfoLiveControls*)>& live)
{
    const ControlsParts parts = controlsPartsOf(panel);
    if (parts.playback != nullptr) {
        parts.playback->setEnabled(hasRight("PlaybackControl"));
        if (playback) {
            playback(parts.playback);
        }
    }
    if (parts.live != nullptr && live) {
        live(parts.live);
    }
}

void TLayout::releasePanel(TfoViewerPanel* panel)
{
    if (panel == nullptr) {
        return;
    }
    const ControlsParts parts = controlsPartsOf(panel);
    if (parts.playback != nullptr || parts.live != nullptr) {
        bindControlsPanel(panel, callbacks_.onPlaybackControlsDetach, callbacks_.onLiveControlsDetach);
    } else if (auto* live = qobject_cast<TfoViewerPanelLive*>(panel)) {
        if (callbacks_.onLivePanelRemoved) {
            callbacks_.onLivePanelRemoved(live);
        }
    } else if (auto* target = qobject_cast<TfoViewerPanelTarget*>(panel)) {
        if (callbacks_.onTargetPanelRemoved) {
            callbacks_.onTargetPanelRemoved(target);
        }
    } else if (auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(panel)) {
        if (callbacks_.onTimelinePanelRemoved) {
            callbacks_.onTimelinePanelRemoved(timeline);
        }
    }
}

void TLayout::handleTargetAction(TargetActionInfo& info)
{
    info.layoutTag = tag;
    if (!hasTargetMode) {
        return;
    }
    if (isSpecialTargetLayout(sectionName) && callbacks_.onTargetAction) {
        callbacks_.onTargetAction(info);
        return;
    }
    postObject(kTargetActionMessage, std::make_shared<TargetActionInfo>(info));
}
