#include "client/viewer/layouts/layout_panel_operations.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_audio.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_clock.h"
#include "client/viewer/panels/viewer_panel_controls.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/viewer/panels/viewer_panel_geo_map.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include <QWidget>

#include <set>
#include <utility>

namespace kct = vms_common::kova_core_types;

namespace {

// Whether the widget and every parent of it are visible.
bool panelOperationsVisibleUpToTop(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (!w->isVisible()) {
            return false;
        }
    }
    return true;
}

}  // namespace

void LayoutPanelOperations::releaseVideoDevices(uint64_t serverId)
{
    for (TfoViewerPanel* panel : layout_.panels) {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        if (video == nullptr) {
            continue;
        }
        const int type = video->getPanelType();
        if (type == kct::EventLive || type == kct::EventPlayback) {
            if (serverId == 0) {
                video->serverId = 0;
                video->deviceId = 0;
                video->clearDevice();
            } else if (video->serverId == serverId) {
                video->deactivate();
            } else {
                video->serverId = 0;
                video->deviceId = 0;
            }
        } else if (serverId == 0) {
            video->clearDevice();
        }
    }
}

void LayoutPanelOperations::updateDeviceNames(vms_common::kova_core_client::TDeviceSettingsList* devices)
{
    for (TfoViewerPanel* panel : layout_.panels) {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        if (video == nullptr) {
            continue;
        }
        const auto* device = devices != nullptr ? devices->find(video->serverId, video->deviceId) : nullptr;
        video->setDeviceCaption(device != nullptr ? device->getDisplayName() : std::string());
    }
}

void LayoutPanelOperations::restartDevicePanels(uint64_t serverId, int deviceId)
{
    for (TfoViewerPanel* panel : layout_.panels) {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        if (video != nullptr && video->serverId == serverId && video->deviceId == deviceId) {
            video->setDeviceId(serverId, deviceId);
        }
    }
}

void LayoutPanelOperations::restartDevicesOfList(vms_common::kova_core_client::TDeviceSettingsList* devices)
{
    if (devices == nullptr) {
        return;
    }
    // The devices the video panels show: a list of thousands of devices is matched against those, and a
    // layout without video panels has nothing to restart.
    std::set<std::pair<uint64_t, int>> shown;
    for (TfoViewerPanel* panel : layout_.panels) {
        if (const auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
            shown.emplace(video->serverId, video->deviceId);
        }
    }
    if (shown.empty()) {
        return;
    }
    for (int32_t i = 0; i < devices->count(); ++i) {
        const auto* device = devices->get(i);
        if (device != nullptr && device->id != nullptr) {
            const int deviceId = device->id->getInteger();
            if (shown.count({device->serverId, deviceId}) > 0) {
                restartDevicePanels(device->serverId, deviceId);
            }
        }
    }
}

void LayoutPanelOperations::clearServerCaptions(uint64_t serverId)
{
    for (TfoViewerPanel* panel : layout_.panels) {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        if (video != nullptr && video->serverId == serverId) {
            video->setDeviceCaption(std::string());
        }
    }
}

void LayoutPanelOperations::refreshGeoMaps()
{
    // Called when the servers' device lists change: a map whose pins are placed keeps them.
    for (TfoViewerPanel* panel : layout_.panels) {
        if (auto* map = qobject_cast<TfoViewerPanelGeoMap*>(panel)) {
            map->reloadIfNeeded();
        }
    }
}

void LayoutPanelOperations::updateClocks(const kova::TDateTime& now)
{
    for (TfoViewerPanel* panel : layout_.panels) {
        auto* clock = qobject_cast<TfoViewerPanelClock*>(panel);
        if (clock != nullptr && panelOperationsVisibleUpToTop(clock->parentWidget())) {
            clock->setTime(now);
        }
    }
}

void LayoutPanelOperations::resetAudioPanels()
{
    for (TfoViewerPanel* panel : layout_.panels) {
        if (auto* live = qobject_cast<TfoViewerPanelAudioLive*>(panel)) {
            live->audioOn = false;
        } else if (auto* recorded = qobject_cast<TfoViewerPanelAudioPlayback*>(panel)) {
            recorded->audioOn = false;
        }
    }
}

void LayoutPanelOperations::setOsdStyle(const vms_common::kova_core_client::osd::Style& style, int panelNumber)
{
    for (TfoViewerPanel* panel : layout_.panels) {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        if (video != nullptr && (panelNumber == 0 || video->id == panelNumber)) {
            video->setOsdStyle(style);
        }
    }
}

void LayoutPanelOperations::setOnScreenMessage(const std::optional<OSMModel>& settings, int panelNumber)
{
    for (TfoViewerPanel* panel : layout_.panels) {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        if (video != nullptr && (panelNumber == 0 || video->id == panelNumber)) {
            video->setOsmConfig(settings);
        }
    }
}

void LayoutPanelOperations::setClickRegions(const kova::StringList& values)
{
    for (TfoViewerPanel* panel : layout_.panels) {
        if (panel->getPanelType() != kct::Live) {
            continue;
        }
        auto* live = qobject_cast<TfoViewerPanelVideo*>(panel);
        if (live == nullptr) {
            continue;
        }
        live->regionNumbers.clear();
        const std::string prefix = layout_.sectionName + "." + live->name;
        for (const std::string& value : values.lines) {
            if (value.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            // The prefix, one separator, then the region number.
            const std::string rest = value.size() > prefix.size() ? value.substr(prefix.size() + 1) : std::string();
            const unsigned number = kova::strToUIntDef(rest, static_cast<unsigned>(-1));
            if (number != static_cast<unsigned>(-1)) {
                live->regionNumbers.push_back(static_cast<int>(number));
            }
        }
        live->applyRegions();
    }
}

void LayoutPanelOperations::selectControlsTab(int typeCode)
{
    // Only the first combined panel follows target actions; the others keep the tab the operator chose.
    auto* controls =
        qobject_cast<TfoViewerPanelControlsLivePlayback*>(layout_.panels.findByType(kct::ControlsLivePlayback));
    const int tab = controlsTabForDisplayType(typeCode);
    if (controls != nullptr && tab >= 0) {
        controls->setCurrentTab(tab);
    }
}

void LayoutPanelOperations::sendButtonText(TfoViewerPanel* panel)
{
    auto* button = qobject_cast<TfoViewerPanelButton*>(panel);
    if (button != nullptr && layout_.callbacks().onButtonText) {
        layout_.callbacks().onButtonText(QString::fromStdString(button->caption));
    }
}

void LayoutPanelOperations::setUserSchemeId(const std::string& id)
{
    layout_.userSchemeId = id;
    for (TfoViewerPanel* panel : layout_.panels) {
        if (auto* list = qobject_cast<TfoViewerPanelEventList*>(panel)) {
            list->setUserSchemeId(id);
        } else if (auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(panel)) {
            timeline->eventColourScheme().setUserSchemeId(id);
        }
    }
}
