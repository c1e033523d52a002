// The selected server's settings without their controller: nothing is saved or reported without a server or
// without a modified tab; a modified country list goes into the server's settings and is reported once,
// without storing the server list; the selected server's flags; requests for a host nobody lists send
// nothing.
#include "client/admin/servers/selected_server_settings.h"

#include "client/admin/servers/kova_servers_page.h"
#include "client/admin/servers/tabs/ctrl_plavik_countries.h"
#include "common/model/server/kova_settings.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/server_parts_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vms_common::kova_core_client::TKovaServer;

// The settings over the parts; the owner counts its list saves and records the reported countries.
class SssOwner : public ServerPartsFixture {
public:
    SssOwner()
        : settings({tabs, sessions, transcode, model.infos(), hooks.onSettingsSaved},
                   {[this] { ++listSaves; }, [] { return nullptr; }, [] {}})
    {
        hooks.onSettingsSaved = [this](vms_common::kova_core::TKovaSettings* saved) {
            reported.push_back(saved->PlavikAvailableCountries->getText());
            return true;
        };
    }

    int listSaves = 0;
    std::vector<std::string> reported;
    SelectedServerSettings settings;
};

std::string sssActive(TKovaServer& server)
{
    server.Lists().settings->lockRead();
    const std::string text = server.Lists().settings->PlavikAvailableCountries->getText();
    server.Lists().settings->unlockRead();
    return text;
}

TEST(SelectedServerSettings, WithoutAServerOrAModifiedTabNothingIsSavedOrReported)
{
    adminTestApp();
    SssOwner owner;
    TKovaServer* server = owner.add("10.0.0.1");
    const std::string before = sssActive(*server);
    owner.settings.save(server);
    owner.settings.save(nullptr);
    TfoKovaServers page;
    owner.tabs.create(page, false);
    owner.settings.save(server);
    owner.settings.save(nullptr);
    EXPECT_TRUE(owner.reported.empty());
    EXPECT_EQ(owner.listSaves, 0);
    EXPECT_EQ(sssActive(*server), before);
}

TEST(SelectedServerSettings, AModifiedCountryListGoesIntoTheServersSettingsAndIsReportedOnce)
{
    adminTestApp();
    SssOwner owner;
    TKovaServer* server = owner.add("10.0.0.1");
    TfoKovaServers page;
    owner.tabs.create(page, false);
    CtrlPlavikAvailableCountries& countries = *owner.tabs.plavikCountries();
    serverPartsSetCountries(countries, "NL,BE,DE", "BE,NL");
    countries.modified = true;
    owner.settings.save(server);
    EXPECT_EQ(sssActive(*server), "BE,NL");
    EXPECT_EQ(owner.reported, std::vector<std::string>{"BE,NL"});
    EXPECT_EQ(owner.listSaves, 0) << "only the description and the management address are part of the list";
}

TEST(SelectedServerSettings, TheSelectedServerIsFlaggedAsMasterAndAsTheUserServersComputer)
{
    SssOwner owner;
    EXPECT_FALSE(owner.settings.describe(nullptr).has_value());
    TKovaServer* own = owner.add("10.0.0.7");
    TKovaServer* other = owner.add("10.0.0.8");
    owner.sessions.setUserServerHost("10.0.0.7");
    own->isMaster = true;
    const std::optional<SelectedServerInfo> ownInfo = owner.settings.describe(own);
    ASSERT_TRUE(ownInfo.has_value());
    EXPECT_EQ(ownInfo->host, "10.0.0.7");
    EXPECT_EQ(ownInfo->flags, 2 | 4);
    EXPECT_EQ(ownInfo->port, static_cast<uint16_t>(own->OpenApiPort()));
    EXPECT_EQ(owner.settings.describe(other)->flags, 1);
}

TEST(SelectedServerSettings, RequestsForAHostNobodyListsSendNothing)
{
    SssOwner owner;
    TKovaServer* listed = owner.add("10.0.0.1");
    listed->Lists().settings->lockRead();
    const std::string before = listed->Lists().settings->ManagementServerAddress->getText();
    listed->Lists().settings->unlockRead();
    SelectedServerInfo unlisted;
    unlisted.host = "10.0.0.9";
    EXPECT_FALSE(owner.settings.joinCluster("10.0.0.2", 443, unlisted, "admin", "secret"));
    EXPECT_FALSE(owner.settings.clusterJoinRequest("10.0.0.9").has_value());
    owner.settings.leaveCluster(unlisted);
    EXPECT_EQ(owner.settings.databaseOptions("10.0.0.9").host, vms_common::database::config::Options().host);
    EXPECT_FALSE(owner.settings.isDatabaseConnected("10.0.0.9"));
    listed->Lists().settings->lockRead();
    EXPECT_EQ(listed->Lists().settings->ManagementServerAddress->getText(), before)
        << "the listed server is not touched";
    listed->Lists().settings->unlockRead();
    ASSERT_TRUE(owner.settings.clusterJoinRequest("10.0.0.1").has_value());
    EXPECT_TRUE(owner.settings.clusterJoinRequest("10.0.0.1")->flag) << "not its own management server";
}

}  // namespace
