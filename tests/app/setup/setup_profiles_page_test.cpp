// The setup mode over the real "Profiles" page: the factory the client installs makes the profiles
// controller with the page's form, the page area gets a host of the form, and either may go first.
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_profiles_page.h"
#include "client/app/setup/setup_server_event_router.h"
#include "client/setup/camera/plavik_perspective_view.h"
#include "client/setup/profiles/profiles_admin_page.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/views/setup/profile_models.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/server_link/standin_session_support.h"

#include <QBuffer>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;

class SetupProfilesPage_real : public ::testing::Test {
protected:
    SetupProfilesPage_real()
    {
        SetupPageFactories factories = fakes.factories();
        factories.set<ISetupProfilesAdminCtrl>([this](const SetupPageContext& context) {
            std::unique_ptr<ISetupProfilesAdminCtrl> made = makeSetupProfilesPageWithForm(context);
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
    ISetupProfilesAdminCtrl* page = nullptr;
    std::unique_ptr<TCtrlMainAdmin> admin;
};

TEST_F(SetupProfilesPage_real, TheSetupModeHoldsTheRealPageAndItsController)
{
    ASSERT_NE(page, nullptr);
    SetupProfilesAdminCtrl* ctrl = setupProfilesPageCtrl(page);
    ASSERT_NE(ctrl, nullptr);
    auto* form = dynamic_cast<ProfilesAdminPage*>(&ctrl->form());
    ASSERT_NE(form, nullptr) << "the controller holds the real page";
    EXPECT_EQ(admin->pages().get<ISetupProfilesAdminCtrl>(), page);
    // The area places a host with the page inside; the controller's init put its preview into the frame.
    QWidget* placed = page->pageWidget();
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->isAncestorOf(form));
    QWidget* preview = form->findChild<QWidget*>(QStringLiteral("frPreview"));
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->layout()->count(), 1);
    EXPECT_EQ(preview->layout()->itemAt(0)->widget(), static_cast<QWidget*>(&ctrl->preview().previewPanel()));
    // The setup mode stops and styles the panel it reaches through the page: the one in the frame.
    EXPECT_EQ(static_cast<QWidget*>(page->ctrl().preview().videoPanel()),
              static_cast<QWidget*>(&ctrl->preview().previewPanel()));
    page->showPage(true);
    EXPECT_FALSE(form->isHidden());
    page->showPage(false);
    EXPECT_TRUE(form->isHidden());
}

// The client option "ShowCroppedResolutions" reaches the real page when the setup mode prepares it: a
// camera with a cropped resolution shows that row.
TEST(SetupProfilesPageOption, TheCroppingOptionReachesTheRealPage)
{
    setup_test::setupTestApp();
    auto& options = ClientEnvironment::instance().options;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        options.setBool(ClientOption::ShowCroppedResolutions, on);
        setup_test::Journal journal;
        setup_test::FakeSetupPages fakes{journal};
        SetupPageFactories factories = fakes.factories();
        ISetupProfilesAdminCtrl* page = nullptr;
        factories.set<ISetupProfilesAdminCtrl>([&page](const SetupPageContext& context) {
            std::unique_ptr<ISetupProfilesAdminCtrl> made = makeSetupProfilesPageWithForm(context);
            page = made.get();
            return made;
        });
        TCtrlMainAdmin admin(SetupPageFactories::Media(), SetupPageFactories::Thumbnails(), std::move(factories));
        admin.init();
        ASSERT_NE(page, nullptr);
        auto* form = dynamic_cast<ProfilesAdminPage*>(&setupProfilesPageCtrl(page)->form());
        ASSERT_NE(form, nullptr);
        ProfileDeviceSettingsModel camera;
        camera.deviceActive = true;
        camera.deviceTypeCode = 2;
        form->setSettingsTabsEnabled(true);
        form->update(&camera);
        auto* row = form->findChild<QFrame*>(QStringLiteral("frCroppedResolution"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->isVisibleTo(form), on);
    }
}

// The server's 381 x 215 picture of a device, which the page asked for, reaches the page's perspective and
// region editors through the setup mode when that device is the page's current one.
TEST_F(SetupProfilesPage_real, ADevicesPreviewPictureReachesTheEditorsOfTheCurrentDevice)
{
    vms_common::kova_core_client::TKovaServer server;
    const auto addDevice = [&server](int id, QColor colour) {
        auto* device = new vms_common::kova_core::TDeviceSettings();
        device->id->setValue(id);
        device->CameraUid->setText("uid-" + std::to_string(id));
        device->serverId = server.ServerId();
        QImage picture(381, 215, QImage::Format_RGB32);
        picture.fill(colour);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
        EXPECT_TRUE(picture.save(&buffer, "JPEG"));
        auto* image = new vms_common::kova_core::TDatabaseImage();
        image->width = 381;
        image->height = 215;
        image->setJpegData(jpeg.constData(), jpeg.size());
        device->images->Add(image);
        server.Lists().devices->lock();
        server.Lists().devices->add(device);
        server.Lists().devices->unlock();
    };
    addDevice(5, QColor(0, 160, 0));
    addDevice(6, QColor(200, 0, 0));
    admin->selectServer(&server);
    page->ctrl().setDeviceList(server.Lists().devices.get());
    page->ctrl().selectDeviceById(5);
    SetupProfilesAdminCtrl* ctrl = setupProfilesPageCtrl(page);
    ASSERT_EQ(ctrl->selectedDeviceId(), 5);
    auto* form = dynamic_cast<ProfilesAdminPage*>(&ctrl->form());
    ASSERT_NE(form, nullptr);
    PlavikPerspectiveView& region = form->sarnelRegionView();
    region.resize(381, 215);
    // The editor draws its picture grey while its module is off; the colour is looked at with it on.
    const auto centre = [&region] {
        region.setPerspectiveEnabled(true);
        const QImage shown = region.grab().toImage();
        return QColor(shown.pixel(shown.width() / 2, shown.height() / 2));
    };
    // Another device's picture is not shown.
    admin->events().deviceProcessesChanged(6);
    EXPECT_LT(centre().red(), 100) << "no red picture";
    admin->events().deviceProcessesChanged(5);
    const QColor shown = centre();
    EXPECT_LT(std::abs(shown.red() - 0) + std::abs(shown.green() - 160) + std::abs(shown.blue() - 0), 24)
        << shown.name().toStdString();
    admin->selectServer(nullptr);
}

TEST_F(SetupProfilesPage_real, ThePageAreaMayGoBeforeTheSetupMode)
{
    QWidget area;
    auto* layout = new QVBoxLayout(&area);
    layout->addWidget(page->pageWidget());
    QPointer<QWidget> form = dynamic_cast<ProfilesAdminPage*>(&setupProfilesPageCtrl(page)->form());
    {
        // The area's end takes the host but not the page, which the controller still owns.
        QWidget doomed;
        page->pageWidget()->setParent(&doomed);
    }
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(form->parentWidget(), nullptr);
    admin.reset();
    EXPECT_TRUE(form.isNull());
}

}  // namespace

namespace {

class SetupProfilesPage_peer : public SetupProfilesPage_real {};

// The real page as the setup mode holds it sends its commands to the server the setup mode selected: a
// copy of the current profile reaches the stand-in (nothing is left unsent for want of a sender).
TEST_F(SetupProfilesPage_peer, ThePagesCommandsReachTheSelectedServer)
{
    vexor::test::TempDir keyFolder;
    const vexor::test::ScopedTestKeyFile keys(keyFolder);
    vexor::test::PostRecorder posts;
    vexor::test::StandInSession standIn{"4242"};
    standIn.link.state.profiles = {{1, "Default Profile", true}, {4, "Night", false}};
    standIn.link.answerStartupRequests();
    ASSERT_TRUE(standIn.start(posts, 1));
    vms_common::kova_core_client::TKovaServer& server = *standIn.session;
    server.Commands().SendStartupRequest(vms_common::kova_core_client::KovaServerCommands::StartupProfileList);
    ASSERT_TRUE(QTest::qWaitFor(
        [&server] {
            kova::TReadLocker reader(*server.Lists().profiles->lock);
            return server.Lists().profiles->Count() == 2;
        },
        20000));
    admin->selectServer(&server);
    admin->events().profileListChanged();
    SetupProfilesAdminCtrl* ctrl = setupProfilesPageCtrl(page);
    ASSERT_NE(ctrl, nullptr);
    ASSERT_EQ(ctrl->server(), &server);
    ASSERT_EQ(page->profileCount(), 2);

    ctrl->selectProfileById(4);
    page->buttonActions().copy();
    ASSERT_TRUE(standIn.server.waitForPacketCount(0x401100D3, 1, std::chrono::seconds(20)));
    const vms_common::network::TNVPacket copy = standIn.server.received(0x401100D3).front().packet();
    ASSERT_FALSE(copy.items().empty());
    int32_t id = 0;
    std::memcpy(&id, copy.items()[0].data, 4);
    EXPECT_EQ(id, 4);
    admin->selectServer(nullptr);
    server.Connection().Stop();
}

}  // namespace
