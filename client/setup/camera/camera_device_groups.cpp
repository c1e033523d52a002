#include "client/setup/camera/camera_device_groups.h"

#include "client/admin/usermanagement/device_group_query_service.h"

#include <string>
#include <utility>

CameraDeviceGroups::CameraDeviceGroups(std::shared_ptr<DeviceGroupQueryService> service) : service_(std::move(service))
{
}

CameraDeviceGroups::~CameraDeviceGroups() = default;

void CameraDeviceGroups::query(int deviceId, uint64_t serverId, std::function<void(Membership)> answer)
{
    if (!service_) {
        if (answer) {
            answer(Membership::unknown);
        }
        return;
    }
    service_->query({{"deviceid", std::to_string(deviceId)}, {"serverid", std::to_string(serverId)}},
                    [answer = std::move(answer)](DeviceGroupMembership membership) {
                        if (!answer) {
                            return;
                        }
                        switch (membership) {
                        case DeviceGroupMembership::Member:
                            answer(Membership::member);
                            break;
                        case DeviceGroupMembership::NotMember:
                            answer(Membership::notMember);
                            break;
                        case DeviceGroupMembership::Unknown:
                            answer(Membership::unknown);
                            break;
                        }
                    });
}

void CameraDeviceGroups::removeDevice(uint64_t serverId, int deviceId)
{
    if (service_) {
        service_->removeDevice(serverId, deviceId);
    }
}
