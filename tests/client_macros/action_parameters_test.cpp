#include "client/admin/system/alarm_sounds.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/action_parameter_configurator.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "client/viewer/controllers/device_group_reader.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/layouts/multi_layout_model.h"
#include "common/base/strings/string_list.h"
#include "common/macros/macro/kova_macro.h"
#include "common/media_engine/osd_style.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/osm/osm_model.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/client_macros/action_parameters_fixture.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/common/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

using client_macros_test::CountingMacroView;
using client_macros_test::FixtureMonitors;
using client_macros_test::FixtureServers;
using client_macros_test::TKovaServer;

namespace {

struct ActionParameterCase {
    const char* key;
    size_t count;
    const char* first;
    const char* last;
    const char* lastValue;
    bool translatable;  // of the first choice
};

class ActionParameterConfiguratorTest : public client_macros_test::ParameterSourcesFixture {
protected:
    void SetUp() override
    {
        ParameterSourcesFixture::SetUp();
        configurator.sources = &sources;
        configurator.serverId = 5;
        configurator.deviceId = 5;
    }

    ActionParameterConfigurator configurator;
};

}  // namespace

TEST_F(ActionParameterConfiguratorTest, EveryEditorOffersItsChoices)
{
    const ActionParameterCase cases[] = {
        {"PlaySound", 2, "Alarm", "Beep", "", false},
        {"SwitchMultiLayout", 3, "Original Multi-Layout", "beta", "", true},
        {"SwitchLayout", 4, "Original Layout", "beta", "", true},
        {"SelectMonitor", 2, "Left 10.0.0.1", "Right 10.0.0.1", "1", false},
        {"SendGenericEvent", 0, "", "", "", false},
        {"SendDeviceCommand", 0, "", "", "", false},
        {"EnableVCA", 2, "True", "False", "", true},
        {"EnableDorsk", 2, "True", "False", "", true},
        {"SwitchProfile", 3, "Default Profile", "Original Profile", "", true},
        {"TriggerSignal", 5, "RegionClick", "OperatorEvent", "", true},
        {"Wait", 0, "", "", "", false},
        {"SelectCameraSequence", 2, "Tour A", "Tour B", "", false},
        {"TriggerAlarmOutput", 6, "DO 0", "DO 5", "", false},
        {"ResetAlarmOutput", 6, "DO 0", "DO 5", "", false},
        {"AlarmOutputOn", 4, "1", "4", "", false},
        {"AlarmOutputOff", 4, "1", "4", "", false},
        {"DayNightMode", 2, "Day", "Night", "", true},
        {"StartTour", 6, "1", "6", "", false},
        {"AuxOn", 0, "", "", "", false},
        {"AuxOff", 0, "", "", "", false},
        {"Wiper", 2, "On", "Off", "", true},
        {"Infrared", 2, "On", "Off", "", true},
        {"PluginFunction", 0, "", "", "", false},
        {"SelectDevice", 3, "Gate cam", "Yard", "", false},
        {"GoToPreset", 2, "Door", "Gate", "", false},
        {"SetProfileSetting", 39, "DeviceActive", "TempInterval", "", true},
        {"MacroTerminate", 2, "M1", "M2", "", false},
        {"MacroSetActive", 2, "M1", "M2", "", false},
        {"MacroSetInactive", 2, "M1", "M2", "", false},
        {"MacroExecute", 2, "M1", "M2", "", false},
        {"SelectOsdStyle", 2, "Red", "Blue", "", false},
        {"SelectPanel", 0, "", "", "", false},
        {"SelectMapImage", 0, "", "", "", false},
        {"SelectMapItem", 0, "", "", "", false},
        {"MapItemChangeColor", 4, "IdleColor", "Highlight3Color", "", true},
        {"MapItemBlink", 4, "IdleColor", "Highlight3Color", "", true},
        {"MapItemBlinkDuration", 0, "", "", "", false},
        {"SetOSDText1", 0, "", "", "", false},
        {"SetOSDText2", 0, "", "", "", false},
        {"SelectDeviceFromPanel", 25, "GrabLicensePlate", "SetOSM4", "", true},
        {"SetText", 0, "", "", "", false},
        {"Bandwidth", 3, "Stream 1", "Stream 3", "Stream 3", false},
        {"Framerate", 3, "Stream 1", "Stream 3", "Stream 3", false},
        {"Resolution", 3, "Stream 1", "Stream 3", "Stream 3", false},
        {"GOV", 3, "Stream 1", "Stream 3", "Stream 3", false},
        {"Bitrate", 3, "Stream 1", "Stream 3", "Stream 3", false},
        {"StartMicrophoneConversation", 0, "", "", "", false},
        {"StopMicrophoneConversation", 0, "", "", "", false},
        {"TagVideoStart", 0, "", "", "", false},
        {"EnablePrivacyMask", 65, "", "Privacy mask 64", "64", false},
        {"SetOSM1", 0, "", "", "", false},
        {"SetOSM2", 0, "", "", "", false},
        {"SetOSM3", 0, "", "", "", false},
        {"SetOSM4", 0, "", "", "", false},
        {"SelectOSMStyle", 1, "Ticker", "Ticker", "", false},
    };
    ASSERT_EQ(std::size(cases), 55U);
    EXPECT_EQ(configurator.editors.size(), 55U);
    CountingMacroView view;
    model.addView(&view);
    for (const ActionParameterCase& c : cases) {
        // A choice list left from the last key never leaks into the next one.
        model.items.assign(3, ParameterData{"stale", "", false});
        model.current = 1;
        view.codes.clear();
        configurator.configure(c.key, model);
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(model.visible);
        EXPECT_EQ(model.current, -1);
        EXPECT_EQ(view.codes, std::vector<int>{-1});
        ASSERT_EQ(model.items.size(), c.count);
        if (c.count == 0) {
            continue;
        }
        EXPECT_EQ(model.items.front().text, c.first);
        EXPECT_EQ(model.items.front().translatable, c.translatable);
        EXPECT_EQ(model.items.back().text, c.last);
        EXPECT_EQ(model.items.back().value, c.lastValue);
    }
    model.removeView(&view);
}

TEST_F(ActionParameterConfiguratorTest, KeysWithoutEditorTakeNoParameter)
{
    for (const char* key : {"StopTour", "ShowMessageBox", "ClearPanel", "", "goToPreset", "StorageActive"}) {
        model.items.assign(2, ParameterData{"stale", "", false});
        model.visible = true;
        configurator.configure(key, model);
        EXPECT_FALSE(model.visible) << key;
        EXPECT_TRUE(model.items.empty()) << key;
    }
}

TEST_F(ActionParameterConfiguratorTest, SortedChoicesLeaveTheSourcesInTheirOrder)
{
    configurator.configure("SwitchLayout", model);
    std::vector<std::string> texts;
    for (const ParameterData& choice : model.items) {
        texts.push_back(choice.text + (choice.translatable ? "*" : ""));
    }
    EXPECT_THAT(texts, ::testing::ElementsAre("Original Layout*", "Fixed 1*", "Alpha", "beta"));
    EXPECT_THAT(client_macros_test::layoutNames(layouts), ::testing::ElementsAre("beta", "Alpha"));
    configurator.configure("SwitchMultiLayout", model);
    EXPECT_EQ(model.items[1].text, "Alpha");
    EXPECT_EQ(multiLayouts.multiLayouts[0].name, "beta");
}

TEST_F(ActionParameterConfiguratorTest, ProfilesOfAllServersOfOneOrGivenDirectly)
{
    auto texts = [this] {
        std::vector<std::string> result;
        for (const ParameterData& choice : model.items) {
            result.push_back(choice.text + (choice.translatable ? "*" : ""));
        }
        return result;
    };
    main->Lists().profiles->Clear();
    client_macros_test::addProfiles(*main->Lists().profiles, {"Default Profile", "A"});
    TKovaServer* other = fixture.servers.FindById(7);
    other->Lists().profiles->Clear();
    client_macros_test::addProfiles(*other->Lists().profiles, {"A", "B"});
    configurator.serverId = 0;
    configurator.configure("SwitchProfile", model);
    EXPECT_THAT(texts(), ::testing::ElementsAre("Default Profile*", "A", "B", "Original Profile*"));

    configurator.serverId = 7;
    configurator.configure("SwitchProfile", model);
    EXPECT_THAT(texts(), ::testing::ElementsAre("A", "B", "Original Profile*"));

    // A server that is not there: nothing at all, not even the closing choice.
    configurator.serverId = 99;
    configurator.configure("SwitchProfile", model);
    EXPECT_TRUE(model.items.empty());
    EXPECT_TRUE(model.visible);

    sources.profiles = std::make_shared<vms_common::kova_core::TProfileList>(true);
    client_macros_test::addProfiles(*sources.profiles, {"Night", "DefaultProfile"});
    configurator.configure("SwitchProfile", model);
    EXPECT_THAT(texts(), ::testing::ElementsAre("Night", "Default Profile*", "Original Profile*"));
}

TEST_F(ActionParameterConfiguratorTest, DeviceBoundEditorsNeedTheirDevice)
{
    configurator.deviceId = 8;  // the Wago module
    configurator.configure("TriggerAlarmOutput", model);
    EXPECT_TRUE(model.items.empty());
    EXPECT_TRUE(model.visible);
    configurator.deviceId = 42;  // no such device
    for (const char* key : {"GoToPreset", "Bandwidth"}) {
        configurator.configure(key, model);
        EXPECT_TRUE(model.items.empty()) << key;
    }
    configurator.serverId = 99;
    configurator.configure("TriggerAlarmOutput", model);
    EXPECT_TRUE(model.items.empty());
    // Without sources the data-driven editors offer nothing, the fixed ones their lists.
    configurator.sources = nullptr;
    configurator.configure("PlaySound", model);
    EXPECT_TRUE(model.items.empty());
    configurator.configure("StartTour", model);
    EXPECT_EQ(model.items.size(), 6U);
}

TEST_F(ActionParameterConfiguratorTest, StreamSettingsOfOneStream)
{
    auto texts = [this] {
        std::vector<std::string> result;
        for (const ParameterData& choice : model.items) {
            result.push_back(choice.text);
        }
        return result;
    };
    model.visible = true;
    configurator.streamSettingParameters("Resolution", 1, model);
    EXPECT_THAT(texts(), ::testing::ElementsAre("1920x1080", "1280x720"));
    EXPECT_EQ(model.current, -1);
    EXPECT_TRUE(model.visible);
    configurator.streamSettingParameters("Framerate", 1, model);
    EXPECT_THAT(texts(), ::testing::ElementsAre("25", "12"));
    configurator.streamSettingParameters("Resolution", 0, model);
    EXPECT_THAT(texts(), ::testing::ElementsAre("640x480"));
    for (int index : {3, -1, 5}) {
        configurator.streamSettingParameters("Resolution", index, model);
        EXPECT_TRUE(model.items.empty()) << index;
    }
    configurator.streamSettingParameters("Bitrate", 1, model);
    EXPECT_TRUE(model.items.empty());
}

TEST_F(ActionParameterConfiguratorTest, SecondLevelCameraActionsAreKeysThemselves)
{
    configurator.configure("SelectDeviceFromPanel", model);
    ASSERT_FALSE(model.items.empty());
    EXPECT_EQ(model.items[1].text, "GoToPreset");
    configurator.configure(model.items[1].text, model);
    ASSERT_EQ(model.items.size(), 2U);
    EXPECT_EQ(model.items[1].text, "Gate");
}

TEST(MacroEditorSourcesMerge, SetMembersReplaceTheirsAndTheRestStays)
{
    client_macros_test::app();
    LayoutList first(true);
    LayoutList second(true);
    MacroEditorSources held;
    held.layouts = &first;
    held.profiles = std::make_shared<vms_common::kova_core::TProfileList>(true);
    MacroEditorSources update;
    update.addedLayouts = &second;
    held.merge(update);
    EXPECT_EQ(held.layouts, &first);
    EXPECT_EQ(held.addedLayouts, &second);
    EXPECT_NE(held.profiles, nullptr);
    MacroEditorSources profiles;
    profiles.profiles = std::make_shared<vms_common::kova_core::TProfileList>(true);
    held.merge(profiles);
    EXPECT_EQ(held.profiles, profiles.profiles);
}
