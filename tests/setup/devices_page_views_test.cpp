// The devices page controller over every real view of the page, made and placed by the page's view set:
// nothing is missing, each list and detail view sits in its panel and the current tab's pair is shown,
// the camera tab's previews and analytics editors are in the form's frames, an edit typed into the camera
// form reaches the controller once bound and no longer after unbinding, and the controller may go before
// the views.
#include "client/setup/analytics/dorsk/dorsk_ctrl.h"
#include "client/setup/analytics/privacy/privacy_mask_ctrl.h"
#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/devices/camera_preview_panels.h"
#include "client/setup/devices/devices_page_views.h"
#include "client/setup/devices/setup_devices_cameras_detail_live_image_view.h"
#include "client/setup/devices/setup_devices_cameras_detail_view.h"
#include "client/setup/devices/setup_devices_cameras_list_view.h"
#include "client/setup/devices/setup_devices_ctrl.h"
#include "client/setup/devices/setup_devices_io_devices_ctrl.h"
#include "client/setup/devices/setup_devices_view.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "tests/setup/camera_setup_fakes.h"
#include "tests/setup/devices_tabs_fakes.h"

#include "common/model/devices/device_settings_list.h"

#include "ui_setup_devices_cameras_detail_view.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace devices_tabs_test;

class DevicesPageViewsTest : public TabsFixture {
protected:
    DevicesPageViewsTest() : set(std::weak_ptr<vms_common::kova_core_client::IMediaService>(), {})
    {
        devices = std::make_unique<SetupDevicesCtrl>(set.views());
        set.bind(devices->cameras());
        devices->setSendPacket(recorder());
        devices->init();
        devices->cameras().setServerId(42);
    }
    ~DevicesPageViewsTest() override
    {
        set.unbind();
        devices.reset();
    }

    DevicesPageViews set;
    std::unique_ptr<SetupDevicesCtrl> devices;
};

TEST_F(DevicesPageViewsTest, EveryViewIsThereAndInItsPanel)
{
    const SetupDevicesViews& v = set.views();
    for (const void* view :
         {static_cast<const void*>(v.page), static_cast<const void*>(v.discovery),
          static_cast<const void*>(v.cameras.list), static_cast<const void*>(v.cameras.detail),
          static_cast<const void*>(v.cameras.geoLocation), static_cast<const void*>(v.cameras.vca),
          static_cast<const void*>(v.cameras.dorsk), static_cast<const void*>(v.cameras.privacyMask),
          static_cast<const void*>(v.cameras.configObjects), static_cast<const void*>(v.cameras.deviceGroups),
          static_cast<const void*>(v.cameras.previews), static_cast<const void*>(v.intercomList),
          static_cast<const void*>(v.intercomDetail), static_cast<const void*>(v.ioList),
          static_cast<const void*>(v.ioDetail), static_cast<const void*>(v.onvifList),
          static_cast<const void*>(v.onvifAdd), static_cast<const void*>(v.onvifEdit)}) {
        EXPECT_NE(view, nullptr);
    }
    EXPECT_TRUE(devices->cameras().isUsable());
    TSetupDevicesView_& page = set.page();
    EXPECT_EQ(set.cameraList().parentWidget(), page.getListPanel());
    EXPECT_EQ(set.cameraDetail().parentWidget(), page.getDetailPanel());
    // The camera form's frames hold the live previews and the analytics editors' views.
    EXPECT_EQ(set.previews().panel(CameraPreviewPanels::liveTab)->parentWidget(),
              set.cameraDetail().largePreviewPanel());
    EXPECT_EQ(set.previews().panel(CameraPreviewPanels::liveImage)->parentWidget(),
              set.liveImageStrip().getPreviewPanel());
    for (QWidget* frame :
         {set.cameraDetail().vcaFrame(), set.cameraDetail().dorskFrame(), set.cameraDetail().privacyMaskFrame()}) {
        ASSERT_NE(frame->layout(), nullptr);
        EXPECT_GE(frame->layout()->count(), 1) << frame->objectName().toStdString();
    }
}

TEST_F(DevicesPageViewsTest, TheCurrentTabsPairIsShown)
{
    set.page().show();
    devices->setActive(true);
    EXPECT_FALSE(set.cameraList().isHidden());
    EXPECT_FALSE(set.cameraDetail().isHidden());
    set.page().findChild<QPushButton*>(QStringLiteral("pbDevicesIO"))->click();
    EXPECT_TRUE(devices->ioDevices().isActive());
    EXPECT_TRUE(set.cameraList().isHidden());
    EXPECT_TRUE(set.cameraDetail().isHidden());
    set.page().findChild<QPushButton*>(QStringLiteral("pbCameras"))->click();
    EXPECT_FALSE(set.cameraDetail().isHidden());
}

TEST_F(DevicesPageViewsTest, AnEditInTheCameraFormReachesTheControllerOnlyWhileBound)
{
    vms_common::kova_core_client::TDeviceSettingsList list(true, true);
    vms_common::kova_core::TDeviceSettings* camera = camera_setup_test::makeCamera(2, "Dome", "10.0.0.2");
    list.add(camera);
    devices->setActive(true);
    devices->cameras().setDeviceList(&list);
    devices->cameras().selectCamera(devices->cameras().cameras().find(42, 2));
    QLineEdit* name = set.cameraDetail().form().edName;
    ASSERT_EQ(name->text(), "Dome");
    ASSERT_FALSE(devices->cameras().isModified());
    name->setFocus();
    QTest::keyClicks(name, " 2");
    EXPECT_TRUE(devices->cameras().isModified());

    devices->cameras().setModified(false);
    set.unbind();
    QTest::keyClicks(name, " 3");
    EXPECT_FALSE(devices->cameras().isModified());
}

TEST_F(DevicesPageViewsTest, LeavingTheCameraMakesTheRuleSetAndCountingEditorsForgetIt)
{
    vms_common::kova_core_client::TDeviceSettingsList list(true, true);
    list.add(camera_setup_test::makeCamera(2, "Dome", "10.0.0.2"));
    devices->setActive(true);
    devices->cameras().setDeviceList(&list);
    devices->cameras().selectCamera(devices->cameras().cameras().find(42, 2));
    set.vcaEditor().setDevice(42, 2, false);
    set.objectCountingEditor().setDevice(42, 2, false);
    ASSERT_EQ(set.vcaEditor().deviceId(), 2);
    ASSERT_EQ(set.objectCountingEditor().deviceId(), 2);
    devices->cameras().deselectCamera();
    EXPECT_EQ(set.vcaEditor().deviceId(), 0);
    EXPECT_EQ(set.vcaEditor().serverId(), 0u);
    EXPECT_EQ(set.objectCountingEditor().deviceId(), 0);
}

// Each editor's own "apply" of its settings view, and which of the camera's marks it sets.
struct EditorChangeCase {
    const char* editor;
    std::function<void(DevicesPageViews&)> apply;
    bool vcaModified;
    bool privacyModified;
};

void PrintTo(const EditorChangeCase& c, std::ostream* out)
{
    *out << c.editor;
}

class DevicesPageViewsEditors : public DevicesPageViewsTest, public ::testing::WithParamInterface<EditorChangeCase> {};

TEST_P(DevicesPageViewsEditors, AnEditorsChangeMarksTheCameraOnlyWhileBound)
{
    const EditorChangeCase& c = GetParam();
    std::vector<bool> told;
    devices->cameras().onChanged = [&told](bool modified) { told.push_back(modified); };
    c.apply(set);
    EXPECT_TRUE(devices->cameras().isModified()) << c.editor;
    EXPECT_EQ(devices->cameras().isVcaModified(), c.vcaModified) << c.editor;
    EXPECT_EQ(devices->cameras().isPrivacyModified(), c.privacyModified) << c.editor;
    EXPECT_EQ(told, std::vector<bool>{true}) << c.editor;

    devices->cameras().setModified(false);
    set.unbind();
    c.apply(set);
    EXPECT_FALSE(devices->cameras().isModified()) << c.editor;
}

INSTANTIATE_TEST_SUITE_P(
    Editors, DevicesPageViewsEditors,
    ::testing::Values(EditorChangeCase{"vca", [](DevicesPageViews& v) { v.vcaEditor().applySettings(); }, true, false},
                      EditorChangeCase{"dorsk",
                                       [](DevicesPageViews& v) { v.objectCountingEditor().applyViewSettings(); }, false,
                                       false},
                      EditorChangeCase{"privacy",
                                       [](DevicesPageViews& v) { v.privacyMaskEditor().applyViewSettings(); }, false,
                                       true}),
    [](const ::testing::TestParamInfo<EditorChangeCase>& info) { return std::string(info.param.editor); });

TEST(DevicesPageViewsOrder, AfterTheControllerHasGoneTheFormCallsNothingAndTheSetTakesItsPanels)
{
    widgets_test::app();
    auto set = std::make_unique<DevicesPageViews>(std::weak_ptr<vms_common::kova_core_client::IMediaService>(),
                                                  std::weak_ptr<vms_common::kova_core_client::ImageRequester>());
    {
        SetupDevicesCtrl devices(set->views());
        set->bind(devices.cameras());
        devices.init();
        set->unbind();
    }
    set->cameraDetail().setViewEnabled(true);
    QLineEdit* name = set->cameraDetail().form().edName;
    name->setFocus();
    QTest::keyClicks(name, "x");  // reaches a handler without a target
    EXPECT_EQ(name->text(), "x");
    QPointer<TfoViewerPanelLive> live = set->previews().panel(CameraPreviewPanels::liveImage);
    ASSERT_FALSE(live.isNull());
    set.reset();
    EXPECT_TRUE(live.isNull());
}

}  // namespace
