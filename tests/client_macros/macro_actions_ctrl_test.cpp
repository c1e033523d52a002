// The controller of a macro's action list, offscreen: fresh ids on loading, the selection after adding,
// deleting and copying, moves, the map context each row hands to the rows below it, and the edited list
// given back in row order.
#include "client/macros/editors/actions/macro_actions_ctrl.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_action_view.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/parameters/action_parameter_configurator.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "tests/client_macros/action_parameters_fixture.h"
#include "tests/client_macros/plugin_api_fake.h"

#include <QAbstractItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using client_macros_test::fixtureAction;

// The actions controller is built on the plugin controller it gets by reference, so the two are
// created and destroyed in a fixed order. Each test drives the controller through its public calls
// and then compares three things: the list model, the rows' edited actions and the widgets the
// list shows.
class ActionsCtrlTest : public client_macros_test::ParameterSourcesFixture {
protected:
    void SetUp() override
    {
        ParameterSourcesFixture::SetUp();
        // The fake plugin API starts with an empty table of replies; the tests here use built-in
        // action names.
        plugins = std::make_unique<MacroPluginCtrl>(std::make_unique<client_macros_test::FakePluginApi>(
            std::map<std::string, client_macros_test::FakePluginApi::Reply>{}));
        ctrl = std::make_unique<MacroActionsCtrl>(2, *plugins);
        // The context has to be set before a test loads rows, because loading already builds the
        // rows' parameter choices.
        ctrl->context = &sources;
        ctrl->view().resize(1900, 400);
        ctrl->view().show();
    }

    // Runs SetUp backwards: the controller goes before the plugin controller it was given, and the
    // base fixture goes last.
    void TearDown() override
    {
        ctrl.reset();
        plugins.reset();
        ParameterSourcesFixture::TearDown();
    }

    // Puts the actions into a list model of their own, with its other fields at their defaults,
    // and hands it over in one call. Ids given in the actions are only input; the controller
    // replaces them.
    void load(std::vector<MacroActionModel> actions)
    {
        MacroActionsModel list;
        list.items = std::move(actions);
        ctrl->setModel(list);
    }

    // The ids of the rows' edited actions, in row order.
    std::vector<int> rowIds() const
    {
        // Asks each row for its action instead of reading the stored list, so a row that is out of
        // step with the list model shows up when this is compared with modelIds().
        std::vector<int> ids;
        for (const auto& row : ctrl->rowControllers()) {
            MacroActionModel action;
            row->getModel(action);
            ids.push_back(action.id);
        }
        return ids;
    }

    std::vector<int> modelIds() const
    {
        std::vector<int> ids;
        for (const MacroActionModel& action : ctrl->listModel().items) {
            ids.push_back(action.id);
        }
        return ids;
    }

    // The row forms in the order the list shows them.
    std::vector<const QWidget*> shownForms() const
    {
        // Collects widget addresses, not contents. Comparing them with rowForms() proves that list
        // position i shows the very form that row controller i owns, which equal-looking rows
        // could not prove.
        std::vector<const QWidget*> forms;
        QCustomDragListWidget* list = ctrl->view().listWidget();
        for (int i = 0; i < list->count(); ++i) {
            forms.push_back(list->itemWidget(list->item(i)));
        }
        return forms;
    }

    std::vector<const QWidget*> rowForms() const
    {
        std::vector<const QWidget*> forms;
        for (const auto& row : ctrl->rowControllers()) {
            forms.push_back(&row->rowView());
        }
        return forms;
    }

    std::unique_ptr<MacroPluginCtrl> plugins;
    std::unique_ptr<MacroActionsCtrl> ctrl;
};

MacroActionModel withId(MacroActionModel action, int id)
{
    action.id = id;
    return action;
}

}  // namespace

TEST_F(ActionsCtrlTest, LoadingGivesFreshIdsAndSelectsTheFirst)
{
    struct Case {
        std::vector<int> stored;
        std::vector<int> given;
    };
    // New ids start one above the highest stored id. With 0, 0, 0 the highest is 0, which gives 1,
    // 2, 3; with 5, 1, 1 it is 5, which gives 6, 7, 8, so no new id equals a stored one.
    const Case cases[] = {{{0, 0, 0}, {1, 2, 3}}, {{5, 1, 1}, {6, 7, 8}}};
    for (const Case& c : cases) {
        ctrl->clear();
        std::vector<MacroActionModel> actions;
        for (int id : c.stored) {
            actions.push_back(withId(fixtureAction("PlaySound", {}, 3), id));
        }
        load(actions);
        EXPECT_EQ(modelIds(), c.given);
        EXPECT_EQ(rowIds(), c.given);
        EXPECT_EQ(ctrl->listModel().selectedIndex, 0);
        EXPECT_EQ(shownForms(), rowForms());
    }
}

TEST_F(ActionsCtrlTest, DeletingTheSelectedLastRowSelectsTheNewLast)
{
    load({fixtureAction("PlaySound", {}, 3), fixtureAction("PlaySound", {}, 3), fixtureAction("PlaySound", {}, 3)});
    // Moving the list's current row is followed by selectAction(), which brings the controller's
    // selectedIndex to 2. The ASSERT below stops the test if the deletion would not start from the
    // last row.
    ctrl->view().listWidget()->setCurrentRow(2);
    ctrl->selectAction();
    ASSERT_EQ(ctrl->listModel().selectedIndex, 2);
    ctrl->deleteAction();
    // Index 2 no longer exists once two rows are left, so the selection falls back to 1. The
    // remaining rows keep the ids 1 and 2.
    EXPECT_EQ(ctrl->listModel().selectedIndex, 1);
    EXPECT_EQ(modelIds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(rowIds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(shownForms(), rowForms());
    // Deleting down to no row leaves no selection.
    ctrl->deleteAction();
    ctrl->deleteAction();
    EXPECT_TRUE(ctrl->rowControllers().empty());
    EXPECT_EQ(ctrl->view().listWidget()->count(), 0);
    EXPECT_EQ(ctrl->listModel().selectedIndex, -1);
    ctrl->deleteAction();  // nothing selected: nothing happens
}

TEST_F(ActionsCtrlTest, CopyTakesTheShownEditsWithANewId)
{
    // Loading selects row 0, so the copy further down is taken from the "Beep" row without an
    // explicit selection.
    load({fixtureAction("PlaySound", {{"value", "Beep"}}, 3), fixtureAction("PlaySound", {}, 3)});
    // Edited in the row, not yet written back.
    ctrl->rowControllers()[0]->wrapper().action.setParameter("value", "Alarm", "string");
    // The copy goes to the end and becomes the selection: two rows become three and selectedIndex
    // is 2. Its text must be "Alarm"; a copy of the stored action would still say "Beep".
    ctrl->copyAction();
    ASSERT_EQ(ctrl->rowControllers().size(), 3u);
    EXPECT_EQ(ctrl->listModel().selectedIndex, 2);
    MacroActionModel copy;
    ctrl->rowControllers()[2]->getModel(copy);
    EXPECT_EQ(copy.id, 3);
    EXPECT_EQ(copy.textFor("value"), "Alarm");
    EXPECT_EQ(copy.name, "PlaySound");

    // A new row also goes to the end, is selected and takes the next free id, 4 after 3.
    ctrl->addAction();
    EXPECT_EQ(ctrl->listModel().selectedIndex, 3);
    EXPECT_EQ(rowIds(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(shownForms(), rowForms());
}

TEST_F(ActionsCtrlTest, GetModelGivesEveryRowsEditsInRowOrder)
{
    load({fixtureAction("PlaySound", {{"value", "Beep"}}, 3), fixtureAction("PlaySound", {{"value", "Alarm"}}, 3),
          fixtureAction("PlaySound", {{"value", "Beep"}}, 3)});
    // This edit exists only in the row until getModel() collects it, and it has to travel with the
    // row through the moves below.
    ctrl->rowControllers()[1]->wrapper().action.setParameter("value", "Door", "string");
    // The first row dragged below the last: the list moves the form, then reports.
    QAbstractItemModel* rows = ctrl->view().listWidget()->model();
    // Qt counts the destination before the move, as the row to insert in front of, so 3 means the
    // end of a three-row list. Moving row 0 there turns 1, 2, 3 into 2, 3, 1.
    ASSERT_TRUE(rows->moveRows(QModelIndex(), 0, 1, QModelIndex(), 3));
    EXPECT_EQ(rowIds(), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(shownForms(), rowForms());
    ASSERT_TRUE(rows->moveRows(QModelIndex(), 2, 1, QModelIndex(), 0));
    EXPECT_EQ(rowIds(), (std::vector<int>{1, 2, 3}));
    // Repeats the first move so that getModel() below is checked on an order that differs from the
    // loaded one.
    ASSERT_TRUE(rows->moveRows(QModelIndex(), 0, 1, QModelIndex(), 3));
    // A move beyond the list changes nothing.
    ctrl->moveAction(0, 3);
    EXPECT_EQ(rowIds(), (std::vector<int>{2, 3, 1}));

    MacroActionsModel edited;
    ctrl->getModel(edited);
    ASSERT_EQ(edited.items.size(), 3u);
    EXPECT_EQ(edited.items[0].id, 2);
    EXPECT_EQ(edited.items[0].textFor("value"), "Door");
    EXPECT_EQ(edited.items[1].id, 3);
    EXPECT_EQ(edited.items[2].id, 1);
    EXPECT_EQ(edited.items[2].textFor("value"), "Beep");
    // Any row controller still present after the list is given back must have its form hidden.
    for (const auto& row : ctrl->rowControllers()) {
        EXPECT_FALSE(row->rowView().isVisible());
    }
}

TEST_F(ActionsCtrlTest, PanelChoicesFollowTheLayoutOfTheRowsAbove)
{
    std::vector<std::string> layoutsSeen;
    // Replaces the editor for SelectPanel with one that records the layout name in force whenever
    // panel choices are built. It has to be in place before load(), since loading already builds
    // them.
    ctrl->configurator().editors["SelectPanel"] = [&](MacroParameterModel& model) {
        layoutsSeen.push_back(ctrl->configurator().layoutName);
        model.items = {{ctrl->configurator().layoutName + " panel", "1", false}};
    };
    // The first row puts "Alpha" into the shared context, so the panel row below it builds its
    // choices for that layout and then adds its own value, panel "1".
    load({fixtureAction("SwitchLayout", {{"value", "Alpha"}}, 3), fixtureAction("SelectPanel", {{"value", "1"}}, 3)});
    ASSERT_FALSE(layoutsSeen.empty());
    EXPECT_EQ(layoutsSeen.back(), "Alpha");
    EXPECT_EQ(ctrl->configurator().layoutName, "Alpha");
    EXPECT_EQ(ctrl->configurator().panelName, "1");

    // The panel row dragged above the layout row: its choices are built without a layout.
    layoutsSeen.clear();
    QAbstractItemModel* rows = ctrl->view().listWidget()->model();
    // Moves row 1 in front of row 0. Only the first recorded build is checked: at that point no
    // row above has set a layout.
    ASSERT_TRUE(rows->moveRows(QModelIndex(), 1, 1, QModelIndex(), 0));
    ASSERT_FALSE(layoutsSeen.empty());
    EXPECT_EQ(layoutsSeen.front(), "");
    // A layout change resets panel and map context before the rows are read again.
    ctrl->configurator().mapImageUid = "img";
    // Layout and panel come back because the rows set them again. No row sets a map, so "img" is
    // dropped and both map fields end as "-".
    ctrl->mapPanelActionChanged(ryx::MapPanelAction::switchLayout);
    EXPECT_EQ(ctrl->configurator().layoutName, "Alpha");
    EXPECT_EQ(ctrl->configurator().panelName, "1");
    EXPECT_EQ(ctrl->configurator().mapImageUid, "-");
    EXPECT_EQ(ctrl->configurator().mapItemUid, "-");
}
