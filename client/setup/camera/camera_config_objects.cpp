#include "client/setup/camera/camera_config_objects.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "common/model/devices/device_settings.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace {

constexpr int kCameraConfigKind = 3;

QBaseConfigCtrl* cameraConfigDevices()
{
    return ConfigCtrlRegistry::instance().controller(kCameraConfigKind);
}

}  // namespace

void CameraConfigObjects::add(const vms_common::kova_core::TDeviceSettings& camera, bool copy)
{
    QBaseConfigCtrl* devices = cameraConfigDevices();
    if (devices == nullptr) {
        return;
    }
    auto record = std::make_shared<vms_common::config::DeviceConfig>();
    record->uid.value = camera.CameraUid->getText();
    record->name.value = camera.CameraName->getText();
    record->serverId.value = camera.serverId;
    record->ipAddress.value = camera.CameraAddress->getText();
    record->driver.value = camera.CameraType->getText();
    if (copy) {
        record->deviceId.value = camera.id->getInteger();
        record->locationName.value = camera.LocationName->getText();
    }
    devices->add(record);
}

void CameraConfigObjects::addCamera(const vms_common::kova_core::TDeviceSettings& camera)
{
    add(camera, false);
}

void CameraConfigObjects::addCameraCopy(const vms_common::kova_core::TDeviceSettings& camera)
{
    add(camera, true);
}

void CameraConfigObjects::removeByUid(const std::string& uid)
{
    if (QBaseConfigCtrl* devices = cameraConfigDevices()) {
        devices->remove(QString::fromStdString(uid), false, false);
    }
}

void CameraConfigObjects::setNameAndLocation(const std::string& uid, const std::string& name,
                                             const std::string& location)
{
    if (QBaseConfigCtrl* devices = cameraConfigDevices()) {
        const QString key = QString::fromStdString(uid);
        devices->setData(key, "Name", QString::fromStdString(name), false, false);
        devices->setData(key, "LocationName", QString::fromStdString(location), false, false);
    }
}
