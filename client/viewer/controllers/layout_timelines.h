// LayoutTimelines: the timeline panels of the layouts on the monitors. Each timeline shows the cameras of the
// playback panels that share its playback controller (a full-screen layout: its own playback panels), takes
// the owner's timeline store and server list, and follows its controller's position.
//
//   LayoutTimelines timelines(screens, playbacks, deviceList, servers, timelineContext);
//   timelines.syncTimelines();          // after a panel got a camera or a layout was shown
//
// The device list, the server list and the store are the layout controller's members (set and replaced by
// its owner); this class reads them when it runs. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

class LayoutPlaybackButtons;
class LayoutScreens;
class TLayout;
class TfoViewerPanel;

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
class TimelineCacheClient;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class LayoutTimelines {
public:
    LayoutTimelines(const LayoutScreens& screens, LayoutPlaybackButtons& playbacks,
                    vms_common::kova_core_client::TDeviceSettingsList* const& deviceList,
                    vms_common::kova_core_client::TKovaServerList* const& servers,
                    vms_common::kova_core_client::TimelineCacheClient* const& timelineContext)
        : screens_(screens), playbacks_(playbacks), deviceList_(deviceList), servers_(servers),
          timelineContext_(timelineContext)
    {
    }

    // Every timeline panel of every monitor's layout gets the cameras of the playback panels that share its
    // playback controller (in a layout named "Full Screen": of that layout's own playback panels), each once,
    // and is moved to its controller's position.
    void syncTimelines();
    // A copy of every camera shown by a playback panel of the layout (server id not 0, device id above 0),
    // each once, as the merged device list has it; owned by the caller.
    std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList> playbackDevicesOf(const TLayout* layout) const;
    void refreshTimelineRanges();
    void updateTimelineDevice(uint64_t serverId, int32_t deviceId, bool flag);
    void updateTimelines();
    // A playback panel (type 2) or an event playback panel (type 6).
    static bool isPlaybackPanel(const TfoViewerPanel* panel);

private:
    const LayoutScreens& screens_;
    LayoutPlaybackButtons& playbacks_;
    vms_common::kova_core_client::TDeviceSettingsList* const& deviceList_;
    vms_common::kova_core_client::TKovaServerList* const& servers_;
    vms_common::kova_core_client::TimelineCacheClient* const& timelineContext_;
};
