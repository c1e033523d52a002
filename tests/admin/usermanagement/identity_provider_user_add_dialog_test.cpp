// The import of an identity provider's users against the collection stand-ins over TLS and a real
// collection client: the search with its length rule, busy state and encoding, known users greyed and
// unselectable, one user added by a double-click or Return, several with "Add", and a screenshot in the
// client style whose greyed row is drawn in the disabled colour.
#include "client/admin/usermanagement/identity_provider_user_add_dialog.h"
#include "tests/admin/usermanagement/um_test_support.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace {

using namespace std::chrono_literals;
namespace um = vms_common::user_management_client;

const char* const kIaProviderHref = "/usermanagement/v1/providers/p1";
const char* const kIaForeignPath = "/usermanagement/v1/foreignusers";

nlohmann::json iaUser(const std::string& id, const std::string& username)
{
    return {{"id", id}, {"username", username}, {"name", "Name of " + username}, {"email", username + "@idp.example"}};
}

// The highest grey level inside the child-local rectangle of a screenshot of top.
int iaBrightest(const QImage& shot, const QWidget& top, const QWidget& child, const QRect& local)
{
    // The picture can have more pixels than the widget has units: a dialog 400 wide that gives an
    // image 800 wide has the ratio 2, and a point at x 30 lies at pixel 60.
    const qreal ratio = static_cast<qreal>(shot.width()) / top.width();
    const QPoint origin = child.mapTo(&top, local.topLeft());
    const QRect area(static_cast<int>(origin.x() * ratio), static_cast<int>(origin.y() * ratio),
                     static_cast<int>(local.width() * ratio), static_cast<int>(local.height() * ratio));
    // Zero is also the result when the rectangle lies beyond the right or bottom edge of the
    // picture, so a misplaced row fails the colour check and reads no pixel out there.
    int brightest = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x) {
            brightest = std::max(brightest, qGray(shot.pixel(x, y)));
        }
    }
    return brightest;
}

// A double-click as the operator makes it: the first click presses the row, the second is the double one.
void iaDoubleClick(QListView& view, const QModelIndex& index)
{
    // visualRect answers in the coordinates of the viewport, so the clicks below go to the
    // viewport and not to the view around it.
    const QPoint at = view.visualRect(index).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
}

// Holds the dialog under test and plain pointers into it. The child widgets belong to the dialog,
// so the pointers are valid only until TearDown resets it.
class UserImport_peer : public umtest::PageFixture {
protected:
    void SetUp() override
    {
        umtest::PageFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // The path is scripted without a query while the search sends "?username=...", so these
        // four users answer whatever text a test searches for.
        ASSERT_TRUE(standins.rest->script(
            std::string(kIaProviderHref) + "/users", 200,
            umtest::collection(std::string(kIaProviderHref) + "/users", {iaUser("u1", "anna"), iaUser("u2", "bob"),
                                                                         iaUser("u3", "carl"), iaUser("u4", "dora")})));
        // Only bob is known to the system at the start. That makes his the one greyed row among
        // the four hits.
        ASSERT_TRUE(
            standins.rest->script(kIaForeignPath, 200, umtest::collection(kIaForeignPath, {iaUser("u2", "bob")})));
        ASSERT_TRUE(standins.rest->script(std::string(kIaForeignPath) + "/bulk", 201, "{}"));
        auto provider = std::make_shared<um::IdentityProvider>();
        provider->id = "p1";
        provider->href = kIaProviderHref;
        dialog = std::make_shared<IdentityProviderUserAddDlg>(*client, &receiver, provider);
        // The object names tie the tests to the form: findChild gives null for a name that no
        // child has.
        query = dialog->findChild<QLineEdit*>(QStringLiteral("query"));
        execute = dialog->findChild<QPushButton*>(QStringLiteral("executeQuery"));
        users = dialog->findChild<QListView*>(QStringLiteral("users"));
        log = dialog->findChild<QLabel*>(QStringLiteral("log"));
        working = dialog->findChild<QLabel*>(QStringLiteral("working"));
        watch = std::make_unique<umtest::ModelWatch>(&dialog->model());
        // Output printed while connecting is captured and dropped. The capture must end before the
        // ASSERT below, which returns at once and would otherwise leave it switched on for the
        // next test.
        testing::internal::CaptureStdout();
        dialog->show();
        client->connect("/relay");
        // The one row is bob. Waiting for him here means that later counts of foreign-user loads
        // start after the first load.
        const bool known = waitFor([&] { return dialog->foreignUsers().model().rowCount() == 1; });
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(known);
    }
    void TearDown() override
    {
        // The watch was given the dialog's model, so it goes before the dialog does.
        watch.reset();
        // TearDown also runs after a SetUp that stopped early, and then there is no dialog yet.
        if (dialog) {
            dialog->hide();
        }
        // The dialog was built on the client and the receiver of the base, so it has to go before
        // the base takes those down.
        dialog.reset();
        umtest::PageFixture::TearDown();
    }
    // Types the text and searches through Enter; waits for the hits.
    void searchFor(const QString& text, int hits)
    {
        query->setText(text);
        // setText does not emit editingFinished, so the signal that Enter would cause is emitted
        // by hand.
        emit query->editingFinished();
        // The busy label has to show before the call returns, since nothing has run the event loop
        // yet. isHidden asks for the label's own state, whatever its parents show.
        EXPECT_FALSE(working->isHidden()) << "busy while the search runs";
        ASSERT_TRUE(waitFor([&] { return working->isHidden(); }));
        ASSERT_EQ(dialog->proxy().rowCount(), hits);
    }
    // Looks the name up afresh in the proxy, whose indexes the view and the dialog's add methods
    // take. A name that is not listed gives an invalid index.
    QModelIndex rowOf(const std::string& username)
    {
        for (int row = 0; row < dialog->proxy().rowCount(); ++row) {
            const QModelIndex index = dialog->proxy().index(row, users->modelColumn());
            if (index.data().toString().toStdString() == username) {
                return index;
            }
        }
        return QModelIndex();
    }
    // Compares the whole path, so a search for "/foreignusers" does not pick up a post to
    // "/foreignusers/bulk".
    std::vector<vexor::test::HttpStandin::Recorded> postsTo(const std::string& path)
    {
        std::vector<vexor::test::HttpStandin::Recorded> found;
        for (auto& request : standins.requestsOf("POST")) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }
    // Tests compare this number before and after an action instead of expecting a fixed one; a
    // larger number proves a reload.
    size_t foreignLoads()
    {
        size_t loads = 0;
        for (const auto& request : standins.requestsOf("GET")) {
            loads += request.path == kIaForeignPath ? 1 : 0;
        }
        return loads;
    }

    std::shared_ptr<IdentityProviderUserAddDlg> dialog;
    QLineEdit* query = nullptr;
    QPushButton* execute = nullptr;
    QListView* users = nullptr;
    QLabel* log = nullptr;
    QLabel* working = nullptr;
    // Declared after the dialog, so it is also destroyed before it when the members go.
    std::unique_ptr<umtest::ModelWatch> watch;
};

// Tries the length rule on both sides of its limit, with two and three characters, and then the
// busy state. The list of recorded searches at the end proves that the steps in between sent
// nothing.
TEST_F(UserImport_peer, ThreeCharactersStartASearchAndNamesAreEncoded)
{
    EXPECT_FALSE(execute->isEnabled());
    query->setText(QStringLiteral("an"));
    EXPECT_FALSE(execute->isEnabled());
    emit query->editingFinished();
    EXPECT_TRUE(working->isHidden()) << "two characters search nothing";
    // This text is only typed and never searched for, so it must not turn up among the recorded
    // searches.
    query->setText(QStringLiteral("ann"));
    EXPECT_TRUE(execute->isEnabled());

    // While a search runs, typing does not enable the button and Enter does not search again.
    ASSERT_TRUE(standins.rest->script(
        std::string(kIaProviderHref) + "/users", 200,
        umtest::collection(std::string(kIaProviderHref) + "/users", {iaUser("u5", "Jo é")}), "{}", 700));
    query->setText(QStringLiteral("Jo é"));
    execute->click();
    EXPECT_FALSE(working->isHidden());
    EXPECT_FALSE(execute->isEnabled());
    // Five characters would be enough to enable the button; only the running search keeps it off.
    query->setText(QStringLiteral("Jo é!"));
    EXPECT_FALSE(execute->isEnabled());
    emit query->editingFinished();
    ASSERT_TRUE(waitFor([&] { return working->isHidden(); }));
    EXPECT_EQ(log->text(), QStringLiteral("The list is up to date."));
    ASSERT_EQ(dialog->proxy().rowCount(), 1);
    // The button comes back without further typing, because the text in the field is still long
    // enough.
    EXPECT_TRUE(execute->isEnabled());
    std::vector<std::string> searches;
    for (const auto& request : standins.requestsOf("GET")) {
        // rfind with position 0 tests for a prefix. The recorded path carries its query, so an
        // exact comparison would miss it.
        if (request.path.rfind(std::string(kIaProviderHref) + "/users", 0) == 0) {
            searches.push_back(request.path);
        }
    }
    // The one entry shows that Enter during the busy state was ignored. The space becomes %20, and
    // the é becomes its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(searches, (std::vector<std::string>{std::string(kIaProviderHref) + "/users?username=Jo%20%C3%A9"}));
}

TEST_F(UserImport_peer, KnownUsersAreGreyedAndCannotBeChosen)
{
    searchFor(QStringLiteral("all"), 4);
    // Selectable without enabled: Qt draws such a row greyed and does not let a click select it.
    EXPECT_EQ(dialog->proxy().flags(rowOf("bob")), Qt::ItemFlags(Qt::ItemIsSelectable));
    // 37 is 1 + 4 + 32: selectable, drag enabled and enabled.
    EXPECT_EQ(static_cast<int>(dialog->proxy().flags(rowOf("anna"))), 37);
    // A double-click on a greyed row emits nothing, so nothing is sent.
    QTest::mouseClick(users->viewport(), Qt::LeftButton, {}, users->visualRect(rowOf("bob")).center());
    EXPECT_FALSE(users->selectionModel()->isSelected(rowOf("bob")));
    iaDoubleClick(*users, rowOf("bob"));
    // These calls go round the mouse and the view's own checks, so the dialog itself has to refuse
    // bob, both as a single row and as part of a selection.
    dialog->addUser(rowOf("bob"));
    users->selectionModel()->select(rowOf("bob"), QItemSelectionModel::Select);
    dialog->addSelectedUsers();

    // The system's foreign users change: the flags follow.
    ASSERT_TRUE(standins.rest->script(kIaForeignPath, 200,
                                      umtest::collection(kIaForeignPath, {iaUser("u2", "bob"), iaUser("u1", "anna")})));
    // A double-click on anna's row adds her: one POST with "id" and "username", then the foreign users
    // are loaded again.
    const size_t loadsBefore = foreignLoads();
    iaDoubleClick(*users, rowOf("anna"));
    ASSERT_TRUE(standins.waitForRequests("POST", 1));
    const auto posts = postsTo(kIaForeignPath);
    ASSERT_EQ(posts.size(), 1u) << "bob's row sent nothing";
    // The whole object is compared, so a further key such as the name or the email would fail
    // here.
    EXPECT_EQ(nlohmann::json::parse(posts[0].body), (nlohmann::json{{"id", "u1"}, {"username", "anna"}}));
    ASSERT_TRUE(waitFor([&] { return foreignLoads() > loadsBefore; }));
    ASSERT_TRUE(waitFor([&] { return dialog->foreignUsers().model().rowCount() == 2; }));
    // No new search ran: the row turned grey because the reloaded foreign users now contain anna.
    EXPECT_EQ(dialog->proxy().flags(rowOf("anna")), Qt::ItemFlags(Qt::ItemIsSelectable));
}

TEST_F(UserImport_peer, AddPostsTheSelectedUsersAtOnce)
{
    searchFor(QStringLiteral("all"), 4);
    for (const char* name : {"anna", "carl", "dora"}) {
        // Select without Clear adds each row to those already chosen, so three rows are selected
        // after the loop.
        users->selectionModel()->select(rowOf(name), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The button is found by its text among those of the box; without a match the null stops the
    // test at the ASSERT.
    auto* add = [&]() -> QPushButton* {
        for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons()) {
            if (button->text() == QStringLiteral("Add")) {
                return qobject_cast<QPushButton*>(button);
            }
        }
        return nullptr;
    }();
    ASSERT_NE(add, nullptr);
    // A button with the apply role triggers neither accepted nor rejected of the box, so a click
    // on it does not close the dialog that way.
    EXPECT_EQ(dialog->findChild<QDialogButtonBox*>()->buttonRole(add), QDialogButtonBox::ApplyRole);
    const size_t loadsBefore = foreignLoads();
    add->click();
    EXPECT_TRUE(dialog->isVisible()) << "Add does not close the dialog";
    ASSERT_TRUE(standins.waitForRequests("POST", 1));
    const auto posts = postsTo(std::string(kIaForeignPath) + "/bulk");
    ASSERT_EQ(posts.size(), 1u);
    const nlohmann::json body = nlohmann::json::parse(posts[0].body);
    EXPECT_EQ(body["href"], std::string(kIaForeignPath) + "/bulk");
    EXPECT_EQ(body["count"], 3);
    ASSERT_EQ(body["items"].size(), 3u);
    // A set, so the check does not depend on the order in which the dialog lists the selected
    // users.
    std::set<std::string> ids;
    for (const auto& item : body["items"]) {
        ids.insert(item["id"].get<std::string>());
        EXPECT_EQ(item["name"], "");
        EXPECT_EQ(item["email"], "");
        // Four keys: the three read above and one more. A field added to the request would show
        // here.
        EXPECT_EQ(item.size(), 4u);
    }
    EXPECT_EQ(ids, (std::set<std::string>{"u1", "u3", "u4"}));
    ASSERT_TRUE(waitFor([&] { return foreignLoads() > loadsBefore; }));
    ASSERT_TRUE(waitFor([&] { return log->text() == QStringLiteral("Successfully saved"); }));
}

TEST_F(UserImport_peer, ReturnAddsTheCurrentUserAndAnErrorEndsTheBusyState)
{
    searchFor(QStringLiteral("all"), 4);
    users->setFocus();
    users->selectionModel()->setCurrentIndex(rowOf("carl"), QItemSelectionModel::ClearAndSelect);
    // Enter comes before Return on purpose: if it added the user as well, there would be two posts
    // below.
    QTest::keyClick(users, Qt::Key_Enter);  // the keypad's Enter is no Return
    QTest::keyClick(users, Qt::Key_Return);
    ASSERT_TRUE(standins.waitForRequests("POST", 1));
    const auto posts = postsTo(kIaForeignPath);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(posts[0].body)["username"], "carl");
    // The add's answer writes the log line too: it is awaited, or it could land after the search's refusal.
    ASSERT_TRUE(waitFor([&] { return log->text() == QStringLiteral("Successfully saved"); }));

    ASSERT_TRUE(
        standins.rest->script(std::string(kIaProviderHref) + "/users", 403,
                              R"({"type":"error","status":403,"statusMsg":"Forbidden","message":"not yours"})"));
    query->setText(QStringLiteral("carl"));
    emit query->editingFinished();
    ASSERT_TRUE(waitFor([&] { return working->isHidden(); }));
    // The line is built from the "message" of the answer's body, not from its "statusMsg".
    EXPECT_EQ(log->text(), QStringLiteral("The user server refused it: not yours"));
    EXPECT_EQ(dialog->proxy().rowCount(), 4) << "the last hits stay";
    // clear empties the list and keeps the search and the log.
    dialog->clear();
    EXPECT_EQ(dialog->proxy().rowCount(), 0);
    EXPECT_EQ(query->text(), QStringLiteral("carl"));
    EXPECT_EQ(log->text(), QStringLiteral("The user server refused it: not yours"));
}

TEST_F(UserImport_peer, ScreenWithAKnownUserInTheClientStyle)
{
    searchFor(QStringLiteral("all"), 4);
    dialog->setStyleSheet(adminStyleSheet());
    ASSERT_FALSE(dialog->styleSheet().isEmpty());
    // Neither a selected nor a current row may remain, or its highlight could change the colours
    // that are counted below.
    users->clearSelection();
    users->setCurrentIndex(QModelIndex());
    QCoreApplication::processEvents();
    const QImage shot = adminScreenshot(*dialog, QStringLiteral("identity_provider_user_add"));
    const QColor enabled(0xBB, 0xBB, 0xBB);
    const QColor disabled(0x60, 0x60, 0x60);
    const QRect known = users->visualRect(rowOf("bob"));
    const QRect open = users->visualRect(rowOf("anna"));
    ASSERT_TRUE(known.isValid());
    const int knownDisabled = adminCountPixels(shot, *dialog, *users->viewport(), known, disabled, 12);
    const int knownEnabled = adminCountPixels(shot, *dialog, *users->viewport(), known, enabled, 24);
    const int openEnabled = adminCountPixels(shot, *dialog, *users->viewport(), open, enabled, 24);
    EXPECT_GT(knownDisabled, 10) << "the known user's name in the disabled colour";
    EXPECT_EQ(knownEnabled, 0) << "and nowhere in the enabled one";
    EXPECT_GT(openEnabled, 5) << "another user's name in the enabled colour";
    // The brightest pixel of each row: the text's own colour, whatever the smoothing around it.
    EXPECT_NEAR(iaBrightest(shot, *dialog, *users->viewport(), known), 0x60, 12);
    // The two ranges do not touch: 0x60 is 96 and allows 84 to 108, 0xBB is 187 and allows 175 to
    // 199. The brightest pixel is the text only as long as the row's background is darker than it.
    EXPECT_NEAR(iaBrightest(shot, *dialog, *users->viewport(), open), 0xBB, 12);
}

}  // namespace
