// The controllers of the layout family: layouts (registry kind 1), panels (2), devices (3), device groups (5)
// and multi-layouts (8). None has a backend or statuses, and none copies.
//
//   layouts.setLayouts(set);         // the set's layouts, then the five built-in ones
//   panels.setPanels(set);
//   devices.addDevice(settings);
//
// UI thread only.
#pragma once

#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/layout_records.h"

#include <array>
#include <memory>
#include <string>

namespace vms_common::config {
class ILayoutConfigSet;
}
namespace vms_common::kova_core {
class TDeviceSettings;
}

// A controller whose records are default-made RecordType objects.
template <typename RecordType>
class QRecordConfigCtrl : public QBaseConfigCtrl {
public:
    QRecordConfigCtrl() : QBaseConfigCtrl(RecordType()) {}
    Record createConfig() override { return std::make_shared<RecordType>(); }
};

class QLayoutConfigCtrl final : public QRecordConfigCtrl<vms_common::config::LayoutConfig> {
public:
    // Appends a built-in layout ("SubType" 2) whose uid is made from its name, the same in every run. Not
    // reported.
    void addFixedLayout(const std::string& name);
    // "Database", "Vexor Search", "Vexor Match", "Edge Request" and "Edge Recordings", in this order.
    void addFixedLayouts();
    // The set's layouts replace the records; the built-in layouts follow them.
    void setLayouts(const vms_common::config::ILayoutConfigSet& set);

private:
    Record fixedLayoutRecord(const std::string& name, const std::string& uid);
    // The built-in layouts' records that setLayouts appends, made at its first call: every text is followed
    // by the same five, so they are not made again for each one.
    std::array<Record, 5> fixed_;
};

class QPanelConfigCtrl final : public QRecordConfigCtrl<vms_common::config::PanelConfig> {
public:
    // The set's panels replace the records.
    void setPanels(const vms_common::config::ILayoutConfigSet& set);
};

class QDeviceConfigCtrl final : public QRecordConfigCtrl<vms_common::config::DeviceConfig> {
public:
    QDeviceConfigCtrl() { setConfigurationType(3); }
    // Adds the device's record: uid, display name, address, id, server, location and camera type.
    void addDevice(const vms_common::kova_core::TDeviceSettings& settings);
    // Adds a record with the uid, server, display name and address only.
    void addDeviceBrief(const vms_common::kova_core::TDeviceSettings& settings);
};

class QDeviceGroupConfigCtrl final : public QRecordConfigCtrl<vms_common::config::DeviceGroupConfig> {};

class QMultiLayoutConfigCtrl final : public QRecordConfigCtrl<vms_common::config::MultiLayoutConfig> {
public:
    // A new multi-layout is named "multiLayout4" until its screen renames it.
    Record createConfig() override;
};
