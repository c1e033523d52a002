/*
 * Covers the items drawn on a map: what an add fills in, how names stay unique on their map, and
 * what copying, removing and loading do to targets and macros. Naming gets the most attention: a
 * table of scripted edits states the expected names, and a long random run compares the controller
 * with a plain search over its records. The target tests add a map controller, reached through the
 * global look-up as kind 10, which turns the map names of old formats into uids. Where a test
 * needs a certain uid, target or macro, put appends the record directly; otherwise the
 * controller's own add methods are used.
 */
#include "client/config/controllers/map_item_config_ctrl.h"

#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/config_ctrl.h"
#include "tests/config_controllers/config_controllers_test_support.h"

#include "client/widgets/helpers/ui_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>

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

    // New records are appended, so the latest is at the back. The list must not be empty, since
    // back() on an empty vector is undefined.
    std::shared_ptr<MapItemConfig> last() const
    {
        return std::dynamic_pointer_cast<MapItemConfig>(items.items(false).back());
    }
    // Gives null when no item has the uid, which the removal test uses to show that an item is
    // gone.
    std::shared_ptr<MapItemConfig> item(const std::string& uid) const
    {
        return std::dynamic_pointer_cast<MapItemConfig>(items.find(QString::fromStdString(uid), false));
    }
    // Goes round the add methods, so the record gets no generated uid and its name stays empty.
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
    // Six shared columns and 25 own ones, so an item's own columns run from index 6 to 30.
    ASSERT_EQ(model->columnCount(), 31);
    EXPECT_EQ(model->headerData(6, Qt::Horizontal).toString(), "Transparency");
    EXPECT_EQ(model->headerData(30, Qt::Horizontal).toString(), "HasConversion");
    EXPECT_EQ(model->typeName(), "MapItem");
    EXPECT_EQ(items.statusModel(), nullptr);

    items.addIcon("map", "camera", "1;2;3;4");
    const auto icon = last();
    // The name is built from the icon type, while idle colour, font, font size and transparency
    // are defaults that the caller does not pass.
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
    // A new target names no map yet; its targetUid is filled in later.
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
    // The fourth polygon lies on another map, where the plain name is still free.
    EXPECT_EQ(recordNames(items), (Strings{"new polygon", "new polygon(2)", "new polygon(3)", "new polygon"}));
}

// The uid of the record in the row.
std::string mapItemUidAt(const QMapItemConfigCtrl& items, int row)
{
    // Relies on items() listing the records in row order; the row must exist.
    return items.items(false)[size_t(row)]->uid.value;
}

// A name typed by the user: through the controller (announced or quietly) or straight into the model.
enum class Typed { Announced, Quietly, IntoTheModel };

// The controller picks new names from what the items are called at that moment, so it has to
// notice a rename on each of these three ways in. The last argument of setData is what makes a
// change quiet.
void mapItemType(QMapItemConfigCtrl& items, int row, const char* name, Typed how = Typed::Announced)
{
    const QString uid = QString::fromStdString(mapItemUidAt(items, row));
    if (how == Typed::IntoTheModel) {
        AbstractBaseModel* model = items.configModel();
        model->setData(model->index(row, columnIndex(model, QStringLiteral("Name"))), QString::fromUtf8(name));
        return;
    }
    items.setData(uid, "Name", QString::fromUtf8(name), false, how == Typed::Quietly);
}

TEST_F(MapItemConfigCtrlTest, NewItemsTakeTheSmallestFreeNameOfTheirMapWhateverHappenedBefore)
{
    using Script = std::function<void(QMapItemConfigCtrl&)>;
    const auto polygons = [](QMapItemConfigCtrl& items, const char* map, int count) {
        for (int i = 0; i < count; ++i) {
            items.addPolygon(map, "0;0;1;1");
        }
    };
    // The names are those of the rows after the whole script has run, so renamed rows appear with
    // their typed text.
    struct Case {
        const char* what;
        Script script;
        Strings names;
    };
    const Case cases[] = {
        {"deleted items free their names, the smallest is taken first",
         [&](QMapItemConfigCtrl& items) {
             polygons(items, "m", 4);
             // Frees "(2)", which the next polygon takes at the end of the list. Removing row 0
             // then frees the plain name, so the last two polygons become "new polygon" and "new
             // polygon(5)", as 2, 3 and 4 are in use.
             items.remove(QString::fromStdString(mapItemUidAt(items, 1)), false, false);
             polygons(items, "m", 1);
             items.remove(QString::fromStdString(mapItemUidAt(items, 0)), false, false);
             polygons(items, "m", 2);
         },
         {"new polygon(3)", "new polygon(4)", "new polygon(2)", "new polygon", "new polygon(5)"}},
        {"a typed name that a new item would get",
         [&](QMapItemConfigCtrl& items) {
             polygons(items, "m", 1);
             // The rename frees the plain name and occupies "(2)" in one step, so the next two
             // polygons get the plain name and "(3)".
             mapItemType(items, 0, "new polygon(2)");
             polygons(items, "m", 2);
         },
         {"new polygon(2)", "new polygon", "new polygon(3)"}},
        {"typed quietly and straight into the model",
         [&](QMapItemConfigCtrl& items) {
             polygons(items, "m", 3);
             // The quiet rename sends no signal but must still free "(2)". The later one, written
             // into the model, occupies "(4)" and frees the plain name, so the final polygon has
             // to go on to "(5)".
             mapItemType(items, 1, "field", Typed::Quietly);
             polygons(items, "m", 1);
             mapItemType(items, 0, "new polygon(4)", Typed::IntoTheModel);
             polygons(items, "m", 2);
         },
         {"new polygon(4)", "field", "new polygon(3)", "new polygon(2)", "new polygon", "new polygon(5)"}},
        {"case counts",
         [&](QMapItemConfigCtrl& items) {
             polygons(items, "m", 2);
             mapItemType(items, 0, "New Polygon");
             // Types the name that the row already has, which must not release it. The other two
             // renames differ from the plain name in case alone, so the plain name counts as free.
             mapItemType(items, 1, "new polygon(2)");
             polygons(items, "m", 1);
             mapItemType(items, 2, "NEW POLYGON");
             polygons(items, "m", 1);
         },
         {"New Polygon", "new polygon(2)", "NEW POLYGON", "new polygon"}},
        {"counter forms that no counter gives, and one too big to matter",
         [&](QMapItemConfigCtrl& items) {
             polygons(items, "m", 8);
             // None of these equals a text the controller would produce, so together they leave
             // "(2)" free. Reading the number loosely, so that "(02)" or "(+2)" counted as 2,
             // would wrongly skip it.
             const char* typed[] = {"new polygon(02)", "new polygon( 2)", "new polygon(2", "new polygon(+2)",
                                    "new polygon(0)",  "new polygon(1)",  "new polygon()"};
             for (int row = 1; row < 8; ++row) {
                 mapItemType(items, row, typed[row - 1]);
             }
             polygons(items, "m", 1);
             // The number is beyond the range of 64 bits. It must neither overflow into a small
             // counter nor raise the next one, so "(2)" is given out again.
             mapItemType(items, 8, "new polygon(99999999999999999999)");
             polygons(items, "m", 1);
         },
         {"new polygon", "new polygon(02)", "new polygon( 2)", "new polygon(2", "new polygon(+2)", "new polygon(0)",
          "new polygon(1)", "new polygon()", "new polygon(99999999999999999999)", "new polygon(2)"}},
        {"a name of another form under the same base",
         [&](QMapItemConfigCtrl& items) {
             polygons(items, "m", 3);
             // Ends in "(2)" but its base is "new polygon(2)", so it does not occupy "new
             // polygon(2)" itself, and the new item gets that name.
             mapItemType(items, 0, "new polygon(2)(2)");
             mapItemType(items, 1, "new polygon");
             polygons(items, "m", 1);
         },
         {"new polygon(2)(2)", "new polygon", "new polygon(3)", "new polygon(2)"}},
        {"an item moved to another map frees its name on the first",
         [&](QMapItemConfigCtrl& items) {
             polygons(items, "m", 2);
             // The move is quiet, yet the name must leave "m" and count on "n": the next polygon
             // on "m" gets the plain name and the one on "n" gets "(2)".
             items.setData(QString::fromStdString(mapItemUidAt(items, 0)), "ParentUid", QStringLiteral("n"), false,
                           true);
             polygons(items, "m", 1);
             polygons(items, "n", 1);
         },
         {"new polygon", "new polygon(2)", "new polygon", "new polygon(2)"}},
        {"an empty map asks every item; others do not see the empty map's",
         [&](QMapItemConfigCtrl& items) {
             polygons(items, "m", 1);
             // With an empty parent the name is compared with those of all items, so it becomes
             // "(2)" because of the one on "m". The reverse does not hold: the later item on "m"
             // also gets "(2)".
             polygons(items, "", 1);
             polygons(items, "n", 1);
             polygons(items, "m", 1);
             polygons(items, "", 1);
         },
         {"new polygon", "new polygon(2)", "new polygon", "new polygon(2)", "new polygon(3)"}},
        {"records replaced and cleared",
         [&](QMapItemConfigCtrl& items) {
             polygons(items, "m", 3);
             std::vector<QBaseConfigCtrl::Record> kept = items.items(false);
             kept.erase(kept.begin());
             // setConfigs and clear exchange the records as a whole, without a removal per item.
             // Names remembered from before must go with them, or the last polygon would not get
             // the plain name.
             items.setConfigs(kept);
             polygons(items, "m", 1);
             items.clear();
             polygons(items, "m", 1);
         },
         {"new polygon"}},
        {"kinds and copies",
         [&](QMapItemConfigCtrl& items) {
             items.addIcon("m", "camera", "0;0");
             items.addIcon("m", "camera", "0;0");
             items.addText("m", "0;0");
             items.addTarget("m", "0;0");
             items.copy(QString::fromStdString(mapItemUidAt(items, 0)), QString(), false);
             // The copy goes to "n", where nothing has its name, and still becomes "new
             // camera_copy(2)": a copy's name is made unique on the map of its source, not on the
             // one it moves to.
             items.copy(QString::fromStdString(mapItemUidAt(items, 0)), QStringLiteral("n"), false);
             // Copying a copy adds another "_copy" to the name in place of raising a counter.
             items.copy(QString::fromStdString(mapItemUidAt(items, 4)), QString(), false);
             items.addIcon("m", "camera", "0;0");
         },
         {"new camera", "new camera(2)", "new text", "new target", "new camera_copy", "new camera_copy(2)",
          "new camera_copy_copy", "new camera(3)"}},
        {"texts beyond ASCII",
         [&](QMapItemConfigCtrl& items) {
             items.addIcon("m", QString::fromUtf8("c\xc3\xa4mera"), "0;0");
             items.addIcon("m", QString::fromUtf8("c\xc3\xa4mera"), "0;0");
             // This letter is the upper-case form of the one in the two kinds above. Names compare
             // exactly beyond ASCII too, so it needs no counter.
             items.addIcon("m", QString::fromUtf8("c\xc3\x84mera"), "0;0");
         },
         {"new c\xc3\xa4mera", "new c\xc3\xa4mera(2)", "new c\xc3\x84mera"}},
        // A kind's text holding "%2" stays as it is: the counter is never put into the name's own text.
        {"a kind holding a percent sign",
         [&](QMapItemConfigCtrl& items) {
             for (int i = 0; i < 3; ++i) {
                 items.addIcon("m", QStringLiteral("cam%2"), "0;0");
             }
         },
         {"new cam%2", "new cam%2(2)", "new cam%2(3)"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Each case gets its own controller, so names from one case cannot affect the next.
        QMapItemConfigCtrl fresh;
        testCase.script(fresh);
        EXPECT_EQ(recordNames(fresh), testCase.names);
    }
}

// Random adds, copies, names typed three ways, moves, removals and replacements on four maps (one empty)
// against the rule itself: the plain name, or "(n)" with the smallest n from 2, that no item under the
// parent (every item for the empty one) has.
TEST_F(MapItemConfigCtrlTest, NamesFollowTheRuleOverRandomEdits)
{
    const char* maps[] = {"", "m", "n", "o"};
    const char* typedNames[] = {
        "new polygon", "new polygon(2)",      "new polygon(3)",   "new polygon(5)",      "new text",   "new text(2)",
        "x",           "new polygon(2)_copy", "new polygon_copy", "new polygon_copy(2)", "New polygon"};
    // States the rule in its simplest form by searching all records for each candidate. With "new
    // polygon" and "new polygon(3)" on a map it returns "new polygon(2)". It remembers nothing
    // between steps, so it can reveal stale names in the controller.
    const auto expectedName = [this](const std::string& plain, const std::string& parent) {
        const auto taken = [&](const std::string& candidate) {
            for (const auto& record : items.items(false)) {
                if ((parent.empty() || record->parentUid.value == parent) && record->name.value == candidate) {
                    return true;
                }
            }
            return false;
        };
        std::string candidate = plain;
        for (int counter = 2; taken(candidate); ++counter) {
            candidate = plain + "(" + std::to_string(counter) + ")";
        }
        return candidate;
    };
    // The fixed seed repeats the same steps on each run of a build, so the step number in a
    // failure message leads back to the same edit.
    std::mt19937 random(54);
    for (int step = 0; step < 3000; ++step) {
        const int rows = items.configModel()->rowCount();
        // Of ten values, 0 to 2 add, 3 copies, 4 to 6 rename, 7 moves and 8 removes; 9 replaces
        // the whole list one time in eight. An empty list forces an add, since the row is chosen
        // modulo the number of rows, which must not be zero.
        const unsigned op = random() % 10;
        const std::string map = maps[random() % 4];
        if (op < 3 || rows == 0) {
            const bool text = random() % 4 == 0;
            // Worked out before the add, because afterwards the new item would itself occupy the
            // name.
            const std::string expected = expectedName(text ? "new text" : "new polygon", map);
            text ? items.addText(QString::fromStdString(map), "0;0")
                 : items.addPolygon(QString::fromStdString(map), "0;0");
            ASSERT_EQ(recordNames(items).back(), expected) << "step " << step;
            continue;
        }
        const int row = int(random() % unsigned(rows));
        const auto record = items.items(false)[size_t(row)];
        if (op == 3) {
            // Uses the source's parent even when the copy is about to go to another map, matching
            // the rule for copies.
            const std::string expected = expectedName(record->name.value + "_copy", record->parentUid.value);
            items.copy(QString::fromStdString(record->uid.value),
                       random() % 2 ? QString::fromStdString(map) : QString(), false);
            ASSERT_EQ(recordNames(items).back(), expected) << "step " << step;
        } else if (op <= 6) {
            // Renames may create duplicates on a map, which the controller has to live with; the
            // one value of Typed among three picks the way in.
            mapItemType(items, row, typedNames[random() % std::size(typedNames)], Typed(random() % 3));
        } else if (op == 7) {
            items.setData(QString::fromStdString(record->uid.value), "ParentUid", QString::fromStdString(map), false,
                          random() % 2 == 0);
        } else if (op == 8) {
            items.remove(QString::fromStdString(record->uid.value), false, false);
        } else if (random() % 8 == 0) {
            std::vector<QBaseConfigCtrl::Record> records = items.items(false);
            // Keeps a random half in a new order, so the controller can rely neither on earlier
            // rows nor on their positions.
            std::shuffle(records.begin(), records.end(), random);
            records.resize(records.size() / 2);
            items.setConfigs(records);
        }
    }
}

// An empty newParent means that the copy stays on its source's map.
struct MapItemCopyCase {
    const char* points;
    const char* newParent;
    const char* expectedPoints;
    const char* expectedParent;
};

// The parameter interface is added separately because the fixture already derives from
// ::testing::Test; TestWithParam would bring in a second one.
class MapItemCopyTest : public MapItemConfigCtrlTest, public ::testing::WithParamInterface<MapItemCopyCase> {};

TEST_P(MapItemCopyTest, CopiesMoveOnTheSameMapAndLoseTheirMacro)
{
    const MapItemCopyCase& copyCase = GetParam();
    const auto source = put("poly", "map", 3, "", "macro");
    source->points.value = copyCase.points;
    source->name.value = "area";
    items.copy("poly", copyCase.newParent, false);
    const auto copy = last();
    // On the same map each coordinate moves by 0.01, so the copy does not cover its source: 0.25
    // becomes 0.26. The result is written with six significant digits, so 0.1234567 + 0.01 =
    // 0.1334567 becomes 0.133457. On another map the points stay as they are.
    EXPECT_EQ(copy->points.value, copyCase.expectedPoints);
    EXPECT_EQ(copy->parentUid.value, copyCase.expectedParent);
    // The macro stays with the source, so two polygons never share one through copying.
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
    // Four of the items have a macro, but a polygon's is the one reported. The polygon without a
    // macro causes no call with an empty uid.
    EXPECT_EQ(removedMacros, Strings{"macro"});
    EXPECT_EQ(items.configModel()->rowCount(), 0);
}

TEST_F(MapItemConfigCtrlTest, LegacyMacroUidAsksTheHook)
{
    // Without a hook the answer is empty text; with one, the key is passed on unchanged and the
    // hook's answer comes back.
    EXPECT_EQ(items.legacyMacroUid("Layout.Panel1.area"), "");
    items.legacyMacroHook = [](const std::string& key) { return QString::fromStdString("uid of " + key); };
    EXPECT_EQ(items.legacyMacroUid("Layout.Panel1.area"), "uid of Layout.Panel1.area");
}

class MapItemTargetsTest : public MapItemConfigCtrlTest {
protected:
    void SetUp() override
    {
        MapItemConfigCtrlTest::SetUp();
        // The look-up is global and this function holds the fixture's address, so TearDown has to
        // clear it before the fixture is destroyed. The counter shows how often the controller
        // asks.
        setConfigCtrlLookup([this](int kind) -> IConfigCtrl* {
            ++lookups;
            return kind == 10 ? &maps : nullptr;
        });
        // "First" exists on both panels, while "Ground" and "Roof" exist once. That makes it
        // visible whether a name is resolved on the item's own panel, and the order of adding
        // decides the first match when the panel is unknown.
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
    // The map controller is looked up once for the whole pass and not once per item.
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

    // The version has to be set before the load, because setMapItems uses it to decide whether
    // targetUid holds a uid already or still a map's name. With version 2 the text stays and the
    // maps are not looked up.
    set.version = 2;
    items.setMapItems(set);
    EXPECT_EQ(items.items(false), set.byKind[11]);
    EXPECT_EQ(target->targetUid.value, "First");
    EXPECT_EQ(lookups, 0);

    // The set's look-up forwards to the controller's.
    ASSERT_TRUE(set.macroUidLookup);
    // The hook is assigned after setMapItems has installed the set's look-up, and it still
    // answers. The look-up therefore has to read the hook when it is called and not keep the
    // earlier one.
    items.legacyMacroHook = [](const std::string& key) { return QString::fromStdString(key + "!"); };
    EXPECT_EQ(set.macroUidLookup("k"), "k!");

    set.version = 1;
    // The record still holds "First" from the load before. It lies on m1 of panel A, so the name
    // now resolves to m2 and not to m4.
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
    // The maps' hook gets a list of its own, so the test can tell which of the two controllers
    // reported the macro.
    QStringList mapMacros;
    maps.macroRemovedHook = [&mapMacros](const QString& macro) { mapMacros.append(macro); };
    // m3 is removed by its own uid, so targets are cleared on both panels: t1 lies on panel A and
    // t2 on panel B. t3 names another map and keeps it.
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
