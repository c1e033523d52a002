// The user service against the collections stand-in over TLS, on the UI thread: the list with its foreign
// user, adding, per-field edits with their request ids, the own-account and built-in administrator rules,
// and the reset of a password to one the server generated and sent encrypted with the site key set.
#include "client/admin/usermanagement/password_history_service.h"
#include "client/admin/usermanagement/reset_password_dialog.h"
#include "client/admin/usermanagement/user_service.h"
#include "client/widgets/fields/validator_kinds.h"
#include "common/base/text/text_conversions.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/usermanagement/um_collections_support.h"
#include "tests/common/box_return_press.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/ui_timer_gaps.h"
#include "tests/foundation/crypto_test_keys.h"

#include "ui_reset_password_dialog.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

using namespace std::chrono_literals;
using umcoll::kUsers;

// One detail field of the form: its edit, its two labels and its field name.
struct UserFormRow {
    // Both labels and the edit are children of the test's page, so Qt's parent ownership frees
    // them. The row itself just keeps pointers and deletes nothing.
    UserFormRow(QWidget* parent, const char* field, QWidget* editWidget)
        : edit(editWidget), error(new QLabel(parent)), status(new QLabel(parent))
    {
        // The field name travels with the widget as a dynamic property. The PATCH bodies expected
        // in the tests below use the same names as their keys, for example "email" for the email
        // edit.
        edit->setProperty("field", QString::fromLatin1(field));
    }
    QWidget* edit;
    QLabel* error;
    QLabel* status;
};

class UserService_peer : public umcoll::CollectionsFixture {
protected:
    void SetUp() override
    {
        CollectionsFixture::SetUp();
        // A fatal assertion or skip in the base SetUp merely returns from that function, so it has
        // to be checked here before anything is built on the client.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // The layout holds the list alone. The other widgets are children of the page without a
        // place in it, which is enough for tests that set and read them in code.
        auto* layout = new QVBoxLayout(&page);
        list = new QListView(&page);
        layout->addWidget(list);
        add = new QPushButton(&page);
        remove = new QPushButton(&page);
        search = new QLineEdit(&page);
        menu = new QMenu(&page);
        nameRow = std::make_unique<UserFormRow>(&page, "name", new QLineEdit(&page));
        emailRow = std::make_unique<UserFormRow>(&page, "email", new QLineEdit(&page));
        userNameRow = std::make_unique<UserFormRow>(&page, "username", new QLineEdit(&page));
        adminRow = std::make_unique<UserFormRow>(&page, "isAdmin", new QCheckBox(&page));
        resetButton = new QPushButton(&page);
        resetButton->setProperty("field", QStringLiteral("password"));
        foreignMark = new QCheckBox(&page);
        // The row keeps its edit as a plain QWidget, so the concrete type is cast back here. The
        // static_cast holds because the same SetUp created the row with a QLineEdit; changing the
        // widget type above means changing the cast too.
        nameField = ValidatorLineEdit(static_cast<QLineEdit*>(nameRow->edit), nameRow->error, nameRow->status, false,
                                      nullptr, 1);
        emailField = ValidatorLineEdit(static_cast<QLineEdit*>(emailRow->edit), emailRow->error, emailRow->status,
                                       false, nullptr, 1);
        userNameField = ValidatorLineEdit(static_cast<QLineEdit*>(userNameRow->edit), userNameRow->error,
                                          userNameRow->status, true, nullptr, 1);
        adminField = ValidatorCheckBox(static_cast<QCheckBox*>(adminRow->edit), adminRow->error, adminRow->status);
        // This status label has no member of its own in the fixture. The page owns it, and tests
        // reach it through resetField.statusLabel().
        resetField = ValidatorPushButton(resetButton, nullptr, new QLabel(&page));
        foreignField = ValidatorCheckBox(foreignMark, nullptr, nullptr);
        // The history service comes first because the user service takes it as a constructor
        // argument.
        history = std::make_shared<PasswordHistoryService>(*client, &receiver);
        users = std::make_shared<UserService>(*client, history, &receiver);
        // The service receives the addresses of the fixture's fields, so they must be assigned
        // before this call and must stay in place for as long as the service uses them.
        users->init({list, add, remove, search, menu},
                    {{&userNameField, &nameField, &emailField, &adminField}, &resetField, &foreignField});
        users->dialogs.refuse = [this](const QString& text) { refusals.push_back(text); };
        // Keeps the question's text and answers with answerYes at the moment of the call, so a
        // test can switch from Yes to No between two deletions.
        users->dialogs.confirm = [this](const QString& text) {
            questions.push_back(text);
            return answerYes;
        };
        // Subscribing precedes the connection, and the wait for four rows follows it. Tests can
        // therefore look up users at once, and their row counts start from 4.
        users->subscribe();
        ASSERT_TRUE(connectClient());
        ASSERT_TRUE(waitFor([&] { return users->model().rowCount() == 4; })) << "the users did not load";
    }
    // Takes the parts down in the reverse of their building order: the user service goes while the
    // history, the client and the form's widgets still exist. GoogleTest also calls this after a
    // failed SetUp, when both pointers may be null; reset() then does nothing.
    void TearDown() override
    {
        users.reset();
        history.reset();
        CollectionsFixture::TearDown();
    }

    // The list's row of the user name; an invalid index when none.
    QModelIndex rowOf(const std::string& userName)
    {
        // The row found belongs to the service's own model, whereas the list works with the sorted
        // proxy's indexes. Without the mapping, a selection could land on another user.
        const int row = umcoll::umRowWhere(users->model(), "username", userName);
        return row < 0
                   ? QModelIndex()
                   : users->proxy().mapFromSource(users->model().index(row, users->model().columnIndex("username")));
    }
    void select(const std::string& userName)
    {
        // Clears the earlier selection as well as moving the current row. Tests that need several
        // rows selected therefore use the selection model directly.
        list->selectionModel()->setCurrentIndex(rowOf(userName),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // With no current row the index is invalid and its data is empty, so this returns an empty
    // string.
    std::string currentUser() { return list->currentIndex().data(Qt::DisplayRole).toString().toStdString(); }
    void editLine(ValidatorLineEdit& field, const QString& text)
    {
        // QLineEdit emits editingFinished on Return or loss of focus, not on setText, so the
        // signal is emitted by hand to end the edit as a user would.
        field.widget()->setText(text);
        emit field.widget()->editingFinished();
    }

    // Declared before the other members, so it is destroyed after them. Its destructor deletes the
    // child widgets to which the raw pointers, rows and fields below refer.
    QWidget page;
    QListView* list = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
    QLineEdit* search = nullptr;
    QMenu* menu = nullptr;
    std::unique_ptr<UserFormRow> nameRow;
    std::unique_ptr<UserFormRow> emailRow;
    std::unique_ptr<UserFormRow> userNameRow;
    std::unique_ptr<UserFormRow> adminRow;
    QPushButton* resetButton = nullptr;
    QCheckBox* foreignMark = nullptr;
    // The fields start out default-constructed and are filled by assignment in SetUp, so their
    // addresses are already final when init() takes them.
    ValidatorLineEdit nameField;
    ValidatorLineEdit emailField;
    ValidatorLineEdit userNameField;
    ValidatorCheckBox adminField;
    ValidatorPushButton resetField;
    ValidatorCheckBox foreignField;
    std::shared_ptr<PasswordHistoryService> history;
    std::shared_ptr<UserService> users;
    std::vector<QString> refusals;
    std::vector<QString> questions;
    // Yes is the default answer; a test that wants a deletion declined sets this to false first.
    bool answerYes = true;
};

TEST_F(UserService_peer, ForeignUserIsBoldInItsColourAndKeepsNameAndPassword)
{
    const QModelIndex bob = rowOf("Bob");
    ASSERT_TRUE(bob.isValid());
    EXPECT_EQ(bob.data(Qt::ForegroundRole).value<QColor>(), QColor(194, 205, 35));
    // 75 is the bold weight on QFont's scale of 0 to 99.
    EXPECT_EQ(bob.data(Qt::FontRole).value<QFont>().weight(), 75);
    // An invalid variant for these roles leaves the colour and the font to the view, so an
    // ordinary user must supply neither.
    EXPECT_FALSE(rowOf("Alice").data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(rowOf("Alice").data(Qt::FontRole).isValid());
    EXPECT_EQ(list->model()->index(0, list->modelColumn()).data().toString(), "Administrator") << "sorted by name";

    select("Bob");
    EXPECT_FALSE(userNameField.widget()->isEnabled()) << "an identity provider's user keeps its name";
    EXPECT_FALSE(resetButton->isEnabled());
    EXPECT_TRUE(foreignMark->isChecked());
    select("Alice");
    EXPECT_TRUE(userNameField.widget()->isEnabled());
    EXPECT_TRUE(resetButton->isEnabled());
    EXPECT_FALSE(foreignMark->isChecked());
    EXPECT_EQ(nameField.widget()->text(), "Alice N");
    EXPECT_TRUE(requestsOf("PATCH", kUsers).empty()) << "filling the form sends nothing";

    search->setText(QStringLiteral("u-bo"));
    ASSERT_EQ(list->model()->rowCount(), 1) << "the search matches the id too";
    search->setText(QString());
    EXPECT_EQ(list->model()->rowCount(), 4);
}

// The server's create notification for a user already listed (a retry, or one crossing the load) refreshes
// that row instead of listing the user twice; its delete then leaves no ghost row.
TEST_F(UserService_peer, ARepeatedCreateRefreshesTheRowAndTheDeleteLeavesNone)
{
    const int listed = list->model()->rowCount();
    const nlohmann::json carol = {{"id", "u-carol"}, {"name", "Carol"}, {"username", "carol"}};
    users->onCreated(carol, false);
    // Same id as the create before it, with a changed name. From 4 listed users the two calls must
    // lead to 5 rows, not 6.
    users->onCreated({{"id", "u-carol"}, {"name", "Carol C"}, {"username", "carol"}}, false);
    ASSERT_EQ(list->model()->rowCount(), listed + 1);
    EXPECT_GE(umcoll::umRowWhere(users->model(), "name", "Carol C"), 0) << "the second create refreshed the row";
    // Nothing but the id is filled in, so the removal has to find its row by id alone.
    vms_common::rest_collection::VexorResource gone;
    gone.id = "u-carol";
    users->onRemoved(gone);
    EXPECT_EQ(list->model()->rowCount(), listed);
    EXPECT_FALSE(rowOf("carol").isValid());
}

// The list as the program draws it: the foreign user's name in its colour, the others in the list's own.
TEST_F(UserService_peer, ListScreenInTheClientStyle)
{
    page.setStyleSheet(adminStyleSheet());
    ASSERT_FALSE(page.styleSheet().isEmpty());
    page.resize(320, 240);
    page.show();
    // The window must be on screen before the picture is taken and before the row rectangles are
    // read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The list alone: the rest of the test's form is not laid out.
    const QImage shot = adminScreenshot(*list, QStringLiteral("user_list_foreign_user"));
    const QColor foreign(194, 205, 35);
    // visualRect answers in the viewport's coordinates, which is why the viewport is handed to the
    // pixel count along with the rectangle.
    const QRect bob = list->visualRect(rowOf("Bob"));
    const QRect alice = list->visualRect(rowOf("Alice"));
    ASSERT_FALSE(bob.isEmpty());
    EXPECT_GT(adminCountPixels(shot, *list, *list->viewport(), bob, foreign, 30), 10) << "Bob's name in its colour";
    EXPECT_EQ(adminCountPixels(shot, *list, *list->viewport(), alice, foreign, 30), 0) << "Alice is no foreign user";
}

TEST_F(UserService_peer, AddPostsTheFiveMembersAndSelectsOnlyItsOwnNewUser)
{
    // Stands in for the add dialog and returns a user with just a name and a password. The checks
    // inside are EXPECT because an ASSERT returns void and would not compile in a lambda that
    // returns a value.
    users->dialogs.addUser = [](const auto& isUnique) -> std::optional<UserService::NewUser> {
        EXPECT_FALSE(isUnique("alice", "username", false)) << "the dialog's check asks the loaded users";
        EXPECT_TRUE(isUnique("carol", "username", false));
        UserService::NewUser user;
        user.userName = "carol";
        user.password = "Gen!3rated-pw1";
        return user;
    };
    // Starts from another user, so that the later move to "carol" is a real change of selection.
    select("Alice");
    add->click();
    ASSERT_TRUE(waitForRequests("POST", kUsers, 1));
    const nlohmann::json body = nlohmann::json::parse(requestsOf("POST", kUsers).at(0).body);
    std::vector<std::string> keys;
    for (const auto& member : body.items()) {
        keys.push_back(member.key());
    }
    // Sorting makes the comparison independent of the order in which the members were written.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"email", "isAdmin", "name", "password", "username"}));
    // The fallback is the opposite of the expected value, so a missing member fails the check as
    // well.
    EXPECT_EQ(body.value("isAdmin", true), false);
    EXPECT_EQ(body.value("username", ""), "carol");
    ASSERT_TRUE(waitFor([&] { return currentUser() == "carol"; })) << "its own create notification selects it";
    EXPECT_EQ(state()["passwords"].value("n1", ""), "Gen!3rated-pw1");

    // Another client's new user arrives without taking the selection.
    ASSERT_EQ(otherClient("POST", kUsers, {{"username", "dave"}}), 201);
    // Four seeded users, "carol" and now "dave" make six.
    ASSERT_TRUE(waitFor([&] { return users->model().rowCount() == 6; }));
    EXPECT_EQ(currentUser(), "carol");

    // The menu's entry adds too.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), "Vexor ...");
}

TEST_F(UserService_peer, EditsTakeSuccessiveIdsAndOnlyASuccessMarksItsField)
{
    select("Alice");
    // The id the next edit should get. If the last id were 7, the name edit would take 8 and the
    // email edit 9, so lastRequestId() would have to be first + 1 = 9.
    const uint64_t first = users->lastRequestId() + 1;
    // The 409 is armed for a single PATCH. The name edit, sent first, uses it up, and the email
    // edit goes through.
    ASSERT_TRUE(standin->fail("PATCH", std::string(kUsers) + "/u-alice", 409,
                              R"({"type":"user","status":409,"statusMsg":"Conflict","message":"in use"})", 1));
    editLine(nameField, QStringLiteral("Alice Liddell"));  // refused once
    editLine(emailField, QStringLiteral("alice@example.org"));
    ASSERT_TRUE(waitForRequests("PATCH", kUsers, 2));
    EXPECT_EQ(users->lastRequestId(), first + 1);
    ASSERT_TRUE(waitFor([&] { return emailRow->status->property("type").toString() == "okay"; }));
    // A mark that wrongly appeared would come with a delay, so the test gives it time before it
    // checks that none is there.
    QTest::qWait(200);
    EXPECT_NE(nameRow->status->property("type").toString(), "okay") << "the refused edit shows no mark";
    // The refused edit's entry stays under its id, while the successful one has been taken out.
    EXPECT_EQ(users->pendingWidgets().count(first), 1U);
    EXPECT_EQ(users->pendingWidgets().count(first + 1), 0U);
    const auto patches = requestsOf("PATCH", kUsers);
    EXPECT_EQ(nlohmann::json::parse(patches.at(0).body), nlohmann::json({{"name", "Alice Liddell"}}));
    EXPECT_EQ(nlohmann::json::parse(patches.at(1).body), nlohmann::json({{"email", "alice@example.org"}}));

    // click() toggles the box and emits clicked as a user's press does; setChecked() would not
    // emit clicked.
    static_cast<QCheckBox*>(adminRow->edit)->click();
    ASSERT_TRUE(waitForRequests("PATCH", kUsers, 3));
    EXPECT_EQ(nlohmann::json::parse(requestsOf("PATCH", kUsers).at(2).body), nlohmann::json({{"isAdmin", true}}))
        << "a JSON boolean";
}

TEST_F(UserService_peer, OwnAccountIsRefusedAndAdministratorNeverDeleted)
{
    // "op" is the account this client is signed in with. The refusal must come before any
    // question, hence the empty list of questions below.
    select("op");
    remove->click();
    ASSERT_EQ(refusals.size(), 1U);
    EXPECT_EQ(refusals[0], "You can't delete your own account!\nAsk another administrator to delete your account.");
    EXPECT_TRUE(questions.empty());

    select("Administrator");
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(adminField.widget()->isEnabled());
    EXPECT_FALSE(userNameField.widget()->isEnabled());
    EXPECT_TRUE(resetButton->isEnabled()) << "its password can still be reset";

    // Two rows, the current one Alice: Administrator is skipped, Alice deleted.
    list->selectionModel()->select(rowOf("Administrator"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Select without Clear adds Alice's row to the selection and makes it current, so two rows are
    // selected when the deletion runs.
    list->selectionModel()->setCurrentIndex(rowOf("Alice"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    users->deleteSelected();
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(questions[0], "You've selected multiple users.\nAre you sure you want to delete them all?");
    ASSERT_TRUE(waitFor([&] { return users->model().rowCount() == 3; }));
    const auto deletes = requestsOf("DELETE", kUsers);
    ASSERT_EQ(deletes.size(), 1U);
    EXPECT_EQ(deletes[0].path, std::string(kUsers) + "/u-alice");

    // A selection that holds the own account is refused whole.
    list->selectionModel()->select(rowOf("Bob"), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->selectionModel()->setCurrentIndex(rowOf("op"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    users->deleteSelected();
    EXPECT_EQ(refusals.size(), 2U);

    answerYes = false;
    select("Bob");
    users->deleteSelected();
    EXPECT_EQ(questions.back(), "Are you sure you want to delete this user?");
    // Allows a wrongly sent DELETE time to arrive. The count must remain 1, which is Alice's from
    // above.
    QTest::qWait(200);
    EXPECT_EQ(requestsOf("DELETE", kUsers).size(), 1U) << "No sends nothing";
}

TEST_F(UserService_peer, ResetShowsTheSiteDecipheredPasswordAndPatchesIt)
{
    nlohmann::json seed = umcoll::umSeed();
    // Encrypted as the server would do it. Without a site key the result becomes an empty string,
    // and the next line stops the test with a clear message.
    const std::string sealed = crypto::encrypt("Gen3rated!Pw-22", crypto::KeySet::site).value_or("");
    ASSERT_FALSE(sealed.empty()) << "no site key";
    // The cipher text is raw bytes, so it is base64-encoded to fit into JSON.
    seed["resets"]["u-alice"] = vms_common::core::base64Encode(sealed);
    ASSERT_TRUE(standin->seed(seed.dump()));
    select("Alice");
    std::string shown;
    bool okEnabled = false;
    // The handler has to be set up before the click. The click opens a modal dialog and does not
    // return until the dialog closes, which also means the captured locals are filled when the
    // checks below read them.
    umtest::whenModalNamed(QStringLiteral("ResetPasswordDlg"), [&](QWidget& widget) {
        auto& dialog = static_cast<ResetPasswordDlg&>(widget);
        // The generated password comes from the server while the dialog is open.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.fetching(); }, 30000));
        // Text and button state are read before OK is clicked, because that click ends the dialog.
        shown = dialog.form().laPassword->text().toStdString();
        okEnabled = dialog.okButton()->isEnabled();
        dialog.okButton()->click();
    });
    resetButton->click();
    EXPECT_EQ(shown, "Gen3rated!Pw-22");
    EXPECT_TRUE(okEnabled);
    const auto gets = requestsOf("GET", std::string(kUsers) + "/u-alice/password/reset");
    ASSERT_EQ(gets.size(), 1U);
    ASSERT_TRUE(waitForRequests("PATCH", std::string(kUsers) + "/u-alice/password/reset", 1));
    EXPECT_EQ(nlohmann::json::parse(requestsOf("PATCH", kUsers).at(0).body),
              nlohmann::json({{"password", "Gen3rated!Pw-22"}}));
    // The state is polled because the request's arrival, awaited above, does not yet mean that its
    // effect can be seen.
    EXPECT_TRUE(waitFor([&] { return state()["passwords"].value("u-alice", "") == "Gen3rated!Pw-22"; }));
    EXPECT_TRUE(waitFor([&] { return resetField.statusLabel()->property("type").toString() == "okay"; }));
}

// The server takes 2.5 s to generate the password: the dialog waits for it without holding the UI thread (a
// 50 ms timer's gaps take no more than 100 ms of its CPU and sleep for much less than the request's time on
// the UI thread), its buttons disabled meanwhile; the same request made on the UI thread is measured beside it.
TEST_F(UserService_peer, AResetAgainstASlowServerKeepsTheUiThreadFree)
{
    const std::string sealed = crypto::encrypt("Sl0w!Generated-1", crypto::KeySet::site).value_or("");
    ASSERT_FALSE(sealed.empty()) << "no site key";
    const std::string resetPath = std::string(kUsers) + "/u-alice/password/reset";
    // Scripts the reset path to answer with the sealed password after a delay of 2500 ms.
    ASSERT_TRUE(standin->script(
        resetPath, 200, nlohmann::json{{"password", vms_common::core::base64Encode(sealed)}}.dump(), "{}", 2500));
    select("Alice");
    vexor::test::UiTimerGaps onTheUiThread;
    vexor::test::UiTimerGaps withTheDialog;
    bool buttonsWaited = false;
    std::string shown;
    umtest::whenModalNamed(QStringLiteral("ResetPasswordDlg"), [&](QWidget& widget) {
        auto& dialog = static_cast<ResetPasswordDlg&>(widget);
        // Sampled as soon as the dialog is up, before anything waits, since both buttons may
        // change once the password has arrived.
        buttonsWaited = dialog.fetching() && !dialog.okButton()->isEnabled() && !dialog.form().pbGenerate->isEnabled();
        // The action is empty because the dialog has already started its request; the measurement
        // simply runs until fetching ends.
        withTheDialog = vexor::test::measureUiTimerGaps([] {}, [&dialog] { return !dialog.fetching(); });
        shown = dialog.form().laPassword->text().toStdString();
        // Rejecting leaves Alice's password as it was; this test is about the wait alone.
        dialog.reject();
    });
    resetButton->click();
    // The request as the dialog made it before: on the UI thread.
    onTheUiThread = vexor::test::measureUiTimerGaps([&] { client->get(resetPath, nullptr, 0); }, [] { return true; });
    // The dialog's gaps: the UI thread's own CPU time within one, and its sleep there, which a wait for the
    // server would make as long as the request's on the UI thread.
    std::printf("longest gap of the UI thread's 50 ms timer: %lld ms asleep with the reset's request on the UI thread, "
                "%lld ms by the clock (%lld ms of its CPU, %lld ms asleep) with the dialog's request\n",
                static_cast<long long>(onTheUiThread.longestAsleepMs), static_cast<long long>(withTheDialog.longestMs),
                static_cast<long long>(withTheDialog.longestCpuMs),
                static_cast<long long>(withTheDialog.longestAsleepMs));
    EXPECT_TRUE(buttonsWaited);
    EXPECT_EQ(shown, "Sl0w!Generated-1");
    // 2000 leaves 500 ms of slack below the scripted 2500. The check proves that the comparison
    // value really contains the server's delay.
    EXPECT_GE(onTheUiThread.longestAsleepMs, 2000) << "the server was slow";
    EXPECT_TRUE(withTheDialog.finished);
    // CPU time is limited rather than clock time, so a busy machine that merely delays the timer
    // does not fail the test.
    EXPECT_LE(withTheDialog.longestCpuMs, 100) << "the UI thread's own work held it";
    // The limit follows from the measured request: if that slept 2500 ms, the dialog's longest
    // sleep must stay below 1250 ms.
    EXPECT_LT(withTheDialog.longestAsleepMs, onTheUiThread.longestAsleepMs / 2) << "the UI thread waited";
}

TEST_F(UserService_peer, ResetWithoutAGeneratedPasswordLogsOneErrorAndKeepsOkDisabled)
{
    auto log = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(log);
    select("Alice");
    // Both locals start with values the checks below reject, so the test also fails if the dialog
    // never opened.
    bool okEnabled = true;
    QString shown = QStringLiteral("unset");
    umtest::whenModalNamed(QStringLiteral("ResetPasswordDlg"), [&](QWidget& widget) {
        auto& dialog = static_cast<ResetPasswordDlg&>(widget);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.fetching(); }, 30000));
        shown = dialog.form().laPassword->text();
        okEnabled = dialog.okButton()->isEnabled();
        dialog.reject();
    });
    resetButton->click();
    // The error reaches the service through its post.
    const auto errors = [&] {
        const auto lines = log->lines();
        return std::count_if(lines.begin(), lines.end(), [](const auto& line) { return line.kind == "error"; });
    };
    ASSERT_TRUE(waitFor([&] { return errors() >= 1; }));
    // A later refused edit logs its own error: any second entry of the 404 would have come before it.
    ASSERT_TRUE(standin->fail("PATCH", std::string(kUsers) + "/u-alice", 409,
                              R"({"type":"user","status":409,"statusMsg":"Conflict","message":"in use"})", 1));
    editLine(nameField, QStringLiteral("Alice M"));
    ASSERT_TRUE(waitFor([&] { return log->contains("in use"); }));
    // The logger is shared by the whole process, so the sink is taken off before its final
    // contents are judged.
    vms_common::logger::Logger::instance().removeSink(log);
    EXPECT_EQ(errors(), 2) << "one entry for the 404, one for the refused edit";
    EXPECT_TRUE(log->contains("status: standin 404"));
    EXPECT_EQ(shown.toStdString(), "No password came from the user server. Try again.");
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(requestsOf("PATCH", std::string(kUsers) + "/u-alice/password").empty())
        << "an empty password is never set";
}

TEST(UserService_parser, ResetAnswerBecomesAPasswordOnlyWhenItDecrypts)
{
    vexor::test::TempDir folder;
    // Declared after the folder it uses, so it is destroyed before the folder is.
    vexor::test::ScopedTestKeyFile keys(folder);
    const std::string sealed = *crypto::encrypt("S3cret-gen!pw", crypto::KeySet::site);
    // The same password under the other key set. It shows that a well-formed cipher text is still
    // turned down when the site set cannot open it.
    const std::string local = *crypto::encrypt("S3cret-gen!pw", crypto::KeySet::local);
    const auto reply = [](const std::string& text) {
        return nlohmann::json{{"password", vms_common::core::base64Encode(text)}}.dump();
    };
    const struct {
        const char* name;
        std::string reply;
        std::string password;
    } cases[] = {
        {"site cipher text", reply(sealed), "S3cret-gen!pw"},
        {"the local set's cipher text", reply(local), ""},
        {"cut cipher text", reply(sealed.substr(0, sealed.size() / 2)), ""},
        {"no JSON", "<html>", ""},
        {"empty", "", ""},
        {"a number", R"({"password":7})", ""},
        {"no member", R"({"other":"x"})", ""},
        {"an array", R"(["password"])", ""},
    };
    for (const auto& c : cases) {
        // The case's name is added to the message, since all cases share this one line.
        EXPECT_EQ(UserService::resetPasswordOf(c.reply), c.password) << c.name;
    }
}

// The service's own question before a user is deleted: Return, pressed by habit, answers No.
TEST_F(UserService_peer, ReturnOnTheOwnDeleteQuestionKeepsTheUser)
{
    // A second service is needed because the fixture replaced the first one's confirm with a
    // recorder. This one keeps the question it was constructed with.
    const UserService own(*client, history, &receiver);
    ASSERT_TRUE(own.dialogs.confirm);
    // Created before the question is asked, because confirm blocks until its box is answered.
    BoxReturnPress press;
    EXPECT_FALSE(own.dialogs.confirm(QStringLiteral("Are you sure you want to delete this user?")));
    ASSERT_TRUE(press.shown());
    EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
}

}  // namespace
