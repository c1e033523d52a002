// The user-management pages' holders as the setup mode uses them: each makes its page once, hidden and
// without parent; the device groups holder turns the setup mode's camera list into the page's device tree;
// the about page's factory makes the profile dialog.
#include "client/admin/usermanagement/tfo_device_group.h"
#include "client/admin/usermanagement/tfo_user_group.h"
#include "client/admin/usermanagement/user_schemes_view.h"
#include "client/app/setup/setup_user_management_pages.h"
#include "tests/app/setup/setup_fakes.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace {

TEST(SetupUserManagementPages, EachHolderMakesItsPageHiddenWithoutParent)
{
    setup_test::setupTestApp();
    SetupUserGroupPage users;
    SetupDeviceGroupPage groups;
    SetupUserSchemesPage schemes;
    for (ISetupPage* page : std::initializer_list<ISetupPage*>{&users, &groups, &schemes}) {
        QWidget* widget = page->pageWidget();
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), nullptr);
        EXPECT_FALSE(widget->isVisible());
        page->setPageEnabled(false);
        EXPECT_FALSE(widget->isEnabled());
        page->setPageEnabled(true);
        EXPECT_TRUE(widget->isEnabled());
    }
    EXPECT_EQ(schemes.pageWidget(), schemes.page());
}

// The users and roles page is made when its tab first shows it, inside the frame the page area holds, and
// takes the frame's state; once made it stays.
TEST(SetupUserManagementPages, TheUsersPageIsMadeInItsFrameWhenFirstShown)
{
    setup_test::setupTestApp();
    SetupUserGroupPage users;
    QWidget* frame = users.pageWidget();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(users.pageMade());
    EXPECT_TRUE(frame->findChildren<QWidget*>().isEmpty()) << "nothing is built before the tab shows it";
    users.setPageEnabled(false);
    users.showPage(true);
    ASSERT_TRUE(users.pageMade());
    TfoUserGroup* page = &users.page();
    EXPECT_TRUE(frame->isAncestorOf(page));
    EXPECT_FALSE(page->isEnabled()) << "the disabled frame disables the page made in it";
    EXPECT_FALSE(frame->isHidden());
    users.showPage(false);
    EXPECT_TRUE(frame->isHidden());
    users.showPage(true);
    EXPECT_EQ(&users.page(), page);
}

TEST(SetupUserManagementPages, TheCameraListBecomesTheDeviceTree)
{
    setup_test::setupTestApp();
    SetupDeviceGroupPage groups;
    DeviceNameList names(true);
    for (const auto& [server, device, location] :
         std::vector<std::tuple<uint64_t, int, std::string>>{{1, 25, "Hall"}, {12, 5, "Hall"}, {3, 1, ""}}) {
        auto* entry = new vms_common::kova_core_types::TDeviceNameLookup;
        entry->serverId = server;
        entry->deviceId = device;
        entry->name = "cam " + std::to_string(device);
        entry->location = location;
        names.Add(entry);
    }
    ITfoDeviceGroup& page = groups;
    page.setCameraNames(&names);
    const auto& branches = groups.page().deviceModel().collection.items;
    ASSERT_EQ(branches.size(), 2u);
    EXPECT_EQ(branches[0].name, "All");
    EXPECT_EQ(branches[0].devices.size(), 3u);
    EXPECT_EQ(branches[1].name, "Hall");
    ASSERT_EQ(branches[1].devices.size(), 2u);
    EXPECT_EQ(branches[1].devices[0].id, "1:25");
    EXPECT_EQ(branches[1].devices[1].id, "12:5");
}

TEST(SetupUserManagementPages, TheProfileFactoryMakesTheDialog)
{
    setup_test::setupTestApp();
    QWidget parent;
    int logouts = 0;
    std::unique_ptr<IUserProfileDlg> dialog = makeSetupUserProfileDlg(
        {{"Live", true}}, [&] { ++logouts; }, &parent);
    ASSERT_NE(dialog, nullptr);
    auto* shown = parent.findChild<QDialog*>("UserProfileDlg");
    ASSERT_NE(shown, nullptr);
    auto* live = shown->findChild<QWidget*>("Live");
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(live->property("checked").toBool());
    EXPECT_EQ(logouts, 0);
}

}  // namespace
