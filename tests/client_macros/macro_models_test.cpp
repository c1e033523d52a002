#include "client/macros/models/macro_models.h"
#include "client/macros/models/macro_row_models.h"
#include "tests/client_macros/client_macros_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

using client_macros_test::CountingMacroView;
using ::testing::ElementsAre;

namespace {

MacroActionModel modelsActionWithId(int id)
{
    MacroActionModel action;
    action.id = id;
    return action;
}

std::vector<std::string> modelsNames(const std::vector<MacroParameter>& parameters)
{
    std::vector<std::string> names;
    for (const MacroParameter& p : parameters) {
        names.push_back(p.name + "=" + p.value + ":" + p.type);
    }
    return names;
}

}  // namespace

TEST(MacroModels, NewActionAndSignalHoldTheirSevenDefaultsInOrder)
{
    EXPECT_THAT(modelsNames(MacroActionModel().parameters),
                ElementsAre("deviceid=0:string", "serverid=0:string", "devicelocation=:string", "devicetype=:string",
                            "value=:string", "extravalue=:string", "pluginurl=:string"));
    EXPECT_THAT(modelsNames(MacroSignalModel().parameters),
                ElementsAre("devicelocation=:string", "serverid=:string", "deviceid=0:string", "value=:string",
                            "parametervalue=:string", "extravalue=:string", "devicetype=:string"));
}

TEST(MacroModels, ParametersAreFoundIgnoringCaseAndKeepTheirOrder)
{
    MacroSignalModel signal;
    signal.parameters[2].name = "DeviceId";
    signal.parameters[2].value = "17";
    EXPECT_EQ(signal.intFor("deviceid"), 17);
    EXPECT_EQ(signal.textFor("DEVICEID"), "17");

    // The name is stored as passed; nothing is added for an unknown name.
    signal.setParameter("SERVERID", "12", "integer");
    signal.setParameter("nosuchparameter", "5", "string");
    EXPECT_EQ(signal.parameters.size(), 7U);
    EXPECT_EQ(signal.parameters[1], MacroParameter("SERVERID", "12", "integer"));
    EXPECT_EQ(signal.intFor("nosuchparameter"), 0);
    EXPECT_EQ(signal.textFor("nosuchparameter"), "");
    // An empty server id and a value that is no number read as 0.
    EXPECT_EQ(MacroSignalModel().intFor("serverid"), 0);
    signal.setParameter("value", "abc", "string");
    EXPECT_EQ(signal.intFor("value"), 0);
}

TEST(MacroModels, NextIdIsOneAboveTheLargest)
{
    MacroActionsModel list;
    EXPECT_EQ(list.nextId(), 0);
    for (int id : {0, 5, 2}) {
        list.items.push_back(modelsActionWithId(id));
    }
    EXPECT_EQ(list.nextId(), 6);
    EXPECT_EQ(list.indexOf(2), 2);
    EXPECT_EQ(list.indexOf(9), -1);
}

TEST(MacroModels, RemoveSelectsTheRowBeforeAndNotifiesNobody)
{
    struct Case {
        int removedId;
        int selectedAfter;
        size_t sizeAfter;
    };
    const Case cases[] = {{10, -1, 4}, {13, 2, 4}, {99, 7, 5}};
    for (const Case& c : cases) {
        MacroActionsModel list;
        for (int id = 10; id < 15; ++id) {
            list.items.push_back(modelsActionWithId(id));
        }
        list.selectedIndex = 7;
        CountingMacroView view;
        list.addView(&view);
        list.remove(modelsActionWithId(c.removedId));
        EXPECT_EQ(list.selectedIndex, c.selectedAfter) << c.removedId;
        EXPECT_EQ(list.items.size(), c.sizeAfter) << c.removedId;
        EXPECT_EQ(list.indexOf(c.removedId), -1);
        EXPECT_TRUE(view.codes.empty());
        list.removeView(&view);
    }
}

TEST(MacroModels, SelectNotifiesAndFindsBySignalId)
{
    MacroSignalsModel list;
    MacroSignalModel signal;
    signal.id = 4;
    list.items.push_back(signal);
    CountingMacroView view;
    list.addView(&view);
    list.select(signal);
    EXPECT_EQ(list.selectedIndex, 0);
    signal.id = 5;
    list.select(signal);
    EXPECT_EQ(list.selectedIndex, -1);
    EXPECT_THAT(view.codes, ElementsAre(-1, -1));
    ASSERT_NE(list.find(4), nullptr);
    EXPECT_EQ(list.find(5), nullptr);
    list.removeView(&view);
}

TEST(MacroModels, NewMacrosHaveDistinctVersionFourUids)
{
    MacroModel a;
    MacroModel b;
    EXPECT_NE(a.uid, b.uid);
    EXPECT_EQ(a.uid.data[6] >> 4, 4);
    EXPECT_EQ(a.uid.data[8] & 0xC0, 0x80);
    EXPECT_EQ(a.uidText().size(), 24U);
    EXPECT_TRUE(a.modified && a.valid && a.active && a.conditionAnd);
    EXPECT_EQ(a.type, MacroTypeServer);
}

TEST(MacroModels, AssigningIntoAWatchedModelKeepsItsViewsAndNotifiesNobody)
{
    MacroModel source;
    source.name = "Alarm";
    source.id = 3;
    source.actionsModel.items.push_back(modelsActionWithId(8));
    source.actionsModel.selectedIndex = 0;

    MacroModel target;
    CountingMacroView macroView;
    CountingMacroView actionsView;
    target.addView(&macroView);
    target.actionsModel.addView(&actionsView);
    target = source;

    EXPECT_EQ(target.name, "Alarm");
    EXPECT_EQ(target.uid, source.uid);
    EXPECT_EQ(target.actionsModel.items.size(), 1U);
    EXPECT_EQ(target.actionsModel.selectedIndex, 0);
    EXPECT_THAT(target.registeredViews(), ElementsAre(&macroView));
    EXPECT_THAT(target.actionsModel.registeredViews(), ElementsAre(&actionsView));
    EXPECT_TRUE(macroView.codes.empty());
    EXPECT_TRUE(actionsView.codes.empty());

    // A copy never carries the views of its source, so it cannot notify a view that has gone.
    MacroModel copy(target);
    EXPECT_TRUE(copy.registeredViews().empty());
    EXPECT_TRUE(copy.actionsModel.registeredViews().empty());
    EXPECT_EQ(copy.actionsModel.items.size(), 1U);
    target.removeView(&macroView);
    target.actionsModel.removeView(&actionsView);
}

TEST(MacroModels, AMovedFromMacroIsClearedButKeepsItsUid)
{
    MacroModel source;
    source.id = 4;
    source.name = "Gate";
    source.timeout = 30;
    source.type = MacroTypeViewer;
    source.signalsModel.items.emplace_back();
    source.actionsModel.items.emplace_back();
    const auto uid = source.uid;

    MacroModel moved(std::move(source));
    EXPECT_EQ(moved.name, "Gate");
    EXPECT_EQ(moved.type, MacroTypeViewer);
    EXPECT_EQ(moved.signalsModel.items.size(), 1U);
    // NOLINTBEGIN(bugprone-use-after-move): the moved-from state is what is checked.
    EXPECT_FALSE(source.active);
    EXPECT_FALSE(source.valid);
    EXPECT_FALSE(source.modified);
    EXPECT_FALSE(source.conditionAnd);
    EXPECT_EQ(source.id, 0);
    EXPECT_EQ(source.timeout, 0);
    EXPECT_EQ(source.type, MacroTypeServer);
    EXPECT_TRUE(source.name.empty());
    EXPECT_TRUE(source.signalsModel.items.empty());
    EXPECT_TRUE(source.actionsModel.items.empty());
    EXPECT_EQ(source.uid, uid);

    MacroModel assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.uid, uid);
    EXPECT_EQ(moved.uid, uid);
    EXPECT_FALSE(moved.active);
    // NOLINTEND(bugprone-use-after-move)
}

TEST(MacroRowModels, CollectLocationsInOrderOfFirstAppearance)
{
    MacroDeviceModel devices;
    for (const char* location : {"A", "B", "A", ""}) {
        MacroDevice device;
        device.location = location;
        devices.items.push_back(device);
    }
    CountingMacroView view;
    devices.addView(&view);
    EXPECT_THAT(devices.collectLocations().lines, ElementsAre("A", "B", ""));
    EXPECT_TRUE(view.codes.empty());
    devices.removeView(&view);
    EXPECT_TRUE(MacroDeviceModel().collectLocations().lines.empty());
}

TEST(MacroRowModels, SetLocationListsTheLocationsDevicesInByteOrder)
{
    MacroDeviceModel devices;
    const std::pair<const char*, const char*> rows[] = {
        {"gate 2", "B"}, {"Gate 1", "B"}, {"hall", "A"}, {"gate 1", "B"}, {"Lobby", ""}};
    for (const auto& [name, location] : rows) {
        MacroDevice device;
        device.name = name;
        device.location = location;
        devices.items.push_back(device);
    }
    CountingMacroView view;
    devices.addView(&view);

    devices.setLocation("B");
    EXPECT_EQ(devices.locationFilter, "B");
    EXPECT_THAT(devices.deviceNames.lines, ElementsAre("Gate 1", "gate 1", "gate 2"));
    for (const char* every : {"", "All locations"}) {
        devices.setLocation(every);
        EXPECT_THAT(devices.deviceNames.lines, ElementsAre("Gate 1", "Lobby", "gate 1", "gate 2", "hall")) << every;
    }
    devices.setLocation("Nowhere");
    EXPECT_TRUE(devices.deviceNames.lines.empty());
    EXPECT_THAT(view.codes, ElementsAre(3, 3, 3, 3));
    devices.removeView(&view);
}

TEST(MacroRowModels, WrappersStartWithDefaultsAndPluginListsOfTheirOwn)
{
    client_macros_test::app();
    MacroActionModelWrapper first;
    MacroActionModelWrapper second;
    MacroSignalModelWrapper signalRow;
    EXPECT_EQ(first.action.parameters.size(), 7U);
    EXPECT_EQ(first.action.textFor("pluginurl"), "");
    EXPECT_EQ(signalRow.signal.textFor("parametervalue"), "");
    ASSERT_NE(first.plugins, nullptr);
    EXPECT_NE(first.plugins, second.plugins);
    EXPECT_NE(first.plugins, signalRow.plugins);
    EXPECT_EQ(first.plugins->current, -1);
    EXPECT_FALSE(first.parameter.visible);
    EXPECT_FALSE(first.parameter.readOnly);
    EXPECT_EQ(first.parameter.type, "string");
    EXPECT_EQ(first.parameter.current, -1);

    CountingMacroView view;
    first.parameter.addView(&view);
    first.parameter.setVisible(true);
    EXPECT_TRUE(first.parameter.visible);
    EXPECT_THAT(view.codes, ElementsAre(-1));
    first.parameter.removeView(&view);
}
