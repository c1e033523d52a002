#include "client/setup/pos/pump_models.h"

#include <algorithm>

namespace {

// The index to select after erasing the element at erased from a list that now has count elements.
int pumpNextSelection(size_t erased, size_t count)
{
    if (erased < count) {
        return static_cast<int>(erased);
    }
    return count > 0 ? static_cast<int>(count) - 1 : -1;
}

}  // namespace

PumpDeviceModel::PumpDeviceModel() = default;
PumpDeviceModel::PumpDeviceModel(const PumpDeviceModel& other) = default;
PumpDeviceModel& PumpDeviceModel::operator=(const PumpDeviceModel& other) = default;
PumpDeviceModel::~PumpDeviceModel() = default;

bool PumpDeviceModel::operator==(const PumpDeviceModel& other) const
{
    return deviceId == other.deviceId && preset1 == other.preset1 && preset2 == other.preset2 &&
           grabImageTime == other.grabImageTime && timeToPreset2 == other.timeToPreset2 &&
           timeToHomePreset == other.timeToHomePreset && deviceName == other.deviceName;
}

PumpDevicesModel::PumpDevicesModel() = default;
PumpDevicesModel::PumpDevicesModel(const PumpDevicesModel& other) = default;
PumpDevicesModel& PumpDevicesModel::operator=(const PumpDevicesModel& other) = default;
PumpDevicesModel::~PumpDevicesModel() = default;

bool PumpDevicesModel::hasValidSelection() const
{
    return selected >= 0 && static_cast<size_t>(selected) < devices.size();
}

int PumpDevicesModel::indexOf(int32_t deviceId) const
{
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].deviceId == deviceId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool PumpDevicesModel::contains(int32_t deviceId) const
{
    return indexOf(deviceId) != -1;
}

int PumpDevicesModel::remove(const PumpDeviceModel& device)
{
    const auto found = std::find(devices.begin(), devices.end(), device);
    if (found == devices.end()) {
        return -1;
    }
    const size_t erased = static_cast<size_t>(found - devices.begin());
    devices.erase(found);
    selected = -1;
    return pumpNextSelection(erased, devices.size());
}

int PumpDevicesModel::removeDevice(int32_t deviceId)
{
    const int index = indexOf(deviceId);
    if (index == -1) {
        return -1;
    }
    // A copy: the argument must not be the element that erase moves over.
    const PumpDeviceModel device = devices[static_cast<size_t>(index)];
    return remove(device);
}

PumpsModel::PumpsModel() = default;
PumpsModel::PumpsModel(const PumpsModel& other) = default;
PumpsModel& PumpsModel::operator=(const PumpsModel& other) = default;
PumpsModel::~PumpsModel() = default;

bool PumpsModel::hasValidSelection() const
{
    return selected >= 0 && static_cast<size_t>(selected) < pumps.size();
}

int PumpsModel::indexOf(int32_t id) const
{
    for (size_t i = 0; i < pumps.size(); ++i) {
        if (pumps[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool PumpsModel::containsNumber(int32_t number) const
{
    return std::any_of(pumps.begin(), pumps.end(), [number](const Pump& p) { return p.number == number; });
}

int32_t PumpsModel::nextId() const
{
    int32_t next = 0;
    for (const Pump& pump : pumps) {
        next = std::max(next, pump.id + 1);
    }
    return next;
}

bool PumpsModel::containsDevice(int32_t deviceId) const
{
    return std::any_of(pumps.begin(), pumps.end(), [deviceId](const Pump& p) { return p.devices.contains(deviceId); });
}

void PumpsModel::removeDevice(int32_t deviceId)
{
    for (Pump& pump : pumps) {
        pump.devices.removeDevice(deviceId);
    }
}

int PumpsModel::remove(const Pump& pump)
{
    const auto found = std::find(pumps.begin(), pumps.end(), pump);
    if (found == pumps.end()) {
        return -1;
    }
    const size_t erased = static_cast<size_t>(found - pumps.begin());
    pumps.erase(found);
    selected = -1;
    return pumpNextSelection(erased, pumps.size());
}
