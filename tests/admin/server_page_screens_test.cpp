// The servers page's screens without their controller: the dialogs' seams are installed only where the owner
// left them empty; the list view's keys and the dialogs' checks are the owner's; a page its parent deletes is
// forgotten with its views, and a page made again is registered again.
#include "client/admin/servers/server_page_screens.h"

#include "client/admin/servers/kova_servers_page.h"
#include "client/admin/servers/new_ip_server_dialog.h"
#include "client/admin/servers/server_discovery_dialog.h"
#include "client/admin/servers/server_list_view.h"
#include "common/model/server/server_info_list.h"
#include "tests/admin/admin_test_app.h"
#include "ui_kova_servers_page.h"
#include "ui_server_list_view.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QTabWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The owner's members the screens read, and its steps recorded.
class SpsOwner {
public:
    SpsOwner()
        : screens({infos, askSaveChanges, startDiscovery, askAddress, openDiscovery},
                  {[this](int row) { events.push_back("select " + std::to_string(row)); },
                   [this] { events.push_back("delete"); }, [this] { events.push_back("edit"); },
                   [this](const std::string& address) {
                       events.push_back("check " + address);
                       return address == "10.0.0.1" ? 0 : 2;
                   },
                   [this](const std::vector<std::string>& addresses) {
                       events.push_back("add " + std::to_string(addresses.size()));
                   }})
    {
    }

    vms_common::kova_core::TKovaServerInfoList infos{1};
    std::function<int(QString&, int&)> askSaveChanges;
    std::function<void()> startDiscovery;
    std::function<bool(const std::string&, std::string&)> askAddress;
    std::function<void()> openDiscovery;
    std::vector<std::string> events;
    ServerPageScreens screens;
};

TEST(ServerPageScreens, TheSeamsLeftEmptyAreInstalledAndTheViewsChoicesAreTheOwners)
{
    adminTestApp();
    ASSERT_TRUE(ServerPageScreens::widgetsAvailable());
    SpsOwner owner;
    int ownAsks = 0;
    owner.askAddress = [&ownAsks](const std::string&, std::string&) {
        ++ownAsks;
        return false;
    };
    owner.screens.create();
    ASSERT_NE(owner.screens.page(), nullptr);
    ASSERT_NE(owner.screens.listView(), nullptr);
    EXPECT_EQ(owner.screens.listView()->parentWidget(), owner.screens.page()->listFrame());
    std::string accepted;
    EXPECT_FALSE(owner.askAddress("", accepted));
    EXPECT_EQ(ownAsks, 1) << "the owner's own address dialog is kept";
    EXPECT_TRUE(owner.openDiscovery) << "the discovery dialog is installed";

    ServerListView& view = *owner.screens.listView();
    view.onDeleteKeyPressed();
    view.onItemDoubleClicked();
    EXPECT_EQ(view.onBeforeServerChange(), 0) << "no save question: the change goes on";
    TfoServerList& discovery = *owner.screens.discoveryDialog();
    EXPECT_TRUE(discovery.isAddressAcceptable("10.0.0.1"));
    EXPECT_FALSE(discovery.isAddressAcceptable("10.0.0.2"));
    discovery.onOk();
    EXPECT_EQ(owner.screens.addressDialog()->checkAddress("10.0.0.2"), 2);
    EXPECT_EQ(owner.events, (std::vector<std::string>{"delete", "edit", "check 10.0.0.1", "check 10.0.0.2", "add 0",
                                                      "check 10.0.0.2"}));
}

TEST(ServerPageScreens, APageItsParentDeletesIsForgottenAndAPageMadeAgainIsRegistered)
{
    adminTestApp();
    SpsOwner owner;
    owner.screens.create();
    TfoKovaServers* first = owner.screens.page();
    ASSERT_NE(first, nullptr);
    owner.screens.create();
    EXPECT_EQ(owner.screens.page(), first) << "once while the page lives";
    {
        auto area = std::make_unique<QWidget>();
        first->setParent(area.get());
    }
    EXPECT_EQ(owner.screens.page(), nullptr);
    EXPECT_EQ(owner.screens.listView(), nullptr);
    // A notification after the page went reaches no view of it.
    owner.infos.notifyViews(vms_common::kova_core::TKovaServerInfoList::kSelectionChanged);
    owner.screens.setReadOnly(true);
    owner.screens.create();
    ASSERT_NE(owner.screens.page(), nullptr);
    owner.screens.setReadOnly(true);
    EXPECT_TRUE(owner.screens.listView()->readOnly);
    owner.screens.closeDialogs();
    EXPECT_EQ(owner.screens.addressDialog(), nullptr);
    owner.screens.deletePage();
    EXPECT_EQ(owner.screens.page(), nullptr);
}

}  // namespace

// The page starts hidden and most sessions never show it: the servers reach its list and tabs when it shows,
// as the model has them then.
TEST(ServerPageScreens, TheHiddenPageFollowsTheServersWhenItShows)
{
    adminTestApp();
    SpsOwner owner;
    owner.screens.create();
    TfoKovaServers& page = *owner.screens.page();
    ServerListView& list = *owner.screens.listView();
    QTabWidget* tabs = page.form()->tabWidget;
    for (const char* id : {"a", "b"}) {
        auto* info = new vms_common::kova_core::KovaServerInfo;
        info->id = id;
        info->host = std::string("10.0.0.") + (id[0] == 'a' ? "1" : "2");
        info->connected = true;
        info->authenticated = true;
        owner.infos.items->Add(info);
    }
    owner.infos.selectIndex(1);
    owner.infos.notifyViews(vms_common::kova_core::TKovaServerInfoList::kSelectionChanged);
    EXPECT_EQ(list.form()->lwServerList->count(), 0);
    page.show();
    ASSERT_EQ(list.form()->lwServerList->count(), 2);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_TRUE(tabs->isTabEnabled(0));
    // Shown, the page follows at once.
    (*owner.infos.items)[1]->connected = false;
    owner.infos.notifyViews(vms_common::kova_core::TKovaServerInfoList::kSelectionChanged);
    EXPECT_FALSE(tabs->isTabEnabled(0));
    // The tabs switched by hand while hidden stay as the hand left them over what the servers made of them.
    page.hide();
    (*owner.infos.items)[1]->connected = true;
    owner.infos.notifyViews(vms_common::kova_core::TKovaServerInfoList::kSelectionChanged);
    page.setTabsEnabled(false);
    page.show();
    EXPECT_FALSE(tabs->isTabEnabled(0));
    owner.screens.deletePage();
}
