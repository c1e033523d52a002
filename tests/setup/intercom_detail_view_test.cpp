// The intercom detail view of the devices page over the real intercom list and station model: its form's
// contract, what a notification shows (and that showing is no edit), what the operator's typing reports,
// the verdict colours, the read-only pages, and unlinking a station's camera in the table.
#include "client/setup/devices/setup_devices_intercoms_detail_view.h"
#include "client/views/devices/device_choices.h"
#include "tests/setup/devices_tabs_fakes.h"

#include "common/model/devices/device_settings_list.h"
#include "ui_setup_devices_intercoms_detail_view.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace devices_tabs_test;

// Checks the detail view as a live widget: a test fills the record list, calls notifyViews() and
// reads back the view's getters and the child widgets found by object name. The view is registered
// with the list for the whole test and must be switched to shown to take in a record. Edits run
// the other way, from key presses or table changes to a callback that stores the edited flag. An
// empty vector therefore means a silent fill, and a true in it a reported edit.
class IntercomDetailView : public widgets_test::WithApp, public ::testing::Test {
protected:
    IntercomDetailView() : records(true, false), cameras(true, true)
    {
        // The order matters to the tests: GE300 at index 0 is what shows without a record, and one
        // step down from GE800 reaches Zenitel.
        for (const char* type : {"GE300", "GE800", "Zenitel"}) {
            view.addDeviceType(type);
        }
        // The flag is read inside the callback, so a stored true shows that it was set before the
        // report went out.
        view.setEditCallback([this] { edits.push_back(view.isUserEdited()); });
        view.setShown(true);
        records.addView(&view);
    }
    // Runs before the members are destroyed, so the list and the view are both still alive when
    // they are parted.
    ~IntercomDetailView() override { records.removeView(&view); }

    // findChild() looks through all descendants and gives null when no child has both this name
    // and this class.
    template <typename T>
    T* child(const char* name) const
    {
        return view.findChild<T*>(QString::fromLatin1(name));
    }
    // Makes the record current but tells no view, so a test can change it further before its own
    // notifyViews() shows it.
    IntercomSettings* addRecord(const std::string& type = "GE800")
    {
        IntercomSettings* record = makeIntercom("7", "Door", "10.0.0.7", type);
        record->adminPassword = "s3cret";
        record->port = 17600;
        record->blockNumber = "0A";
        auto* station = new IntercomStation();
        station->callNumber = "101";
        station->name = "Hall";
        record->addStation(station);
        records.items->Add(record);
        records.current = record;
        return record;
    }

    TSetupDevicesIntercomsDetailView_ view;
    IntercomSettingsList records;
    vms_common::kova_core_client::TDeviceSettingsList cameras;
    std::vector<bool> edits;
};

TEST_F(IntercomDetailView, TheFormHoldsTheNamedFieldsTabsAndStationTable)
{
    EXPECT_EQ(view.windowTitle(), "SetupDevicesIntercomsDetailView_");
    auto* tabs = child<QTabWidget>("intercomsTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabText(1), "Stations");
    struct Label {
        const char* name;
        const char* text;
    };
    for (const Label& label :
         {Label{"laName", "Name"}, Label{"laType", "Type"}, Label{"laAddress", "Address"}, Label{"laPort", "ICX port"},
          Label{"laPassword", "ICX password"}, Label{"laBlockNumber", "Block number"},
          Label{"laAddressIsUnique", "Address is empty, not valid or not unique"},
          Label{"laExplain", "Double click the camera cell to start editing."}}) {
        ASSERT_NE(child<QLabel>(label.name), nullptr) << label.name;
        EXPECT_EQ(child<QLabel>(label.name)->text(), label.text);
    }
    for (const char* name : {"edAddress", "edPort", "edPassword", "edBlockNumber"}) {
        EXPECT_EQ(child<QLineEdit>(name)->minimumSize(), QSize(250, 25)) << name;
        EXPECT_EQ(child<QLineEdit>(name)->maximumSize(), QSize(250, 25)) << name;
    }
    // The lookups by QLineEdit above would also pass with plain fields; the cast checks that these
    // two are of the subclass.
    EXPECT_NE(qobject_cast<QCustomLineEdit*>(child<QLineEdit>("edPort")), nullptr);
    EXPECT_NE(qobject_cast<QCustomLineEdit*>(child<QLineEdit>("edBlockNumber")), nullptr);
    EXPECT_EQ(child<QLineEdit>("edPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>("search")->placeholderText(), "Search...");
    EXPECT_TRUE(child<QLineEdit>("search")->isClearButtonEnabled());
    auto* table = child<QTableView>("tableView");
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_TRUE(table->alternatingRowColors());
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    EXPECT_FALSE(table->verticalHeader()->highlightSections());
    EXPECT_EQ(table->horizontalHeader()->defaultSectionSize(), 250);
    EXPECT_EQ(table->columnWidth(2), 300);
    EXPECT_EQ(table->model()->columnCount(), 4);
    // Column 2 holds the camera, the cell the hint label speaks of, and is edited through this
    // delegate in place of Qt's default one.
    EXPECT_NE(dynamic_cast<DeviceComboBoxDelegate*>(table->itemDelegateForColumn(2)), nullptr);
    EXPECT_EQ(child<QComboBox>("cbDeviceType")->count(), 3);
}

TEST_F(IntercomDetailView, ANotificationShowsTheCurrentRecordWithItsStationsAndIsNoEdit)
{
    addRecord();
    // Starts out edited, so the false below shows that the notification clears the flag, and the
    // empty vector that it does so without a report.
    view.setUserEdited(true);
    records.notifyViews(kDeviceViewsCurrentChanged);
    EXPECT_EQ(view.name(), "Door");
    EXPECT_EQ(view.deviceType(), "GE800");
    EXPECT_EQ(view.address(), "10.0.0.7");
    EXPECT_EQ(view.port(), "17600");
    EXPECT_EQ(view.password(), "s3cret");
    EXPECT_EQ(view.blockNumber(), "0A");
    EXPECT_FALSE(view.isUserEdited());
    EXPECT_TRUE(edits.empty());
    EXPECT_TRUE(view.isEnabled());
    const auto stations = view.stations();
    ASSERT_EQ(stations.size(), 1u);
    EXPECT_EQ(stations[0]->callNumber, "101");
    EXPECT_EQ(child<QTableView>("tableView")->model()->rowCount(), 1);

    // Without a current record: the first type, empty fields, disabled; the stations stay.
    records.current = nullptr;
    // Raised by hand, so that the hidden label below shows that the notification took the warning
    // away.
    view.setAddressWarningVisible(true);
    records.notifyViews(kDeviceViewsCurrentChanged);
    EXPECT_EQ(view.deviceType(), "GE300");
    EXPECT_EQ(view.name(), "");
    EXPECT_EQ(view.port(), "");
    EXPECT_TRUE(child<QLabel>("laAddressIsUnique")->isHidden());
    EXPECT_FALSE(view.isEnabled());
    EXPECT_EQ(view.stations().size(), 1u);
}

TEST_F(IntercomDetailView, ATypeThatIsNoItemReadsBackEmptyAndAHiddenViewShowsNothing)
{
    // Differs from the item GE800 only in case. The type then reads back empty and does not fall
    // back to the first item, as it does when there is no current record.
    addRecord("ge800");
    records.notifyViews(kDeviceViewsCurrentChanged);
    EXPECT_EQ(view.deviceType(), "") << "the type is matched with its case";

    // The view stays registered with the list; with shown switched off it must keep the old name,
    // Door, although the record now says Gate.
    view.setShown(false);
    records.current->deviceName = "Gate";
    records.notifyViews(kDeviceViewsCurrentChanged);
    EXPECT_EQ(view.name(), "Door");
}

TEST_F(IntercomDetailView, TheOperatorsTypingAndTypeChoiceAreReportedAsEdits)
{
    addRecord();
    records.notifyViews(kDeviceViewsCurrentChanged);
    // One key in each of the five fields and one step in the type box make the six reports
    // expected below. The digit lands at the end, so 17600 becomes 176009: the view passes on a
    // port above 65535 and leaves the verdict to others.
    for (const char* name : {"edName", "edAddress", "edPort", "edPassword", "edBlockNumber"}) {
        QTest::keyClick(child<QLineEdit>(name), Qt::Key_9);
    }
    QTest::keyClick(child<QComboBox>("cbDeviceType"), Qt::Key_Down);
    EXPECT_EQ(edits, std::vector<bool>(6, true));
    EXPECT_EQ(view.port(), "176009");
    EXPECT_EQ(view.deviceType(), "Zenitel");
}

TEST_F(IntercomDetailView, TheVerdictsPaintThePortAndBlockNumber)
{
    // The caller passes the verdict and the view paints it. Opposite verdicts are given to the two
    // fields to show that each colour follows its own.
    view.setPortValid(false);
    view.setBlockNumberValid(true);
    EXPECT_EQ(child<QLineEdit>("edPort")->styleSheet(), "color: #ff0000");
    EXPECT_EQ(child<QLineEdit>("edBlockNumber")->styleSheet(), "color: #ffffff");
    view.setPortValid(true);
    EXPECT_EQ(child<QLineEdit>("edPort")->styleSheet(), "color: #ffffff");
}

TEST_F(IntercomDetailView, ReadOnlyEnablingShowsThePagesGreyedOut)
{
    auto* tabs = child<QTabWidget>("intercomsTabs");
    view.setReadOnly(true);
    // The view as a whole is enabled while both pages are not: in Qt a child that was disabled
    // explicitly stays so when its parent is enabled.
    view.setViewEnabled(true);
    EXPECT_TRUE(view.isEnabled());
    EXPECT_FALSE(tabs->widget(0)->isEnabled());
    EXPECT_FALSE(tabs->widget(1)->isEnabled());
    view.setReadOnly(false);
    view.setViewEnabled(true);
    EXPECT_TRUE(tabs->widget(0)->isEnabled());
    view.setViewEnabled(false);
    EXPECT_FALSE(view.isEnabled());
    // A widget inside a disabled parent reports itself disabled as well, so the page needs no call
    // of its own for this to hold.
    EXPECT_FALSE(tabs->widget(1)->isEnabled());
}

TEST_F(IntercomDetailView, ChoosingNoCameraUnlinksTheStationAndReportsAnEdit)
{
    auto* camera = camera_setup_test::makeCamera(5, "Yard", "10.0.1.5");
    const std::string uid = camera->CameraUid->getText();
    cameras.add(camera);
    DeviceChoices choices;
    choices.assign(&cameras);
    // The station stores the camera's uid, ids and address but not its name; the choices are what
    // let the cell show Yard.
    view.setDeviceChoices(choices);
    IntercomSettings* record = addRecord();
    IntercomStation* station = record->stationAt(0);
    station->cameraUid = uid;
    station->cameraDeviceId = 5;
    station->cameraServerId = 42;
    station->cameraAddress = "10.0.1.5";
    records.notifyViews(kDeviceViewsCurrentChanged);
    QAbstractItemModel* table = child<QTableView>("tableView")->model();
    const QModelIndex cell = table->index(0, 2);
    EXPECT_EQ(table->data(cell).toString(), "Yard");
    EXPECT_FALSE(table->data(cell, Qt::ToolTipRole).toString().isEmpty());

    // "-" carries an empty uid.
    ASSERT_TRUE(table->setData(cell, QString()));
    EXPECT_EQ(table->data(cell).toString(), "");
    EXPECT_TRUE(table->data(cell, Qt::ToolTipRole).toString().isEmpty());
    const auto stations = view.stations();
    ASSERT_EQ(stations.size(), 1u);
    // All four link fields must be cleared together: a device id 5 or server id 42 left behind
    // would still point to the old camera.
    EXPECT_EQ(stations[0]->cameraUid, "");
    EXPECT_EQ(stations[0]->cameraDeviceId, 0);
    EXPECT_EQ(stations[0]->cameraServerId, 0u);
    EXPECT_EQ(stations[0]->cameraAddress, "");
    // One change in the table gives one report, and showing the record before it gave none.
    EXPECT_EQ(edits, (std::vector<bool>{true}));
    EXPECT_EQ(record->stationAt(0)->cameraDeviceId, 5) << "the record itself is never changed";
}

TEST_F(IntercomDetailView, TheStationSearchFiltersTheTable)
{
    IntercomSettings* record = addRecord();
    auto* other = new IntercomStation();
    other->callNumber = "202";
    other->name = "Garage";
    record->addStation(other);
    records.notifyViews(kDeviceViewsCurrentChanged);
    // Typed in capitals against the name Garage, so the match must ignore case; Hall with number
    // 101 does not contain it and drops out.
    QTest::keyClicks(child<QLineEdit>("search"), "GAR");
    EXPECT_EQ(child<QTableView>("tableView")->model()->rowCount(), 1);
    EXPECT_EQ(view.stations().size(), 2u) << "the search hides rows, the stations stay";
}

}  // namespace
