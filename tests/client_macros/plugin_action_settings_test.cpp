// A plug-in action's settings through the plug-in window: the window shows the action's stored values (a
// stored \r\n as a line break), an action without parameters gets the settings' defaults, Save stores the
// executing path and one parameter per visible row, Cancel keeps the action.
#include "client/macros/editors/actions/macro_action_ctrl.h"
#include "client/macros/editors/dialogs/plugin_macro_window.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_action_view.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/client_macros/plugin_api_fake.h"
#include "tests/client_macros/plugin_settings_records.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using ActionParameters = std::vector<std::pair<std::string, std::string>>;

ActionParameters actionParameterValues(const MacroActionModel& action)
{
    ActionParameters values;
    for (const MacroParameter& parameter : action.parameters) {
        values.emplace_back(parameter.name, parameter.value);
    }
    return values;
}

class PluginActionSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        pluginCtrl = std::make_unique<MacroPluginCtrl>(std::make_unique<client_macros_test::FakePluginApi>(
            std::map<std::string, client_macros_test::FakePluginApi::Reply>{}));
        list = std::make_unique<MacroActionsListView>();
        list->resize(1900, 200);
    }

    // A plug-in action row whose plug-in list holds Gate and Lights (the list as a reply leaves it).
    MacroActionCtrl& makeRow(const std::string& name, ActionParameters parameters)
    {
        row = std::make_unique<MacroActionCtrl>(1, *pluginCtrl);
        row->listView = list.get();
        row->defaultServerId = 5;
        row->loadDevices(nullptr);
        MacroActionModel action;
        action.name = name;
        action.sourceType = 8;
        action.parameters.clear();
        for (const auto& [key, value] : parameters) {
            action.parameters.emplace_back(key, value, "string");
        }
        row->init(action);
        auto& plugins = *row->wrapper().plugins;
        plugins.items = {
            client_macros_test::pluginInfo("Gate", "/plugins/gate/run", client_macros_test::dimmerEntries()),
            client_macros_test::pluginInfo("Lights", "/plugins/lights/getactions",
                                           client_macros_test::dimmerEntries())};
        plugins.current = 1;
        row->wrapper().notifyViews();
        return *row;
    }

    QTableWidget* table() const { return row->pluginSettingsWindow().parametersTable(); }
    template <typename T>
    T* windowEditor(const char* name) const
    {
        return row->pluginSettingsWindow().findChild<T*>(name);
    }

    // Runs the window through the modal runner: fill does what the operator does, then Save or Cancel.
    void edit(bool save, std::function<void()> fill = {})
    {
        modal_dialogs::ScopedModalRunner runner([&](QDialog& dialog) {
            if (fill) {
                fill();
            }
            dialog.done(save ? QDialog::Accepted : QDialog::Rejected);
            return dialog.result();
        });
        row->editPluginAction();
    }

    std::unique_ptr<MacroPluginCtrl> pluginCtrl;
    std::unique_ptr<MacroActionsListView> list;
    std::unique_ptr<MacroActionCtrl> row;
};

}  // namespace

TEST_F(PluginActionSettingsTest, SaveStoresTheExecutingPathAndEveryVisibleRow)
{
    MacroActionCtrl& action = makeRow("plugin.Lights.Dim", {});
    ASSERT_EQ(action.rowView().pluginName(), "Lights");
    ASSERT_EQ(action.rowView().actionName(), "Dim");
    std::string shownLevel;
    edit(true, [&] {
        // Without parameters the action took the settings' defaults, which the window shows.
        shownLevel = windowEditor<QLineEdit>("level")->text().toStdString();
        windowEditor<QLineEdit>("level")->setText("10");
        windowEditor<QCheckBox>("fast")->setChecked(true);
        windowEditor<QTextEdit>("note")->setPlainText("line1\nline2");
    });
    EXPECT_EQ(shownLevel, "5");
    // "zone" depends on "mode", whose choice offers no zone: its row is hidden and not stored.
    EXPECT_EQ(actionParameterValues(action.wrapper().action),
              (ActionParameters{{"pluginurl", "/plugins/lights/executeaction"},
                                {"mode", "soft"},
                                {"level", "10"},
                                {"fast", "1"},
                                {"note", "line1\\nline2"}}));
    EXPECT_EQ(action.wrapper().action.name, "plugin.Lights.Dim");
}

TEST_F(PluginActionSettingsTest, APathWithoutTheReadingPartIsStoredAsItIs)
{
    MacroActionCtrl& action = makeRow("plugin.Gate.Dim", {});
    ASSERT_EQ(action.rowView().pluginName(), "Gate");
    edit(true);
    ASSERT_FALSE(action.wrapper().action.parameters.empty());
    EXPECT_EQ(action.wrapper().action.parameters.front().value, "/plugins/gate/run");
}

TEST_F(PluginActionSettingsTest, StoredValuesAreShownAndCancelKeepsThem)
{
    const ActionParameters stored{{"pluginurl", "/plugins/lights/executeaction"},
                                  {"mode", "hard"},
                                  {"zone", "z1"},
                                  {"level", "7"},
                                  {"fast", "1"},
                                  {"note", "a\\r\\nb\\nc"}};
    MacroActionCtrl& action = makeRow("plugin.Lights.Dim", stored);
    std::string note;
    std::string zone;
    bool zoneHidden = true;
    edit(false, [&] {
        note = windowEditor<QTextEdit>("note")->toPlainText().toStdString();
        zone = windowEditor<QComboBox>("zone")->currentData().toString().toStdString();
        zoneHidden = table()->isRowHidden(1);
    });
    // The stored \r\n is one line break in the window, as is the long text's own \n.
    EXPECT_EQ(note, "a\nb\nc");
    EXPECT_EQ(zone, "z1");
    EXPECT_FALSE(zoneHidden);
    EXPECT_EQ(actionParameterValues(action.wrapper().action), stored);
}

TEST_F(PluginActionSettingsTest, CancelOnAnActionWithoutParametersLeavesTheDefaults)
{
    MacroActionCtrl& action = makeRow("plugin.Lights.Dim", {});
    edit(false);
    EXPECT_EQ(actionParameterValues(action.wrapper().action),
              (ActionParameters{{"mode", "soft"}, {"zone", "z1"}, {"level", "5"}, {"fast", "0"}, {"note", ""}}));
}

TEST_F(PluginActionSettingsTest, AnActionTheListDoesNotOfferIsLeftWithoutParametersOnSave)
{
    MacroActionCtrl& action = makeRow("plugin.Lights.Flash", {{"level", "3"}});
    edit(true);
    EXPECT_TRUE(action.wrapper().action.parameters.empty());
}

TEST_F(PluginActionSettingsTest, PasswordsShownInTheWindowLeaveThePluginList)
{
    MacroActionCtrl& action = makeRow("plugin.Lights.Dim", {{"secret", "hunter2"}});
    auto& settings = action.wrapper().plugins->items[1].settings.items[0].groups[0].subgroups[0].settings;
    settings.push_back(client_macros_test::pluginSetting("secret", "password"));
    std::string shown;
    edit(true, [&] { shown = windowEditor<QLineEdit>("secret")->text().toStdString(); });
    EXPECT_EQ(shown, "hunter2");
    EXPECT_EQ(settings.back().value, "");
    ASSERT_FALSE(action.wrapper().action.parameters.empty());
    EXPECT_EQ(action.wrapper().action.parameters.back().name, "secret");
    EXPECT_EQ(action.wrapper().action.parameters.back().value, "hunter2");
}

// A stored action of a plug-in that the list does not offer shows no plug-in of another name as its own, so
// saving the window never gives it another plug-in's path and settings.
TEST_F(PluginActionSettingsTest, AnUnlistedPluginShowsNoneAndSavesNoOtherPluginsPath)
{
    MacroActionCtrl& action = makeRow("plugin.Fan.On", {{"speed", "3"}});
    action.wrapper().plugins->current = -1;  // what the stored name selects once the list arrived
    action.wrapper().notifyViews();
    EXPECT_EQ(action.rowView().pluginName(), "");
    EXPECT_EQ(action.rowView().pluginIndex(), -1);
    edit(true);
    for (const MacroParameter& parameter : action.wrapper().action.parameters) {
        EXPECT_NE(parameter.name, "pluginurl");
    }
    EXPECT_EQ(action.wrapper().action.name, "plugin.Fan.On");
}

// After a change of source type the list's first plug-in is the row's own choice.
TEST_F(PluginActionSettingsTest, TheFirstPluginAfterAChangeOfSourceType)
{
    MacroActionCtrl& action = makeRow("", {});
    action.wrapper().plugins->current = 0;
    action.wrapper().notifyViews();
    EXPECT_EQ(action.rowView().pluginName(), "Gate");
}
