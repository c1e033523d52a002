// Discovered device descriptions (children, texts, deep copies) and the device base that owns a
// camera record and process settings.
#include "common/model/discovery/device_description.h"

#include <gtest/gtest.h>

#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/discovery/device_base.h"

using vms_common::kova_core::TDevice;
using vms_common::kova_core::TDeviceDescription;
using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core::TProcessSettings;

TEST(DeviceDescription, DefaultIsEmptyWithAChildList)
{
    TDeviceDescription description;
    ASSERT_NE(description.getChildren(), nullptr);
    EXPECT_EQ(description.getChildren()->Count(), 0);
    EXPECT_EQ(description.getChildAddresses(), "");
    EXPECT_FALSE(description.hasChild(TDeviceDescription("x", "")));
    EXPECT_EQ(description.kind, 0);
    EXPECT_FALSE(description.peerFlag);
    EXPECT_EQ(description.displayText, "");
}

TEST(DeviceDescription, DisplayTextIsCached)
{
    TDeviceDescription description("cam", "10.0.0.5");
    description.setMacAddress("00-11-22-33-44-55");
    EXPECT_EQ(description.getDisplayText(), "Ip 10.0.0.5, Mac: 00-11-22-33-44-55");
    EXPECT_EQ(description.displayText, "Ip 10.0.0.5, Mac: 00-11-22-33-44-55");
    description.setIpAddress("10.0.0.6");
    EXPECT_EQ(description.displayText, "Ip 10.0.0.5, Mac: 00-11-22-33-44-55");
    EXPECT_EQ(description.getDisplayText(), "Ip 10.0.0.6, Mac: 00-11-22-33-44-55");
}

TEST(DeviceDescription, ChildAddressesJoinedInOrder)
{
    TDeviceDescription description;
    description.addChild(TDeviceDescription("a", "10.0.0.1"));
    EXPECT_EQ(description.getChildAddresses(), "10.0.0.1");
    description.addChild(TDeviceDescription("b", "10.0.0.2"));
    EXPECT_EQ(description.getChildAddresses(), "10.0.0.1, 10.0.0.2");
    EXPECT_EQ((*description.getChildren())[1]->getName(), "b");
}

TEST(DeviceDescription, AddChildSkipsAnAddressDifferingOnlyInCase)
{
    TDeviceDescription description;
    description.addChild(TDeviceDescription("monitor", "host-a.local"));
    description.addChild(TDeviceDescription("other", "HOST-A.LOCAL"));
    EXPECT_EQ(description.getChildren()->Count(), 1);
    EXPECT_TRUE(description.hasChild(TDeviceDescription("", "Host-A.Local")));
    EXPECT_FALSE(description.hasChild(TDeviceDescription("monitor", "host-b.local")));
}

TEST(DeviceDescription, ChildrenFromTextAppendWithoutDuplicateTest)
{
    TDeviceDescription description;
    description.addChildrenFromText("10.0.0.1\r\n10.0.0.2");
    ASSERT_EQ(description.getChildren()->Count(), 2);
    EXPECT_EQ((*description.getChildren())[0]->getName(), "");
    EXPECT_EQ((*description.getChildren())[1]->getIpAddress(), "10.0.0.2");
    description.addChildrenFromText("10.0.0.1\r\n10.0.0.2");
    EXPECT_EQ(description.getChildren()->Count(), 4);
    description.addChildrenFromText("10.0.0.3\n\n10.0.0.4\r");
    EXPECT_EQ(description.getChildAddresses(), "10.0.0.1, 10.0.0.2, 10.0.0.1, 10.0.0.2, 10.0.0.3, 10.0.0.4");
}

TEST(DeviceDescription, CopyIsDeep)
{
    auto source = std::make_unique<TDeviceDescription>("client", "10.0.0.9");
    source->kind = 4;
    source->driver = "drv";
    source->peerFlag = true;
    source->setPeerInfo("info");
    source->getDisplayText();
    source->addChild(TDeviceDescription("monitor 1", "10.0.0.10"));
    (*source->getChildren())[0]->addChild(TDeviceDescription("nested", "10.0.0.11"));

    auto copy = std::make_unique<TDeviceDescription>(*source);
    EXPECT_EQ(copy->getName(), "client");
    EXPECT_EQ(copy->kind, 4);
    EXPECT_EQ(copy->driver, "drv");
    EXPECT_TRUE(copy->peerFlag);
    EXPECT_EQ(copy->getPeerInfo(), "info");
    EXPECT_EQ(copy->displayText, source->displayText);
    ASSERT_EQ(copy->getChildren()->Count(), 1);
    TDeviceDescription* copiedChild = (*copy->getChildren())[0];
    EXPECT_NE(copiedChild, (*source->getChildren())[0]);
    EXPECT_EQ(copiedChild->getChildAddresses(), "10.0.0.11");

    copiedChild->setIpAddress("changed");
    EXPECT_EQ(source->getChildAddresses(), "10.0.0.10");
    copy.reset();
    EXPECT_EQ(source->getChildAddresses(), "10.0.0.10");
    EXPECT_EQ((*source->getChildren())[0]->getChildAddresses(), "10.0.0.11");
}

namespace {

struct Destroyed {
    bool settings = false;
    bool process = false;
};

struct SpySettings : TDeviceSettings {
    explicit SpySettings(Destroyed* d) : destroyed(d) {}
    ~SpySettings() override { destroyed->settings = true; }
    Destroyed* destroyed;
};

struct SpyProcess : TProcessSettings {
    explicit SpyProcess(Destroyed* d) : destroyed(d) {}
    ~SpyProcess() override { destroyed->process = true; }
    Destroyed* destroyed;
};

struct Viewer : TDevice {
    bool processingAvailable() override { return true; }
    int32_t applyProcessSettings(TProcessSettings*) override { return 0; }
};

}  // namespace

TEST(DeviceDescription, DeviceOwnsRecordAndProcessSettings)
{
    Destroyed destroyed;
    auto device = std::make_unique<Viewer>();
    ASSERT_NE(device->settings, nullptr);
    ASSERT_NE(device->processSettings, nullptr);
    delete device->settings;
    device->settings = new SpySettings(&destroyed);
    delete device->processSettings;
    device->processSettings = new SpyProcess(&destroyed);
    device->settingsChanged();
    device.reset();
    EXPECT_TRUE(destroyed.settings);
    EXPECT_TRUE(destroyed.process);
}

// The hook for changed settings does nothing yet: the camera record and process settings stay as they
// were, objects and values alike.
TEST(DeviceDescription, SettingsChangedLeavesTheDeviceAsItIs)
{
    Viewer device;
    TDeviceSettings* settings = device.settings;
    TProcessSettings* process = device.processSettings;
    settings->CameraName->setText("Gate");
    const std::string before = settings->toText("", false);
    const std::string processBefore = process->toText("", false);
    device.settingsChanged();
    EXPECT_EQ(device.settings, settings);
    EXPECT_EQ(device.processSettings, process);
    EXPECT_EQ(settings->toText("", false), before);
    EXPECT_EQ(process->toText("", false), processBefore);
}
