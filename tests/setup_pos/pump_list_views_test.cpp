// The pump list and the linked-dome list of the pump dialog: what they offer and enable for a model, that a
// refresh never reports a row change while a click does, and the devices left to link.
#include "client/setup/pos/pump_list_views.h"

#include "client/setup/pos/pump_models.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "tests/setup_pos/pos_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads the numbers stored in the entries, not their texts, so the checks do not depend on how an
// entry is worded.
std::vector<int> comboNumbers(const QComboBox* combo)
{
    std::vector<int> numbers;
    for (int i = 0; i < combo->count(); ++i) {
        numbers.push_back(combo->itemData(i, Qt::UserRole).toInt());
    }
    return numbers;
}

// nextId() is asked again for each pump, after the one before has been added, so the ids stay
// distinct.
PumpsModel pumpsNumbered(const std::vector<int>& numbers)
{
    PumpsModel model;
    for (int n : numbers) {
        model.pumps.push_back({model.nextId(), n, {}});
    }
    return model;
}

// Both ends are included: range(3, 64, {5}) gives 3, 4, 6 and so on up to 64.
std::vector<int> range(int from, int to, std::vector<int> skip = {})
{
    std::vector<int> out;
    for (int n = from; n <= to; ++n) {
        if (std::find(skip.begin(), skip.end(), n) == skip.end()) {
            out.push_back(n);
        }
    }
    return out;
}

// The pump numbers in the model and what the view must make of them: the numbers offered, the
// state of both buttons and the number chosen for the next pump.
struct PumpListCase {
    const char* name;
    std::vector<int> numbers;
    std::vector<int> offered;
    bool addEnabled;
    bool deleteEnabled;
    int selectedNumber;
};

void PrintTo(const PumpListCase& c, std::ostream* out)
{
    *out << c.name;
}

// The application is fetched in SetUp() because Qt needs it before the test body creates its view.
class PumpViews : public ::testing::TestWithParam<PumpListCase> {
protected:
    void SetUp() override { widgets_test::app(); }
};

TEST_P(PumpViews, OffersTheFreeNumbersAndEnablesTheButtons)
{
    const PumpListCase& c = GetParam();
    PumpListView view;
    PumpsModel model = pumpsNumbered(c.numbers);
    view.update(&model);
    auto* list = view.findChild<QListWidget*>("lwPumpList");
    auto* combo = view.findChild<QComboBox*>("cbPump");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(list->count(), static_cast<int>(c.numbers.size()));
    // The model has no selection, so no row may become current just because the list was filled.
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_EQ(comboNumbers(combo), c.offered);
    EXPECT_EQ(view.findChild<QPushButton*>("btAddPump")->isEnabled(), c.addEnabled);
    EXPECT_EQ(view.findChild<QPushButton*>("btDeletePump")->isEnabled(), c.deleteEnabled);
    EXPECT_EQ(view.getSelectedPumpNumber(), c.selectedNumber);
}

// Numbers run from 1 to 64. With 1, 2 and 5 taken the offer starts at 3 and skips 5. With all 64
// taken it is empty, the chosen number reads 0 and adding is disabled, while deleting is still
// possible.
INSTANTIATE_TEST_SUITE_P(Cases, PumpViews,
                         ::testing::Values(PumpListCase{"none", {}, range(1, 64), true, false, 1},
                                           PumpListCase{"1_2_5", {1, 2, 5}, range(3, 64, {5}), true, true, 3},
                                           PumpListCase{"all_64", range(1, 64), {}, false, true, 0}));

TEST(PumpViewsList, RowsShowTheNumberAndHoldTheIdAndOnlyAClickReportsARowChange)
{
    widgets_test::app();
    PumpListView view;
    view.resize(300, 640);
    std::vector<int> rows;
    view.onCurrentRowChanged = [&](int row) { rows.push_back(row); };
    PumpsModel model = pumpsNumbered({7, 3, 12});
    // Id 40 differs from the row, 1, and from the pump number, 3, so the check on the item's data
    // can only pass if the id is stored there.
    model.pumps[1].id = 40;
    model.selected = 1;
    view.update(&model);
    auto* list = view.findChild<QListWidget*>("lwPumpList");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Pump 7");
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toInt(), 40);
    EXPECT_EQ(list->currentRow(), 1);
    // update() has just made row 1 current without a report. A report here would look like a
    // choice by the user.
    EXPECT_TRUE(rows.empty());

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The click needs the item's real position, which is why the view was sized, shown and waited
    // for.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    EXPECT_EQ(rows, (std::vector<int>{2}));
}

TEST(PumpViewsList, ButtonsReachTheirCallbacksAndAnEmptyCallbackIsNotCalled)
{
    widgets_test::app();
    PumpListView view;
    PumpsModel model = pumpsNumbered({1});
    view.update(&model);
    auto* add = view.findChild<QPushButton*>("btAddPump");
    auto* remove = view.findChild<QPushButton*>("btDeletePump");
    // No callback is set yet. Calling an empty std::function throws, so these two clicks prove
    // that the view checks first.
    add->click();
    remove->click();
    int adds = 0;
    int deletes = 0;
    view.onAddPump = [&] { ++adds; };
    view.onDeletePump = [&] { ++deletes; };
    add->click();
    remove->click();
    // The second click makes the two counts differ, so callbacks wired to the wrong button would
    // fail the test.
    remove->click();
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(deletes, 2);
}

// Three cameras on two servers, offered for linking. The view is told of no server, so its offer
// has to span both.
class PumpDeviceViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        devices.add(vexor::test::posCamera(1, 10, "Einfahrt Süd"));
        devices.add(vexor::test::posCamera(2, 11, "Pump row"));
        devices.add(vexor::test::posCamera(1, 12, "Shop"));
        view.setDeviceSettingsList(&devices);
    }

    // The names differ from the cameras' own, so a test can tell whether a row shows the link's
    // stored name or the name from the device list.
    PumpDevicesModel linked(const std::vector<int>& ids)
    {
        PumpDevicesModel model;
        for (int id : ids) {
            PumpDeviceModel d;
            d.deviceId = id;
            d.deviceName = "linked " + std::to_string(id);
            model.devices.push_back(d);
        }
        return model;
    }

    QComboBox* combo() { return view.findChild<QComboBox*>("cbDeviceNames"); }
    QPushButton* add() { return view.findChild<QPushButton*>("btAddDevice"); }
    QPushButton* remove() { return view.findChild<QPushButton*>("btDeleteDevice"); }
    QListWidget* list() { return view.findChild<QListWidget*>("lwPumpDeviceList"); }

    // Comes before view because members are initialised in order and Qt needs the application
    // before the first widget.
    QApplication& application = widgets_test::app();
    vms_common::kova_core_client::TDeviceSettingsList devices{true, true};
    PumpDeviceListView view;
};

TEST_F(PumpDeviceViews, OffersTheDevicesNotYetLinkedOfEveryServer)
{
    // Before the first update() nothing can be added, even though the device list is already set.
    EXPECT_FALSE(add()->isEnabled());
    EXPECT_FALSE(combo()->isEnabled());
    PumpDevicesModel model = linked({11});
    model.selected = 0;
    view.update(&model);
    // Device 11 is linked and drops out; 10 and 12 stay in the order of the device list, and the
    // first becomes the chosen one.
    EXPECT_EQ(comboNumbers(combo()), (std::vector<int>{10, 12}));
    EXPECT_EQ(combo()->itemText(0), QString::fromUtf8("Einfahrt Süd"));
    EXPECT_EQ(view.getSelectedDeviceId(), 10);
    EXPECT_TRUE(add()->isEnabled());
    EXPECT_TRUE(remove()->isEnabled());
    ASSERT_EQ(list()->count(), 1);
    EXPECT_EQ(list()->item(0)->text(), "linked 11");
    EXPECT_EQ(list()->item(0)->data(Qt::UserRole).toInt(), 11);
    EXPECT_EQ(list()->currentRow(), 0);
}

// With all three linked the offer is empty and the chosen id reads 0, so adding is disabled.
// Deleting stays enabled although no row is selected.
TEST_F(PumpDeviceViews, WhenEveryDeviceIsLinkedNothingCanBeAdded)
{
    PumpDevicesModel model = linked({10, 11, 12});
    view.update(&model);
    EXPECT_EQ(combo()->count(), 0);
    EXPECT_FALSE(combo()->isEnabled());
    EXPECT_FALSE(add()->isEnabled());
    EXPECT_EQ(view.getSelectedDeviceId(), 0);
    EXPECT_TRUE(remove()->isEnabled());
}

TEST_F(PumpDeviceViews, ClearKeepsTheOfferButDisablesAddingUntilTheNextRefresh)
{
    std::vector<int> rows;
    view.onCurrentRowChanged = [&](int row) { rows.push_back(row); };
    PumpDevicesModel model = linked({10});
    model.selected = 0;
    view.update(&model);
    // Row 0 was current, so emptying the list changes the current row; rows stays empty because
    // clear() may not report that.
    view.clear();
    EXPECT_EQ(list()->count(), 0);
    // Devices 11 and 12 are still offered, so it is the button alone that blocks adding.
    EXPECT_EQ(combo()->count(), 2);
    EXPECT_FALSE(add()->isEnabled());
    EXPECT_FALSE(remove()->isEnabled());
    EXPECT_TRUE(rows.empty());
    view.update(&model);
    EXPECT_TRUE(add()->isEnabled());
}

// The rows come from the model and not from the device list, so link 10 is still listed while
// nothing can be offered.
TEST_F(PumpDeviceViews, WithoutADeviceListNothingIsOfferedAndOtherModelsAreIgnored)
{
    view.setDeviceSettingsList(nullptr);
    PumpDevicesModel model = linked({10});
    view.update(&model);
    EXPECT_EQ(combo()->count(), 0);
    EXPECT_FALSE(add()->isEnabled());
    PumpsModel other = pumpsNumbered({1});
    view.update(&other);
    EXPECT_EQ(list()->count(), 1);
}

}  // namespace
