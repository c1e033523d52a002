// The camera page's device-group question over the user-management service's query
// (DeviceGroupQueryService): "deviceid" and "serverid" as decimal texts; an answer the service could not
// give (silence, a failed load, an error reply) comes back as unknown, which the page words as "in a
// group".
//
//   auto groups = std::make_shared<DeviceGroupQueryService>();
//   CameraDeviceGroups adapter(groups);
//   views.deviceGroups = &adapter;
//
// UI thread only, like the service.
#pragma once

#include "client/setup/camera/camera_setup_views.h"

#include <memory>

class DeviceGroupQueryService;

class CameraDeviceGroups : public IDeviceGroupQuery {
public:
    // The service must have been made by std::make_shared.
    explicit CameraDeviceGroups(std::shared_ptr<DeviceGroupQueryService> service);
    virtual ~CameraDeviceGroups();
    CameraDeviceGroups(const CameraDeviceGroups&) = delete;
    CameraDeviceGroups& operator=(const CameraDeviceGroups&) = delete;

    void query(int deviceId, uint64_t serverId, std::function<void(Membership)> answer) override;
    void removeDevice(uint64_t serverId, int deviceId) override;

private:
    std::shared_ptr<DeviceGroupQueryService> service_;
};
