// What a layout does to its panels of one kind: the video panels' devices released, renamed and restarted,
// their on-screen display style and message, the live panels' clickable regions; the geo maps reloaded, the
// clocks set, the audio panels switched off, the combined controls panel's tab, a button's text for the
// owner, and the user scheme handed to the event list and timeline panels.
//
//   layout.panelOperations().updateClocks(now);             // the 200 ms tick of a shown layout
//   layout.panelOperations().releaseVideoDevices(serverId); // a recording server went
//
// UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel_video.h"

#include <cstdint>
#include <optional>
#include <string>

class TLayout;
class TfoViewerPanel;

namespace kova {
class StringList;
class TDateTime;
}  // namespace kova

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}  // namespace vms_common::kova_core_client

class LayoutPanelOperations {
public:
    // The layout owns this and outlives it.
    explicit LayoutPanelOperations(TLayout& layout) : layout_(layout) {}

    // 0: every video panel lets go of its device (event panels forget theirs too); a server's id: the event
    // panels of that server stop, the other event panels forget their device.
    void releaseVideoDevices(uint64_t serverId);
    void updateDeviceNames(vms_common::kova_core_client::TDeviceSettingsList* devices);
    void restartDevicePanels(uint64_t serverId, int deviceId);
    void restartDevicesOfList(vms_common::kova_core_client::TDeviceSettingsList* devices);
    void clearServerCaptions(uint64_t serverId);
    void refreshGeoMaps();
    void updateClocks(const kova::TDateTime& now);
    void resetAudioPanels();
    // Panel number 0: every video panel.
    void setOsdStyle(const vms_common::kova_core_client::osd::Style& style, int panelNumber = 0);
    void setOnScreenMessage(const std::optional<OSMModel>& settings, int panelNumber = 0);
    // Values "<section>.<panel name>.<region number>" give the live panels their clickable regions.
    void setClickRegions(const kova::StringList& values);
    void selectControlsTab(int typeCode);
    void sendButtonText(TfoViewerPanel* panel);
    // The user scheme of the login for the panels made from now on and for the event list and timeline
    // panels the layout holds, which take their colours from it again.
    void setUserSchemeId(const std::string& id);

private:
    TLayout& layout_;  // Not owned.
};
