// Map images and map items as the configuration registry holds them: their names in the actions text and
// their choices under the parent the macro chose.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/map_records.h"
#include "client/macros/convert/kova_macro_converter.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/action_parameter_configurator.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

template <typename Record>
std::shared_ptr<Record> mapChoicesRecord(const std::string& uid, const std::string& parent, const std::string& name)
{
    auto record = std::make_shared<Record>();
    record->uid.value = uid;
    record->parentUid.value = parent;
    record->name.value = name;
    return record;
}

class MacroMapChoicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
        registry.setConfigs(10, {mapChoicesRecord<vms_common::config::MapImageConfig>("img1", "tagA", "Floor 1"),
                                 mapChoicesRecord<vms_common::config::MapImageConfig>("img2", "tagB", "Floor 2")});
        registry.setConfigs(11, {mapChoicesRecord<vms_common::config::MapItemConfig>("it1", "-", "Door"),
                                 mapChoicesRecord<vms_common::config::MapItemConfig>("it2", "img1", "Window")});
        configurator.sources = &sources;
    }
    void TearDown() override
    {
        ConfigCtrlRegistry::instance().clear(11);
        ConfigCtrlRegistry::instance().clear(10);
    }

    std::vector<std::string> choices() const
    {
        std::vector<std::string> result;
        for (const ParameterData& choice : model.items) {
            result.push_back(choice.text + "=" + choice.value);
        }
        return result;
    }

    MacroEditorSources sources;
    ActionParameterConfigurator configurator;
    MacroParameterModel model;
};

}  // namespace

TEST_F(MacroMapChoicesTest, ActionsTextNamesMapImagesAndItems)
{
    KovaMacroConverter converter(2);
    MacroModel macro;
    macro.actionsModel.items = {
        client_macros_test::fixtureAction("SelectMapImage", {{"serverid", "0"}, {"value", "img2"}}, 3),
        client_macros_test::fixtureAction("SelectMapItem", {{"serverid", "0"}, {"value", "it1"}}, 3),
        client_macros_test::fixtureAction("SelectMapItem", {{"serverid", "0"}, {"value", "gone"}}, 3),
    };
    converter.actionsToText(macro);
    EXPECT_EQ(macro.actionsText, "Perform the following actions:\n"
                                 "1: Select map image with value 'Floor 2' \n"
                                 "2: Select map item with value 'Door' \n"
                                 "3: Select map item with value '' \n");
}

TEST_F(MacroMapChoicesTest, MapItemsUnderTheChosenImageOrTheDash)
{
    configurator.configure("SelectMapItem", model);
    EXPECT_THAT(choices(), ::testing::ElementsAre("Door=it1"));
    configurator.mapImageUid = "img1";
    configurator.configure("SelectMapItem", model);
    EXPECT_THAT(choices(), ::testing::ElementsAre("Window=it2"));
}

TEST_F(MacroMapChoicesTest, MapImagesOfNoMapPanelAreAllOffered)
{
    LayoutList layouts(true);
    auto* layout = new TLayout();
    layout->sectionName = "Floors";
    layout->panelsLoaded = true;
    layouts.Add(layout);
    sources.layouts = &layouts;
    configurator.layoutName = "Floors";
    configurator.panelName = "Plan";
    EXPECT_EQ(configurator.mapPanel(), nullptr);
    configurator.configure("SelectMapImage", model);
    EXPECT_THAT(choices(), ::testing::ElementsAre("Floor 1=img1", "Floor 2=img2"));
    // No layout of that name, or no name: no panels to offer.
    configurator.layoutName = "Nowhere";
    configurator.configure("SelectPanel", model);
    EXPECT_TRUE(model.items.empty());
    EXPECT_TRUE(model.visible);
}
