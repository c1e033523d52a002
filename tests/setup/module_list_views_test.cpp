// The intercom and I/O module lists of the devices page over the real settings lists: the rows they make
// (hidden records left out, in list order), which row the current record selects, what a notification
// that only moves the current record keeps, and when the controller hears of a pick.
#include "client/setup/devices/setup_device_list_rows.h"
#include "client/setup/devices/setup_devices_module_list_views.h"
#include "tests/setup/devices_tabs_fakes.h"

#include "client/views/setup/setup_record_models.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace devices_tabs_test;

struct IntercomTraits {
    using View = TSetupDevicesIntercomsListView_;
    using List = IntercomSettingsList;
    using Row = SetupIntercomDevicesListItem;
    static IntercomSettings* make(int id, const std::string& name, const std::string& address)
    {
        return makeIntercom(std::to_string(id), name, address, "GE800");
    }
    static constexpr const char* kType = "GE800";
};

struct ModuleTraits {
    using View = TSetupDevicesIODevicesListView_;
    using List = AdamIOSettingsList;
    using Row = SetupIODevicesListItem;
    static AdamIOSettings* make(int id, const std::string& name, const std::string& address)
    {
        return makeModule(id, name, address, "6060");
    }
    static constexpr const char* kType = "6060";
};

template <typename Traits>
class ModuleListView : public widgets_test::WithApp, public ::testing::Test {
protected:
    ModuleListView() : records(true, false)
    {
        view.setSelectionCallback([this] { picks.push_back(view.currentRow()); });
        view.setShown(true);
        records.addView(&view);
    }
    ~ModuleListView() override { records.removeView(&view); }

    auto* add(int id, const std::string& name, const std::string& address)
    {
        auto* record = Traits::make(id, name, address);
        records.items->Add(record);
        return record;
    }
    typename Traits::Row* row(int index) const
    {
        return dynamic_cast<typename Traits::Row*>(list()->itemWidgetAt(index));
    }
    QCustomListWidget* list() const { return view.template findChild<QCustomListWidget*>("listWidget"); }
    std::string info(int index) const
    {
        return row(index)->template findChild<QLabel*>("laInfo")->text().toStdString();
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < list()->count(); ++i) {
            names.push_back(row(i)->getTitle());
        }
        return names;
    }

    typename Traits::View view;
    typename Traits::List records;
    std::vector<int> picks;
};

using ModuleListKinds = ::testing::Types<IntercomTraits, ModuleTraits>;
TYPED_TEST_SUITE(ModuleListView, ModuleListKinds);

TYPED_TEST(ModuleListView, ShowsTheRecordsTheSearchLeavesInListOrderAndSelectsTheCurrentWithoutAPick)
{
    this->add(4, "Gate", "10.0.0.4");
    auto* hidden = this->add(5, "Hall", "10.0.0.5");
    auto* yard = this->add(6, "Yard", "10.0.0.6");
    hidden->hidden = true;
    this->records.current = yard;
    this->records.notifyViews(kDeviceViewsListChanged);
    EXPECT_EQ(this->titles(), (std::vector<std::string>{"Gate", "Yard"}));
    EXPECT_EQ(this->info(1), std::string("10.0.0.6 - ") + TypeParam::kType);
    EXPECT_EQ(this->row(1)->id, 6);
    // A screen reader reads each row's name and address as the row paints them.
    EXPECT_EQ(this->list()->item(1)->data(Qt::AccessibleTextRole).toString().toStdString(), "Yard");
    EXPECT_EQ(this->list()->item(1)->data(Qt::AccessibleDescriptionRole).toString().toStdString(),
              std::string("10.0.0.6 - ") + TypeParam::kType);
    EXPECT_EQ(this->view.currentRow(), 1);
    EXPECT_TRUE(this->picks.empty()) << "a rebuild is no pick of the operator";

    // A hidden current record selects no row.
    this->records.current = hidden;
    this->records.notifyViews(kDeviceViewsListChanged);
    EXPECT_EQ(this->view.currentRow(), -1);
}

TYPED_TEST(ModuleListView, OnlyTheCurrentRecordChangedMovesTheSelectionAndKeepsTheRows)
{
    auto* gate = this->add(4, "Gate", "10.0.0.4");
    this->add(6, "Yard", "10.0.0.6");
    this->records.notifyViews(kDeviceViewsListChanged);
    const auto* firstRow = this->row(0);
    gate->hidden = true;  // not seen by a notification of the current record only
    this->records.current = (*this->records.items)[1];
    this->records.notifyViews(kDeviceViewsCurrentChanged);
    EXPECT_EQ(this->row(0), firstRow);
    EXPECT_EQ(this->titles(), (std::vector<std::string>{"Gate", "Yard"}));
    EXPECT_EQ(this->view.currentRow(), 1);
    EXPECT_TRUE(this->picks.empty());
}

TYPED_TEST(ModuleListView, TheSameIdAndNameSelectTheFirstOfThemAndAnOperatorsPickIsReported)
{
    this->add(7, "Door", "10.0.0.7");
    auto* twin = this->add(7, "Door", "10.0.0.8");
    this->add(7, "Doors", "10.0.0.9");
    this->records.current = twin;
    this->records.notifyViews(kDeviceViewsListChanged);
    EXPECT_EQ(this->view.currentRow(), 0);
    EXPECT_EQ(this->view.findItem(twin), this->row(0));

    this->list()->setCurrentRow(2);
    EXPECT_EQ(this->picks, (std::vector<int>{2}));
}

TYPED_TEST(ModuleListView, AHiddenViewAndAnotherModelAreIgnored)
{
    this->add(4, "Gate", "10.0.0.4");
    this->view.setShown(false);
    this->records.notifyViews(kDeviceViewsListChanged);
    EXPECT_EQ(this->list()->count(), 0);
    this->view.setShown(true);
    SetupDevicesModel other;
    this->view.update(&other, kDeviceViewsListChanged);
    this->view.update(&this->records);
    EXPECT_EQ(this->list()->count(), 0) << "the whole-model notification does nothing";
    this->records.notifyViews(kDeviceViewsListChanged);
    EXPECT_EQ(this->list()->count(), 1);
}

TEST(IntercomListView, AnIdThatIsNoNumberIsRowIdZeroAndStillFound)
{
    widgets_test::app();
    TSetupDevicesIntercomsListView_ view;
    IntercomSettingsList records(true, false);
    auto* odd = makeIntercom("x1", "Lobby", "10.0.0.1");
    records.items->Add(makeIntercom("0", "Gate", "10.0.0.2"));
    records.items->Add(odd);
    records.current = odd;
    view.setShown(true);
    view.update(&records, kDeviceViewsListChanged);
    EXPECT_EQ(view.objectName(), "SetupDevicesIntercomsListView_");
    EXPECT_EQ(view.currentRow(), 1);
    ASSERT_NE(view.findItem(odd), nullptr);
    EXPECT_EQ(view.findItem(odd)->id, 0);
}

}  // namespace
