// The signal row of the macro editor, offscreen, driven through its real combo boxes: source types, the
// device list with its "Any Device" entry and feature filters, servers with and without "All", plug-in
// signals, which lists each change refills, and the parameter's choices.
#include "client/macros/editors/rows/macro_signal_view.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/signal_parameter_configurator.h"
#include "common/base/events/event_types.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using client_macros_test::FixtureServers;
using client_macros_test::TKovaServer;

// Reads the entries top to bottom as the box shows them, so a comparison with an expected list
// also checks the sorting and the place of fixed entries such as "Any Device".
std::vector<std::string> signalComboTexts(const QComboBox* combo)
{
    std::vector<std::string> texts;
    for (int i = 0; i < combo->count(); ++i) {
        texts.push_back(combo->itemText(i).toStdString());
    }
    return texts;
}

// Builds an entry for the wrapper's device lists. The feature flags stay at the model's defaults;
// a test that needs one sets it on the returned value. The type is "Camera" even for the entry
// SetUp puts among the inputs.
MacroDevice signalDevice(const std::string& server, int id, const std::string& name, const std::string& location)
{
    MacroDevice device;
    device.serverId = server;
    device.deviceId = id;
    device.name = name;
    device.location = location;
    device.type = "Camera";
    return device;
}

// The fixture plays the part of the row's owner. A choice in a combo box reaches one of the
// callbacks set in makeRow, which writes it into wrapper.signal and calls notifyViews; the row,
// registered as a view of that wrapper, then shows the new state. showSignal enters the same loop
// from the model's side.
class SignalRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        main = servers.addServer(5, "Main");
        other = servers.addServer(7, "Other");
        FixtureServers::addCamera(main, 5, "Gate cam");
        FixtureServers::addModule(other, 3, "Door I/O", "6060");
        configurator.serverList = &servers.servers;
        // Each of the three cameras carries a different feature flag, so a filter by feature
        // leaves exactly one of them and the name tells which filter ran.
        auto faces = signalDevice("5", 5, "Gate cam", "Hall");
        faces.mivelActive = true;
        auto plates = signalDevice("5", 6, "Barrier", "Hall");
        plates.plavikActive = true;
        auto counter = signalDevice("7", 1, "Lobby", "");
        counter.dorskActive = true;
        // The order matters: "Gate cam" is added first but sorts after "Barrier", so a test can
        // tell "first added" from "first shown".
        wrapper.cameras.items = {faces, plates, counter};
        wrapper.inputs.items = {signalDevice("7", 3, "Door I/O", "Hall")};
    }

    // The wrapper was given the row's bare pointer by addView, so the row is taken out while it
    // still exists. A test that never called makeRow has nothing to remove.
    void TearDown() override
    {
        if (row) {
            wrapper.removeView(row.get());
        }
    }

    // Replaces any earlier row, so references and widget pointers taken from that row must not be
    // used after a second call. Type 1 stands for a server macro and type 2 for a viewer macro in
    // these tests. The wrapper is kept, and with it the signal set by earlier showSignal calls.
    MacroSignalView& makeRow(int macroType)
    {
        if (row) {
            // Has to come before the assignment below, which destroys the old row; the wrapper
            // would otherwise keep a pointer to a dead view and call it on the next notifyViews.
            wrapper.removeView(row.get());
        }
        row = std::make_unique<MacroSignalView>(macroType);
        row->serverList = &servers.servers;
        row->parameterConfigurator = &configurator;
        // Offers every optional source type, so the list is complete unless a test switches one
        // off.
        row->mivelOffered = row->plavikOffered = row->posOffered = row->inputsOffered = row->dorskOffered = true;
        row->onSourceTypeChanged = [this] {
            wrapper.signal.sourceType = row->sourceType();
            wrapper.notifyViews();
        };
        // The location goes to two places: the signal's parameter, which is what gets stored, and
        // the camera list, which is told the location separately. Both are set before the views
        // are notified, so they refill from matching state.
        row->onLocationsChanged = [this] {
            wrapper.signal.setParameter("devicelocation", row->locationText(), "string");
            wrapper.cameras.setLocation(row->locationText());
            wrapper.notifyViews();
        };
        row->onDevicesChanged = [this] {
            // With no device selected the stored ids stay as they are, but the views are still
            // notified. Device and server id are written together because a device id counts only
            // along with its server: "6" with an empty server id does not find "Barrier".
            if (const DeviceRef* device = row->selectedDevice()) {
                wrapper.signal.setParameter("deviceid", std::to_string(device->deviceId), "string");
                wrapper.signal.setParameter("serverid", device->serverId, "string");
            }
            wrapper.notifyViews();
        };
        row->onSignalsChanged = [this] {
            wrapper.signal.name = row->signalName();
            wrapper.notifyViews();
        };
        row->onParameterChanged = [this] {
            // The choice is written to "value"; "parametervalue", the other parameter the row
            // matches choices against, is left alone.
            wrapper.signal.setParameter("value", row->parameterValue(), "string");
            wrapper.notifyViews();
        };
        row->onServersChanged = [this] {
            wrapper.signal.setParameter("serverid", row->selectedServerId(), "string");
            wrapper.notifyViews();
        };
        row->onPluginsChanged = [this] { wrapper.notifyViews(); };
        // The flags, the server list and the callbacks are in place before the row is reset and
        // before the wrapper knows it, so the first fill already works with the full setup.
        row->reset();
        wrapper.addView(row.get());
        row->resize(1623, 63);
        row->show();
        return *row;
    }

    // Changes the model and notifies, as if another part of the program had done it. Parameters
    // not named in values keep what an earlier call stored: after {"deviceid", "99"}, {"serverid",
    // "5"}, a call with just {"deviceid", "0"} still has server "5".
    void showSignal(int sourceType, const std::string& name, std::map<std::string, std::string> values = {})
    {
        wrapper.signal.sourceType = sourceType;
        wrapper.signal.name = name;
        for (const auto& [key, value] : values) {
            wrapper.signal.setParameter(key, value, "string");
        }
        wrapper.notifyViews();
    }

    template <typename T>
    T* find(const char* name) const
    {
        // Searches the row's whole widget tree by object name. The check is an EXPECT because
        // ASSERT macros need a function returning void; a missing widget is reported by name and
        // null goes back to the caller.
        T* widget = row->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Asks whether the widget is hidden by itself or by a parent below the row, independent of
    // whether the row's own window is on screen.
    bool shown(const char* name) const { return find<QWidget>(name)->isVisibleTo(row.get()); }

    FixtureServers servers;
    TKovaServer* main = nullptr;
    TKovaServer* other = nullptr;
    SignalParameterConfigurator configurator;
    MacroSignalModelWrapper wrapper;
    // Declared last and so destroyed first, before the wrapper, the configurator and the server
    // list it points to.
    std::unique_ptr<MacroSignalView> row;
};

}  // namespace

TEST_F(SignalRowTest, SourceTypesOnlyGrowAndViewerOnlyForViewerMacros)
{
    MacroSignalView& view = makeRow(1);
    QComboBox* types = find<QComboBox>("cbSignalSourceType");
    EXPECT_EQ(types->itemText(0), "Select source type");
    // findData gives -1 when no entry carries the data. The lookups go by the entries' data, not
    // by their visible text.
    EXPECT_EQ(types->findData("Viewer"), -1);
    for (const char* name : {"Camera", "Sarnel", "Pavro", "Quiro", "Mivel", "Plavik", "POS", "System", "Input",
                             "Observision", "Traficon", "Plugin", "Counter", "Dorsk"}) {
        EXPECT_NE(types->findData(name), -1) << name;
    }
    // The fourteen names above plus the prompt at index 0.
    EXPECT_EQ(types->count(), 15);
    // Withdrawing an offer and resetting does not take the entry out again: a type once listed
    // stays for the life of the row.
    view.mivelOffered = false;
    view.reset();
    EXPECT_NE(types->findData("Mivel"), -1);
    makeRow(2);
    // Looked up again because makeRow destroyed the first row together with the box that types
    // points to.
    EXPECT_NE(find<QComboBox>("cbSignalSourceType")->findData("Viewer"), -1);
}

TEST_F(SignalRowTest, AnyDeviceAndTheRememberedDevice)
{
    struct Case {
        const char* deviceId;
        const char* serverId;
        const char* current;
    };
    // "Any Device" is chosen by device id 0 whatever the server, by its own id 134217731 with
    // server 0, or when the server id is empty. Otherwise both ids must match one entry.
    const Case cases[] = {
        {"0", "5", "Any Device"},
        {"134217731", "0", "Any Device"},
        {"6", "", "Any Device"},
        {"6", "5", "Barrier"},
        {"1", "7", "Lobby"},
        // No listed device matches: the first device added stays current.
        {"99", "5", "Gate cam"},
    };
    MacroSignalView& view = makeRow(1);
    QComboBox* devices = find<QComboBox>("cbSignalDevices");
    // All cases run on one row, so each starts from the choice the last one left. The final case
    // follows "Lobby", which shows that "Gate cam" comes from the refill and is not a kept
    // selection.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.deviceId) + "/" + c.serverId);
        showSignal(1, "Motion", {{"deviceid", c.deviceId}, {"serverid", c.serverId}});
        EXPECT_EQ(signalComboTexts(devices), (std::vector<std::string>{"Any Device", "Barrier", "Gate cam", "Lobby"}));
        EXPECT_EQ(devices->currentText().toStdString(), c.current);
        ASSERT_NE(view.selectedDevice(), nullptr);
    }
    showSignal(1, "Motion", {{"deviceid", "0"}});
    // The row answers with the entry's own ids, not with the stored ones: the signal holds device
    // "0" and still server "5" from the last case, while the selected device is 134217731 on
    // server "0".
    EXPECT_EQ(view.selectedDevice()->deviceId, 134217731);
    EXPECT_EQ(view.selectedDevice()->serverId, "0");

    // Without devices: no locations, "Any Device" alone and current.
    wrapper.cameras.items.clear();
    showSignal(1, "Motion", {{"deviceid", "6"}, {"serverid", "5"}});
    // Even the "All locations" entry is absent when there is no device.
    EXPECT_EQ(find<QComboBox>("cbSignalLocations")->count(), 0);
    EXPECT_EQ(signalComboTexts(devices), std::vector<std::string>{"Any Device"});
    EXPECT_EQ(devices->currentIndex(), 0);
}

TEST_F(SignalRowTest, AbsentStoredLocationLeavesTheFirstAddedCurrent)
{
    // Gives the list a second location after "Hall". "Lobby" has an empty location, which adds no
    // entry.
    wrapper.cameras.items.push_back(signalDevice("5", 9, "Dock", "Yard"));
    makeRow(1);
    QComboBox* locations = find<QComboBox>("cbSignalLocations");
    showSignal(1, "Motion", {{"devicelocation", "Yard"}});
    EXPECT_EQ(signalComboTexts(locations), (std::vector<std::string>{"All locations", "Hall", "Yard"}));
    EXPECT_EQ(locations->currentText(), "Yard");
    // Not "All locations": the location added first.
    showSignal(1, "Motion", {{"devicelocation", "Nowhere"}});
    // "Yard" was current just before, so a location that is not found also drops the earlier
    // choice.
    EXPECT_EQ(locations->currentText(), "Hall");
}

TEST_F(SignalRowTest, FeatureSourcesListOnlyTheirActiveDevices)
{
    // The feature check needs a server with a face-detecting camera.
    main->Lists().devices->get(0)->MivelActive->setValue(true);
    struct Case {
        int code;
        std::vector<std::string> devices;
    };
    // Codes 5, 6 and 17 pick the devices whose mivelActive, plavikActive and dorskActive flag is
    // set in SetUp; code 1 lists all of them. "Any Device" heads each list.
    const Case cases[] = {{5, {"Any Device", "Gate cam"}},
                          {6, {"Any Device", "Barrier"}},
                          {17, {"Any Device", "Lobby"}},
                          {1, {"Any Device", "Barrier", "Gate cam", "Lobby"}}};
    makeRow(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        showSignal(c.code, "");
        EXPECT_EQ(signalComboTexts(find<QComboBox>("cbSignalDevices")), c.devices);
        EXPECT_TRUE(shown("paLocations"));
        EXPECT_TRUE(shown("paSignals"));
    }
    // The loop ended on code 1, so the source is set back before its signals are read.
    showSignal(5, "");
    QComboBox* signalList = find<QComboBox>("cbSignals");
    ASSERT_EQ(signalList->count(), 1);
    EXPECT_EQ(signalList->itemData(0).toString(), "MivelFaceFound");
}

// The counterpart of the previous test: the wrapper's "Gate cam" has its flag set, but the camera
// in the server's own list was not switched on. The signal list then stays as the source shown
// before had filled it.
TEST_F(SignalRowTest, MivelWithoutFaceDetectionKeepsTheSignals)
{
    makeRow(1);
    QComboBox* signalList = find<QComboBox>("cbSignals");
    showSignal(1, "Motion");
    const std::vector<std::string> before = signalComboTexts(signalList);
    // Two empty lists would compare equal and prove nothing, so the list must have entries first.
    ASSERT_FALSE(before.empty());
    showSignal(5, "");
    EXPECT_EQ(signalComboTexts(signalList), before);
}

TEST_F(SignalRowTest, ServerConnectionSignalsListAllFirst)
{
    MacroSignalView& view = makeRow(2);
    QComboBox* serverList = find<QComboBox>("cbSignalServers");
    showSignal(9, "ServerConnectionLost", {{"serverid", "7"}});
    EXPECT_EQ(signalComboTexts(serverList), (std::vector<std::string>{"All", "Main", "Other"}));
    EXPECT_EQ(serverList->currentText(), "Other");
    EXPECT_EQ(view.selectedServerId(), "7");
    EXPECT_TRUE(view.serversVisible());
    // An empty server id is how "All" is stored, and the row hands the same empty id back.
    showSignal(9, "ServerConnectionRestored", {{"serverid", ""}});
    EXPECT_EQ(serverList->currentText(), "All");
    EXPECT_EQ(view.selectedServerId(), "");
    // A server id that is no whole number names no server ("7x" is not server 7).
    showSignal(9, "ServerConnectionRestored", {{"serverid", "7x"}});
    EXPECT_EQ(serverList->currentText(), "All");

    // A POS signal of a viewer macro lists the servers without "All".
    showSignal(7, "", {{"serverid", "5"}});
    EXPECT_EQ(signalComboTexts(serverList), (std::vector<std::string>{"Main", "Other"}));
    EXPECT_EQ(view.selectedServerId(), "5");
    // A server macro's POS signal shows no servers.
    makeRow(1);
    // The signal still carries server "5" from above; the server panel is hidden because of the
    // macro's type, not for want of a server.
    showSignal(7, "");
    EXPECT_FALSE(shown("paServers"));
}

TEST_F(SignalRowTest, ViewerSignalWithoutNameTakesTheShownOne)
{
    MacroSignalView& view = makeRow(2);
    showSignal(9, "");
    // showSignal stored an empty name and no box was touched, so the name was written into the
    // model by the row itself while it filled. A signal saved without further clicks therefore has
    // the name the user sees.
    EXPECT_FALSE(wrapper.signal.name.empty());
    EXPECT_EQ(wrapper.signal.name, view.signalName());
    showSignal(9, "DeviceSelected");
    // Within the same source type the signal's name decides about the device panel.
    EXPECT_TRUE(shown("paDevices"));
    EXPECT_EQ(view.signalName(), "DeviceSelected");
}

TEST_F(SignalRowTest, PluginSignalsAndTheirPlaceholders)
{
    MacroSignalView& view = makeRow(1);
    // The name consists of "plugin", the plug-in and the signal, joined by dots. With no plug-ins
    // known, both boxes show a placeholder instead of staying empty.
    showSignal(15, "plugin.Gate.Opened");
    EXPECT_EQ(signalComboTexts(find<QComboBox>("cbSignalPlugins")), std::vector<std::string>{"No plug-ins available"});
    EXPECT_EQ(signalComboTexts(find<QComboBox>("cbSignals")), std::vector<std::string>{"No plug-in signals available"});

    // "Gate" is added before "Calendar" and "Opened" before "Closed", so the order expected below
    // can come only from sorting.
    for (const char* name : {"Gate", "Calendar"}) {
        PluginInfo info;
        info.name = name;
        for (const char* entry : {"Opened", "Closed"}) {
            reflect::PluginSettings settings;
            settings.name = entry;
            reflect::PluginSettingsGroup group;
            reflect::PluginSettingsSubgroup subgroup;
            // For "Gate" the subgroup repeats the name of its settings; for "Calendar" it reads
            // "Event Opened" or "Event Closed".
            subgroup.name = std::string(name) == "Gate" ? entry : std::string("Event ") + entry;
            group.subgroups.push_back(subgroup);
            settings.groups.push_back(group);
            info.settings.items.push_back(settings);
        }
        info.settings.items.push_back(reflect::PluginSettings());  // no group: nothing to list
        wrapper.plugins->items.push_back(info);
    }
    // Adding to the plug-in list notifies nobody; the same signal is shown again to make the row
    // refill.
    showSignal(15, "plugin.Gate.Opened");
    EXPECT_EQ(signalComboTexts(find<QComboBox>("cbSignalPlugins")), (std::vector<std::string>{"Calendar", "Gate"}));
    EXPECT_EQ(view.pluginName(), "Gate");
    EXPECT_EQ(signalComboTexts(find<QComboBox>("cbSignals")), (std::vector<std::string>{"Closed", "Opened"}));
    EXPECT_EQ(view.signalName(), "Opened");
    EXPECT_TRUE(shown("paPluginEditButton"));
    EXPECT_FALSE(shown("paSignalParameter"));
}

TEST_F(SignalRowTest, RefillsPerChangedPart)
{
    configurator.editors["Motion"] = [](MacroParameterModel& model) {
        model.items = {{"Zone 1", "1", false}, {"Zone 2", "2", false}};
    };
    // Both signals offer the same two choices, so a move from one to the other still leaves the
    // parameter box with the second entry that the last step needs.
    configurator.editors["VideoLost"] = configurator.editors["Motion"];
    wrapper.cameras.items.push_back(signalDevice("5", 8, "Side gate", "Hall"));
    struct Step {
        const char* combo;
        int locations, devices, signalList, parameters;
    };
    // A choice refills its own box and those that depend on it. A new location changes the devices
    // but not the signals, a new device changes the signals but not the locations, and the
    // parameter's choices are filled again each time.
    const Step steps[] = {
        {"cbSignalLocations", 1, 1, 0, 1},
        {"cbSignalDevices", 0, 1, 1, 1},
        {"cbSignals", 0, 0, 1, 1},
        {"cbSignalParameters", 0, 0, 0, 1},
    };
    MacroSignalView& view = makeRow(1);
    showSignal(1, "Motion");
    ASSERT_TRUE(shown("frSignalParameters"));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.combo);
        // A copy, since the row goes on counting; the differences below then belong to this one
        // key press.
        const MacroRowFillCounts before = view.fills();
        QComboBox* combo = find<QComboBox>(step.combo);
        ASSERT_GT(combo->count(), 1);
        combo->setFocus();
        // Moves exactly one entry. On the last entry Down would change nothing and no refill would
        // follow, so Up is pressed there.
        QTest::keyClick(combo, combo->currentIndex() + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
        const auto delta = [&](const char* name) { return view.fills().of(name) - before.of(name); };
        EXPECT_EQ(delta("cbSignalLocations"), step.locations);
        EXPECT_EQ(delta("cbSignalDevices"), step.devices);
        EXPECT_EQ(delta("cbSignals"), step.signalList);
        EXPECT_EQ(delta("cbSignalParameters"), step.parameters);
    }
}

TEST_F(SignalRowTest, ParameterChoiceMatchedByEitherStoredValue)
{
    configurator.editors["Motion"] = [](MacroParameterModel& model) {
        // Added in falling order and with numbers of different length: sorted as plain text "Zone
        // 10" would come before "Zone 9", while the list below counts 1, 9, 10.
        model.items = {{"Zone 10", "10", false}, {"Zone 9", "9", false}, {"Zone 1", "1", false}};
    };
    MacroSignalView& view = makeRow(1);
    QComboBox* list = find<QComboBox>("cbSignalParameters");
    struct Case {
        const char* parameterValue;
        const char* value;
        const char* current;
    };
    // A choice matches if its value equals either parameter. With "1" and "10" stored, both "Zone
    // 1" and "Zone 10" match, and "Zone 10" wins whichever parameter holds it, so neither
    // parameter has priority. With no match the first shown entry is current, here "Zone 1",
    // although "Zone 10" was current before.
    const Case cases[] = {{"x", "9", "Zone 9"}, {"1", "10", "Zone 10"}, {"10", "1", "Zone 10"}, {"", "", "Zone 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameterValue) + "/" + c.value);
        showSignal(1, "Motion", {{"parametervalue", c.parameterValue}, {"value", c.value}});
        EXPECT_EQ(signalComboTexts(list), (std::vector<std::string>{"Zone 1", "Zone 9", "Zone 10"}));
        EXPECT_EQ(list->currentText().toStdString(), c.current);
    }
    EXPECT_EQ(view.parameterType, "string");
}

TEST_F(SignalRowTest, LanguageChangeShowsThePrompt)
{
    MacroSignalView& view = makeRow(1);
    showSignal(1, "Motion");
    ASSERT_EQ(view.sourceType(), 1);
    int callbacks = 0;
    // Takes the place of the fixture's callback, so a call would be counted and would not reach
    // the model.
    view.onSourceTypeChanged = [&] { ++callbacks; };
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers at once, so the row has handled the change before the next line.
    QCoreApplication::sendEvent(&view, &change);
    EXPECT_EQ(find<QComboBox>("cbSignalSourceType")->currentText(), "Select source type");
    // The row and the model differ here on purpose of the check: the box is back at its prompt,
    // type 0, while the signal keeps type 1, because the change was not reported as a user's
    // choice.
    EXPECT_EQ(view.sourceType(), 0);
    EXPECT_EQ(wrapper.signal.sourceType, 1);
    EXPECT_EQ(callbacks, 0);
}
