/*
 * Fills the controllers of the layout family from a configuration set or from device settings.
 * Layouts and panels are taken from the set by their kind number and replace the held records in a
 * single setConfigs call, with the built-in layouts placed behind the loaded ones. Devices are
 * added one by one, starting from a brief record that both ways of adding share.
 */
#include "client/config/controllers/layout_config_ctrls.h"

#include "client/config/layout_config_set.h"
#include "client/views/config/abstract_base_model.h"
#include "common/model/devices/device_settings.h"

#include <array>
#include <string>
#include <vector>

using vms_common::config::DeviceConfig;
using vms_common::config::LayoutConfig;
using vms_common::config::MultiLayoutConfig;

namespace {

// Holds the fields common to addDevice and addDeviceBrief, so the two cannot drift apart.
// CameraUid and CameraAddress are dereferenced here, so the settings must come with both in place.
std::shared_ptr<DeviceConfig> layoutCtrlsBriefDevice(const vms_common::kova_core::TDeviceSettings& settings)
{
    auto record = std::make_shared<DeviceConfig>();
    record->uid.value = settings.CameraUid->getText();
    record->serverId.value = settings.serverId;
    record->name.value = settings.getDisplayName();
    record->ipAddress.value = settings.CameraAddress->getText();
    return record;
}

}  // namespace

namespace {

// The built-in layouts, in the order they follow the layouts of a text.
constexpr std::array<const char*, 5> kFixedLayoutNames = {"Database", "Vexor Search", "Vexor Match", "Edge Request",
                                                          "Edge Recordings"};

// The uid of a built-in layout: a digest of its name, the same in every run, so made once.
const std::string& fixedLayoutUid(size_t index)
{
    // The digests are computed by the first call and kept for the life of the program, which is
    // why a reference can be returned. The index is not checked and must be below the number of
    // names.
    static const std::array<std::string, kFixedLayoutNames.size()> uids = [] {
        std::array<std::string, kFixedLayoutNames.size()> made;
        for (size_t i = 0; i < made.size(); ++i) {
            made[i] = vms_common::config::nameUid(kFixedLayoutNames[i]);
        }
        return made;
    }();
    return uids[index];
}

}  // namespace

// The static cast holds because createConfig of this final class makes a LayoutConfig; an override
// that made another type would break it.
QBaseConfigCtrl::Record QLayoutConfigCtrl::fixedLayoutRecord(const std::string& name, const std::string& uid)
{
    const auto record = std::static_pointer_cast<LayoutConfig>(createConfig());
    record->subType.value = 2;
    record->uid.value = uid;
    record->name.value = name;
    return record;
}

// Appends to the model directly instead of going through add, so the status has to be added here
// by hand. No check is made for an existing record: the same name given twice yields two records
// with one uid.
void QLayoutConfigCtrl::addFixedLayout(const std::string& name)
{
    const Record record = fixedLayoutRecord(name, vms_common::config::nameUid(name));
    configModel()->append(record);
    addStatus(record->uid.value);
}

// Makes new records at each call and shares just the uids with setLayouts, not the records kept in
// fixed_.
void QLayoutConfigCtrl::addFixedLayouts()
{
    for (size_t i = 0; i < kFixedLayoutNames.size(); ++i) {
        const Record record = fixedLayoutRecord(kFixedLayoutNames[i], fixedLayoutUid(i));
        configModel()->append(record);
        addStatus(record->uid.value);
    }
}

void QLayoutConfigCtrl::setLayouts(const vms_common::config::ILayoutConfigSet& set)
{
    // One reset of the model with the built-in layouts after the text's, rather than an insertion each.
    static_assert(std::tuple_size<decltype(fixed_)>::value == kFixedLayoutNames.size());
    // A set with 3 layouts gives a list of 8 records: the loaded ones at 0 to 2 and the built-in
    // ones at 3 to 7, in the order of kFixedLayoutNames.
    std::vector<Record> records = set.objectsOfType(1);
    records.reserve(records.size() + kFixedLayoutNames.size());
    for (size_t i = 0; i < kFixedLayoutNames.size(); ++i) {
        // A null slot means the record has not been made yet. Later calls put the same record
        // objects into the list again.
        if (!fixed_[i]) {
            fixed_[i] = fixedLayoutRecord(kFixedLayoutNames[i], fixedLayoutUid(i));
        }
        records.push_back(fixed_[i]);
    }
    setConfigs(records);
}

void QPanelConfigCtrl::setPanels(const vms_common::config::ILayoutConfigSet& set)
{
    setConfigs(set.objectsOfType(2));
}

// Beyond the brief fields this reads id, LocationName and CameraType, so these must be in place
// too.
void QDeviceConfigCtrl::addDevice(const vms_common::kova_core::TDeviceSettings& settings)
{
    const auto record = layoutCtrlsBriefDevice(settings);
    record->deviceId.value = settings.id->getValue();
    record->locationName.value = settings.LocationName->getText();
    record->driver.value = settings.CameraType->getText();
    add(std::shared_ptr<vms_common::config::BaseConfig>(record));
}

// The device id, location and driver stay at the defaults of a new record.
void QDeviceConfigCtrl::addDeviceBrief(const vms_common::kova_core::TDeviceSettings& settings)
{
    add(std::shared_ptr<vms_common::config::BaseConfig>(layoutCtrlsBriefDevice(settings)));
}

// Overrides the template's version because a plain default-made record would not get this starting
// name.
QBaseConfigCtrl::Record QMultiLayoutConfigCtrl::createConfig()
{
    auto record = std::make_shared<MultiLayoutConfig>();
    record->name.value = "multiLayout4";
    return record;
}
