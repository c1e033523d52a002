#include "client/config/controllers/map_item_config_ctrl.h"

#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/config_ctrl.h"
#include "tests/config_controllers/config_controllers_test_support.h"

#include <gtest/gtest.h>

using namespace config_controllers_test;
using vms_common::config::MapImageConfig;
using vms_common::config::MapItemConfig;
using Strings = std::vector<std::string>;

namespace {

class MapItemConfigCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        items.macroRemovedHook = [this](const QString& macro) { removedMacros.push_back(macro.toStdString()); };
    }

    std::shared_ptr<MapItemConfig> last() const
    {
        return std::dynamic_pointer_cast<MapItemConfig>(items.items(false).back());
    }
    std::shared_ptr<MapItemConfig> item(const std::string& uid) const
    {
        return std::dynamic_pointer_cast<MapItemConfig>(items.find(QString::fromStdString(uid), false));
    }
    std::shared_ptr<MapItemConfig> put(const std::string& uid, const std::string& map, int subType,
                                       const std::string& target = {}, const std::string& macro = {})
    {
        auto record = std::make_shared<MapItemConfig>();
        record->uid.value = uid;
        record->parentUid.value = map;
        record->subType.value = subType;
        record->targetUid.value = target;
        record->macroUid.value = macro;
        items.configModel()->append(record);
        return record;
    }

    QMapItemConfigCtrl items;
    Strings removedMacros;
};

TEST_F(MapItemConfigCtrlTest, ColumnsAndDefaults)
{
    AbstractBaseModel* model = items.configModel();
    ASSERT_EQ(model->columnCount(), 31);
    EXPECT_EQ(model->headerData(6, Qt::Horizontal).toString(), "Transparency");
    EXPECT_EQ(model->headerData(30, Qt::Horizontal).toString(), "HasConversion");
    EXPECT_EQ(model->typeName(), "MapItem");
    EXPECT_EQ(items.statusModel(), nullptr);

    items.addIcon("map", "camera", "1;2;3;4");
    const auto icon = last();
    EXPECT_EQ(icon->name.value, "new camera");
    EXPECT_EQ(icon->iconType.value, "camera");
    EXPECT_EQ(icon->subType.value, 1);
    EXPECT_EQ(icon->points.value, "1;2;3;4");
    EXPECT_EQ(icon->idleColor.value, "#C2CD23");
    EXPECT_EQ(icon->font.value, "Tahoma");
    EXPECT_EQ(icon->fontColor.value, "#BBBBBB");
    EXPECT_EQ(icon->fontSize.value, 12);
    EXPECT_EQ(icon->transparency.value, 100);
    EXPECT_EQ(icon->uid.value.size(), 24u);
    EXPECT_EQ(icon->parentUid.value, "map");

    items.addText("map", "");
    EXPECT_EQ(last()->text.value, "Text");
    EXPECT_EQ(last()->subType.value, 4);
    items.addTarget("map", "");
    EXPECT_EQ(last()->subType.value, 2);
    EXPECT_EQ(last()->targetUid.value, "");
    EXPECT_EQ(last()->name.value, "new target");
}

TEST_F(MapItemConfigCtrlTest, NamesAreUniqueOnTheirMap)
{
    ModelWatch watch(items.configModel());
    for (int i = 0; i < 3; ++i) {
        items.addPolygon("map", "0;0;1;1");
    }
    items.addPolygon("other map", "0;0;1;1");
    EXPECT_EQ(recordNames(items), (Strings{"new polygon", "new polygon(2)", "new polygon(3)", "new polygon"}));
}

struct MapItemCopyCase {
    const char* points;
    const char* newParent;
    const char* expectedPoints;
    const char* expectedParent;
};

class MapItemCopyTest : public MapItemConfigCtrlTest, public ::testing::WithParamInterface<MapItemCopyCase> {};

TEST_P(MapItemCopyTest, CopiesMoveOnTheSameMapAndLoseTheirMacro)
{
    const MapItemCopyCase& copyCase = GetParam();
    const auto source = put("poly", "map", 3, "", "macro");
    source->points.value = copyCase.points;
    source->name.value = "area";
    items.copy("poly", copyCase.newParent, false);
    const auto copy = last();
    EXPECT_EQ(copy->points.value, copyCase.expectedPoints);
    EXPECT_EQ(copy->parentUid.value, copyCase.expectedParent);
    EXPECT_EQ(copy->macroUid.value, "");
    EXPECT_EQ(copy->name.value, "area_copy");
    EXPECT_EQ(source->macroUid.value, "macro");
    EXPECT_EQ(source->points.value, copyCase.points);
}

INSTANTIATE_TEST_SUITE_P(Cases, MapItemCopyTest,
                         ::testing::Values(MapItemCopyCase{"0.25;0.5;0.75;0.5", "", "0.26;0.51;0.76;0.51", "map"},
                                           MapItemCopyCase{"0.1234567;1", "", "0.133457;1.01", "map"},
                                           MapItemCopyCase{"0.25;0.5;0.75;0.5", "map2", "0.25;0.5;0.75;0.5", "map2"}));

TEST_F(MapItemConfigCtrlTest, CopyOfAnUnknownUidDoesNothing)
{
    items.copy("none", "", false);
    EXPECT_EQ(items.configModel()->rowCount(), 0);
}

TEST_F(MapItemConfigCtrlTest, RemovingAPolygonByUidReportsItsMacroOnly)
{
    put("poly", "map", 3, "", "macro");
    put("bare", "map", 3);
    put("icon", "map", 1, "", "icon macro");
    put("text", "map", 4, "", "text macro");
    put("target", "map", 2, "", "target macro");
    for (const char* uid : {"poly", "bare", "icon", "text", "target"}) {
        items.remove(QString::fromLatin1(uid), true, true);
    }
    EXPECT_EQ(removedMacros, Strings{"macro"});
    EXPECT_EQ(items.configModel()->rowCount(), 0);
}

TEST_F(MapItemConfigCtrlTest, LegacyMacroUidAsksTheHook)
{
    EXPECT_EQ(items.legacyMacroUid("Layout.Panel1.area"), "");
    items.legacyMacroHook = [](const std::string& key) { return QString::fromStdString("uid of " + key); };
    EXPECT_EQ(items.legacyMacroUid("Layout.Panel1.area"), "uid of Layout.Panel1.area");
}

class MapItemTargetsTest : public MapItemConfigCtrlTest {
protected:
    void SetUp() override
    {
        MapItemConfigCtrlTest::SetUp();
        setConfigCtrlLookup([this](int kind) -> IConfigCtrl* {
            ++lookups;
            return kind == 10 ? &maps : nullptr;
        });
        addMap("m1", "panel A", "Ground");
        addMap("m2", "panel A", "First");
        addMap("m3", "panel B", "Roof");
        addMap("m4", "panel B", "First");
    }
    void TearDown() override { setConfigCtrlLookup(nullptr); }

    void addMap(const std::string& uid, const std::string& panel, const std::string& name)
    {
        auto map = std::make_shared<MapImageConfig>();
        map->uid.value = uid;
        map->parentUid.value = panel;
        map->name.value = name;
        maps.add(std::shared_ptr<vms_common::config::BaseConfig>(map));
    }

    QMapImageConfigCtrl maps;
    int lookups = 0;
};

TEST_F(MapItemTargetsTest, ResolveTargetNamesTable)
{
    struct Row {
        const char* uid;
        const char* map;
        int subType;
        const char* target;
        const char* resolved;
    };
    const Row rows[] = {
        {"sibling", "m1", 2, "First", "m2"},  // a sibling map of the same panel
        {"other panel", "m3", 2, "First", "m4"},  // the same name on its own panel
        {"no such map", "m1", 2, "Roof", ""},  // only on another panel
        {"unknown map", "gone", 2, "Roof", "m3"},  // own map unknown: every map counts
        {"first match", "gone", 2, "First", "m2"},  // the first in model order
        {"empty", "m1", 2, "", ""},  // left alone
        {"not a target", "m1", 1, "First", "First"},  // left alone
    };
    for (const Row& row : rows) {
        put(row.uid, row.map, row.subType, row.target);
    }
    items.resolveTargetNames();
    for (const Row& row : rows) {
        EXPECT_EQ(item(row.uid)->targetUid.value, row.resolved) << row.uid;
    }
    EXPECT_EQ(lookups, 1);
}

TEST_F(MapItemTargetsTest, SetMapItemsResolvesOnlyOldFormats)
{
    RecordingLayoutSet set;
    auto target = std::make_shared<MapItemConfig>();
    target->uid.value = "t";
    target->parentUid.value = "m1";
    target->subType.value = 2;
    target->targetUid.value = "First";
    set.byKind[11].push_back(target);

    set.version = 2;
    items.setMapItems(set);
    EXPECT_EQ(items.items(false), set.byKind[11]);
    EXPECT_EQ(target->targetUid.value, "First");
    EXPECT_EQ(lookups, 0);

    // The set's look-up forwards to the controller's.
    ASSERT_TRUE(set.macroUidLookup);
    items.legacyMacroHook = [](const std::string& key) { return QString::fromStdString(key + "!"); };
    EXPECT_EQ(set.macroUidLookup("k"), "k!");

    set.version = 1;
    items.setMapItems(set);
    EXPECT_EQ(target->targetUid.value, "m2");
}

TEST_F(MapItemTargetsTest, RemovingAMapClearsEveryTargetNamingIt)
{
    maps.addChild(&items);
    put("t1", "m1", 2, "m3");
    put("t2", "m4", 2, "m3");
    put("t3", "m4", 2, "m2");
    put("poly", "m3", 3, "", "macro");
    QStringList mapMacros;
    maps.macroRemovedHook = [&mapMacros](const QString& macro) { mapMacros.append(macro); };
    maps.remove(QStringLiteral("m3"), true, false);
    EXPECT_EQ(item("t1")->targetUid.value, "");
    EXPECT_EQ(item("t2")->targetUid.value, "");
    EXPECT_EQ(item("t3")->targetUid.value, "m2");
    EXPECT_FALSE(item("poly"));
    EXPECT_EQ(mapMacros, QStringList{"macro"});
    // The item went by index with its map: its own hook is not called.
    EXPECT_TRUE(removedMacros.empty());
}

}  // namespace
