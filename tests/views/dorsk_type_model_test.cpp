// The object classes of the counting editor: the thirteen rows, their roles and the lookup by key or name,
// untranslated and with the tests' German catalogue.
#include <gtest/gtest.h>

#include "client/views/analytics/dorsk_type_model.h"
#include "tests/views/views_test_support.h"

namespace dorsk_type_model_test {

using vms_common::kova_core_client::DorskTypeModel;

TEST(DorskTypeModel, RowsRolesAndLookup)
{
    views_test::app();
    DorskTypeModel types(nullptr);
    // Attached before the first read, so the complaint count at the end covers each index, data
    // and lookup call of this test.
    views_test::ModelWatch watch(&types);
    EXPECT_EQ(types.rowCount(), 13);
    EXPECT_EQ(types.columnCount(), 2);
    // The order matters: a key's position is its row. The tool tip role carries this untranslated
    // key, while the display role carries the name users see.
    const QStringList keys = {"person", "bicycle",  "car",     "motorbike", "bus",    "train",     "truck",
                              "boat",   "backpack", "handbag", "suitcase",  "laptop", "cell phone"};
    for (int row = 0; row < 13; ++row) {
        EXPECT_EQ(types.data(types.index(row, 1), Qt::ToolTipRole).toString(), keys[row]) << row;
    }
    EXPECT_EQ(types.data(types.index(12, 0), Qt::DisplayRole).toString(), "Cell phone");
    EXPECT_EQ(types.data(types.index(12, 1), Qt::DisplayRole).toString(), "Cell phone");  // the column is not looked at
    EXPECT_FALSE(types.data(types.index(12, 0), Qt::EditRole).isValid());
    EXPECT_FALSE(types.data(types.index(12, 0), Qt::DecorationRole).isValid());

    // The second argument chooses what is compared: true the key, false the shown name. Both are
    // case-sensitive here, so "Car" is no key but is found as the name of row 2.
    EXPECT_EQ(types.findRow("car", true), types.index(2, 0));
    EXPECT_FALSE(types.findRow("Car", true).isValid());
    EXPECT_EQ(types.findRow("Car", false), types.index(2, 0));
    EXPECT_EQ(types.findRow("cell phone", true), types.index(12, 0));
    EXPECT_FALSE(types.findRow("unicorn", false).isValid());
    EXPECT_EQ(watch.complaints(), 0);
}

TEST(DorskTypeModel, DisplayNamesAreTranslated)
{
    // Declared before the model so that it outlives it.
    views_test::GermanCatalogue german;
    ASSERT_TRUE(german.loaded());
    DorskTypeModel types(nullptr);
    EXPECT_EQ(types.data(types.index(12, 0), Qt::DisplayRole).toString(), "Mobiltelefon");
    EXPECT_EQ(types.data(types.index(12, 0), Qt::ToolTipRole).toString(), "cell phone");
    // A lookup by name follows the language: "Mensch" now finds row 0 and the English "Person"
    // finds nothing. The key "person" works in either language, so it is the form that survives a
    // language change.
    EXPECT_EQ(types.findRow("Mensch", false), types.index(0, 0));
    EXPECT_FALSE(types.findRow("Person", false).isValid());
    EXPECT_EQ(types.findRow("person", true), types.index(0, 0));
}

}  // namespace dorsk_type_model_test
