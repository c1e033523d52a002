// The controller of one action row, driven through the row's real lists offscreen: what each choice writes
// into the action's parameters per macro kind (server ids, any device, outputs, presets, colours, profile
// settings), the plug-in names, the webhook request's settings and the row's place in the action list.
#include "client/macros/editors/actions/macro_action_ctrl.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_action_view.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/helpers/color_conversions.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "tests/client_macros/action_parameters_fixture.h"
#include "tests/client_macros/plugin_api_fake.h"
#include "tests/common/test_support.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using client_macros_test::FakePluginApi;
using client_macros_test::ParameterSourcesFixture;

// Keeps the order of the parameters, so a comparison with an expected list also checks their order
// and catches a leftover or doubled entry.
std::vector<std::string> parameterNames(const MacroActionModel& action)
{
    std::vector<std::string> names;
    for (const MacroParameter& parameter : action.parameters) {
        names.push_back(parameter.name);
    }
    return names;
}

// Rows hold references to the plug-in controller and pointers to the list view, the configurator
// and the server list. They therefore have to be destroyed before any of these, which
// startPlugins, TearDown and the order of the members see to.
class ActionCtrlTest : public ParameterSourcesFixture {
protected:
    // The base set-up comes first because it provides the main server and the parameter sources
    // used below.
    void SetUp() override
    {
        ParameterSourcesFixture::SetUp();
        configurator.sources = &sources;
        auto* dome = client_macros_test::FixtureServers::addCamera(main, 9, "Dome");
        // The presets are one comma-separated text and are counted from 1 in the stored value, so
        // "South" is number 3.
        dome->DomePresetList->setText("North,East,South,West");
        fixture.servers.MergeDeviceList(main);
        // No replies are registered here. A test that needs plug-ins calls startPlugins again with
        // its own replies before it makes a row.
        startPlugins({});
        list = std::make_unique<MacroActionsListView>();
        // A fixed size, shown, gives the list a definite width, from which the expected width of
        // each row is computed.
        list->resize(1900, 400);
        list->show();
    }

    // The rows go first, while the server records they were loaded from still exist.
    void TearDown() override
    {
        rows.clear();
        ParameterSourcesFixture::TearDown();
    }

    // Replaces the plug-in controller and the fake service behind it. Rows made earlier refer to
    // the old controller, so they are dropped before it is destroyed; references returned by
    // makeRow are invalid afterwards.
    void startPlugins(std::map<std::string, FakePluginApi::Reply> replies)
    {
        rows.clear();
        auto api = std::make_unique<FakePluginApi>(std::move(replies));
        // Taken before the move hands over ownership. The pointer stays usable as long as this
        // controller lives and is replaced together with it.
        fake = api.get();
        plugins = std::make_unique<MacroPluginCtrl>(std::move(api));
    }

    // A row made, filled and shown as the actions list controller does.
    MacroActionCtrl& makeRow(int macroType, const MacroActionModel& action, uint64_t server = 5)
    {
        // The row is given its list, default server and configurator before init, since filling
        // the row from the action already makes use of them.
        auto row = std::make_unique<MacroActionCtrl>(macroType, *plugins);
        row->listView = list.get();
        row->defaultServerId = server;
        row->parameterConfigurator = &configurator;
        // Records the name in place of playing a sound and reports success, so a test can compare
        // the exact sequence of previews.
        row->soundPreview = [this](const std::string& name) {
            previews.push_back(name);
            return true;
        };
        // The device lists are loaded before init so that the action's ids can be matched against
        // them. Cameras merged into the server list after this point are not in the row's lists.
        row->loadDevices(&fixture.servers);
        row->init(action);
        rows.push_back(std::move(row));
        QCoreApplication::processEvents();
        // The vector holds pointers, so this reference survives later calls that make it grow. It
        // ends when the row is erased or startPlugins runs.
        return *rows.back();
    }

    // Looks a widget up by its object name and type below the row. A name that does not match is
    // reported with its text and yields null.
    template <typename T>
    T* find(MacroActionCtrl& row, const char* name) const
    {
        T* widget = row.rowView().findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Picks an entry of one of the row's lists as the operator does.
    void choose(MacroActionCtrl& row, const char* combo, const QString& text)
    {
        // An entry's data is tried before its visible text, so a caller can pass the untranslated
        // key, such as "Output", or the text, such as "Gate cam". Selecting the entry that is
        // already current emits no change signal in Qt, which is why some tests pick another entry
        // first.
        QComboBox* box = find<QComboBox>(row, combo);
        int index = box->findData(text);
        if (index < 0) {
            index = box->findText(text);
        }
        ASSERT_GE(index, 0) << text.toStdString() << " in " << combo;
        box->setCurrentIndex(index);
    }

    // Reads the stored action, not the widgets, so an expectation on it proves that a choice
    // really reached the model.
    static std::string value(const MacroActionCtrl& row, const char* name)
    {
        return row.wrapper().action.textFor(name);
    }

    // Members are destroyed in reverse order, so even without TearDown the rows would go before
    // the plug-in controller, the list view and the configurator.
    ActionParameterConfigurator configurator;
    std::unique_ptr<MacroActionsListView> list;
    // Borrowed from the controller in plugins; it gives access to the counts of requests made and
    // answered.
    FakePluginApi* fake = nullptr;
    std::unique_ptr<MacroPluginCtrl> plugins;
    std::vector<std::unique_ptr<MacroActionCtrl>> rows;
    std::vector<std::string> previews;
};

}  // namespace

// Macro kind 1 replaces an empty server id by the default server 5, kind 2 leaves it empty, and a
// stored id such as 7 is kept by both.
TEST_F(ActionCtrlTest, InitDefaultsTheServerByMacroKindAndStripesTheRows)
{
    struct Case {
        int macroType;
        const char* stored;
        const char* shown;
        bool evenRow;
    };
    // All cases add to the same list, so their order matters: the expected stripe alternates from
    // false for the first row to true for the second, and so on.
    const Case cases[] = {{1, "", "5", false}, {2, "", "", true}, {1, "7", "7", false}, {2, "7", "7", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.macroType) + " '" + c.stored + "'");
        MacroActionModel action = client_macros_test::fixtureAction("GoToPreset", {{"serverid", c.stored}});
        action.id = 4;
        MacroActionCtrl& row = makeRow(c.macroType, action);
        EXPECT_EQ(value(row, "serverid"), c.shown);
        EXPECT_EQ(row.rowView().evenRow(), c.evenRow);
        EXPECT_TRUE(row.isInitialised());
        MacroActionModel back;
        // The id is no parameter, so reading the model back shows that init kept the whole action
        // and not just its parameter list.
        row.getModel(back);
        EXPECT_EQ(back.id, 4);
        EXPECT_EQ(back.name, "GoToPreset");
    }
    ASSERT_EQ(list->listWidget()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        // The item's widget must be the very view the controller owns, in the order the rows were
        // made. Each item is 40 high and 2 narrower than the list.
        EXPECT_EQ(list->listWidget()->itemWidget(list->listWidget()->item(i)), &rows[size_t(i)]->rowView());
        EXPECT_EQ(list->listWidget()->item(i)->sizeHint(), QSize(list->listWidget()->width() - 2, 40));
    }
    // A destroyed row leaves the list first; the others stay.
    rows.erase(rows.begin() + 1);
    ASSERT_EQ(list->listWidget()->count(), 3);
    // After the erase, index 1 in both containers is the row that was third before.
    EXPECT_EQ(list->listWidget()->itemWidget(list->listWidget()->item(1)), &rows[1]->rowView());
}

// Going from source type 1 to 7 must drop the camera's preset and ids. Selecting the type already
// shown must not, or a mere refresh would wipe a stored action.
TEST_F(ActionCtrlTest, SourceTypeChangeRestoresTheDefaultParameters)
{
    MacroActionCtrl& row = makeRow(
        1, client_macros_test::fixtureAction("GoToPreset", {{"serverid", "7"}, {"deviceid", "1"}, {"value", "2"}}));
    // The shown source type again: name and parameters stay.
    row.actionSourceTypeChange();
    EXPECT_EQ(row.wrapper().action.name, "GoToPreset");
    EXPECT_EQ(value(row, "serverid"), "7");
    EXPECT_EQ(value(row, "value"), "2");

    choose(row, "cbActionSourceType", "Output");
    EXPECT_EQ(row.wrapper().action.sourceType, 7);
    EXPECT_EQ(row.wrapper().action.name, row.rowView().actionName());
    // A newly constructed action supplies the expected names, so the test follows the model's
    // defaults if these change.
    EXPECT_EQ(parameterNames(row.wrapper().action), parameterNames(MacroActionModel()));
    EXPECT_EQ(value(row, "value"), row.rowView().parameterValue());
    // The defaults, then the details of the output the row now shows.
    const DeviceRef* shown = row.rowView().selectedDevice();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(value(row, "serverid"), shown->serverId);
    EXPECT_EQ(value(row, "deviceid"), std::to_string(shown->deviceId));
    EXPECT_EQ(value(row, "devicetype"), "IO");
    // The configurator must be told of the device as well, because the parameter choices are
    // worked out for the device it holds.
    EXPECT_EQ(configurator.deviceId, shown->deviceId);
}

// With source type 0 the row starts without a source, so the choice of "ServerViewer" below is a
// real change.
TEST_F(ActionCtrlTest, ProfileSettingInAViewerMacroNamesAnyDeviceOfAllServers)
{
    MacroActionCtrl& row = makeRow(2, client_macros_test::fixtureAction("", {{"devicelocation", "Hall"}}, 0));
    choose(row, "cbActionSourceType", "ServerViewer");
    // The code is read from the view, and the test merely requires that it differs from 0, the
    // value for no source type.
    const int code = row.rowView().sourceType();
    ASSERT_NE(code, 0);
    // Another action first, so that choosing the profile setting is a change.
    QComboBox* actions = find<QComboBox>(row, "cbActions");
    ASSERT_GT(actions->count(), 1);
    actions->setCurrentIndex(actions->currentIndex() == 0 ? 1 : 0);
    ASSERT_NE(row.wrapper().action.name, "SetProfileSetting");
    // Earlier choices may already have emptied the location. Setting it again makes sure that the
    // empty value checked below comes from choosing the profile setting.
    row.wrapper().action.setParameter("devicelocation", "Hall", "string");
    choose(row, "cbActions", "SetProfileSetting");
    EXPECT_EQ(row.wrapper().action.name, "SetProfileSetting");
    EXPECT_EQ(value(row, "deviceid"), "134217731");
    EXPECT_EQ(value(row, "devicelocation"), "");
    ASSERT_EQ(row.rowView().serverListText(), "All Servers");
    // The stored id 1 belongs to neither of the fixture's servers, 5 and 7; it is what the row
    // stores while "All Servers" is shown.
    EXPECT_EQ(value(row, "serverid"), "1");
}

// Here the server is named, so picking "All Devices" changes the device id to the same number as
// in the test above but leaves server 5 in place.
TEST_F(ActionCtrlTest, AllDevicesKeepsTheServer)
{
    MacroActionCtrl& row =
        makeRow(1, client_macros_test::fixtureAction("SetProfileSetting", {{"serverid", "5"}, {"deviceid", "6"}}, 4));
    ASSERT_EQ(row.rowView().serverListText(), "Main");
    choose(row, "cbActionDeviceList", "All Devices");
    EXPECT_EQ(value(row, "deviceid"), "134217731");
    EXPECT_EQ(value(row, "serverid"), "5");
    // A named device of the chosen server takes its ids and details.
    choose(row, "cbActionDeviceList", "Gate cam");
    // Camera and server both happen to have the id 5, so these two checks cannot tell a mix-up of
    // the two apart.
    EXPECT_EQ(value(row, "deviceid"), "5");
    EXPECT_EQ(value(row, "serverid"), "5");
    EXPECT_EQ(value(row, "devicetype"), "None");
}

// The current preset counts from 0 and the stored value from 1. With no current preset (-1) the
// value becomes 1; with current 2 it becomes 3. An empty value and "0" both count as not set.
TEST_F(ActionCtrlTest, GoToPresetDefaultsToTheCurrentPreset)
{
    MacroActionCtrl& row =
        makeRow(1, client_macros_test::fixtureAction("GoToPreset", {{"serverid", "5"}, {"deviceid", "9"}}));
    // The model is changed directly, which informs nobody, so refresh is called to make the row
    // work out the value again.
    row.wrapper().parameter.current = -1;
    row.wrapper().action.setParameter("value", "", "string");
    row.refresh();
    EXPECT_EQ(value(row, "value"), "1");
    row.wrapper().parameter.current = 2;
    row.wrapper().action.setParameter("value", "0", "string");
    row.refresh();
    EXPECT_EQ(value(row, "value"), "3");
    // A chosen preset is stored by its number.
    choose(row, "cbActionParameterList", "South");
    EXPECT_EQ(value(row, "value"), "3");
}

// A bare number typed for the Wago module, device 8, is stored with the prefix "DO ". Text that is
// not entirely a number and an empty entry stay as typed, and device 5 stores "3" unchanged.
TEST_F(ActionCtrlTest, WagoOutputsAreNamedByNumber)
{
    // Without choices the row offers the line edit in place of the list, which is the path under
    // test.
    configurator.editors["TriggerAlarmOutput"] = [](MacroParameterModel& model) { model.items.clear(); };
    struct Case {
        const char* device;
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {{"8", "3", "DO 3"}, {"8", "3a", "3a"}, {"8", "", ""}, {"5", "3", "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " '" + c.typed + "'");
        MacroActionCtrl& row = makeRow(
            1, client_macros_test::fixtureAction("TriggerAlarmOutput", {{"serverid", "5"}, {"deviceid", c.device}}, 7));
        auto* edit = find<QLineEdit>(row, "edActionParameter");
        ASSERT_TRUE(edit->isVisibleTo(&row.rowView()));
        edit->setText(c.typed);
        // Setting the text from code does not emit editingFinished, so the slot is run by name.
        // The assertion also fails if the slot has been renamed.
        ASSERT_TRUE(QMetaObject::invokeMethod(&row.rowView(), "on_edActionParameter_editingFinished"));
        EXPECT_EQ(value(row, "value"), c.stored);
    }
}

// The dialog has to open with the custom colour 0x123456 even though a named colour was chosen in
// between. Cancelling stores that custom colour again, not the named one.
TEST_F(ActionCtrlTest, CancelledCustomColourKeepsTheColourShown)
{
    const QColor shown(0x12, 0x34, 0x56);
    const QColor picked(0x65, 0x43, 0x21);
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        // Each pass makes its own row, so the colour accepted in one pass cannot influence the
        // other.
        MacroActionCtrl& row =
            makeRow(1, client_macros_test::fixtureAction("SetOSDColor", {{"value", colorToHexString(shown)}}));
        QComboBox* colors = find<QComboBox>(row, "cbActionParameterList");
        ASSERT_EQ(colors->currentText(), "Custom color");
        // Another colour first, so that choosing "Custom color" is a change.
        colors->setCurrentIndex(0);
        int asked = 0;
        // While this object lives, dialogs go to the function below, which answers them at once in
        // place of waiting for a user.
        modal_dialogs::ScopedModalRunner runner([&](QDialog& dialog) {
            ++asked;
            auto& picker = dynamic_cast<QColorDialog&>(dialog);
            EXPECT_EQ(picker.currentColor(), shown);
            EXPECT_TRUE(picker.windowFlags().testFlag(Qt::FramelessWindowHint));
            // The new colour is set in the cancelled pass too, which proves that a colour merely
            // selected in the dialog is not taken over.
            picker.setCurrentColor(picked);
            if (accept) {
                picker.accept();
            } else {
                picker.reject();
            }
            return picker.result();
        });
        choose(row, "cbActionParameterList", "Custom color");
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(value(row, "value"), colorToHexString(accept ? picked : shown));
    }
}

// Two cameras share the name "Yard": 6 on server 5 and 3 on server 7. The action carries just the
// name, and the later entry of the row's camera list supplies ids, type and location.
TEST_F(ActionCtrlTest, SelectDeviceTakesTheLastCameraOfThatName)
{
    auto* other = fixture.servers.FindById(7);
    client_macros_test::FixtureServers::addCamera(other, 3, "Yard")->LocationName->setText("Back");
    fixture.servers.MergeDeviceList(other);
    MacroActionCtrl& row = makeRow(2, client_macros_test::fixtureAction("SelectDevice", {}, 3));
    // Replacing the loaded list fixes the order of the two entries. The type "IO" of the second
    // makes it visible that the details come from this list.
    row.wrapper().cameras.items = {{"5", 6, "Yard", "Front", "Camera"}, {"7", 3, "Yard", "Back", "IO"}};
    row.wrapper().action.setParameter("value", "", "string");
    configurator.editors["SelectDevice"] = [](MacroParameterModel& model) { model.items = {{"Yard", "Yard", false}}; };
    // The list has to be filled with the new choice first, because parameterChanged reads the
    // value from what the row shows.
    row.wrapper().notifyViews();
    row.parameterChanged();
    EXPECT_EQ(value(row, "serverid"), "7");
    EXPECT_EQ(value(row, "deviceid"), "3");
    EXPECT_EQ(value(row, "devicetype"), "IO");
    EXPECT_EQ(value(row, "devicelocation"), "Back");
}

// The type comes from the camera's brand text. An unknown brand keeps the camera in the list, with
// the type "None".
TEST_F(ActionCtrlTest, DevicesListedWithTheTypeOfTheirBrand)
{
    struct Case {
        const char* brand;
        const char* type;
    };
    // Brands by their ids: 1 and 49 cameras, 55 I/O, 56 and 81 cameras, none known: none.
    const Case cases[] = {{"Acti", "Camera"},
                          {"Sentry360", "Camera"},
                          {"AdamIO", "IO"},
                          {"Ryx Screen Capture", "Camera"},
                          {"Ostrel Vuvovivi", "Camera"},
                          {"NoSuchBrand", "None"}};
    auto* other = fixture.servers.FindById(7);
    int id = 100;
    for (const Case& c : cases) {
        // The brand serves as the camera's name too, so the result can be looked up by it. Ids
        // from 100 stay clear of those used in the other tests.
        client_macros_test::FixtureServers::addCamera(other, id++, c.brand)->CameraType->setText(c.brand);
    }
    fixture.servers.MergeDeviceList(other);
    MacroActionCtrl& row = makeRow(1, client_macros_test::fixtureAction("", {}));
    std::map<std::string, std::string> types;
    for (const MacroDevice& camera : row.wrapper().cameras.items) {
        types[camera.name] = camera.type;
    }
    for (const Case& c : cases) {
        EXPECT_EQ(types[c.brand], c.type) << c.brand;
    }
    // Names are unique, so ten entries are expected: four from the fixture and the six added here.
    EXPECT_EQ(types.size(), 4u + std::size(cases));
    const auto& outputs = row.wrapper().outputs.items;
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1].name, "Wago I/O");
    EXPECT_EQ(outputs[1].serverId, "5");
    EXPECT_EQ(outputs[1].deviceId, 8);
    EXPECT_EQ(outputs[1].type, "IO");
    EXPECT_TRUE(row.serverHasOutputs(5));
    EXPECT_FALSE(row.serverHasOutputs(7));
    // Server id 0 is answered with true although server 7 has no outputs, so it does not stand for
    // a server without any.
    EXPECT_TRUE(row.serverHasOutputs(0));
}

// Of the two choices only SwitchLayout reports a map panel action. PlaySound leads to a preview
// instead, and not before its parameter changes.
TEST_F(ActionCtrlTest, MapPanelActionsAreReported)
{
    MacroActionCtrl& row = makeRow(2, client_macros_test::fixtureAction("", {}, 3));
    std::vector<ryx::MapPanelAction> reported;
    // Set after the row is made, so reports that filling the row might cause are not counted.
    row.onMapPanelAction = [&](ryx::MapPanelAction action) { reported.push_back(action); };
    choose(row, "cbActions", "SwitchLayout");
    choose(row, "cbActions", "PlaySound");
    ASSERT_EQ(reported, (std::vector<ryx::MapPanelAction>{ryx::MapPanelAction::switchLayout}));
    const std::string before = value(row, "value");
    row.parameterChanged();
    // Exactly one preview is expected, which shows that choosing the action did not already play
    // the sound.
    EXPECT_EQ(previews, (std::vector<std::string>{before}));
}

// Accepting the request dialog rebuilds the parameters: the address and the server stay, the four
// settings are added, and the device id 4 stored before is gone.
TEST_F(ActionCtrlTest, WebhookRequestKeepsTheValueAndStoresTheCredentials)
{
    MacroActionCtrl& row = makeRow(
        1, client_macros_test::fixtureAction("GET", {{"value", "https://10.0.0.9/open"}, {"deviceid", "4"}}, 9));
    std::vector<std::string> shownBody;
    modal_dialogs::ScopedModalRunner runner([&](QDialog& dialog) {
        // The editors sit in column 1, in the order user name, password, body and certificate
        // check box.
        auto* table = dialog.findChild<QTableWidget*>("parameters");
        EXPECT_EQ(table->rowCount(), 4);
        qobject_cast<QLineEdit*>(table->cellWidget(0, 1))->setText("admin");
        qobject_cast<QLineEdit*>(table->cellWidget(1, 1))->setText("pw");
        auto* body = qobject_cast<QTextEdit*>(table->cellWidget(2, 1));
        shownBody.push_back(body->toPlainText().toStdString());
        // The break has to be stored as a backslash followed by n, which keeps the parameter on
        // one line. Reading must turn it back into a real line break.
        body->setPlainText("line1\nline2");
        EXPECT_FALSE(qobject_cast<QCheckBox*>(table->cellWidget(3, 1))->isChecked());
        dialog.accept();
        return dialog.result();
    });
    QTest::mouseClick(find<QPushButton>(row, "pbEditAction"), Qt::LeftButton);
    const MacroActionModel& action = row.wrapper().action;
    EXPECT_EQ(parameterNames(action), (std::vector<std::string>{"value", "serverid", "Username", "Password", "Body",
                                                                "Skip certificate verification"}));
    EXPECT_EQ(value(row, "value"), "https://10.0.0.9/open");
    // The action had no server id, so this is the default server from makeRow.
    EXPECT_EQ(value(row, "serverid"), "5");
    EXPECT_EQ(value(row, "Username"), "admin");
    EXPECT_EQ(value(row, "Password"), "pw");
    EXPECT_EQ(value(row, "Body"), "line1\\nline2");
    EXPECT_EQ(value(row, "Skip certificate verification"), "0");
    // Opened again, the body is shown on two lines.
    QTest::mouseClick(find<QPushButton>(row, "pbEditAction"), Qt::LeftButton);
    // The first opening found no body; the second shows the stored text converted back.
    EXPECT_EQ(shownBody, (std::vector<std::string>{"", "line1\nline2"}));
}

// Calls the controller directly instead of clicking. The copy is taken before the dialog opens,
// and comparing whole parameters also covers their types and order.
TEST_F(ActionCtrlTest, CancelledRequestChangesNothing)
{
    MacroActionCtrl& row = makeRow(1, client_macros_test::fixtureAction("POST", {{"value", "https://h/x"}}, 9));
    const MacroActionModel before = row.wrapper().action;
    modal_dialogs::ScopedModalRunner runner([](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    });
    row.editRequest();
    EXPECT_EQ(row.wrapper().action.parameters, before.parameters);
}

// The name between the dots has to match a plug-in as a whole. "Lights2" must not end up at
// "Lights", nor the other way round, and "Fan", which is not in the list, selects nothing.
TEST_F(ActionCtrlTest, StoredPluginNameSelectsTheExactPlugin)
{
    std::map<std::string, FakePluginApi::Reply> replies;
    replies["/plugins"] = {200, vexor::test::readFile(vexor::test::dataDir() + "/client_macros/plugin_list.xml")};
    const std::string settings = vexor::test::readFile(vexor::test::dataDir() + "/client_macros/plugin_settings.xml");
    // The paths differ in case alone for two of the plug-ins, so each needs its own reply.
    for (const char* path : {"/plugins/lights/getactions", "/plugins/lights2/getactions", "/plugins/Lights/getactions",
                             "/plugins/gate/getactions", "/plugins/calendar/getactions"}) {
        replies[path] = {200, settings};
    }
    client_macros_test::PluginTestPoster poster;
    // Has to come before makeRow, since a row keeps the plug-in controller it was made with.
    startPlugins(replies);
    struct Case {
        const char* stored;
        const char* selected;  // empty: none
    };
    const Case cases[] = {{"plugin.Lights2.Dim", "Lights2"}, {"plugin.Lights.Dim", "Lights"}, {"plugin.Fan.On", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MacroActionCtrl& row = makeRow(1, client_macros_test::fixtureAction(c.stored, {}, 8));
        // Every request answered: the list, then each plug-in's settings.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !row.wrapper().plugins->items.empty() && fake->calls() == fake->delivered(); }, 20000))
            << fake->calls() << " " << fake->delivered() << " " << row.wrapper().plugins->items.size();
        const PluginInfo* chosen = row.wrapper().plugins->currentItem();
        if (*c.selected == '\0') {
            EXPECT_EQ(chosen, nullptr);
        } else {
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->name, c.selected);
        }
    }
}

// The action's name is put together as "plugin.", the plug-in, a dot and the plug-in's action.
// Choosing either part anew must rebuild it and drop the old parameters.
TEST_F(ActionCtrlTest, PluginAndItsActionNameThePluginAction)
{
    std::map<std::string, FakePluginApi::Reply> replies;
    replies["/plugins"] = {200, vexor::test::readFile(vexor::test::dataDir() + "/client_macros/plugin_list.xml")};
    const std::string settings = vexor::test::readFile(vexor::test::dataDir() + "/client_macros/plugin_settings.xml");
    for (const char* path : {"/plugins/lights/getactions", "/plugins/lights2/getactions", "/plugins/Lights/getactions",
                             "/plugins/gate/getactions", "/plugins/calendar/getactions"}) {
        replies[path] = {200, settings};
    }
    client_macros_test::PluginTestPoster poster;
    startPlugins(replies);
    // Starts at another plug-in and with a parameter, so that the change of name and the emptied
    // list below are both real effects.
    MacroActionCtrl& row = makeRow(1, client_macros_test::fixtureAction("plugin.Gate.SwitchOn", {{"value", "x"}}, 8));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !row.wrapper().plugins->items.empty() && fake->calls() == fake->delivered(); }, 20000));
    choose(row, "cbActionPlugins", "Lights");
    EXPECT_EQ(row.wrapper().action.name, "plugin.Lights." + row.rowView().actionName());
    EXPECT_TRUE(row.wrapper().action.parameters.empty());
    // Picks whichever of the two is not shown, because choosing the current one would change
    // nothing.
    choose(row, "cbActions", row.rowView().actionName() == "SwitchOff" ? "SwitchOn" : "SwitchOff");
    const std::string chosen = row.rowView().actionName();
    EXPECT_EQ(row.wrapper().action.name, "plugin.Lights." + chosen);
    EXPECT_TRUE(row.wrapper().action.parameters.empty());
}
