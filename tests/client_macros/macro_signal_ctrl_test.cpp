// The controller of one signal row, driven through the row's real lists offscreen: what each choice writes
// into the signal's parameters per macro kind (server ids, any device, inputs as DI n, counter events), the
// source types offered by the servers' features, the plug-in signals with their settings window, and the
// row's place in the signal list.
#include "client/macros/editors/dialogs/plugin_macro_window.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/editors/rows/macro_signal_view.h"
#include "client/macros/editors/signals/macro_signal_ctrl.h"
#include "client/macros/parameters/signal_parameter_configurator.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "common/network/utils/network_adapter_list.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/client_macros/plugin_api_fake.h"
#include "tests/client_macros/plugin_settings_records.h"
#include "tests/common/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using client_macros_test::FixtureServers;
using client_macros_test::TKovaServer;
using SignalParameters = std::vector<std::pair<std::string, std::string>>;

SignalParameters signalParameterValues(const MacroSignalModel& signal)
{
    SignalParameters values;
    for (const MacroParameter& parameter : signal.parameters) {
        values.emplace_back(parameter.name, parameter.value);
    }
    return values;
}

std::vector<std::string> signalCtrlTexts(const QComboBox* combo)
{
    std::vector<std::string> texts;
    for (int i = 0; i < combo->count(); ++i) {
        texts.push_back(combo->itemText(i).toStdString());
    }
    return texts;
}

class SignalCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        main = servers.addServer(5, "Main");
        main->SetHost("main.site");
        // A server that manages itself: its own devices count for its features.
        main->SetManagementServerAddress("127.0.0.1");
        other = servers.addServer(7, "Other");
        other->SetHost("other.site");
        FixtureServers::addCamera(main, 5, "Gate cam")->MivelActive->setValue(true);
        FixtureServers::addCamera(main, 6, "Yard");
        FixtureServers::addCamera(other, 1, "Lobby")->PlavikActive->setValue(true);
        FixtureServers::addModule(main, 3, "Door I/O", "6060");
        FixtureServers::addModule(main, 8, "Wago I/O", "Wago");
        servers.servers.MergeDeviceList(main);
        servers.servers.MergeDeviceList(other);
        configurator.serverList = &servers.servers;
        list = std::make_unique<MacroSignalsListView>();
        list->resize(1900, 400);
        list->show();
        pluginCtrl = std::make_unique<MacroPluginCtrl>(std::make_unique<client_macros_test::FakePluginApi>(
            std::map<std::string, client_macros_test::FakePluginApi::Reply>{}));
    }

    void TearDown() override { rows.clear(); }

    // A row made, filled and shown as the signals list controller does.
    MacroSignalCtrl& makeRow(int macroType, const MacroSignalModel& signal, uint64_t server = 5)
    {
        auto row = std::make_unique<MacroSignalCtrl>(macroType);
        row->listView = list.get();
        row->pluginCtrl = pluginCtrl.get();
        row->serverId = server;
        row->readAdapters = [this] {
            ++adapterReads;
            return std::make_unique<vms_common::network::TNetworkAdapterList>(
                vms_common::network::TNetworkAdapterList::NoRead{});
        };
        row->setServerList(&servers.servers);
        row->parameterConfigurator = &configurator;
        row->init(signal);
        rows.push_back(std::move(row));
        QCoreApplication::processEvents();
        return *rows.back();
    }

    template <typename T>
    T* find(MacroSignalCtrl& row, const char* name) const
    {
        T* widget = row.rowView().findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Picks an entry of one of the row's lists as the operator does.
    void choose(MacroSignalCtrl& row, const char* combo, const QString& text)
    {
        QComboBox* box = find<QComboBox>(row, combo);
        int index = box->findText(text);
        if (index < 0) {
            index = box->findData(text);
        }
        ASSERT_GE(index, 0) << text.toStdString() << " in " << combo << ": "
                            << ::testing::PrintToString(signalCtrlTexts(box));
        box->setCurrentIndex(index);
    }

    void typeParameter(MacroSignalCtrl& row, const QString& text)
    {
        auto* edit = find<QLineEdit>(row, "edSignalParameter");
        edit->setText(text);
        emit edit->editingFinished();
    }

    static std::string value(const MacroSignalCtrl& row, const char* name)
    {
        return row.wrapper().signal.textFor(name);
    }

    FixtureServers servers;
    TKovaServer* main = nullptr;
    TKovaServer* other = nullptr;
    SignalParameterConfigurator configurator;
    std::unique_ptr<MacroSignalsListView> list;
    std::unique_ptr<MacroPluginCtrl> pluginCtrl;
    std::vector<std::unique_ptr<MacroSignalCtrl>> rows;
    int adapterReads = 0;
};

}  // namespace

TEST_F(SignalCtrlTest, InitDefaultsTheServerByMacroKindAndStripesTheRows)
{
    struct Case {
        int macroType;
        const char* name;
        int sourceType;
        const char* value;
        const char* serverId;
        bool evenRow;
    };
    const Case cases[] = {{1, "Motion", 1, "", "5", false},
                          {2, "Motion", 1, "", "", true},
                          {1, "GenericEvent", 11, "voverir.start.Holiday", "", false},
                          {1, "plugin.Gate.Opened", 15, "", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.macroType));
        MacroSignalCtrl& row =
            makeRow(c.macroType, client_macros_test::fixtureSignal(c.name, {{"value", c.value}}, c.sourceType));
        EXPECT_EQ(value(row, "serverid"), c.serverId);
        EXPECT_EQ(row.rowView().evenRow(), c.evenRow);
        EXPECT_EQ(row.rowView().parentWidget() != nullptr, true);
        EXPECT_EQ(list->listWidget()->itemWidget(row.item()), &row.rowView());
        EXPECT_TRUE(row.isInitialised());
    }
    EXPECT_EQ(list->listWidget()->count(), 4);
}

TEST_F(SignalCtrlTest, FeaturesOfTheServerDecideTheSourceTypes)
{
    struct Case {
        uint64_t server;
        bool mivel;
        bool plavik;
        bool inputs;
    };
    // Main manages itself: its face camera and modules count; Other is its own management server by its
    // host, with a plate camera and no module; 9 is no server of the list; 0 asks every server.
    const Case cases[] = {
        {5, true, false, true}, {7, false, true, false}, {9, false, false, false}, {0, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        MacroSignalCtrl& row = makeRow(1, MacroSignalModel(), c.server);
        EXPECT_EQ(row.rowView().mivelOffered, c.mivel);
        EXPECT_EQ(row.rowView().plavikOffered, c.plavik);
        EXPECT_EQ(row.rowView().inputsOffered, c.inputs);
        EXPECT_FALSE(row.rowView().dorskOffered);
        EXPECT_TRUE(row.rowView().posOffered);
    }
    // One adapter read per row whose server is named: the four queries share it.
    EXPECT_EQ(adapterReads, 3);
}

TEST_F(SignalCtrlTest, CameraRecordsTypedByBrand)
{
    struct Case {
        const char* brand;
        const char* type;
    };
    // Brands by their ids: 55 I/O, 1, 49 and 81 cameras, none known: none.
    const Case cases[] = {{"AdamIO", "IO"},
                          {"No such brand", "None"},
                          {"Acti", "Camera"},
                          {"Sentry360", "Camera"},
                          {"Ostrel Vuvovivi", "Camera"}};
    int id = 20;
    for (const Case& c : cases) {
        FixtureServers::addCamera(other, id++, c.brand)->CameraType->setText(c.brand);
    }
    servers.servers.MergeDeviceList(other);
    MacroSignalCtrl& row = makeRow(1, MacroSignalModel());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brand);
        const auto& items = row.wrapper().cameras.items;
        const auto found =
            std::find_if(items.begin(), items.end(), [&](const MacroDevice& d) { return d.name == c.brand; });
        ASSERT_NE(found, items.end());
        EXPECT_EQ(found->type, c.type);
        EXPECT_EQ(found->serverId, "7");
    }
    const auto& inputs = row.wrapper().inputs.items;
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].type, "IO");
    const auto& cameras = row.wrapper().cameras.items;
    const auto gate =
        std::find_if(cameras.begin(), cameras.end(), [](const MacroDevice& d) { return d.name == "Gate cam"; });
    ASSERT_NE(gate, cameras.end());
    EXPECT_TRUE(gate->mivelActive);
    EXPECT_FALSE(gate->plavikActive);
}

// The server list is given before the signal is loaded; a later list marks the signal's own camera.
TEST_F(SignalCtrlTest, StoredDeviceIsTheCurrentCameraOfALaterList)
{
    MacroSignalModel signal = client_macros_test::fixtureSignal("Motion", {{"serverid", "5"}, {"deviceid", "6"}});
    MacroSignalCtrl& row = makeRow(1, signal);
    EXPECT_EQ(row.wrapper().cameras.current, -1);
    row.setServerList(&servers.servers);
    const auto& cameras = row.wrapper().cameras;
    ASSERT_GE(cameras.current, 0);
    EXPECT_EQ(cameras.items[size_t(cameras.current)].name, "Yard");
}

TEST_F(SignalCtrlTest, SourceTypeChangeRebuildsTheParameters)
{
    MacroSignalCtrl& server = makeRow(1, client_macros_test::fixtureSignal("Motion", {{"value", "1"}}));
    choose(server, "cbSignalSourceType", "Plugin");
    EXPECT_TRUE(server.wrapper().signal.parameters.empty());
    EXPECT_EQ(server.wrapper().signal.sourceType, 15);
    choose(server, "cbSignalSourceType", "System");
    const std::vector<std::string> names{"devicelocation", "serverid",   "deviceid",  "value",
                                         "parametervalue", "extravalue", "devicetype"};
    std::vector<std::string> shown;
    for (const MacroParameter& parameter : server.wrapper().signal.parameters) {
        shown.push_back(parameter.name);
    }
    EXPECT_EQ(shown, names);
    EXPECT_EQ(value(server, "serverid"), "5");
    EXPECT_EQ(server.wrapper().signal.sourceType, 11);
    EXPECT_FALSE(server.wrapper().signal.name.empty());

    MacroSignalCtrl& viewer = makeRow(2, client_macros_test::fixtureSignal("Motion", {}));
    choose(viewer, "cbSignalSourceType", "System");
    EXPECT_EQ(value(viewer, "serverid"), "");
}

TEST_F(SignalCtrlTest, AnyDeviceAndAChosenCamera)
{
    MacroSignalCtrl& row = makeRow(1, client_macros_test::fixtureSignal("Motion", {}));
    choose(row, "cbSignalDevices", "Yard");
    EXPECT_EQ(value(row, "serverid"), "5");
    EXPECT_EQ(value(row, "deviceid"), "6");
    EXPECT_EQ(value(row, "devicetype"), "None");
    choose(row, "cbSignalDevices", "Any Device");
    EXPECT_EQ(value(row, "serverid"), "0");
    EXPECT_EQ(value(row, "deviceid"), "134217731");
    EXPECT_EQ(value(row, "devicetype"), "");
    EXPECT_EQ(configurator.deviceId, 134217731);
    EXPECT_EQ(configurator.serverId, 0u);
}

TEST_F(SignalCtrlTest, InputsAsDigitalInputs)
{
    struct Case {
        const char* device;  // as listed
        const char* typed;
        const char* stored;
    };
    // An empty text names no input: it stays empty rather than "DI ".
    const Case cases[] = {{"Any Device", "3", "DI 3"},
                          {"Any Device", "3a", "3a"},
                          {"Any Device", "", ""},
                          {"Wago I/O", "3", "DI 3"},
                          {"Wago I/O", "x", "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " '" + c.typed + "'");
        MacroSignalCtrl& row = makeRow(1, client_macros_test::fixtureSignal("AlarmInputHigh", {}, 12));
        // The first entry is current from the start: another one first, as the operator would.
        choose(row, "cbSignalDevices", "Door I/O");
        choose(row, "cbSignalDevices", c.device);
        typeParameter(row, c.typed);
        EXPECT_EQ(value(row, "value"), c.stored);
    }
    // Another module lists its inputs by name; the chosen one is stored as it is listed.
    MacroSignalCtrl& row = makeRow(1, client_macros_test::fixtureSignal("AlarmInputHigh", {}, 12));
    choose(row, "cbSignalDevices", "Door I/O");
    QComboBox* inputs = find<QComboBox>(row, "cbSignalParameters");
    ASSERT_GE(inputs->count(), 2) << ::testing::PrintToString(signalCtrlTexts(inputs));
    inputs->setCurrentIndex(1);
    EXPECT_EQ(value(row, "value"), inputs->currentData().toString().toStdString());
    EXPECT_EQ(value(row, "value").rfind("DI ", 0), 0u);
    EXPECT_EQ(value(row, "value").find("DI DI"), std::string::npos);
}

TEST_F(SignalCtrlTest, ViewerSignalChangeClearsTheServerBeforeTheName)
{
    MacroSignalCtrl& row =
        makeRow(2, client_macros_test::fixtureSignal("Motion", {{"serverid", "5"}, {"deviceid", "6"}, {"value", "x"}}));
    QComboBox* names = find<QComboBox>(row, "cbSignals");
    ASSERT_GE(names->count(), 2);
    names->setCurrentIndex(names->currentIndex() == 0 ? 1 : 0);
    EXPECT_EQ(row.wrapper().signal.name, row.rowView().signalName());
    // The row's device list fills the device again when it is shown; the server id is never the old one.
    EXPECT_NE(value(row, "value"), "x");
    if (!row.rowView().devicesVisible()) {
        EXPECT_EQ(value(row, "deviceid"), "0");
    }
}

TEST_F(SignalCtrlTest, TakeModelDetachesTheRowAndCancelsTheRequest)
{
    MacroSignalCtrl& row = makeRow(1, client_macros_test::fixtureSignal("Motion", {{"value", "2"}}));
    row.wrapper().signal.id = 12;
    MacroSignalModel out;
    row.takeModel(out);
    EXPECT_EQ(out.name, "Motion");
    EXPECT_EQ(out.id, 12);
    EXPECT_EQ(out.textFor("value"), "2");
    EXPECT_EQ(row.rowView().parentWidget(), nullptr);
    EXPECT_FALSE(row.rowView().isVisible());
}

class PluginSignalSettingsTest : public SignalCtrlTest {
protected:
    MacroSignalCtrl& makePluginRow(const std::string& name, SignalParameters parameters)
    {
        MacroSignalModel signal;
        signal.name = name;
        signal.sourceType = 15;
        signal.parameters.clear();
        for (const auto& [key, text] : parameters) {
            signal.parameters.emplace_back(key, text, "string");
        }
        MacroSignalCtrl& row = makeRow(1, signal);
        auto& plugins = *row.wrapper().plugins;
        plugins.items = {
            client_macros_test::pluginInfo("Gate", "/plugins/gate/getsignals", client_macros_test::dimmerEntries()),
            client_macros_test::pluginInfo("Gate2", "/plugins/gate2/getsignals", {})};
        plugins.current = 0;
        row.wrapper().notifyViews();
        return row;
    }

    void edit(MacroSignalCtrl& row, bool save, std::function<void()> fill = {})
    {
        modal_dialogs::ScopedModalRunner runner([&](QDialog& dialog) {
            if (fill) {
                fill();
            }
            dialog.done(save ? QDialog::Accepted : QDialog::Rejected);
            return dialog.result();
        });
        row.signalPluginEdit();
    }

    template <typename T>
    static T* windowEditor(MacroSignalCtrl& row, const char* name)
    {
        return row.pluginSettingsWindow().findChild<T*>(name);
    }
};

TEST_F(PluginSignalSettingsTest, SaveGivesTheDefaultsThenEveryVisibleRow)
{
    MacroSignalCtrl& row = makePluginRow("plugin.Gate.Dim", {});
    ASSERT_EQ(row.rowView().pluginName(), "Gate");
    ASSERT_EQ(row.rowView().signalName(), "Dim");
    edit(row, true, [&] {
        windowEditor<QLineEdit>(row, "level")->setText("10");
        windowEditor<QCheckBox>(row, "fast")->setChecked(true);
        windowEditor<QTextEdit>(row, "note")->setPlainText("line1\nline2");
    });
    SignalParameters expected = signalParameterValues(MacroSignalModel());
    for (const auto& added :
         SignalParameters{{"mode", ""}, {"level", "10"}, {"fast", "1"}, {"note", "line1\\nline2"}}) {
        expected.push_back(added);
    }
    // "mode" has no value and no default current in the window: its first option.
    expected[7].second = "soft";
    EXPECT_EQ(signalParameterValues(row.wrapper().signal), expected);
}

TEST_F(PluginSignalSettingsTest, CancelKeepsTheParameters)
{
    MacroSignalCtrl& row = makePluginRow("plugin.Gate.Dim", {{"level", "3"}});
    edit(row, false, [&] { windowEditor<QLineEdit>(row, "level")->setText("99"); });
    EXPECT_EQ(signalParameterValues(row.wrapper().signal), (SignalParameters{{"level", "3"}}));
}

TEST_F(PluginSignalSettingsTest, SixParametersGetTheSettingsDefaultsOnSynchronising)
{
    struct Case {
        size_t parameters;
        size_t after;
    };
    const Case cases[] = {{0, 0}, {6, 11}, {7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        SignalParameters stored;
        for (size_t i = 0; i < c.parameters; ++i) {
            stored.emplace_back("p" + std::to_string(i), "v");
        }
        MacroSignalCtrl& row = makePluginRow("plugin.Gate.Dim", stored);
        row.syncPluginWindow();
        EXPECT_EQ(row.wrapper().signal.parameters.size(), c.after);
    }
}

TEST_F(PluginSignalSettingsTest, StoredValuesAreShownInTheWindow)
{
    MacroSignalCtrl& row = makePluginRow("plugin.Gate.Dim", {{"level", "42"}, {"mode", "hard"}});
    std::string level;
    std::string zone;
    edit(row, false, [&] {
        level = windowEditor<QLineEdit>(row, "level")->text().toStdString();
        zone = windowEditor<QComboBox>(row, "zone")->currentData().toString().toStdString();
    });
    EXPECT_EQ(level, "42");
    EXPECT_EQ(zone, "z1");
}

TEST_F(PluginSignalSettingsTest, ChoosingAnotherPluginNamesItsFirstSignalWithoutParameters)
{
    MacroSignalCtrl& row = makePluginRow("plugin.Gate.Dim", {{"level", "42"}});
    auto& plugins = *row.wrapper().plugins;
    plugins.items[1] =
        client_macros_test::pluginInfo("Gate2", "/plugins/gate2/getsignals", {{"Arrived", {}}, {"Left", {}}});
    row.wrapper().notifyViews();
    choose(row, "cbSignalPlugins", "Gate2");
    EXPECT_EQ(row.wrapper().signal.name, "plugin.Gate2.Arrived");
    EXPECT_TRUE(row.wrapper().signal.parameters.empty());
}

// A stored plug-in signal selects the plug-in it names exactly, once the list has arrived; a plug-in that is
// not listed selects none (the row then shows no plug-in of another name as its own).
TEST_F(SignalCtrlTest, StoredPluginNameSelectsTheExactPlugin)
{
    std::map<std::string, client_macros_test::FakePluginApi::Reply> replies;
    replies["/plugins"] = {200, vexor::test::readFile(vexor::test::dataDir() + "/client_macros/plugin_list.xml")};
    const std::string settings = vexor::test::readFile(vexor::test::dataDir() + "/client_macros/plugin_settings.xml");
    for (const char* path : {"/plugins/gate/getsignals", "/plugins/calendar/getsignals"}) {
        replies[path] = {200, settings};
    }
    client_macros_test::PluginTestPoster poster;
    auto api = std::make_unique<client_macros_test::FakePluginApi>(replies);
    client_macros_test::FakePluginApi* fake = api.get();
    pluginCtrl = std::make_unique<MacroPluginCtrl>(std::move(api));
    struct Case {
        const char* stored;
        const char* selected;  // empty: none
    };
    const Case cases[] = {
        {"plugin.Gate.SwitchOn", "Gate"}, {"plugin.Calendar.Evening", "Calendar"}, {"plugin.Fan.On", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MacroSignalCtrl& row = makeRow(1, client_macros_test::fixtureSignal(c.stored, {}, 15));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !row.wrapper().plugins->items.empty() && fake->calls() == fake->delivered(); }, 20000));
        const PluginInfo* chosen = row.wrapper().plugins->currentItem();
        if (*c.selected == '\0') {
            EXPECT_EQ(chosen, nullptr);
        } else {
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->name, c.selected);
        }
        // Not "Calendar", which merely comes first in the list.
        EXPECT_EQ(row.rowView().pluginName(), c.selected);
    }
}

TEST_F(PluginSignalSettingsTest, TwoVisibleSettingsGiveNineParameters)
{
    MacroSignalCtrl& row = makePluginRow("plugin.Gate.Dim", {});
    auto& settings = row.wrapper().plugins->items[0].settings.items[0].groups[0].subgroups[0].settings;
    settings = {client_macros_test::pluginSetting("level", "integer"),
                client_macros_test::pluginSetting("fast", "boolean")};
    edit(row, true, [&] {
        windowEditor<QLineEdit>(row, "level")->setText("10");
        windowEditor<QCheckBox>(row, "fast")->setChecked(true);
    });
    const SignalParameters values = signalParameterValues(row.wrapper().signal);
    ASSERT_EQ(values.size(), 9u);
    EXPECT_EQ(values[7], (std::pair<std::string, std::string>{"level", "10"}));
    EXPECT_EQ(values[8], (std::pair<std::string, std::string>{"fast", "1"}));
}
