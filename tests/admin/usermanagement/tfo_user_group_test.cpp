// The users and roles page against the collections stand-in over TLS: disabled until the notification socket
// is up, then "Connected to: 127.0.0.1"; thirteen topics subscribed; nine rights lists per role; a field's
// PATCH marks the field or shows the server's refusal under it; dropped rights are POSTed one by one; entries
// and roles are deleted only after a Yes; the default multi-layout is the one entry marked; a saved user
// scheme tells once that it applies after the next login; a dropped socket disables the page until the
// client is back; another administrator's role appears without being selected.
#include "client/admin/usermanagement/tfo_user_group.h"
#include "client/admin/usermanagement/user_group_service.h"
#include "client/admin/usermanagement/user_scheme_model_service.h"
#include "client/admin/usermanagement/user_service.h"
#include "client/views/rest/rest_model_service.h"
#include "client/views/tree/tree_table_cell_visitor.h"
#include "client/widgets/lists/list_load_notice.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/usermanagement/um_roles_support.h"
#include "tests/common/box_return_press.h"
#include "tests/widgets/whole_tabs.h"

#include "ui_fo_user_group.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace {

using namespace std::chrono_literals;
using umroles::kRoles;

// Each test gets a hidden page whose outside contacts are replaced by members of this class: where
// to connect, how to show a notice and how to ask before a delete. Showing the page is left to the
// test, so it can script server answers first or look at the state before the connection is up.
class TfoUserGroup_peer : public umcoll::CollectionsFixture {
protected:
    // The names and counts asserted below come from this seed: two roles, with R1 shown as
    // "Operators", four users, three monitors and three layouts. Changing the seed means changing
    // those tests.
    nlohmann::json seedJson() override { return umroles::seed(); }
    void SetUp() override
    {
        CollectionsFixture::SetUp();
        // A fatal failure or a skip in the base SetUp() returns from that function alone, so it
        // has to be asked for here. Otherwise the page would be built on a fixture that was never
        // finished.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.host = "127.0.0.1"; });
        info = owner.connectionInfo();
        page = std::make_unique<TfoUserGroup>();
        // The page gets its connection through this callback, which copies info when it is called.
        // So info has to be filled before a test shows the page, not before the page is built.
        page->connectionSource = [this] { return info; };
        page->showNotice = [this](const QString& text) { notices.push_back(text); };
        // The short wait keeps the dropped-socket test from idling before the client connects
        // again.
        page->client().setReconnectWait(100ms);
        watch = std::make_unique<umtest::ModelWatch>(&page->roles().model());
        // The page's own question is saved before it is overwritten, because the delete test puts
        // it back for one key press.
        ownConfirm = page->roles().dialogs.confirmDelete;
        // A real message box would hold up the test until somebody answered it. This replacement
        // counts the question and returns answer as it stands at that moment, so a test can change
        // from No to Yes between two key presses.
        page->roles().dialogs.confirmDelete = [this] {
            ++questions;
            return answer;
        };
    }
    void TearDown() override
    {
        // The watch refers to the role model inside the page, so it goes first. The page goes
        // before the base is torn down, and while the members its callbacks reach through this
        // still exist: notices, questions and answer are declared after page, so plain member
        // destruction would end them before it.
        watch.reset();
        page.reset();
        CollectionsFixture::TearDown();
    }
    // Shows the page and waits for the connection and both roles.
    void showLoaded()
    {
        page->show();
        // The page is enabled by the connection, while the roles arrive through a load of their
        // own, hence two waits. A failed ASSERT here ends this helper but not the test that called
        // it.
        ASSERT_TRUE(waitFor([&] { return page->isEnabled(); })) << "never connected";
        ASSERT_TRUE(waitFor([&] { return page->roles().model().count() == 2; })) << "the roles did not load";
    }
    // The subscribe commands the stand-in got, as (topic, count).
    std::map<std::string, int> subscribedTopics()
    {
        std::map<std::string, int> topics;
        for (const auto& request : standin->requests()) {
            // The server records socket messages in the same list as HTTP requests, under the
            // method "WS".
            if (request.method != "WS") {
                continue;
            }
            // With exceptions switched off, text that is not JSON gives a discarded value.
            // is_object() is false for it, so such a message is passed over instead of ending the
            // test.
            const nlohmann::json command = nlohmann::json::parse(request.body, nullptr, false);
            if (command.is_object() && command.value("action", "") == "subscribe") {
                // One command may carry several topics, and each is counted separately. Two
                // commands with ["role", "user"] and ["role"] give role 2 and user 1, which is how
                // a repeated subscription shows up.
                for (const auto& topic : command.at("topics")) {
                    ++topics[topic.get<std::string>()];
                }
            }
        }
        return topics;
    }
    // Makes the node current in the role tree (and the only selection).
    void select(const TreeNode& node)
    {
        QTreeView* view = page->form().userGroups;
        // The view works on the proxy, so an index of the source model has to be mapped before its
        // selection model can use it. A node the proxy does not show maps to an invalid index,
        // which the next line catches.
        const QModelIndex index = page->roles().proxy().mapFromSource(page->roles().model().nodeIndex(node));
        ASSERT_TRUE(index.isValid());
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    // The reference points into the model's tree. Tests look the role up again after an update
    // instead of keeping it, since the update may replace the nodes.
    const TreeNode& roleR1()
    {
        const TreeNode* role = umroles::roleNode(page->roles().model(), "R1");
        EXPECT_NE(role, nullptr);
        return *role;
    }
    void pressDelete()
    {
        // The event is sent straight to the page, so no keyboard focus is needed. It is also
        // handled before sendEvent() returns, which lets tests check the number of questions on
        // the very next line.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(page.get(), &press);
    }

    vms_common::rest_collection::ConnectionInfo info;
    std::unique_ptr<TfoUserGroup> page;
    std::unique_ptr<umtest::ModelWatch> watch;
    std::vector<QString> notices;
    int questions = 0;
    bool answer = true;
    // The page's own question, as the program asks it.
    std::function<bool()> ownConfirm;
};

TEST_F(TfoUserGroup_peer, DisabledOnShowThenConnectedWithEveryTopicAndNineListsPerRole)
{
    page->show();
    // No events have been processed since show(), so the connection cannot have been reported yet
    // and the "Connecting" state is certain to be seen.
    EXPECT_FALSE(page->isEnabled());
    EXPECT_EQ(page->form().connectionStatus->text(), "Connecting to: 127.0.0.1");
    EXPECT_EQ(page->form().logEntry->text(), "");
    ASSERT_TRUE(waitFor([&] { return page->isEnabled(); }));
    EXPECT_EQ(page->form().connectionStatus->text(), "Connected to: 127.0.0.1");
    EXPECT_EQ(page->form().connectionStatus->property("type").toString(), "connected");
    const std::set<std::string> expected{"user",        "devicegroup", "role",           "server",      "layout",
                                         "multilayout", "fixedlayout", "monitor",        "viewermacro", "function",
                                         "provider",    "userscheme",  "passwordhistory"};
    // The page can be enabled before the server has recorded the subscriptions, so they are waited
    // for. With >= a surplus topic also ends the wait, and the comparison of the sets below then
    // names it.
    ASSERT_TRUE(waitFor([&] { return subscribedTopics().size() >= expected.size(); }));
    std::set<std::string> got;
    for (const auto& [topic, count] : subscribedTopics()) {
        got.insert(topic);
        // The set would hide a repeated topic, so the count is checked here as well.
        EXPECT_EQ(count, 1) << topic;
    }
    EXPECT_EQ(got, expected);
    ASSERT_TRUE(waitFor([&] { return page->roles().model().count() == 2; }));
    for (const TreeNode& role : page->roles().model().root().children) {
        // The nine list nodes exist whether or not they have entries: R2 has no multi-layouts, yet
        // it has that list too.
        EXPECT_EQ(role.children.size(), 9u) << role.name;
    }
    // The eight source lists load as well.
    ASSERT_TRUE(waitFor([&] { return page->rights(5).model().rowCount() == 3; }));
    // Index 5 of rights() is the monitors list, and the view on the form shows the same three
    // rows.
    EXPECT_EQ(page->form().monitors->model()->rowCount(), 3);
}

TEST_F(TfoUserGroup_peer, PtzPriorityPatchMarksTheFieldAndARefusalShowsItsMessage)
{
    showLoaded();
    select(roleR1());
    QSpinBox* ptz = page->form().userGroupPtzPrio;
    ASSERT_TRUE(ptz->isEnabled());
    // The starting value matters: setting a spin box to the value it already has emits no change,
    // so 5 and later 7 must differ from what is there.
    EXPECT_EQ(ptz->value(), 1);
    ptz->setValue(5);
    ASSERT_TRUE(waitForRequests("PATCH", std::string(kRoles) + "/R1", 1));
    const auto patches = requestsOf("PATCH", std::string(kRoles) + "/R1");
    // The whole body is compared, so the PATCH has to carry the changed field and nothing else of
    // the role.
    EXPECT_EQ(nlohmann::json::parse(patches.front().body), (nlohmann::json{{"ptzPriority", 5}}));
    ASSERT_TRUE(waitFor([&] { return page->form().userGroupPtzPrioOk->property("type").toString() == "okay"; }));
    EXPECT_TRUE(page->roles().pendingFields().empty());

    // The refusal is set up after the first PATCH has been answered, so it meets the second one.
    ASSERT_TRUE(standin->fail("PATCH", std::string(kRoles) + "/R1", 409,
                              R"({"type":"role","status":409,"statusMsg":"Conflict","message":"Priority in use"})"));
    ptz->setValue(7);
    ASSERT_TRUE(waitFor([&] { return page->form().laUserGroupPtzPrioError->text() == "Priority in use"; }));
    // The field was marked "okay" by the first PATCH. This checks that the mark does not outlive
    // the refused one.
    EXPECT_NE(page->form().userGroupPtzPrioOk->property("type").toString(), "okay");
    EXPECT_TRUE(page->roles().pendingFields().empty());
    // Ids 1 and 2 belong to the edits to 5 and 7. A higher number would mean that one of them had
    // sent a further request.
    EXPECT_EQ(page->roles().lastRequestId(), 2u);
}

// A field's PATCH that the server does not answer in time (3 s) is told at the field, never marked stored:
// the field keeps the value typed, and nothing waits for an answer that will not come.
TEST_F(TfoUserGroup_peer, APatchTheServerDoesNotAnswerIsToldAtTheFieldAndNotMarkedStored)
{
    showLoaded();
    select(roleR1());
    QSpinBox* ptz = page->form().userGroupPtzPrio;
    // The answer is a success, held back for 8000 ms. The page stops waiting long before that, so
    // the error at the field can come from the timeout and not from the server.
    ASSERT_TRUE(standin->script(std::string(kRoles) + "/R1", 200, "{}", "{}", 8000));
    ptz->setValue(6);
    ASSERT_TRUE(waitForRequests("PATCH", std::string(kRoles) + "/R1", 1));
    // The limit is raised to 30 s because the error cannot appear before the request's own 3 s
    // have passed.
    ASSERT_TRUE(waitFor([&] { return !page->form().laUserGroupPtzPrioError->text().isEmpty(); }, 30000));
    EXPECT_EQ(page->form().laUserGroupPtzPrioError->text(), "The user server gave no answer that could be read.");
    EXPECT_NE(page->form().userGroupPtzPrioOk->property("type").toString(), "okay");
    EXPECT_EQ(ptz->value(), 6);
    EXPECT_TRUE(page->roles().pendingFields().empty());
}

TEST_F(TfoUserGroup_peer, ThreeMonitorsDroppedOnARowOfTheRoleGiveThreePosts)
{
    showLoaded();
    ASSERT_TRUE(waitFor([&] { return page->form().monitors->model()->rowCount() == 3; }));
    QAbstractItemModel* monitors = page->form().monitors->model();
    QModelIndexList dragged;
    for (int row = 0; row < 3; ++row) {
        dragged.push_back(monitors->index(row, 0));
    }
    // mimeData() hands a new object to its caller, so the test owns it and has to keep it alive
    // until the drop below is done.
    std::unique_ptr<QMimeData> data(monitors->mimeData(dragged));
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat("vexor/monitor"));
    // Dropped on the role's "users" list row: the drop belongs to the role of that row.
    const TreeNode* users = umroles::listNode(roleR1(), "users");
    ASSERT_NE(users, nullptr);
    const QModelIndex target = page->roles().proxy().mapFromSource(page->roles().model().nodeIndex(*users));
    // Row and column -1 with a valid parent is how Qt reports a drop directly on an item, not
    // between two rows. The proxy is called because it is the model the tree view would call.
    ASSERT_TRUE(page->roles().proxy().dropMimeData(data.get(), Qt::CopyAction, -1, -1, target));
    ASSERT_TRUE(waitForRequests("POST", std::string(kRoles) + "/R1/monitors", 3));
    // Collecting the ids in a set leaves the order of the POSTs open. The same monitor sent twice
    // would give fewer than three ids and fail the comparison.
    std::set<std::string> ids;
    for (const auto& request : requestsOf("POST", std::string(kRoles) + "/R1/monitors")) {
        ids.insert(nlohmann::json::parse(request.body).value("id", ""));
    }
    EXPECT_EQ(ids, (std::set<std::string>{"monitor1", "monitor2", "monitor3"}));
    // The update notification brings them into the tree.
    ASSERT_TRUE(waitFor([&] {
        // The role is looked up on each poll, because a pointer taken before the update could
        // refer to a node that is gone.
        const TreeNode* role = umroles::roleNode(page->roles().model(), "R1");
        const TreeNode* list = role != nullptr ? umroles::listNode(*role, "monitors") : nullptr;
        return list != nullptr && list->children.size() == 3;
    }));
}

TEST_F(TfoUserGroup_peer, DeleteKeyRemovesAnEntryAfterYesAndAListSelectionAsksNothing)
{
    showLoaded();
    const TreeNode* users = umroles::listNode(roleR1(), "users");
    ASSERT_NE(users, nullptr);
    // The list itself is not an entry of the role, so there is nothing to delete: the button is
    // off, and the key does not even lead to the question.
    select(*users);
    EXPECT_FALSE(page->form().userGroupRemove->isEnabled());
    pressDelete();
    EXPECT_EQ(questions, 0);

    const TreeNode* bob = umroles::entryNode(*umroles::listNode(roleR1(), "users"), "U2");
    ASSERT_NE(bob, nullptr);
    select(*bob);
    EXPECT_TRUE(page->form().userGroupRemove->isEnabled());
    {
        // Return, pressed by habit on the page's own question, keeps the entry.
        const std::function<bool()> recorded = page->roles().dialogs.confirmDelete;
        page->roles().dialogs.confirmDelete = ownConfirm;
        // This has to exist before the key press: pressDelete() does not return while the page's
        // message box is open, so the Return must already be arranged.
        BoxReturnPress press;
        pressDelete();
        page->roles().dialogs.confirmDelete = recorded;
        ASSERT_TRUE(press.shown());
        EXPECT_EQ(press.text(), QStringLiteral("Are you sure you want to delete this item?"));
        EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
        EXPECT_TRUE(requestsOf("DELETE", std::string(kRoles) + "/R1/users").empty());
    }
    answer = false;
    pressDelete();
    // The count is 1, not 2, because the press with the page's own question went past the
    // recording replacement.
    EXPECT_EQ(questions, 1);
    answer = true;
    pressDelete();
    EXPECT_EQ(questions, 2);
    ASSERT_TRUE(waitForRequests("DELETE", std::string(kRoles) + "/R1/users/U2", 1));
    // Three answers have been given by now: Return on the box, No and Yes. One DELETE in total
    // shows that the first two sent nothing.
    EXPECT_EQ(requestsOf("DELETE", std::string(kRoles) + "/R1/users").size(), 1u);
    ASSERT_TRUE(waitFor([&] {
        const TreeNode* role = umroles::roleNode(page->roles().model(), "R1");
        // R1 starts with two users, so one is left once the update has arrived.
        return role != nullptr && umroles::listNode(*role, "users")->children.size() == 1;
    }));
}

TEST_F(TfoUserGroup_peer, OnlyTheDefaultMultiLayoutIsMarked)
{
    showLoaded();
    const TreeNode* layouts = umroles::listNode(roleR1(), "multiLayouts");
    ASSERT_NE(layouts, nullptr);
    std::vector<std::string> marked;
    for (const TreeNode& entry : layouts->children) {
        if (entry.marked) {
            marked.push_back(entry.data(0).toString().toStdString());
        }
    }
    EXPECT_EQ(marked, std::vector<std::string>{"ML2"});
    select(roleR1());
    QComboBox* choices = page->form().userGroupDefMultilayout;
    // The four choices are "-" for no default, followed by the three multi-layouts of this role.
    ASSERT_EQ(choices->count(), 4);
    EXPECT_EQ(choices->itemText(0), "-");
    EXPECT_EQ(choices->currentText(), "ML2");
    // A role without multi-layouts offers only "-".
    select(*umroles::roleNode(page->roles().model(), "R2"));
    EXPECT_EQ(choices->count(), 1);
}

TEST_F(TfoUserGroup_peer, ASavedUserSchemeTellsOnceAndAFailedSaveTellsNothing)
{
    showLoaded();
    QComboBox* schemes = page->form().cbUserGroupUserScheme;
    // The schemes come from a collection of their own and may arrive after the roles. Without this
    // wait, setting index 1 could find no such row and change nothing.
    ASSERT_TRUE(waitFor([&] { return schemes->count() == 3; }));
    select(roleR1());
    schemes->setCurrentIndex(1);
    ASSERT_TRUE(waitForRequests("PATCH", std::string(kRoles) + "/R1", 1));
    ASSERT_TRUE(waitFor([&] { return notices.size() == 1; }));
    EXPECT_EQ(notices.front(), "Userscheme change applies after user relogin");

    ASSERT_TRUE(standin->fail("PATCH", std::string(kRoles) + "/R1", 409,
                              R"({"type":"role","status":409,"statusMsg":"Conflict","message":"No such scheme"})"));
    select(roleR1());
    schemes->setCurrentIndex(2);
    ASSERT_TRUE(waitFor([&] { return page->form().laUserGroupUserSchemeError->text() == "No such scheme"; }));
    // The refusal's text has been waited for, so the answer has been handled by now and a second
    // notice would already be in the list.
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(TfoUserGroup_peer, HideAndShowSubscribeOnceMore)
{
    showLoaded();
    // The first round of subscriptions must have reached the server before the page is hidden, so
    // that the counts below start from one full round.
    ASSERT_TRUE(waitFor([&] { return subscribedTopics()["passwordhistory"] == 1; }));
    page->hide();
    page->show();
    ASSERT_TRUE(waitFor([&] { return page->isEnabled(); }));
    ASSERT_TRUE(waitFor([&] {
        const auto topics = subscribedTopics();
        // The wait takes two or more and the loop below wants exactly two. A third subscription is
        // therefore reported with its topic instead of ending in a timeout without a reason.
        return topics.size() == 13 &&
               std::all_of(topics.begin(), topics.end(), [](const auto& topic) { return topic.second >= 2; });
    }));
    for (const auto& [topic, count] : subscribedTopics()) {
        EXPECT_EQ(count, 2) << topic;
    }
}

TEST_F(TfoUserGroup_peer, ADroppedSocketDisablesThePageUntilTheClientIsBack)
{
    showLoaded();
    ASSERT_GE(standin->dropSockets(), 1);
    // The disabled state has to be seen first. A wait for the enabled page straight after the drop
    // could succeed on the old state, before the loss was noticed.
    ASSERT_TRUE(waitFor([&] { return !page->isEnabled(); }));
    EXPECT_EQ(page->form().connectionStatus->text(), "Disconnected from: 127.0.0.1");
    EXPECT_EQ(page->form().connectionStatus->property("type").toString(), "disconnected");
    ASSERT_TRUE(waitFor([&] { return page->isEnabled(); })) << "not enabled after the reconnection";
    EXPECT_EQ(page->form().connectionStatus->text(), "Connected to: 127.0.0.1");
}

TEST_F(TfoUserGroup_peer, AnotherClientsRoleAppearsUnselected)
{
    showLoaded();
    // With R1 current there is something to lose: had the new role taken over the selection, both
    // the current node and the name field would show it.
    select(roleR1());
    ASSERT_EQ(otherClient("POST", kRoles, {{"name", "Guests"}, {"ptzPriority", 0}}), 201);
    ASSERT_TRUE(waitFor([&] { return page->roles().model().count() == 3; }));
    // The model finds a node by the pointer kept in its own indexes. The proxy's indexes carry a
    // different internal pointer, so the current index is mapped to the source first.
    const TreeNode* current = page->roles().model().find(static_cast<const int*>(
        page->roles().proxy().mapToSource(page->form().userGroups->currentIndex()).internalPointer()));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->name, "R1");
    EXPECT_EQ(page->form().userGroupName->text(), "Operators");
}

TEST_F(TfoUserGroup_peer, AnAddedRoleIsPostedWithTheCreateFieldsAndSelectedWhenItComesBack)
{
    showLoaded();
    std::vector<bool> unique;
    // The replaced dialog receives the page's check for a free name and tries it out. "OPERATORS"
    // must be refused although the role is called "Operators", so the comparison ignores case.
    page->roles().dialogs.addRole = [&](const std::function<bool(const std::string&)>& isUnique) {
        unique = {isUnique("OPERATORS"), isUnique("Admins"), isUnique("Guests")};
        return std::optional<std::string>("Guests");
    };
    page->form().userGroupAdd->click();
    // click() runs the whole handler, dialog included, before it returns, so the results are
    // already there.
    EXPECT_EQ(unique, (std::vector<bool>{false, false, true}));
    ASSERT_TRUE(waitForRequests("POST", kRoles, 1));
    const nlohmann::json body = nlohmann::json::parse(requestsOf("POST", kRoles).front().body);
    // The new role carries no id in this body. The complete comparison also fails if a further
    // field is sent along.
    EXPECT_EQ(body,
              (nlohmann::json{{"name", "Guests"}, {"ptzPriority", 0}, {"defaultMultiLayout", ""}, {"userScheme", ""}}));
    // A role created on this page becomes current when it comes back, unlike one created by
    // another client, which leaves the selection alone.
    ASSERT_TRUE(waitFor([&] { return page->form().userGroupName->text() == "Guests"; }))
        << "the own new role was not selected";
}

}  // namespace

namespace {

TEST_F(TfoUserGroup_peer, ScreenWithAForeignUserInTheClientStyle)
{
    page->setStyleSheet(adminStyleSheet());
    ASSERT_FALSE(page->styleSheet().isEmpty());
    page->resize(1161, 790);
    showLoaded();
    QListView* users = page->form().users;
    ASSERT_TRUE(waitFor([&] { return users->model()->rowCount() == 4; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // Rows are found by the name shown, so the test does not depend on the order of the list. A
    // missing name gives an invalid index, whose empty rectangle stops the test below.
    const auto rowOf = [&](const QString& name) {
        const QModelIndexList hits = users->model()->match(users->model()->index(0, users->modelColumn()),
                                                           Qt::DisplayRole, name, 1, Qt::MatchExactly);
        return hits.isEmpty() ? QModelIndex() : hits.front();
    };
    const QImage shot = adminScreenshot(*page, QStringLiteral("users_page_foreign_user"));
    const QColor foreign(194, 205, 35);
    const QRect bob = users->visualRect(rowOf("Bob"));
    const QRect alice = users->visualRect(rowOf("Alice"));
    ASSERT_FALSE(bob.isEmpty());
    ASSERT_FALSE(alice.isEmpty());
    EXPECT_GT(adminCountPixels(shot, *page, *users->viewport(), bob, foreign, 30), 10) << "Bob's name in its colour";
    // Alice's row is the counter-check: it shows that the colour belongs to Bob's name and not to
    // the list's ordinary drawing.
    EXPECT_EQ(adminCountPixels(shot, *page, *users->viewport(), alice, foreign, 30), 0) << "Alice is no foreign user";
    // The role tree shows both roles.
    EXPECT_GT(page->form().userGroups->visualRect(page->roles().proxy().index(0, 0)).height(), 0);
    // Their names stand in the text grey on the dark page, not grey on the platform's light grey showing
    // through the translucent list frame; and no light strip of that grey anywhere on the page.
    QTreeView* roles = page->form().userGroups;
    const QRect firstRole = roles->visualRect(page->roles().proxy().index(0, 0));
    const QColor text(0xBB, 0xBB, 0xBB);
    const QColor platformGrey(0xEF, 0xEF, 0xEF);
    EXPECT_GT(adminCountPixels(shot, *page, *roles->viewport(), firstRole, text, 24), 10) << "the role's name";
    EXPECT_EQ(adminCountPixels(shot, *page, *roles->viewport(), firstRole, QColor(0xD8, 0xD8, 0xD8), 24), 0)
        << "a light backdrop behind the role's name";
    for (QWidget* part : {roles->viewport(), static_cast<QWidget*>(page->form().frButtons)}) {
        SCOPED_TRACE(part->objectName().toStdString());
        EXPECT_EQ(adminCountPixels(shot, *page, *part, part->rect(), platformGrey, 2), 0)
            << "light grey in the role pane";
    }
    // The picture may have more pixels than the page has units. A shot 2322 wide of a page 1161
    // wide gives a factor of 2, so the corner of 8 becomes 16 pixels a side and 256 in total.
    const int cornerSide = static_cast<int>(8 * static_cast<qreal>(shot.width()) / page->width());  // device pixels
    const int cornerPixels = cornerSide * cornerSide;
    // Equality with the full area means that no pixel in the corner may show another colour.
    EXPECT_EQ(adminCountPixels(shot, *page, *page, QRect(0, 0, 8, 8), QColor(0x30, 0x30, 0x30), 2), cornerPixels)
        << "the page's own background the window colour";
}

}  // namespace

namespace {

// The role's tabs each show their whole text in the client's style, on the page as wide as a 1920 x 1080
// screen gives it at scale 1 and at scale 2: none is elided, cut by the row's end or under scroll arrows, and
// the chosen tab's page lies below the rows.
TEST_F(TfoUserGroup_peer, EveryRoleTabShowsItsWholeTextAtScale1And2)
{
    page->setStyleSheet(adminStyleSheet());
    showLoaded();
    for (const QSize size : {QSize(1161, 790), QSize(960, 430)}) {
        SCOPED_TRACE(size.width());
        page->resize(size);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        EXPECT_EQ(widgets_test::cutTabs(*page), std::vector<std::string>{});
        QTabWidget* tabs = page->form().tabWidget;
        // The last tab is chosen so that the check below also covers a page whose tab is at the
        // far end of the rows.
        tabs->setCurrentIndex(tabs->count() - 1);
        int rowsBottom = 0;
        for (const QTabBar* bar : tabs->findChildren<QTabBar*>()) {
            // Hidden tab bars are left out, and the lowest edge of the visible ones is kept. With
            // bottoms at 25 and 51 the result is 51, and the page has to begin at 52 or lower
            // down.
            rowsBottom = bar->isVisible() ? std::max(rowsBottom, bar->geometry().bottom()) : rowsBottom;
        }
        EXPECT_GT(tabs->currentWidget()->mapTo(tabs, QPoint(0, 0)).y(), rowsBottom);
        adminScreenshot(*page, QStringLiteral("role_tabs_%1").arg(size.width()));
    }
}

// The user's Name field refuses another user's name (also with blanks around it, and in other letters) and a
// name past 256 characters, each with its reason beside the field; nothing is sent for a refused name.
TEST_F(TfoUserGroup_peer, TheNameFieldRefusesAnotherUsersNameAndAnOverlongName)
{
    showLoaded();
    QListView* users = page->form().users;
    ASSERT_TRUE(waitFor([&] { return users->model()->rowCount() == 4; }));
    const QModelIndexList alice = users->model()->match(users->model()->index(0, users->modelColumn()), Qt::DisplayRole,
                                                        QStringLiteral("Alice"), 1, Qt::MatchExactly);
    ASSERT_FALSE(alice.isEmpty());
    // The list shows "Alice" while the name field shows "Alice N", so the row is found by one name
    // and the loaded field is recognised by the other.
    users->setCurrentIndex(alice.front());
    QLineEdit* name = page->form().userName;
    ASSERT_TRUE(waitFor([&] { return name->text() == QStringLiteral("Alice N"); })) << name->text().toStdString();
    // This is the number of requests of any method so far. It serves as the starting index for the
    // loop below, which then counts the PATCHes among the later ones.
    const size_t patchesBefore = standin->requests().size();
    for (const QString& taken : {QStringLiteral("Bob N"), QStringLiteral("bob n"), QStringLiteral(" Bob N ")}) {
        SCOPED_TRACE(taken.toStdString());
        name->setText(taken);
        // The message quotes the name without its outer blanks but in the letters typed: " Bob N "
        // is reported as "Bob N", and "bob n" stays "bob n".
        EXPECT_EQ(page->form().userNameError->text(),
                  QStringLiteral("Name \"%1\" already exists: choose another").arg(taken.trimmed()));
        // setText() does not emit editingFinished, so the test emits it to act as a user leaving
        // the field.
        emit name->editingFinished();
    }
    name->setText(QString(10000, QLatin1Char('n')));
    EXPECT_EQ(page->form().userNameError->text().toStdString(), "Name is too long: at most 256 characters");
    emit name->editingFinished();
    size_t patches = 0;
    for (size_t i = patchesBefore; i < standin->requests().size(); ++i) {
        patches += standin->requests()[i].method == "PATCH" ? 1 : 0;
    }
    EXPECT_EQ(patches, 0U) << "a refused name is not sent";
}

// Destroyed while its client delivers: the loads of every collection and a stream of notifications are
// under way when the page goes; nothing it posted may run afterwards.
TEST_F(TfoUserGroup_peer, DestroyedWhileItsClientDeliversLoadsAndNotifications)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        page->show();
        // The socket must be up before the notifications are pushed, or they would have no client
        // to go to.
        ASSERT_TRUE(waitFor([&] { return page->isEnabled(); }));
        // The next show reloads every collection; notifications of every kind follow it.
        page->hide();
        page->show();
        // Twenty passes over five types make 100 notifications a round. They share one id and link
        // and differ in type, so that several collections have something to handle.
        for (int i = 0; i < 20; ++i) {
            for (const char* type : {"role", "user", "server", "monitor", "userscheme"}) {
                standin->push(nlohmann::json{
                    {"method", "update"},
                    {"originId", ""},
                    {"resource", {{"id", "R1"}, {"type", type}, {"href", "/usermanagement/v1/roles/R1"}}}}
                                  .dump());
            }
        }
        // As in TearDown(), the watch goes before the page whose model it refers to. No events are
        // processed between the pushes and the destruction, so the deliveries are still
        // outstanding when the page goes.
        watch.reset();
        page.reset();
        // Whatever is still queued gets its turn now. A callback that still reached for the
        // destroyed page would run here.
        QCoreApplication::processEvents();
        // The new page gets just the two callbacks set here, and the watch stays empty. TearDown()
        // can reset an empty pointer without further care.
        page = std::make_unique<TfoUserGroup>();
        page->connectionSource = [this] { return info; };
        page->showNotice = [this](const QString& text) { notices.push_back(text); };
    }
}

}  // namespace

namespace {

// The rights lists' labels in another language.
class RoleListTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QLatin1String(context) == QLatin1String("UserGroup") &&
            QLatin1String(source) == QLatin1String("multiLayouts")) {
            return QStringLiteral("Multi-Layouts");
        }
        if (QLatin1String(context) == QLatin1String("UserGroup") && QLatin1String(source) == QLatin1String("users")) {
            return QStringLiteral("Benutzer");
        }
        // A null string tells Qt that this translator has no entry, so other texts fall back to
        // their source.
        return QString();
    }
    // A QTranslator that has loaded no file calls itself empty, and installTranslator() then
    // returns false and announces no language change. This class translates in code, so it has to
    // say otherwise.
    bool isEmpty() const override { return false; }
};

TEST_F(TfoUserGroup_peer, MarksFollowTheStoredListNamesUnderATranslation)
{
    RoleListTranslator german;
    QCoreApplication::installTranslator(&german);
    showLoaded();
    // The list is still found by its stored name "multiLayouts" although its label has changed.
    // Code that compared the label instead would miss it and lose the mark.
    const TreeNode* layouts = umroles::listNode(roleR1(), "multiLayouts");
    ASSERT_NE(layouts, nullptr);
    const QModelIndex shown = page->roles().model().nodeIndex(*layouts);
    EXPECT_EQ(shown.data().toString(), "Multi-Layouts") << "the label is translated";
    std::vector<std::string> marked;
    for (const TreeNode& entry : layouts->children) {
        if (entry.marked) {
            marked.push_back(entry.data(0).toString().toStdString());
        }
    }
    EXPECT_EQ(marked, std::vector<std::string>{"ML2"});
    // An update of another role keeps the mark.
    ASSERT_EQ(otherClient("PATCH", std::string(kRoles) + "/R2", {{"ptzPriority", 3}}), 200);
    ASSERT_TRUE(waitFor([&] {
        const TreeNode* r2 = umroles::roleNode(page->roles().model(), "R2");
        // The role's data columns lie one further along than its field columns: a field in column
        // 2 would be read with data(3).
        return r2 != nullptr &&
               r2->data(static_cast<int>(fieldColumn<vms_common::user_management_client::VexorRole>("ptzPriority")) +
                        1) == QVariant(3);
    }));
    const TreeNode* after = umroles::listNode(roleR1(), "multiLayouts");
    ASSERT_NE(after, nullptr);
    // entryNode() takes the id "m2", while the check before the update compared the label "ML2" of
    // the same entry.
    EXPECT_TRUE(umroles::entryNode(*after, "m2")->marked);
    QCoreApplication::removeTranslator(&german);
}

TEST_F(TfoUserGroup_peer, NoCurrentRowClearsAndDisablesTheRoleFields)
{
    showLoaded();
    select(roleR1());
    EXPECT_EQ(page->form().userGroupName->text(), "Operators");
    EXPECT_TRUE(page->form().userGroupName->isEnabled());
    // An invalid index with Clear takes away both the current row and the selection, leaving the
    // fields without a role to show.
    page->form().userGroups->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    EXPECT_EQ(page->form().userGroupName->text(), "");
    EXPECT_FALSE(page->form().userGroupName->isEnabled());
    EXPECT_FALSE(page->form().userGroupPtzPrio->isEnabled());
    EXPECT_FALSE(page->form().userGroupRemove->isEnabled());
}

// A rights list that did not load says "Loading…" until its load has ended and then why, instead of looking
// empty; the other lists load as ever, and the page shown again asks once more.
struct RightsLoadCase {
    // This becomes part of the test's name, where GoogleTest accepts letters, digits and
    // underscores, and part of the screenshot's name. It also has to differ from case to case.
    const char* name;
    // How the layouts' collection is answered: no list, a refusal with the server's reason, or nothing in
    // time.
    enum Kind { NoList, Refusal, Silence } kind;
    // A part of the expected notice, not the whole: the test looks for it inside the text, next to
    // the advice to open the page again.
    const char* said;
};

// GoogleTest finds this function through the argument's namespace and prints the case's name in
// its messages instead of the bytes of the struct.
void PrintTo(const RightsLoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class TfoUserGroupRightsLoad_peer : public TfoUserGroup_peer, public ::testing::WithParamInterface<RightsLoadCase> {};

TEST_P(TfoUserGroupRightsLoad_peer, AListThatDidNotLoadSaysWhyAndLoadsWhenThePageIsShownAgain)
{
    const RightsLoadCase& c = GetParam();
    const std::string path = "/usermanagement/v1/layouts";
    if (c.kind == RightsLoadCase::NoList) {
        // The status is 200 and the body is not a list, so this case shows that a good status
        // alone does not count as loaded.
        ASSERT_TRUE(standin->fail("GET", path, 200, "no list"));
    } else if (c.kind == RightsLoadCase::Refusal) {
        ASSERT_TRUE(standin->fail("GET", path, 503,
                                  R"({"type":"layout","status":503,"statusMsg":"Service Unavailable",)"
                                  R"("message":"the layout store is down"})"));
    } else {
        // Longer than a request waits (3 s).
        ASSERT_TRUE(standin->script(path, 200, R"({"count":0,"items":[]})", "{}", 8000));
    }
    // Index 3 of rights() is the layouts list, the one whose collection was given the bad answer
    // above.
    TfoUserGroup::RightsService& layouts = page->rights(3);
    ASSERT_NE(layouts.loadNotice(), nullptr);
    page->show();
    // Checked before any event is processed, so the text must have been set by the show itself and
    // not by an answer.
    EXPECT_EQ(layouts.loadNotice()->text(), ListLoadNotice::loadingText()) << "from the show on, until it loads";
    // The silent case fails only after the request's 3 s, so the limit is well above that.
    ASSERT_TRUE(waitFor([&] { return layouts.loadNotice()->state() == ListLoadNotice::State::Failed; }, 30000));
    const QString said = layouts.loadNotice()->text();
    EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Open the page again"))) << said.toStdString();
    EXPECT_EQ(layouts.model().rowCount(), 0);
    // The other lists loaded and say nothing.
    ASSERT_TRUE(waitFor([&] { return page->rights(5).model().rowCount() == 3; }));
    EXPECT_EQ(page->rights(5).loadNotice()->state(), ListLoadNotice::State::Loaded);
    EXPECT_TRUE(page->rights(5).loadNotice()->text().isEmpty());
    // On the screen: the notice's light red text over the top of the layouts list.
    page->resize(1400, 800);
    // A list on a tab that is not current is not drawn, so its tab is brought to the front before
    // the picture is taken.
    page->form().tabWidget->setCurrentWidget(page->form().tbLayouts);
    QCoreApplication::processEvents();
    const QImage shot = adminScreenshot(*page, QStringLiteral("rights_load_%1").arg(QString::fromLatin1(c.name)));
    QListView* list = page->form().layouts;
    EXPECT_GE(adminCountPixels(shot, *page, *list->viewport(), QRect(0, 0, list->viewport()->width(), 40),
                               QColor(0xff, 0x8a, 0x80), 60),
              20)
        << "the reason is drawn on the list";
    // The silent case ends here; the reload below is checked for the two cases in which the server
    // did answer.
    if (c.kind == RightsLoadCase::Silence) {
        return;
    }
    // Shown again, the list asks once more and loads.
    page->hide();
    page->show();
    // Three rows show that the second show sent a new request and that the prepared bad answer was
    // used up by the first one.
    ASSERT_TRUE(waitFor([&] { return layouts.model().rowCount() == 3; }));
    EXPECT_EQ(layouts.loadNotice()->state(), ListLoadNotice::State::Loaded);
    EXPECT_TRUE(layouts.loadNotice()->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TfoUserGroupRightsLoad_peer,
    ::testing::Values(RightsLoadCase{"no_list", RightsLoadCase::NoList, "the server's answer is not a list"},
                      RightsLoadCase{"refusal", RightsLoadCase::Refusal, "the layout store is down"},
                      RightsLoadCase{"silence", RightsLoadCase::Silence, "the server did not answer"}),
    [](const ::testing::TestParamInfo<RightsLoadCase>& info) { return std::string(info.param.name); });

}  // namespace
