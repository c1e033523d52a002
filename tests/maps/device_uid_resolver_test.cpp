// The device uids of old device icons, filled from the device list by server id and device id, quietly:
// the views hear nothing of it.
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/maps/ini/map_item_device_uid_resolver.h"
#include "client/views/config/abstract_base_model.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "tests/maps/maps_test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::config::MapItemConfig;
using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

class DeviceUidResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        maps_test::app();
        addDevice(12, 2, "uid-12-2");
        addDevice(0, 5, "uid-0-5");
        addDevice(7, 1, "uid-7-1");
    }
    void TearDown() override { maps_test::clearControllers(); }

    void addDevice(uint64_t server, int32_t id, const std::string& uid)
    {
        auto* device = new TDeviceSettings();
        device->serverId = server;
        device->id->setValue(id);
        device->CameraUid->setText(uid);
        devices.add(device);
    }
    std::shared_ptr<MapItemConfig> item(const std::string& uid, int subType, const std::string& server, int32_t id,
                                        const std::string& deviceUid = std::string())
    {
        auto record = std::make_shared<MapItemConfig>();
        record->uid.value = uid;
        record->subType.value = subType;
        record->serverId.value = server;
        record->deviceId.value = id;
        record->deviceUid.value = deviceUid;
        records.push_back(record);
        return record;
    }
    std::string deviceUidOf(const std::string& uid)
    {
        return maps_test::mapItems().data(QString::fromStdString(uid), "DeviceUid", false).toString().toStdString();
    }

    // Owning and thread-safe, as the client's merged device list is.
    TDeviceSettingsList devices{true, true};
    std::vector<std::shared_ptr<vms_common::config::BaseConfig>> records;
};

TEST_F(DeviceUidResolverTest, OnlyDeviceIconsWithoutAUidAreFilled)
{
    item("icon", 1, "12", 2);
    item("no server", 1, "", 5);
    item("spaces", 1, " 7 ", 1);
    item("kept", 1, "12", 2, "own-uid");
    item("unknown", 1, "12", 3);
    item("target", 2, "12", 2);
    item("polygon", 3, "12", 2);
    item("text", 4, "12", 2);
    maps_test::mapItems().setConfigs(records);
    QSignalSpy changes(maps_test::mapItems().configModel(), &QAbstractItemModel::dataChanged);

    MapItemDeviceUidResolver resolver;
    resolver.setDeviceList(&devices);

    EXPECT_EQ(deviceUidOf("icon"), "uid-12-2");
    // An empty server id is server 0; blanks around it are dropped.
    EXPECT_EQ(deviceUidOf("no server"), "uid-0-5");
    EXPECT_EQ(deviceUidOf("spaces"), "uid-7-1");
    EXPECT_EQ(deviceUidOf("kept"), "own-uid");
    EXPECT_EQ(deviceUidOf("unknown"), "");
    for (const char* other : {"target", "polygon", "text"}) {
        EXPECT_EQ(deviceUidOf(other), "") << other;
    }
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(DeviceUidResolverTest, WithoutADeviceListNothingChanges)
{
    item("icon", 1, "12", 2);
    maps_test::mapItems().setConfigs(records);
    MapItemDeviceUidResolver resolver;
    resolver.update();
    EXPECT_EQ(deviceUidOf("icon"), "");
    resolver.setDeviceList(nullptr);
    EXPECT_EQ(deviceUidOf("icon"), "");
    // A list set later fills it; update runs again after new records came.
    resolver.setDeviceList(&devices);
    EXPECT_EQ(deviceUidOf("icon"), "uid-12-2");
    item("later", 1, "7", 1);
    maps_test::mapItems().setConfigs(records);
    resolver.update();
    EXPECT_EQ(deviceUidOf("later"), "uid-7-1");
}

}  // namespace
