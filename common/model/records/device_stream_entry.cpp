#include "common/model/records/device_stream_entry.h"

#include <tuple>

namespace vms_common::kova_core {

namespace {
constexpr uint16_t kClearedMulticastPort = 2;

auto comparedFields(const DeviceStreamEntry& e)
{
    return std::tie(e.enabled, e.recordStream, e.multicastEnabled, e.multicastAddress, e.multicastPort, e.streamProfile,
                    e.maxPanelWidth, e.multicastType, e.vcaStream, e.path);
}
}  // namespace

void DeviceStreamEntry::clearMulticast()
{
    recordStream = false;
    multicastEnabled = false;
    multicastType = kMulticastTypePassive;
    multicastPort = kClearedMulticastPort;
    multicastAddress.clear();
}

void DeviceStreamEntry::clearMultiStream()
{
    streamProfile.clear();
    maxPanelWidth = 0;
}

void DeviceStreamEntry::clearRtspAutoTarget()
{
    multicastPort = kClearedMulticastPort;
    multicastAddress.clear();
}

bool DeviceStreamEntry::operator==(const DeviceStreamEntry& other) const
{
    return comparedFields(*this) == comparedFields(other);
}

}  // namespace vms_common::kova_core
