/*
 * Keeps the timeline panels on all monitors in step with the playbacks and with the cameras of the
 * playback panels. syncTimelines does the full work in two passes: it first collects cameras per
 * playback over all monitors, then hands each timeline its store, servers, cameras and playback
 * time. The remaining updates go through forEachTimeline and only pass a call on to the panels.
 * Both paths skip monitors that are null or have no layout.
 */
#include "client/viewer/controllers/layout_timelines.h"

#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/layout_playback_buttons.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kPlaybackPanelType = 2;
constexpr int kEventPlaybackPanelType = 6;
constexpr int kTimelinePanelType = 28;
constexpr const char* kFullScreenLayoutName = "Full Screen";

// A copy of the device, added to the list once; nothing for a device the merged list does not know.
void addDeviceOnce(vms_common::kova_core_client::TDeviceSettingsList& into,
                   vms_common::kova_core_client::TDeviceSettingsList& from, uint64_t serverId, int32_t deviceId)
{
    if (into.find(serverId, deviceId) != nullptr) {
        return;
    }
    // The lookup and the copy share one lock, because the found pointer belongs to the other list
    // and may not be used after the unlock. The copy is added once the lock is released; the
    // receiving list is still local to the caller and needs none.
    from.lockShared();
    const vms_common::kova_core_client::TDeviceSettings* device = from.find(serverId, deviceId);
    auto* copy = device != nullptr ? new vms_common::kova_core_client::TDeviceSettings(*device) : nullptr;
    from.unlockShared();
    if (copy != nullptr) {
        into.add(copy);
    }
}

template <typename Each>
void forEachTimeline(const std::vector<ILayoutMonitorView*>& monitors, Each each)
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr || monitor->layout() == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : monitor->layout()->panels) {
            // Goes by class alone, whereas syncTimelines also requires panel type 28.
            if (auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(panel)) {
                each(*timeline);
            }
        }
    }
}

}  // namespace

std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList>
LayoutTimelines::playbackDevicesOf(const TLayout* layout) const
{
    auto list = std::make_unique<vms_common::kova_core_client::TDeviceSettingsList>(true, false);
    if (layout == nullptr || deviceList_ == nullptr) {
        return list;
    }
    for (TfoViewerPanel* panel : layout->panels) {
        auto* playback = qobject_cast<TfoViewerPanelPlayback*>(panel);
        // Panels without a camera are passed over. The playback index is not looked at, so cameras
        // of both playbacks end up in one list.
        if (playback != nullptr && playback->serverId != 0 && playback->deviceId > 0) {
            addDeviceOnce(*list, *deviceList_, playback->serverId, playback->deviceId);
        }
    }
    return list;
}

void LayoutTimelines::syncTimelines()
{
    using vms_common::kova_core_client::TDeviceSettingsList;
    // One list for playback 0 and one for playback 1. They must be complete before any timeline is
    // served, since a timeline on the first monitor also covers playback panels on the last.
    std::array<std::unique_ptr<TDeviceSettingsList>, 2> byPlayback{std::make_unique<TDeviceSettingsList>(true, false),
                                                                   std::make_unique<TDeviceSettingsList>(true, false)};
    for (ILayoutMonitorView* monitor : screens_.monitors()) {
        if (monitor == nullptr || monitor->layout() == nullptr || deviceList_ == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : monitor->layout()->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            if (video != nullptr && isPlaybackPanel(panel) && (video->viewerId == 0 || video->viewerId == 1)) {
                addDeviceOnce(*byPlayback[static_cast<size_t>(video->viewerId)], *deviceList_, video->serverId,
                              video->deviceId);
            }
        }
    }
    for (ILayoutMonitorView* monitor : screens_.monitors()) {
        TLayout* layout = monitor != nullptr ? monitor->layout() : nullptr;
        if (layout == nullptr) {
            continue;
        }
        std::unique_ptr<TDeviceSettingsList> fullScreen;
        // A full-screen timeline shows only the cameras of its own layout, not those gathered from
        // the other monitors. The layout is recognised by its exact name, so the constant must
        // match the name it is given.
        if (layout->sectionName == kFullScreenLayoutName) {
            fullScreen = playbackDevicesOf(layout);
        }
        for (TfoViewerPanel* panel : layout->panels) {
            auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(panel);
            if (timeline == nullptr || panel->getPanelType() != kTimelinePanelType) {
                continue;
            }
            TCtrlPlayback* playback = playbacks_.getPlayback(timeline->playbackGroup);
            // A new store or server list drops what the panel has cached: only a change is handed on.
            if (timeline->timelineDataStore() != timelineContext_) {
                timeline->setTimelineDataStore(timelineContext_);
            }
            // Without a server list the timeline keeps the one it has.
            if (servers_ != nullptr && timeline->serverListInUse() != servers_) {
                timeline->setServerList(servers_);
            }
            if (fullScreen) {
                timeline->setDeviceList(fullScreen.get());
            } else if (playback != nullptr) {
                // The group is used as an index into two lists, so getPlayback must return nothing
                // for a group other than 0 or 1.
                timeline->setDeviceList(byPlayback[static_cast<size_t>(timeline->playbackGroup)].get());
            }
            if (playback != nullptr) {
                // The speed a timeline shown again (or restored) starts with.
                PanelStateCache::instance().timelines[timeline->tag].speed = playback->speed();
            }
            timeline->refresh();
            // Comes after refresh(), when the store, servers and cameras are already set. A
            // timeline without a playback is refreshed but gets no time.
            if (playback != nullptr) {
                timeline->applyPlaybackDateTime(playback->playbackDateTime());
            }
        }
    }
}

void LayoutTimelines::refreshTimelineRanges()
{
    forEachTimeline(screens_.monitors(), [](TfoViewerPanelTimeline& timeline) { timeline.refreshRecordingRanges(); });
}

void LayoutTimelines::updateTimelineDevice(uint64_t serverId, int32_t deviceId, bool flag)
{
    // Capturing by reference is fine because the calls are made before this function returns. The
    // camera is not matched here: each timeline is told and has to sort out whether it concerns
    // it.
    forEachTimeline(screens_.monitors(),
                    [&](TfoViewerPanelTimeline& timeline) { timeline.setCameraLoading(serverId, deviceId, flag); });
}

void LayoutTimelines::updateTimelines()
{
    forEachTimeline(screens_.monitors(), [](TfoViewerPanelTimeline& timeline) { timeline.update(); });
}

bool LayoutTimelines::isPlaybackPanel(const TfoViewerPanel* panel)
{
    // The panel must not be null; syncTimelines tests its cast result first.
    const int type = panel->getPanelType();
    return type == kPlaybackPanelType || type == kEventPlaybackPanelType;
}
