#include "client/setup/devices/camera_edge_tab.h"

#include "client/setup/camera/camera_setup_views.h"
#include "common/model/devices/device_settings.h"

#include "ui_setup_devices_cameras_detail_view.h"

void CameraEdgeTab::fill(const vms_common::kova_core::TDeviceSettings& camera)
{
    Ui_SetupDevicesCamerasDetailView_& f = form_;
    f.cxOnvifEdgeActive->setChecked(camera.OnvifEdgeActive->getBool());
    f.cxOnvifConnectionlostOnly->setChecked(camera.OnvifTriggerOnConnectionlostOnly->getBool());
    f.cxOnvifEdgeAutoSync->setChecked(camera.OnvifEdgeAutoSync->getBool());
    f.sbOnvifEdgeTriggerTime->setValue(camera.OnvifEdgeTriggerTime->getInteger());
    f.sbOnvifEdgeSyncSpeed->setValue(camera.OnvifEdgeSyncSpeed->getFloat());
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

void CameraEdgeTab::write(CameraDetailValues& v) const
{
    const Ui_SetupDevicesCamerasDetailView_& f = form_;
    v.onvifEdgeActive = f.cxOnvifEdgeActive->isChecked();
    v.onvifConnectionLostOnly = f.cxOnvifConnectionlostOnly->isChecked();
    v.onvifEdgeAutoSync = f.cxOnvifEdgeAutoSync->isChecked();
    v.onvifEdgeTriggerTime = f.sbOnvifEdgeTriggerTime->value();
    v.onvifEdgeSyncSpeed = f.sbOnvifEdgeSyncSpeed->value();
}
