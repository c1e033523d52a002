// The password-reuse policy against the collections stand-in: the button shows it, its dialog edits a copy
// and sends exactly "count" and "enabled", Cancel and a refused PATCH leave the stored policy as it was; and
// the operations the policy and scheme-choice handlers define with their classes.
#include "client/admin/usermanagement/password_history_dialog.h"
#include "client/admin/usermanagement/password_history_service.h"
#include "client/admin/usermanagement/user_scheme_model_service.h"
#include "client/widgets/fields/validator_kinds.h"
#include "tests/admin/usermanagement/um_collections_support.h"

#include "ui_password_history_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

using namespace std::chrono_literals;
using umcoll::kHistories;

class PasswordHistory_peer : public umcoll::CollectionsFixture {
protected:
    void SetUp() override
    {
        CollectionsFixture::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it has
        // to be checked again here before client is dereferenced.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // Qt ignores setChecked on a button that is not checkable, so without this isChecked could
        // never report an enabled policy.
        button.setCheckable(true);
        buttonField = ValidatorPushButton(&button, nullptr, &buttonStatus);
        policies = std::make_shared<PasswordHistoryService>(*client, &receiver);
        policies->init(&buttonField);
        policies->subscribe();
        // The service is bound to its button and subscribed before the connection is made, and
        // SetUp ends only when a policy has arrived, so tests may dereference policy() at once.
        ASSERT_TRUE(connectClient());
        ASSERT_TRUE(waitFor([&] { return policies->policy().has_value(); })) << "no policy loaded";
    }
    void TearDown() override
    {
        // The service was built on the fixture's client, so this reference is dropped before the
        // base class takes its part down.
        policies.reset();
        CollectionsFixture::TearDown();
    }
    // Answers the next policy dialog: what it showed, then OK with the values given, or Cancel.
    void answerDialog(std::optional<std::pair<bool, int>> values)
    {
        // Must be queued before the click, because the tests read the shown values as soon as
        // click() returns. The values are captured by copy, since the callback runs after
        // answerDialog has returned.
        umtest::whenModal<PasswordHistoryDlg>([this, values](PasswordHistoryDlg& dialog) {
            // Read before anything is changed, so these hold what the dialog opened with and not
            // the answer typed into it.
            shownEnabled = dialog.form().enable->isChecked();
            shownCount = dialog.form().reUseCount->value();
            if (!values) {
                dialog.reject();
                return;
            }
            dialog.form().enable->setChecked(values->first);
            dialog.form().reUseCount->setValue(values->second);
            dialog.form().buttonBox->button(QDialogButtonBox::Ok)->click();
        });
    }

    QPushButton button;
    QLabel buttonStatus;
    ValidatorPushButton buttonField;
    std::shared_ptr<PasswordHistoryService> policies;
    bool shownEnabled = false;
    int shownCount = 0;
};

TEST_F(PasswordHistory_peer, AcceptedDialogPatchesExactlyCountAndEnabled)
{
    EXPECT_TRUE(button.isChecked()) << "the button shows the enabled policy";
    EXPECT_TRUE(policies->isReuseCheckEnabled());
    answerDialog(std::make_pair(true, 7));
    button.click();
    EXPECT_TRUE(shownEnabled);
    EXPECT_EQ(shownCount, 5);
    ASSERT_TRUE(waitForRequests("PATCH", kHistories, 1));
    const auto patch = requestsOf("PATCH", kHistories).at(0);
    EXPECT_EQ(patch.path, std::string(kHistories) + "/ph1");
    // The whole object is compared, so an additional key in the body fails the test just as a
    // missing one does; key order does not matter.
    EXPECT_EQ(nlohmann::json::parse(patch.body), nlohmann::json({{"count", 7}, {"enabled", true}}));
    ASSERT_TRUE(waitFor([&] { return policies->policy() && policies->policy()->count == 7; }))
        << "the update notification brings the stored policy";
    EXPECT_TRUE(waitFor([&] { return buttonStatus.property("type").toString() == "okay"; }));

    // Accepting unchanged still sends the policy.
    answerDialog(std::make_pair(true, 7));
    button.click();
    // Requests accumulate over the test, so the second PATCH is awaited as a total of 2 and read
    // at index 1.
    ASSERT_TRUE(waitForRequests("PATCH", kHistories, 2));
    EXPECT_EQ(nlohmann::json::parse(requestsOf("PATCH", kHistories).at(1).body),
              nlohmann::json({{"count", 7}, {"enabled", true}}));
}

TEST_F(PasswordHistory_peer, CancelAndARefusedPatchLeaveTheStoredPolicy)
{
    answerDialog(std::nullopt);
    button.click();
    // Nothing signals that a request was not sent, so the event loop runs for a while to let an
    // unwanted PATCH show up.
    QTest::qWait(200);
    EXPECT_TRUE(requestsOf("PATCH", kHistories).empty()) << "Cancel sends nothing";
    // A checkable button flips on each click by itself, so staying checked after Cancel means the
    // state was set back to the policy's.
    EXPECT_TRUE(button.isChecked()) << "the click does not toggle what the button shows";

    ASSERT_TRUE(standin->fail("PATCH", std::string(kHistories) + "/ph1", 409,
                              R"({"type":"passwordhistory","status":409,"statusMsg":"Conflict","message":"no"})"));
    answerDialog(std::make_pair(false, 9));
    button.click();
    ASSERT_TRUE(waitForRequests("PATCH", kHistories, 1));
    // The request is recorded before its 409 has been handled by the client, so waiting for the
    // request alone would check the policy too early.
    QTest::qWait(300);
    ASSERT_TRUE(policies->policy().has_value());
    EXPECT_EQ(policies->policy()->count, 5) << "a refused change never becomes the policy";
    EXPECT_TRUE(policies->policy()->enabled);
    EXPECT_TRUE(button.isChecked());
    EXPECT_NE(buttonStatus.property("type").toString(), "okay");

    answerDialog(std::nullopt);
    button.click();
    // The refused dialog had been set to 9 and disabled; seeing 5 and enabled here shows that
    // those edits went into a copy.
    EXPECT_EQ(shownCount, 5) << "the next dialog shows the stored policy";
    EXPECT_TRUE(shownEnabled);
}

TEST_F(PasswordHistory_peer, CreationsAreIgnoredAndTheFirstPolicyCounts)
{
    ASSERT_EQ(otherClient("POST", kHistories, {{"enabled", false}, {"count", 1}}), 201);
    // The stand-in also pushed the create; the table keeps its one row.
    ASSERT_TRUE(waitForRequests("GET", std::string(kHistories) + "/n", 1));
    QTest::qWait(300);
    EXPECT_EQ(policies->model().rowCount(), 1);
    // On the next load both rows are there: the first one is the policy.
    client->unsubscribe(std::static_pointer_cast<vms_common::rest_collection::IModelHandler>(policies));
    policies->subscribe();
    ASSERT_TRUE(waitFor([&] { return policies->model().rowCount() == 2; }));
    // The two rows differ in their flag: "ph1" is enabled and the added one is disabled, so the
    // next check would also fail if the second row were taken as the policy.
    EXPECT_EQ(policies->policy()->id, "ph1");
    EXPECT_TRUE(policies->isReuseCheckEnabled());
}

TEST(PasswordHistoryDialog, ShowsThePolicyWithinItsRange)
{
    adminTestApp();
    vms_common::user_management_client::PasswordHistory policy;
    policy.enabled = false;
    policy.count = 150;
    PasswordHistoryDlg dialog(policy, nullptr);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(dialog.isHistoryEnabled());
    // The spin box clamps what it is given: 150 becomes 99 here, and 0 becomes 1 below.
    EXPECT_EQ(dialog.reuseCount(), 99) << "no count above 99 can be sent from the dialog";
    dialog.form().reUseCount->setValue(0);
    EXPECT_EQ(dialog.reuseCount(), 1);
    vms_common::user_management_client::PasswordHistory fresh;
    PasswordHistoryDlg initial(fresh, nullptr);
    // A default-constructed policy opens the dialog with a count of 2.
    EXPECT_EQ(initial.reuseCount(), 2);
}

// What the policy and scheme-choice handlers define with their classes: names, paths, and the operations
// without effect.
TEST(UserManagementHandlerOperations, NamesPathsAndOperationsWithoutEffect)
{
    adminTestApp();
    umtest::Receiver receiver;
    umtest::Owner owner(receiver);
    // This client is not connected in the test; the handlers are driven by calling their methods
    // directly.
    vms_common::rest_collection::Client client(owner);
    auto policies = std::make_shared<PasswordHistoryService>(client, &receiver);
    auto choices = std::make_shared<UserSchemeModelService>(client, &receiver, "userscheme");
    const struct {
        vms_common::rest_collection::IModelHandler* handler;
        const char* name;
        const char* path;
    } handlers[] = {
        {policies.get(), "passwordhistory", "/usermanagement/v1/passwordhistories"},
        {choices.get(), "userscheme", "/usermanagement/v1/userschemes"},
    };
    // The innermost object sits in one more pair of braces, which makes "items" an array with a
    // single element. Neither "enabled" nor a policy count is given in it, and the policy handler
    // still has to produce a row.
    const nlohmann::json collection = {{"href", "x"}, {"count", 1}, {"items", {{{"id", "p1"}, {"name", "P"}}}}};
    for (const auto& h : handlers) {
        EXPECT_EQ(h.handler->name(), h.name);
        EXPECT_EQ(h.handler->path(), h.path);
        h.handler->onLoad(collection);
    }
    ASSERT_EQ(policies->model().rowCount(), 1);
    ASSERT_EQ(choices->model().rowCount(), 1);
    vms_common::rest_collection::VexorResource resource;
    resource.id = "p1";
    policies->onCreated({{"id", "p2"}}, true);
    // The resource carries "p1", the id of the row that is held, so an effective removal would
    // leave 0 rows, and an effective creation of "p2" would add one.
    policies->onRemoved(resource);
    policies->saveViewState();
    policies->restoreViewState(std::string("p1"));
    EXPECT_EQ(policies->model().rowCount(), 1) << "creations and removals of policies change nothing";
    choices->saveViewState();
    choices->restoreViewState(std::nullopt);
    EXPECT_EQ(choices->model().rowCount(), 1);
    for (const auto& h : handlers) {
        h.handler->clear();
    }
    EXPECT_EQ(policies->model().rowCount(), 0);
    EXPECT_EQ(choices->model().rowCount(), 0);
    UserSchemeModelService other(client, &receiver, "colour");
    // The path is built from the item name alone: "colour" gives "colours", as "userscheme" gave
    // "userschemes".
    EXPECT_EQ(other.path(), "/usermanagement/v1/colours") << "the item name, unchanged, and an s";
}

}  // namespace
