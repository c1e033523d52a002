// The camera tab's real views bound to the camera setup controller where its narrow view interfaces do
// not reach: the detail form's handler (given to the form at construction, before the controller that is
// built over the form exists), the geolocation view's change report, the form's two PTZ polling controls
// and the cameras the form's PTZ device and location choices come from.
//
//   CameraDetailHandlerProxy handler;
//   TSetupDevicesCamerasDetailView_ detail(&handler);
//   SetupDevicesCamerasCtrl cameras(views);              // views.detail = &detail, views.geoLocation = &geo
//   CameraPageWiring wiring(cameras, detail, geo, handler);
//
// The wiring unbinds all of it when it goes; the controller and the views outlive it. UI thread only.
#pragma once

#include "client/setup/camera/camera_detail_handler.h"

#include <QMetaObject>

class SetupDevicesCamerasCtrl;
class SetupDevicesCamerasGeoLocationView;
class TSetupDevicesCamerasDetailView_;

// Forwards every call to its target; without one, calls do nothing.
class CameraDetailHandlerProxy final : public ICameraDetailHandler {
public:
    ICameraDetailHandler* target = nullptr;

    void settingsEdited() override;
    void requestThumbnail() override;
    void ptzCommand(int command) override;
    void ptzMove(int x, int y, int mode) override;
    void gotoPreset() override;
    void storePreset() override;
    void homePresetChanged() override;
    void presetTypeChanged() override;
    void timeoutActionChanged() override;
    void openDeviceSettings() override;
    void tabChanged(int tab) override;
    void showVcaDevice() override;
    void requestDewarpSnapshot(int deviceId) override;
    void clearDewarpSnapshot() override;
    void detectDewarpCircle() override;
    void nameOrLocationEdited() override;
    void addressEditing() override;
    void setDuplicateAddressCheck(bool on) override;
};

class CameraPageWiring {
public:
    CameraPageWiring(SetupDevicesCamerasCtrl& cameras, TSetupDevicesCamerasDetailView_& detail,
                     SetupDevicesCamerasGeoLocationView& geo, CameraDetailHandlerProxy& handler);
    ~CameraPageWiring();
    CameraPageWiring(const CameraPageWiring&) = delete;
    CameraPageWiring& operator=(const CameraPageWiring&) = delete;

private:
    TSetupDevicesCamerasDetailView_& detail_;
    CameraDetailHandlerProxy& handler_;
    QMetaObject::Connection geoChanged_;
};
