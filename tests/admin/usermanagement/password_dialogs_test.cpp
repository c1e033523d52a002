// The add-user, reset-password and change-password dialogs offscreen: what each accepts and refuses, when OK
// is on, the generated passwords and the clipboard; the widget contract of the four password forms; and the
// change-password dialog's rule error in the client's style, checked at its pixels.
#include "client/admin/usermanagement/password_history_dialog.h"
#include "client/admin/usermanagement/reset_password_dialog.h"
#include "client/admin/usermanagement/user_add_dialog.h"
#include "client/admin/usermanagement/user_password_dialog.h"
#include "client/widgets/controls/busy_mark.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/usermanagement/um_collections_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include "ui_password_history_dialog.h"
#include "ui_reset_password_dialog.h"
#include "ui_user_add_dialog.h"
#include "ui_user_password_dialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace std::chrono_literals;

// Runs posted functions (the dialogs post their visible effects to themselves).
void pwdSettle()
{
    // Several rounds, so that an effect posted by another posted function runs too. Nothing is
    // waited for: a timer that is due later needs qWaitFor instead.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// The whole text arrives as one change, not key by key. Setting the text that the field already
// holds emits no change at all, so the dialog would not check it again.
void pwdType(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    pwdSettle();
}

// Reads the property that carries a label's state, such as "okay" or "error". A label without it
// gives an empty string.
QString pwdLabelType(const QLabel* label)
{
    return label->property("type").toString();
}

// ---- Add user

class UserAddDialog : public umtest::AppFirst, public ::testing::Test {
protected:
    // Stands in for the question whether a name is still free: true means free. Each question is
    // also noted with its field and the wanted comparison, such as "username/any".
    UserAddDlg dialog{[this](const std::string& value, const std::string& field, bool caseSensitive) {
        asked.push_back(field + (caseSensitive ? "/exact" : "/any"));
        // The loaded users, compared as the model does without case.
        for (const std::string existing : {"Alice", "Administrator"}) {
            // "ALICE" equals "Alice" here, so it is refused, while "carol" matches neither name
            // and is free.
            if (QString::fromStdString(existing).compare(QString::fromStdString(value), Qt::CaseInsensitive) == 0) {
                return false;
            }
        }
        return true;
    }};
    std::vector<std::string> asked;
};

// Runs every name through one dialog, so each case also proves that the message and the mark of
// the case before it are taken back.
TEST_F(UserAddDialog, NameIsCheckedAsTypedAndOkFollowsIt)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "off at the show";
    // A dialog of the window manager's, with its title bar.
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
    // The dialog's focusWidget names the child that has or would get the focus, so the check does
    // not depend on the window being active.
    EXPECT_EQ(dialog.focusWidget(), dialog.form().username);
    // One character more than the 256 that are allowed.
    const std::string longName(257, 'u');
    // The order matters: "dave" follows a refused name and must clear its message, and the empty
    // name follows a filled field, since an empty text in an empty field would be no change.
    const struct {
        const char* name;
        bool accepted;
        const char* message;
    } cases[] = {
        {"carol", true, ""},
        {"ALICE", false, "Username \"ALICE\" already exists: choose another"},
        {"ca:rol", false, "Username can't have one of the following characters <>:\"\\/\u00ab\u00bb?*|"},
        {"ca\u00abrol", false, "Username can't have one of the following characters <>:\"\\/\u00ab\u00bb?*|"},
        {"dave", true, ""},
        {"", false, "Username can't be empty: type a name"},
        {longName.c_str(), false, "Username is too long: at most 256 characters"},
    };
    for (const auto& c : cases) {
        pwdType(dialog.form().username, QString::fromUtf8(c.name));
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.accepted) << std::string(c.name).substr(0, 20);
        EXPECT_EQ(dialog.form().usernameErr->text().toStdString(), c.message) << std::string(c.name).substr(0, 20);
        // The okay mark shows exactly when the name is accepted, so it always agrees with the OK
        // button.
        EXPECT_EQ(pwdLabelType(dialog.form().usernameOkay) == "okay", c.accepted) << std::string(c.name).substr(0, 20);
    }
    // all_of is true for an empty list, so the next check means something only if at least one
    // question was asked.
    EXPECT_FALSE(asked.empty());
    EXPECT_TRUE(std::all_of(asked.begin(), asked.end(), [](const std::string& a) { return a == "username/any"; }));

    // Shown again with an acceptable name: OK starts off once more.
    pwdType(dialog.form().username, QStringLiteral("erin"));
    ASSERT_TRUE(dialog.okButton()->isEnabled());
    dialog.hide();
    dialog.show();
    // Showing the dialog again switches OK off although the kept name, erin, is acceptable; the
    // next line shows that the text itself stays.
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.userName(), "erin");
}

TEST_F(UserAddDialog, EachGenerateShowsANewPasswordAndCopyTakesTheShownOne)
{
    // insert reports false in second for a password that is already in the set, which is how a
    // repeated one is noticed.
    std::set<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        // The first round checks the password the dialog was made with. Each later round checks
        // the one from the click on generate at the end of the round before.
        const std::string password = dialog.password();
        EXPECT_EQ(password.size(), 14U);
        EXPECT_TRUE(std::any_of(password.begin(), password.end(), [](char c) { return c >= '0' && c <= '9'; }));
        EXPECT_TRUE(std::any_of(password.begin(), password.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
        EXPECT_TRUE(seen.insert(password).second) << "each press gives another password";
        // Copying comes before the next generate, so the clipboard is compared with the password
        // that is shown at that moment.
        dialog.form().pbCopy->click();
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), password);
        dialog.form().pbGenerate->click();
    }
}

// ---- Reset password

TEST(ResetPasswordDialog, ShowsWhatTheSourceGivesAndNeverOffersAnEmptyPassword)
{
    // Qt needs its application object before the first widget is made, so this call precedes the
    // dialog.
    adminTestApp();
    // A good answer, a failed one and a good one again. at() throws on a fourth request, so an
    // unexpected one cannot go unnoticed.
    std::vector<std::string> answers = {"Fir5t!password", "", "Th1rd!password"};
    size_t calls = 0;
    // This source calls done before it returns, so the first answer arrives while the dialog's
    // constructor is still running, and the dialog has to be ready for it there.
    ResetPasswordDlg dialog([&](const std::function<void(const std::string&)>& done) { done(answers.at(calls++)); },
                            nullptr);
    EXPECT_EQ(calls, 1U) << "asked once when made";
    EXPECT_EQ(dialog.form().laPassword->text(), "Fir5t!password");
    EXPECT_EQ(dialog.password(), "Fir5t!password");
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.form().pbCopyPassword->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "Fir5t!password");
    dialog.form().pbGenerate->click();
    EXPECT_EQ(calls, 2U);
    EXPECT_EQ(dialog.password(), "");
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "a failed generation is no password";
    // A good answer after the failed one brings OK back, so a failure does not lock the dialog.
    dialog.form().pbGenerate->click();
    EXPECT_EQ(dialog.form().laPassword->text().toStdString(), dialog.password());
    EXPECT_TRUE(dialog.okButton()->isEnabled());

    // Without a source nothing can be asked: the dialog still opens, with no password and with OK
    // off.
    ResetPasswordDlg without(nullptr, nullptr);
    EXPECT_TRUE(without.form().laPassword->text().isEmpty());
    EXPECT_EQ(without.password(), "");
    EXPECT_FALSE(without.okButton()->isEnabled());
}

// The source answers later, as the server's request does: meanwhile the dialog waits without holding the UI
// thread, with OK and the generate button disabled and its busy mark turning.
TEST(ResetPasswordDialog, WaitsForALateAnswerWithItsButtonsDisabled)
{
    adminTestApp();
    // The callbacks are kept instead of called, so the test decides when the answer comes, and the
    // length of the list counts the requests.
    std::vector<std::function<void(const std::string&)>> waiting;
    ResetPasswordDlg dialog([&](std::function<void(const std::string&)> done) { waiting.push_back(std::move(done)); },
                            nullptr);
    // The busy mark's isVisible is true only while the dialog itself is on screen, so the dialog
    // is shown before the checks.
    dialog.show();
    ASSERT_EQ(waiting.size(), 1U);
    EXPECT_TRUE(dialog.fetching());
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(dialog.form().pbGenerate->isEnabled());
    EXPECT_TRUE(dialog.findChild<BusyMark*>()->isVisible());
    // click() on a disabled button does nothing, so the list still holds one request.
    dialog.form().pbGenerate->click();
    EXPECT_EQ(waiting.size(), 1U) << "no second request while one runs";
    // Calling the kept function is the answer. The dialog has to take it within the call, since no
    // events run before the checks below.
    waiting[0]("L8te!password");
    EXPECT_FALSE(dialog.fetching());
    EXPECT_EQ(dialog.password(), "L8te!password");
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.form().pbGenerate->isEnabled());
    EXPECT_FALSE(dialog.findChild<BusyMark*>()->isVisible());
    dialog.hide();
}

// The dialog goes before its answer comes: the answer finds nothing to change.
TEST(ResetPasswordDialog, AnAnswerAfterTheDialogWentIsDropped)
{
    adminTestApp();
    // Declared outside the inner block so that the callback outlives the dialog.
    std::function<void(const std::string&)> late;
    {
        // The dialog asks when it is made and is destroyed at the end of the block, with its
        // request still open.
        ResetPasswordDlg dialog([&](std::function<void(const std::string&)> done) { late = std::move(done); }, nullptr);
    }
    ASSERT_TRUE(late);
    // There is nothing left to compare: the test passes when this call returns without reaching
    // into the destroyed dialog.
    late("Gone!password-1");
}

// ---- Change password

class UserPasswordDialog : public umtest::AppFirst, public ::testing::Test {
protected:
    // The key file is set up first, because the credential is encrypted right after it. The dialog
    // checks the typed current password against this record, so "Curr3nt!Passw0rd" is the right
    // one in these tests.
    UserPasswordDialog()
    {
        keys = std::make_unique<vexor::test::ScopedTestKeyFile>(folder);
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.userName = "operator";
            record.credential = crypto::encrypt("Curr3nt!Passw0rd").value_or("");
        });
    }
    // The login record is one object for the whole program, so it is reset here and the next test
    // does not find this operator in it.
    ~UserPasswordDialog() override { CurrentLogin::instance().reset(); }
    // Gives a dialog that is already on screen, with one earlier password in its history. The
    // options are bits: 14 is 8 + 4 + 2, 15 adds 1, and 20 is 16 + 4. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    std::unique_ptr<UserPasswordDlg> make(int options)
    {
        auto dialog = std::make_unique<UserPasswordDlg>(
            "operator", std::vector<std::string>{crypto::hashPassword("Us3d!Before-99")}, options);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    // Declared before the keys, so the folder exists before the key file is made in it and goes
    // only after it.
    vexor::test::TempDir folder;
    std::unique_ptr<vexor::test::ScopedTestKeyFile> keys;
};

// Compares two dialogs whose options differ in a single bit, so that any difference in height
// comes from the frame which that bit shows.
TEST_F(UserPasswordDialog, FirstLoginFormHidesTheCurrentPasswordAndIsShorter)
{
    const auto first = make(20);
    // 20 | 2 is 22: the frame for the current password shows with the bit 2 and is hidden without
    // it.
    const auto full = make(20 | 2);
    auto& form = first->form();
    EXPECT_TRUE(form.frameFirstLogin->isVisible());
    EXPECT_FALSE(form.frameCurrentPassword->isVisible());
    EXPECT_FALSE(form.laError->isVisible());
    EXPECT_GE(full->height() - first->height(), full->form().frameCurrentPassword->height())
        << "shorter by the hidden frame";
    // With a height of zero the comparison above would hold even if the hidden frame still took up
    // room.
    EXPECT_GT(full->form().frameCurrentPassword->height(), 0);
    EXPECT_EQ(first->width(), full->width());
    EXPECT_EQ(first->focusWidget(), form.password);
    EXPECT_FALSE(first->okButton()->isEnabled());
    pwdType(form.password, QStringLiteral("Br4nd!New-Pass"));
    EXPECT_FALSE(first->okButton()->isEnabled()) << "not yet confirmed";
    pwdType(form.passwordConfirm, QStringLiteral("Br4nd!New-Pass"));
    EXPECT_TRUE(first->okButton()->isEnabled());
    EXPECT_EQ(first->newPassword(), "Br4nd!New-Pass");

    // A change of the new password needs the confirmation again.
    pwdType(form.password, QStringLiteral("Br4nd!New-Pass2"));
    // The confirmation is emptied and not merely marked wrong, so the new text has to be typed a
    // second time.
    EXPECT_TRUE(form.passwordConfirm->text().isEmpty());
    EXPECT_FALSE(first->okButton()->isEnabled());

    // The current password as the new one is refused (must differ).
    pwdType(form.password, QStringLiteral("Curr3nt!Passw0rd"));
    EXPECT_EQ(form.passwordErr->text(), "Input should be unique");
}

TEST_F(UserPasswordDialog, OwnChangeChecksTheCurrentPasswordAndShowsItsErrorFiveSeconds)
{
    // 14 contains the bit 2, so the current password is asked for, but not 16, so the first-login
    // notice stays hidden.
    const auto dialog = make(14);
    auto& form = dialog->form();
    EXPECT_TRUE(form.frameCurrentPassword->isVisible());
    EXPECT_FALSE(form.frameFirstLogin->isVisible());
    ASSERT_TRUE(form.laError->isVisible());
    EXPECT_EQ(pwdLabelType(form.laError), "error");
    EXPECT_EQ(dialog->focusWidget(), form.currentPassword);

    pwdType(form.currentPassword, QStringLiteral("Wr0ng!Password"));
    EXPECT_EQ(form.currentPasswordErr->text(), "Incorrect current password");
    // The interval is read before the timer is restarted, because start(1) replaces the 5000 with
    // 1.
    QTimer* timer = dialog->currentField().errorTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_TRUE(timer->isActive());
    timer->start(1);  // the five seconds, run at once
    // The 10000 milliseconds are only an upper limit; the wait ends as soon as the message is
    // gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.currentPasswordErr->text().isEmpty(); }, 10000));
    // The timer takes away the message only. The wrong password stays wrong, and the field must
    // not turn to okay.
    EXPECT_NE(pwdLabelType(form.currentPasswordOkay), "okay") << "still rejected";

    pwdType(form.currentPassword, QStringLiteral("Curr3nt!Passw0rd"));
    EXPECT_EQ(pwdLabelType(form.currentPasswordOkay), "okay");
    pwdType(form.password, QStringLiteral("N3w!Passw0rd-x"));
    // The two entries differ in their last letter only, x against y, which is enough to keep OK
    // off.
    pwdType(form.passwordConfirm, QStringLiteral("N3w!Passw0rd-y"));
    // The text has a typographic apostrophe outside ASCII, so the expected string is read as
    // UTF-8.
    EXPECT_EQ(form.passwordConfirmErr->text(), QString::fromUtf8("Passwords don\u2019t match"));
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    pwdType(form.passwordConfirm, QStringLiteral("N3w!Passw0rd-x"));
    EXPECT_TRUE(dialog->okButton()->isEnabled());
    // The other two fields are still good and match, so only the emptied current password can
    // switch OK off here.
    pwdType(form.currentPassword, QString());
    EXPECT_EQ(form.currentPasswordErr->text(), "Input can't be empty");
    EXPECT_FALSE(dialog->okButton()->isEnabled());
}

// Each case gets a fresh dialog, so no message or confirmation of an earlier case can influence
// it.
TEST_F(UserPasswordDialog, NewPasswordRulesLikenessAndHistory)
{
    const struct {
        const char* name;
        // 14 and 15 differ in the bit 1, which turns on the comparison with earlier passwords:
        // "Us3d!Before-99" is refused with 15 and accepted with 14.
        int options;
        const char* password;
        // The whole text of the error label, with one line for each broken rule. "Abcdefghijk" has
        // 11 characters, no digit and no symbol, so it gets three lines. An empty text stands for
        // an accepted password, and the OK check below relies on that.
        const char* message;
    } cases[] = {
        {"eleven characters: three rules", 14, "Abcdefghijk",
         "Password must be at least 12 characters\nPassword must contain at least one number\n"
         "Password must contain at least one symbol"},
        {"shares \"era\" with the name", 14, "Xy9!operaXYZ12", "Password has too many similarities with username"},
        {"earlier password, history on", 15, "Us3d!Before-99",
         "Password has been used previously, please choose another"},
        {"earlier password, history off", 14, "Us3d!Before-99", ""},
        {"a good one", 15, "Fr3sh!Unused-42", ""},
    };
    for (const auto& c : cases) {
        const auto dialog = make(c.options);
        pwdType(dialog->form().password, QString::fromUtf8(c.password));
        EXPECT_EQ(dialog->form().passwordErr->text().toStdString(), c.message) << c.name;
        // The current password is right and the confirmation matches, so the new password alone
        // decides about OK. The confirmation has to come last, since a change of the new password
        // empties it.
        pwdType(dialog->form().currentPassword, QStringLiteral("Curr3nt!Passw0rd"));
        pwdType(dialog->form().passwordConfirm, QString::fromUtf8(c.password));
        EXPECT_EQ(dialog->okButton()->isEnabled(), std::string(c.message).empty())
            << c.name << ": a broken rule keeps OK off even when the confirmation matches";
    }
}

// The rule error in the client's style: the error label's colours in the picture, at the device-pixel
// ratio of the run (the scale-2 runs repeat it).
TEST_F(UserPasswordDialog, RuleErrorScreenInTheClientStyle)
{
    const auto dialog = make(14);
    dialog->setStyleSheet(adminStyleSheet());
    // Without a style sheet the colour checks below would say nothing about the client's style.
    ASSERT_FALSE(dialog->styleSheet().isEmpty());
    // Five lower-case letters break several rules at once, so the label has to hold several lines.
    pwdType(dialog->form().password, QStringLiteral("short"));
    pwdSettle();
    ASSERT_EQ(pwdLabelType(dialog->form().passwordErr), "error");
    const QImage shot = adminScreenshot(*dialog, QStringLiteral("user_password_rule_error"));
    const QLabel& error = *dialog->form().passwordErr;
    EXPECT_GE(error.height(), error.sizeHint().height()) << "every missed rule on a whole line of its own";
    // Three units on each side are left out, so the edge of the label does not count as background
    // or text.
    const QRect inside = error.rect().adjusted(3, 3, -3, -3);
    const int background = adminCountPixels(shot, *dialog, error, inside, QColor(0xf1, 0xdf, 0xdf), 6);
    const int text = adminCountPixels(shot, *dialog, error, inside, QColor(0xa3, 0x41, 0x3e), 30);
    // A third of the area is enough, because the letters and their smoothed edges cover part of
    // the background.
    EXPECT_GT(background, inside.width() * inside.height() / 3) << "the error label's own background";
    EXPECT_GT(text, 10) << "its text in the error colour";
    // The confirmation has not been touched and serves as the counter-check: the error background
    // must come from a label's state and not from every label of this kind.
    const QLabel& okay = *dialog->form().passwordConfirmErr;
    EXPECT_EQ(adminCountPixels(shot, *dialog, okay, okay.rect(), QColor(0xf1, 0xdf, 0xdf), 6), 0)
        << "a field without error has no error background";
}

// A first login's change that the server refuses: while the answer comes the dialog shows its busy mark and
// keeps OK and Cancel disabled; then the refusal stands in the dialog in the error style, whole, with the
// server's reason, and the fields can be changed again.
TEST_F(UserPasswordDialog, ServerRefusalScreenInTheClientStyle)
{
    const auto dialog = make(UserPasswordDlg::kFirstLogin | UserPasswordDlg::kMustDiffer);
    dialog->setStyleSheet(adminStyleSheet());
    // Holds the dialog's callback, so the test plays the server and chooses the moment of the
    // answer.
    UserPasswordDlg::Answer pending;
    dialog->setSubmit([&pending](const std::string&, UserPasswordDlg::Answer answer) { pending = std::move(answer); });
    pwdType(dialog->form().password, QStringLiteral("Br4nd!New-Pass"));
    pwdType(dialog->form().passwordConfirm, QStringLiteral("Br4nd!New-Pass"));
    pwdSettle();
    ASSERT_TRUE(dialog->okButton()->isEnabled());
    dialog->okButton()->click();
    // The click has to hand the password over at once. An empty callback stops the test here, as
    // calling it further down would throw.
    ASSERT_TRUE(pending);
    // The picture is taken before the answer is given, since the busy mark is gone after it.
    const QImage waiting = adminScreenshot(*dialog, QStringLiteral("user_password_waiting"));
    const QWidget& busy = *dialog->findChild<BusyMark*>();
    ASSERT_TRUE(busy.isVisible());
    EXPECT_GT(adminCountPixels(waiting, *dialog, busy, busy.rect(), QColor(0xc2, 0xcd, 0x23), 40), 5)
        << "the busy mark turns in the accent colour";
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());

    // false stands for a refusal, and the text is the reason that the dialog has to show
    // unchanged.
    pending(false, QStringLiteral("The user server refused it: this password was used before"));
    pwdSettle();
    const QImage shot = adminScreenshot(*dialog, QStringLiteral("user_password_refused"));
    const QLabel& refusal = *dialog->refusalLabel();
    ASSERT_TRUE(refusal.isVisible());
    EXPECT_EQ(refusal.text(), "The user server refused it: this password was used before");
    // heightForWidth gives the height that the wrapped text needs at the label's present width; a
    // smaller label would cut off its last line.
    EXPECT_GE(refusal.height(), refusal.heightForWidth(refusal.width())) << "the whole text, on lines of its own";
    const QRect inside = refusal.rect().adjusted(3, 3, -3, -3);
    EXPECT_GT(adminCountPixels(shot, *dialog, refusal, inside, QColor(0xf1, 0xdf, 0xdf), 6),
              inside.width() * inside.height() / 3)
        << "the error label's own background";
    EXPECT_GT(adminCountPixels(shot, *dialog, refusal, inside, QColor(0xa3, 0x41, 0x3e), 30), 10);
    EXPECT_FALSE(busy.isVisible());
    EXPECT_TRUE(dialog->okButton()->isEnabled()) << "the user may send it again, or another";
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    EXPECT_TRUE(dialog->form().password->isEnabled());
}

// ---- The forms' contract: the objects the dialogs reach, their kinds and texts.

struct PwdFormEntry {
    const char* object;
    const char* kind;
    const char* text;  // nullptr: not checked
};

// The next widget the Tab key reaches after this one.
QWidget* pwdNextTabStop(QWidget* widget)
{
    // The focus chain is a ring. The walk therefore ends at the widget it started from when no
    // other one takes Tab, and that widget is then the result.
    QWidget* next = widget->nextInFocusChain();
    // Labels and frames without a Tab policy are passed over. Visibility is not looked at, so this
    // also works on a dialog that was never shown.
    while (next != widget && (next->focusPolicy() & Qt::TabFocus) == 0) {
        next = next->nextInFocusChain();
    }
    return next;
}

// Checks the listed objects first and then what the four dialogs have in common: the title bar,
// the window frame and the border property. A missing object ends this function only; the calling
// test goes on with its next form.
template <typename Dialog>
void pwdCheckForm(Dialog& dialog, const char* title, const std::vector<PwdFormEntry>& entries)
{
    EXPECT_EQ(dialog.windowTitle().toStdString(), title);
    for (const PwdFormEntry& entry : entries) {
        // Looks for any QObject of that name, so an object of the wrong class is reported by its
        // kind below and not as missing.
        const QObject* object = dialog.template findChild<QObject*>(QString::fromLatin1(entry.object));
        ASSERT_NE(object, nullptr) << entry.object;
        EXPECT_TRUE(object->inherits(entry.kind)) << entry.object << " is " << object->metaObject()->className();
        if (entry.text == nullptr) {
            continue;
        }
        // Stays empty for an object that is neither a label nor a button, so a text is worth
        // listing only for those two kinds. A check box counts as a button.
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(object)) {
            text = label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(object)) {
            text = button->text();
        }
        EXPECT_EQ(text.toStdString(), entry.text) << entry.object;
    }
    const auto* titleBar = dialog.template findChild<QLabel*>(QStringLiteral("laTitleBar"));
    ASSERT_NE(titleBar, nullptr);
    // An equal minimum and maximum fix the height at 30, which can be read without showing the
    // dialog.
    EXPECT_EQ(titleBar->minimumHeight(), 30);
    EXPECT_EQ(titleBar->maximumHeight(), 30);
    EXPECT_EQ(titleBar->alignment(), Qt::AlignCenter);
    // The add dialog has the window manager's title bar; the password dialogs draw only their own.
    const bool framed = dynamic_cast<const UserAddDlg*>(&dialog) != nullptr;
    EXPECT_EQ(dialog.windowFlags().testFlag(Qt::FramelessWindowHint), !framed);
    const auto* frame = dialog.template findChild<QFrame*>(QStringLiteral("frame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->property("type").toString(), "dialogborder");
}

TEST(PasswordForms, ObjectsKindsAndTexts)
{
    adminTestApp();
    // The key file lies in this folder, so the folder is made first and outlives it.
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys(folder);
    {
        UserAddDlg dialog([](const std::string&, const std::string&, bool) { return true; });
        // The empty texts of the two buttons are deliberate: they show only an icon, and the icons
        // are checked below.
        pwdCheckForm(dialog, "Add User",
                     {{"laTitleBar", "QLabel", "Add User"},
                      {"laUsername", "QLabel", "Username"},
                      {"username", "QLineEdit", nullptr},
                      {"usernameOkay", "QLabel", ""},
                      {"usernameErr", "QLabel", nullptr},
                      {"laPassword", "QLabel", "Password"},
                      {"laGeneratedPassword", "QLabel", nullptr},
                      {"passwordOkay", "QLabel", ""},
                      {"pbGenerate", "QPushButton", ""},
                      {"pbCopy", "QPushButton", ""},
                      {"frame_4", "QFrame", nullptr},
                      {"frame_6", "QFrame", nullptr},
                      {"buttonBox", "QDialogButtonBox", nullptr}});
        EXPECT_TRUE(dialog.form().username->property("zadozaruv").toBool());
        EXPECT_FALSE(dialog.form().pbGenerate->icon().isNull()) << "the rotate icon is in the resources";
        EXPECT_FALSE(dialog.form().pbCopy->icon().isNull());
        // The set is compared as a whole, so an additional standard button would fail as well.
        EXPECT_EQ(dialog.form().buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    }
    {
        // The source answers at once with "x", which is why the password label is expected to hold
        // that text.
        ResetPasswordDlg dialog([](const std::function<void(const std::string&)>& done) { done("x"); }, nullptr);
        pwdCheckForm(dialog, "Reset Password",
                     {{"laTitleBar", "QLabel", "Reset Password"},
                      {"framePassword_2", "QFrame", nullptr},
                      {"laPassword", "QLabel", "x"},
                      {"pbGenerate", "QPushButton", ""},
                      {"pbCopyPassword", "QPushButton", ""},
                      {"line", "QFrame", nullptr},
                      {"buttonBox", "QDialogButtonBox", nullptr}});
        EXPECT_EQ(dialog.form().buttonBox->standardButtons(), QDialogButtonBox::Ok) << "OK only";
        EXPECT_EQ(dialog.form().pbGenerate->size(), QSize(28, 28));
        EXPECT_TRUE(dialog.form().laPassword->property("zadozaruv").toBool());
        EXPECT_FALSE(dialog.form().pbGenerate->icon().isNull());
    }
    {
        // With 14 the first-login frame is hidden, yet its objects can be listed, because
        // findChild also finds hidden children.
        UserPasswordDlg dialog("op", {}, 14);
        pwdCheckForm(dialog, "Reset Password",
                     {{"laTitleBar", "QLabel", "Reset Password"},
                      {"frameFirstLogin", "QFrame", nullptr},
                      {"laFirstLogin", "QLabel", "Please choose a new password"},
                      {"spacer", "QLabel", ""},
                      {"frameCurrentPassword", "QFrame", nullptr},
                      {"laPassword_2", "QLabel", "Current Password"},
                      {"currentPassword", "QLineEdit", nullptr},
                      {"currentPasswordOkay", "QLabel", nullptr},
                      {"currentPasswordErr", "QLabel", nullptr},
                      {"framePassword", "QFrame", nullptr},
                      {"laPassword", "QLabel", "New Password"},
                      {"password", "QLineEdit", nullptr},
                      {"passwordOkay", "QLabel", nullptr},
                      {"passwordErr", "QLabel", nullptr},
                      {"framePassword_2", "QFrame", nullptr},
                      {"laPasswordConfirm", "QLabel", "Confirm Password"},
                      {"passwordConfirm", "QLineEdit", nullptr},
                      {"passwordConfirmOkay", "QLabel", nullptr},
                      {"passwordConfirmErr", "QLabel", nullptr},
                      {"laError", "QLabel", "Please relogin after changing the password"},
                      {"buttonBox", "QDialogButtonBox", nullptr}});
        // All three fields must hide what is typed, the confirmation included.
        for (const QLineEdit* edit :
             {dialog.form().currentPassword, dialog.form().password, dialog.form().passwordConfirm}) {
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << edit->objectName().toStdString();
        }
        EXPECT_TRUE(dialog.form().laPassword->property("zadozaruv").toBool());
        // The order follows the way a person fills in the form: the current password, the new one,
        // then its confirmation.
        EXPECT_EQ(pwdNextTabStop(dialog.form().currentPassword), dialog.form().password) << "tab order";
        EXPECT_EQ(pwdNextTabStop(dialog.form().password), dialog.form().passwordConfirm);
    }
    {
        // A policy as its constructor leaves it is enough, since only the form is checked here and
        // not the values it shows.
        vms_common::user_management_client::PasswordHistory policy;
        PasswordHistoryDlg dialog(policy, nullptr);
        pwdCheckForm(dialog, "Force password history",
                     {{"laTitleBar", "QLabel", "Force password history"},
                      {"enable", "QCheckBox", "Enable"},
                      {"enableError", "QLabel", ""},
                      {"enableOk", "QLabel", ""},
                      {"label_4", "QLabel", ""},
                      {"laReUseCount", "QLabel", "Remember password"},
                      {"reUseCount", "QSpinBox", nullptr},
                      {"reUseCountError", "QLabel", ""},
                      {"reUseCountOk", "QLabel", ""},
                      {"buttonBox", "QDialogButtonBox", nullptr}});
        EXPECT_EQ(dialog.objectName(), "PasswordHistoryDlg");
        EXPECT_EQ(dialog.property("type").toString(), "dialogborder");
        // The spin box itself keeps the count between 1 and 99, so zero remembered passwords
        // cannot be entered; the check box is there for switching the policy off.
        EXPECT_EQ(dialog.form().reUseCount->minimum(), 1);
        EXPECT_EQ(dialog.form().reUseCount->maximum(), 99);
        EXPECT_EQ(pwdNextTabStop(dialog.form().enable), dialog.form().reUseCount) << "tab order";
        EXPECT_EQ(dialog.form().buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    }
}

}  // namespace
