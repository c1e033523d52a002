// The setup mode over the real "Profiles" page: the factory the client installs makes the profiles
// controller with the page's form, the page area gets a host of the form, and either may go first.
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_profiles_page.h"
#include "client/setup/profiles/profiles_admin_page.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/views/setup/profile_models.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "tests/app/setup/setup_fakes.h"

#include <QFrame>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SetupProfilesPage_real : public ::testing::Test {
protected:
    SetupProfilesPage_real()
    {
        SetupPageFactories factories = fakes.factories();
        factories.profiles = [this](SetupPageFactories::Media media, const SetupPageFactories::Thumbnails& thumbs) {
            std::unique_ptr<ISetupProfilesAdminCtrl> made = makeSetupProfilesPageWithForm(std::move(media), thumbs);
            page = made.get();
            return made;
        };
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
    SetupControllers controllers;
    admin->fillControllers(controllers);
    EXPECT_EQ(controllers.profiles, page);
    // The area places a host with the page inside; the controller's init put its preview into the frame.
    QWidget* placed = page->pageWidget();
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->isAncestorOf(form));
    QWidget* preview = form->findChild<QWidget*>(QStringLiteral("frPreview"));
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->layout()->count(), 1);
    EXPECT_EQ(preview->layout()->itemAt(0)->widget(), static_cast<QWidget*>(&ctrl->previewPanel()));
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
        factories.profiles = [&page](SetupPageFactories::Media media, const SetupPageFactories::Thumbnails& thumbs) {
            std::unique_ptr<ISetupProfilesAdminCtrl> made = makeSetupProfilesPageWithForm(std::move(media), thumbs);
            page = made.get();
            return made;
        };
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
