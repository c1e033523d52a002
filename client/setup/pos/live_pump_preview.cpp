/*
 * Forwards preview commands to one live viewer panel and reads the shown camera's dome and
 * settings through that panel's viewer. Without a viewer the three queries give null, false and 0.
 */
#include "client/setup/pos/live_pump_preview.h"

#include <QString>

#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "common/base/threads/thread_locks.h"
#include "common/devices/dome/dome_network.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/device_settings.h"

LivePumpPreview::LivePumpPreview(std::weak_ptr<vms_common::kova_core_client::IMediaService> media)
    : panel_(std::make_unique<TfoViewerPanelLive>(nullptr, std::move(media)))
{
}

LivePumpPreview::~LivePumpPreview() = default;

// The panel stays owned here. A caller may give it a parent, but this object must then be
// destroyed before that parent, which would otherwise delete the panel too.
QWidget* LivePumpPreview::widget()
{
    return panel_.get();
}

void LivePumpPreview::deactivate()
{
    panel_->deactivate();
}

void LivePumpPreview::showDevice(uint64_t serverId, int32_t deviceId)
{
    panel_->setDeviceId(serverId, deviceId);
}

void LivePumpPreview::clearDevice(const QString& statusText)
{
    panel_->clearDevice();
    panel_->statusDisplay().showStatusText(statusText.toStdString());
}

void LivePumpPreview::closePreview()
{
    panel_->close();
}

std::shared_ptr<vms_common::dome::TDomeBase> LivePumpPreview::dome()
{
    const auto& viewer = panel_->viewer();
    if (viewer == nullptr) {
        return nullptr;
    }
    // The shared pointer keeps the driver alive for the caller even if the panel drops its viewer
    // meanwhile.
    return viewer->dome();
}

bool LivePumpPreview::reverseControls()
{
    const auto& viewer = panel_->viewer();
    if (viewer == nullptr || viewer->settings == nullptr) {
        return false;
    }
    const vms_common::kova_core::TDeviceSettings& camera = *viewer->settings;
    // Held until the return value is read: both the pointer test and getValue() need the lock.
    kova::TReadLocker reader(*camera.lock);
    return camera.ReverseControls != nullptr && camera.ReverseControls->getValue();
}

int32_t LivePumpPreview::homePreset()
{
    const auto& viewer = panel_->viewer();
    if (viewer == nullptr || viewer->settings == nullptr) {
        return 0;
    }
    const vms_common::kova_core::TDeviceSettings& camera = *viewer->settings;
    kova::TReadLocker reader(*camera.lock);
    // An unset home preset gives 0, the same as having no camera.
    return camera.HomePreset != nullptr ? camera.HomePreset->getValue() : 0;
}
