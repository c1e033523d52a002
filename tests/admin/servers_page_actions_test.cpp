// The page actions without their controller: each reaches the sessions and the selection through the
// owner's steps, in the order the controller takes them; the save question's Cancel stops an action before
// any step; a deletion goes through the owner's deletion and tells the roles.
#include "client/admin/servers/servers_page_actions.h"

#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/admin/server_parts_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vms_common::kova_core_client::TKovaServer;

// Reaches the actions through hooks.roleUpdater. It keeps no state of its own, so a test states
// the one call it expects before it runs the action.
class SpaRoles : public IServerRoleUpdater {
public:
    MOCK_METHOD(void, update, (const std::string& uniqueId, const std::string& newAddress), (override));
    MOCK_METHOD(void, remove, (const std::string& uniqueId), (override));
};

// The actions over the parts, with the owner's own steps recorded in steps and handed on as the controller
// hands them on; every box answers Yes and the address dialog answers answer.
class SpaOwner : public ServerPartsFixture {
public:
    // The actions are built before the hooks are filled in, and the tests replace hooks later on,
    // so the actions have to look a hook up when they need it. Copying the hooks here would leave
    // them with empty ones.
    SpaOwner() : actions({sessions, model, tabs, hooks}, ownSteps())
    {
        hooks.askAddress = [this](const std::string& address, std::string& accepted) {
            steps.push_back("ask " + address);
            accepted = answer;
            return true;
        };
        hooks.messageBox = [](QMessageBox::Icon, const QString&, const QString&, int) {
            return static_cast<int>(QMessageBox::Yes);
        };
        hooks.roleUpdater = &roles;
    }

    ServersPageActions::Steps ownSteps()
    {
        ServersPageActions::Steps own;
        // Records first and then really adds, so the later steps of the same action work on a real
        // entry of sessions.
        own.addNewServer = [this](const std::string& host, int command, int stream) {
            steps.push_back("add " + host);
            return sessions.addNewServer(host, command, stream);
        };
        // Only records, so no test opens a connection.
        own.connectServer = [this](TKovaServer* server) { steps.push_back("connect " + server->Host()); };
        own.selectServer = [this](int row) {
            steps.push_back("select " + std::to_string(row));
            model.select(row);
        };
        // The host is read before the deletion, since the pointer is not to be relied on
        // afterwards.
        own.deleteServer = [this](TKovaServer* server) {
            steps.push_back("delete " + server->Host());
            sessions.deleteServer(server);
        };
        own.saveServerList = [this] { steps.push_back("save"); };
        own.refresh = [this] { steps.push_back("refresh"); };
        own.clearModified = [this] { steps.push_back("clear"); };
        return own;
    }

    // Strict, so a role call that no test announced fails it. Adding a server in the tests below
    // therefore also shows that an addition tells the roles nothing.
    testing::StrictMock<SpaRoles> roles;
    std::string answer = "10.0.0.5";
    std::vector<std::string> steps;
    // Declared last: the steps it is given write to the members above, which have to be built
    // before it and outlive it.
    ServersPageActions actions;
};

TEST(ServersPageActions, AnAddedOrEditedServerGoesThroughTheOwnersStepsInTheControllersOrder)
{
    SpaOwner owner;
    owner.actions.addServerByAddress();
    // The connect step comes twice: once right after the addition, and again after the save.
    EXPECT_EQ(owner.steps, (std::vector<std::string>{"ask ", "add 10.0.0.5", "connect 10.0.0.5", "select 0", "save",
                                                     "connect 10.0.0.5", "refresh"}));
    ASSERT_NE(owner.model.selectedServer(), nullptr);
    const std::string id = owner.model.selectedId();

    // Both records are emptied, so that what follows shows the edit alone.
    owner.steps.clear();
    owner.events.clear();
    owner.answer = "10.0.0.6";
    EXPECT_CALL(owner.roles, update(id, "10.0.0.6"));
    owner.actions.editSelectedServer();
    // Unlike an addition, an edit has no select step of the owner.
    EXPECT_EQ(owner.steps, (std::vector<std::string>{"ask 10.0.0.5", "add 10.0.0.6", "connect 10.0.0.6", "save",
                                                     "connect 10.0.0.6", "refresh"}));
    // The server keeps its id: the selection reaches it through the owner's selection again.
    EXPECT_EQ(owner.events, (std::vector<std::string>{"select 0", "refresh"}));
    EXPECT_EQ(owner.model.selectedId(), id);
    EXPECT_EQ(owner.model.selectedServer()->Host(), "10.0.0.6");
}

TEST(ServersPageActions, CancelInTheSaveQuestionStopsBeforeAnyStep)
{
    SpaOwner owner;
    owner.actions.addServerByAddress();
    owner.steps.clear();
    int questions = 0;
    owner.hooks.askSaveChanges = [&questions](QString&, int&) {
        ++questions;
        return ServersPageActions::kAnswerCancel;
    };
    int restarts = 0;
    owner.hooks.sendRestart = [&restarts](TKovaServer*) {
        ++restarts;
        return true;
    };
    // Each of the three actions asks once and stops. Even the address dialog stays closed, because
    // it would have left an "ask " in steps.
    owner.actions.addServerByAddress();
    owner.actions.findServers();
    owner.actions.restartSelectedServer();
    EXPECT_EQ(questions, 3);
    EXPECT_TRUE(owner.steps.empty());
    EXPECT_EQ(restarts, 0);

    // Without a question hook the action goes ahead, so the same restart that was stopped above is
    // now sent.
    owner.hooks.askSaveChanges = nullptr;
    owner.actions.restartSelectedServer();
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(owner.sessions.isRestarting(owner.model.selectedId()));
    EXPECT_EQ(owner.steps, std::vector<std::string>{"refresh"});
}

TEST(ServersPageActions, ADeletionGoesThroughTheOwnersDeletionTellsTheRolesAndSelectsTheNeighbour)
{
    SpaOwner owner;
    owner.actions.addDiscoveredServers({"10.0.0.1", "10.0.0.2"});
    // The server added last is the selected one, so the deletion below hits row 1 and row 0 is the
    // neighbour left to select.
    ASSERT_EQ(owner.model.selectedRow(), 1);
    // A copy, because the selection has moved to the other server by the time the deletion is
    // done.
    const std::string deletedId = owner.model.selectedId();
    owner.steps.clear();
    EXPECT_CALL(owner.roles, remove(deletedId));
    owner.actions.deleteSelectedServer();
    EXPECT_EQ(owner.steps,
              (std::vector<std::string>{"delete 10.0.0.2", "select 0", "save", "connect 10.0.0.1", "refresh"}));
    EXPECT_EQ(owner.model.selectedServer()->Host(), "10.0.0.1");
    EXPECT_EQ(owner.hosts(), std::vector<std::string>{"10.0.0.1"});
}

}  // namespace
