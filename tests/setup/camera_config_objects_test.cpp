// The camera tab's device configuration objects in the registry's device controller (kind 3), as the
// camera list reads them: an added camera's record, a copy's with its id and location, a name and
// location typed in the form, and a removed camera's record gone.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/setup/camera/camera_config_objects.h"
#include "client/views/config/abstract_base_model.h"
#include "tests/setup/camera_setup_fakes.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using camera_setup_test::makeCamera;

// Checks that camera edits reach the device records of the config registry, which the tests read
// back through the controller instead of from the object under test. SetUp puts one record,
// "uid-1", into the registry, each test changes the records through the config objects, and the
// uid is the key for every lookup. The registry is shared by the whole process, so TearDown has to
// empty kind 3 again or the row counts of the next test would be off.
class CameraConfigObjectsTest : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        auto device = std::make_shared<vms_common::config::DeviceConfig>();
        device->uid.value = "uid-1";
        device->name.value = "Yard";
        device->serverId.value = 42;
        device->deviceId.value = 1;
        ConfigCtrlRegistry::instance().setConfigs(3, {device});
        devices = ConfigCtrlRegistry::instance().controller(3);
        // A fatal failure in SetUp keeps the test body from running, so the helpers below can use
        // the pointer unchecked.
        ASSERT_NE(devices, nullptr);
    }
    void TearDown() override { ConfigCtrlRegistry::instance().clear(3); }

    // Reads one column of a record as text, so numbers compare as strings: server id 42 is "42".
    // An invalid QVariant also gives an empty string.
    std::string text(const char* uid, const char* column)
    {
        return devices->data(QString::fromLatin1(uid), column, false).toString().toStdString();
    }
    size_t count() { return static_cast<size_t>(devices->configurationModel()->rowCount()); }

    QBaseConfigCtrl* devices = nullptr;
    CameraConfigObjects objects;
};

TEST_F(CameraConfigObjectsTest, AnAddedCameraAndACopyGetTheirRecordsTheCopyWithItsIdAndLocation)
{
    std::unique_ptr<vms_common::kova_core::TDeviceSettings> added(makeCamera(0, "New camera", "10.0.0.5", "Axis"));
    // The uid is set before the camera is added, as the record is looked up by it afterwards.
    added->CameraUid->setText("uid-new");
    objects.addCamera(*added);
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(text("uid-new", "Name"), "New camera");
    EXPECT_EQ(text("uid-new", "ServerId"), "42");
    EXPECT_EQ(text("uid-new", "IP address"), "10.0.0.5");
    EXPECT_EQ(text("uid-new", "Driver"), "Axis");
    // Neither camera is given a location in this test, yet the two records differ: the added
    // camera's stays empty, while the copy's below reads "Hall".
    EXPECT_EQ(text("uid-new", "LocationName"), "");

    std::unique_ptr<vms_common::kova_core::TDeviceSettings> copy(makeCamera(7, "Yard 2", "10.0.0.6", "Bosch"));
    copy->CameraUid->setText("uid-copy");
    objects.addCameraCopy(*copy);
    // The records add up: one from SetUp, one added and one copied.
    ASSERT_EQ(count(), 3u);
    EXPECT_EQ(text("uid-copy", "DeviceId"), "7");
    EXPECT_EQ(text("uid-copy", "LocationName"), "Hall");
    EXPECT_EQ(text("uid-copy", "Driver"), "Bosch");
}

TEST_F(CameraConfigObjectsTest, ANameAndLocationTypedInTheFormReachTheRecordARemovedCamerasRecordGoes)
{
    // The record is addressed by uid, so it is still found under "uid-1" once its name has
    // changed.
    objects.setNameAndLocation("uid-1", "Yard east", "Gate");
    EXPECT_EQ(text("uid-1", "Name"), "Yard east");
    EXPECT_EQ(text("uid-1", "LocationName"), "Gate");
    // Removing a uid that has no record must leave the others alone, so the count stays at 1 until
    // "uid-1" itself is removed.
    objects.removeByUid("uid-unknown");
    EXPECT_EQ(count(), 1u);
    objects.removeByUid("uid-1");
    EXPECT_EQ(count(), 0u);
}

}  // namespace
