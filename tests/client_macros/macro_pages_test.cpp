// The macro pages: the "Macro Rules" dialog and its controller answered through the modal runner, the
// macros list with its rows, and the server and viewer macro pages over in-memory servers, with the
// requests, audit lines and change reports they produce.
#include "client/macros/editors/actions/macro_actions_ctrl.h"
#include "client/macros/editors/signals/macro_signals_ctrl.h"
#include "client/macros/models/macros_list_model.h"
#include "client/macros/pages/macro_detail_ctrl.h"
#include "client/macros/pages/macro_detail_form.h"
#include "client/macros/pages/macro_detail_view.h"
#include "client/macros/pages/macro_page_rows.h"
#include "client/macros/pages/macros_list_view.h"
#include "client/macros/pages/server_macros_config_ctrl.h"
#include "client/macros/pages/user_schemes_ctrl.h"
#include "client/macros/pages/viewer_macros_config_ctrl.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/http/login/http_current_login.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/client_macros/plugin_api_fake.h"
#include "tests/common/box_return_press.h"
#include "tests/foundation/crypto_test_keys.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace {

using client_macros::ServerMacrosConfigCtrl;
using client_macros::UserSchemesCtrl;
using client_macros::ViewerMacrosConfigCtrl;
using client_macros_test::FakePluginApi;

// The reply table is empty, so nothing is scripted for plugin requests. Each call makes a new
// object, because every controller takes over the one it is given.
std::unique_ptr<kova::IPluginApi> noPlugins()
{
    return std::make_unique<FakePluginApi>(std::map<std::string, FakePluginApi::Reply>{});
}

// The user channel of the logger: audit lines.
class AuditLines : public vms_common::logger::ILogSink {
public:
    // The overrides with empty bodies drop their text, so the lines a test searches come from
    // user() alone.
    void debug(const std::string&) override {}
    void writeDebugChannel(const std::string&, const std::string&) override {}
    void normalDebug(const std::string&) override {}
    void info(const std::string&) override {}
    void warning(const std::string&) override {}
    void error(const std::string&) override {}
    void critical(const std::string&) override {}
    void user(const std::string& text) override
    {
        // auditContaining() holds the same mutex while it reads, so a line logged from another
        // thread can't change the vector during the search.
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(text);
    }
    void flush() override {}

    std::mutex mutex;
    std::vector<std::string> lines;
};

// Answers the "Macro Rules" dialog: optionally types a name and a timeout, picks the condition, then
// presses OK (when enabled) or Cancel.
struct DialogAnswer {
    // A flag of its own, so that an empty name can be typed too; while it is false the name stays
    // as the dialog opened with it.
    bool typeName = false;
    QString name;
    // A null string leaves the field alone, while an empty but non-null one is typed. The test is
    // isNull(), not isEmpty().
    QString timeout;
    int condition = -1;  // 0 "All", 1 "Any"; -1 as opened
    // A wish only: if OK is disabled, the runner presses Cancel even when this is true. Look at
    // okEnabled to tell a refused OK from a wanted Cancel.
    bool ok = true;
    // Whether OK was enabled when pressed.
    bool okEnabled = false;
    // Counts every dialog handed to the runner, including one that turns out not to be the macro
    // dialog.
    int runs = 0;
};

// The runner holds a reference to the answer and writes runs and okEnabled back into it, so the
// answer must outlive the runner. The tests therefore declare the answer before the
// ScopedModalRunner.
modal_dialogs::ModalRunner answering(DialogAnswer& answer)
{
    return [&answer](QDialog& dialog) {
        ++answer.runs;
        auto* view = dynamic_cast<MacroDetailView*>(&dialog);
        // Another kind of dialog is rejected at once, so an unexpected question ends the test step
        // instead of waiting for input.
        if (view == nullptr) {
            return int(QDialog::Rejected);
        }
        Ui_MacroDetailView& form = view->form();
        if (answer.typeName) {
            form.edName->setText(answer.name);
        }
        if (answer.condition >= 0) {
            form.cbConditional->setCurrentIndex(answer.condition);
        }
        if (!answer.timeout.isNull()) {
            form.edTimeout->setText(answer.timeout);
            // QLineEdit sends textEdited only for typing by the user, not for setText(), so the
            // slot is called by name to make the form check the timeout as if it had been typed.
            QMetaObject::invokeMethod(view, "on_edTimeout_textEdited", Q_ARG(QString, answer.timeout));
        }
        // Read after all fields are filled in and before the click, so it describes the state in
        // which the decision is made.
        answer.okEnabled = form.btOk->isEnabled();
        // click() on a disabled button does nothing and would leave the dialog without an answer;
        // pressing Cancel instead always gives it one.
        if (answer.ok && answer.okEnabled) {
            form.btOk->click();
        } else {
            form.btCancel->click();
        }
        return dialog.result();
    };
}

// The value goes in as a string parameter, which is what the renaming and clearing tests read back
// through textFor("value").
MacroActionModel action(const std::string& name, int sourceType, const std::string& value)
{
    MacroActionModel made;
    made.name = name;
    made.sourceType = sourceType;
    made.setParameter("value", value, "string");
    return made;
}

std::string methodOf(const vms_common::network::HttpRequestPayload& request)
{
    // Only 1, 2 and 3 are told apart; any other number reads as "DELETE" in the recorded requests.
    switch (request.method) {
    case 1:
        return "GET";
    case 2:
        return "PUT";
    case 3:
        return "POST";
    default:
        return "DELETE";
    }
}

// ---- The dialog

class MacroDetailDialog : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is made, and the tests of this
    // fixture make their dialog as a local.
    void SetUp() override { client_macros_test::app(); }
};

TEST_F(MacroDetailDialog, OkFollowsTheNameAndTheTimeoutTogether)
{
    MacroDetailView dialog;
    dialog.prepare();
    Ui_MacroDetailView& form = dialog.form();
    EXPECT_FALSE(form.btOk->isEnabled()) << "a new macro needs a name";
    // Index 0 is "All", the condition under which the timeout counts. The whole table below runs
    // with it.
    form.cbConditional->setCurrentIndex(0);

    struct Case {
        QString name;
        bool taken;
        QString timeout;
        bool ok;
        bool red;
    };
    // The accepted range is 1 to 3600: both ends pass, while 0, 3601 and an empty field turn OK
    // off and colour the timeout red. An empty or taken name also turns OK off but leaves a valid
    // timeout uncoloured, so the two checks can be told apart.
    const std::vector<Case> cases = {
        {"Gate", false, "3600", true, false}, {"Gate", false, "1", true, false}, {"Gate", false, "0", false, true},
        {"Gate", false, "3601", false, true}, {"Gate", false, "", false, true},  {"", false, "3600", false, false},
        {"Gate", true, "3600", false, false}, {"Gate", true, "1", false, false},
    };
    for (const Case& c : cases) {
        // Each case sets the name, the taken flag and the timeout anew, so nothing is carried over
        // from the case before. The flag follows the text because it speaks about the name now
        // shown.
        form.edName->setText(c.name);
        dialog.setNameExists(c.taken);
        form.edTimeout->setText(c.timeout);
        QMetaObject::invokeMethod(&dialog, "on_edTimeout_textEdited", Q_ARG(QString, c.timeout));
        EXPECT_EQ(form.btOk->isEnabled(), c.ok)
            << c.name.toStdString() << " " << c.taken << " " << c.timeout.toStdString();
        EXPECT_EQ(form.edTimeout->styleSheet().contains("red"), c.red) << c.timeout.toStdString();
    }
    // "Any" stores no timeout: an out-of-range field no longer holds OK back.
    form.edName->setText("Gate");
    dialog.setNameExists(false);
    form.edTimeout->setText("0");
    // Index 1 is "Any". The timeout is 0, which the table shows refused under "All", and the name
    // is free, so the condition alone decides here.
    form.cbConditional->setCurrentIndex(1);
    EXPECT_TRUE(form.btOk->isEnabled());
    EXPECT_FALSE(form.edTimeout->isVisible());
}

TEST_F(MacroDetailDialog, TheInitialNameInOtherCaseAsksNothing)
{
    MacroDetailView dialog;
    int asked = 0;
    // Set before prepare(), so that a question asked while the dialog is being filled would be
    // counted too.
    dialog.nameChanged = [&] { ++asked; };
    dialog.initialName = "Gate alarm";
    dialog.prepare();
    // Differs from the initial name in letter case only, so it counts as the macro's own name:
    // nothing is asked and OK stays enabled. "Gate alarm 2" below is a different name and is asked
    // about once.
    dialog.form().edName->setText("GATE ALARM");
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(dialog.form().btOk->isEnabled());
    dialog.form().edName->setText("Gate alarm 2");
    EXPECT_EQ(asked, 1);
}

// ---- The detail controller

class MacroDetailController : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        profiles = std::make_shared<vms_common::kova_core::TProfileList>(true);
        {
            // The lock covers only the filling of the list and is released with this block. The
            // first test later takes the same lock again to rename a profile.
            kova::TWriteLocker writer(*profiles->lock);
            auto* standard = new vms_common::kova_core::TProfile("");
            // Stored in lower case on purpose of the check: the controller test expects "Default
            // Profile" back for id 1, while "Night" with id 4 must come back unchanged.
            standard->setName("default profile");
            standard->setId(1);
            profiles->Add(standard);
            auto* night = new vms_common::kova_core::TProfile("");
            night->setName("Night");
            night->setId(4);
            profiles->Add(night);
        }
        // Only a pointer to the servers is stored, and each test hands the controller a pointer to
        // sources. The controllers are locals of the test bodies, so they are gone before these
        // members are.
        sources.servers = &servers.servers;
        sources.profiles = profiles;
    }

    client_macros_test::FixtureServers servers;
    std::shared_ptr<vms_common::kova_core::TProfileList> profiles;
    MacroEditorSources sources;
};

TEST_F(MacroDetailController, AnyStoresNoTimeoutAndProfileOneIsTheDefaultProfile)
{
    MacroDetailCtrl detail(MacroTypeServer, noPlugins());
    detail.context = &sources;
    MacroModel macro;
    macro.name = "Gate alarm";
    // Together with profile 1 and the "All" condition this is the starting state; the answer below
    // switches the dialog to "Any" and types no timeout.
    macro.timeout = 0;
    macro.profileId = 1;
    macro.conditionAnd = true;

    DialogAnswer answer;
    answer.condition = 1;
    {
        // The outer runner looks at the field before answering() touches the form, so it sees the
        // value the dialog opened with. The block ends the runner, so that the next one can take
        // its place.
        modal_dialogs::ScopedModalRunner runner([&](QDialog& dialog) {
            // A stored timeout 0 opens as 1.
            EXPECT_EQ(detail.view().form().edTimeout->text(), QStringLiteral("1"));
            return answering(answer)(dialog);
        });
        detail.edit(macro);
        ASSERT_TRUE(detail.exec());
    }
    // The field showed 1, yet the copy holds 0: under "Any" the shown timeout is not taken over.
    EXPECT_EQ(detail.macroCopy().timeout, 0);
    EXPECT_FALSE(detail.macroCopy().conditionAnd);
    EXPECT_EQ(detail.macroCopy().profileId, 1);
    EXPECT_EQ(detail.macroCopy().profileName, "Default Profile");
    // Ends the loaded edit before the same controller is given the next macro.
    detail.clear();

    macro.conditionAnd = true;
    // 45 lies inside the allowed range and the condition is "All", so this time the timeout has to
    // survive the dialog.
    macro.timeout = 45;
    macro.profileId = 4;
    DialogAnswer all;
    // This runner lives to the end of the test and answers both remaining dialogs. It changes no
    // field, so the values checked afterwards come from the macro and the profile list.
    modal_dialogs::ScopedModalRunner runner(answering(all));
    detail.edit(macro);
    ASSERT_TRUE(detail.exec());
    EXPECT_EQ(detail.macroCopy().timeout, 45);
    EXPECT_EQ(detail.macroCopy().profileName, "Night");
    detail.clear();

    // A server whose default profile has a name of its own: the macro made for it keeps that name.
    {
        kova::TWriteLocker writer(*profiles->lock);
        (*profiles)[0]->setName("Always");
    }
    macro.profileId = 1;
    detail.edit(macro);
    ASSERT_TRUE(detail.exec());
    EXPECT_EQ(detail.macroCopy().profileId, 1);
    // Id 1 alone doesn't force the standard text: once the profile is called "Always", that name
    // is used.
    EXPECT_EQ(detail.macroCopy().profileName, "Always");
    detail.clear();
}

TEST_F(MacroDetailController, CancelChangesNothing)
{
    MacroDetailCtrl detail(MacroTypeServer, noPlugins());
    detail.context = &sources;
    MacroModel macro;
    macro.name = "Kept";
    DialogAnswer answer;
    // A name really is typed before Cancel, so finding "Kept" afterwards shows that the fields
    // reach the macro copy only through OK.
    answer.typeName = true;
    answer.name = "Typed";
    answer.ok = false;
    modal_dialogs::ScopedModalRunner runner(answering(answer));
    detail.edit(macro);
    EXPECT_FALSE(detail.exec());
    EXPECT_EQ(detail.macroCopy().name, "Kept");
    detail.clear();
}

TEST_F(MacroDetailController, PresetSignalsFollowTheMacrosOwnInFlagOrder)
{
    MacroDetailCtrl detail(MacroTypeViewer, noPlugins());
    detail.context = &sources;
    // The flags and the value are set before edit(), which is the call that fills the signal list.
    // No modal runner is needed, because edit() loads the lists without opening the dialog.
    detail.withUserButtonSignal = true;
    detail.withGenericEventSignal = true;
    detail.presetSignalValue = "Lobby.Door";
    MacroModel macro;
    detail.edit(macro);
    const auto& items = detail.signalList().listModel().items;
    // The macro has no signals of its own, so the presets start at index 0: first the user button
    // signal, then the generic event, both carrying the same value.
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].name, "UserButtonClick");
    EXPECT_EQ(items[0].sourceType, 9);
    EXPECT_EQ(items[0].textFor("value"), "Lobby.Door");
    EXPECT_EQ(items[1].name, "GenericEvent");
    EXPECT_EQ(items[1].sourceType, 11);
    detail.clear();
}

TEST_F(MacroDetailController, AStaleRemoteAnswerIsIgnoredAndOkWaitsForTheShownName)
{
    MacroDetailCtrl detail(MacroTypeViewer, noPlugins());
    detail.context = &sources;
    std::vector<std::string> asked;
    // The local check calls every name free, so OK depends on the remote answer alone.
    detail.nameExists = [](const std::string&) { return false; };
    detail.checkNameRemotely = [&](const std::string& name) { asked.push_back(name); };
    MacroModel macro;
    detail.edit(macro);
    Ui_MacroDetailView& form = detail.view().form();
    // With "Any" the timeout plays no part in whether OK is enabled.
    form.cbConditional->setCurrentIndex(1);

    // Two names are typed before either is answered, so two questions are open at once.
    form.edName->setText("Taken");
    form.edName->setText("Free");
    ASSERT_EQ(asked, (std::vector<std::string>{"Taken", "Free"}));
    EXPECT_FALSE(form.btOk->isEnabled()) << "OK waits while the shown name is asked";

    // An answer is a bare bool without the name it belongs to, so answers are matched to questions
    // by order. The first one belongs to "Taken", which is no longer shown: it must neither show
    // an error nor enable OK.
    detail.setNameExists(true);  // the answer for "Taken", typed over since
    EXPECT_FALSE(detail.view().nameErrorShown());
    EXPECT_FALSE(form.btOk->isEnabled());

    detail.setNameExists(false);  // the answer for "Free"
    EXPECT_FALSE(detail.view().nameErrorShown());
    EXPECT_TRUE(form.btOk->isEnabled());

    // Nothing else is open now, so the answer that follows is for the name on screen and takes
    // effect: the error shows, the text turns red and OK is off.
    form.edName->setText("Taken");
    detail.setNameExists(true);
    EXPECT_TRUE(detail.view().nameErrorShown());
    EXPECT_FALSE(form.btOk->isEnabled());
    EXPECT_TRUE(form.edName->styleSheet().contains("red"));
    detail.clear();
}

TEST_F(MacroDetailController, TheListsLiveInTheDialogsAreas)
{
    MacroDetailCtrl detail(MacroTypeServer, noPlugins());
    detail.context = &sources;
    MacroModel macro;
    detail.edit(macro);
    // As a child of the dialog's signal area, the list view is destroyed by Qt together with the
    // dialog. The lifetime tests further down depend on this.
    EXPECT_EQ(reinterpret_cast<QWidget*>(&detail.signalList().listView())->parentWidget(),
              detail.view().signalContainer());
    detail.clear();
}

// ---- The list

class MacrosListPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        // Two names contain "gate", in different letter case and at different places, and one
        // doesn't, which is what the search test needs.
        for (const char* name : {"Gate alarm", "Yard light", "Back GATE"}) {
            MacroModel macro;
            macro.name = name;
            macro.id = int(model.macros.size()) + 1;
            macros.push_back(macro);
        }
        // The tests take uids from the fixture's own vector and look them up in the list, so the
        // model has to keep the uids it is given.
        model.setMacros(macros);
        list.setModel(&model);
        list.resize(900, 600);
    }

    // Before any widget member.
    QApplication& application = client_macros_test::app();
    std::vector<MacroModel> macros;
    MacrosAbstractListModel model;
    MacrosListView list;
};

TEST_F(MacrosListPage, AUidSelectsItsRowOnceAndBadUidsNothing)
{
    int changes = 0;
    list.currentChanged = [&] { ++changes; };
    const QString uid = QString::fromStdString(macros[1].uidText());
    // Sixteen bytes in base64 are five groups of three plus one byte over: 5 * 4 + 4 = 24
    // characters, the last two being "==".
    ASSERT_EQ(uid.size(), 24);
    ASSERT_TRUE(uid.endsWith("=="));
    list.setCurrentUid(uid);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list.currentUid(), uid);
    // The bad uids are one that isn't base64, one that is too short and a null string. Each has to
    // leave the selection as it is and report no change.
    for (const QString& bad : {QStringLiteral("-"), QStringLiteral("AAAA"), QString()}) {
        list.setCurrentUid(bad);
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list.currentUid(), uid);
}

TEST_F(MacrosListPage, SearchFiltersInAnyCaseAndHidesFilteredRowsFromSelection)
{
    // Matches "Gate alarm" and "Back GATE" and hides "Yard light", so two of the three rows
    // remain.
    list.form().leSearch->setText("gate");
    EXPECT_EQ(list.form().lwMacros->model()->rowCount(), 2);
    EXPECT_EQ(list.searchText(), "gate");
    int changes = 0;
    list.currentChanged = [&] { ++changes; };
    // Row 1 is "Yard light", which is still in the model but hidden by the search.
    list.setCurrentUid(QString::fromStdString(macros[1].uidText()));
    EXPECT_EQ(changes, 0) << "a filtered-out macro is not selected";
    list.form().leSearch->clear();
    EXPECT_EQ(list.form().lwMacros->model()->rowCount(), 3);
}

TEST_F(MacrosListPage, TwoPaintsMakeOneRowAndItsBoxWritesTheActiveFlag)
{
    MacrosListDelegate& delegate = list.rowDelegate();
    // The delegate paints straight into a pixmap, so the test controls exactly how often a row is
    // painted and no window has to be shown.
    QPixmap canvas(200, 120);
    QPainter painter(&canvas);
    QStyleOptionViewItem option;
    // The delegate has to be told which view it paints for; the row widget is looked up in that
    // same view below.
    option.widget = list.form().lwMacros;
    const QModelIndex index = list.form().lwMacros->model()->index(0, 0);
    delegate.paint(&painter, option, index);
    QWidget* first = list.form().lwMacros->indexWidget(index);
    delegate.paint(&painter, option, index);
    ASSERT_NE(first, nullptr);
    // The second paint must find the widget of the first. A new one for each paint would pile up
    // row widgets and lose the state of the box.
    EXPECT_EQ(list.form().lwMacros->indexWidget(index), first);
    EXPECT_EQ(list.form().lwMacros->findChildren<MacroView*>().size(), 1);

    std::vector<bool> written;
    // The callback gets the macro with the new flag already in it, so false is recorded for the
    // box that was just cleared.
    model.rowChanged = [&](MacroModel& macro) { written.push_back(macro.active); };
    auto* row = qobject_cast<MacroView*>(first);
    row->form().cxMacroActive->click();
    ASSERT_EQ(written, std::vector<bool>{false});
    EXPECT_FALSE(model.macros[0].active);
    EXPECT_EQ(model.macros[0].name, "Gate alarm");

    list.setReadOnly(true);
    // The box is enabled by hand so that the click does reach it. This shows that the read-only
    // list refuses to write back by itself and doesn't rely on a greyed box.
    row->form().cxMacroActive->setEnabled(true);
    row->form().cxMacroActive->click();
    EXPECT_EQ(written.size(), 1U) << "a read-only list writes nothing back";
}

// A screen reader finds each row's "Active" box inside the row's list item, named, and ticks it with its
// toggle action (no click): the page takes that as it takes a click. The row shown again as stored is no edit.
TEST_F(MacrosListPage, AScreenReaderTicksARowsActiveBoxAndThePageTakesIt)
{
    list.show();
    std::vector<bool> written;
    model.rowChanged = [&](MacroModel& macro) { written.push_back(macro.active); };
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list.form().lwMacros);
    ASSERT_NE(accessible, nullptr);
    // Row widgets are made while painting, so the test waits until all three items exist and the
    // first has children, instead of reading them right after show().
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return accessible->childCount() == 3 && accessible->child(0)->childCount() > 0;
    })) << "the rows are made as the list paints them";
    QAccessibleInterface* row = accessible->child(0);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name).toStdString(), "Gate alarm");
    QAccessibleInterface* box = nullptr;
    for (int at = 0; at < row->childCount(); ++at) {
        if (row->child(at)->role() == QAccessible::CheckBox) {
            box = row->child(at);
        }
    }
    ASSERT_NE(box, nullptr) << "the row's \"Active\" box";
    EXPECT_EQ(box->text(QAccessible::Name).toStdString(), "Active");
    EXPECT_TRUE(box->state().checkable);
    ASSERT_TRUE(box->state().checked);
    ASSERT_NE(box->actionInterface(), nullptr);
    // Goes through the accessibility interface without a mouse or key event, so a row that
    // listened for input events only would miss the change.
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(written, std::vector<bool>{false});
    EXPECT_FALSE(model.macros[0].active);

    auto* view =
        qobject_cast<MacroView*>(list.form().lwMacros->indexWidget(list.form().lwMacros->model()->index(0, 0)));
    ASSERT_NE(view, nullptr);
    MacroModel stored = model.macros[0];
    // The model holds false after the toggle, so this shows the row a different value and the box
    // really changes. Such a change, made by setMacro(), must not be taken for an edit.
    stored.active = true;
    view->setMacro(stored);
    EXPECT_EQ(written.size(), 1U) << "the row shown as stored writes nothing back";
}

TEST_F(MacrosListPage, ReturnAndDeleteNeedRowsAndAWritableList)
{
    int returns = 0;
    int deletes = 0;
    list.returnPressed = [&] { ++returns; };
    list.deletePressed = [&] { ++deletes; };
    // With the filter empty and the list writable, each key is reported once; this is the baseline
    // for the two refusals below.
    QTest::keyClick(&list, Qt::Key_Return);
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(deletes, 1);
    // No row matches this text, so Return finds an empty list and is not reported.
    list.form().leSearch->setText("nothing like it");
    QTest::keyClick(&list, Qt::Key_Return);
    list.form().leSearch->clear();
    // All rows are back by now, so it is the read-only state that stops Delete.
    list.setReadOnly(true);
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(deletes, 1);
}

TEST_F(MacrosListPage, ARowShowsTheMacroAsStored)
{
    MacroView row(QString::fromStdString(macros[0].uidText()));
    MacroModel shown = macros[0];
    // Profile 1 without a name falls back to "Default Profile". The text is set even though the
    // frame around it is hidden for a viewer macro.
    shown.profileId = 1;
    shown.profileName = "";
    shown.valid = false;
    shown.type = MacroTypeViewer;
    row.setMacro(shown);
    EXPECT_EQ(row.form().laProfileValue->text(), QStringLiteral("Default Profile"));
    // isHidden() is used because the row is never shown: isVisible() would be false here whatever
    // the row decided.
    EXPECT_FALSE(row.form().laInvalidMacro->isHidden());
    EXPECT_TRUE(row.form().frProfile->isHidden());
    EXPECT_EQ(row.form().laSignalDescription->text(), QStringLiteral("No signals selected"));
    MacroModel ignored = shown;
    // The uid is still the row's own, so it is the id of -1 that makes setMacro() ignore this
    // macro; the label keeps the earlier name.
    ignored.id = -1;
    ignored.name = "Other";
    row.setMacro(ignored);
    EXPECT_EQ(row.form().laName->text(), QStringLiteral("Gate alarm"));
}

// The profile line names the profile as the server does: its default profile (1) under the name it has
// there, "Default Profile" (translated) for that name in any letter case or when the row has no name for it.
struct MacroRowProfile {
    int32_t id;
    const char* name;
    const char* shown;
};

// GoogleTest finds this function through the parameter's type and prints its text for a failing
// case, instead of the raw bytes of the struct.
void PrintTo(const MacroRowProfile& c, std::ostream* out)
{
    *out << c.id << " '" << c.name << "'";
}

class MacroRowProfiles : public ::testing::TestWithParam<MacroRowProfile> {};

TEST_P(MacroRowProfiles, AreNamedAsTheServerNamesThem)
{
    client_macros_test::app();
    const MacroRowProfile& c = GetParam();
    MacroModel macro;
    macro.id = 3;
    macro.name = "Door";
    macro.type = MacroTypeServer;
    macro.profileId = c.id;
    macro.profileName = c.name;
    MacroView row(QString::fromStdString(macro.uidText()));
    row.setMacro(macro);
    EXPECT_FALSE(row.form().frProfile->isHidden());
    EXPECT_EQ(row.form().laProfileValue->text().toStdString(), c.shown) << c.id << " " << c.name;
}

// The fallback belongs to id 1 only: an empty name there shows "Default Profile", while id 4 with
// an empty name shows nothing. For id 1, "DEFAULT PROFILE" is brought to the standard spelling,
// but "Always" is kept as it is.
INSTANTIATE_TEST_SUITE_P(
    Names, MacroRowProfiles,
    ::testing::Values(MacroRowProfile{1, "Always", "Always"}, MacroRowProfile{1, "", "Default Profile"},
                      MacroRowProfile{1, "DEFAULT PROFILE", "Default Profile"}, MacroRowProfile{2, "Night", "Night"},
                      MacroRowProfile{7, "Default Profile", "Default Profile"}, MacroRowProfile{4, "", ""}));

// ---- The server macros page

class ServerMacrosPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        // Request bodies are encrypted, and one test decrypts them with the site keys, so the key
        // file is in place before the page can send anything.
        keys = std::make_unique<vexor::test::ScopedTestKeyFile>(dir);
        vms_common::logger::Logger::instance().addSink(audit);
        server = servers.addServer(5, "Main");
        page.editorContext.servers = &servers.servers;
        page.auditUser = "Operator1";
        page.server = server;
        page.serverId = 5;
        // Requests are only written down, and no answer comes back by itself. A test that needs an
        // answer calls requestAnswered() or serverSends().
        page.sendRequest = [this](const vms_common::network::HttpRequestPayload& request) {
            sent.push_back(methodOf(request) + " /" + request.pathText());
            bodies.push_back(request.getBody());
        };
        page.confirmDelete = [this] { return confirm; };
        page.showStatus = [this](const QString& text) { statuses.push_back(text.toStdString()); };
        page.onModified = [this](bool value) { reports.push_back(value); };
        // Runs after the callbacks are set, so that whatever the page reports from here on is
        // recorded.
        page.init();
        // The page is open, as the operator works on it.
        page.view.show();
    }

    // The logger outlives the test; a sink left in it would go on collecting lines from later
    // tests.
    void TearDown() override { vms_common::logger::Logger::instance().removeSink(audit); }

    // The server's list as its link holds it, with a uid-less macro per name.
    void serverSends(const std::vector<std::pair<int, std::string>>& list)
    {
        {
            // The write lock ends with the inner block, before the read lock on the same list is
            // taken; asking for it while still writing could block the test for good.
            kova::TWriteLocker writer(*server->Lists().macros->lock);
            server->Lists().macros->Clear();
            for (const auto& [id, name] : list) {
                // A new object for each name, with an id but no uid, as this list arrives. That is
                // why the page has to give out uids of its own.
                auto* macro = new vms_common::kova_core::TMacro();
                macro->id = id;
                macro->name = name;
                macro->actions.Add(new vms_common::kova_core::TAction("MacroExecute", true));
                server->Lists().macros->Add(macro);
            }
        }
        kova::TReadLocker reader(*server->Lists().macros->lock);
        // The page is handed the server's own list, not a copy, so later checks can look for the
        // operator's changes in the server's objects.
        page.setMacros(server->Lists().macros.get());
    }

    // Returns copies taken under the lock, so a caller can compare them while logging goes on.
    std::vector<std::string> auditContaining(const std::string& part)
    {
        std::vector<std::string> found;
        std::lock_guard<std::mutex> lock(audit->mutex);
        for (const std::string& line : audit->lines) {
            if (line.find(part) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    void select(int row)
    {
        // The row counts in the model, not in the filtered view, and has to exist. Selection goes
        // through the uid, as elsewhere in the pages.
        page.view.setCurrentUid(QString::fromStdString(page.listModel.macros[size_t(row)].uidText()));
    }

    QApplication& application = client_macros_test::app();
    vexor::test::TempDir dir;
    std::unique_ptr<vexor::test::ScopedTestKeyFile> keys;
    // Declared before the page, which points into the servers, so the page is destroyed first.
    client_macros_test::FixtureServers servers;
    vms_common::kova_core_client::TKovaServer* server = nullptr;
    std::shared_ptr<AuditLines> audit = std::make_shared<AuditLines>();
    ServerMacrosConfigCtrl page{noPlugins()};
    std::vector<std::string> sent;
    std::vector<std::string> bodies;
    std::vector<std::string> statuses;
    std::vector<bool> reports;
    // The answer to the delete question. A test sets it to false to press "No".
    bool confirm = true;
};

TEST_F(ServerMacrosPage, ListWithoutUidsIsSavedAtOnceWithTheNewUids)
{
    serverSends({{7, "Seven"}, {9, "Nine"}});
    ASSERT_EQ(page.listModel.rowCount(), 2);
    // Each macro that got a new uid is written back in list order, and the list is then requested
    // again.
    EXPECT_EQ(sent, (std::vector<std::string>{"PUT /server/macros/7", "PUT /server/macros/9", "GET /server/macros"}));
    sent.clear();
    // The same list again: the rows keep the uids they were given.
    const std::string uid = page.listModel.macros[0].uidText();
    // Builds new objects with the same ids and again no uids, so the uid compared below can only
    // come from the row that was already there.
    serverSends({{7, "Seven"}, {9, "Nine"}});
    EXPECT_EQ(page.listModel.macros[0].uidText(), uid);
}

// The program sets no audit name of its own: every line names the operator who is logged in.
TEST_F(ServerMacrosPage, TheAuditLinesNameTheLoggedInOperator)
{
    // With no audit name set, the page takes the user name of the current login, which the next
    // line supplies.
    page.auditUser.clear();
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.userName = "demo-admin"; });
    serverSends({{7, "Seven"}, {9, "Nine"}});
    DialogAnswer create;
    create.typeName = true;
    create.name = "Door alarm";
    {
        modal_dialogs::ScopedModalRunner runner(answering(create));
        page.createMacro();
    }
    select(0);
    page.deleteSelectedMacro();
    // The login is process-wide, so it is cleared again before the checks.
    CurrentLogin::instance().reset();
    EXPECT_EQ(auditContaining(";CreatedMacro;"),
              std::vector<std::string>{"demo-admin;CreatedMacro;Operator;Setup;MacroName=Door alarm"});
    EXPECT_EQ(auditContaining(";DeletedMacro;"),
              std::vector<std::string>{"demo-admin;DeletedMacro;Operator;Setup;MacroName=Seven"});
}

// A list that arrives while the page is hidden (another tab asked for it) writes nothing: the fresh uids are
// saved once the page is opened.
TEST_F(ServerMacrosPage, AListWithoutUidsArrivingWhileThePageIsHiddenIsSavedWhenItIsOpened)
{
    // Hidden before the list arrives, since SetUp() has already shown the page.
    page.view.hide();
    serverSends({{7, "Seven"}, {9, "Nine"}});
    EXPECT_TRUE(sent.empty()) << "a page never opened writes nothing";
    EXPECT_FALSE(page.modified);
    page.view.show();
    page.pageShown();
    EXPECT_EQ(sent, (std::vector<std::string>{"PUT /server/macros/7", "PUT /server/macros/9", "GET /server/macros"}));
    sent.clear();
    // The first opening has written the new uids, so opening the page a second time finds nothing
    // left to save.
    page.pageShown();
    EXPECT_TRUE(sent.empty()) << "once";
}

TEST_F(ServerMacrosPage, ChangeCreateDeleteSaveInOrderWithAuditLines)
{
    serverSends({{7, "Seven"}, {9, "Nine"}});
    // Drops the requests that saved the new uids, so that sent and bodies hold the operator's
    // changes only and their indexes match.
    sent.clear();
    bodies.clear();

    DialogAnswer rename;
    rename.typeName = true;
    rename.name = "Seven B";
    {
        modal_dialogs::ScopedModalRunner runner(answering(rename));
        select(0);
        page.editSelectedMacro();
    }
    DialogAnswer create;
    create.typeName = true;
    create.name = "New one";
    {
        modal_dialogs::ScopedModalRunner runner(answering(create));
        page.createMacro();
    }
    // The new macro was added at the end, so row 1 is still "Nine".
    select(1);
    page.deleteSelectedMacro();
    ASSERT_TRUE(page.modified);
    page.saveMacros();
    // Changed and new macros go out first, then the deletions, then the request for a fresh list.
    // The changed and the deleted macro are addressed by id; the new one has none yet and is
    // posted to the collection.
    EXPECT_EQ(sent, (std::vector<std::string>{"PUT /server/macros/7", "POST /server/macros", "DELETE /server/macros/9",
                                              "GET /server/macros"}));
    EXPECT_EQ(auditContaining(";ChangedMacro;"),
              std::vector<std::string>{"Operator1;ChangedMacro;Operator;Setup;MacroName=Seven B"});
    EXPECT_EQ(auditContaining(";CreatedMacro;"),
              std::vector<std::string>{"Operator1;CreatedMacro;Operator;Setup;MacroName=New one"});
    EXPECT_EQ(auditContaining(";DeletedMacro;"),
              std::vector<std::string>{"Operator1;DeletedMacro;Operator;Setup;MacroName=Nine"});
    EXPECT_FALSE(page.modified);
    ASSERT_EQ(bodies.size(), 4U);
    // The bodies follow the order of sent: index 1 is the POST with the new macro, readable only
    // after decryption, and index 2 is the DELETE, which has no body.
    EXPECT_NE(crypto::decrypt(bodies[1], crypto::KeySet::site).find("New one"), std::string::npos);
    EXPECT_TRUE(bodies[2].empty());
    // The server's objects follow the rows between a change and the save.
    kova::TReadLocker reader(*server->Lists().macros->lock);
    // Two macros came from the server, one was added and one deleted: 2 + 1 - 1 = 2, with the new
    // one last.
    ASSERT_EQ(server->Lists().macros->Count(), 2);
    EXPECT_EQ((*server->Lists().macros)[1]->name, "New one");
}

TEST_F(ServerMacrosPage, CopyNamesSkipTakenNamesInAnyCase)
{
    // "Copy1 of X" would be the first choice, but the second macro has that name in lower case, so
    // the number goes up to 2.
    serverSends({{7, "X"}, {8, "copy1 of x"}});
    DialogAnswer keep;
    modal_dialogs::ScopedModalRunner runner(answering(keep));
    select(0);
    page.copySelectedMacro();
    ASSERT_EQ(page.listModel.rowCount(), 3);
    EXPECT_EQ(page.listModel.macros[2].name, "Copy2 of X");
    // The copy doesn't take over id 7 or the uid of its original, so saving it can't overwrite
    // that macro.
    EXPECT_EQ(page.listModel.macros[2].id, 0);
    EXPECT_NE(page.listModel.macros[2].uidText(), page.listModel.macros[0].uidText());
    EXPECT_EQ(auditContaining(";CopiedMacro;").size(), 1U);
}

TEST_F(ServerMacrosPage, DeletingTheLastRowSelectsTheNewLastAndAnUnsavedOneSendsNoDelete)
{
    serverSends({{7, "A"}, {8, "B"}, {9, "C"}});
    // Row 2 is the last one. After its deletion the rows are A and B, and the selection moves to B
    // at index 1, so a row stays selected for the next command.
    select(2);
    page.deleteSelectedMacro();
    EXPECT_EQ(page.view.currentUid(), QString::fromStdString(page.listModel.macros[1].uidText()));
    // The second deletion is aimed at B and answered with "No": both rows stay and only id 9 is
    // waiting to be deleted.
    confirm = false;
    page.deleteSelectedMacro();
    EXPECT_EQ(page.listModel.rowCount(), 2);
    EXPECT_EQ(page.deletedIds, std::vector<int>{9});
}

// The pages' own question: Return, pressed by habit, keeps the macro.
TEST_F(ServerMacrosPage, ReturnOnTheOwnDeleteQuestionKeepsTheMacro)
{
    // Puts the real question box in place of the fixture's ready answer.
    page.confirmDelete = macro_page_rows::askToDelete;
    serverSends({{7, "A"}, {8, "B"}});
    select(1);
    // Has to exist before the deletion starts, because deleteSelectedMacro() doesn't return until
    // the question has been answered.
    BoxReturnPress press;
    page.deleteSelectedMacro();
    ASSERT_TRUE(press.shown());
    EXPECT_EQ(press.text(), QStringLiteral("Are you sure you want to delete this Macro?"));
    EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
    EXPECT_EQ(page.listModel.rowCount(), 2);
    EXPECT_TRUE(page.deletedIds.empty());
    EXPECT_TRUE(auditContaining(";DeletedMacro;").empty());
}

TEST_F(ServerMacrosPage, RenamingRewritesExactMacroReferencesOnly)
{
    serverSends({{7, "A"}, {8, "Caller"}});
    MacroModel caller = page.listModel.macros[1];
    // The two values differ only in letter case. References are compared exactly, unlike the names
    // of copies, so only "A" becomes "B".
    caller.actionsModel.items = {action("MacroExecute", 4, "A"), action("MacroExecute", 4, "a")};
    page.listModel.updateMacro(caller);
    page.renameMacroReferences("A", "B");
    const auto& items = page.listModel.macros[1].actionsModel.items;
    EXPECT_EQ(items[0].textFor("value"), "B");
    EXPECT_EQ(items[1].textFor("value"), "a");
    // The calling macro has to be marked as changed, or the new reference would stay out of the
    // next save.
    EXPECT_TRUE(page.listModel.macros[1].modified);
}

TEST_F(ServerMacrosPage, CalendarStartOpensAMacroWithItsGenericEventSignal)
{
    DialogAnswer answer;
    std::vector<std::string> presetNames;
    // Reads the signal list while the dialog is open, before the answer closes it, so it sees what
    // the operator would see.
    modal_dialogs::ScopedModalRunner runner([&](QDialog& dialog) {
        for (const auto& signal : page.detail.signalList().listModel().items) {
            presetNames.push_back(signal.name + "=" + signal.textFor("value"));
        }
        return answering(answer)(dialog);
    });
    page.openCalendarMacro(1, "Opening");
    // The event name is made up of "voverir.start." and the name passed in: "Opening" gives
    // "voverir.start.Opening". The new macro gets the same text as its name.
    EXPECT_EQ(presetNames, std::vector<std::string>{"GenericEvent=voverir.start.Opening"});
    ASSERT_EQ(page.listModel.rowCount(), 1);
    EXPECT_EQ(page.listModel.macros[0].name, "voverir.start.Opening");
    // The preset flag has to be taken back after the dialog; otherwise the next macro opened would
    // get a generic event signal as well.
    EXPECT_FALSE(page.detail.withGenericEventSignal);
}

TEST_F(ServerMacrosPage, WithoutAServerSaveKeepsTheChangesAndSaysSo)
{
    serverSends({{7, "A"}});
    sent.clear();
    select(0);
    DialogAnswer keep;
    {
        modal_dialogs::ScopedModalRunner runner(answering(keep));
        page.editSelectedMacro();
    }
    // The server goes away after the edit, so there is a change waiting when the save is tried.
    page.server = nullptr;
    page.saveMacros();
    EXPECT_TRUE(sent.empty());
    // Both the page and the row stay marked, so the same change can still be saved once there is a
    // server.
    EXPECT_TRUE(page.modified);
    EXPECT_TRUE(page.listModel.macros[0].modified);
    EXPECT_EQ(statuses.size(), 1U);
}

TEST_F(ServerMacrosPage, ARefusedRequestMarksItsRowAgain)
{
    serverSends({{7, "A"}, {8, "B"}});
    EXPECT_FALSE(page.listModel.macros[0].modified);
    page.requestAnswered("PUT", "/server/macros/7", 200);
    // The answer carries only the method, the path and the status, so the row is found by the id
    // at the end of the path: 8 is the second macro.
    page.requestAnswered("PUT", "/server/macros/8", 500);
    EXPECT_FALSE(page.listModel.macros[0].modified);
    EXPECT_TRUE(page.listModel.macros[1].modified);
    EXPECT_TRUE(page.modified);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back());
    // Two answers but one message: the 200 is passed over in silence.
    EXPECT_EQ(statuses.size(), 1U);
}

TEST_F(ServerMacrosPage, AListArrivingDuringUnsavedEditsKeepsThemReported)
{
    serverSends({{7, "A"}});
    select(0);
    DialogAnswer keep;
    {
        modal_dialogs::ScopedModalRunner runner(answering(keep));
        page.editSelectedMacro();
    }
    // Cleared after the edit, so the reports checked below are caused by the arriving list and not
    // by the edit itself.
    reports.clear();
    sent.clear();
    serverSends({{7, "A"}});
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back()) << "Save and Cancel stay enabled";
    EXPECT_TRUE(page.modified);
}

TEST_F(ServerMacrosPage, DeviceLocationChangesTheMatchingParameterSetsOnly)
{
    serverSends({{7, "A"}});
    {
        kova::TWriteLocker writer(*server->Lists().macros->lock);
        // The action that serverSends() puts into every macro, here turned into one that refers to
        // a camera.
        auto* camera = (*server->Lists().macros)[0]->actions[0];
        camera->setParameter("deviceid", "integer", 3);
        camera->setParameter("serverid", "string", "5");
        camera->setParameter("devicetype", "string", "Camera");
        // Has the same device id and server id as the camera action and differs only in the device
        // type. Numbers alone are thus not enough to decide which action gets the new location.
        auto* io = new vms_common::kova_core::TAction("SetOutput", true);
        io->setParameter("deviceid", "integer", 3);
        io->setParameter("serverid", "string", "5");
        io->setParameter("devicetype", "string", "IO");
        (*server->Lists().macros)[0]->actions.Add(io);
    }
    // With false as the last argument the IO action gets "Hall" and the camera action is left
    // alone. The call runs with the list unlocked: the write lock ended with the block above, and
    // the read lock comes afterwards.
    page.updateDeviceLocation(5, 3, "Hall", false);
    kova::TReadLocker reader(*server->Lists().macros->lock);
    const auto* macro = (*server->Lists().macros)[0];
    ASSERT_EQ(macro->actions.Count(), 2);
    EXPECT_EQ(macro->actions[0]->getString("devicelocation"), "");
    EXPECT_EQ(macro->actions[1]->getString("devicelocation"), "Hall");
    EXPECT_TRUE(page.modified);
}

// ---- The viewer macros page

class ViewerMacrosPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        keys = std::make_unique<vexor::test::ScopedTestKeyFile>(dir);
        page.confirmDelete = [] { return true; };
        page.onModified = [this](bool value) { reports.push_back(value); };
        page.init();
    }

    // Makes a macro without signals or actions; a test that needs them adds them before handing
    // the macro to the page.
    static vms_common::kova_core_client::MacroViewer viewerMacro(int id, const std::string& name)
    {
        vms_common::kova_core_client::MacroViewer macro;
        macro.id = id;
        macro.name = name;
        return macro;
    }

    QApplication& application = client_macros_test::app();
    // The directory and the key file come before the page and so are still there while the page is
    // being destroyed.
    vexor::test::TempDir dir;
    std::unique_ptr<vexor::test::ScopedTestKeyFile> keys;
    ViewerMacrosConfigCtrl page{noPlugins()};
    std::vector<bool> reports;
};

TEST_F(ViewerMacrosPage, SaveSendsTheDeletionsBeforeTheChangedMacros)
{
    page.setMacros({viewerMacro(1, "One"), viewerMacro(2, "Two")});
    // Selects "Two", so that its id, 2, is the one to be deleted by the save.
    page.view.setCurrentUid(QString::fromStdString(page.listModel.macros[1].uidText()));
    page.deleteSelectedMacro();
    std::vector<std::string> calls;
    // The store stands for the place where viewer macros are kept. Both functions write into one
    // list, which keeps the order between deletions and saves visible.
    ViewerMacrosConfigCtrl::Store store;
    store.remove = [&](int32_t id) { calls.push_back("delete " + std::to_string(id)); };
    store.save = [&](int32_t id, const std::string& text) {
        calls.push_back("save " + std::to_string(id) + (text.empty() ? " empty" : ""));
    };
    page.saveMacros(store);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "delete 2");
    EXPECT_FALSE(page.modified);
}

TEST_F(ViewerMacrosPage, RenamingALayoutChangesOnlyLeadingNames)
{
    auto lobby = viewerMacro(1, "Lobby.Door");
    auto* click = new vms_common::kova_core::TSignal("RegionClick");
    // "Lobby" occurs twice. Only the part before the dot is the layout's name, so the result is
    // "Hall.LobbyDoor".
    click->setParameter("value", "string", "Lobby.LobbyDoor");
    lobby.expectedSignals.Add(click);
    // Written with a small "l", so it belongs to another layout: the comparison is exact and the
    // name stays.
    auto other = viewerMacro(2, "lobby.Side");
    page.setMacros({lobby, other});
    page.renameLayout("Lobby", "Hall");
    ASSERT_EQ(page.macros.size(), 2U);
    EXPECT_EQ(page.macros[0].name, "Hall.Door");
    EXPECT_EQ(page.macros[0].expectedSignals[0]->getString("value"), "Hall.LobbyDoor");
    EXPECT_EQ(page.macros[1].name, "lobby.Side");
    EXPECT_TRUE(page.modified);
}

TEST_F(ViewerMacrosPage, ClearingALayoutsReferencesFlagsTheRowsAndReportsIt)
{
    page.setMacros({viewerMacro(1, "Switcher")});
    MacroModel row = page.listModel.macros[0];
    // The reference is put directly into the row, so the list model's update path isn't involved
    // and the page has to find it by searching the actions.
    row.actionsModel.items = {action("SwitchLayout", 3, "Lobby")};
    page.listModel.macros[0] = row;
    reports.clear();
    page.clearLayoutReferences("Lobby");
    // Only the value is emptied; the action itself stays in the macro.
    EXPECT_EQ(page.listModel.macros[0].actionsModel.items[0].textFor("value"), "");
    EXPECT_TRUE(page.listModel.macros[0].modified);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back());
    // The page keeps its stored macros beside the rows, and both have to lose the reference, or
    // the old name would be left in one of them.
    ASSERT_EQ(page.macros.size(), 1U);
    EXPECT_EQ(page.macros[0].actions[0]->getString("value"), "");
}

TEST_F(ViewerMacrosPage, OpeningAButtonsExistingMacroByNameGivesItsUid)
{
    page.setMacros({viewerMacro(1, "Button A")});
    DialogAnswer keep;
    modal_dialogs::ScopedModalRunner runner(answering(keep));
    // The uid passed in is null, so the macro is looked up by its name, and the uid returned is
    // that of the existing row. No second macro is made for the button.
    const QString uid = page.openButtonMacro("Button A", QString());
    EXPECT_EQ(uid, QString::fromStdString(page.listModel.macros[0].uidText()));
    EXPECT_EQ(keep.runs, 1);
}

TEST_F(ViewerMacrosPage, DeletingTellsTheButtonPanels)
{
    page.setMacros({viewerMacro(1, "One")});
    std::vector<QString> deleted;
    page.onMacroDeleted = [&](const QString& uid) { deleted.push_back(uid); };
    // Taken before the deletion, because the row it is read from is gone afterwards.
    const QString uid = QString::fromStdString(page.listModel.macros[0].uidText());
    page.view.setCurrentUid(uid);
    page.deleteSelectedMacro();
    EXPECT_EQ(deleted, std::vector<QString>{uid});
    // The macro's id is kept for the next save, which passes it to the store's remove function.
    EXPECT_EQ(page.deletedIds, std::vector<int>{1});
}

// A name typed over in the "Macro Rules" dialog tells the button panels which macro was renamed; an edit that
// keeps the name tells nothing.
TEST_F(ViewerMacrosPage, RenamingInTheDialogTellsTheButtonPanelsTheMacrosUid)
{
    page.setMacros({viewerMacro(1, "Door"), viewerMacro(2, "Bell")});
    // The user server's answer to the typed name: free.
    page.checkName = [this](const std::string&) { page.setNameExists(false); };
    std::vector<QString> renamed;
    page.onMacroRenamed = [&](const QString& uid) { renamed.push_back(uid); };
    const QString door = QString::fromStdString(page.listModel.macros[0].uidText());
    DialogAnswer keep;
    {
        modal_dialogs::ScopedModalRunner runner(answering(keep));
        page.view.setCurrentUid(door);
        // OK is pressed here without typing, so the edit is accepted but the name is the same and
        // no panel is told.
        page.editSelectedMacro();
    }
    EXPECT_TRUE(renamed.empty());
    DialogAnswer rename;
    rename.typeName = true;
    rename.name = QStringLiteral("Lobby.Door");
    {
        modal_dialogs::ScopedModalRunner runner(answering(rename));
        page.view.setCurrentUid(door);
        page.editSelectedMacro();
    }
    ASSERT_EQ(rename.runs, 1);
    ASSERT_TRUE(rename.okEnabled);
    EXPECT_EQ(page.listModel.macros[0].name, "Lobby.Door");
    // The uid stays the same through the rename, so a panel can still find its macro by it.
    EXPECT_EQ(renamed, std::vector<QString>{door});
}

// ---- Pages destroyed while the dialog holds rows

// The dialog's rows are widgets of the dialog with controllers of their own; a page that goes away with an
// edit still loaded (the setup mode closes mid-edit) must take rows, lists and dialog down exactly once.
// What a page that went away with an edit loaded left behind.
struct MacroPagesEnding {
    // The row counts are taken before the page goes; they show that there was something to
    // destroy.
    size_t signalRows = 0;
    size_t actionRows = 0;
    size_t widgets = 0;  // of the dialog, before the page went
    bool dialogGone = false;
    bool signalAreaGone = false;
    size_t widgetsLeft = 0;
};

// The edit's three signal rows and two action rows were loaded, and they, the lists and the dialog went with
// the page.
void macroPagesExpectEveryLoadedRowGone(const MacroPagesEnding& ending)
{
    EXPECT_EQ(ending.signalRows, 3U);
    EXPECT_EQ(ending.actionRows, 2U);
    // A lower bound and not an exact count. Without it, a dialog with no widgets would also pass
    // the check that none are left.
    EXPECT_GT(ending.widgets, 10U);
    EXPECT_TRUE(ending.dialogGone && ending.signalAreaGone);
    EXPECT_EQ(ending.widgetsLeft, 0U) << "every row, list and the dialog go with the page";
}

// Takes ownership of the page, so that reset() below is what destroys it. Any page type with a
// detail controller will do.
template <typename Page>
MacroPagesEnding destroyWithRowsLoaded(std::unique_ptr<Page> page)
{
    MacroModel macro;
    macro.name = "Loaded";
    macro.signalsModel.items = {client_macros_test::fixtureSignal("Motion", {{"serverid", "5"}, {"deviceid", "5"}}, 1),
                                client_macros_test::fixtureSignal("GenericEvent", {{"value", "voverir.start.A"}}, 11),
                                client_macros_test::fixtureSignal("Motion", {{"serverid", "5"}, {"deviceid", "6"}}, 1)};
    macro.actionsModel.items = {
        client_macros_test::fixtureAction("PlaySound", {{"value", "beep.wav"}}, 3),
        client_macros_test::fixtureAction("GoToPreset", {{"serverid", "5"}, {"deviceid", "5"}}, 1)};
    // The edit is loaded and never cleared, which is the state under test.
    page->detail.edit(macro);
    MacroPagesEnding ending;
    ending.signalRows = page->detail.signalList().rowControllers().size();
    ending.actionRows = page->detail.actionList().rowControllers().size();
    // A QPointer becomes null when its object is destroyed, so these can be asked after the page
    // has gone, where a plain pointer would dangle.
    QPointer<QDialog> dialog(&page->detail.view());
    QPointer<QWidget> signalArea(page->detail.view().signalContainer());
    // findChildren() searches all levels, so widgets inside the rows are watched too and not just
    // the direct children of the dialog.
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    std::vector<QPointer<QWidget>> rows(children.begin(), children.end());
    ending.widgets = rows.size();
    page.reset();
    ending.dialogGone = dialog.isNull();
    ending.signalAreaGone = signalArea.isNull();
    for (const QPointer<QWidget>& row : rows) {
        // The bool counts as 0 or 1, so the sum is the number of widgets that outlived the page.
        ending.widgetsLeft += !row.isNull();
    }
    return ending;
}

TEST(MacroPagesLifetime, AServerPageGoesWithItsDialogsRowsLoaded)
{
    client_macros_test::app();
    // Declared before the page and still alive while the helper destroys it, since the page's
    // context and its rows refer to these servers.
    client_macros_test::FixtureServers servers;
    auto* server = servers.addServer(5, "Main");
    // The cameras have the device ids 5 and 6 that the loaded signals and the preset action name.
    client_macros_test::FixtureServers::addCamera(server, 5, "Gate");
    client_macros_test::FixtureServers::addCamera(server, 6, "Yard");
    auto page = std::make_unique<ServerMacrosConfigCtrl>(noPlugins());
    page->editorContext.servers = &servers.servers;
    page->server = server;
    page->serverId = 5;
    page->init();
    macroPagesExpectEveryLoadedRowGone(destroyWithRowsLoaded(std::move(page)));
}

TEST(MacroPagesLifetime, AViewerPageGoesWithItsDialogsRowsLoaded)
{
    client_macros_test::app();
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys(dir);
    client_macros_test::FixtureServers servers;
    // Only camera 5 exists here, so the signal for device 6 refers to a camera that isn't there.
    // It still has to get its row, as three are expected.
    client_macros_test::FixtureServers::addCamera(servers.addServer(5, "Main"), 5, "Gate");
    auto page = std::make_unique<ViewerMacrosConfigCtrl>(noPlugins());
    page->editorContext.servers = &servers.servers;
    page->init();
    macroPagesExpectEveryLoadedRowGone(destroyWithRowsLoaded(std::move(page)));
}

// ---- The user schemes page

TEST(UserSchemesPage, TheViewIsDeletedOnceWhicheverOwnerGoesFirst)
{
    client_macros_test::app();
    {
        auto container = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(container.get());
        auto schemes = std::make_shared<UserSchemesCtrl>();
        // Adding the view to the layout makes it a child of the container, so from here on both
        // the container and the controller could delete it.
        layout->addWidget(schemes->view);
        container->show();
        // The view stays hidden although its container is shown: it appears only after
        // setVisible(true).
        EXPECT_TRUE(schemes->view->isHidden());
        schemes->setVisible(true);
        schemes->setEnabled(false);
        EXPECT_TRUE(schemes->view->isVisible());
        EXPECT_FALSE(schemes->view->isEnabled());
        container.reset();  // the container goes first
        // The controller still exists but sees a null pointer, so it has nothing left to delete
        // when its turn comes.
        EXPECT_TRUE(schemes->view.isNull());
    }
    {
        auto container = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(container.get());
        auto schemes = std::make_shared<UserSchemesCtrl>();
        layout->addWidget(schemes->view);
        schemes.reset();  // the controller goes first
        // The controller has deleted its view, and Qt takes a deleted child out of its parent, so
        // the container won't delete it a second time.
        EXPECT_TRUE(container->findChildren<QWidget*>(QStringLiteral("UserSchemesView")).isEmpty());
    }
}

}  // namespace

namespace {

// The dialog's name beside its field: an empty name, another macro's, one past 256 characters, each refused
// with the shared reason (OK grey); a free name takes OK back.
TEST_F(MacroDetailController, TheNameIsRefusedWithItsReasonBesideTheField)
{
    MacroDetailCtrl detail(MacroTypeServer, noPlugins());
    detail.context = &sources;
    // No remote check is set in this test, so this function settles at once whether a name is
    // taken.
    detail.nameExists = [](const std::string& name) { return QString::fromStdString(name).trimmed() == "Gate"; };
    MacroModel macro;
    detail.edit(macro);
    Ui_MacroDetailView& form = detail.view().form();
    // Takes the timeout out of the decision, so OK follows the name alone.
    form.cbConditional->setCurrentIndex(1);
    const struct {
        QString typed;
        const char* reason;  // "" = taken: OK enabled, no reason shown
    } cases[] = {
        {QStringLiteral("Free"), ""},
        {QString(), "Macro name can't be empty: type a name"},
        {QStringLiteral("   "), "Macro name can't be empty: type a name"},
        {QStringLiteral("Gate"), "Macro name \"Gate\" already exists: choose another"},
        {QString(256, QLatin1Char('m')), ""},
        {QString(257, QLatin1Char('m')), "Macro name is too long: at most 256 characters"},
        {QString(10000, QLatin1Char('m')), "Macro name is too long: at most 256 characters"},
        {QStringLiteral("Free again"), ""},
    };
    // One dialog goes through all the cases, so each accepted name after a refused one also shows
    // that the old reason is cleared. The limit lies between the cases with 256 characters,
    // accepted, and 257, refused; a name of spaces counts as empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        form.edName->setText(c.typed);
        EXPECT_EQ(form.btOk->isEnabled(), *c.reason == '\0');
        EXPECT_EQ(detail.view().nameReason().toStdString(), c.reason);
        if (*c.reason != '\0') {
            EXPECT_EQ(form.laNameExists->text().toStdString(), c.reason);
        }
        EXPECT_EQ(form.laNameExists->isHidden(), *c.reason == '\0');
    }
    detail.clear();
}

// A name the rule refuses is never asked about: no question of an empty or overlong name goes to the server.
TEST_F(MacroDetailController, ARefusedNameIsNotAskedRemotely)
{
    MacroDetailCtrl detail(MacroTypeViewer, noPlugins());
    detail.context = &sources;
    std::vector<std::string> asked;
    detail.nameExists = [](const std::string&) { return false; };
    detail.checkNameRemotely = [&](const std::string& name) { asked.push_back(name); };
    MacroModel macro;
    detail.edit(macro);
    Ui_MacroDetailView& form = detail.view().form();
    form.cbConditional->setCurrentIndex(1);
    // The overlong name and the single space are refused on the spot, so "Free" is the first name
    // that is asked about.
    form.edName->setText(QString(10000, QLatin1Char('m')));
    form.edName->setText(QStringLiteral(" "));
    form.edName->setText(QStringLiteral("Free"));
    EXPECT_EQ(asked, std::vector<std::string>{"Free"});
    // Passing the local rules isn't enough: while the question is open OK stays off, and the
    // answer below turns it on.
    EXPECT_FALSE(form.btOk->isEnabled()) << "OK waits for the answer";
    detail.setNameExists(false);
    EXPECT_TRUE(form.btOk->isEnabled());
    detail.clear();
}

}  // namespace
