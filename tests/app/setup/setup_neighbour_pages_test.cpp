// The setup mode's steps for the device groups editor and the users, roles and rights page, against
// recording pages: placed into the page area, hidden, and the device list handed on unchanged.
#include "client/app/setup/setup_neighbour_pages.h"
#include "tests/app/setup/setup_fakes.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <vector>

using setup_test::FakeDeviceGroups;
using setup_test::FakeUserGroups;
using setup_test::Journal;

TEST(SetupNeighbourPages, PagesArePlacedIntoTheAreaAndTheUserPageIsHidden)
{
    setup_test::setupTestApp();
    Journal journal;
    QWidget area;
    auto* box = new QVBoxLayout(&area);
    area.show();
    FakeUserGroups users(journal);
    FakeDeviceGroups groups(journal);
    users.widget->show();
    placeUserGroupPage(&users, &area);
    placeDeviceGroupPage(&groups, &area);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemAt(0)->widget(), users.pageWidget());
    EXPECT_EQ(box->itemAt(1)->widget(), groups.pageWidget());
    // The user page was visible and is hidden once placed; the editor stays as it was.
    EXPECT_TRUE(users.pageWidget()->isHidden());
    EXPECT_EQ(journal.calls, std::vector<std::string>{"userGroups.showPage(false)"});
    EXPECT_TRUE(groups.pageWidget()->isHidden());

    // A visible editor stays visible.
    FakeDeviceGroups shown(journal);
    shown.widget->show();
    placeDeviceGroupPage(&shown, &area);
    EXPECT_FALSE(shown.pageWidget()->isHidden());
    // An area without layout places nothing.
    QWidget bare;
    FakeUserGroups other(journal);
    journal.clear();
    placeUserGroupPage(&other, &bare);
    EXPECT_EQ(other.pageWidget()->parentWidget(), nullptr);
    EXPECT_TRUE(journal.calls.empty());
}

TEST(SetupNeighbourPages, TheEditorIsHiddenAfterItsStopAndGetsTheDeviceListUnchanged)
{
    setup_test::setupTestApp();
    Journal journal;
    FakeDeviceGroups groups(journal);
    groups.widget->show();
    hideDeviceGroupPage(&groups);
    EXPECT_TRUE(groups.pageWidget()->isHidden());
    DeviceNameList empty(true);
    updateDeviceGroupPage(&groups, &empty);
    EXPECT_EQ(journal.calls,
              (std::vector<std::string>{"deviceGroups.showPage(false)",
                                        "deviceGroups.setCameraNames(" +
                                            setup_test::setupArg(static_cast<const void*>(&empty)) + ")"}));
    // No editor: nothing to do.
    hideDeviceGroupPage(nullptr);
    updateDeviceGroupPage(nullptr, &empty);
    placeDeviceGroupPage(nullptr, nullptr);
}
