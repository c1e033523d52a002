/*
 * Checks which parameter choices the signal parameter configurator puts into the parameter model
 * for a signal name. The fixture points one configurator at shared sources, server 5 and device 5;
 * a test changes those ids or the data behind them, calls configure and reads the model. One table
 * walks through the editors by name, and the remaining tests take up the lists that depend on
 * servers, modules, pumps, profiles, layouts and panels. Configure can be called again on the same
 * model, so several tests compare its state before and after a change of server or device.
 */
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "client/macros/parameters/signal_parameter_configurator.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "common/base/ini/ini_file.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/pos/pos_settings.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/client_macros/action_parameters_fixture.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using client_macros_test::FixtureServers;

namespace {

// What is expected of the model after one configure call. For a count of 0 the first, last and
// translatable fields are not looked at.
struct SignalParameterCase {
    const char* name;
    size_t count;
    const char* first;
    const char* last;
    bool translatable;  // of the first choice
    const char* type;
};

class SignalParameterConfiguratorTest : public client_macros_test::ParameterSourcesFixture {
protected:
    void SetUp() override
    {
        // The base has to run first, because the lines below take the server list and the address
        // of the sources it prepares.
        ParameterSourcesFixture::SetUp();
        configurator.context = &sources;
        configurator.serverList = sources.servers;
        configurator.serverId = 5;
        configurator.deviceId = 5;
    }

    // Gives the choices in model order, with a star after the translatable ones, so that one
    // comparison covers text, order and the flag: "Day" is shown as it stands and "Default
    // Profile*" goes through translation.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const ParameterData& choice : model.items) {
            result.push_back(choice.text + (choice.translatable ? "*" : ""));
        }
        return result;
    }

    SignalParameterConfigurator configurator;
};

}  // namespace

TEST_F(SignalParameterConfiguratorTest, EveryEditorPreparesItsParameter)
{
    // An empty text is a choice like any other: ConnectionLost has 2 choices, the empty one and
    // Resend. Names and counts depend on the fixture's server 5 and device 5, such as its six
    // inputs DI 0 to DI 5.
    const SignalParameterCase cases[] = {
        {"Motion", 0, "", "", false, "integer"},
        {"VideoTagUsage", 0, "", "", false, "integer"},
        {"Speed", 0, "", "", false, "integer"},
        {"Temperature", 0, "", "", false, "double"},
        {"SystemEvent", 3, "Server Started", "Storage Write Error", true, "string"},
        {"Storage", 7, "Storage Normal", "Minimum retention not reached", true, "string"},
        {"SarnelDetected", 11, "brown", "grey", true, "string"},
        {"ExportEvent", 5, "Error: Export path does not exist", "Info: Export failed", true, "string"},
        {"Database", 2, "Database connected", "Database not connected", true, "string"},
        {"ConnectionLost", 2, "", "Resend", false, "string"},
        {"PelmarVCA", 25, "", "Left Object 8", false, "string"},
        {"AlarmInputHigh", 6, "DI 0", "DI 5", false, "string"},
        {"AlarmInputLow", 6, "DI 0", "DI 5", false, "string"},
        {"POSNozzleOut", 0, "", "", false, "string"},
        {"POSNozzleIn", 0, "", "", false, "string"},
        {"POSFillingStarted", 0, "", "", false, "string"},
        {"POSFillingEnded", 0, "", "", false, "string"},
        {"PresetOn", 2, "Door", "Gate", false, "string"},
        {"PresetOff", 2, "Door", "Gate", false, "string"},
        {"PresetError", 2, "Door", "Gate", false, "string"},
        {"layoutChangedTo", 3, "Fixed 1", "beta", true, "string"},
        {"CounterEvent", 0, "", "", false, "string"},
        {"ProfileChanged", 3, "Default Profile", "Original Profile", true, "string"},
        {"PlavikMatch", 0, "", "", false, "string"},
        {"GenericEvent", 0, "", "", false, "string"},
        {"ObservisionEvent", 0, "", "", false, "string"},
        {"CamAlarmInputLow", 0, "", "", false, "string"},
        {"CamAlarmInputHigh", 0, "", "", false, "string"},
        {"OperatorEvent", 0, "", "", false, "string"},
        {"TraficonEvent", 0, "", "", false, "string"},
        {"RegionClick", 0, "", "", false, "string"},
        {"FaceMatch", 0, "", "", false, "string"},
        {"FaceFound", 0, "", "", false, "string"},
        {"LatencyStart", 0, "", "", false, "string"},
        {"LatencyStop", 0, "", "", false, "string"},
        {"MapPolygonClick", 0, "", "", false, "string"},
        {"UserButtonClick", 0, "", "", false, "string"},
        {"UserButtonDblClick", 0, "", "", false, "string"},
        {"LicensePlateFound", 0, "", "", false, "string"},
        {"LicensePlateMatch", 0, "", "", false, "string"},
        {"TempHigh", 0, "", "", false, "string"},
        {"TempLow", 0, "", "", false, "string"},
        {"Dorsk", 0, "", "", false, "string"},
        {"EdgeRequestStatus", 0, "", "", false, "string"},
        {"CitilogAlarm", 0, "", "", false, "string"},
        {"CitilogMeasure", 0, "", "", false, "string"},
        {"CitilogVehicle", 0, "", "", false, "string"},
        {"CitilogConnection", 0, "", "", false, "string"},
    };
    ASSERT_EQ(std::size(cases), 48U);
    // Together with the size of the table above, this makes an editor added to the configurator
    // fail the test until it has a row here.
    EXPECT_EQ(configurator.editors.size(), 48U);
    client_macros_test::CountingMacroView view;
    model.addView(&view);
    for (const SignalParameterCase& c : cases) {
        // The model starts each round with values that configure must replace: two old choices, a
        // selected index and the read-only flag. An editor that forgets one of them fails even if
        // its own list is right.
        model.items.assign(2, ParameterData{"stale", "", false});
        model.current = 0;
        model.readOnly = true;
        // The type has to be put back by hand, since the editors for text leave it alone.
        // Otherwise the "double" from Temperature would still be there when SystemEvent expects
        // "string".
        model.type = "string";
        view.codes.clear();
        configurator.configure(c.name, model);
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(model.visible);
        EXPECT_FALSE(model.readOnly);
        EXPECT_EQ(model.current, -1);
        EXPECT_EQ(model.type, c.type);
        // The view is told exactly once for a configure call, with -1, however many choices were
        // replaced.
        EXPECT_EQ(view.codes, std::vector<int>{-1});
        ASSERT_EQ(model.items.size(), c.count);
        // An empty list has no front or back to look at.
        if (c.count == 0) {
            continue;
        }
        EXPECT_EQ(model.items.front().text, c.first);
        EXPECT_EQ(model.items.front().translatable, c.translatable);
        EXPECT_EQ(model.items.back().text, c.last);
        // The last choice carries only its text and no separate value. Counter panels, which do
        // have one, offer no choices with this fixture's layouts and are covered by a test of
        // their own.
        EXPECT_EQ(model.items.back().value, "");
    }
    model.removeView(&view);
}

TEST_F(SignalParameterConfiguratorTest, NamesOutsideTheTableHaveNoParameter)
{
    // Names match by exact case, so "motion" is unknown although "Motion" has an editor. For
    // unknown names the old choices are removed and the parameter is hidden.
    for (const char* name : {"motion", "", "VideoLost", "plugin.Lights.On"}) {
        model.items.assign(1, ParameterData{"stale", "", false});
        model.visible = true;
        configurator.configure(name, model);
        EXPECT_FALSE(model.visible) << name;
        EXPECT_TRUE(model.items.empty()) << name;
    }
    // Only the numeric editors change the value type.
    configurator.configure("Motion", model);
    // GenericEvent keeps the "integer" that Motion set, so whoever moves from a numeric signal to
    // another one has to reset the type before the call.
    configurator.configure("GenericEvent", model);
    EXPECT_EQ(model.type, "integer");
}

TEST_F(SignalParameterConfiguratorTest, DigitalInputsNeedOneKnownModule)
{
    // A module that the server does know, but with a model name that gives no inputs.
    FixtureServers::addModule(main, 12, "Odd I/O", "NoSuchModel");
    for (int deviceId : {134217731, 8, 12, 99}) {
        configurator.deviceId = deviceId;
        configurator.configure("AlarmInputHigh", model);
        EXPECT_TRUE(model.items.empty()) << deviceId;
        // The parameter stays visible with nothing to choose from, unlike for an unknown signal
        // name, where it is hidden.
        EXPECT_TRUE(model.visible) << deviceId;
    }
}

TEST_F(SignalParameterConfiguratorTest, FuelPumpsOfTheSignalsServer)
{
    // The look-up receives the server id set in the configurator, and its numbers become the
    // choice texts in the order returned. An empty result for server 99 leaves no choices.
    configurator.pumpNumbers = [](uint64_t serverId) {
        return serverId == 5 ? std::vector<int>{1, 4} : std::vector<int>{};
    };
    configurator.configure("POSNozzleOut", model);
    EXPECT_THAT(texts(), ::testing::ElementsAre("1", "4"));
    configurator.serverId = 99;
    configurator.configure("POSNozzleOut", model);
    EXPECT_TRUE(model.items.empty());
}

// Without a look-up of its own the configurator offers the pumps of the server's POS settings, in their
// order.
TEST_F(SignalParameterConfiguratorTest, FuelPumpsOfTheServersPosSettings)
{
    configurator.configure("POSNozzleOut", model);
    EXPECT_TRUE(model.items.empty());
    // The numbers are added in falling order, so a list that sorted them would show 1 before 3 and
    // fail.
    for (const int number : {3, 1}) {
        auto* pump = new vms_common::pos::TPumpSettings();
        pump->number = number;
        main->Lists().posSettings->pumps.Add(pump);
    }
    configurator.configure("POSNozzleOut", model);
    EXPECT_THAT(texts(), ::testing::ElementsAre("3", "1"));
    configurator.serverId = 7;
    configurator.configure("POSNozzleOut", model);
    EXPECT_TRUE(model.items.empty()) << "another server has no pumps";
}

TEST_F(SignalParameterConfiguratorTest, ProfilesOfAllServersOrNoneForAnUnknownServer)
{
    main->Lists().profiles->Clear();
    client_macros_test::addProfiles(*main->Lists().profiles, {"Default Profile", "Day"});
    client_macros_test::TKovaServer* other = fixture.servers.FindById(7);
    other->Lists().profiles->Clear();
    client_macros_test::addProfiles(*other->Lists().profiles, {"Day", "Night", "DefaultProfile"});
    // With server id 0 the profiles of both servers are gathered, whereas 5 or 7 would name a
    // single one.
    configurator.serverId = 0;
    configurator.configure("ProfileChanged", model);
    // Day exists on both servers and is listed once. DefaultProfile and "Default Profile" are
    // different names and both stay, although they are shown with the same text. Original Profile
    // is in neither list and is added at the end.
    EXPECT_THAT(texts(),
                ::testing::ElementsAre("Default Profile*", "Day", "Night", "Default Profile*", "Original Profile*"));
    // For a server that is not found, even the added Original Profile is left out.
    configurator.serverId = 99;
    configurator.configure("ProfileChanged", model);
    EXPECT_TRUE(model.items.empty());
}

TEST_F(SignalParameterConfiguratorTest, LayoutChoicesLeaveTheSharedListInItsOrder)
{
    client_macros_test::addLayout(addedLayouts, "Fixed 2");
    configurator.configure("layoutChangedTo", model);
    EXPECT_THAT(texts(), ::testing::ElementsAre("Fixed 1*", "Fixed 2*", "Alpha", "beta"));
    // The choices show Alpha before beta, so the sorting must work on a copy: other users of the
    // shared list still find beta first.
    EXPECT_THAT(client_macros_test::layoutNames(layouts), ::testing::ElementsAre("beta", "Alpha"));
}

TEST_F(SignalParameterConfiguratorTest, CounterPanelsOfEveryLayoutByTag)
{
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    // Builds the ini lines of one panel. Left is n times 100 and the width 90, so panel 1 covers
    // 100 to 190 and panel 2 starts at 200 without overlapping it.
    auto panel = [](int n, int type, const std::string& name) {
        const std::string p = "Panel." + std::to_string(n) + ".";
        return p + "Left=" + std::to_string(n * 100) + "\r\n" + p + "Top=0\r\n" + p + "Width=90\r\n" + p +
               "Height=90\r\n" + p + "Type=" + std::to_string(type) + "\r\n" + p + "Name=" + name + "\r\n";
    };
    ini->setText("[beta]\r\nVersion=2\r\nPanelCount=2\r\n" + panel(1, 29, "Entrance count") + panel(2, 1, "Live") +
                 "\r\n[Alpha]\r\nVersion=2\r\nPanelCount=1\r\n" + panel(1, 29, "Car park count") + "\r\n");
    // Both layouts share one ini file, and each finds its panels in the section with its own name.
    for (TLayout* layout : layouts) {
        layout->iniFile = ini;
    }
    // The panel Live, written with type 1, is left out; the two written with type 29 are offered.
    configurator.configure("CounterEvent", model);
    // Layouts by name ignoring case, panels in layout order; the panels of layouts not shown yet are loaded.
    EXPECT_THAT(texts(), ::testing::ElementsAre("Car park count", "Entrance count"));
    ASSERT_EQ(model.items.size(), 2U);
    for (TLayout* layout : layouts) {
        EXPECT_TRUE(layout->panelsLoaded);
    }
    TLayout* alpha = layouts.findByName("Alpha");
    ASSERT_NE(alpha, nullptr);
    ASSERT_EQ(alpha->panels.Count(), 1);
    // The text shown is the panel's name, but the value is its tag. The tags of the two panels
    // differ, so the value tells them apart without relying on the name.
    EXPECT_EQ(model.items[0].value, alpha->panels[0]->getTagText().toStdString());
    EXPECT_EQ(model.items[0].value.size(), 24U);
    EXPECT_NE(model.items[0].value, model.items[1].value);
    EXPECT_THAT(client_macros_test::layoutNames(layouts), ::testing::ElementsAre("beta", "Alpha"));
}
