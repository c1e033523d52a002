// The action row of the macro editor, offscreen, driven through its real combo boxes: the source types of
// each macro kind, which lists each kind of change refills, and the parameter editors (sorted choices,
// presets, colours, message-box levels, stream options, settings, webhook requests).
#include "client/macros/editors/rows/macro_action_view.h"
#include "client/views/generic/named_colors.h"
#include "client/widgets/helpers/color_conversions.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/catalogues/macro_catalogues.h"
#include "tests/client_macros/action_parameters_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using client_macros_test::ParameterSourcesFixture;

// Texts in the order shown, prompts and placeholders included, so one comparison checks content
// and sorting.
std::vector<std::string> actionComboTexts(const QComboBox* combo)
{
    std::vector<std::string> texts;
    for (int i = 0; i < combo->count(); ++i) {
        texts.push_back(combo->itemText(i).toStdString());
    }
    return texts;
}

// An entry without data yields an empty string, so the result has as many elements as the list has
// entries.
std::vector<std::string> actionComboData(const QComboBox* combo)
{
    std::vector<std::string> data;
    for (int i = 0; i < combo->count(); ++i) {
        data.push_back(combo->itemData(i).toString().toStdString());
    }
    return data;
}

// The type is "Camera" for outputs as well; the tests of the row compare ids, names and locations,
// not the type.
MacroDevice actionDevice(const std::string& server, int id, const std::string& name, const std::string& location)
{
    MacroDevice device;
    device.serverId = server;
    device.deviceId = id;
    device.name = name;
    device.location = location;
    device.type = "Camera";
    return device;
}

// A row with its wrapper and a controller that writes each choice into the wrapper as the action editor
// controller does, then notifies.
class ActionRowTest : public ParameterSourcesFixture {
protected:
    void SetUp() override
    {
        ParameterSourcesFixture::SetUp();
        configurator.sources = &sources;
        // A dome with four presets on server 5.
        auto* dome = client_macros_test::FixtureServers::addCamera(main, 9, "Dome");
        dome->DomePresetList->setText("North,East,South,West");
        fixture.servers.MergeDeviceList(main);
        // The lists cover a location used twice, "Hall", devices without a location, and two
        // servers. Camera 5 and output 5 share an id on server 5, so the row has to pick the list
        // by source type.
        wrapper.cameras.items = {actionDevice("5", 5, "Gate cam", "Hall"), actionDevice("5", 9, "Dome", "Yard"),
                                 actionDevice("7", 1, "Lobby", "Hall"), actionDevice("5", 6, "Yard", "")};
        wrapper.outputs.items = {actionDevice("5", 5, "Door I/O", "Hall"), actionDevice("5", 8, "Wago I/O", ""),
                                 actionDevice("7", 2, "Gate I/O", "Hall")};
    }

    // The wrapper keeps a plain pointer to the view, and the row is destroyed before the wrapper
    // because it is declared after it. The view is therefore taken off while it still exists.
    void TearDown() override
    {
        if (row) {
            wrapper.removeView(row.get());
        }
    }

    // Replaces the current row and destroys the one before. A test that makes several rows must
    // first call removeView for the old one, or the wrapper would go on notifying a destroyed
    // view.
    MacroActionView& makeRow(int macroType, bool outputs = true)
    {
        row = std::make_unique<MacroActionView>(macroType);
        row->serverList = &fixture.servers;
        row->parameterConfigurator = &configurator;
        // Set before reset below, which builds the list of source types from it.
        row->outputsOffered = outputs;
        // Every callback follows one pattern: read the choice from the row, write it into the
        // wrapper, notify. The notification refreshes the same row, so each user action leads to
        // one round through the model.
        row->onSourceTypeChanged = [this] {
            wrapper.action.sourceType = row->sourceType();
            wrapper.notifyViews();
        };
        // The location goes into the action and into both device lists, since the row may show
        // either cameras or outputs.
        row->onLocationsChanged = [this] {
            wrapper.action.setParameter("devicelocation", row->locationText(), "string");
            wrapper.cameras.setLocation(row->locationText());
            wrapper.outputs.setLocation(row->locationText());
            wrapper.notifyViews();
        };
        // Without a selected device the stored ids stay as they are, but the views are notified
        // all the same.
        row->onDevicesChanged = [this] {
            if (const DeviceRef* device = row->selectedDevice()) {
                wrapper.action.setParameter("deviceid", std::to_string(device->deviceId), "string");
                wrapper.action.setParameter("serverid", device->serverId, "string");
            }
            wrapper.notifyViews();
        };
        row->onActionsChanged = [this] {
            wrapper.action.name = row->actionName();
            wrapper.notifyViews();
        };
        row->onParameterChanged = [this] {
            wrapper.action.setParameter("value", row->parameterValue(), "string");
            wrapper.notifyViews();
        };
        row->onExtraParameterChanged = [this] {
            wrapper.action.setParameter("extravalue", row->extraParameterValue(), "string");
            wrapper.notifyViews();
        };
        // The row is reset before it is attached, so the first notification meets a row whose
        // source types are already filled.
        row->reset();
        wrapper.addView(row.get());
        row->resize(1844, 52);
        row->show();
        return *row;
    }

    // Stores the action and refreshes the row as the controller's init does.
    void showAction(int sourceType, const std::string& name, std::map<std::string, std::string> values = {})
    {
        // Parameters that are not passed keep their values from earlier calls, so a second call in
        // a test may give just what changes. Name and source type are replaced each time.
        wrapper.action.sourceType = sourceType;
        wrapper.action.name = name;
        for (const auto& [key, value] : values) {
            wrapper.action.setParameter(key, value, "string");
        }
        wrapper.notifyViews();
    }

    // Searches below the current row. A missing widget is recorded as a failure with its name, and
    // null is returned.
    template <typename T>
    T* find(const char* name) const
    {
        T* widget = row->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Asks for visibility relative to the row, so the answer depends on the panels inside it and
    // not on whether the window itself is on screen.
    bool shown(const char* name) const { return find<QWidget>(name)->isVisibleTo(row.get()); }

    ActionParameterConfigurator configurator;
    MacroActionModelWrapper wrapper;
    std::unique_ptr<MacroActionView> row;
};

}  // namespace

// Macro kind 2 has "ServerViewer" and "Viewer" where kind 1 has "Server", "Output" depends on the
// flag, and kind 3 is left with the prompt alone.
TEST_F(ActionRowTest, SourceTypesOfEachMacroKindSortedUnderThePrompt)
{
    struct Case {
        int macroType;
        bool outputs;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {1, true, {"Camera", "Output", "Plugin", "Sarnel", "Server", "Video", "WebHook"}},
        {1, false, {"Camera", "Plugin", "Sarnel", "Server", "Video", "WebHook"}},
        {2, true, {"Camera", "Output", "Plugin", "Sarnel", "ServerViewer", "Video", "Viewer", "WebHook"}},
        {3, true, {}},
    };
    ryx::Translator translator;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macroType);
        MacroActionView& view = makeRow(c.macroType, c.outputs);
        QComboBox* types = find<QComboBox>("cbActionSourceType");
        QStringList shownNames;
        for (const std::string& name : c.names) {
            shownNames << QString::fromStdString(translator.translate("SourceType", name));
        }
        // Sorted after translation, because the order has to follow the texts the user sees. The
        // prompt is not part of the sort and stays on top.
        std::sort(shownNames.begin(), shownNames.end(), [](const QString& a, const QString& b) { return a < b; });
        std::vector<std::string> expected{"Select source type"};
        for (const QString& name : shownNames) {
            expected.push_back(name.toStdString());
        }
        EXPECT_EQ(actionComboTexts(types), expected);
        EXPECT_EQ(types->currentIndex(), 0);
        EXPECT_EQ(view.sourceType(), 0);
        // With nothing but the prompt chosen, the actions panel stays hidden.
        EXPECT_FALSE(shown("paActions"));
        EXPECT_TRUE(shown("paSourceType"));
        // The popup fits the widest entry in the list's own font.
        const QFontMetrics metrics(types->font());
        int widest = 0;
        for (const std::string& text : expected) {
            widest = std::max(widest, metrics.boundingRect(QString::fromStdString(text)).width());
        }
        // The 20 extra pixels come on top of the widest text, the prompt included.
        EXPECT_EQ(types->view()->minimumWidth(), widest + 20);
        // Detached before the next pass replaces the row.
        wrapper.removeView(row.get());
    }
}

// Turning the outputs off after the first reset does not remove "Output" from the list, so an
// action with code 7 still finds its entry.
TEST_F(ActionRowTest, SourceTypeTableOnlyGrows)
{
    MacroActionView& view = makeRow(1, true);
    view.outputsOffered = false;
    view.reset();
    EXPECT_NE(find<QComboBox>("cbActionSourceType")->findData("Output"), -1);
    showAction(7, "");
    EXPECT_EQ(view.sourceType(), 7);
    // A code the row does not offer shows the prompt and counts as none.
    showAction(3, "");
    EXPECT_EQ(view.sourceType(), 0);
    EXPECT_EQ(find<QComboBox>("cbActionSourceType")->currentIndex(), 0);
}

// Which lists a change refills, per source kind, observed through the row's fill counts.
TEST_F(ActionRowTest, RefillMatrixPerChangedPart)
{
    // Every action offers three choices, so that the parameter list shows and can change.
    configurator.editors.clear();
    const vms_common::kova_core::TActionList catalogue;
    for (const vms_common::kova_core::TAction* action : catalogue.actions) {
        configurator.editors[action->text] = [](MacroParameterModel& model) {
            model.items = {{"one", "1", false}, {"two", "2", false}, {"three", "3", false}};
        };
    }
    // One line of the table is the expected number of refills per list for one user change. A new
    // location, for instance, refills locations, devices and parameters once each and leaves the
    // actions alone.
    struct Step {
        const char* combo;  // the list the user changes
        int locations, devices, actions, parameters;  // refills that follow
    };
    const std::vector<Step> steps{
        {"cbActionLocations", 1, 1, 0, 1},
        {"cbActionDevices", 0, 1, 1, 1},
        {"cbActions", 0, 0, 1, 1},
        {"cbActionParameterList", 0, 0, 0, 1},
        // The extra parameter keeps the key: the refresh repeats what the parameter change refilled.
        {"cbActionExtraParameterList", 0, 0, 0, 1},
    };
    struct Kind {
        int code;
        const char* action;
    };
    // The three codes each start with an action they offer, so the same table is checked for
    // several source kinds.
    for (const Kind& kind : {Kind{1, "GoToPreset"}, Kind{10, "Resolution"}, Kind{7, "TriggerAlarmOutput"}}) {
        SCOPED_TRACE(kind.code);
        MacroActionView& view = makeRow(1, true);
        showAction(kind.code, kind.action);
        ASSERT_EQ(view.actionName(), kind.action);
        ASSERT_TRUE(shown("cbActionParameterList"));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.combo);
            // A copy of the counters, so that the differences below cover this step alone and not
            // the filling of the row or the steps before.
            const MacroRowFillCounts before = view.fills();
            QComboBox* combo = find<QComboBox>(step.combo);
            if (std::string(step.combo) == "cbActionExtraParameterList") {
                // Not shown for these actions: its slot runs as when the user picks an entry.
                QMetaObject::invokeMethod(&view, "on_cbActionExtraParameterList_currentIndexChanged",
                                          Q_ARG(QString, QString()));
            } else {
                ASSERT_GT(combo->count(), 1);
                combo->setFocus();
                // A key press takes the way of a real user change. Down is used unless the last
                // entry is current, then Up; with more than one entry the index is sure to change.
                QTest::keyClick(combo, combo->currentIndex() + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
            }
            const auto delta = [&](const char* name) { return view.fills().of(name) - before.of(name); };
            EXPECT_EQ(delta("cbActionLocations"), step.locations);
            EXPECT_EQ(delta("cbActionDevices"), step.devices);
            EXPECT_EQ(delta("cbActions"), step.actions);
            EXPECT_EQ(delta("cbActionParameterList"), step.parameters);
        }
        wrapper.removeView(row.get());
        // The location step stored a location in the action and in both device lists. All three
        // are cleared so that the next kind starts with unfiltered devices.
        wrapper.action = MacroActionModel();
        wrapper.cameras.setLocation("");
        wrapper.outputs.setLocation("");
    }
}

// A device is found by its id together with its server id, here 1 on server 7, and the locations
// come from the devices in the list.
TEST_F(ActionRowTest, LocationsAndDevicesOfTheModel)
{
    MacroActionView& view = makeRow(1);
    showAction(1, "GoToPreset", {{"deviceid", "1"}, {"serverid", "7"}, {"devicelocation", "Hall"}});
    QComboBox* locations = find<QComboBox>("cbActionLocations");
    // "Hall" belongs to two cameras but is listed once, and the camera without a location adds no
    // entry.
    EXPECT_EQ(actionComboTexts(locations), (std::vector<std::string>{"All locations", "Hall", "Yard"}));
    EXPECT_EQ(locations->currentText(), "Hall");
    QComboBox* devices = find<QComboBox>("cbActionDevices");
    // All four cameras appear although the action names "Hall": showAction sets just the
    // parameter, while the filter of the device list is set when the user changes the location.
    EXPECT_EQ(actionComboTexts(devices), (std::vector<std::string>{"Dome", "Gate cam", "Lobby", "Yard"}));
    ASSERT_NE(view.selectedDevice(), nullptr);
    EXPECT_EQ(view.selectedDevice()->deviceId, 1);
    EXPECT_EQ(view.selectedDevice()->serverId, "7");
    EXPECT_EQ(devices->currentText(), "Lobby");

    // No devices: no locations at all; devices without a location: "All locations" alone.
    wrapper.cameras.items.clear();
    showAction(1, "GoToPreset");
    EXPECT_EQ(locations->count(), 0);
    EXPECT_EQ(view.selectedDevice(), nullptr);
    wrapper.cameras.items = {actionDevice("5", 5, "Gate cam", "")};
    showAction(1, "GoToPreset");
    EXPECT_EQ(actionComboTexts(locations), std::vector<std::string>{"All locations"});
}

// Values that are numbers sort as numbers, giving 1, 9, 10 where plain text order would give 1,
// 10, 9. Without values the texts decide, and numbers inside them count as numbers: "Tone 2"
// precedes "Tone 10".
TEST_F(ActionRowTest, ChoicesOrderedByValueThenByText)
{
    configurator.editors["SwitchLayout"] = [](MacroParameterModel& model) {
        model.items = {{"a", "10", false}, {"b", "9", false}, {"c", "1", false}};
    };
    configurator.editors["PlaySound"] = [](MacroParameterModel& model) {
        model.items = {{"Tone 10", "", false}, {"Tone 2", "", false}, {"Alarm", "", false}};
    };
    makeRow(2);
    QComboBox* list = find<QComboBox>("cbActionParameterList");
    // The value 9 has to stay with its own entry "b" after sorting, whatever position that entry
    // had before.
    showAction(3, "SwitchLayout", {{"value", "9"}});
    EXPECT_EQ(actionComboData(list), (std::vector<std::string>{"1", "9", "10"}));
    EXPECT_EQ(list->currentText(), "b");
    showAction(3, "PlaySound", {{"value", ""}});
    EXPECT_EQ(actionComboTexts(list), (std::vector<std::string>{"Alarm", "Tone 2", "Tone 10"}));
    // An empty value matches nothing: the first choice, and the action's value is cleared.
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(wrapper.action.textFor("value"), "");
}

// A number n selects entry n - 1, so "3" gives index 2. A preset's name works too and is stored
// unchanged. "0" and "x" match nothing: the first preset is shown and the stored value is cleared.
TEST_F(ActionRowTest, GoToPresetSelectsByNumber)
{
    struct Case {
        const char* value;
        int index;
        const char* stored;
    };
    // The dome's presets in the configurator's order, whatever their values.
    const Case cases[] = {{"3", 2, "3"}, {"1", 0, "1"}, {"0", 0, ""}, {"East", 1, "East"}, {"x", 0, ""}};
    MacroActionView& view = makeRow(1);
    QComboBox* list = find<QComboBox>("cbActionParameterList");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The ids name the dome, whose presets fill the list.
        showAction(1, "GoToPreset", {{"deviceid", "9"}, {"serverid", "5"}, {"value", c.value}});
        EXPECT_EQ(actionComboTexts(list), (std::vector<std::string>{"North", "East", "South", "West"}));
        EXPECT_EQ(list->currentIndex(), c.index);
        EXPECT_EQ(wrapper.action.textFor("value"), c.stored);
        // The view reports the entry it shows even where the stored value has just been cleared.
        // Writing a default is left to the controller.
        EXPECT_EQ(view.parameterValue(), list->currentData().toString().toStdString());
    }
}

// A stored colour found in the table selects its name, another one selects "Custom color", and an
// empty value takes the first colour and writes it into the action.
TEST_F(ActionRowTest, ColourListsWithTheCustomColour)
{
    const auto& colors = namedColors();
    ASSERT_EQ(colors.size(), 22u);
    // The fourth entry of the table. The list keeps the table's order, so its index there is 3 as
    // well, which the swatch check at the end relies on.
    const std::string tableName = std::next(colors.begin(), 3)->first;
    const QColor tableColor = std::next(colors.begin(), 3)->second;
    struct Case {
        std::string value;
        std::string current;
        QColor shown;
    };
    const QColor foreign(0x12, 0x34, 0x56);
    // The foreign colour comes first on purpose: the two cases after it select named colours, and
    // the custom swatch must still show it at the end.
    const std::vector<Case> cases{{colorToHexString(foreign), "Custom color", foreign},
                                  {colorToHexString(tableColor), tableName, tableColor},
                                  {"", colors.begin()->first, colors.begin()->second}};
    MacroActionView& view = makeRow(1);
    QComboBox* list = find<QComboBox>("cbActionParameterList");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        showAction(1, "SetOSDColor", {{"value", c.value}});
        // The 22 named colours and the custom entry, which comes last at index 22.
        ASSERT_EQ(list->count(), 23);
        EXPECT_EQ(list->itemText(22), "Custom color");
        EXPECT_EQ(list->currentText().toStdString(), c.current);
        EXPECT_EQ(view.selectedColor(list), c.shown);
        EXPECT_EQ(wrapper.action.textFor("value"), colorToHexString(c.shown));
        EXPECT_TRUE(shown("paParameter"));
        EXPECT_FALSE(shown("edActionParameter"));
    }
    // The custom swatch keeps showing the last foreign colour.
    const QImage swatch = list->itemIcon(22).pixmap(16, 16).toImage();
    // The middle of the 16 by 16 icon is sampled, away from its edges.
    EXPECT_EQ(swatch.pixelColor(8, 8), foreign);
    const QImage named = list->itemIcon(3).pixmap(16, 16).toImage();
    EXPECT_EQ(named.pixelColor(8, 8), tableColor);
}

// The stored level is the lower-case key, the list shows its title. An empty value falls back to
// the first level and is written back as "info".
TEST_F(ActionRowTest, MessageBoxLevelsAndText)
{
    MacroActionView& view = makeRow(2);
    QComboBox* list = find<QComboBox>("cbActionParameterList");
    showAction(3, "ShowMessageBox", {{"value", ""}, {"extravalue", "Door open"}});
    EXPECT_EQ(actionComboTexts(list), (std::vector<std::string>{"Info", "Warning", "Critical"}));
    EXPECT_EQ(list->currentText(), "Info");
    EXPECT_EQ(wrapper.action.textFor("value"), "info");
    // The message text belongs to the extra parameter, which is a free text here and hence a line
    // edit instead of a list.
    EXPECT_TRUE(shown("edActionExtraParameter"));
    EXPECT_FALSE(shown("cbActionExtraParameterList"));
    EXPECT_EQ(find<QLineEdit>("edActionExtraParameter")->text(), "Door open");
    EXPECT_EQ(view.extraParameterValue(), "Door open");
    // The message is not passed again and stays in the action; just the level changes.
    showAction(3, "ShowMessageBox", {{"value", "critical"}});
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(wrapper.action.textFor("value"), "critical");
}

// The chosen stream decides which resolutions the extra list offers, so changing the stream has to
// refill that list.
TEST_F(ActionRowTest, StreamOptionsOfTheChosenStream)
{
    MacroActionView& view = makeRow(1);
    showAction(10, "Resolution", {{"deviceid", "5"}, {"serverid", "5"}, {"value", "Stream 2"}});
    QComboBox* streams = find<QComboBox>("cbActionParameterList");
    EXPECT_EQ(streams->currentData().toString(), "Stream 2");
    QComboBox* options = find<QComboBox>("cbActionExtraParameterList");
    EXPECT_TRUE(shown("paExtraParameter"));
    // Stream index 1: the second stream's resolutions, in their own order, the first current.
    EXPECT_EQ(actionComboTexts(options), (std::vector<std::string>{"1920x1080", "1280x720"}));
    EXPECT_EQ(options->currentIndex(), 0);
    // Device and server are kept from the first call. The first stream has a single resolution,
    // which the extra value selects.
    showAction(10, "Resolution", {{"value", "Stream 1"}, {"extravalue", "640x480"}});
    EXPECT_EQ(actionComboTexts(options), std::vector<std::string>{"640x480"});
    EXPECT_EQ(view.extraParameterValue(), "640x480");
}

// The extra list has two fixed choices, and a stored value that is neither of them shows the
// first, "True".
TEST_F(ActionRowTest, PrivacyMaskExtraChoices)
{
    makeRow(1);
    QComboBox* options = find<QComboBox>("cbActionExtraParameterList");
    // Replacing the editor after the row exists is early enough, because the choices are requested
    // when the action is shown.
    configurator.editors["EnablePrivacyMask"] = [](MacroParameterModel& model) {
        model.items = {{"Mask 1", "1", false}};
    };
    showAction(1, "EnablePrivacyMask", {{"value", "1"}, {"extravalue", "False"}});
    EXPECT_EQ(actionComboTexts(options), (std::vector<std::string>{"True", "False"}));
    EXPECT_EQ(options->currentText(), "False");
    // The mask value 1 is left from the call before, so just the extra value differs.
    showAction(1, "EnablePrivacyMask", {{"extravalue", "maybe"}});
    EXPECT_EQ(options->currentText(), "True");
}

// For web requests the action name is the method, the address is a free text, and the button opens
// the request's settings.
TEST_F(ActionRowTest, WebhookRequestShowsAuthenticate)
{
    for (const char* method : {"GET", "POST", "PUT", "UPDATE", "DELETE"}) {
        SCOPED_TRACE(method);
        MacroActionView& view = makeRow(1);
        showAction(9, method, {{"value", "https://10.0.0.9/open"}});
        EXPECT_EQ(view.actionName(), method);
        EXPECT_TRUE(shown("edActionParameter"));
        EXPECT_FALSE(shown("cbActionParameterList"));
        EXPECT_EQ(find<QLineEdit>("edActionParameter")->text(), "https://10.0.0.9/open");
        EXPECT_TRUE(shown("paButton"));
        EXPECT_EQ(find<QPushButton>("pbEditAction")->text(), "Authenticate");
        int clicked = 0;
        // The row merely reports the click; opening the dialog is up to whoever sets this
        // callback.
        view.onEditActionClicked = [&] { ++clicked; };
        QTest::mouseClick(find<QPushButton>("pbEditAction"), Qt::LeftButton);
        EXPECT_EQ(clicked, 1);
        wrapper.removeView(row.get());
    }
}

// One value holds both parts of the setting: "name=Sensitivity;value=70" selects "Sensitivity" in
// the list and puts 70 into the line edit.
TEST_F(ActionRowTest, ProfileSettingListsServerDeviceAndSetting)
{
    configurator.editors["SetProfileSetting"] = [](MacroParameterModel& model) {
        model.items = {{"Sensitivity", "", false}, {"Contrast", "", false}};
    };
    MacroActionView& view = makeRow(1);
    showAction(4, "SetProfileSetting", {{"serverid", "5"}, {"deviceid", "6"}, {"value", "name=Sensitivity;value=70"}});
    EXPECT_TRUE(shown("paParameterServerList"));
    EXPECT_EQ(actionComboTexts(find<QComboBox>("cbActionServerList")),
              (std::vector<std::string>{"All Servers", "Main", "Other"}));
    EXPECT_EQ(view.serverListText(), "Main");
    ASSERT_NE(view.selectedServer(), nullptr);
    EXPECT_EQ(view.selectedServer()->ServerId(), 5u);
    // Just the cameras of server 5 are offered, sorted by name, so "Lobby" on server 7 is missing.
    EXPECT_EQ(actionComboTexts(find<QComboBox>("cbActionDeviceList")),
              (std::vector<std::string>{"All Devices", "Dome", "Gate cam", "Yard"}));
    EXPECT_EQ(view.deviceListText(), "Yard");
    EXPECT_EQ(actionComboTexts(find<QComboBox>("cbActionSettingList")),
              (std::vector<std::string>{"Contrast", "Sensitivity"}));
    EXPECT_EQ(view.settingName(), "Sensitivity");
    EXPECT_EQ(find<QLineEdit>("edActionParameter")->text(), "70");
    EXPECT_TRUE(view.parameterEditEnabled);

    // A server id that is no whole number names no server.
    showAction(4, "SetProfileSetting", {{"serverid", "5a"}, {"value", "name=Gamma"}});
    EXPECT_EQ(view.serverListText(), "All Servers");
    EXPECT_EQ(view.settingName(), "");
    EXPECT_EQ(find<QComboBox>("cbActionSettingList")->currentIndex(), -1);
}

// While no plug-in is known, both lists show a placeholder. Once the plug-ins are there, the same
// stored name selects plug-in and action.
TEST_F(ActionRowTest, PluginActionsOfTheListedPlugin)
{
    MacroActionView& view = makeRow(1);
    showAction(8, "plugin.Lights.Dim");
    EXPECT_EQ(actionComboTexts(find<QComboBox>("cbActionPlugins")), std::vector<std::string>{"No plug-ins available"});
    EXPECT_EQ(actionComboTexts(find<QComboBox>("cbActions")), std::vector<std::string>{"No plug-in actions available"});

    // "Lights2" is added first, so a match by the beginning of the name would pick the wrong
    // plug-in, and the sorted order differs from the stored one.
    for (const char* name : {"Lights2", "Lights"}) {
        PluginInfo info;
        info.name = name;
        for (const char* entry : {"On", "Dim"}) {
            reflect::PluginSettings settings;
            settings.name = entry;
            info.settings.items.push_back(settings);
        }
        wrapper.plugins->items.push_back(info);
    }
    // The plug-ins were added to the list directly, so the action is shown again to make the row
    // read them.
    showAction(8, "plugin.Lights.Dim");
    EXPECT_EQ(actionComboTexts(find<QComboBox>("cbActionPlugins")), (std::vector<std::string>{"Lights", "Lights2"}));
    EXPECT_EQ(view.pluginName(), "Lights");
    EXPECT_EQ(view.actionName(), "Dim");
    EXPECT_TRUE(shown("paPluginEditButton"));
    // A plug-in's parameters are reached through the edit button, not through the parameter panel.
    EXPECT_FALSE(shown("paParameter"));
}

// While editing is disabled, a finished edit must neither be reported nor marked as a changed
// part, or the next refresh would take it for a user change.
TEST_F(ActionRowTest, LineEditReportsOnlyWhenEnabled)
{
    // An editor that adds no choices leaves the line edit in place of the list.
    configurator.editors["SetText"] = [](MacroParameterModel&) {};
    MacroActionView& view = makeRow(2);
    showAction(3, "SetText", {{"value", "hello"}});
    QLineEdit* edit = find<QLineEdit>("edActionParameter");
    ASSERT_TRUE(edit->isVisibleTo(row.get()));
    int reported = 0;
    // Takes the place of the fixture's callback, so nothing is written or notified and the key can
    // be read right after the signal.
    view.onParameterChanged = [&] { ++reported; };
    view.parameterEditEnabled = false;
    const std::string keyBefore = view.changedPartKey();
    // Emits the line edit's signal by name, which needs neither focus nor a key press.
    QMetaObject::invokeMethod(edit, "editingFinished");
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(view.changedPartKey(), keyBefore);
    view.parameterEditEnabled = true;
    QMetaObject::invokeMethod(edit, "editingFinished");
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(view.changedPartKey(), "actionParameters");
}

// After a change of language the row goes back to the prompt without calling back: had the source
// type callback run, it would have written 0 into the action, which still holds 1.
TEST_F(ActionRowTest, LanguageChangeReselectsThePrompt)
{
    MacroActionView& view = makeRow(1);
    showAction(1, "GoToPreset");
    ASSERT_EQ(view.sourceType(), 1);
    QEvent change(QEvent::LanguageChange);
    // Delivered directly, so the row has handled it before the next line runs.
    QCoreApplication::sendEvent(&view, &change);
    QComboBox* types = find<QComboBox>("cbActionSourceType");
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_EQ(types->currentText(), "Select source type");
    EXPECT_EQ(view.sourceType(), 0);
    EXPECT_EQ(wrapper.action.sourceType, 1);
}

// With nothing to choose from, the old value cannot refer to an entry, so it is emptied both in
// the action and in the line edit that takes the place of the list.
TEST_F(ActionRowTest, PanelAndMapChoicesWithoutEntriesClearTheValue)
{
    for (const char* name : {"SelectPanel", "SelectMapImage", "SelectMapItem"}) {
        SCOPED_TRACE(name);
        configurator.editors[name] = [](MacroParameterModel&) {};
        makeRow(2);
        showAction(3, name, {{"value", "stale"}});
        EXPECT_TRUE(shown("edActionParameter"));
        EXPECT_FALSE(shown("cbActionParameterList"));
        EXPECT_EQ(wrapper.action.textFor("value"), "");
        EXPECT_TRUE(find<QLineEdit>("edActionParameter")->text().isEmpty());
        wrapper.removeView(row.get());
    }
}

// For this action the first parameter names a further action. If that one takes a colour, the
// extra parameter gets the same 23 entries as the colour list above.
TEST_F(ActionRowTest, ColourChoiceOfAPanelActionGetsAColourList)
{
    MacroActionView& view = makeRow(2);
    const QColor red = namedColors().at("Red");
    showAction(3, "SelectDeviceFromPanel", {{"value", "SetOSDColor"}, {"extravalue", colorToHexString(red)}});
    // Checked first, since the extra list depends on this choice being the current one.
    ASSERT_EQ(view.parameterData(), "SetOSDColor");
    QComboBox* extra = find<QComboBox>("cbActionExtraParameterList");
    EXPECT_TRUE(shown("paExtraParameter"));
    EXPECT_TRUE(shown("cbActionExtraParameterList"));
    ASSERT_EQ(extra->count(), 23);
    EXPECT_EQ(extra->currentText(), "Red");
    // Nothing is written back for the extra colour.
    EXPECT_EQ(wrapper.action.textFor("extravalue"), colorToHexString(red));
}
