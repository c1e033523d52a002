// The one-column model of reflected records under Qt's own model checker, as a combo box uses it:
// shown member, kept member, the record's address, and members the record does not have.
#include "common/marshalling/data_dict/data_dict_single_column_model.h"

#include "common/marshalling/data_dict/data_dict_resources.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::data_dict::kSingleColumnRecordRole;
using vms_common::data_dict::SingleColumnModel;
using vms_common::data_dict::reflect::MemberMap;

// An option of a list setting, as the plug-in settings are reflected.
class TestOption : public vms_common::data_dict::resources::Object {
public:
    TestOption() = default;
    TestOption(int value, std::string description) : value(value), description(std::move(description)) {}
    void members(MemberMap& map) override
    {
        // Cleared first because the caller may pass a map still filled from another record. The
        // members added below hold the addresses of this object's fields, so they are good only
        // while this record stays where it is.
        map.clear();
        map.add("value", std::make_unique<vms_common::data_dict::reflect::TypeMember<int>>(&value, 0));
        map.add("description",
                std::make_unique<vms_common::data_dict::reflect::TypeMember<std::string>>(&description, 0));
        // A member that is there but has no scalar text. MembersTheRecordLacksAreEmpty asks for it
        // by name to see what the model makes of it.
        map.add("group", std::make_unique<vms_common::data_dict::reflect::ObjectMember<Object>>(&group));
    }
    int value = 0;
    std::string description;
    Object group;  // a nested record, no value member
};

// Makes indexes the model itself would not hand out (another column, a row past the end), as a proxy
// model could ask them.
class OpenModel : public SingleColumnModel<TestOption> {
public:
    using SingleColumnModel<TestOption>::SingleColumnModel;
    // createIndex is protected in QAbstractItemModel, so a subclass is needed to reach it. Unlike
    // index(), it does no range check.
    QModelIndex at(int row, int column) const { return createIndex(row, column); }
};

class SingleColumnModelTest : public ::testing::Test {
protected:
    // Widgets need a QApplication, and gtest builds a new fixture for each test, so each test runs
    // with its own. QApplication keeps references to argc and argv for its whole life, hence their
    // static storage.
    SingleColumnModelTest() : app_(argc_, argv_) {}
    static inline int argc_ = 1;
    static inline char name_[] = "marshalling_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
};

std::vector<TestOption> threeOptions()
{
    // The middle text is UTF-8 beyond ASCII (o with diaeresis is the two bytes c3 b6), so a wrong
    // conversion to QString would show.
    return {TestOption(1, "Low"), TestOption(5, "Medi\xc3\xb6m"), TestOption(9, "High")};
}

TEST_F(SingleColumnModelTest, ComboBoxShowsOneMemberAndFindsTheOther)
{
    // The kept member is named first, the shown one second.
    SingleColumnModel<TestOption> model("value", "description");
    // Attached before setItems so that the checker sees the reset and the insertion too. Fatal
    // ends the run at the first broken model rule.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setItems(threeOptions());
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 1);

    QComboBox box;
    box.setModel(&model);
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(1), QString::fromUtf8("Medi\xc3\xb6m"));
    // findData searches Qt::UserRole unless told otherwise, so this asks for the kept member, an
    // int of 5, by its text "5". The next line names the same role outright.
    EXPECT_EQ(box.findData(QStringLiteral("5")), 1);
    EXPECT_EQ(box.findData(QStringLiteral("9"), Qt::UserRole), 2);
    EXPECT_EQ(box.findData(QStringLiteral("7")), -1);
    box.setCurrentIndex(box.findData(QStringLiteral("5")));
    EXPECT_EQ(box.currentData().toString(), QStringLiteral("5"));
}

TEST_F(SingleColumnModelTest, RolesAndColumns)
{
    OpenModel model("value", "description");
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setItems(threeOptions());
    const QModelIndex second = model.index(1, 0);
    EXPECT_EQ(model.data(second, Qt::DisplayRole).toString(), QString::fromUtf8("Medi\xc3\xb6m"));
    EXPECT_EQ(model.data(second, Qt::UserRole).toString(), QStringLiteral("5"));
    // The role gives the address of the record inside the model's own list, not of a copy, so it
    // must not be used after the items are replaced.
    EXPECT_EQ(model.data(second, kSingleColumnRecordRole).value<void*>(), static_cast<const void*>(&model.items()[1]));
    // Qt::UserRole is 256, so this is UserRole + 13. The number itself is pinned here.
    EXPECT_EQ(kSingleColumnRecordRole, 269);
    EXPECT_FALSE(model.data(second, Qt::EditRole).isValid());
    EXPECT_FALSE(model.data(second, Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.index(3, 0).isValid());
    // Another column: nothing shown, the kept member still there.
    const QModelIndex other = model.at(1, 1);
    EXPECT_FALSE(model.data(other, Qt::DisplayRole).isValid());
    EXPECT_EQ(model.data(other, Qt::UserRole).toString(), QStringLiteral("5"));
    EXPECT_FALSE(model.data(model.at(7, 0), Qt::UserRole).isValid());
}

TEST_F(SingleColumnModelTest, MembersTheRecordLacksAreEmpty)
{
    // Kept is "group", a nested record without a scalar text; shown is "colour", which no member
    // is called. Both must give a valid QVariant holding an empty string, unlike the invalid one
    // for an unknown role.
    SingleColumnModel<TestOption> model("group", "colour");
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setItems(threeOptions());
    const QVariant shown = model.data(model.index(0, 0), Qt::DisplayRole);
    ASSERT_TRUE(shown.isValid());
    EXPECT_TRUE(shown.toString().isEmpty());
    const QVariant kept = model.data(model.index(0, 0), Qt::UserRole);
    ASSERT_TRUE(kept.isValid());
    EXPECT_TRUE(kept.toString().isEmpty());
}

TEST_F(SingleColumnModelTest, NewItemsResetThenInsertOnce)
{
    SingleColumnModel<TestOption> model("value", "description");
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    model.setItems(threeOptions());
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(inserts.count(), 1);
    // The arguments of rowsInserted are parent, first and last, so three records give rows 0 to 2
    // in one signal.
    EXPECT_EQ(inserts.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserts.at(0).at(2).toInt(), 2);
    // An empty list still resets the model but must not announce an insertion, as there is no row
    // range to name.
    model.setItems({});
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    model.setItems({TestOption(2, "Only")});
    model.clear();
    // One reset for each of the three setItems calls and one for clear().
    EXPECT_EQ(resets.count(), 4);
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
