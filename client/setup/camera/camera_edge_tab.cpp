#include "client/setup/camera/camera_edge_tab.h"

#include "client/setup/camera/camera_edge_fields.h"
#include "common/model/devices/device_settings.h"

#include "ui_setup_devices_cameras_detail_view.h"

CameraTabFields CameraEdgeTab::fields() const
{
    return CameraTabFields(*form_.tsOnvifEdge, camera_edge_fields::kTable);
}

void CameraEdgeTab::fill(const vms_common::kova_core::TDeviceSettings& camera)
{
    fields().fill(camera);
}

void CameraEdgeTab::connectEdits(const Edited& edited)
{
    fields().connectEdits({edited, {}, {}});
}

void CameraEdgeTab::clear()
{
    // 120 lies above the field's range of 0 to 99; the box keeps 99.
    form_.sbOnvifEdgeTriggerTime->setValue(120);
    form_.sbOnvifEdgeSyncSpeed->setValue(1.0);
}

void CameraEdgeTab::switchOff()
{
    form_.cxOnvifEdgeActive->setChecked(false);
}

void CameraEdgeTab::applyEnabled()
{
    const bool active = form_.cxOnvifEdgeActive->isChecked();
    for (QWidget* widget :
         {static_cast<QWidget*>(form_.cxOnvifConnectionlostOnly), static_cast<QWidget*>(form_.cxOnvifEdgeAutoSync),
          static_cast<QWidget*>(form_.sbOnvifEdgeTriggerTime), static_cast<QWidget*>(form_.sbOnvifEdgeSyncSpeed)}) {
        widget->setEnabled(active);
    }
}

void CameraEdgeTab::write(CameraDetailValues& values) const
{
    fields().read(values);
}
