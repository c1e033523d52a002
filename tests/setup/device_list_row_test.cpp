// The discovery table's row built from a discovered device: the six texts, the check box, the kind kept
// as a number, and a row that outlives the description it was made from.
#include "client/setup/devices/device_list_row.h"

#include "common/model/discovery/device_description.h"
#include "tests/widgets/widgets_test_support.h"

#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vms_common::kova_core::TDeviceDescription;

TEST(DeviceListRow, CopiesTheSixTextsWithTheMacInColonsAndUpperCase)
{
    widgets_test::app();
    // Held by pointer so that the test can end the description's life between building the row and
    // reading it.
    auto device = std::make_unique<TDeviceDescription>("", "10.0.0.5");
    device->kind = TDeviceDescription::kindCamera;
    // Dashes and lower case on purpose: the row must turn 00-1a-2b-3c-4d-5e into
    // 00:1A:2B:3C:4D:5E.
    device->setMacAddress("00-1a-2b-3c-4d-5e");
    device->setType("Axis");
    device->driver = "P1365";
    device->setDeviceBrand("AxisDriver");
    DeviceListRow row = DeviceListRow::fromDescription(*device);
    // The description may go with the next discovery reply; the row keeps its own copies.
    device.reset();

    QTableWidget table(1, DeviceListRow::kColumns);
    for (int column = 0; column < DeviceListRow::kColumns; ++column) {
        // take gives up the item and setItem makes the table its owner, so each item still has
        // exactly one owner.
        table.setItem(0, column, row.take(column));
    }
    // A column already taken answers null, which keeps an item from being handed to two owners.
    EXPECT_EQ(row.take(0), nullptr);
    const char* texts[] = {"10.0.0.5", "00:1A:2B:3C:4D:5E", "camera", "Axis", "P1365", "AxisDriver"};
    for (int column = 0; column < DeviceListRow::kColumns; ++column) {
        EXPECT_EQ(table.item(0, column)->text(), texts[column]) << column;
    }
    EXPECT_EQ(table.item(0, 0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(table.item(0, 0)->flags() & Qt::ItemIsUserCheckable);
    // The number travels with the check box item, so code that holds just the table can read the
    // kind without parsing "camera".
    EXPECT_EQ(table.item(0, 0)->data(Qt::UserRole).toInt(), TDeviceDescription::kindCamera);
    EXPECT_EQ(row.kind, TDeviceDescription::kindCamera);
}

TEST(DeviceListRow, NamesEveryKind)
{
    widgets_test::app();
    struct Case {
        int32_t kind;
        const char* text;
    };
    // 0 and 9 lie on either side of the named kinds 1 to 4, and both fall back to "unknown".
    for (const Case& c : {Case{1, "camera"}, Case{2, "Intercom server"}, Case{3, "I/O Device"}, Case{4, "Decoder"},
                          Case{0, "unknown"}, Case{9, "unknown"}}) {
        EXPECT_EQ(DeviceListRow::kindText(c.kind), c.text) << c.kind;
    }
    // The length is not checked and mixed separators are accepted: three groups are converted like
    // six.
    EXPECT_EQ(DeviceListRow::macText("aa-bb:cc"), "AA:BB:CC");
    EXPECT_EQ(DeviceListRow::macText(""), "");
}

TEST(DeviceListRow, ItemsNotTakenGoWithTheRow)
{
    widgets_test::app();
    TDeviceDescription device("", "10.0.0.6");
    {
        DeviceListRow row = DeviceListRow::fromDescription(device);
        // The taken item outlives its place in the row and is freed by this pointer, the other
        // five by the row at the end of the block.
        std::unique_ptr<QTableWidgetItem> kept(row.take(1));
        EXPECT_EQ(row.item(1), nullptr);
        EXPECT_NE(row.item(2), nullptr);
        // Columns run from 0 to 5, so 6 is the first index past the end; it and -1 give null.
        EXPECT_EQ(row.take(6), nullptr);
        EXPECT_EQ(row.take(-1), nullptr);
    }
}

}  // namespace
