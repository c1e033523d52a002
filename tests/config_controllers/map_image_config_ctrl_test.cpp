/*
 * Tests the controller of map images together with a child controller that holds the items lying
 * on the maps. Adding or changing an image reads a file, keeps just its name in the record and
 * passes the bytes to the upload hook; copying and removing go on to the child's items. SetUp
 * links the child and installs hooks that write what they receive into uploads and macros, so a
 * test can compare those lists afterwards. Removing a map directly and removing the panel above it
 * have different effects on targets and macros, and both ways are covered.
 */
#include "client/config/controllers/map_image_config_ctrl.h"

#include "client/config/controllers/layout_config_ctrls.h"
#include "client/config/layout_config_set.h"
#include "client/config/map_records.h"
#include "client/views/config/abstract_base_model.h"
#include "common/base/streams/memory_stream.h"
#include "tests/config_controllers/config_controllers_test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace config_controllers_test;
using vms_common::config::MapImageConfig;
using vms_common::config::MapImageStatus;
using Strings = std::vector<std::string>;

namespace {

// The map item columns a map's removal reads.
class MapImageTestItem : public vms_common::config::BaseConfig {
public:
    MapImageTestItem() : BaseConfig("MapItem") { appendOwn(); }
    // The copied record registers its fields again, so that its member list refers to its own
    // targetUid and macroUid and not to those of the source.
    MapImageTestItem(const MapImageTestItem& other)
        : BaseConfig(other), targetUid(other.targetUid), macroUid(other.macroUid)
    {
        appendOwn();
    }
    vms_common::config::String targetUid{"TargetUid"};
    vms_common::config::String macroUid{"MacroUid"};

private:
    // The order of registration is the order of the columns after the shared ones, and both
    // constructors rely on this one place for it.
    void appendOwn()
    {
        append(targetUid);
        append(macroUid);
    }
};

class MapImageTestItemCtrl : public QRecordConfigCtrl<MapImageTestItem> {
public:
    // Makes the copy through the concrete type and leaves name, parent and children to copyConfig.
    // A uid that is not found, or a record of another type, does nothing.
    void copy(const QString& uid, const QString& newParentUid, bool withChildren) override
    {
        if (const auto original = std::dynamic_pointer_cast<MapImageTestItem>(find(uid, false))) {
            copyConfig(std::make_shared<MapImageTestItem>(*original), uid, newParentUid, withChildren);
        }
    }
    // Appends straight to the model, so a test can choose the uid and the other fields itself. The
    // subType decides how a removal treats an item: 2 is a target, which names another map, and 3
    // is a polygon, which may own a macro.
    std::shared_ptr<MapImageTestItem> put(const std::string& uid, const std::string& parent, int subType,
                                          const std::string& target = {}, const std::string& macro = {})
    {
        auto item = std::make_shared<MapImageTestItem>();
        item->uid.value = uid;
        item->name.value = uid;
        item->parentUid.value = parent;
        item->subType.value = subType;
        item->targetUid.value = target;
        item->macroUid.value = macro;
        configModel()->append(item);
        return item;
    }
};

class MapImageConfigCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(folder.isValid());
        // As a child, items takes part when a map is copied or removed; without this link the item
        // checks below would see no change.
        maps.addChild(&items);
        maps.imageUploadHook = [this](const std::string& name, TRyxMemoryStream* bytes) {
            // The bytes are taken by size, so a zero byte would not cut them short. When the
            // stream has no memory, "" is used because a string must not be built from a null
            // pointer.
            uploads.push_back(name + ":" + std::string(bytes->memory() ? bytes->memory() : "", bytes->size()));
        };
        maps.macroRemovedHook = [this](const QString& macro) { macros.push_back(macro.toStdString()); };
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Gives null for an unknown uid, and most callers dereference the result at once, so pass a
    // uid that is known to exist.
    std::shared_ptr<MapImageConfig> map(const std::string& uid)
    {
        return std::dynamic_pointer_cast<MapImageConfig>(maps.find(QString::fromStdString(uid), false));
    }

    QTemporaryDir folder;
    QMapImageConfigCtrl maps;
    MapImageTestItemCtrl items;
    Strings uploads;
    Strings macros;
};

TEST_F(MapImageConfigCtrlTest, ColumnsOfMapsAndTheirStatuses)
{
    // The six shared columns plus two own ones for a map and three for its status.
    ASSERT_EQ(maps.configModel()->columnCount(), 8);
    EXPECT_EQ(maps.configModel()->headerData(6, Qt::Horizontal).toString(), "File");
    EXPECT_EQ(maps.configModel()->headerData(7, Qt::Horizontal).toString(), "IsHome");
    ASSERT_EQ(maps.statusModel()->columnCount(), 9);
    EXPECT_EQ(maps.statusModel()->headerData(8, Qt::Horizontal).toString(), "ZoomFactor");
    EXPECT_EQ(maps.configModel()->typeName(), "MapImage");
    EXPECT_EQ(maps.statusModel()->typeName(), "MapImage");
}

TEST_F(MapImageConfigCtrlTest, AddMapImageNamesTheMapAfterTheFileUniquelyUnderItsPanel)
{
    ModelWatch watch(maps.configModel());
    ModelWatch statusWatch(maps.statusModel());
    const QString floor = writeFile("Floor 1.png", "png-bytes");
    const std::string first = maps.addMapImage("panel", floor);
    // Adding the same file again under one panel counts from 2, giving "Floor 1(2)" and "Floor
    // 1(3)". Under another panel the plain name is free again.
    const std::string second = maps.addMapImage("panel", floor);
    const std::string third = maps.addMapImage("panel", floor);
    const std::string elsewhere = maps.addMapImage("other panel", floor);
    // The map's name stops at the first dot, so "site.old.png" becomes "site", while the file
    // field keeps the full name.
    const std::string dotted = maps.addMapImage("panel", writeFile("site.old.png", "x"));
    ASSERT_EQ(second.size(), 24u);
    EXPECT_EQ(map(first)->name.value, "Floor 1");
    EXPECT_EQ(map(second)->name.value, "Floor 1(2)");
    EXPECT_EQ(map(third)->name.value, "Floor 1(3)");
    EXPECT_EQ(map(elsewhere)->name.value, "Floor 1");
    EXPECT_EQ(map(second)->file.value, "Floor 1.png");
    EXPECT_EQ(map(second)->parentUid.value, "panel");
    EXPECT_FALSE(map(second)->isHome.value);
    EXPECT_EQ(map(dotted)->name.value, "site");
    EXPECT_EQ(map(dotted)->file.value, "site.old.png");
    // A map and its status share one uid; the second argument of find selects the status list.
    const auto status = std::dynamic_pointer_cast<MapImageStatus>(maps.find(QString::fromStdString(second), true));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->panX.value + status->panY.value + status->zoomFactor.value, 0);
    EXPECT_EQ(maps.statusModel()->rowCount(), 5);
    EXPECT_EQ(uploads.front(), "Floor 1.png:png-bytes");
    // One upload per add, even though four of the five adds used the same file.
    EXPECT_EQ(uploads.size(), 5u);
}

TEST_F(MapImageConfigCtrlTest, AnUnreadableFileAddsAndChangesNothing)
{
    const std::string uid = maps.addMapImage("panel", QDir(folder.path()).filePath("missing.png"));
    EXPECT_EQ(uid, "");
    EXPECT_EQ(maps.configModel()->rowCount(), 0);
    EXPECT_TRUE(uploads.empty());

    const std::string kept = maps.addMapImage("panel", writeFile("a.png", "a"));
    // The file is read before the record is touched, so a file that cannot be opened leaves the
    // old name in place and uploads nothing.
    maps.changeImage(maps.index(QString::fromStdString(kept), "Uid", false),
                     QDir(folder.path()).filePath("missing.png"));
    EXPECT_EQ(map(kept)->file.value, "a.png");
    EXPECT_EQ(uploads.size(), 1u);
}

TEST_F(MapImageConfigCtrlTest, ChangeImageChangesTheFileOnlyAndUploadsIt)
{
    const std::string uid = maps.addMapImage("panel", writeFile("a.png", "a"));
    // Any model with a "Uid" column names the map: here the status model.
    maps.changeImage(maps.index(QString::fromStdString(uid), "Uid", true), writeFile("b.jpg", "new"));
    EXPECT_EQ(map(uid)->file.value, "b.jpg");
    // The name was derived from the first file and does not follow the new one.
    EXPECT_EQ(map(uid)->name.value, "a");
    EXPECT_EQ(uploads.back(), "b.jpg:new");
}

TEST_F(MapImageConfigCtrlTest, CopyKeepsFileAndHomeAndCopiesItemsUnderTheCopy)
{
    const std::string uid = maps.addMapImage("panel", writeFile("Floor 1.png", "a"));
    map(uid)->isHome.value = true;
    items.put("icon", uid, 1);
    items.put("poly", uid, 3, "", "macro");
    // This item lies on another map, so the copy must end up with two items and not three.
    items.put("foreign", "another map", 1);
    // An empty new parent keeps the copy under the source's panel.
    maps.copy(QString::fromStdString(uid), QString(), true);
    const auto copy = std::dynamic_pointer_cast<MapImageConfig>(maps.items(false).back());
    EXPECT_EQ(copy->name.value, "Floor 1_copy");
    EXPECT_EQ(copy->parentUid.value, "panel");
    EXPECT_EQ(copy->file.value, "Floor 1.png");
    EXPECT_TRUE(copy->isHome.value);
    EXPECT_EQ(items.childIndexes(QString::fromStdString(copy->uid.value), false).size(), 2);
    EXPECT_EQ(maps.statusModel()->rowCount(), 2);
    // The copy refers to the same file name, so its image is not uploaded a second time.
    EXPECT_EQ(uploads.size(), 1u);

    maps.copy(QStringLiteral("no such map"), QString(), true);
    EXPECT_EQ(maps.configModel()->rowCount(), 2);
}

TEST_F(MapImageConfigCtrlTest, RemovingAMapByUidClearsTargetsEverywhereAndReportsItsMacros)
{
    const std::string removed = maps.addMapImage("panel", writeFile("a.png", "a"));
    const std::string kept = maps.addMapImage("panel", writeFile("b.png", "b"));
    // Lies on the map that stays but names the one that goes, so its targetUid has to be cleared.
    const auto target = items.put("target", kept, 2, removed);
    const auto otherTarget = items.put("other target", kept, 2, kept);
    // Holds the same uid in targetUid, but its subType is 1 and not 2, so the field must stay as
    // it is.
    const auto notATarget = items.put("icon naming it", kept, 1, removed);
    items.put("polygon", removed, 3, "", "macro-1");
    items.put("bare polygon", removed, 3);
    items.put("polygon elsewhere", kept, 3, "", "macro-2");
    items.put("text", removed, 4, "", "macro-3");
    QSignalSpy changed(items.configModel(), &QAbstractItemModel::dataChanged);

    maps.remove(QString::fromStdString(removed), true, true);
    EXPECT_EQ(target->targetUid.value, "");
    // The cleared target is the single change announced; items that go with their map send no
    // dataChanged.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(otherTarget->targetUid.value, kept);
    EXPECT_EQ(notATarget->targetUid.value, removed);
    // Four items have a macro or could have one, and one macro is reported. The bare polygon has
    // none, "macro-2" belongs to a polygon on the map that stays, and "macro-3" belongs to a text.
    EXPECT_EQ(macros, Strings{"macro-1"});
    EXPECT_EQ(maps.configModel()->rowCount(), 1);
    EXPECT_EQ(maps.statusModel()->rowCount(), 1);
    // Of the seven items, the three lying on the removed map go with it.
    EXPECT_EQ(items.configModel()->rowCount(), 4);
}

TEST_F(MapImageConfigCtrlTest, RemovingThePanelKeepsTargetsOnOtherPanels)
{
    QPanelConfigCtrl panels;
    panels.addChild(&maps);
    auto panel = std::make_shared<vms_common::config::PanelConfig>();
    panel->uid.value = "panel";
    panels.add(std::shared_ptr<vms_common::config::BaseConfig>(panel));
    const std::string removed = maps.addMapImage("panel", writeFile("a.png", "a"));
    const std::string kept = maps.addMapImage("other panel", writeFile("b.png", "b"));
    items.put("item", removed, 3, "", "macro");
    const auto target = items.put("target", kept, 2, removed);
    // The removal runs from the panel to its map and on to that map's items. A map removed this
    // way, as a child, does not clear targets on other panels and does not report macros, unlike
    // one removed by its own uid.
    panels.remove(QStringLiteral("panel"), true, false);
    EXPECT_EQ(recordUids(maps), Strings{kept});
    EXPECT_EQ(items.configModel()->rowCount(), 1);
    EXPECT_EQ(target->targetUid.value, removed);
    EXPECT_TRUE(macros.empty());
}

TEST_F(MapImageConfigCtrlTest, WithoutHooksEverythingWorks)
{
    // Both hooks are optional. The calls below pass through each place that would use one: the add
    // and the image change for uploads, the removal of a polygon with a macro for the other.
    maps.imageUploadHook = nullptr;
    maps.macroRemovedHook = nullptr;
    const std::string uid = maps.addMapImage("panel", writeFile("a.png", "a"));
    items.put("poly", uid, 3, "", "macro");
    maps.changeImage(maps.index(QString::fromStdString(uid), "Uid", false), writeFile("b.png", "b"));
    maps.copy(QString::fromStdString(uid), QString(), true);
    maps.remove(QString::fromStdString(uid), true, true);
    // The original and its polygon are gone, while the copy and its own polygon remain.
    EXPECT_EQ(maps.configModel()->rowCount(), 1);
    EXPECT_EQ(items.configModel()->rowCount(), 1);
}

TEST_F(MapImageConfigCtrlTest, SetMapImagesReplacesRecordsAndGivesEachAStatus)
{
    // This map is there to be replaced: neither it nor its status may survive the load.
    maps.addMapImage("panel", writeFile("a.png", "a"));
    RecordingLayoutSet set;
    for (const char* uid : {"m1", "m2"}) {
        auto record = std::make_shared<MapImageConfig>();
        record->uid.value = uid;
        set.byKind[10].push_back(record);
    }
    maps.setMapImages(set);
    EXPECT_EQ(maps.items(false), set.byKind[10]);
    // The set delivers maps without statuses, so the controller creates one per map under the same
    // uid, in the same order.
    EXPECT_EQ(recordUids(maps, true), (Strings{"m1", "m2"}));
}

}  // namespace
