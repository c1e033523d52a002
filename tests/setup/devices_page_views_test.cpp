// The devices page controller over every real view of the page, made and placed by the page's view set:
// nothing is missing, each list and detail view sits in its panel and the current tab's pair is shown,
// the camera tab's previews and analytics editors are in the form's frames, an edit typed into the camera
// form reaches the controller once bound and no longer after unbinding, and the controller may go before
// the views.
#include "client/setup/camera/camera_preview_panels.h"
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/camera/setup_devices_cameras_detail_live_image_view.h"
#include "client/setup/camera/setup_devices_cameras_detail_view.h"
#include "client/setup/camera/setup_devices_cameras_list_view.h"
#include "client/setup/devices/devices_page_views.h"
#include "client/setup/devices/setup_devices_ctrl.h"
#include "client/setup/devices/setup_devices_io_devices_ctrl.h"
#include "client/setup/devices/setup_devices_view.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "tests/setup/camera_setup_fakes.h"
#include "tests/setup/devices_tabs_fakes.h"

#include "client/setup/analytics/dorsk/dorsk_ctrl.h"
#include "client/setup/analytics/dorsk/dorsk_view.h"
#include "client/setup/analytics/privacy/privacy_mask_ctrl.h"
#include "client/setup/analytics/privacy/privacy_mask_view.h"
#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"
#include "client/setup/analytics/vca/pelmar_vca_view.h"
#include "common/devices/dome/dome_network.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/media_service.h"
#include "common/model/devices/device_settings_list.h"

#include "ui_camera_general_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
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
              set.cameraDetail().tabs().largePreviewPanel());
    EXPECT_EQ(set.previews().panel(CameraPreviewPanels::liveImage)->parentWidget(),
              set.liveImageStrip().getPreviewPanel());
    for (QWidget* frame : {set.cameraDetail().tabs().vcaFrame(), set.cameraDetail().tabs().dorskFrame(),
                           set.cameraDetail().tabs().privacyMaskFrame()}) {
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
    QLineEdit* name = set.cameraDetail().generalTab().form().edName;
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
    set.vcaCtrl().setDevice(42, 2, false);
    set.dorskCtrl().setDevice(42, 2, false);
    ASSERT_EQ(set.vcaCtrl().deviceId(), 2);
    ASSERT_EQ(set.dorskCtrl().deviceId(), 2);
    devices->cameras().deselectCamera();
    EXPECT_EQ(set.vcaCtrl().deviceId(), 0);
    EXPECT_EQ(set.vcaCtrl().serverId(), 0u);
    EXPECT_EQ(set.dorskCtrl().deviceId(), 0);
}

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
    QLineEdit* name = set->cameraDetail().generalTab().form().edName;
    name->setFocus();
    QTest::keyClicks(name, "x");  // reaches a handler without a target
    EXPECT_EQ(name->text(), "x");
    QPointer<TfoViewerPanelLive> live = set->previews().panel(CameraPreviewPanels::liveImage);
    ASSERT_FALSE(live.isNull());
    set.reset();
    EXPECT_TRUE(live.isNull());
}

// Gives each request a viewer of the asked camera with a dome of its own, as the client's media service
// does for live viewers; the dome's records are kept per camera.
class EditorPreviewMedia : public vms_common::kova_core_client::IMediaService {
public:
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>
    start(vms_common::kova_core::StreamRequest& request) override
    {
        auto viewer = std::make_shared<vms_common::kova_core_client::TDeviceViewer>(request.displayType);
        viewer->serverId = request.serverId;
        viewer->setDeviceId(request.deviceId);
        auto dome = std::make_shared<vms_common::dome::TDomeNetwork>();
        dome->setAddress(1);
        const int32_t device = request.deviceId;
        dome->commandSender = [this, device](const uint8_t* bytes, int32_t count) {
            // The second field of a record is its command code.
            if (count >= 8) {
                records.push_back({device, bytes[4]});
            }
        };
        viewer->setDome(std::move(dome));
        return viewer;
    }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    vms_common::kova_core_client::DateTimeRange getDateTimeRange() override { return {}; }
    void beginUpdate() override {}
    void endUpdate(vms_common::kova_core_client::StreamRequestServerMap&) override {}

    // (camera, command code) of every dome record sent.
    std::vector<std::pair<int32_t, int>> records;
};

class DevicesPageEditors : public TabsFixture {
protected:
    DevicesPageEditors() : set(media, {})
    {
        devices = std::make_unique<SetupDevicesCtrl>(set.views());
        set.bind(devices->cameras());
        devices->setSendPacket(recorder());
        devices->init();
        devices->cameras().setServerId(42);
    }
    ~DevicesPageEditors() override
    {
        set.unbind();
        devices.reset();
    }

    void showTab(QWidget* page)
    {
        QTabWidget* tabs = set.cameraDetail().form().devicesTabs;
        tabs->setCurrentIndex(tabs->indexOf(page));
    }

    std::shared_ptr<EditorPreviewMedia> media = std::make_shared<EditorPreviewMedia>();
    DevicesPageViews set;
    std::unique_ptr<SetupDevicesCtrl> devices;
};

// The VCA and privacy tabs steer the dome of the camera their editors' own previews show, not the dome of
// the camera tab's other pictures; without a shown camera they have none.
TEST_F(DevicesPageEditors, TheVcaAndPrivacyTabsSteerTheirOwnPreviewsDome)
{
    set.page().resize(1400, 1000);
    set.page().show();
    devices->setActive(true);
    EXPECT_EQ(set.previews().domeOfTab(5), nullptr);
    EXPECT_EQ(set.previews().domeOfTab(11), nullptr);

    showTab(set.cameraDetail().form().tsVCA);
    set.vcaCtrl().setDevice(42, 7, false);
    const std::shared_ptr<vms_common::dome::TDomeBase> vcaDome = set.previews().domeOfTab(5);
    ASSERT_NE(vcaDome, nullptr) << "the VCA preview shows camera 7";
    showTab(set.cameraDetail().form().tsPrivacyMask);
    set.privacyCtrl().setDevice(42, 8, false);
    const std::shared_ptr<vms_common::dome::TDomeBase> privacyDome = set.previews().domeOfTab(11);
    ASSERT_NE(privacyDome, nullptr) << "the privacy preview shows camera 8";
    EXPECT_NE(privacyDome, vcaDome);
    EXPECT_EQ(set.previews().domeOfTab(9), nullptr) << "the counting tab steers no dome";

    vcaDome->move(10, 0, vms_common::dome::TZoom::ZoomStop);
    privacyDome->storePreset(3);
    EXPECT_EQ(media->records, (std::vector<std::pair<int32_t, int>>{{7, 1}, {8, 10}}));

    set.privacyCtrl().clearPreview();
    EXPECT_EQ(set.previews().domeOfTab(11), nullptr);
}

// Whatever tab is current when a camera is chosen, each analytics editor's own preview takes the camera
// with it (so its tab shows, and its PTZ controls steer, that camera), and none of them marks the camera
// modified for it.
TEST_F(DevicesPageEditors, EveryEditorsPreviewTakesTheChosenCameraWhateverTheCurrentTab)
{
    vms_common::kova_core_client::TDeviceSettingsList list(true, true);
    list.add(camera_setup_test::makeCamera(2, "Dome", "10.0.0.2"));
    list.add(camera_setup_test::makeCamera(3, "Gate", "10.0.0.3"));
    set.page().resize(1400, 1000);
    set.page().show();
    devices->setActive(true);
    devices->cameras().setDeviceList(&list);
    const auto previewed = [this] {
        return std::vector<int>{set.vcaCtrl().view()->previewPanel()->deviceId,
                                set.dorskCtrl().view()->previewPanel()->deviceId,
                                set.privacyCtrl().view()->previewPanel()->deviceId};
    };
    const Ui_SetupDevicesCamerasDetailView_& form = set.cameraDetail().form();
    struct Case {
        QWidget* tab;
        int code;
        int camera;
    };
    // Neighbouring cases choose different cameras, so that each choice is a change for every editor.
    const std::vector<Case> cases{
        {form.tsGeneral, 0, 2}, {form.tsPTZ, 3, 3},          {form.tsVCA, 5, 2},
        {form.tsDorsk, 9, 3},   {form.tsPrivacyMask, 11, 2},
    };
    for (const Case& c : cases) {
        devices->cameras().deselectCamera();
        showTab(c.tab);
        ASSERT_EQ(set.cameraDetail().currentTab(), c.code);
        devices->cameras().selectCamera(devices->cameras().cameras().find(42, c.camera));
        ASSERT_NE(devices->cameras().currentCamera(), nullptr) << c.code;
        EXPECT_EQ(previewed(), std::vector<int>(3, c.camera)) << "tab " << c.code;
        EXPECT_EQ(set.vcaCtrl().serverId(), 42u) << "tab " << c.code;
        EXPECT_EQ(set.vcaCtrl().deviceId(), c.camera) << "tab " << c.code;
        EXPECT_EQ(set.dorskCtrl().deviceId(), c.camera) << "tab " << c.code;
        EXPECT_FALSE(devices->cameras().isModified()) << "tab " << c.code;
    }
}

// An edit in each analytics editor marks the camera modified (the VCA and privacy ones with their own
// flags), only while the camera tab's controller is bound.
TEST_F(DevicesPageEditors, AnalyticsEditsMarkTheCameraModifiedWhileBound)
{
    struct Case {
        const char* editor;
        std::function<void()> edit;
        bool vca;
        bool privacy;
    };
    const std::vector<Case> cases = {
        {"vca", [this] { set.vcaCtrl().applySettings(); }, true, false},
        {"dorsk", [this] { set.dorskCtrl().applyViewSettings(); }, false, false},
        {"privacy", [this] { set.privacyCtrl().applyViewSettings(); }, false, true},
    };
    for (const Case& c : cases) {
        devices->cameras().setModified(false);
        ASSERT_FALSE(devices->cameras().isModified()) << c.editor;
        c.edit();
        EXPECT_TRUE(devices->cameras().isModified()) << c.editor;
        EXPECT_EQ(devices->cameras().analytics().isVcaModified(), c.vca) << c.editor;
        EXPECT_EQ(devices->cameras().analytics().isPrivacyModified(), c.privacy) << c.editor;
    }
    devices->cameras().setModified(false);
    set.unbind();
    for (const Case& c : cases) {
        c.edit();
        EXPECT_FALSE(devices->cameras().isModified()) << c.editor;
    }
}

// With privacy changes pending, the privacy preview letting its camera go asks whether to save them; "No"
// drops them. Without pending privacy changes nothing is asked.
TEST_F(DevicesPageEditors, ThePrivacyPreviewLettingItsCameraGoAsksAboutPendingChanges)
{
    set.page().show();
    devices->setActive(true);
    showTab(set.cameraDetail().form().tsPrivacyMask);
    set.privacyCtrl().setDevice(42, 8, false);
    set.privacyCtrl().clearPreview();
    EXPECT_TRUE(boxes.texts.empty()) << "nothing pending";

    set.privacyCtrl().setDevice(42, 8, false);
    set.privacyCtrl().applyViewSettings();
    ASSERT_TRUE(devices->cameras().analytics().isPrivacyModified());
    boxes.answerNext(QMessageBox::No);
    set.privacyCtrl().clearPreview();
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_FALSE(devices->cameras().isModified());
    EXPECT_FALSE(devices->cameras().analytics().isPrivacyModified());
}

}  // namespace

namespace {

// The live image strip's button reaches the camera controller through the page's own wiring: the server is
// asked to take the shown camera's live image as its reference, with the preset of the current tab (0 off
// the PTZ tab).
TEST_F(DevicesPageViewsTest, TheStripsReferenceButtonAsksTheServerForTheShownCamerasReferenceImage)
{
    vms_common::kova_core_client::TDeviceSettingsList list(true, true);
    list.add(camera_setup_test::makeCamera(2, "Dome", "10.0.0.2"));
    devices->setActive(true);
    devices->cameras().setDeviceList(&list);
    // The strip waits on the General tab, the one shown first, with its button.
    EXPECT_EQ(set.liveImageStrip().parentWidget(), set.cameraDetail().form().frLiveImageGeneral);
    auto* button = set.liveImageStrip().findChild<QPushButton*>(QStringLiteral("btSetRefImage"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isHidden());
    button->click();
    EXPECT_TRUE(sent.empty()) << "no camera shown: nothing is asked";

    devices->cameras().selectCamera(devices->cameras().cameras().find(42, 2));
    sent.clear();
    button->click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, CameraStillPictures::kSetReferenceImage);
    EXPECT_EQ(sent[0].fieldIds, (std::vector<uint32_t>{0x110003, 0x40010029}));
    EXPECT_EQ(sent[0].ints[0x110003], 2);
    EXPECT_EQ(sent[0].ints[0x40010029], 0);
}

}  // namespace
