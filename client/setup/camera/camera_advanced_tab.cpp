#include "client/setup/camera/camera_advanced_tab.h"

#include "client/setup/camera/camera_advanced_fields.h"
#include "common/model/devices/device_settings.h"

#include "ui_setup_devices_cameras_detail_view.h"

#include <utility>

CameraTabFields CameraAdvancedTab::fields() const
{
    return CameraTabFields(*form_.tsAdvanced, camera_advanced_fields::kTable);
}

void CameraAdvancedTab::connectEdits(const Edited& edited)
{
    // Before the rows' reports: the box turned off is reported before the one turned on.
    for (const auto& [box, other] : {std::pair(form_.cxRTSPOverTCP, form_.cxRTSPOverHTTPS),
                                     std::pair(form_.cxRTSPOverHTTPS, form_.cxRTSPOverTCP)}) {
        QObject::connect(box, &QCheckBox::toggled, box, [other = other](bool checked) {
            if (checked && other->isChecked()) {
                other->setChecked(false);
            }
        });
    }
    fields().connectEdits({edited, {}, {}});
}

void CameraAdvancedTab::fill(const vms_common::kova_core::TDeviceSettings& camera)
{
    fields().fill(camera);
    const bool audioDevice = camera.CameraType->getText() == "Axis Audio";
    if (audioDevice) {
        form_.cxAudio->setChecked(true);
    }
    form_.cxAudio->setEnabled(!audioDevice);
}

void CameraAdvancedTab::write(CameraDetailValues& values) const
{
    fields().read(values);
}
