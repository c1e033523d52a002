// What a layout tells its owner and asks of it. Each is optional: an empty one is skipped, an empty query
// answers with an empty text or false. Panels copy the callbacks they use when the layout binds them, so the
// owner sets them before the first panel exists:
//
//   layout.callbacks().onPanelSelected = [&](TfoViewerPanel* panel) { ... };
//   layout.callbacks().onLiveKey = [&](const std::string& key) { ... };
//   TfoViewerPanel* panel = layout.createPanel(kova_core_types::Live);
//
// UI thread only.
#pragma once

#include "client/viewer/panels/panel_types.h"
#include "client/viewer/panels/viewer_target_action.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TfoLiveControls;
class TfoPlayback;
class TfoViewerPanel;
class TfoViewerPanelTarget;
class TfoViewerPanelTimeline;
class TfoViewerPanelVideo;
class TLayout;

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
class TDeviceViewer;
}  // namespace vms_common::kova_core_client

struct LayoutCallbacks {
    using DisplayType = vms_common::kova_core_types::TDisplayType;
    using DeviceViewerPtr = std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>;

    std::function<bool()> designViewQuery;
    std::function<void()> onDeletePanelRequest;
    std::function<void(TargetActionInfo&)> onTargetAction;
    std::function<void(const std::string& deviceName)> onGeoMapDeviceClicked;
    std::function<void()> onPanelChanged;
    std::function<void(uint64_t serverId, int deviceId)> onTimelineDeviceSelected;
    std::function<std::string(uint64_t serverId, const std::string& context)> serverAddressQuery;
    // Before the layout goes onto a monitor, while none of its widgets is placed or shown there: a layout whose
    // contents are made on demand makes them here, so that the screen lays them out as it lays out any other.
    std::function<void()> onBeforePlaced;
    std::function<void()> onShown;
    std::function<void()> onHidden;
    std::function<void()> onPanelGeometryChanged;
    std::function<void(vms_common::kova_core_client::TDeviceSettingsList*)> onDeviceListRequest;
    std::function<void(const std::string& key)> onButtonPressed;
    std::function<QString(const std::string& key)> buttonCaptionQuery;
    std::function<QString(const std::string& key, const QString& current)> buttonTextQuery;
    std::function<void(const QString& text)> onButtonText;
    std::function<void(const std::string& key)> onLiveKey;
    std::function<void(uint64_t serverId, int deviceId, DisplayType displayType, bool on)> onAudioRequest;
    std::function<void(uint64_t serverId, int deviceId)> onDeviceListDeviceChosen;
    std::function<void(const std::string& layoutName, int panelNumber, uint64_t serverId, int deviceId)>
        onDeviceDropped;
    std::function<void(const std::string& layoutName, int panelNumber, int item)> onPanelAction;
    std::function<void(const std::string& layoutName, int panelNumber, const QString& text)> onPanelTextAction;
    std::function<void()> onVideoPanelChanged;
    std::function<void(TfoPlayback*)> onPlaybackControlsAttach;
    std::function<void(TfoPlayback*)> onPlaybackControlsDetach;
    std::function<void(TfoLiveControls*)> onLiveControlsAttach;
    std::function<void(TfoLiveControls*)> onLiveControlsDetach;
    std::function<void(TfoViewerPanelVideo*)> onLivePanelAdded;
    std::function<void(TfoViewerPanelVideo*)> onLivePanelRemoved;
    std::function<void(TfoViewerPanelTarget*)> onTargetPanelAdded;
    std::function<void(TfoViewerPanelTarget*)> onTargetPanelRemoved;
    std::function<void(TfoViewerPanelTimeline*)> onTimelinePanelAdded;
    std::function<void(TfoViewerPanelTimeline*)> onTimelinePanelRemoved;
    std::function<std::string(uint64_t serverId)> serverNameQuery;
    std::function<std::string(uint64_t serverId, int deviceId)> deviceNameQuery;
    std::function<void(unsigned int ipv4Address, uint64_t& serverId)> serverIdByAddressQuery;
    std::function<void(TfoViewerPanel* mapPanel, bool shown)> onMapPanelShown;
    std::function<void(const DeviceViewerPtr&)> onViewerStarted;
    std::function<void(const DeviceViewerPtr&)> onViewerStopped;
    std::function<void()> onCounterChanged;
    std::function<void(TfoViewerPanel*)> onPanelSelected;
    std::function<void(TfoViewerPanel*)> onPanelDeselected;
    std::function<void(TLayout*)> onBeforeUnload;
};
