/*
 * Checks the controllers of layouts, panels, devices, device groups and multi-layouts without any
 * backend. Records enter from a layout set that hands them out by kind number, from device
 * settings, or from an add with an empty uid, and are read back through items() or data(). The
 * column tests fix the order in which a record lists its fields, which is also the order of the
 * model's columns. The uids of the built-in layouts are compared with values computed separately
 * by Python.
 */
#include "client/config/controllers/layout_config_ctrls.h"

#include "client/config/layout_config_set.h"
#include "client/views/config/abstract_base_model.h"
#include "common/model/devices/device_settings.h"
#include "tests/config_controllers/config_controllers_test_support.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace config_controllers_test;
using vms_common::config::BaseConfig;
using Strings = std::vector<std::string>;

namespace {

Strings layoutCtrlsHeaders(const QBaseConfigCtrl& ctrl)
{
    Strings headers;
    for (int column = 0; column < ctrl.configModel()->columnCount(); ++column) {
        headers.push_back(ctrl.configModel()->headerData(column, Qt::Horizontal).toString().toStdString());
    }
    return headers;
}

// Every kind tested here starts with these six columns, so a kind's own columns begin at index 6.
const Strings kBaseColumns{"Id", "Uid", "ParentUid", "Tag", "Name", "SubType"};

Strings withBase(const Strings& own)
{
    Strings all = kBaseColumns;
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

// The version-5 uuid of the name in the nil namespace, base64, as Python computes it.
std::string pythonNameUid(const std::string& name)
{
    // Python serves as an independent implementation to compare with. It uses write and not print,
    // since a trailing newline would break the comparison. Base64 turns the 16 bytes of a uuid
    // into 24 characters, the uid length that other tests check.
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys, uuid, base64; sys.stdout.write(base64.b64encode(uuid.uuid5(uuid.UUID(int=0), "
                  "sys.argv[1]).bytes).decode())",
                  QString::fromStdString(name)});
    EXPECT_TRUE(python.waitForFinished(60000));
    return python.readAllStandardOutput().toStdString();
}

class LayoutConfigCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }
};

TEST_F(LayoutConfigCtrlsTest, ColumnsOfEachKind)
{
    // The temporary controller lives until the end of the full expression, by which time the
    // headers have been copied into strings.
    EXPECT_EQ(layoutCtrlsHeaders(QLayoutConfigCtrl()),
              withBase({"Version", "Width", "Height", "GridSize", "ResolutionIndex", "SnapToGrid", "HasTargetMode",
                        "FixedResolution", "thumbnail", "thumbnail_hover"}));
    EXPECT_EQ(layoutCtrlsHeaders(QPanelConfigCtrl()), withBase({"Width", "Height", "Left", "Top"}));
    EXPECT_EQ(layoutCtrlsHeaders(QDeviceConfigCtrl()), withBase({"ServerId", "DeviceId", "IP address", "LocationName",
                                                                 "Driver", "Time", "isActive", "thumbnail", "status"}));
    EXPECT_EQ(layoutCtrlsHeaders(QDeviceGroupConfigCtrl()),
              withBase({"DeviceCount", "DeviceSequenceInterval", "DeviceSequence"}));
    EXPECT_EQ(layoutCtrlsHeaders(QMultiLayoutConfigCtrl()), withBase({"Layouts"}));

    EXPECT_EQ(QLayoutConfigCtrl().configModel()->typeName(), "layout");
    EXPECT_EQ(QDeviceConfigCtrl().configModel()->typeName(), "Device");
    EXPECT_EQ(QDeviceConfigCtrl().configurationType(), 3);
    EXPECT_EQ(QPanelConfigCtrl().configurationType(), 0);
    // These kinds have no status records, so both the status model and a created status are null.
    // The checks are EXPECT, which lets each round reach the delete.
    for (QBaseConfigCtrl* ctrl :
         std::initializer_list<QBaseConfigCtrl*>{new QLayoutConfigCtrl, new QPanelConfigCtrl, new QDeviceConfigCtrl,
                                                 new QDeviceGroupConfigCtrl, new QMultiLayoutConfigCtrl}) {
        EXPECT_EQ(ctrl->statusModel(), nullptr);
        EXPECT_EQ(ctrl->createStatus("uid"), nullptr);
        EXPECT_EQ(ctrl->createConfig()->typeName(), ctrl->configModel()->typeName().toStdString());
        delete ctrl;
    }
}

TEST_F(LayoutConfigCtrlsTest, RecordsStartAtTheirKindsDefaultsAndCopyTheirMembers)
{
    vms_common::config::DeviceGroupConfig group;
    // Six shared members and three own ones make 9, with deviceSequence last at index 8.
    EXPECT_EQ(group.members().size(), 9u);
    EXPECT_EQ(group.deviceCount.value, 0);
    EXPECT_FALSE(group.deviceSequence.value);
    group.deviceSequence.value = true;
    group.name.value = "group";
    const vms_common::config::DeviceGroupConfig copy(group);
    EXPECT_TRUE(copy.deviceSequence.value);
    EXPECT_EQ(copy.name.value, "group");
    // members() holds addresses of fields. A copy has to list its own, because a copied list would
    // still point into the original, and reads or writes through it would reach the wrong record.
    EXPECT_EQ(copy.members()[8], &copy.deviceSequence);

    vms_common::config::DeviceConfig device;
    device.thumbnail.fromString("AAEC");
    device.driver.value = "Axis";
    const vms_common::config::DeviceConfig deviceCopy(device);
    EXPECT_EQ(deviceCopy.thumbnail.toString(), "AAEC");
    // The look-up by column name must also end at the copy's own field.
    EXPECT_EQ(deviceCopy.member("Driver"), &deviceCopy.driver);
    EXPECT_EQ(deviceCopy.driver.value, "Axis");
}

TEST_F(LayoutConfigCtrlsTest, SetLayoutsPutsTheBuiltInLayoutsAfterTheReadOnesOnce)
{
    QLayoutConfigCtrl layouts;
    ModelWatch watch(layouts.configModel());
    RecordingLayoutSet set;
    for (const char* name : {"one", "two", "three"}) {
        auto layout = std::make_shared<vms_common::config::LayoutConfig>();
        layout->name.value = name;
        layout->uid.value = std::string("uid-") + name;
        layout->subType.value = 1;
        set.byKind[1].push_back(layout);
    }
    // A record of another kind sits in the same set, so setLayouts has to ask for kind 1 alone.
    // The panel controller takes this one below.
    set.byKind[2].push_back(std::make_shared<vms_common::config::PanelConfig>());

    // The second round shows that loading replaces the list and does not append the built-in
    // layouts again: 3 read + 5 built in = 8 both times.
    for (int round = 0; round < 2; ++round) {
        layouts.setLayouts(set);
        const auto records = layouts.items(false);
        ASSERT_EQ(records.size(), 8u);
        // Comparing shared pointers shows that the controller takes over the set's own record and
        // not a copy.
        EXPECT_EQ(records[0], set.byKind[1][0]);
        Strings names;
        for (const auto& record : records) {
            names.push_back(record->name.value);
        }
        EXPECT_EQ(names, (Strings{"one", "two", "three", "Database", "Vexor Search", "Vexor Match", "Edge Request",
                                  "Edge Recordings"}));
        // The built-in layouts have subType 2, while the three that were read keep their 1.
        for (size_t row = 3; row < records.size(); ++row) {
            EXPECT_EQ(records[row]->subType.value, 2);
        }
    }
    EXPECT_EQ(set.asked, (std::vector<int>{1, 1}));
    for (size_t row = 3; row < 8; ++row) {
        const auto record = layouts.items(false)[row];
        // A name-based uuid depends on the name alone, so a built-in layout has the same uid
        // whenever it is made. Renaming one would change its uid as well.
        EXPECT_EQ(record->uid.value, pythonNameUid(record->name.value)) << record->name.value;
    }

    QPanelConfigCtrl panels;
    panels.setPanels(set);
    EXPECT_EQ(panels.items(false), set.byKind[2]);
    EXPECT_EQ(set.asked.back(), 2);
}

TEST_F(LayoutConfigCtrlsTest, ANewMultiLayoutIsNamedMultiLayout4)
{
    QMultiLayoutConfigCtrl multiLayouts;
    // The record is created by the controller under an empty parent. Its name ends in 4 although
    // the list was empty, so the number is no count of existing records.
    multiLayouts.add(QString());
    const auto record = std::dynamic_pointer_cast<vms_common::config::MultiLayoutConfig>(multiLayouts.items(false)[0]);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name.value, "multiLayout4");
    EXPECT_EQ(record->layouts.value, "");
    EXPECT_EQ(record->uid.value.size(), 24u);
}

TEST_F(LayoutConfigCtrlsTest, DevicesFromTheirSettings)
{
    vms_common::kova_core::TDeviceSettings settings;
    // Larger than 4294967295, the greatest 32-bit value, so a server id narrowed on its way would
    // show up here.
    settings.serverId = 9000000000ULL;
    settings.id->setValue(17);
    settings.CameraUid->setText("cam-uid");
    settings.CameraName->setText("Gate");
    settings.CameraAddress->setText("10.0.0.5");
    settings.LocationName->setText("North");
    settings.CameraType->setText("Axis");

    QDeviceConfigCtrl devices;
    ModelWatch watch(devices.configModel());
    devices.addDevice(settings);
    // The brief form carries over uid, server and name but leaves the device id, location and
    // driver at their defaults. A uid that is already present is neither merged nor refused: a
    // second row appears.
    devices.addDeviceBrief(settings);
    // With an empty uid the controller makes one itself, seen below by its 24 characters.
    settings.CameraUid->setText("");
    devices.addDeviceBrief(settings);
    ASSERT_EQ(devices.configModel()->rowCount(), 3);

    const auto full = std::dynamic_pointer_cast<vms_common::config::DeviceConfig>(devices.items(false)[0]);
    EXPECT_EQ(full->uid.value, "cam-uid");
    EXPECT_EQ(full->name.value, "Gate");
    EXPECT_EQ(full->ipAddress.value, "10.0.0.5");
    EXPECT_EQ(full->deviceId.value, 17);
    EXPECT_EQ(full->serverId.value, 9000000000ULL);
    EXPECT_EQ(full->locationName.value, "North");
    EXPECT_EQ(full->driver.value, "Axis");

    const auto brief = std::dynamic_pointer_cast<vms_common::config::DeviceConfig>(devices.items(false)[1]);
    EXPECT_EQ(brief->uid.value, "cam-uid");
    EXPECT_EQ(brief->serverId.value, 9000000000ULL);
    EXPECT_EQ(brief->name.value, "Gate");
    EXPECT_EQ(brief->deviceId.value, 0);
    EXPECT_EQ(brief->locationName.value, "");
    EXPECT_EQ(brief->driver.value, "");
    EXPECT_EQ(devices.items(false)[2]->uid.value.size(), 24u);

    // The drop look-up: uid to server and device.
    EXPECT_EQ(devices.data(QStringLiteral("cam-uid"), "ServerId", false).toULongLong(), 9000000000ULL);
    // Two rows now have the uid "cam-uid". The answer 17 comes from the first one, since the brief
    // row holds device id 0.
    EXPECT_EQ(devices.data(QStringLiteral("cam-uid"), "DeviceId", false).toInt(), 17);
}

}  // namespace
