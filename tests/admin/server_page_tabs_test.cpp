// The servers page's tabs without their controller: made in the page's frames, they install only the
// callbacks their owner left empty; every tab's edit is the owner's; a refresh without a live server leaves
// no country list of another server to click; a status document is kept before the tabs exist.
#include "client/admin/servers/server_page_tabs.h"

#include "client/admin/servers/kova_servers_page.h"
#include "client/admin/servers/tabs/ctrl_plavik_countries.h"
#include "client/admin/servers/tabs/ctrl_server_tab_advanced.h"
#include "client/admin/servers/tabs/ctrl_server_tab_client_connection.h"
#include "client/admin/servers/tabs/ctrl_server_tab_general.h"
#include "client/admin/servers/tabs/ctrl_server_tab_server_status.h"
#include "client/admin/servers/tabs/server_tab_advanced_view.h"
#include "client/admin/servers/tabs/server_tab_client_connection_view.h"
#include "client/admin/servers/tabs/server_tab_general_view.h"
#include "client/admin/servers/tabs/server_tab_server_status_view.h"
#include "common/model/server/server_info_list.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/server_parts_fixture.h"

#include <gtest/gtest.h>

#include <QFrame>

#include <functional>
#include <string>
#include <vector>

namespace {

// The owner's members the tabs read, and its steps recorded.
class SptOwner {
public:
    // The callbacks are still empty when they are handed over here. The first test sets some of
    // them later and finds others filled after create(), so the tabs work on these very members
    // and not on copies.
    SptOwner()
        : tabs({servers, infos, askSaveChanges, onDatabaseOptions, onDatabaseStatus, onDatabaseNotification,
                onShowOpenConnections, selectCountries},
               {[this](bool changed) { events.push_back(changed ? "changed" : "unchanged"); },
                [this] { events.push_back("restart"); }, [this] { events.push_back("login"); }})
    {
    }

    StfServers servers;
    vms_common::kova_core::TKovaServerInfoList infos{1};
    std::function<int(QString&, int&)> askSaveChanges;
    std::function<void(const vms_common::database::config::Options&)> onDatabaseOptions;
    std::function<void(const vms_common::database::config::Options&, bool)> onDatabaseStatus;
    std::function<void(const vms_common::database::config::Notification&)> onDatabaseNotification;
    std::function<void()> onShowOpenConnections;
    std::function<std::string(const std::string&)> selectCountries;
    // Steps in the order they happened: an edit adds "changed" or "unchanged" by its flag, the two
    // buttons' steps add "restart" and "login".
    std::vector<std::string> events;
    // Declared last, so the members named in its initializer and the events its steps write to are
    // constructed before it and destroyed after it.
    ServerPageTabs tabs;
};

TEST(ServerPageTabs, TheTabsLiveInThePagesFramesAndInstallOnlyTheCallbacksLeftEmpty)
{
    adminTestApp();
    SptOwner owner;
    int ownOptions = 0;
    // Set after the tabs were constructed but before create(), which is when an owner's callback
    // has to be in place to be kept.
    owner.onDatabaseOptions = [&ownOptions](const vms_common::database::config::Options&) { ++ownOptions; };
    int ownConnections = 0;
    owner.onShowOpenConnections = [&ownConnections] { ++ownConnections; };
    // Declared after the owner, so the page and the views in its frames are destroyed first and
    // the tabs must outlive them.
    TfoKovaServers page;
    owner.tabs.create(page, false);
    EXPECT_EQ(owner.tabs.general()->view()->parentWidget(), page.generalFrame());
    EXPECT_EQ(owner.tabs.advanced()->view()->parentWidget(), page.advancedFrame());
    EXPECT_EQ(owner.tabs.clientConnection()->view()->parentWidget(), page.clientSettingsFrame());
    EXPECT_EQ(owner.tabs.serverStatus()->view()->parentWidget(), page.serverStatusFrame());
    EXPECT_EQ(owner.tabs.plavikCountries()->view()->parentWidget(), page.plavikFrame());
    ASSERT_NE(owner.tabs.clientConnectionStatus(), nullptr);

    // Had create() put its own callback over the owner's, this call would leave ownOptions at 0.
    owner.onDatabaseOptions(vms_common::database::config::Options());
    EXPECT_EQ(ownOptions, 1) << "the owner's own callback is kept";
    // These three were left empty, so create() has filled them in the owner's own members.
    EXPECT_TRUE(owner.onDatabaseStatus);
    EXPECT_TRUE(owner.onDatabaseNotification);
    EXPECT_TRUE(owner.selectCountries);
    // Called on the tab, not on the owner: the call has to travel through the tab's callback to
    // the owner's counter.
    owner.tabs.serverStatus()->onShowOpenConnections();
    EXPECT_EQ(ownConnections, 1);
}

TEST(ServerPageTabs, EveryTabsEditIsTheOwnersAndARefreshWithoutALiveServerEmptiesTheCountries)
{
    adminTestApp();
    SptOwner owner;
    TfoKovaServers page;
    owner.tabs.create(page, false);
    // The callbacks are called directly, without typing into widgets, so just the wiring is
    // tested. Six calls give six events, and their order shows which tab raised which.
    owner.tabs.general()->onSettingsChanged(true);
    owner.tabs.advanced()->onSettingsChanged(true);
    owner.tabs.advanced()->onRestartServer();
    owner.tabs.clientConnection()->onSettingsChanged(true);
    owner.tabs.clientConnection()->onLoginChanged();
    owner.tabs.plavikCountries()->onModified(true);
    EXPECT_EQ(owner.events, (std::vector<std::string>{"changed", "changed", "restart", "changed", "login", "changed"}));

    CtrlPlavikAvailableCountries& countries = *owner.tabs.plavikCountries();
    // Two packs are installed and NL is active, so there is a selection for the refresh to empty.
    serverPartsSetCountries(countries, "NL,BE", "NL");
    // The flags are set by hand, so that the checks below can tell which of them the refresh
    // clears and which it leaves.
    countries.modified = true;
    owner.tabs.general()->modified = true;
    owner.tabs.clientConnection()->modified = true;
    // A null server empties the country list and clears its flag too, because an edit of a list
    // that is gone has nothing left to save.
    owner.tabs.refresh(nullptr);
    EXPECT_TRUE(countries.model.selectedCountries().join(",").empty());
    EXPECT_FALSE(countries.modified);
    EXPECT_TRUE(owner.tabs.general()->modified) << "a refresh leaves the other tabs' flags to the owner";
    // The owner's counterpart to the refresh: this call takes back the flags of the general and
    // client connection tabs.
    owner.tabs.clearModified();
    EXPECT_FALSE(owner.tabs.general()->modified);
    EXPECT_FALSE(owner.tabs.clientConnection()->modified);
}

TEST(ServerPageTabs, AStatusDocumentIsKeptBeforeTheTabsExistAndAnEmptyOneClearsIt)
{
    // There is no page and no create() in this test, so each call below has to manage without a
    // view.
    SptOwner owner;
    owner.tabs.systemStatusReceived("<systemstatus><statusevents><managementconnectionstatus>Connected"
                                    "</managementconnectionstatus></statusevents></systemstatus>");
    EXPECT_EQ(owner.tabs.managementConnectionStatus(), "Connected");
    // No result is checked for these three calls; they must just get through before create() has
    // run.
    owner.tabs.refresh(nullptr);
    owner.tabs.clearModified();
    owner.tabs.setReadOnly(true);
    // An empty document replaces the kept status with an empty text, so "Connected" does not
    // linger from the document before.
    owner.tabs.systemStatusReceived("");
    EXPECT_EQ(owner.tabs.managementConnectionStatus(), "");
}

}  // namespace
