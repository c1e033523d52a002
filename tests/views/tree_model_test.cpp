// The REST tree model over roles and device groups, under Qt's model tester: the shape of the tree, its
// texts and highlight, the record lookups, the removal of records, the drag data byte for byte and drops.
#include "client/views/tree/tree_drop_handler.h"
#include "client/views/tree/tree_model.h"
#include "client/views/tree/tree_table_cell_visitor.h"
#include "common/marshalling/json/marshalling_json.h"
#include "tests/views/views_test_support.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::user_management_client::VexorCollection;
using vms_common::user_management_client::VexorDeviceGroup;
using vms_common::user_management_client::VexorRole;

// Two roles as the user-management service sends them (lists the server left out stay empty).
constexpr char kTreeModelRoles[] = R"({"href": "/usermanagement/v1/roles", "count": 2, "items": [
  {"id": "r1", "type": "role", "href": "/usermanagement/v1/roles/r1", "name": "Operators", "ptzPriority": 3,
   "defaultMultiLayout": "ml1", "userScheme": "dark",
   "users": [{"id": "u1", "name": "Alice"}, {"id": "u2", "name": "Bob"}],
   "servers": [{"id": "s1", "name": "Main"}],
   "monitors": [{"id": "m1", "name": "Wall"}, {"id": "m2", "name": "Desk"}]},
  {"id": "r2", "type": "role", "href": "/usermanagement/v1/roles/r2", "name": "Guests", "ptzPriority": 0,
   "defaultMultiLayout": "", "userScheme": "",
   "users": [{"id": "u3", "name": "Guest"}]}]})";

// Unlike the elements of the roles, a device has a numeric deviceId and a serverId besides its id
// and name, which shows whether the drag data keeps all fields and their types.
constexpr char kTreeModelGroups[] = R"({"href": "/usermanagement/v1/devicegroups", "count": 1, "items": [
  {"id": "g1", "type": "devicegroup", "href": "/usermanagement/v1/devicegroups/g1", "name": "Entrance",
   "sequence": true, "interval": 10,
   "devices": [{"id": "125", "name": "Gate", "serverId": "12", "deviceId": 5}]}]})";

// Goes through the program's own JSON marshalling, so the records are filled as from a server's
// answer. Malformed text throws from parse and fails the test.
template <typename T>
VexorCollection<T> treeModelCollection(const char* text)
{
    return vms_common::marshalling::json::deserialize<VexorCollection<T>>(nlohmann::json::parse(text));
}

// Notes the drops the model passes on. The JSON is copied out because the mime data belongs to the
// caller.
class TreeModelDrops : public IDropDataHandler {
public:
    void dataDropped(const QMimeData& data, const std::string& href, const std::string& id) override
    {
        drops.push_back({data.data(QStringLiteral("application/json")).toStdString(), href, id});
    }
    struct Drop {
        std::string json;
        std::string href;
        std::string id;
    };
    std::vector<Drop> drops;
};

// Loads the two roles into a model and gives short access to the three levels of its tree: role,
// list, element. The collection has to be filled before announceLoadedRows, which makes the rows
// from it.
class TreeModelTest : public ::testing::Test, protected views_test::WithApp {
protected:
    TreeModelTest()
    {
        roles_.collection = treeModelCollection<VexorRole>(kTreeModelRoles);
        roles_.announceLoadedRows();
    }

    QModelIndex role(int row) const { return roles_.index(row, 0); }
    QModelIndex list(int roleRow, int listRow) const { return roles_.index(listRow, 0, role(roleRow)); }
    // List rows follow the record's field order, so 0 is the users and 3 the monitors: element(0,
    // 3, 1) is "Desk" in the role "Operators".
    QModelIndex element(int roleRow, int listRow, int row) const
    {
        return roles_.index(row, 0, list(roleRow, listRow));
    }
    static std::string dragJson(const QAbstractItemModel& model, const QModelIndexList& indexes)
    {
        // mimeData hands a new object to its caller, who has to delete it.
        const std::unique_ptr<QMimeData> mime(model.mimeData(indexes));
        return mime->data(QStringLiteral("application/json")).toStdString();
    }

    // The order of these three members matters. The model gets the address of the handler and the
    // watch that of the model, and members are destroyed in reverse, so nothing outlives what it
    // points to. The constructor body runs after all three exist, so the watch is there when the
    // rows are loaded.
    TreeModelDrops drops_;
    TreeModel<VexorRole> roles_{"role", &drops_};
    views_test::ModelWatch watch_{&roles_};
};

}  // namespace

TEST_F(TreeModelTest, RolesAndTheirNineListsInOrder)
{
    ASSERT_EQ(roles_.rowCount(), 2);
    EXPECT_EQ(roles_.columnCount(), 1);
    EXPECT_EQ(roles_.count(), 2u);
    // Without a catalogue each list shows the title of its tab on the users and roles page, not its field name.
    const QStringList expected = {"Users",   "Servers",       "Device groups", "Monitors", "Multi Layouts",
                                  "Layouts", "Fixed Layouts", "Viewer Macros", "Functions"};
    for (int r = 0; r < 2; ++r) {
        // The JSON of the second role has only users; the other eight lists were left out and must
        // still appear.
        ASSERT_EQ(roles_.rowCount(role(r)), 9) << "every list has its item, empty or not";
        QStringList names;
        for (int l = 0; l < 9; ++l) {
            names.append(list(r, l).data().toString());
        }
        EXPECT_EQ(names, expected);
    }
    EXPECT_EQ(role(0).data().toString(), QStringLiteral("Operators"));
    EXPECT_EQ(roles_.columnCount(role(0)), 8) << "the name, then the record's seven plain fields";
    EXPECT_EQ(element(0, 0, 1).data().toString(), QStringLiteral("Bob"));
    // List 3 holds the monitors: two in the first role, none in the second.
    EXPECT_EQ(roles_.rowCount(list(0, 3)), 2);
    EXPECT_EQ(roles_.rowCount(list(1, 3)), 0);
    // Levels count from the invisible root at 0: records 1, their lists 2, the elements 3.
    EXPECT_EQ(role(0).data(kTreeRoleLevel).toInt(), 1);
    EXPECT_EQ(list(0, 0).data(kTreeRoleLevel).toInt(), 2);
    EXPECT_EQ(element(0, 0, 0).data(kTreeRoleLevel).toInt(), 3);
    EXPECT_EQ(roles_.parent(element(0, 3, 1)), list(0, 3));

    // A record's columns sit behind its display value, in the record's order.
    const auto* node = static_cast<const TreeNode*>(role(0).data(kTreeRoleNode).value<void*>());
    // The role carries the node as a bare void pointer, so the cast must name exactly the type
    // that was stored.
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, "r1");
    // The 1 skips the display value in front: userScheme is field column 6, so it is read from
    // values[7], the last of the eight.
    EXPECT_EQ(node->values[static_cast<size_t>(1 + fieldColumn<VexorRole>("userScheme"))].second.toString(),
              QStringLiteral("dark"));
}

TEST_F(TreeModelTest, TextsAreTranslatedInTheirContexts)
{
    // The catalogue comes after the fixture has loaded its rows, so the German texts below show
    // that translation happens when a text is asked for and not when the tree is built.
    views_test::GermanCatalogue german;
    ASSERT_TRUE(german.loaded());
    EXPECT_EQ(list(0, 0).data().toString(), QStringLiteral("Benutzer")) << "lists in the context UserGroup";
    EXPECT_EQ(list(0, 3).data(Qt::EditRole).toString(), QStringLiteral("Monitore"));
    EXPECT_EQ(element(1, 0, 0).data().toString(), QStringLiteral("Gast")) << "elements in their list's context";
    // The record's own name stays as the server sent it, while the fixed list titles and the user
    // "Guest" come out in German.
    EXPECT_EQ(role(1).data().toString(), QStringLiteral("Guests"));
}

TEST_F(TreeModelTest, HighlightAndFlags)
{
    QSignalSpy changed(&roles_, &QAbstractItemModel::dataChanged);
    const QModelIndex guests = role(1);
    // Without a highlight the answer is an invalid variant, which lets the view use its normal
    // colour.
    EXPECT_FALSE(guests.data(Qt::ForegroundRole).isValid());
    ASSERT_TRUE(roles_.setData(guests, true, kTreeRoleHighlight));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(guests.data(Qt::ForegroundRole).value<QColor>(), QColor(194, 205, 35, 255));
    EXPECT_EQ(guests.data(Qt::FontRole).value<QFont>().weight(), 75);
    ASSERT_TRUE(roles_.setData(guests, false, kTreeRoleHighlight));
    // Taking the highlight away must bring back the invalid variants, not a stored default colour
    // or font.
    EXPECT_FALSE(guests.data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(guests.data(Qt::FontRole).isValid());
    // Only the highlight can be written through setData; an edit of the text and an invalid index
    // are both refused.
    EXPECT_FALSE(roles_.setData(guests, true, Qt::EditRole));
    EXPECT_FALSE(roles_.setData(QModelIndex(), true, kTreeRoleHighlight));

    // 45 is 1 + 4 + 8 + 32: selectable, drag enabled, drop enabled and enabled. Editable (2) and
    // user checkable (16) are not set.
    EXPECT_EQ(int(roles_.flags(element(0, 0, 0))), 45);
    EXPECT_EQ(int(roles_.flags(QModelIndex())), 0) << "nothing is dropped beside the items";
}

TEST_F(TreeModelTest, MatchFindsRecordsByTheirExactId)
{
    // The search starts from a monitor deep in the first role and still finds the second record,
    // so the start index doesn't limit it. The text is compared with the record ids although the
    // role asked for is the display role.
    const QModelIndexList found = roles_.match(element(0, 3, 1), Qt::DisplayRole, QStringLiteral("r2"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0], role(1));
    // Unlike the check for unique names, the comparison of ids respects case.
    EXPECT_TRUE(roles_.match(role(0), Qt::DisplayRole, QStringLiteral("R2")).isEmpty());
    EXPECT_TRUE(roles_.match(role(0), Qt::DisplayRole, QStringLiteral("Guests")).isEmpty()) << "ids only";
}

TEST_F(TreeModelTest, UniqueNamesIgnoreAsciiCase)
{
    // The field name and the flag differ between these calls, yet a taken name is refused either
    // way.
    EXPECT_FALSE(roles_.isUnique("operators", "ignored", true));
    EXPECT_FALSE(roles_.isUnique("GUESTS", "name", false));
    EXPECT_TRUE(roles_.isUnique("Admins", "name", false));
}

TEST_F(TreeModelTest, ClearingAnEmptyModelAnnouncesNothing)
{
    TreeModel<VexorDeviceGroup> empty("devicegroup", nullptr);
    views_test::ModelWatch watch(&empty);
    QSignalSpy removing(&empty, &QAbstractItemModel::rowsAboutToBeRemoved);
    empty.clear();
    // beginRemoveRows needs a last row not below the first, and an empty model has no such range,
    // so clear must skip the announcement.
    EXPECT_EQ(removing.count(), 0);
    EXPECT_EQ(empty.columnCount(), 1);
    // The root keeps its single "name" column, so the model still has one column when it has no
    // rows.
    EXPECT_EQ(empty.root().values.size(), 1u);
    EXPECT_EQ(empty.root().values[0].first, "name");

    QSignalSpy removingRoles(&roles_, &QAbstractItemModel::rowsAboutToBeRemoved);
    roles_.clear();
    // Both records go in one announcement, not one for each row.
    EXPECT_EQ(removingRoles.count(), 1);
    EXPECT_EQ(roles_.rowCount(), 0);
}

TEST_F(TreeModelTest, RemovingARecordRenumbersTheRest)
{
    VexorRole third;
    third.id = "r3";
    third.name = "Admins";
    third.users = {{"u9", "Root"}};
    // The record is appended straight to the public collection, and the tree follows with the next
    // announceLoadedRows. That call must also work on a model that already has rows.
    roles_.collection.items.push_back(third);
    roles_.announceLoadedRows();
    ASSERT_EQ(roles_.rowCount(), 3);
    // Persistent indexes are the ones Qt updates when rows move; plain ones would keep the old row
    // 2. One is taken on the record and one two levels below it.
    const QPersistentModelIndex admins = role(2);
    const QPersistentModelIndex root = element(2, 0, 0);

    // The record has to leave both the tree and the collection, or their rows would no longer
    // refer to the same records.
    roles_.removeRecord("r1");
    ASSERT_EQ(roles_.rowCount(), 2);
    ASSERT_EQ(roles_.collection.items.size(), 2u);
    EXPECT_EQ(roles_.collection.items[0].id, "r2");
    for (int row = 0; row < 2; ++row) {
        const auto* node = static_cast<const TreeNode*>(role(row).data(kTreeRoleNode).value<void*>());
        // Each node stores its own row, so a removal in front has to renumber it: r2 goes from 1
        // to 0 and r3 from 2 to 1.
        EXPECT_EQ(node->row, row);
    }
    EXPECT_EQ(admins.row(), 1);
    EXPECT_EQ(admins.data().toString(), QStringLiteral("Admins"));
    EXPECT_EQ(root.data().toString(), QStringLiteral("Root"));
    EXPECT_EQ(root.parent().parent(), QModelIndex(admins)) << "parents of moved records follow them";

    // An id that no record has changes nothing.
    roles_.removeRecord("nobody");
    EXPECT_EQ(roles_.rowCount(), 2);
}

TEST_F(TreeModelTest, DragDataByteForByte)
{
    // The first format is the type name given to the constructor.
    EXPECT_EQ(roles_.mimeTypes(), (QStringList{"role", "application/json"}));
    const std::unique_ptr<QMimeData> mime(roles_.mimeData({element(0, 0, 0)}));
    // The keys come in alphabetical order because nlohmann's default object type is sorted. That
    // makes a comparison of whole strings possible.
    EXPECT_EQ(mime->data(QStringLiteral("application/json")).toStdString(),
              R"({"count":1,"items":[{"id":"u1","name":"Alice"}],"type":"role"})");
    // This format has the type in its name as well as in its data, so a drop target can tell the
    // source without parsing the JSON.
    EXPECT_EQ(mime->data(QStringLiteral("vexor/role")).toStdString(), "role");

    EXPECT_EQ(dragJson(roles_, {role(0)}),
              R"({"count":2,"items":[{"id":"u1","name":"Alice"},{"id":"u2","name":"Bob"}],"type":"role"})")
        << "a record drags the elements of its first list";
    // A dragged list stands for all its elements: the two monitors, with the count 2.
    EXPECT_EQ(dragJson(roles_, {list(0, 3)}),
              R"({"count":2,"items":[{"id":"m1","name":"Wall"},{"id":"m2","name":"Desk"}],"type":"role"})");
    EXPECT_EQ(dragJson(roles_, {list(0, 3), element(0, 0, 1)}),
              R"({"count":1,"items":[{"id":"m1","name":"Wall"},{"id":"m2","name":"Desk"},{"id":"u2","name":"Bob"}],)"
              R"("type":"role"})")
        << "an element appends and counts 1";
    // An empty list still gives complete JSON, with an empty array and the count 0.
    EXPECT_EQ(dragJson(roles_, {list(1, 2)}), R"({"count":0,"items":[],"type":"role"})");

    TreeModel<VexorDeviceGroup> groups("devicegroup", nullptr);
    groups.collection = treeModelCollection<VexorDeviceGroup>(kTreeModelGroups);
    groups.announceLoadedRows();
    // Read from the inside out: the group, its only list "devices", then the first device in it.
    const QModelIndex gate = groups.index(0, 0, groups.index(0, 0, groups.index(0, 0)));
    // deviceId stays a number and serverId a string, as they came in.
    EXPECT_EQ(dragJson(groups, {gate}),
              R"({"count":1,"items":[{"deviceId":5,"id":"125","name":"Gate","serverId":"12"}],"type":"devicegroup"})");
}

TEST_F(TreeModelTest, DropsReachTheHandlerWithTheRecordTheyLandedOn)
{
    QMimeData data;
    // Only the JSON format reaches the handler. Its bytes must arrive unchanged, as the comparison
    // further down shows.
    data.setData(QStringLiteral("application/json"), R"({"count":1,"items":[{"id":"u7","name":"Eve"}]})");
    data.setData(QStringLiteral("vexor/user"), "user");
    // Row and column -1 mean a drop directly on the item. The item is a user inside the second
    // role, so the model has to climb two levels to the record.
    EXPECT_TRUE(roles_.canDropMimeData(&data, Qt::CopyAction, -1, -1, element(1, 0, 0)));
    EXPECT_TRUE(roles_.dropMimeData(&data, Qt::CopyAction, -1, -1, element(1, 0, 0)));
    // A position between the children of a record counts as a drop on that record, and a move is
    // taken like a copy.
    EXPECT_TRUE(roles_.dropMimeData(&data, Qt::MoveAction, 3, 2, role(0)));
    EXPECT_TRUE(roles_.dropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex())) << "empty space: accepted";
    // Three drops were accepted but only two arrive: the one on empty space belongs to no record
    // and is not passed on.
    ASSERT_EQ(drops_.drops.size(), 2u);
    // The href is that of the whole collection, not of the record; the record is named by the id.
    EXPECT_EQ(drops_.drops[0].href, "/usermanagement/v1/roles");
    EXPECT_EQ(drops_.drops[0].id, "r2");
    EXPECT_EQ(drops_.drops[0].json, R"({"count":1,"items":[{"id":"u7","name":"Eve"}]})");
    EXPECT_EQ(drops_.drops[1].id, "r1");

    QMimeData text;
    // Plain text without the JSON format is refused, even over a valid record.
    text.setText(QStringLiteral("u7"));
    EXPECT_FALSE(roles_.canDropMimeData(&text, Qt::CopyAction, -1, -1, role(0)));
}

TEST_F(TreeModelTest, GoneNodesGiveNothing)
{
    // A plain index is kept on purpose after its node is gone. The model has to notice that the
    // node no longer exists and answer with empty values instead of reading it.
    const QModelIndex bob = element(0, 0, 1);
    roles_.removeRecord("r1");
    EXPECT_FALSE(bob.data().isValid());
    EXPECT_EQ(roles_.rowCount(bob), 0);
    EXPECT_EQ(roles_.columnCount(bob), 0);
    EXPECT_FALSE(roles_.parent(bob).isValid());
    EXPECT_FALSE(roles_.setData(bob, true, kTreeRoleHighlight));
}

// A role tree in a tree view with one record highlighted: the highlight colour is drawn in that row only.
TEST_F(TreeModelTest, HighlightedItemOnScreen)
{
    QTreeView view;
    view.setModel(&roles_);
    view.setHeaderHidden(true);
    view.resize(320, 240);
    view.expand(role(1));
    view.show();
    // The highlight is set while the view is already shown, so it reaches the screen only if
    // dataChanged makes the view repaint.
    ASSERT_TRUE(roles_.setData(role(1), true, kTreeRoleHighlight));
    // Lets the pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The saved path is added to the messages below, so a failure points to its picture.
    const std::string saved = views_test::saveScreenshot(shot, "role_tree_highlight");
    EXPECT_FALSE(saved.empty());

    // Item rectangles are in logical pixels, the grabbed image is in device pixels; on a scaled
    // screen the two differ by this ratio.
    const qreal ratio = shot.devicePixelRatio();
    const auto highlightedPixels = [&](const QModelIndex& index) {
        // visualRect counts from the viewport, but the grab covers the whole view with its frame,
        // so the viewport's position is added.
        const QRect logical = view.visualRect(index).translated(view.viewport()->pos());
        // Scales the edge after the last pixel and then steps back by one, since QRect's right and
        // bottom are inclusive. At ratio 2 the columns 10 to 19 become 20 to 39.
        const QRect rect(QPoint(int(logical.left() * ratio), int(logical.top() * ratio)),
                         QPoint(int((logical.right() + 1) * ratio) - 1, int((logical.bottom() + 1) * ratio) - 1));
        int count = 0;
        // The loops also stop at the edge of the image, as a row may reach beyond what was
        // grabbed.
        for (int y = rect.top(); y <= rect.bottom() && y < shot.height(); ++y) {
            for (int x = rect.left(); x <= rect.right() && x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                // Each channel may be off by up to 23, so softened edges of the letters still
                // count as the highlight colour.
                if (std::abs(pixel.red() - 194) < 24 && std::abs(pixel.green() - 205) < 24 &&
                    std::abs(pixel.blue() - 35) < 24) {
                    ++count;
                }
            }
        }
        return count;
    };
    // The threshold grows with the area of a pixel: more than 10 at ratio 1, more than 40 at ratio
    // 2.
    EXPECT_GT(highlightedPixels(role(1)), int(10 * ratio * ratio)) << saved;
    EXPECT_EQ(highlightedPixels(role(0)), 0) << saved;
    EXPECT_EQ(highlightedPixels(element(1, 0, 0)), 0) << saved;
}
