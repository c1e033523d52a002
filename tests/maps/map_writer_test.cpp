// The map keys written back: a panel's maps and items from the configuration controllers of kinds 10 and 11,
// always in generation 2. The golden text tests/data/maps/gen2_written.ini is typed from the writer's key
// table.
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/maps/ini/layout_config_set.h"
#include "common/base/ini/ini_file.h"
#include "tests/maps/maps_test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::config::LayoutConfigSet;
using vms_common::config::MapImageConfig;
using vms_common::config::MapItemConfig;
using Values = std::map<std::string, std::string>;

// Fixture for writing map panels back to ini keys. Records reach the writer through the registry's
// shared map controllers: either a text is read into a LayoutConfigSet and handed over by
// loadControllers, or write() sets hand-made records. A separate LayoutConfigSet then writes from
// those controllers, so the tests cover what the controllers hold and not what the writing set has
// read itself.
class MapWriterTest : public ::testing::Test {
protected:
    void SetUp() override { maps_test::app(); }
    // The controllers belong to a process-wide registry and outlive the test, so records left
    // there would show up in the next one.
    void TearDown() override { maps_test::clearControllers(); }

    // "Panel.<i>.Map.…", "Panel.<i>.MapCount", "Panel.<i>.Version" and "Panel.<i>.HomeMapName", in any case.
    static bool isMapKey(std::string key)
    {
        // The key is taken by value and lowered in place. The cast to unsigned char is needed
        // because std::tolower is undefined for negative char values, which non-ASCII bytes can
        // give.
        for (char& c : key) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // Position 0 makes this a prefix test: "PanelCount" has no dot after "panel" and is copied
        // as a frame key.
        if (key.rfind("panel.", 0) != 0) {
            return false;
        }
        // The search starts after the six characters of "panel.", so it finds the dot behind the
        // panel number, however many digits that has. "panel.12.mapcount" gives dot 8 and the rest
        // "mapcount"; a key with no second dot is no map key.
        const size_t dot = key.find('.', 6);
        if (dot == std::string::npos) {
            return false;
        }
        const std::string rest = key.substr(dot + 1);
        return rest.rfind("map.", 0) == 0 || rest == "mapcount" || rest == "version" || rest == "homemapname";
    }

    // What the layout does when it saves: the frame keys of every panel, then each map panel's maps from
    // the controllers. The text's own map keys are not copied, as a save into a fresh section.
    static std::string saved(const std::string& text)
    {
        // The same text is parsed twice: source gives the raw keys to copy, read gives the records
        // for the controllers.
        kova::TIniFile source(nullptr, false);
        source.setText(text);
        LayoutConfigSet read;
        read.readIni(text);
        maps_test::loadControllers(read);
        auto out = std::make_shared<kova::TIniFile>(nullptr, false);
        LayoutConfigSet writer;
        for (const std::string& section : source.getSections()) {
            for (const std::string& key : source.getKeys(section)) {
                // Frame keys such as PanelCount, Type and tag must get through, because a second
                // saved() of the result finds its map panels by them.
                if (!isMapKey(key)) {
                    out->writeString(section, key, source.readString(section, key, std::string()));
                }
            }
            // A section without PanelCount counts as having no panels, so its keys are copied and
            // no maps are written for it.
            const int panels = source.readInteger(section, "PanelCount", 0);
            for (int i = 1; i <= panels; ++i) {
                const std::string prefix = "Panel." + std::to_string(i) + ".";
                // Only panels of type 11 get map keys. The tag is passed as the panel's uid, which
                // is what the maps' parentUid refers to.
                if (source.readInteger(section, prefix + "Type", 0) == 11) {
                    writer.writePanelMaps(out, section, i, source.readString(section, prefix + "tag", std::string()));
                }
            }
        }
        // Emptied here and not just in TearDown, since one test calls saved() several times and
        // each call must start without the records of the one before.
        maps_test::clearControllers();
        return out->getText();
    }

    // The parent uid ties the map to its panel. The id differs from the list position where a test
    // needs to tell the two orders apart.
    static std::shared_ptr<MapImageConfig> map(const std::string& uid, const std::string& panel, int id = 0)
    {
        auto record = std::make_shared<MapImageConfig>();
        record->uid.value = uid;
        record->parentUid.value = panel;
        record->name.value = "map " + uid;
        record->id.value = id;
        return record;
    }
    // The parent uid names the owning map, and subType decides which numbered group the item is
    // written to, if any. Members not set here keep their defaults.
    static std::shared_ptr<MapItemConfig> item(const std::string& uid, const std::string& map, int subType,
                                               const std::string& points = std::string())
    {
        auto record = std::make_shared<MapItemConfig>();
        record->uid.value = uid;
        record->parentUid.value = map;
        record->subType.value = subType;
        record->name.value = "item " + uid;
        record->points.value = points;
        return record;
    }
    // Writes panel 1 with uid "P" from the given records into a fresh section "S".
    static Values write(const std::vector<std::shared_ptr<MapImageConfig>>& maps,
                        const std::vector<std::shared_ptr<MapItemConfig>>& items,
                        std::shared_ptr<kova::TIniFile> ini = std::make_shared<kova::TIniFile>(nullptr, false))
    {
        // Records go straight into the controllers, with no ini read first. Each iterator pair
        // builds the list in the element type that setConfigs takes.
        maps_test::mapImages().setConfigs({maps.begin(), maps.end()});
        maps_test::mapItems().setConfigs({items.begin(), items.end()});
        LayoutConfigSet writer;
        writer.writePanelMaps(ini, "S", 1, "P");
        // The keys come back in lower case, so expectations must be spelled that way. A key
        // missing under at() throws and fails the test.
        return maps_test::sectionValues(*ini, "S");
    }
};

TEST_F(MapWriterTest, APanelWrittenIntoAFreshSectionIsTheGoldenText)
{
    LayoutConfigSet read;
    read.readIni(maps_test::fixture("gen2.ini"));
    maps_test::loadControllers(read);
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    LayoutConfigSet writer;
    // The uid must equal the parentUid of the fixture's maps, and the section name must be the one
    // the golden text uses, as both sides are compared under it.
    writer.writePanelMaps(ini, "Control room", 1, "Y29udHJvbC1wYW5lbC0wMQ==");
    kova::TIniFile golden(nullptr, false);
    golden.setText(maps_test::fixture("gen2_written.ini"));
    const Values expected = maps_test::sectionValues(golden, "Control room");
    // Guards the comparison itself: with an empty or cut-off golden text the loop over expected
    // would check little or nothing and still pass.
    ASSERT_EQ(expected.size(), 121u) << "the golden text itself";
    const Values written = maps_test::sectionValues(*ini, "Control room");
    // Compared key by key in both directions, so that a failure names the missing, differing or
    // surplus key instead of printing two whole maps.
    for (const auto& [key, value] : expected) {
        const auto found = written.find(key);
        if (found == written.end()) {
            ADD_FAILURE() << "not written: " << key;
        } else {
            EXPECT_EQ(found->second, value) << key;
        }
    }
    for (const auto& [key, value] : written) {
        EXPECT_TRUE(expected.count(key)) << "written but not in the golden text: " << key << "=" << value;
    }
    // The writer's set keeps the controllers' records it wrote from.
    EXPECT_EQ(writer.mapImages.size(), 2u);
    EXPECT_EQ(writer.mapItems.size(), 5u);
}

// Read, write, read, write: the second save is the first one, for every generation; old-format panels come
// back as generation 2 with the uids the reader gave them, and every target link survives.
TEST_F(MapWriterTest, ReadWriteReadIsIdempotent)
{
    for (const char* name : {"gen0.ini", "gen1.ini", "gen2.ini", "mixed_gen1_gen2.ini", "mixed_gen2_gen1.ini"}) {
        SCOPED_TRACE(name);
        const std::string original = maps_test::fixture(name);
        // Only first and second are compared as text. The original may be of an older generation
        // with other keys, so it is compared with first by its records further down.
        const std::string first = saved(original);
        const std::string second = saved(first);
        EXPECT_EQ(first, second);

        LayoutConfigSet before;
        before.readIni(original);
        LayoutConfigSet after;
        after.readIni(first);
        // Equal sizes are asserted, not just expected, because the loops below use one index for
        // both lists.
        ASSERT_EQ(after.mapImages.size(), before.mapImages.size());
        ASSERT_EQ(after.mapItems.size(), before.mapItems.size());
        for (size_t i = 0; i < before.mapImages.size(); ++i) {
            // Maps are compared by the text of all their members, while items are compared below
            // by a chosen set of members only.
            EXPECT_EQ(maps_test::recordText(*after.mapImages[i]), maps_test::recordText(*before.mapImages[i]));
        }
        for (size_t i = 0; i < before.mapItems.size(); ++i) {
            const auto& was = static_cast<const MapItemConfig&>(*before.mapItems[i]);
            const auto& is = static_cast<const MapItemConfig&>(*after.mapItems[i]);
            EXPECT_EQ(is.uid.value, was.uid.value);
            EXPECT_EQ(is.parentUid.value, was.parentUid.value);
            EXPECT_EQ(is.subType.value, was.subType.value);
            EXPECT_EQ(is.points.value, was.points.value);
            EXPECT_EQ(is.reference.value, was.reference.value);
            EXPECT_EQ(is.targetUid.value, was.targetUid.value);
            EXPECT_EQ(is.macroUid.value, was.macroUid.value);
            // Points still in an old map view's pixels keep their mark: the map view converts them once.
            EXPECT_EQ(is.hasConversion.value, was.hasConversion.value);
        }
        kova::TIniFile text(nullptr, false);
        text.setText(first);
        for (const std::string& section : text.getSections()) {
            // Checks the saved text itself: each panel of type 11 must carry Version 2, and the
            // default 0 makes a missing key fail as well.
            for (int i = 1; i <= text.readInteger(section, "PanelCount", 0); ++i) {
                const std::string prefix = "Panel." + std::to_string(i) + ".";
                if (text.readInteger(section, prefix + "Type", 0) == 11) {
                    EXPECT_EQ(text.readInteger(section, prefix + "Version", 0), 2) << section << " " << i;
                }
            }
        }
    }
}

TEST_F(MapWriterTest, APanelWithoutMapsGetsVersionAndCountOnly)
{
    const Values written = write({map("other", "Q")}, {});
    // The whole result is compared, so any further key would fail, including one from the map of
    // panel "Q", which must be filtered out by its parent uid.
    EXPECT_EQ(written, Values({{"panel.1.version", "2"}, {"panel.1.mapcount", "0"}}));
}

TEST_F(MapWriterTest, MapsAreNumberedInModelOrderAndItemsByKind)
{
    // The ids 7 and 1 run against the list order, so numbering by id would swap the two maps. The
    // map of panel "Q" stands between them and must not use up a number.
    const Values written = write({map("m2", "P", 7), map("elsewhere", "Q"), map("m1", "P", 1)},
                                 {item("i0", "m2", 0, "1;2"), item("t", "m2", 2, "0.5;0.5"), item("i5", "m2", 5),
                                  item("p", "m2", 3), item("x", "m2", 4), item("c", "m2", 1, "1.0;2.0;3.0")});
    EXPECT_EQ(written.at("panel.1.mapcount"), "2");
    EXPECT_EQ(written.at("panel.1.map.1.uid"), "m2");
    EXPECT_EQ(written.at("panel.1.map.2.uid"), "m1");
    // A map without items still gets its three counts, written as 0.
    EXPECT_EQ(written.at("panel.1.map.2.iconcount"), "0");
    EXPECT_EQ(written.at("panel.1.map.2.polygoncount"), "0");
    EXPECT_EQ(written.at("panel.1.map.2.textcount"), "0");
    // Kinds 0 and 5 take no position.
    EXPECT_EQ(written.at("panel.1.map.1.iconcount"), "2");
    // Icons take kinds 1 and 2 in one shared numbering, polygons kind 3 and texts kind 4. Of the
    // six items, "t" and "c" become icons 1 and 2, "p" polygon 1 and "x" text 1.
    EXPECT_EQ(written.at("panel.1.map.1.polygoncount"), "1");
    EXPECT_EQ(written.at("panel.1.map.1.textcount"), "1");
    EXPECT_EQ(written.at("panel.1.map.1.icon.1.uid"), "t");
    EXPECT_EQ(written.at("panel.1.map.1.icon.2.uid"), "c");
    // A target keeps its reference but has no device keys.
    EXPECT_EQ(written.count("panel.1.map.1.icon.1.targetuid"), 1u);
    EXPECT_EQ(written.count("panel.1.map.1.icon.1.reference"), 1u);
    // Icon 1 is the target "t" and icon 2 is "c" of kind 1. The latter has all four device keys
    // even though item() never sets them.
    for (const char* key : {"deviceid", "serverid", "deviceuid", "icontype"}) {
        EXPECT_EQ(written.count(std::string("panel.1.map.1.icon.1.") + key), 0u) << key;
        EXPECT_EQ(written.count(std::string("panel.1.map.1.icon.2.") + key), 1u) << key;
    }
    // "1.0;2.0;3.0": one point, the unpaired piece left out, the texts as they are.
    EXPECT_EQ(written.at("panel.1.map.1.icon.2.pointcount"), "1");
    EXPECT_EQ(written.at("panel.1.map.1.icon.2.points.1.x"), "1.0");
    EXPECT_EQ(written.at("panel.1.map.1.icon.2.points.1.y"), "2.0");
    EXPECT_EQ(written.count("panel.1.map.1.icon.2.points.2.x"), 0u);
    // Had "i0" or "i5" taken a number, there would be a third icon or a second polygon.
    EXPECT_EQ(written.count("panel.1.map.1.icon.3.uid"), 0u);
    EXPECT_EQ(written.count("panel.1.map.1.polygon.2.uid"), 0u);
}

TEST_F(MapWriterTest, TwoMapsOfOneUidEachGetTheItems)
{
    // Items are matched to maps by comparing uids, and an empty uid matches like any other. Both
    // maps therefore list "a" and "b", and neither map uses the items up.
    const Values written = write({map("", "P"), map("", "P")}, {item("a", "", 1), item("b", "", 3)});
    for (const char* m : {"1", "2"}) {
        const std::string prefix = std::string("panel.1.map.") + m + ".";
        EXPECT_EQ(written.at(prefix + "icon.1.uid"), "a");
        EXPECT_EQ(written.at(prefix + "polygon.1.uid"), "b");
    }
}

TEST_F(MapWriterTest, KeysOfTheSectionAreOnlySetNeverRemoved)
{
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    // Map 3 lies beyond the single map written below, so its key survives only if the writer
    // leaves numbers above its own count alone.
    ini->writeString("S", "Panel.1.Map.3.Uid", "old map");
    ini->writeString("S", "Panel.1.Name", "kept");
    const Values written = write({map("m", "P")}, {item("a", "m", 1, "0.1;0.2")}, ini);
    EXPECT_EQ(written.at("panel.1.map.3.uid"), "old map");
    EXPECT_EQ(written.at("panel.1.name"), "kept");
    EXPECT_EQ(written.at("panel.1.mapcount"), "1");
    EXPECT_EQ(written.at("panel.1.map.1.icon.1.points.1.x"), "0.1");
}

}  // namespace
