// The setup mode over the real "Devices" page: the factory the client installs makes the devices page
// controller over the page's own views, the page area gets a host of the page frame with the camera tab's
// views inside, the page shows and hides with the mode, and the area or the mode may go first.
#include "client/app/setup/setup_devices_page.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/setup/analytics/dorsk/dorsk_ctrl.h"
#include "client/setup/analytics/privacy/privacy_mask_ctrl.h"
#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"
#include "client/setup/camera/camera_preview_panels.h"
#include "client/setup/camera/setup_devices_cameras_detail_view.h"
#include "client/setup/camera/setup_devices_cameras_list_view.h"
#include "client/setup/devices/devices_page_views.h"
#include "client/setup/devices/setup_devices_view.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/app/setup/setup_fakes.h"

#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SetupDevicesPageViews_real : public ::testing::Test {
protected:
    SetupDevicesPageViews_real()
    {
        SetupPageFactories factories = fakes.factories();
        factories.set<ISetupDevicesCtrl>([this](const SetupPageContext& context) {
            std::unique_ptr<ISetupDevicesCtrl> made = makeSetupDevicesPageWithViews(context);
            page = made.get();
            return made;
        });
        admin = std::make_unique<TCtrlMainAdmin>(SetupPageFactories::Media(), SetupPageFactories::Thumbnails(),
                                                 std::move(factories));
        admin->init();
    }

    struct App {
        App() { setup_test::setupTestApp(); }
    } app;
    setup_test::Journal journal;
    setup_test::FakeSetupPages fakes{journal};
    ISetupDevicesCtrl* page = nullptr;
    std::unique_ptr<TCtrlMainAdmin> admin;
};

TEST_F(SetupDevicesPageViews_real, TheSetupModeHoldsTheRealPageWithItsViews)
{
    ASSERT_NE(page, nullptr);
    DevicesPageViews* views = setupDevicesPageViews(page);
    ASSERT_NE(views, nullptr) << "the page is made over its own views";
    ASSERT_NE(setupDevicesPageCtrl(page), nullptr);
    EXPECT_EQ(admin->pages().get<ISetupDevicesCtrl>(), page);
    QWidget* placed = page->pageWidget();
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->isAncestorOf(&views->page()));
    EXPECT_TRUE(placed->isAncestorOf(&views->cameraList()));
    EXPECT_TRUE(placed->isAncestorOf(&views->cameraDetail()));
    EXPECT_TRUE(views->cameraDetail().isAncestorOf(views->previews().panel(CameraPreviewPanels::liveTab)));
    page->showPage(true);
    EXPECT_FALSE(views->page().isHidden());
    EXPECT_FALSE(views->cameraList().isHidden()) << "the camera tab is the first";
    page->showPage(false);
    EXPECT_TRUE(views->page().isHidden());
}

// The setup mode's server list reaches the camera tab's analytics editors, which send their requests
// through its servers; without it they send nothing.
TEST_F(SetupDevicesPageViews_real, TheServerListReachesTheAnalyticsEditors)
{
    DevicesPageViews* views = setupDevicesPageViews(page);
    ASSERT_NE(views, nullptr);
    EXPECT_EQ(views->privacyCtrl().serverList, nullptr);
    vms_common::kova_core_client::TKovaServerList servers(true);
    admin->serverListChanged(&servers);
    EXPECT_EQ(views->privacyCtrl().serverList, &servers);
    EXPECT_EQ(views->vcaCtrl().sender.serverList, &servers);
    EXPECT_EQ(views->dorskCtrl().sender.serverList, &servers);
    admin->serverListChanged(nullptr);
    EXPECT_EQ(views->privacyCtrl().serverList, nullptr);
    EXPECT_EQ(views->vcaCtrl().sender.serverList, nullptr);
    EXPECT_EQ(views->dorskCtrl().sender.serverList, nullptr);
}

TEST_F(SetupDevicesPageViews_real, ThePageAreaMayGoBeforeTheSetupMode)
{
    QPointer<TSetupDevicesView_> frame = &setupDevicesPageViews(page)->page();
    {
        // The area's end takes the host but not the frame, which the page's views still own.
        QWidget doomed;
        page->pageWidget()->setParent(&doomed);
    }
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame->parentWidget(), nullptr);
    admin.reset();
    EXPECT_TRUE(frame.isNull());
}

}  // namespace
