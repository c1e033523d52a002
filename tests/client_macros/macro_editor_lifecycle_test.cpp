// The list controllers' lifetimes with their rows: three action and three signal rows; the middle one
// deleted, one copied, one dragged, the edited lists taken, the rows cleared and the controllers destroyed as
// the macro detail controller does; and rows deleted while one of their own dialogs is open (the nested loop
// of a modal dialog runs whatever clears the list). Run under the address sanitizer.
#include "client/macros/editors/actions/macro_action_ctrl.h"
#include "client/macros/editors/actions/macro_actions_ctrl.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_action_view.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/editors/rows/macro_signal_view.h"
#include "client/macros/editors/signals/macro_signals_ctrl.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/helpers/color_conversions.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "tests/client_macros/action_parameters_fixture.h"
#include "tests/client_macros/plugin_api_fake.h"
#include "tests/client_macros/plugin_settings_records.h"

#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class EditorLifecycle : public client_macros_test::ParameterSourcesFixture {
protected:
    void SetUp() override
    {
        ParameterSourcesFixture::SetUp();
        pluginCtrl = std::make_unique<MacroPluginCtrl>(std::make_unique<client_macros_test::FakePluginApi>(
            std::map<std::string, client_macros_test::FakePluginApi::Reply>{}));
        actions = std::make_unique<MacroActionsCtrl>(1, *pluginCtrl);
        actions->context = &sources;
        actions->defaultServerId = 5;
        signalList = std::make_unique<MacroSignalsCtrl>(1, *pluginCtrl);
        signalList->serverId = 5;
        signalList->serverList = &fixture.servers;
        signalList->context = &sources;
    }

    void TearDown() override
    {
        // The detail controller's order: its list controllers (rows first), then the plug-in source.
        signalList.reset();
        actions.reset();
        pluginCtrl.reset();
        ParameterSourcesFixture::TearDown();
    }

    void loadThree()
    {
        MacroActionsModel actionList;
        actionList.items = {client_macros_test::fixtureAction("PlaySound", {{"value", "beep.wav"}}, 3),
                            client_macros_test::fixtureAction("GoToPreset", {{"serverid", "5"}, {"deviceid", "5"}}, 1),
                            client_macros_test::fixtureAction("plugin.Gate.Dim", {}, 8)};
        actions->setModel(actionList);
        MacroSignalsModel signalModels;
        signalModels.items = {client_macros_test::fixtureSignal("Motion", {{"serverid", "5"}, {"deviceid", "5"}}, 1),
                              client_macros_test::fixtureSignal("GenericEvent", {{"value", "voverir.start.A"}}, 11),
                              client_macros_test::fixtureSignal("plugin.Gate.Dim", {}, 15)};
        signalList->setModel(signalModels);
        for (auto* plugins : {actions->rowControllers()[2]->wrapper().plugins.get(),
                              signalList->rowControllers()[2]->wrapper().plugins.get()}) {
            plugins->items = {client_macros_test::pluginInfo("Gate", "/plugins/gate/getactions",
                                                             client_macros_test::dimmerEntries())};
            plugins->current = 0;
        }
        actions->rowControllers()[2]->wrapper().notifyViews();
        signalList->rowControllers()[2]->wrapper().notifyViews();
    }

    void selectAction(int row)
    {
        actions->view().listWidget()->setCurrentRow(row);
        actions->selectAction();
    }
    void selectSignal(int row)
    {
        signalList->listView().listWidget()->setCurrentRow(row);
        signalList->selectSignal();
    }

    std::unique_ptr<MacroPluginCtrl> pluginCtrl;
    std::unique_ptr<MacroActionsCtrl> actions;
    std::unique_ptr<MacroSignalsCtrl> signalList;
};

}  // namespace

TEST_F(EditorLifecycle, RowsDeletedCopiedMovedTakenAndCleared)
{
    loadThree();
    selectAction(1);
    actions->deleteAction();
    selectSignal(1);
    signalList->deleteSignal();
    ASSERT_EQ(actions->rowControllers().size(), 2u);
    ASSERT_EQ(signalList->rowControllers().size(), 2u);
    actions->copyAction();
    signalList->copySignal();
    actions->moveAction(0, 2);
    signalList->moveSignal(0, 2);
    EXPECT_EQ(actions->view().listWidget()->count(), 3);
    EXPECT_EQ(signalList->listView().listWidget()->count(), 3);

    MacroActionsModel actionList;
    actions->getModel(actionList);
    MacroSignalsModel signalModels;
    signalList->completeSignals();
    signalList->takeModel(signalModels);
    ASSERT_EQ(actionList.items.size(), 3u);
    ASSERT_EQ(signalModels.items.size(), 3u);
    EXPECT_EQ(signalModels.items[2].name, "Motion");

    actions->clear();
    signalList->clearSignalCtrls();
    EXPECT_EQ(actions->view().listWidget()->count(), 0);
    EXPECT_EQ(signalList->listView().listWidget()->count(), 0);

    // The next edit reuses both controllers.
    loadThree();
    EXPECT_EQ(actions->rowControllers().size(), 3u);
    EXPECT_EQ(signalList->rowControllers().size(), 3u);
}

TEST_F(EditorLifecycle, RowsDeletedWhileTheirDialogsAreOpen)
{
    loadThree();
    // Whatever runs in the dialog's nested loop deletes the row that opened it.
    {
        modal_dialogs::ScopedModalRunner runner([this](QDialog&) {
            selectSignal(2);
            signalList->deleteSignal();
            return int(QDialog::Accepted);
        });
        signalList->rowControllers()[2]->signalPluginEdit();
    }
    EXPECT_EQ(signalList->rowControllers().size(), 2u);
    {
        modal_dialogs::ScopedModalRunner runner([this](QDialog&) {
            selectAction(2);
            actions->deleteAction();
            return int(QDialog::Accepted);
        });
        actions->rowControllers()[2]->editPluginAction();
    }
    EXPECT_EQ(actions->rowControllers().size(), 2u);
    {
        modal_dialogs::ScopedModalRunner runner([this](QDialog&) {
            actions->clear();
            return int(QDialog::Accepted);
        });
        actions->rowControllers()[0]->editRequest();
    }
    EXPECT_TRUE(actions->rowControllers().empty());
    {
        modal_dialogs::ScopedModalRunner runner([this](QDialog&) {
            signalList->clearSignalCtrls();
            return int(QDialog::Rejected);
        });
        signalList->rowControllers()[0]->signalPluginEdit();
    }
    EXPECT_TRUE(signalList->rowControllers().empty());
}

// The colour dialog of a "SetOSDColor" row runs while the list is cleared: the row's handler stops.
TEST_F(EditorLifecycle, RowDeletedWhileItsColourDialogIsOpen)
{
    MacroActionsModel actionList;
    actionList.items = {
        client_macros_test::fixtureAction("SetOSDColor", {{"value", colorToHexString(QColor(0x12, 0x34, 0x56))}})};
    actions->setModel(actionList);
    QComboBox* colors = actions->rowControllers()[0]->rowView().findChild<QComboBox*>("cbActionParameterList");
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->currentText(), "Custom color");
    // Another colour first, so that choosing "Custom color" is a change.
    colors->setCurrentIndex(colors->currentIndex() == 0 ? 1 : 0);
    int asked = 0;
    modal_dialogs::ScopedModalRunner runner([this, &asked](QDialog&) {
        ++asked;
        actions->clear();
        return int(QDialog::Accepted);
    });
    colors->setCurrentIndex(colors->findText("Custom color"));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(actions->rowControllers().empty());
}

// The signal row's plug-in window opened with the row's own button; the list is cleared while the window is
// open, so the button and its row go while the button still delivers its click.
TEST_F(EditorLifecycle, RowDeletedWhileItsOwnButtonRunsItsWindow)
{
    loadThree();
    QPointer<QWidget> form = &signalList->rowControllers()[2]->rowView();
    QWidget* button = form->findChild<QWidget*>("btSignalPluginEdit");
    ASSERT_NE(button, nullptr);
    int asked = 0;
    modal_dialogs::ScopedModalRunner runner([this, &asked](QDialog&) {
        ++asked;
        signalList->clearSignalCtrls();
        return int(QDialog::Accepted);
    });
    QMetaObject::invokeMethod(button, "click");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(signalList->rowControllers().empty());
    // The form goes once the event loop runs again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 10000));
}
