#include "client/setup/camera/camera_page_wiring.h"

#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/camera/setup_devices_cameras_detail_view.h"
#include "client/setup/camera/setup_devices_cameras_geo_location_view.h"

#include <QObject>

void CameraDetailHandlerProxy::settingsEdited()
{
    if (target != nullptr) {
        target->settingsEdited();
    }
}

void CameraDetailHandlerProxy::requestThumbnail()
{
    if (target != nullptr) {
        target->requestThumbnail();
    }
}

void CameraDetailHandlerProxy::ptzCommand(int command)
{
    if (target != nullptr) {
        target->ptzCommand(command);
    }
}

void CameraDetailHandlerProxy::ptzMove(int x, int y, int mode)
{
    if (target != nullptr) {
        target->ptzMove(x, y, mode);
    }
}

void CameraDetailHandlerProxy::gotoPreset()
{
    if (target != nullptr) {
        target->gotoPreset();
    }
}

void CameraDetailHandlerProxy::storePreset()
{
    if (target != nullptr) {
        target->storePreset();
    }
}

void CameraDetailHandlerProxy::homePresetChanged()
{
    if (target != nullptr) {
        target->homePresetChanged();
    }
}

void CameraDetailHandlerProxy::presetTypeChanged()
{
    if (target != nullptr) {
        target->presetTypeChanged();
    }
}

void CameraDetailHandlerProxy::timeoutActionChanged()
{
    if (target != nullptr) {
        target->timeoutActionChanged();
    }
}

void CameraDetailHandlerProxy::openDeviceSettings()
{
    if (target != nullptr) {
        target->openDeviceSettings();
    }
}

void CameraDetailHandlerProxy::tabChanged(int tab)
{
    if (target != nullptr) {
        target->tabChanged(tab);
    }
}

void CameraDetailHandlerProxy::showVcaDevice()
{
    if (target != nullptr) {
        target->showVcaDevice();
    }
}

void CameraDetailHandlerProxy::requestDewarpSnapshot(int deviceId)
{
    if (target != nullptr) {
        target->requestDewarpSnapshot(deviceId);
    }
}

void CameraDetailHandlerProxy::clearDewarpSnapshot()
{
    if (target != nullptr) {
        target->clearDewarpSnapshot();
    }
}

void CameraDetailHandlerProxy::detectDewarpCircle()
{
    if (target != nullptr) {
        target->detectDewarpCircle();
    }
}

void CameraDetailHandlerProxy::nameOrLocationEdited()
{
    if (target != nullptr) {
        target->nameOrLocationEdited();
    }
}

void CameraDetailHandlerProxy::addressEditing()
{
    if (target != nullptr) {
        target->addressEditing();
    }
}

void CameraDetailHandlerProxy::setDuplicateAddressCheck(bool on)
{
    if (target != nullptr) {
        target->setDuplicateAddressCheck(on);
    }
}

CameraPageWiring::CameraPageWiring(SetupDevicesCamerasCtrl& cameras, TSetupDevicesCamerasDetailView_& detail,
                                   SetupDevicesCamerasGeoLocationView& geo, CameraDetailHandlerProxy& handler)
    : detail_(detail), handler_(handler)
{
    handler_.target = &cameras;
    detail_.setDeviceList(&cameras.cameras());
    // Each does nothing without a shown camera with a dome.
    detail_.ptzTab().onPollingSwitch = [&cameras] { cameras.ptz().ptzPollingChanged(); };
    detail_.ptzTab().onPollingInterval = [&cameras] { cameras.ptz().ptzPollingIntervalChanged(); };
    // A change on the map marks the camera's settings changed; the geolocation lines go with the next save.
    geoChanged_ =
        QObject::connect(&geo, &SetupDevicesCamerasGeoLocationView::notifySettingsChanged, [&cameras](bool changed) {
            if (changed) {
                cameras.setModified(true);
            }
        });
}

CameraPageWiring::~CameraPageWiring()
{
    QObject::disconnect(geoChanged_);
    detail_.ptzTab().onPollingSwitch = nullptr;
    detail_.ptzTab().onPollingInterval = nullptr;
    detail_.setDeviceList(nullptr);
    handler_.target = nullptr;
}
