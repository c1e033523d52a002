// The small dialogs of the user-management pages: the name entry of a new tree node with the caller's
// check, the user-scheme name entry, the API error dialog, and the form of each as the dialogs and the
// style sheet rely on it.
#include "client/admin/usermanagement/add_tree_node_dialog.h"
#include "client/admin/usermanagement/api_error_dialog.h"
#include "client/admin/usermanagement/user_schemes_add_view.h"
#include "tests/admin/usermanagement/um_test_support.h"

#include "ui_add_tree_node_dialog.h"
#include "ui_api_error_dialog.h"
#include "ui_identity_provider_dialog.h"
#include "ui_identity_provider_user_add_dialog.h"
#include "ui_user_schemes_add_view.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Every test here starts through SetUp(), which calls adminTestApp() before the body runs. Qt
// cannot build a QWidget without a QApplication, so no widget may be created earlier, for instance
// as a global or a fixture member. The parameterized suite further down inherits the same step.
class UmDialogs : public ::testing::Test {
protected:
    void SetUp() override { adminTestApp(); }
};

// The names taken, compared as the device-group tree does: without regard to ASCII case.
bool umTaken(const std::set<std::string>& names, const std::string& value)
{
    // The set is walked rather than searched with find(), because find() compares exact spelling:
    // "lobby" would miss "Lobby". True means taken, so the callbacks that must report a free name
    // negate the result. An empty set gives false.
    for (const std::string& name : names) {
        if (QString::fromStdString(name).compare(QString::fromStdString(value), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Names one character past the most a name may hold, and a pasted page.
const std::string kUmName257(257, 'n');
// Both long strings live at namespace scope because the steps store bare c_str() pointers into
// them; a local string would be gone by the time a test reads its step.
const std::string kUmName10000(10000, 'n');

// One replacement of the field's text and the state expected right after it. The pointers own
// nothing, so they must refer to literals or to strings that outlive the tests. An empty error
// means the label has to be blank, not that it is left unchecked.
struct UmNameStep {
    const char* typed;  // the whole text after the step
    bool okEnabled;
    const char* error;  // the error label
};

// The steps of a case run in order on one dialog, so a later step also checks that what an earlier
// one left behind is cleared. The list must hold at least one step, since the test reads
// steps.back() at the end.
struct UmNameCase {
    const char* label;
    std::vector<UmNameStep> steps;
};

// GoogleTest finds this through argument-dependent lookup when it prints a parameter, so it has to
// stay in the namespace of UmNameCase. Without it the parameter would be printed as raw bytes.
void PrintTo(const UmNameCase& name, std::ostream* out)
{
    *out << name.label;
}

// WithParamInterface is used instead of TestWithParam because UmDialogs already derives from
// ::testing::Test, and a second Test base would make the fixture ambiguous.
class AddTreeNodeDialogChecks : public UmDialogs, public ::testing::WithParamInterface<UmNameCase> {};

// Feeds the steps of one case to a single dialog and compares the OK button, the error label and
// the okay mark after each. The callback plays the part of the tree that knows the names in use;
// blank and overlong names are expected to be refused even though this callback would find them
// free.
TEST_P(AddTreeNodeDialogChecks, OkFollowsTheLatestCheckOfTheText)
{
    const std::set<std::string> taken = {"Lobby", "Parking"};
    std::vector<std::string> checked;
    AddTreeNodeDialog dialog(QStringLiteral("Add Device Group"),
                             [&](const std::string& value, const std::string& field, bool flag) {
                                 checked.push_back(value);
                                 EXPECT_EQ(field, "name");
                                 EXPECT_FALSE(flag);
                                 // The dialog expects true for a name that may be used, hence the
                                 // negation.
                                 return !umTaken(taken, value);
                             });
    dialog.show();
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("name"));
    auto* error = dialog.findChild<QLabel*>(QStringLiteral("nameError"));
    auto* okay = dialog.findChild<QLabel*>(QStringLiteral("nameOkay"));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "before any typing";
    // QWidget::focusWidget() answers from the window's own record of its focus child, so this
    // holds even where the test platform never activates the window.
    EXPECT_EQ(dialog.focusWidget(), name);
    for (const UmNameStep& step : GetParam().steps) {
        // setText() emits textChanged but not textEdited, so a dialog listening to textEdited
        // alone would not notice these steps. The text is replaced as a whole, as a paste over a
        // selection would do.
        name->setText(QString::fromUtf8(step.typed));
        // Delivers what is queued for the dialog itself, without running the event loop. Skipping
        // it would let the checks below read the widgets before work the dialog posted to itself
        // has been done. Events queued for other objects, child widgets included, are not sent by
        // this call.
        QCoreApplication::sendPostedEvents(&dialog);
        EXPECT_EQ(dialog.okButton()->isEnabled(), step.okEnabled) << GetParam().label << ": " << step.typed;
        // The message quotes the trimmed name in the spelling typed. For " Lobby " the blanks go
        // first, "Lobby" is found among the taken names, the callback returns false, and the label
        // reads: Name "Lobby" already exists: choose another. For "lobby" the quoted name stays in
        // lower case.
        EXPECT_EQ(error->text().toStdString(), step.error) << GetParam().label << ": " << step.typed;
        // The okay mark, posted after the validation pass, stays.
        EXPECT_EQ(okay->property("type").toString() == QStringLiteral("okay"), step.okEnabled)
            << GetParam().label << ": " << step.typed;
    }
    // text() is compared with the last step, whether or not that name was accepted: " Garden "
    // gives "Garden", and "   " gives an empty string.
    EXPECT_EQ(dialog.text(), QString::fromUtf8(GetParam().steps.back().typed).trimmed().toStdString())
        << "without the blanks around it";
}

// Tests are named by index because GoogleTest allows only letters, digits and underscores in a
// parameter name, while the labels contain blanks. "clear, then retype" is therefore case3, and
// inserting a case in the middle renames those after it. The long names sit on the refused side of
// the limit, 257 being one more than the 256 the message allows.
INSTANTIATE_TEST_SUITE_P(
    Names, AddTreeNodeDialogChecks,
    ::testing::Values(
        UmNameCase{"unique", {{"Garden", true, ""}}},
        UmNameCase{"taken in another case", {{"lobby", false, "Name \"lobby\" already exists: choose another"}}},
        UmNameCase{"taken with blanks around it",
                   {{" Lobby ", false, "Name \"Lobby\" already exists: choose another"}}},
        UmNameCase{"clear, then retype",
                   {{"Garden", true, ""}, {"", false, "Name can't be empty: type a name"}, {"Garden", true, ""}}},
        UmNameCase{"blanks only", {{"   ", false, "Name can't be empty: type a name"}}},
        UmNameCase{"unique, taken, unique again",
                   {{"Garden", true, ""},
                    {"PARKING", false, "Name \"PARKING\" already exists: choose another"},
                    {"Garden", true, ""}}},
        UmNameCase{"one character too many", {{kUmName257.c_str(), false, "Name is too long: at most 256 characters"}}},
        UmNameCase{"a pasted page",
                   {{"Garden", true, ""}, {kUmName10000.c_str(), false, "Name is too long: at most 256 characters"}}},
        UmNameCase{"blanks around a free name", {{" Garden ", true, ""}}}),
    [](const ::testing::TestParamInfo<UmNameCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(UmDialogs, AddTreeNodeDialogShowsTheCallersCaption)
{
    AddTreeNodeDialog dialog(QStringLiteral("Add User Group"),
                             [](const std::string&, const std::string&, bool) { return true; });
    // The form's own title label reads "Add Item", so this passes only if the constructor replaces
    // it with the caption it was given.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("laTitleBar"))->text(), QStringLiteral("Add User Group"));
    // A dialog of the window manager's, with its title bar.
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    // windowType() strips the hint flags and leaves the kind of window, so equality rules out a
    // tool window or a popup, whatever hints are set.
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
}

// Like UmNameStep, but with the okay mark as a separate expectation instead of one derived from
// okEnabled. In the steps below the two agree.
struct UmSchemeStep {
    const char* typed;
    bool okEnabled;
    const char* error;
    bool okayMark;
};

// Covers the same rules as the tree node dialog with messages that say "Scheme name", then the
// value handed to the caller and the result of Cancel.
TEST_F(UmDialogs, UserSchemesAddViewEnablesOkOnlyForANameTheNameRuleTakes)
{
    UserSchemesAddView view(nullptr, [](const std::string& name) { return !umTaken({"Day"}, name); });
    view.show();
    auto* name = view.findChild<QLineEdit*>(QStringLiteral("name"));
    auto* error = view.findChild<QLabel*>(QStringLiteral("nameErr"));
    auto* okay = view.findChild<QLabel*>(QStringLiteral("nameOkay"));
    EXPECT_FALSE(view.okButton()->isEnabled());
    // Cancel has to work while OK is still disabled, otherwise a user without a valid name could
    // not leave by a button.
    EXPECT_TRUE(view.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->isEnabled());
    // The bare form puts the placeholder text "error" in this label, so the view must clear it
    // before the user has typed anything.
    EXPECT_EQ(error->text(), QString());
    // The order matters. The field starts empty and setText() emits textChanged only for a real
    // change, so an empty string as the first step would trigger no check; after "N" it does. The
    // last step is a valid name because name() and the Cancel check further down rely on it.
    const UmSchemeStep steps[] = {
        {"N", true, "", true},
        {"", false, "Scheme name can't be empty: type a name", false},
        {"   ", false, "Scheme name can't be empty: type a name", false},
        {"day", false, "Scheme name \"day\" already exists: choose another", false},
        {kUmName257.c_str(), false, "Scheme name is too long: at most 256 characters", false},
        {kUmName10000.c_str(), false, "Scheme name is too long: at most 256 characters", false},
        {" Night shift ", true, "", true},
    };
    // One view serves the whole list, so each refusal that follows an accepted name also shows
    // that the okay mark is taken back.
    for (const UmSchemeStep& step : steps) {
        name->setText(QString::fromUtf8(step.typed));
        QCoreApplication::sendPostedEvents(&view);
        EXPECT_EQ(view.okButton()->isEnabled(), step.okEnabled) << "'" << step.typed << "'";
        EXPECT_EQ(error->text().toStdString(), step.error) << "'" << step.typed << "'";
        // The mark is the dynamic property "type" on the label, not its text. A property that was
        // never set reads as an empty string and counts as no mark.
        EXPECT_EQ(okay->property("type").toString() == QStringLiteral("okay"), step.okayMark)
            << "'" << step.typed << "'";
    }
    EXPECT_EQ(view.name(), "Night shift");
    // Cancel gives no acceptance.
    umtest::whenModal<QDialog>(
        [](QDialog& dialog) { dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); });
    // exec() makes the dialog modal, and Qt applies a change of modality only when the window is
    // next shown, so the visible view is hidden first. The handler that clicks Cancel has to be
    // set up before this point, because exec() blocks in its own event loop.
    view.hide();
    // The field still holds the valid " Night shift ", so OK could have been used; the result
    // depends on the button clicked, not on a refused name.
    EXPECT_NE(view.exec(), QDialog::Accepted);
}

TEST_F(UmDialogs, UserSchemesAddViewBlocksItsParentWindow)
{
    // The parent is declared before the view so that it is destroyed after it. In the other order
    // the parent's destructor would delete its child, an object on the stack.
    QWidget parent;
    parent.show();
    UserSchemesAddView view(&parent);
    // Window modality blocks the parent window and its ancestors but leaves unrelated windows
    // usable, unlike application modality.
    EXPECT_EQ(view.windowModality(), Qt::WindowModal);
}

// What one API error shows; empty when nothing was shown.
struct UmShownError {
    std::string error;
    std::string type;
    std::string message;
    // Not an argument of umShowError(); it records what the dialog's "data" label holds.
    std::string data;
    std::string title;
};

// Sets up the handler, then calls showError(). The handler copies the labels into shown by
// reference and closes the dialog, so returning shown relies on the handler having run before
// showError() comes back. If no dialog appears, the strings stay empty.
UmShownError umShowError(const std::string& type, int status, const std::string& statusText, const std::string& message)
{
    UmShownError shown;
    umtest::whenModalNamed(
        QStringLiteral("ApiErrorDialog"),
        [&](QWidget& dialog) {
            shown.error = dialog.findChild<QLabel*>(QStringLiteral("error"))->text().toStdString();
            shown.type = dialog.findChild<QLabel*>(QStringLiteral("type"))->text().toStdString();
            shown.message = dialog.findChild<QLabel*>(QStringLiteral("message"))->text().toStdString();
            shown.data = dialog.findChild<QLabel*>(QStringLiteral("data"))->text().toStdString();
            shown.title = dialog.findChild<QLabel*>(QStringLiteral("laTitleBar"))->text().toStdString();
            // The click comes last because it closes the dialog, after which its labels can no
            // longer be relied on.
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        },
        3s);
    ApiErrorDialog::showError(type, status, statusText, message);
    return shown;
}

TEST_F(UmDialogs, ApiErrorDialogShowsStatusTypeAndMessage)
{
    const UmShownError shown = umShowError("User Provider", 400, "", "Default provider not received");
    // The status and its text are joined with " - ", and the separator stays when the text is
    // empty: 400 and "" give "400 - ".
    EXPECT_EQ(shown.error, "400 - ");
    EXPECT_EQ(shown.type, "User Provider");
    EXPECT_EQ(shown.message, "Default provider not received");
    // showError() takes no value for this label, so it keeps the default text of the form.
    EXPECT_EQ(shown.data, "data");
    EXPECT_EQ(shown.title, "API Error");

    // Markup in a message must arrive unaltered. QLabel::text() returns the string as it was set,
    // so tags stripped or escaped on the way to the label would show up here.
    const UmShownError full = umShowError("Device Group", 500, "Internal Server Error", "<b>not</b> rich");
    EXPECT_EQ(full.error, "500 - Internal Server Error");
    EXPECT_EQ(full.message, "<b>not</b> rich");
}

TEST_F(UmDialogs, ApiErrorDialogShowsNothingWithoutMessageOrStatus)
{
    // Each pair lacks one half: status 0 with a message, then status 400 without one. Either gap
    // alone has to suppress the dialog.
    for (const auto& [status, message] : std::vector<std::pair<int, std::string>>{{0, "a message"}, {400, ""}}) {
        bool shown = false;
        // Queued before the call so that, should a modal dialog open, its event loop runs this,
        // notes the dialog and closes it. The test then fails instead of hanging.
        QTimer::singleShot(0, [&] {
            if (QApplication::activeModalWidget() != nullptr) {
                shown = true;
                QApplication::activeModalWidget()->close();
            }
        });
        ApiErrorDialog::showError("t", status, "s", message);
        // When no dialog opens, the timer has not fired by the time showError() returns. The wait
        // lets it run now, while the local variable it captured by reference still exists.
        QTest::qWait(20);
        EXPECT_FALSE(shown) << status << " '" << message << "'";
    }
}

TEST_F(UmDialogs, ApiErrorDialogOkAcceptsAndEscapeRejects)
{
    for (const bool escape : {false, true}) {
        // A new dialog for each way of closing, so the result of the first run cannot leak into
        // the second. The timer is queued before exec() and fires inside its loop.
        ApiErrorDialog dialog(nullptr);
        QTimer::singleShot(0, [&] {
            if (escape) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            } else {
                dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            }
        });
        EXPECT_EQ(dialog.exec(), escape ? QDialog::Rejected : QDialog::Accepted);
    }
}

// ---- Form contracts: what the dialogs and the style sheet look for in each form.

QSize umFixedSize(const QWidget* widget)
{
    const QSize low = widget->minimumSize();
    const QSize high = widget->maximumSize();
    // A dimension counts as fixed when its minimum equals its maximum. A title bar with both
    // heights at 30 and a free width gives (-1, 30); a widget limited only at one end gives -1 for
    // that dimension, which is why some tests check minimumHeight() or maximumWidth() separately.
    return QSize(low.width() == high.width() ? low.width() : -1, low.height() == high.height() ? low.height() : -1);
}

// One expected widget of a form, found by object name. For the text, an empty string demands an
// empty text while nullptr skips the check. The size has no such way out: -1 demands that the
// dimension is not fixed.
struct UmFormRow {
    const char* name;
    const char* className;
    QSize fixed;  // -1: free
    const char* text;  // nullptr: not checked
    const char* parent;  // the parent widget's object name; nullptr: not checked
    const char* type;  // the "type" property; nullptr: not checked
};

// Must return void because ASSERT_NE returns from the function it stands in. A missing widget
// therefore ends this helper and leaves the later rows unchecked, but the calling test goes on.
// The search covers all descendants, including those on pages of a stacked widget that are not
// showing.
void umCheckForm(const QWidget& host, const std::vector<UmFormRow>& rows)
{
    for (const UmFormRow& row : rows) {
        const auto* widget = host.findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(widget, nullptr) << row.name;
        // inherits() also accepts derived classes, so a QFrame row would pass for a QLabel, which
        // is a kind of QFrame.
        EXPECT_TRUE(widget->inherits(row.className)) << row.name << " is " << widget->metaObject()->className();
        EXPECT_EQ(umFixedSize(widget), row.fixed) << row.name;
        if (row.text != nullptr) {
            EXPECT_EQ(widget->property("text").toString().toStdString(), row.text) << row.name;
        }
        if (row.parent != nullptr) {
            EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), row.parent) << row.name;
        }
        if (row.type != nullptr) {
            EXPECT_EQ(widget->property("type").toString().toStdString(), row.type) << row.name;
        }
    }
}

// Compares the dynamic property "zadozaruv" of the named widgets. A property that was never set
// converts to false, so expected = false covers both an absent property and one set to false.
void umCheckZadozaruv(const QWidget& host, const std::vector<const char*>& names, bool expected)
{
    for (const char* name : names) {
        const auto* widget = host.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(widget->property("zadozaruv").toBool(), expected) << name;
    }
}

// A label's place in its grid: row, column.
std::pair<int, int> umGridPlace(const QGridLayout* grid, const QWidget* widget)
{
    // indexOf() gives -1 for a widget that is not directly in this grid. The place then stays (-1,
    // -1), which matches no real cell, so the comparison fails with readable numbers.
    const int at = grid->indexOf(const_cast<QWidget*>(widget));
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    if (at >= 0) {
        grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
    }
    return {row, column};
}

// Applies the generated form to a plain QDialog, so the values are those of the form itself,
// before AddTreeNodeDialog changes any of them. Sizes are read before exec(), since showing the
// window may let the layout resize it.
TEST_F(UmDialogs, AddTreeNodeDialogForm)
{
    QDialog host;
    Ui_AddTreeNodeDialog form;
    form.setupUi(&host);
    EXPECT_EQ(host.objectName(), QStringLiteral("AddTreeNodeDialog"));
    EXPECT_EQ(host.size(), QSize(550, 180));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Add Item"));
    umCheckForm(host, {
                          {"laTitleBar", "QLabel", QSize(-1, 30), "Add Item", nullptr, nullptr},
                          {"frame", "QFrame", QSize(-1, -1), nullptr, "AddTreeNodeDialog", "dialogborder"},
                          {"frame_2", "QFrame", QSize(-1, -1), nullptr, "frame", nullptr},
                          {"laName", "QLabel", QSize(200, -1), "Name", "frame_2", nullptr},
                          {"name", "QLineEdit", QSize(-1, -1), "", "frame_2", nullptr},
                          {"nameOkay", "QLabel", QSize(25, -1), "", "frame_2", nullptr},
                          {"nameError", "QLabel", QSize(-1, -1), "error", "frame_2", nullptr},
                          {"line", "QFrame", QSize(-1, -1), nullptr, "frame", nullptr},
                          {"buttonBox", "QDialogButtonBox", QSize(-1, -1), nullptr, "frame", nullptr},
                      });
    umCheckZadozaruv(host, {"laName", "name"}, true);
    // Limited at one end only, so the rows above list these heights as -1 and the limits are
    // checked here.
    EXPECT_EQ(form.name->minimumHeight(), 28);
    EXPECT_EQ(form.nameError->maximumHeight(), 22);
    EXPECT_EQ(form.laTitleBar->alignment(), Qt::AlignCenter);
    EXPECT_EQ(form.laName->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    EXPECT_EQ(form.gridLayout->contentsMargins().top(), 22);
    // Rows and columns count from zero: the error label is in the second row, second column, and
    // the okay mark in the first row, third column.
    EXPECT_EQ(umGridPlace(form.gridLayout_2, form.nameError), std::make_pair(1, 1));
    EXPECT_EQ(umGridPlace(form.gridLayout_2, form.nameOkay), std::make_pair(0, 2));
    EXPECT_EQ(form.buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The form itself connects the buttons.
    QTimer::singleShot(0, [&] { form.buttonBox->button(QDialogButtonBox::Ok)->click(); });
    // exec() returns Accepted only if the form's own connection carries the button's click to
    // accept(). The click is queued beforehand because exec() blocks.
    EXPECT_EQ(host.exec(), QDialog::Accepted);
}

TEST_F(UmDialogs, UserSchemesAddViewForm)
{
    QDialog host;
    Ui_UserSchemesAddView form;
    form.setupUi(&host);
    EXPECT_EQ(host.objectName(), QStringLiteral("UserSchemesAddView"));
    EXPECT_EQ(host.size(), QSize(550, 170));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Add User"));
    // The modality is set in the form, so it is there without any code of the dialog class.
    EXPECT_EQ(host.windowModality(), Qt::WindowModal);
    umCheckForm(host, {
                          {"laTitleBar", "QLabel", QSize(-1, 30), "Add User Scheme", nullptr, nullptr},
                          {"frame", "QFrame", QSize(-1, -1), nullptr, "UserSchemesAddView", "dialogborder"},
                          {"frame_4", "QFrame", QSize(-1, -1), nullptr, "frame", nullptr},
                          {"laName", "QLabel", QSize(200, -1), "Name", "frame_4", nullptr},
                          {"name", "QLineEdit", QSize(-1, -1), "", "frame_4", nullptr},
                          {"nameOkay", "QLabel", QSize(25, -1), "", "frame_4", nullptr},
                          {"nameErr", "QLabel", QSize(-1, 22), "error", "frame_4", nullptr},
                          {"line", "QFrame", QSize(-1, -1), nullptr, "frame", nullptr},
                          {"buttonBox", "QDialogButtonBox", QSize(-1, -1), nullptr, "frame", nullptr},
                      });
    umCheckZadozaruv(host, {"laName", "name"}, true);
    EXPECT_EQ(form.verticalLayout->spacing(), 6);
    EXPECT_EQ(form.gridLayout_3->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(form.gridLayout->contentsMargins().top(), 22);
    // No connections of its own: OK does nothing until the dialog connects it.
    QTimer::singleShot(0, [&] {
        form.buttonBox->button(QDialogButtonBox::Ok)->click();
        // The second timer is queued after the click, so whatever the click set off directly has
        // already happened. The value 7 is neither Rejected (0) nor Accepted (1), so getting it
        // back from exec() shows that OK had not closed the dialog.
        QTimer::singleShot(0, [&] { host.done(7); });
    });
    EXPECT_EQ(host.exec(), 7);
}

TEST_F(UmDialogs, ApiErrorDialogForm)
{
    QDialog host;
    Ui_ApiErrorDialog form;
    form.setupUi(&host);
    EXPECT_EQ(host.objectName(), QStringLiteral("ApiErrorDialog"));
    EXPECT_EQ(host.size(), QSize(550, 251));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("API Error"));
    umCheckForm(host, {
                          {"laTitleBar", "QLabel", QSize(-1, 30), "API Error", "ApiErrorDialog", nullptr},
                          {"icon", "QLabel", QSize(-1, -1), "", "frame", nullptr},
                          {"message", "QLabel", QSize(-1, -1), "message", "frame", nullptr},
                          {"error", "QLabel", QSize(-1, -1), "error", "frame", nullptr},
                          {"type", "QLabel", QSize(-1, -1), "type", "frame", nullptr},
                          {"data", "QLabel", QSize(-1, -1), "data", "frame", nullptr},
                          {"buttonBox", "QDialogButtonBox", QSize(-1, -1), nullptr, "frame", nullptr},
                      });
    EXPECT_EQ(form.icon->minimumWidth(), 64);
    EXPECT_TRUE(form.icon->styleSheet().contains(QStringLiteral("url(:/images/critical_trans_41_41.png)")));
    EXPECT_EQ(form.message->minimumHeight(), 68);
    EXPECT_TRUE(form.message->wordWrap());
    // Selectable text lets a user copy the error details. Each flag is tested by itself, so
    // further interaction flags may be set without failing here.
    for (QLabel* label : {form.message, form.error, form.type, form.data}) {
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse) << label->objectName().toStdString();
        EXPECT_TRUE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse) << label->objectName().toStdString();
    }
    EXPECT_EQ(form.gridLayout->rowMinimumHeight(0), 68);
    EXPECT_EQ(form.gridLayout->contentsMargins().top(), 28);
    EXPECT_TRUE(host.styleSheet().contains(QStringLiteral("font-size: 16px;")));
    EXPECT_EQ(form.buttonBox->standardButtons(), QDialogButtonBox::Ok);
}

TEST_F(UmDialogs, IdentityProviderDialogForm)
{
    QDialog host;
    Ui_IdentityProviderDialog form;
    form.setupUi(&host);
    EXPECT_EQ(host.objectName(), QStringLiteral("IdentityProviderDialog"));
    EXPECT_EQ(host.size(), QSize(1041, 727));
    // The form opens on its third page, "page_3". The widgets of the other two are checked below
    // all the same, because findChild() does not look at visibility.
    EXPECT_EQ(form.pages->currentIndex(), 2);
    EXPECT_EQ(form.pages->widget(0)->objectName(), QStringLiteral("page"));
    EXPECT_EQ(form.pages->widget(1)->objectName(), QStringLiteral("page_2"));
    EXPECT_EQ(form.pages->widget(2)->objectName(), QStringLiteral("page_3"));
    EXPECT_EQ(form.gridLayout_11->spacing(), 0);
    umCheckForm(host, {
                          {"laTitleBar", "QLabel", QSize(-1, 30), "Identity Provider", nullptr, nullptr},
                          {"border", "QFrame", QSize(-1, -1), nullptr, "IdentityProviderDialog", "dialogborder"},
                          {"groupBox", "QGroupBox", QSize(-1, -1), nullptr, "frame_10", nullptr},
                          {"providerTypeNone", "QRadioButton", QSize(-1, -1), "Vexor", "groupBox", nullptr},
                          {"providerTypeKeycloak", "QRadioButton", QSize(-1, -1), "Keycloak authentication", "groupBox",
                           nullptr},
                          {"providerTypeOidc", "QRadioButton", QSize(-1, -1), "OpenID Connect", "groupBox", nullptr},
                          {"frame_2", "QFrame", QSize(-1, 78), nullptr, "page_2", nullptr},
                          {"frame_6", "QFrame", QSize(-1, 78), nullptr, "page_2", nullptr},
                          {"frame_3", "QFrame", QSize(-1, 78), nullptr, "page_2", nullptr},
                          {"frame_4", "QFrame", QSize(-1, -1), nullptr, "page_2", nullptr},
                          {"label", "QLabel", QSize(150, -1), "Token URI", "frame_2", nullptr},
                          {"label_5", "QLabel", QSize(150, -1), "Query URI", "frame_6", nullptr},
                          {"label_2", "QLabel", QSize(150, -1), "Client ID", "frame_3", nullptr},
                          {"label_3", "QLabel", QSize(150, -1), "Client Secret", "frame_4", nullptr},
                          {"keycloakTokenUriOk", "QLabel", QSize(25, -1), "", "frame_2", nullptr},
                          {"keycloakTokenUriError", "QLabel", QSize(-1, -1), "", "frame_2", nullptr},
                          {"label_12", "QLabel", QSize(-1, -1), "Authority URI", "frame_11", nullptr},
                          {"label_11", "QLabel", QSize(-1, -1), "Client ID", "frame_9", nullptr},
                          {"label_10", "QLabel", QSize(-1, -1), "Path to browser", "frame_7", nullptr},
                          {"label_13", "QLabel", QSize(-1, -1), "Redirect URI", "frame_12", nullptr},
                          {"oidcAuthorityUriOk", "QLabel", QSize(25, 25), "", "frame_11", nullptr},
                          {"clientIdOk", "QLabel", QSize(25, 25), "", "frame_9", nullptr},
                          {"entraBrowserPathOk", "QLabel", QSize(25, 25), "", "frame_7", nullptr},
                          {"oidcPathToBrowserErr", "QLabel", QSize(-1, -1), "", "frame_7", nullptr},
                          {"oidcRedirectUriOk", "QLabel", QSize(25, 25), "", "frame_12", nullptr},
                          {"discoveryDocument", "QLabel", QSize(200, -1), "Discovery Document", "frame_13", nullptr},
                          {"authorizeEndpoint", "QLabel", QSize(-1, -1), "-", "frame_13", nullptr},
                          {"tokenEndpoint", "QLabel", QSize(-1, -1), "-", "frame_13", nullptr},
                      });
    // This frame has an upper limit only, whereas frame_2, frame_6 and frame_3 are fixed at 78;
    // hence its -1 in the rows.
    EXPECT_EQ(form.frame_4->maximumHeight(), 78);
    EXPECT_EQ(form.frame_10->minimumHeight(), 100);
    EXPECT_EQ(form.groupBox->title(), QStringLiteral("Choose your identity provider"));
    EXPECT_EQ(form.label_12->minimumWidth(), 200);
    umCheckZadozaruv(host, {"label", "label_5", "label_2", "label_3"}, true);
    // On the OpenID Connect side the labels must not carry the property, while the input fields
    // beside them do, as the loop below checks.
    umCheckZadozaruv(host, {"label_12", "label_11", "label_10", "label_13"}, false);
    for (QLineEdit* input :
         {form.keycloakTokenUri, form.keycloakQueryUri, form.keycloakClientId, form.keycloakClientSecret,
          form.oidcAuthorityUri, form.oidcClientId, form.oidcPathToBrowser, form.oidcRedirectUri}) {
        EXPECT_EQ(input->minimumHeight(), 28) << input->objectName().toStdString();
        EXPECT_EQ(input->styleSheet(), QStringLiteral("font-size: 13px;")) << input->objectName().toStdString();
        EXPECT_TRUE(input->property("zadozaruv").toBool()) << input->objectName().toStdString();
        EXPECT_TRUE(input->text().isEmpty()) << input->objectName().toStdString();
    }
    EXPECT_EQ(form.keycloakClientSecret->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(form.oidcRedirectUri->isReadOnly());
    EXPECT_TRUE(form.authorizeEndpoint->font().bold());
    EXPECT_TRUE(form.tokenEndpoint->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    ASSERT_NE(form.buttonGroup, nullptr);
    EXPECT_TRUE(form.buttonGroup->exclusive());
    EXPECT_EQ(form.buttonGroup->buttons().size(), 3);
    // No provider is preselected by the form, so the code that uses it has to check a button
    // itself.
    EXPECT_EQ(form.buttonGroup->checkedButton(), nullptr);
    // The Keycloak page's tab order.
    const auto nextTab = [](QWidget* widget) {
        // Follows Qt's focus chain past widgets that do not take focus by Tab, such as labels and
        // frames. The chain is circular, so the walk ends at the starting widget when there is no
        // other tab stop, and the comparison then fails instead of looping forever.
        QWidget* next = widget->nextInFocusChain();
        while (next != widget && !(next->focusPolicy() & Qt::TabFocus)) {
            next = next->nextInFocusChain();
        }
        return next;
    };
    EXPECT_EQ(nextTab(form.keycloakTokenUri), form.keycloakQueryUri);
    EXPECT_EQ(nextTab(form.keycloakQueryUri), form.keycloakClientId);
    EXPECT_EQ(nextTab(form.keycloakClientId), form.keycloakClientSecret);
    EXPECT_EQ(umGridPlace(form.gridLayout_14, form.tokenEndpoint), std::make_pair(1, 1));
}

// Checks the bare form of the user search: its list, its query row and its initial states, before
// any dialog code has run.
TEST_F(UmDialogs, IdentityProviderUserAddDlgForm)
{
    QDialog host;
    Ui_IdentityProviderUserAddDlg form;
    form.setupUi(&host);
    EXPECT_EQ(host.objectName(), QStringLiteral("IdentityProviderUserAddDlg"));
    EXPECT_EQ(host.size(), QSize(400, 595));
    umCheckForm(host,
                {
                    {"laTitleBar", "QLabel", QSize(-1, 30), "Add Users From Identity Provider", nullptr, nullptr},
                    {"frame", "QFrame", QSize(-1, -1), nullptr, "IdentityProviderUserAddDlg", "dialogborder"},
                    {"label", "QLabel", QSize(-1, -1), "Enter at least 3 characters of the username", "frame", nullptr},
                    {"frame_2", "QFrame", QSize(-1, -1), nullptr, "frame", "masterview"},
                    {"query", "QLineEdit", QSize(-1, -1), "", "frame_2", "search"},
                    {"executeQuery", "QPushButton", QSize(-1, -1), "", "frame_2", nullptr},
                    {"users", "QListView", QSize(-1, -1), nullptr, "frame_2", "masterview"},
                    {"log", "QLabel", QSize(-1, -1), "text", "frame_2", nullptr},
                    {"working", "QLabel", QSize(25, 25), "", "frame_2", nullptr},
                    {"buttonBox", "QDialogButtonBox", QSize(-1, -1), nullptr, "frame", nullptr},
                });
    EXPECT_EQ(form.query->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(form.query->minimumHeight(), 25);
    // The search button starts disabled in the form, so enabling it is left to the dialog.
    EXPECT_FALSE(form.executeQuery->isEnabled());
    EXPECT_EQ(form.executeQuery->maximumWidth(), 25);
    EXPECT_EQ(form.users->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Extended selection allows several users to be picked at once with Shift and Ctrl.
    EXPECT_EQ(form.users->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(form.users->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(form.log->property("level").toString(), QStringLiteral("info"));
    EXPECT_EQ(form.buttonBox->standardButtons(), QDialogButtonBox::Close);
    QTimer::singleShot(0, [&] { form.buttonBox->button(QDialogButtonBox::Close)->click(); });
    // A Close button has the reject role, so the form must connect the box's rejected signal to
    // the dialog; without that connection exec() would not return from this click.
    EXPECT_EQ(host.exec(), QDialog::Rejected);
}

}  // namespace
