// The pieces the user-management trees are made of: tree nodes and their JSON form, the table cell visitor
// with the column lookup built on it, the visitor that turns a record into nodes and the convertor that
// reads nodes back in a record's terms.
#include "client/views/tree/tree_collection_convertor.h"
#include "client/views/tree/tree_model.h"
#include "client/views/tree/tree_node.h"
#include "client/views/tree/tree_node_visitor.h"
#include "client/views/tree/tree_table_cell_visitor.h"
#include "common/http/user_management/user_management_records.h"
#include "tests/views/views_test_support.h"

#include <QDate>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using vms_common::marshalling::Attributes;
using vms_common::marshalling::IVisitor;
using vms_common::marshalling::ObjectWrapper;
using vms_common::user_management_client::DeviceGroupItem;
using vms_common::user_management_client::PasswordHistory;
using vms_common::user_management_client::VexorDeviceGroup;
using vms_common::user_management_client::VexorRole;
using vms_common::user_management_client::VexorRoleItem;
using vms_common::user_management_client::VexorUser;

// A record with every number kind, a nested list and a field named "item".
struct TreeRecordsSample {
    // The defaults sit at the edges of their types: 255 is the largest uint8_t, 4000000000 is too
    // large for a signed 32-bit int, and 2^63 is one more than a signed 64-bit integer can hold.
    std::string id = "s1";
    std::string name = "Lobby";
    std::string item;
    bool flag = true;
    int8_t small = -1;
    uint8_t byte = 255;
    uint32_t word = 4000000000u;
    uint64_t big = uint64_t(1) << 63;
    double ratio = 0.5;
    std::vector<VexorRoleItem> entries{VexorRoleItem{"e1", "Entry"}};
    // Off by default, so the column tests see the record without "item"; the tree visitor test
    // turns it on.
    bool withItem = false;

    // The order of the calls sets the order of the columns, and tests below read cells by position
    // (small is 3, big is 6), so a call moved or added here shifts them.
    void accept(IVisitor& visitor)
    {
        visitor.visitString("id", id, Attributes<std::string>(2, 0));
        visitor.visitString("name", name, Attributes<std::string>(2, 0));
        // Visited after "name" on purpose: both keys set a tree node's display value, and the
        // later one stays.
        if (withItem) {
            visitor.visitString("item", item, Attributes<std::string>(2, 0));
        }
        // The list stands between plain fields, so a visitor that gave it a column would shift all
        // the ones after it.
        vms_common::marshalling::visitVector(visitor, "entries", entries, Attributes<std::string>(2, 0));
        visitor.visitBool("flag", flag, Attributes<bool>(2, 0));
        visitor.visitInt8("small", small, Attributes<int8_t>(2, 0, -128, 127));
        visitor.visitUInt8("byte", byte, Attributes<uint8_t>(2, 0, 0, 255));
        visitor.visitUInt32("word", word, Attributes<uint32_t>(2, 0, 0, std::numeric_limits<uint32_t>::max()));
        visitor.visitUInt64("big", big, Attributes<uint64_t>(2, 0, 0, std::numeric_limits<uint64_t>::max()));
        visitor.visitDouble("ratio", ratio, Attributes<double>(2, 0, 0, 1));
    }
};

// Only users and monitors have entries; the other seven lists stay empty to show that they still
// get nodes.
VexorRole treeRecordsRole()
{
    VexorRole role;
    role.id = "r1";
    role.type = "role";
    role.href = "/usermanagement/v1/roles/r1";
    role.name = "Operators";
    role.ptzPriority = 3;
    role.userScheme = "dark";
    role.users = {{"u1", "Alice"}, {"u2", "Bob"}};
    role.monitors = {{"m1", "Wall"}};
    return role;
}

// Keeps order and repeated keys, so one comparison covers which columns exist and where they are.
std::vector<std::string> treeRecordsNames(const std::vector<std::pair<std::string, QVariant>>& values)
{
    std::vector<std::string> names;
    for (const auto& value : values) {
        names.push_back(value.first);
    }
    return names;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Tree nodes

TEST(TreeNode, IdsCountConstructionsNotCopies)
{
    // Ids come from a counter that other tests in the same process also advance, so only distances
    // from this first node are compared.
    const TreeNode first;
    const TreeNode a(first.id.get(), 0, 0, "a", "name", "A");
    const TreeNode b(first.id.get(), 0, 1, "b", "name", "B");
    // Counting from the first node, a and b draw 1 and 2, c draws 3 and its child 4, so the next
    // fresh node gets 5.
    TreeNode c;
    c.addChild(0, "x", "name", "X");
    const TreeNode copy = c;  // draws nothing, shares the id
    const TreeNode later;
    EXPECT_EQ(*a.id, *first.id + 1);
    EXPECT_EQ(*b.id, *first.id + 2);
    EXPECT_EQ(*later.id, *first.id + 5) << "root c and its child drew ids, the copy did not";
    // Compares the shared pointers themselves: the copy holds the same id object, not another one
    // of equal value.
    EXPECT_EQ(copy.id, c.id);
    EXPECT_EQ(copy.children[0].id, c.children[0].id);
}

TEST(TreeNode, ShapeOfRootsAndChildren)
{
    TreeNode root;
    EXPECT_EQ(root.level, 0);
    EXPECT_EQ(root.parentId, nullptr);
    // A root starts with one column that has a name but no value.
    ASSERT_EQ(root.values.size(), 1u);
    EXPECT_FALSE(root.data(0).isValid());

    TreeNode* role = root.addChild(0, "r1", "name", "Operators");
    EXPECT_EQ(role->level, 1);
    // A child refers to its parent by the address of the id and not of the node, because nodes
    // move when their list grows.
    EXPECT_EQ(role->parentId, root.id.get());
    EXPECT_EQ(role->data(0).toString(), QStringLiteral("Operators"));
    EXPECT_EQ(role->data(0).userType(), QMetaType::QString);
    TreeNode* empty = role->addChild(0, "", "users", "");
    EXPECT_FALSE(empty->data(0).isValid()) << "an empty value text is no value, not an empty string";

    // Columns and rows outside the range answer with an invalid value or a null pointer, so
    // callers need no check of their own.
    EXPECT_FALSE(role->data(-1).isValid());
    EXPECT_FALSE(role->data(1).isValid()) << "the column equal to the number of values";
    EXPECT_EQ(role->child(1), nullptr);
    EXPECT_EQ(role->child(0), empty);

    // Writing outside the range is ignored; in particular, column 5 doesn't make the list of
    // values longer.
    role->setData(-1, QStringLiteral("x"));
    role->setData(5, QStringLiteral("x"));
    EXPECT_EQ(role->values.size(), 1u);
    EXPECT_EQ(role->data(0).toString(), QStringLiteral("Operators"));
}

TEST(TreeNode, ValueIndexComparesNamesExactly)
{
    TreeNode node;
    // With a repeated key the first one counts, so "name" gives 0 and not 2.
    node.values = {{"name", 1}, {"id", 2}, {"name", 3}};
    EXPECT_EQ(node.valueIndex("name"), 0);
    EXPECT_EQ(node.valueIndex("id"), 1);
    EXPECT_EQ(node.valueIndex("Name"), -1);
}

TEST(TreeNode, ClearKeepsIdentity)
{
    TreeNode root;
    TreeNode* node = root.addChild(0, "g1", "name", "Group");
    node->addChild(0, "", "devices", "devices");
    // The address is kept, not the number, because parent links and model indexes hold this
    // pointer.
    const int* identity = node->id.get();
    // Empties the node's values and removes its children, but keeps id and name, so an index to
    // the node stays usable.
    node->clear();
    EXPECT_FALSE(node->data(0).isValid());
    EXPECT_TRUE(node->children.empty());
    EXPECT_EQ(node->id.get(), identity);
    EXPECT_EQ(node->name, "g1");
}

TEST(TreeNode, LinksOutliveTheOriginalAndGrowingLists)
{
    TreeNode copy;
    {
        // The original ends with this block, so whatever the copy refers to afterwards has to be
        // kept alive by the copy itself. A parent link to a node instead of its shared id would
        // dangle here.
        TreeNode original;
        TreeNode* role = original.addChild(0, "r1", "name", "Role");
        role->addChild(0, "", "users", "users");
        copy = original;
    }
    ASSERT_EQ(copy.children.size(), 1u);
    const TreeNode& role = copy.children[0];
    EXPECT_EQ(role.children[0].parentId, role.id.get()) << "the child points to the id its parent's copy shares";
    EXPECT_EQ(*role.children[0].parentId, *role.id);

    // Growing a children list moves the nodes but not their ids.
    TreeNode parent;
    std::vector<const int*> ids;
    // 64 additions make the vector move its elements several times. The returned child pointer is
    // used only within its own round, since the next addChild may move the node.
    for (int i = 0; i < 64; ++i) {
        TreeNode* child = parent.addChild(i, std::to_string(i), "name", "n");
        child->addChild(0, "", "k", "v");
        ids.push_back(child->id.get());
    }
    // Both the ids and the links of the grandchildren must still match the addresses noted before
    // the later moves.
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(parent.children[i].id.get(), ids[i]);
        EXPECT_EQ(parent.children[i].children[0].parentId, ids[i]);
    }
}

TEST(TreeNode, ValuesToJson)
{
    // No values give JSON null, not an empty object.
    EXPECT_TRUE(valuesToJson({}).is_null());
    // The column "item" is written under the key "name", the term the records use; other keys stay
    // as they are.
    const nlohmann::json item = valuesToJson({{"item", QStringLiteral("A")}, {"id", 7}});
    EXPECT_EQ(item, nlohmann::json::parse(R"({"name":"A","id":7})"));
    // As the date was the only column, no object comes about and the result is null.
    EXPECT_TRUE(valuesToJson({{"when", QDate(2024, 1, 2)}}).is_null()) << "a date adds nothing";
    // One column for each kind of variant, plus a float and an empty one that are left out, and
    // "d" twice.
    const nlohmann::json kinds = valuesToJson({{"b", true},
                                               {"l", qlonglong(-5)},
                                               {"u", 4000000000u},
                                               {"ul", qulonglong(1) << 63},
                                               {"d", 0.25},
                                               {"f", 1.5f},
                                               {"none", QVariant()},
                                               {"d", 0.5}});
    EXPECT_TRUE(kinds["b"].is_boolean());
    EXPECT_EQ(kinds["l"], -5);
    // 4000000000 has to stay unsigned, since it would turn negative in a signed 32-bit number.
    EXPECT_TRUE(kinds["u"].is_number_unsigned());
    EXPECT_EQ(kinds["ul"].get<uint64_t>(), uint64_t(1) << 63);
    EXPECT_EQ(kinds["d"], 0.5) << "a later column of the same key replaces the earlier";
    EXPECT_FALSE(kinds.contains("f")) << "only double floating-point values are written";
    EXPECT_FALSE(kinds.contains("none"));
}

// ---------------------------------------------------------------------------------------------------------
// Table cells and columns

TEST(TableCellVisitor, CollectsPlainFieldsInOrder)
{
    TreeRecordsSample sample;
    TableCellVisitor cells;
    ObjectWrapper<TreeRecordsSample> wrapper(sample);
    cells.visit(wrapper);
    EXPECT_EQ(treeRecordsNames(cells.values),
              (std::vector<std::string>{"id", "name", "flag", "small", "byte", "word", "big", "ratio"}))
        << "the nested list is not entered";
    // The small integer types widen to int: -1 keeps its sign and 255 doesn't turn into -1.
    EXPECT_EQ(cells.values[3].second.userType(), QMetaType::Int);
    EXPECT_EQ(cells.values[3].second.toInt(), -1);
    EXPECT_EQ(cells.values[4].second.userType(), QMetaType::Int);
    EXPECT_EQ(cells.values[4].second.toInt(), 255);
    EXPECT_EQ(cells.values[5].second.userType(), QMetaType::UInt);
    // The 64-bit cell is signed, so 2^63 shows as the lowest qlonglong. Its bits survive, but a
    // reader has to cast back to unsigned to get the number.
    EXPECT_EQ(cells.values[6].second.userType(), QMetaType::LongLong);
    EXPECT_EQ(cells.values[6].second.toLongLong(), std::numeric_limits<qlonglong>::min()) << "2^63 keeps its bits";
    // The single value belongs to the mode with a field name and stays unset when all fields are
    // collected.
    EXPECT_FALSE(cells.value.isValid());
}

TEST(TableCellVisitor, OneNamedField)
{
    TreeRecordsSample sample;
    ObjectWrapper<TreeRecordsSample> wrapper(sample);
    // Given a field name, the visitor fills only value and leaves the list of cells empty. The
    // name has to match in case too.
    TableCellVisitor lobby("name");
    lobby.visit(wrapper);
    EXPECT_TRUE(lobby.values.empty());
    EXPECT_EQ(lobby.value.toString(), QStringLiteral("Lobby"));
    TableCellVisitor otherCase("Name");
    otherCase.visit(wrapper);
    EXPECT_FALSE(otherCase.value.isValid());
}

TEST(FieldColumn, ColumnsOfTheUserManagementRecords)
{
    EXPECT_EQ(fieldColumn<VexorRole>("id"), 0);
    // Columns count plain fields from 0 in the order they are visited: id, type, href, name,
    // ptzPriority, defaultMultiLayout, userScheme, so the last is 6.
    EXPECT_EQ(fieldColumn<VexorRole>("userScheme"), 6);
    EXPECT_EQ(fieldColumn<VexorRole>("users"), -1) << "lists are no columns";
    EXPECT_EQ(fieldColumn<VexorUser>("email"), 10);
    // An unknown name and a list give the same -1, so callers have to check before using the
    // result as an index.
    EXPECT_EQ(fieldColumn<VexorUser>("Email"), -1);
    EXPECT_EQ(fieldColumn<VexorUser>("oldPasswords"), -1);
    EXPECT_EQ(fieldColumn<PasswordHistory>("count"), 4);
    EXPECT_EQ(fieldColumn<VexorRoleItem>("name"), 1);
    // This follows the order of visiting, not that of the struct: deviceId is the third value in
    // the initialisers below but comes fourth here, after id, name and serverId.
    EXPECT_EQ(fieldColumn<DeviceGroupItem>("deviceId"), 3);
    EXPECT_EQ(fieldColumn<VexorDeviceGroup>("interval"), 5);
    EXPECT_EQ(fieldColumn<VexorDeviceGroup>("devices"), -1);
}

// ---------------------------------------------------------------------------------------------------------
// Records to nodes and back

class TreeNodeVisitorTest : public ::testing::Test, protected views_test::WithApp {
protected:
    // The model takes part only because the visitor needs one to make indexes. The nodes hang
    // under root_, outside the model.
    TreeModel<VexorRole> model_{"role", nullptr};
    TreeNode root_;
};

TEST_F(TreeNodeVisitorTest, ARoleBecomesItsColumnsAndNineLists)
{
    VexorRole role = treeRecordsRole();
    // The pointer leads into root_'s list of children, so no other child may be added to root_
    // while it is in use.
    TreeNode* node = root_.addChild(0, role.id, "name", "");
    TreeNodeVisitor<VexorRole> visitor(&model_, node);
    role.accept(visitor);

    EXPECT_EQ(node->data(0).toString(), QStringLiteral("Operators")) << "the name key sets the display value";
    // The node was created with the key "name" in front, so the record's name fills that slot
    // instead of adding a column: seven fields give seven values, with the name moved from fourth
    // to first place.
    EXPECT_EQ(treeRecordsNames(node->values), (std::vector<std::string>{"name", "id", "type", "href", "ptzPriority",
                                                                        "defaultMultiLayout", "userScheme"}));
    ASSERT_EQ(node->children.size(), 9u);
    ASSERT_EQ(visitor.arrayChildren.size(), 9u);
    EXPECT_TRUE(visitor.objectChildren.isEmpty());
    const TreeNode& monitors = node->children[3];
    EXPECT_EQ(monitors.row, 3) << "rows count lists only, whatever plain fields come first";
    // At this point a list node holds the bare field name; the readable title is the model's
    // matter.
    EXPECT_EQ(monitors.data(0).toString(), QStringLiteral("monitors"));
    // Each entry pairs the index of a list with the indexes of its elements, in the order of the
    // lists. The internal pointer of an index is the address of the node's id, which stays the
    // same when nodes move.
    EXPECT_EQ(visitor.arrayChildren[2].first.row(), 2);
    EXPECT_EQ(visitor.arrayChildren[2].first.internalPointer(), node->children[2].id.get());

    const TreeNode& users = node->children[0];
    ASSERT_EQ(users.children.size(), 2u);
    EXPECT_EQ(users.children[1].data(0).toString(), QStringLiteral("Bob"));
    // In an element the name is stored under "item", the key its node is created with, so it comes
    // before the id.
    EXPECT_EQ(treeRecordsNames(users.children[1].values), (std::vector<std::string>{"item", "id"}));
    EXPECT_EQ(users.children[1].level, 3);
    ASSERT_EQ(visitor.arrayChildren[0].second.size(), 2);
    EXPECT_EQ(visitor.arrayChildren[0].second[1].internalPointer(), users.children[1].id.get());
    // The pair exists even for a list without elements, so positions in arrayChildren always equal
    // the rows of the lists.
    EXPECT_TRUE(visitor.arrayChildren[1].second.isEmpty()) << "an empty list still has its node";
    EXPECT_TRUE(node->children[1].children.empty());
    EXPECT_EQ(node->children[1].data(0).toString(), QStringLiteral("servers"));
}

TEST_F(TreeNodeVisitorTest, PlainRecordsMakeNoChildrenAndItemSetsTheDisplayValue)
{
    VexorRoleItem item{"u1", "Alice"};
    TreeNode* plain = root_.addChild(0, "", "item", "");
    TreeNodeVisitor<VexorRole> plainVisitor(&model_, plain);
    ObjectWrapper<VexorRoleItem> itemWrapper(item);
    // A record without lists only fills the node it was given and adds nothing below it.
    plainVisitor.visit(itemWrapper);
    EXPECT_TRUE(plain->children.empty());
    EXPECT_TRUE(plainVisitor.arrayChildren.empty());
    EXPECT_TRUE(plainVisitor.objectChildren.isEmpty());

    TreeRecordsSample sample;
    sample.withItem = true;
    sample.name = "ignored";
    sample.item = "shown";
    // The first key "x" is no field of the sample, so the display value can only come from "name"
    // or "item". Adding this node may move the one before it, whose pointer is not used from here
    // on.
    TreeNode* node = root_.addChild(1, "", "x", "");
    TreeNodeVisitor<VexorRole> visitor(&model_, node);
    ObjectWrapper<TreeRecordsSample> wrapper(sample);
    visitor.visit(wrapper);
    EXPECT_EQ(node->data(0).toString(), QStringLiteral("shown")) << "\"item\" comes last and wins";
    // Looked up by name, because the extra "x" column and "item" shift the positions known from
    // the table cells.
    const int big = node->valueIndex("big");
    ASSERT_GE(big, 0);
    // This differs from TableCellVisitor, which turns the same field into a signed LongLong.
    EXPECT_EQ(node->values[static_cast<size_t>(big)].second.userType(), QMetaType::ULongLong)
        << "the tree keeps unsigned 64-bit values unsigned";
}

TEST_F(TreeNodeVisitorTest, ConvertorReadsAListNodeAsElements)
{
    VexorDeviceGroup group;
    group.id = "g1";
    group.name = "Entrance";
    // The values are in the order id, serverId, deviceId, name, unlike the order in which the
    // fields are visited.
    group.devices = {DeviceGroupItem{"125", "12", 5, "Gate"}, DeviceGroupItem{"126", "12", 6, "Door"}};
    TreeModel<VexorDeviceGroup> groups("devicegroup", nullptr);
    TreeNode* node = root_.addChild(0, group.id, "name", "");
    TreeNodeVisitor<VexorDeviceGroup> visitor(&groups, node);
    group.accept(visitor);
    ASSERT_EQ(node->children.size(), 1u);
    // An element node's own children are not read.
    node->children[0].children[0].addChild(0, "", "nested", "nested");

    // The blank record lends only its shape: accept tells the convertor which members to look for,
    // and their values come from the node.
    VexorDeviceGroup blank;
    // The convertor starts at the "devices" list node, so that field of the record finds its
    // elements in the node's children.
    TreeNodeToCollectionConvertor<VexorDeviceGroup> convertor(node->children[0]);
    blank.accept(convertor);
    ASSERT_EQ(convertor.elements.size(), 2u) << "one member list per device";
    EXPECT_EQ(treeRecordsNames(convertor.elements[1]),
              (std::vector<std::string>{"id", "name", "serverId", "deviceId"}));
    // The second element is device 126, with its members in the record's order and not in that of
    // the node, where the name stands first.
    EXPECT_EQ(convertor.elements[1][0].second.toString(), QStringLiteral("126"));
    EXPECT_EQ(convertor.elements[1][1].second.toString(), QStringLiteral("Door")) << "\"name\" falls back to \"item\"";
    EXPECT_EQ(convertor.elements[1][3].second.toInt(), 6);
    // The plain members are gathered from the same node. A list node has none of them, so they
    // appear by name with invalid values.
    EXPECT_EQ(treeRecordsNames(convertor.values),
              (std::vector<std::string>{"id", "type", "href", "name", "sequence", "interval"}));
    EXPECT_FALSE(convertor.values[0].second.isValid()) << "a member the node lacks is there, without value";
    EXPECT_EQ(blank.devices.size(), 2u) << "the list gained one default element per child";
    EXPECT_TRUE(blank.devices[0].id.empty()) << "nothing is written into the record";

    // The record node itself is not the "devices" node: its first value is the group's name.
    TreeNodeToCollectionConvertor<VexorDeviceGroup> onRecord(*node);
    // Here the convertor starts one level higher. The display value "Entrance" doesn't match the
    // field "devices", so no elements are read, while plain members such as the id are found.
    VexorDeviceGroup other;
    other.accept(onRecord);
    EXPECT_TRUE(onRecord.elements.empty());
    EXPECT_EQ(onRecord.values[0].second.toString(), QStringLiteral("g1"));
}
