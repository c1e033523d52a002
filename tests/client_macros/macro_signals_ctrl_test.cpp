// The controller of a macro's signal list over its real list view and row controllers offscreen: fresh ids
// on load, the selection through adds, copies (of the row's shown edits) and deletes, drags that reorder the
// signals and the row controllers alike, presets, and the edited list handed back in row order.
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/editors/rows/macro_signal_view.h"
#include "client/macros/editors/signals/macro_signals_ctrl.h"
#include "client/macros/parameters/signal_parameter_configurator.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/client_macros/plugin_api_fake.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using client_macros_test::fixtureSignal;

// Three views of the same list are compared: the controller's list model, the models held by the
// row controllers, and the widgets in the list view. rowNames, listNames and widgetNames read one
// each, so a step that updates just one of them shows up as a difference.
class SignalsCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        main = servers.addServer(5, "Main");
        client_macros_test::FixtureServers::addCamera(main, 5, "Gate cam");
        servers.servers.MergeDeviceList(main);
        plugins = std::make_unique<MacroPluginCtrl>(std::make_unique<client_macros_test::FakePluginApi>(
            std::map<std::string, client_macros_test::FakePluginApi::Reply>{}));
        // The controller is built on a reference to the plug-in controller, which therefore has to
        // exist first and live longer. Type 1 makes it a server macro's list.
        ctrl = std::make_unique<MacroSignalsCtrl>(1, *plugins);
        // Server id and list are set before any load, since new rows and the parameter
        // configurator take them from here.
        ctrl->serverId = 5;
        ctrl->serverList = &servers.servers;
        ctrl->listView().resize(1900, 400);
        ctrl->listView().show();
    }

    void TearDown() override
    {
        // Goes first because it still refers to plugins.
        ctrl.reset();
        plugins.reset();
    }

    // Without a second argument no row is marked as selected, and the controller picks one itself.
    void load(std::vector<MacroSignalModel> signalList, int selected = -1)
    {
        MacroSignalsModel list;
        list.items = std::move(signalList);
        list.selectedIndex = selected;
        ctrl->setModel(list);
    }

    // Name and "value" start out equal. Tests edit "value" alone, so an edit stays distinguishable
    // from the signal it began as. The id is a wish at most: loading replaces it.
    static MacroSignalModel named(const std::string& name, int id)
    {
        MacroSignalModel signal = fixtureSignal(name, {{"value", name}}, 11);
        signal.id = id;
        return signal;
    }

    // The rows' edited signals' names, in row order.
    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        for (const auto& row : ctrl->rowControllers()) {
            MacroSignalModel signal;
            row->getModel(signal);
            names.push_back(signal.textFor("value"));
        }
        return names;
    }
    std::vector<std::string> listNames() const
    {
        std::vector<std::string> names;
        for (const MacroSignalModel& signal : ctrl->listModel().items) {
            names.push_back(signal.textFor("value"));
        }
        return names;
    }
    // Which row controller's view each list row shows, by the row's "value".
    std::vector<std::string> widgetNames() const
    {
        // A list row whose widget belongs to no row controller adds nothing, so the result gets
        // shorter and the comparison fails.
        std::vector<std::string> names;
        QCustomDragListWidget* list = ctrl->listView().listWidget();
        for (int i = 0; i < list->count(); ++i) {
            for (const auto& row : ctrl->rowControllers()) {
                if (list->itemWidget(list->item(i)) == &row->rowView()) {
                    names.push_back(row->wrapper().signal.textFor("value"));
                }
            }
        }
        return names;
    }
    std::vector<int> ids() const
    {
        std::vector<int> result;
        for (const MacroSignalModel& signal : ctrl->listModel().items) {
            result.push_back(signal.id);
        }
        return result;
    }

    client_macros_test::FixtureServers servers;
    client_macros_test::TKovaServer* main = nullptr;
    std::unique_ptr<MacroPluginCtrl> plugins;
    std::unique_ptr<MacroSignalsCtrl> ctrl;
};

}  // namespace

TEST_F(SignalsCtrlTest, LoadedSignalsGetIdsAboveTheLargestAndTheFirstIsSelected)
{
    load({named("a", 5), named("b", 1), named("c", 1)});
    // Numbering starts above the largest loaded id, 5, and runs in list order, which also
    // separates the two signals that shared id 1.
    EXPECT_EQ(ids(), (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(ctrl->listModel().selectedIndex, 0);
    EXPECT_EQ(ctrl->rowControllers().size(), 3u);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ctrl->listView().listWidget()->count(), 3);
    EXPECT_EQ(ctrl->configurator().serverList, &servers.servers);
    EXPECT_EQ(ctrl->configurator().serverId, 5u);
}

TEST_F(SignalsCtrlTest, AnEmptyListKeepsItsSelectionAndMakesNoRows)
{
    load({}, 3);
    EXPECT_TRUE(ctrl->rowControllers().empty());
    // The index is handed through unchanged, even though no item 3 exists; it is not set to 0 or
    // -1.
    EXPECT_EQ(ctrl->listModel().selectedIndex, 3);
}

TEST_F(SignalsCtrlTest, AddGivesADefaultSignalSelected)
{
    load({});
    ctrl->addSignal();
    ASSERT_EQ(ctrl->listModel().items.size(), 1u);
    EXPECT_EQ(ctrl->listModel().selectedIndex, 0);
    MacroSignalModel added;
    ctrl->rowControllers()[0]->getModel(added);
    // Type 0 means that no source has been chosen yet.
    EXPECT_EQ(added.sourceType, 0);
    EXPECT_EQ(added.parameters.size(), MacroSignalModel::defaultParameters().size());
    // A server macro's new row takes the edited server.
    EXPECT_EQ(added.textFor("serverid"), "5");
}

TEST_F(SignalsCtrlTest, PresetSignalsCarryTheirValueCodeAndName)
{
    load({named("a", 1)});
    ctrl->addPresetSignal("Lobby.Button", 9, "UserButtonClick");
    ASSERT_EQ(ctrl->listModel().items.size(), 2u);
    const MacroSignalModel& preset = ctrl->listModel().items[1];
    EXPECT_EQ(preset.name, "UserButtonClick");
    EXPECT_EQ(preset.sourceType, 9);
    EXPECT_EQ(preset.textFor("value"), "Lobby.Button");
    // Loading turned id 1 into 2, and the preset takes the next number.
    EXPECT_EQ(preset.id, 3);
    EXPECT_EQ(ctrl->listModel().selectedIndex, 1);
}

TEST_F(SignalsCtrlTest, CopyTakesTheRowsShownEditsWithANewId)
{
    load({named("a", 1), named("b", 2)});
    // Changes the row's model alone, as typing in the row would; the list model still says "b" at
    // this point.
    ctrl->rowControllers()[1]->wrapper().signal.setParameter("value", "edited", "string");
    ctrl->listView().listWidget()->setCurrentRow(1);
    // The list view's current row becomes the controller's selection here, and copySignal works on
    // that selection.
    ctrl->selectSignal();
    ctrl->copySignal();
    ASSERT_EQ(ctrl->listModel().items.size(), 3u);
    // The original at index 1 shows the edit too: the row's state is brought into the list model,
    // not just into the copy.
    EXPECT_EQ(listNames(), (std::vector<std::string>{"a", "edited", "edited"}));
    // Ids 1 and 2 became 3 and 4 on loading, so the copy gets 5.
    EXPECT_EQ(ctrl->listModel().items[2].id, 5);
    EXPECT_EQ(ctrl->listModel().items[2].name, "b");
    EXPECT_EQ(ctrl->listModel().selectedIndex, 2);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"a", "edited", "edited"}));
}

TEST_F(SignalsCtrlTest, DeleteSelectsTheRowThatTakesThePlace)
{
    struct Case {
        int count;
        int deleted;
        int selected;
        std::vector<std::string> left;
    };
    // The selection keeps its index if a row moves up into it, else it goes to the new last row:
    // deleting 2 of 3 gives 1, deleting 1 of 3 stays at 1. Deleting the sole row gives -1.
    const Case cases[] = {{3, 2, 1, {"a", "b"}}, {3, 1, 1, {"a", "c"}}, {3, 0, 0, {"b", "c"}}, {1, 0, -1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " delete " + std::to_string(c.deleted));
        // Drops the rows of the previous case, so each case starts from an empty list.
        ctrl->clearSignalCtrls();
        std::vector<MacroSignalModel> list;
        for (int i = 0; i < c.count; ++i) {
            list.push_back(named(std::string(1, char('a' + i)), i));
        }
        load(list);
        ctrl->listView().listWidget()->setCurrentRow(c.deleted);
        ctrl->selectSignal();
        ctrl->deleteSignal();
        EXPECT_EQ(ctrl->listModel().selectedIndex, c.selected);
        EXPECT_EQ(listNames(), c.left);
        EXPECT_EQ(rowNames(), c.left);
        EXPECT_EQ(widgetNames(), c.left);
    }
    ctrl->deleteSignal();  // nothing selected: nothing happens
    EXPECT_TRUE(ctrl->listModel().items.empty());
}

TEST_F(SignalsCtrlTest, MovesReorderSignalsAndRowControllersAlike)
{
    load({named("a", 1), named("b", 2), named("c", 3)});
    ctrl->rowControllers()[0]->wrapper().signal.setParameter("value", "a2", "string");
    // The second number is the position the signal ends up at: "a2" moves from 0 to the end and
    // the others close up. The row's edit comes along into the list model.
    ctrl->moveSignal(0, 2);
    EXPECT_EQ(listNames(), (std::vector<std::string>{"b", "c", "a2"}));
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"b", "c", "a2"}));
    // The selected index stays at 0, where "b" now stands.
    EXPECT_EQ(ctrl->listModel().selectedIndex, 0);
    ctrl->moveSignal(2, 0);
    EXPECT_EQ(listNames(), (std::vector<std::string>{"a2", "b", "c"}));
    // Valid positions run from 0 to 2, so a target equal to the count and a negative source are
    // both ignored.
    ctrl->moveSignal(0, 3);
    ctrl->moveSignal(-1, 0);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"a2", "b", "c"}));
}

TEST_F(SignalsCtrlTest, TakeModelGivesEveryRowsEditsInRowOrder)
{
    load({named("a", 1), named("b", 2), named("c", 3)});
    // The edit is made at index 2 and read back at index 0 below, so it has to travel with its
    // row.
    ctrl->rowControllers()[2]->wrapper().signal.setParameter("value", "c2", "string");
    ctrl->moveSignal(2, 0);
    MacroSignalsModel out;
    ctrl->takeModel(out);
    ASSERT_EQ(out.items.size(), 3u);
    EXPECT_EQ(out.items[0].textFor("value"), "c2");
    EXPECT_EQ(out.items[1].textFor("value"), "a");
    EXPECT_EQ(out.items[2].textFor("value"), "b");
    EXPECT_EQ(out.selectedIndex, 0);
    for (const auto& row : ctrl->rowControllers()) {
        // The row views are released from the list widget, so the widget's child cleanup no longer
        // reaches them and the row controllers can outlast the hand-over.
        EXPECT_EQ(row->rowView().parentWidget(), nullptr);
    }
    // The rows stay until the next edit clears them.
    EXPECT_EQ(ctrl->rowControllers().size(), 3u);
    ctrl->clearSignalCtrls();
    EXPECT_EQ(ctrl->listView().listWidget()->count(), 0);
}

TEST_F(SignalsCtrlTest, CompleteSignalsNamesEveryRow)
{
    load({});
    ctrl->addSignal();
    ctrl->addSignal();
    QComboBox* types = ctrl->rowControllers()[1]->rowView().findChild<QComboBox*>("cbSignalSourceType");
    ASSERT_NE(types, nullptr);
    // Chosen by visible text through the real box, so the row fills its signals as it does for a
    // user.
    types->setCurrentIndex(types->findText("System"));
    // Emptied after the source was chosen, since that choice may already have filled in a name;
    // completeSignals must now supply the one the row shows.
    ctrl->rowControllers()[1]->wrapper().signal.name.clear();
    ctrl->completeSignals();
    EXPECT_FALSE(ctrl->rowControllers()[1]->wrapper().signal.name.empty());
    EXPECT_EQ(ctrl->rowControllers()[1]->wrapper().signal.name, ctrl->rowControllers()[1]->rowView().signalName());
}
