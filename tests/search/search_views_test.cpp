// The search forms offscreen, in a time zone with daylight saving (Europe/Amsterdam, whose autumn hour occurs
// twice): the range rules of the date-time fields, the device and location choices, the host form's
// running state, result count and export, and every form's object names, texts, limits and tab order.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest/QTest>

#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "client/search/search_events_tab.h"
#include "client/search/search_form.h"
#include "client/search/search_intercom_tab.h"
#include "client/search/search_plavik_tab.h"
#include "client/search/search_pos_tab.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/model/server/kova_settings.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/common/test_support.h"
#include "tests/search/search_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_search_events_form.h"
#include "ui_search_form.h"
#include "ui_search_intercom_form.h"
#include "ui_search_plavik_form.h"
#include "ui_search_pos_form.h"

namespace {

using namespace search_test;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

// The tests read the fields in one locale's patterns.
struct ViewsLocale {
    // QLocale::setDefault only reaches QLocale objects made afterwards, so it has to run before a
    // form is built. As a fixture member it runs before the test body creates its tabs.
    ViewsLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // The default goes back to the system locale, not to whatever was set before. This also undoes
    // the US and German defaults that the display format test sets in between.
    ~ViewsLocale() { QLocale::setDefault(QLocale::system()); }
};

// Members are set up in declaration order and destroyed in reverse, and a test's own locals go
// before both. Forms are therefore created and torn down while the zone and the locale still hold.
// Keep new members that build widgets below these two.
class SearchViews : public ::testing::Test, public widgets_test::WithApp {
protected:
    // Qt::LocalTime values convert by this zone, so the expected times in May are two hours ahead
    // of UTC and the clock changes fall on 31 March and 27 October 2024.
    widgets_test::ScopedTimeZone zone{"Europe/Amsterdam"};
    ViewsLocale locale;
};

// ---- date-time fields

TEST_F(SearchViews, DisplayFormatIsTheLocalesShortDateAndLongTimeWithMilliseconds)
{
    // The function is called again after each change of the default, so a pattern cached from the
    // first call would fail at the second locale. The three patterns differ in day and month
    // order, in year digits and in the 12-hour marker.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(localeDateTimeMsFormat(), QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(localeDateTimeMsFormat(), QStringLiteral("M/d/yy h:mm:ss.zzz AP"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(localeDateTimeMsFormat(), QStringLiteral("dd.MM.yy HH:mm:ss.zzz"));
    // The default must leave German before the tab is built, since the field is expected to show
    // the British pattern.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    CtrlSearchEvents tab;
    EXPECT_EQ(tab.form()->widgets()->dtStartDateTime->displayFormat(), QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz"));
}

TEST_F(SearchViews, RangeStaysValidWhateverFieldIsChanged)
{
    // A case sets a full range, changes one field and names both fields afterwards, so a rule that
    // moves the wrong field fails as well as one that moves none.
    struct Case {
        const char* what;
        bool changeStart;  // else the end field changes
        QDateTime start;
        QDateTime end;
        QDateTime changed;
        QDateTime startAfter;
        QDateTime endAfter;
    };
    // The year is fixed at 2024 so that the October and March cases meet the days on which
    // Amsterdam changes its clocks.
    const auto at = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::LocalTime);
    };
    const std::vector<Case> cases = {
        {"start after the end moves the end", true, at(5, 1, 9, 0), at(5, 1, 10, 0), at(5, 1, 11, 0), at(5, 1, 11, 0),
         at(5, 1, 11, 0)},
        {"end before the start moves the start", false, at(5, 1, 9, 0), at(5, 1, 10, 0), at(5, 1, 8, 0), at(5, 1, 8, 0),
         at(5, 1, 8, 0)},
        {"a start inside the range stays", true, at(5, 1, 9, 0), at(5, 1, 10, 0), at(5, 1, 9, 30), at(5, 1, 9, 30),
         at(5, 1, 10, 0)},
        // 02:15 and 02:45 on 27 October occur twice; both read as the later (standard time) occurrence, so the
        // start at 02:45 lies after an end at 02:15 and the end follows it.
        {"in the repeated autumn hour", true, at(10, 27, 1, 0), at(10, 27, 2, 15), at(10, 27, 2, 45), at(10, 27, 2, 45),
         at(10, 27, 2, 45)},
        {"across the autumn change", false, at(10, 27, 1, 30), at(10, 27, 4, 0), at(10, 27, 2, 30), at(10, 27, 1, 30),
         at(10, 27, 2, 30)},
        {"across the spring change", true, at(3, 31, 1, 0), at(3, 31, 4, 0), at(3, 31, 3, 30), at(3, 31, 3, 30),
         at(3, 31, 4, 0)},
    };
    // A new tab for each case keeps the range moved by one case from becoming the starting point
    // of the next.
    for (const Case& c : cases) {
        CtrlSearchEvents tab;
        QDateTimeEdit* start = tab.form()->widgets()->dtStartDateTime;
        QDateTimeEdit* end = tab.form()->widgets()->dtEndDateTime;
        // The range goes in as UTC through the same conversion that the tab's readings are checked
        // with. Only the setDateTime that follows is the change under test.
        tab.form()->setDateTimeRange(KovaSearchBasicView::fieldToUtc(c.start), KovaSearchBasicView::fieldToUtc(c.end));
        (c.changeStart ? start : end)->setDateTime(c.changed);
        // The ISO text of a local time carries no offset, so this compares what the field shows on
        // the clock. In the repeated hour two different instants read the same here; the check on
        // the tab's UTC values below covers their order.
        EXPECT_EQ(start->dateTime().toString(Qt::ISODateWithMs), c.startAfter.toString(Qt::ISODateWithMs)) << c.what;
        EXPECT_EQ(end->dateTime().toString(Qt::ISODateWithMs), c.endAfter.toString(Qt::ISODateWithMs)) << c.what;
        // Equal ends are allowed, hence the negated comparison. The first case finishes with both
        // fields at 11:00 and must pass.
        EXPECT_FALSE(tab.startDateTime() > tab.endDateTime()) << c.what;
    }
}

TEST_F(SearchViews, AFutureTimeIsSetBackToNow)
{
    // Both fields have their own route to the limit, so each is pushed into the future in turn.
    for (const bool changeStart : {true, false}) {
        CtrlSearchEvents tab;
        QDateTimeEdit* field =
            changeStart ? tab.form()->widgets()->dtStartDateTime : tab.form()->widgets()->dtEndDateTime;
        // The clock keeps running during the change, so one reading is taken on each side of it.
        // The time shown must fall between the two.
        const kova::TDateTime before = kova::TDateTime::nowUtc();
        // Two days ahead is well clear of now, whatever the time of day or a clock change between.
        field->setDateTime(QDateTime::currentDateTime().addDays(2));
        const kova::TDateTime after = kova::TDateTime::nowUtc();
        const kova::TDateTime shown = KovaSearchBasicView::fieldToUtc(field->dateTime());
        // Whole milliseconds: within one of the clock readings around the change.
        EXPECT_GE(shown.value(), before.value() - 1.0 / 86400000.0) << changeStart;
        // TDateTime values count days, so 1.0 / 86400000.0 is one millisecond. The slack covers a
        // field that drops the fraction below a millisecond.
        EXPECT_LE(shown.value(), after.value() + 1.0 / 86400000.0) << changeStart;
        // Setting a start back to now can still leave it past an end that was fixed a moment
        // earlier, so the order of the two is checked after the correction as well.
        EXPECT_FALSE(tab.startDateTime() > tab.endDateTime()) << changeStart;
    }
}

// Digits typed after a click into a section of a date-time field replace that section, as in any field of
// the program: the hour, then the minutes of the start, each clicked and typed as a person does.
TEST_F(SearchViews, DigitsTypedAfterAClickIntoAFieldsSectionReplaceIt)
{
    CtrlSearchEvents tab;
    tab.form()->resize(900, 600);
    tab.form()->show();
    // The click positions are taken from the line edit's rectangle and height, which are final
    // only once the window has been laid out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.form()));
    QDateTimeEdit* start = tab.form()->startDateTimeEdit();
    // 07:00 UTC reads 09:00 in the field in May. The 07 typed into the hour section later is
    // therefore a real change and not the value that stood there already.
    tab.setDateTimeRange(kova::TDateTime("2024-05-01 07:00:00"), kova::TDateTime("2024-05-01 08:00:00"));
    // The date-time edit keeps its text in an inner line edit. Clicks and keys are sent there,
    // because that is where the cursor lands for a person.
    QLineEdit* text = start->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    // Inside a section: one character past its start, a few pixels in from the text's margin.
    const auto clickInto = [&](QDateTimeEdit::Section section) {
        // Choosing the section puts the cursor at its start, which gives the section's offset in
        // the text. In "01/05/2024 09:00:00.000" the minutes start at 14, so the width of the
        // first 15 characters is measured and the click falls inside them.
        start->setCurrentSection(section);
        const int at = text->cursorPosition();
        const QFontMetrics metrics(text->font());
        const int x = text->contentsRect().left() + 4 + metrics.horizontalAdvance(text->text().left(at + 1));
        QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(x, text->height() / 2));
    };
    // The minutes go first and the hour second, so the later edit has something to disturb if a
    // section's typing spills into its neighbour.
    clickInto(QDateTimeEdit::MinuteSection);
    QTest::keyClicks(text, QStringLiteral("30"));
    EXPECT_EQ(start->dateTime().time().minute(), 30) << start->text().toStdString();
    clickInto(QDateTimeEdit::HourSection);
    QTest::keyClicks(text, QStringLiteral("07"));
    EXPECT_EQ(start->dateTime().time().hour(), 7) << start->text().toStdString();
    // The minutes typed earlier must survive the edit of the hour.
    EXPECT_EQ(start->dateTime().time().minute(), 30);
    widgets_test::saveScreenshot(tab.form()->grab().toImage(), "search_views_typed_start", "search");
}

TEST_F(SearchViews, FieldsAcceptOnly1970To2038)
{
    CtrlSearchPlavik tab;
    // Both fields carry the limits themselves, so each one is checked and not just the start.
    for (QDateTimeEdit* field : {tab.form()->widgets()->dtStartDateTime, tab.form()->widgets()->dtEndDateTime}) {
        EXPECT_EQ(field->minimumDate(), QDate(1970, 1, 1));
        EXPECT_EQ(field->maximumDate(), QDate(2038, 1, 18));
        // With its signals on, the field would trigger the form's own rules, and a date in 2038
        // would be set back to now before it could be read. Blocked, only the field's limits act.
        // The blocker ends with each pass of the loop.
        const QSignalBlocker blocker(field);
        // Whatever the field makes of a date outside (it wraps), it never shows one.
        for (const QDate date : {QDate(1960, 6, 1), QDate(1969, 12, 31), QDate(2038, 1, 19), QDate(2040, 6, 1)}) {
            field->setDateTime(QDateTime(date, QTime(12, 0), Qt::LocalTime));
            EXPECT_GE(field->date(), QDate(1970, 1, 1)) << date.toString().toStdString();
            EXPECT_LE(field->date(), QDate(2038, 1, 18)) << date.toString().toStdString();
        }
        // The limit is on the date, so a late hour on the last allowed day is still accepted as it
        // is.
        field->setDateTime(QDateTime(QDate(2038, 1, 18), QTime(23, 0), Qt::LocalTime));
        EXPECT_EQ(field->date(), QDate(2038, 1, 18));
    }
}

TEST_F(SearchViews, ConnectViewSetsTheLastTenMinutesAndReportsEditing)
{
    CtrlSearchPOS tab;
    // Ten minutes as a fraction of a day: 10 / 1440, about 0.00694.
    const double tenMinutes = 10.0 / (24 * 60);
    const double span = tab.endDateTime().value() - tab.startDateTime().value();
    // One second of slack for the span, five for the end below, which also has to absorb the time
    // between building the tab and reading the clock here.
    EXPECT_NEAR(span, tenMinutes, 1.0 / 86400.0);
    EXPECT_NEAR(tab.endDateTime().value(), kova::TDateTime::nowUtc().value(), 5.0 / 86400.0);
    int edited = 0;
    // The callback receives both ends whichever field was edited, so it can check their order by
    // itself.
    tab.setDateTimeRangeCallback([&](const kova::TDateTime& start, const kova::TDateTime& end) {
        ++edited;
        EXPECT_FALSE(start > end);
    });
    // Setting a value from code does not emit editingFinished, so the signal is sent by hand. One
    // call for each field makes two.
    emit tab.form()->widgets()->dtStartDateTime->editingFinished();
    emit tab.form()->widgets()->dtEndDateTime->editingFinished();
    EXPECT_EQ(edited, 2);
    // An edit after the callback was removed must neither call the old function, which would raise
    // the count to 3, nor fail on the empty one.
    tab.setDateTimeRangeCallback(nullptr);
    emit tab.form()->widgets()->dtEndDateTime->editingFinished();
    EXPECT_EQ(edited, 2);
}

// ---- locations and devices

class SearchViewsDevices : public SearchViews {
protected:
    // Each entry is server id, camera id, name and location. North holds two cameras, while South
    // and West share server 2, so a filter that went by server instead of location would give
    // wrong row counts.
    std::unique_ptr<TDeviceSettingsList> cameras =
        cameraList({{1, 1, "Gate", "North"}, {1, 2, "Yard", "North"}, {2, 3, "Hall", "South"}, {2, 4, "Dock", "West"}});

    // Gives the text only if the current cell is also selected. In Qt the current cell and the
    // selection are separate, and a table that kept one but lost the other yields an empty string
    // here.
    static QString currentText(QTableWidget* table)
    {
        QTableWidgetItem* item = table->item(table->currentRow(), 0);
        return item != nullptr && item->isSelected() ? item->text() : QString();
    }
    // Looks a row up by its text so that the tests do not depend on the order in which a form
    // lists its cameras. Every row needs an item in column 0, and an unknown text gives -1.
    static int rowOf(QTableWidget* table, const QString& text)
    {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == text) {
                return row;
            }
        }
        return -1;
    }
};

TEST_F(SearchViewsDevices, EventsLocationChangeKeepsTheCameraWhenItIsThere)
{
    CtrlSearchEvents tab;
    Ui_foKovaSearchEvents* ui = tab.form()->widgets();
    tab.form()->setDeviceList(cameras.get());
    // Three different locations and the "All locations" row in front of them make four.
    ASSERT_EQ(ui->lvLocations->rowCount(), 4);
    EXPECT_EQ(ui->lvLocations->item(0, 0)->text(), QStringLiteral("All locations"));
    EXPECT_EQ(ui->lvDevices->rowCount(), 4);
    // Yard is chosen while all cameras are listed, so that the next step has to carry the choice
    // over into a shorter list.
    ui->lvDevices->setCurrentCell(rowOf(ui->lvDevices, "Yard"), 0);
    ui->lvLocations->setCurrentCell(1, 0);  // North
    EXPECT_EQ(ui->lvDevices->rowCount(), 2);
    EXPECT_EQ(currentText(ui->lvDevices), QStringLiteral("Yard"));
    // Hall is the only camera in South. With Yard gone, the form selects a camera that is there
    // instead of leaving the table without a selection.
    ui->lvLocations->setCurrentCell(2, 0);  // South: Yard is not there
    EXPECT_EQ(ui->lvDevices->rowCount(), 1);
    EXPECT_EQ(currentText(ui->lvDevices), QStringLiteral("Hall"));
    // Back at all locations the choice stays Hall. The camera kept is the one selected last, not
    // the Yard of two steps before.
    ui->lvLocations->setCurrentCell(0, 0);
    EXPECT_EQ(currentText(ui->lvDevices), QStringLiteral("Hall"));
}

TEST_F(SearchViewsDevices, PlateLocationChangeAndRefreshKeepTheCamera)
{
    CtrlSearchPlavik tab;
    Ui_foKovaSearchPlavik* ui = tab.form()->widgets();
    tab.form()->setDeviceList(cameras.get());
    // The same four choices as in the events tab, here in a combo box: all locations and the three
    // places.
    ASSERT_EQ(ui->cbLocationList->count(), 4);
    EXPECT_EQ(ui->lvDevices->rowCount(), 4);
    ui->lvDevices->setCurrentCell(rowOf(ui->lvDevices, "Yard"), 0);
    ASSERT_NE(tab.form()->selectedDevice(), nullptr);
    // Camera ids are compared as integers; Yard is camera 2 on server 1.
    EXPECT_EQ(tab.form()->selectedDevice()->id->getInteger(), 2);
    ui->cbLocationList->setCurrentIndex(1);  // North
    EXPECT_EQ(ui->lvDevices->rowCount(), 2);
    EXPECT_EQ(currentText(ui->lvDevices), QStringLiteral("Yard"));

    // The device list is rebuilt (new records, another order): the same camera is selected again.
    auto rebuilt = cameraList({{2, 4, "Dock", "West"}, {1, 2, "Yard", "North"}, {1, 1, "Gate", "North"}});
    // The form gets a plain pointer and the test keeps ownership, so the new list must stay alive
    // for as long as the form may look into it.
    tab.form()->setDeviceList(rebuilt.get());
    // The old records are freed before the selection is read. A form that still held a camera of
    // the old list would now point at freed memory.
    cameras.reset();
    EXPECT_EQ(currentText(ui->lvDevices), QStringLiteral("Yard"));
    ASSERT_NE(tab.form()->selectedDevice(), nullptr);
    // Compared by address: the selected camera has to be the record of the new list, found by
    // server 1 and camera 2, not merely one with the same name.
    EXPECT_EQ(tab.form()->selectedDevice(), rebuilt->find(1, 2));

    // A location without cameras: an empty table and nothing selected.
    auto empty = cameraList({{1, 1, "Gate", "North"}});
    // Roof is a location of its own with the single camera 9 of server 3.
    empty->add(camera(3, 9, "Roof", "Roof").release());
    tab.form()->setDeviceList(empty.get());
    ui->cbLocationList->setCurrentIndex(ui->cbLocationList->findText("Roof"));
    // Roof lists just its own camera, so the table shrinks to one row.
    EXPECT_EQ(ui->lvDevices->rowCount(), 1);
    // Gate is the only camera left in North, so the change of location must select it although
    // another camera was chosen before.
    ui->cbLocationList->setCurrentIndex(ui->cbLocationList->findText("North"));
    EXPECT_EQ(currentText(ui->lvDevices), QStringLiteral("Gate"));
}

TEST_F(SearchViewsDevices, PlateDeviceCheckBoxHidesTheTableKeepingItsSelection)
{
    CtrlSearchPlavik tab;
    Ui_foKovaSearchPlavik* ui = tab.form()->widgets();
    tab.form()->setDeviceList(cameras.get());
    // isVisible is true only when all parents are shown too, so without this the table would count
    // as hidden from the start.
    tab.form()->show();
    ui->lvDevices->setCurrentCell(1, 0);
    const QString chosen = currentText(ui->lvDevices);
    // The box starts out checked, so the first click switches the device filter off and hides the
    // table, and the second brings both back.
    ui->cxDevices->click();
    EXPECT_FALSE(ui->lvDevices->isVisible());
    EXPECT_FALSE(tab.form()->isDeviceFilterOn());
    ui->cxDevices->click();
    EXPECT_TRUE(ui->lvDevices->isVisible());
    EXPECT_EQ(currentText(ui->lvDevices), chosen);
    // One check box governs both date-time fields; there is no separate one for the end.
    ui->cxStartDateTime->click();
    EXPECT_TRUE(ui->dtStartDateTime->isEnabled());
    EXPECT_TRUE(ui->dtEndDateTime->isEnabled());
    ui->cxStartDateTime->click();
    EXPECT_FALSE(ui->dtEndDateTime->isEnabled());
}

TEST_F(SearchViewsDevices, PlateWithDevicesOnAndNoneChosenWarnsAndSendsNothing)
{
    CtrlSearchPlavik tab;
    RequestCapture capture;
    // The sender is replaced by one that records, so a request that slips past the check shows up
    // in the capture.
    tab.setRequestSender(capture.sender());
    // No device list was given and nothing is selected, while the device filter is on as it is in
    // a new form. That is the combination the search must refuse.
    tab.form()->widgets()->lvDevices->clearSelection();
    // The watcher has to exist before the call, because the message box opens and closes inside
    // it.
    BoxWatcher boxes;
    EXPECT_FALSE(tab.buildAndSendSearch());
    EXPECT_TRUE(capture.requests.empty());
    // The three lists of the watcher run in parallel, so the size is asserted before entry 0 of
    // each is read.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Warning: No Plavik devices available for this search.");
    EXPECT_EQ(boxes.icons[0], QMessageBox::Warning);
    EXPECT_TRUE(boxes.frameless[0]);
}

// ---- the events tab's event types and I/O modules

TEST_F(SearchViews, EventTypesLeaveOutCounterAndServerEvents)
{
    CtrlSearchEvents tab;
    tab.refreshEventTypes();
    QTableWidget* types = tab.form()->widgets()->lvSignals;
    std::vector<std::string> names;
    for (int row = 0; row < types->rowCount(); ++row) {
        // The internal event name sits in the item's user data. The visible text differs, as with
        // "Cam alarm input high" for CamAlarmInputHigh, so names are compared by the data.
        names.push_back(types->item(row, 0)->data(Qt::UserRole).toString().toStdString());
    }
    const auto has = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_TRUE(has("GenericEvent"));
    EXPECT_TRUE(has("Motion"));
    EXPECT_TRUE(has("AlarmInputHigh"));
    EXPECT_FALSE(has("CounterEvent"));
    EXPECT_FALSE(has("ServerConnectionLost"));
    EXPECT_FALSE(has("UserButtonClick"));
    // The order ignores case. is_sorted needs a strict comparison, hence "less than 0"; equal
    // neighbours would still pass.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    }));
    // A refresh leaves exactly one selected row: the current one.
    types->selectRow(3);
    types->selectionModel()->select(types->model()->index(5, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current cell without touching the selection. Row 5 is then current while
    // 3 and 5 are both selected, and the refresh has to settle on 5.
    types->setCurrentCell(5, 0, QItemSelectionModel::NoUpdate);
    tab.refreshEventTypes();
    ASSERT_EQ(types->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(types->selectionModel()->selectedRows()[0].row(), 5);
}

// Before the operator chose an event type the tab searches a camera's alarm input going high, the alarm
// the site's door camera raises; a search of it finds that event.
TEST_F(SearchViews, TheEventTypeChosenAtFirstIsACamerasAlarmInputAndFindsItsEvents)
{
    CtrlSearchEvents tab;
    RequestCapture capture;
    // The sender must be in place before the search is sent, as the request is read back from the
    // capture below.
    tab.setRequestSender(capture.sender());
    tab.refreshEventTypes();
    tab.collectEventTypes();
    QTableWidget* types = tab.form()->widgets()->lvSignals;
    ASSERT_EQ(types->selectionModel()->selectedRows().size(), 1);
    // Nothing has been clicked at this point, so this is the choice the tab makes by itself after
    // filling the table.
    EXPECT_EQ(types->currentItem()->text(), QStringLiteral("Cam alarm input high"));
    tab.setDateTimeRange(kova::TDateTime("2024-05-01 07:00:00"), kova::TDateTime("2024-05-01 08:00:00"));
    ASSERT_TRUE(tab.buildAndSendSearch());
    ASSERT_EQ(capture.requests.size(), 1u);
    // The request carries the internal name of the type, not the text shown in the table.
    EXPECT_NE(countedText(*capture.requests[0].parsed).find("<name>CamAlarmInputHigh</name>"), std::string::npos);
    // 07:30 lies within the searched hour from 07:00 to 08:00. Tests that send no search call
    // setSearchedSpanUnbounded before they add signals.
    tab.addSignal(serverSignal("CamAlarmInputHigh", kova::TDateTime("2024-05-01 07:30:00").value(), 1, 2, "Door open"));
    // Results are read under their lock, which the other tests here do as well when they look into
    // individual entries.
    kova::TReadLocker reader(tab.results()->rwLock);
    EXPECT_EQ(tab.results()->value.size(), 1u);
}

TEST_F(SearchViews, IoEventsNameTheModuleAsTheirDevice)
{
    TKovaServerList servers(true);
    auto session = std::make_unique<TKovaServer>();
    session->serverId = 12;
    session->SetDescription("Recorder Twelve");
    {
        // The lock sits in a block of its own, so the session's device list is released again
        // before the session is handed to the server list.
        kova::TWriteLocker writer(*session->Lists().ioDevices->lock);
        auto module = std::make_unique<vms_common::kova_core::AdamIOSettings>();
        module->setId(3);
        module->setDeviceName("Door panel");
        session->Lists().ioDevices->items->Add(module.release());
    }
    {
        kova::TWriteLocker writer(*servers.lock);
        // The session joins the list only once it has its id, description and module, so nobody
        // can look up a half-filled server.
        servers.AddServer(session.release());
    }
    CtrlSearchEvents tab;
    tab.setSearchedSpanUnbounded();
    // The tab is given the address of the list. The list is declared before the tab and is
    // therefore destroyed after it.
    tab.setServerList(&servers);
    // The times fall from 45000.3 to 45000.0 and results stand newest first, so the entries of the
    // shown list appear in the order in which the signals are added here.
    tab.addSignal(serverSignal("AlarmInputHigh", 45000.3, 12, 3, "high"));
    tab.addSignal(serverSignal("AlarmInputHigh", 45000.2, 12, 4, "unknown module"));
    tab.addSignal(serverSignal("AlarmInputHigh", 45000.1, 99, 3, "unknown server"));
    tab.addSignal(serverSignal("Motion", 45000.0, 12, 3, "camera"));
    // Columns 1 and 2 are the server and the device, after the time in column 0.
    std::vector<std::pair<std::string, std::string>> shown;
    {
        kova::TReadLocker reader(tab.results()->rwLock);
        tab.results()->value.forEach(
            [&](const SearchResult& r) { shown.emplace_back(r->displayText(1), r->displayText(2)); });
    }
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], std::make_pair(std::string("Recorder Twelve"), std::string("Door panel")));
    // A known server without that module gives the server's name and an empty device. An unknown
    // server gives "-" in both columns, so the two situations can be told apart.
    EXPECT_EQ(shown[1], std::make_pair(std::string("Recorder Twelve"), std::string()));
    EXPECT_EQ(shown[2], std::make_pair(std::string("-"), std::string("-")));
    // A camera event takes the camera's name from the server (none such here: empty).
    EXPECT_EQ(shown[3].first, "Recorder Twelve");
    servers.StopAll();
}

// ---- signal filters

TEST_F(SearchViews, SignalFiltersOfTheTabs)
{
    CtrlSearchPlavik plate;
    CtrlSearchPOS pos;
    CtrlSearchIntercom intercom;
    CtrlSearchEvents events;
    struct Case {
        const char* name;
        bool plate;
        bool pos;
        bool intercom;
    };
    // Names are matched with their case, so "plavikmatch" is refused. For the POS tab "POS." may
    // stand anywhere, as in "Fuel.POS.FillingEnded", but the dot is required. The intercom tab
    // wants the whole name: "ConversationEnded2" is refused.
    const std::vector<Case> cases = {
        {"PlavikMatch", true, false, false},
        {"plavikmatch", false, false, false},
        {"LicensePlate", false, false, false},
        {"LicensePlateNotRead", true, false, false},
        {"POS.NozzleOut", false, true, false},
        {"Fuel.POS.FillingEnded", false, true, false},
        {"POSNozzleOut", false, false, false},
        {"pos.NozzleOut", false, false, false},
        {"plugin.commendintercom.ConversationStarted", false, false, true},
        {"plugin.zenitelintercom.ConversationEnded", false, false, true},
        {"plugin.zenitelintercom.ConversationEnded2", false, false, false},
        {"Motion", false, false, false},
    };
    // Every signal is put to all four tabs, so a filter that grows too wide shows up on names that
    // belong to another tab.
    for (const Case& c : cases) {
        const SignalViewer s = serverSignal(c.name, 45000.0, 1, 1);
        EXPECT_EQ(plate.acceptsSignal(s), c.plate) << c.name;
        EXPECT_EQ(pos.acceptsSignal(s), c.pos) << c.name;
        EXPECT_EQ(intercom.acceptsSignal(s), c.intercom) << c.name;
        // The events tab refuses none of these names, including those that the special tabs
        // accept.
        EXPECT_TRUE(events.acceptsSignal(s)) << c.name;
    }
    // Blanks at the ends go, the dash is dropped, letters become capitals and the blank inside
    // stays: " ab-12 cd " turns into "AB12 CD".
    EXPECT_EQ(CtrlSearchPlavik::normalisePlateText(" ab-12 cd "), "AB12 CD");
    // The literal is split because a hex escape takes every hex digit that follows; written in one
    // piece, "B1" would become part of it. The two bytes are one non-ASCII letter in UTF-8, which
    // is dropped and not replaced by a plain A.
    EXPECT_EQ(CtrlSearchPlavik::normalisePlateText("\xc3\x84"
                                                   "B1"),
              "B1");
    EXPECT_EQ(CtrlSearchPlavik::normalisePlateText("!!!"), "");
    EXPECT_EQ(CtrlSearchPlavik::normalisePlateText("   "), "");
    // Line breaks and blanks around the text go, and so do both kinds of quotation mark inside it.
    EXPECT_EQ(CtrlSearchEvents::normaliseEventText("\r\n 'a\"b' \n"), "ab");
    EXPECT_EQ(events.typeMask(), 63);
}

// ---- POS criteria

TEST_F(SearchViews, PosCriteriaFollowTheirCheckBoxes)
{
    CtrlSearchPOS tab;
    Ui_foKovaSearchPOS* ui = tab.form()->widgets();
    // A reference to the tab's own filter, so each expectation below reads its present state
    // without fetching it again.
    const vms_common::kova_core::PosSearchRequest& filter = tab.filter();

    // The entry is chosen while the box is still off; the click then has to take up the entry that
    // stands there. Entry 3 gives group 1 and code 2.
    ui->cbEventType->setCurrentIndex(3);
    ui->cxEventType->click();
    EXPECT_EQ(filter.eventGroup, 1);
    EXPECT_EQ(filter.eventCode, 2);
    ui->cbEventType->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which Qt sends only for a choice by the
    // user, so it is sent by hand. Entry 1 gives group 3 and code 4.
    emit ui->cbEventType->activated(1);
    EXPECT_EQ(filter.eventGroup, 3);
    EXPECT_EQ(filter.eventCode, 4);
    ui->cxEventType->click();
    EXPECT_EQ(filter.eventGroup, 0);
    EXPECT_EQ(filter.eventCode, 0);
    EXPECT_FALSE(ui->cbEventType->isEnabled());

    ui->cxPump->click();
    // While its box is on, a new pump number reaches the filter at once, without another click.
    ui->sePump->setValue(7);
    EXPECT_EQ(filter.pump, 7);
    ui->cxPump->click();
    // 0 stands for no pump criterion and cannot be entered, as the spin box starts at 1. The field
    // itself keeps the 7 for the next time the box is switched on.
    EXPECT_EQ(filter.pump, 0);
    EXPECT_EQ(ui->sePump->value(), 7);

    ui->cxFillingToken->click();
    // The filling token is off at -1, unlike pump and ticket, which are off at 0. A checked box
    // with an empty text counts as off too.
    EXPECT_EQ(filter.fillingToken, -1) << "empty text";
    // Typed and not set from code, so the filter follows as it would for a user. The leading
    // blanks are ignored.
    QTest::keyClicks(ui->edFillingToken, QStringLiteral("  42"));
    EXPECT_EQ(filter.fillingToken, 42);
    ui->cxFillingToken->click();
    EXPECT_EQ(filter.fillingToken, -1);

    ui->cxTicket->click();
    EXPECT_EQ(filter.ticket, 0) << "empty text";
    // Only digits count, with blanks allowed around them but not between. "12a" gives 0 and not
    // 12, signs are refused, and the 23-digit number gives 0 because it does not fit into 64 bits.
    const std::vector<std::pair<QString, int64_t>> tickets = {
        {"123", 123}, {" 77 ", 77}, {"12a", 0}, {"-5", 0}, {"+5", 0}, {"1 2", 0}, {"99999999999999999999999", 0}};
    for (const auto& [text, number] : tickets) {
        // Key clicks add to the text that is there, so each case starts from an empty field.
        ui->edTicket->clear();
        QTest::keyClicks(ui->edTicket, text);
        EXPECT_EQ(filter.ticket, number) << text.toStdString();
    }

    ui->cxDateTimeRange->click();
    EXPECT_TRUE(ui->dtStartDateTime->isEnabled());
    // Compared exactly: the filter must carry the very values the tab reports, with no rounding on
    // the way. Switched off again, both ends go to 0.0.
    EXPECT_EQ(filter.start.value(), tab.startDateTime().value());
    EXPECT_EQ(filter.end.value(), tab.endDateTime().value());
    ui->cxDateTimeRange->click();
    EXPECT_EQ(filter.start.value(), 0.0);
    EXPECT_EQ(filter.end.value(), 0.0);
}

// ---- intercom

TEST(IntercomTab, SplitTable)
{
    struct Case {
        std::string value;
        std::string first;
        std::string second;
    };
    // The first two runs of digits are the stations, whatever stands around them. Leading zeros go
    // but a lone zero remains, so "0, 00" gives "0" and "0". With fewer than two runs the second
    // stays empty. The 20-digit station comes back whole although it exceeds a 64-bit integer.
    const std::vector<Case> cases = {
        {"12, 34", "12", "34"},
        {"012, 034", "12", "34"},
        {"007, 8", "7", "8"},
        {"0, 00", "0", "0"},
        {"Station 12 calls 34", "12", "34"},
        {"no digits", "", ""},
        {"", "", ""},
        {"12", "12", ""},
        {"12,", "12", ""},
        {"12, ", "12", ""},
        {"12, x", "12", ""},
        {"99999999999999999999, 5", "99999999999999999999", "5"},
    };
    for (const Case& c : cases) {
        const IntercomConversationStations stations = splitConversationValue(c.value);
        EXPECT_EQ(stations.first, c.first) << c.value;
        EXPECT_EQ(stations.second, c.second) << c.value;
    }
}

class SearchViewsIntercom : public SearchViews {
protected:
    // The session and the tab have been created by the time this body runs. The tab does not know
    // the session yet; each test hands it over with setServers.
    SearchViewsIntercom()
    {
        session->serverId = 5;
        session->SetDescription("Recorder Five");
        kova::TWriteLocker writer(*session->Lists().intercoms->lock);
        // Yard comes before Gate and 34 before 12 on purpose of the order checks: the boxes must
        // sort them. "012" and "12" are two separate call numbers.
        for (const auto& [id, name, numbers] :
             std::vector<std::tuple<std::string, std::string, std::vector<std::string>>>{
                 {"2", "Yard", {"34", "12", "012"}}, {"1", "Gate", {"7"}}}) {
            auto intercom = std::make_unique<vms_common::kova_core::IntercomSettings>();
            intercom->id = id;
            intercom->deviceName = name;
            for (const std::string& number : numbers) {
                auto* station = new vms_common::kova_core::IntercomStation;
                station->callNumber = number;
                // The station is created with a plain new and passed to the intercom, which in
                // turn goes into the session's list through release().
                intercom->addStation(station);
            }
            session->Lists().intercoms->items->Add(intercom.release());
        }
    }
    // This body runs before the members are destroyed, so the connection is stopped while the
    // session and the tab still exist.
    ~SearchViewsIntercom() override { session->Connection().Stop(); }

    // findText gives -1 for a text that is not in the box, and index -1 leaves the box with no
    // choice. A misspelt text therefore does not fail here but in a later expectation.
    void choose(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }

    // Declared before the tab and so destroyed after it, because the tab is given a plain pointer
    // to this session.
    std::unique_ptr<TKovaServer> session = std::make_unique<TKovaServer>();
    CtrlSearchIntercom tab;
};

TEST_F(SearchViewsIntercom, BoxesFollowTheServerAndIntercom)
{
    Ui_foKovaSearchIntercom* ui = tab.form()->widgets();
    EXPECT_EQ(ui->cbIntercomServerList->itemText(0), QStringLiteral("Select intercom"));
    tab.setServers({session.get()});
    // The first server is chosen without a click, so its intercoms are in the box straight away.
    EXPECT_EQ(tab.form()->selectedServerId(), 5u);
    ASSERT_EQ(ui->cbIntercomServerList->count(), 3);
    EXPECT_EQ(ui->cbIntercomServerList->itemText(0), QStringLiteral("Select intercom"));
    EXPECT_EQ(ui->cbIntercomServerList->itemText(1), QStringLiteral("Gate"));
    EXPECT_EQ(ui->cbIntercomServerList->itemText(2), QStringLiteral("Yard"));
    // With no intercom chosen, the station boxes hold nothing but their "Select station" entry.
    EXPECT_EQ(ui->cbStationList1->count(), 1);
    choose(ui->cbIntercomServerList, "Yard");
    ASSERT_EQ(ui->cbStationList1->count(), 4);
    EXPECT_EQ(ui->cbStationList1->itemText(0), QStringLiteral("Select station"));
    // Sorted as text, not as numbers: "012" stands before "12". Both remain, although they are
    // equal as numbers.
    EXPECT_EQ(ui->cbStationList1->itemText(1), QStringLiteral("012"));
    EXPECT_EQ(ui->cbStationList1->itemText(2), QStringLiteral("12"));
    EXPECT_EQ(ui->cbStationList1->itemText(3), QStringLiteral("34"));
    EXPECT_EQ(ui->cbStationList2->count(), 4);
    choose(ui->cbStationList1, "12");
    EXPECT_EQ(tab.form()->stationText1(), "12");
    // Another server choice resets both: the intercom box and the stations to their first items.
    tab.setServers({session.get()});
    // With a single server the index stays 0 and the box would send nothing by itself, so the
    // signal is sent by hand.
    emit ui->cbKovaServerList->currentIndexChanged(0);
    EXPECT_EQ(ui->cbIntercomServerList->currentIndex(), 0);
    EXPECT_EQ(ui->cbStationList1->count(), 1);
    // The entry in front is returned like any other text. Code that asks for the station has to
    // compare with it, since an empty string does not mark "none chosen".
    EXPECT_EQ(tab.form()->stationText1(), "Select station");
}

TEST_F(SearchViewsIntercom, ConversationsBetweenTheChosenStationsOnly)
{
    // No search is sent in this test, so the span is opened to let signals of any time through.
    tab.setSearchedSpanUnbounded();
    Ui_foKovaSearchIntercom* ui = tab.form()->widgets();
    tab.setServers({session.get()});
    const char* started = "plugin.commendintercom.ConversationStarted";
    // Both boxes on "Select station": nothing listed.
    tab.addSignal(serverSignal(started, 45000.0, 5, 0, "12, 34"));
    EXPECT_TRUE(tab.results()->value.empty());
    choose(ui->cbIntercomServerList, "Yard");
    struct Case {
        const char* station1;
        const char* station2;
        const char* value;
        bool listed;
    };
    // The two stations may come in either order. The value loses its leading zeros but the box
    // text does not: "012, 034" is split into 12 and 34, and 12 is not equal to the chosen "012",
    // so nothing is listed. A value with one station matches no pair.
    const std::vector<Case> cases = {
        {"12", "34", "12, 34", true},  {"34", "12", "12, 34", true},     {"12", "34", "34, 12", true},
        {"12", "34", "12, 35", false}, {"012", "34", "012, 034", false}, {"12", "34", "no digits", false},
        {"12", "34", "12", false},
    };
    double time = 45001.0;
    for (const Case& c : cases) {
        tab.clearResults();
        // The choice is made before the signal is added, because the stations are compared when a
        // signal arrives.
        choose(ui->cbStationList1, c.station1);
        choose(ui->cbStationList2, c.station2);
        // Each case gets a later time, so that a repeated value such as "12, 34" is not taken for
        // a conversation already received.
        tab.addSignal(serverSignal(started, time += 0.001, 5, 0, c.value));
        EXPECT_EQ(tab.results()->value.size(), c.listed ? 1u : 0u) << c.station1 << "/" << c.station2 << " " << c.value;
    }
    tab.clearResults();
    choose(ui->cbStationList1, "12");
    choose(ui->cbStationList2, "34");
    tab.addSignal(serverSignal(started, 45002.0, 5, 0, "12, 34"));
    // Later by half a day and with the stations reversed and zero-padded, it still belongs to the
    // pair 12 and 34.
    tab.addSignal(serverSignal("plugin.zenitelintercom.ConversationEnded", 45002.5, 5, 0, "034, 012"));
    // A server sending the same conversation again: it is not listed twice.
    tab.addSignal(serverSignal(started, 45002.0, 5, 0, "12, 34"));
    kova::TReadLocker reader(tab.results()->rwLock);
    ASSERT_EQ(tab.results()->value.size(), 2u);
    // Newest first, so the end of the conversation stands above its start. The text shows the
    // stations without zeros and in the order of the value: "034, 012" reads "34 and 12".
    EXPECT_EQ(tab.results()->value.at(0)->displayText(4), "Conversation ended: 34 and 12");
    EXPECT_EQ(tab.results()->value.at(1)->displayText(4), "Conversation started: 12 and 34");
    // The value as the server sent it stays with the record.
    EXPECT_EQ(tab.results()->value.at(1)->getValue(), "12, 34");
}

// ---- the host form

TEST_F(SearchViews, HostFormRunningStateCountAndTabs)
{
    TfoKovaSearch form;
    Ui_foKovaSearch* ui = form.widgets();
    CtrlSearchEvents events;
    events.setSearchedSpanUnbounded();
    CtrlSearchPlavik plate;
    int currentTabCalls = 0;
    // Counts the calls so that the test can tell apart adding pages, which must stay silent, and
    // changing the page, which must call once.
    form.onCurrentTab = [&] { ++currentTabCalls; };
    form.addTab(plate.view());
    form.addTab(events.view());
    EXPECT_EQ(ui->tbSearchTabs->tabText(0), QStringLiteral("ANPR"));
    EXPECT_EQ(ui->tbSearchTabs->tabText(1), QStringLiteral("Events"));
    EXPECT_EQ(currentTabCalls, 0) << "the tab widget's signals were blocked while pages were added";
    form.setCurrentIndex(1);
    EXPECT_EQ(form.currentTabName(), "KovaSearchEvents");
    EXPECT_EQ(currentTabCalls, 1);

    int searches = 0;
    form.onSearch = [&] { ++searches; };
    // The spinner and its label are checked with isVisible below, which needs the form itself to
    // be shown.
    form.show();
    // The form calls onSearch and shows the running state by itself. Nothing here ends the search,
    // so it is still running when the tab changes.
    ui->btSearch->click();
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(ui->laSpinner->isVisible());
    EXPECT_TRUE(ui->laSearchRunning->isVisible());
    EXPECT_EQ(ui->laSpinner->movie()->state(), QMovie::Running);
    // Changing the tab while a search runs stops the spinner.
    form.setCurrentIndex(0);
    EXPECT_FALSE(ui->laSpinner->isVisible());
    EXPECT_FALSE(ui->laSearchRunning->isVisible());
    EXPECT_NE(ui->laSpinner->movie()->state(), QMovie::Running);
    // Ending the running state must also leave the search button usable for the new tab.
    EXPECT_TRUE(ui->btSearch->isEnabled());

    // An empty result list: "0", Clear stays off; none at all: blank.
    SearchResultList none;
    // An empty list and a null pointer mean different things: a search that found nothing shows
    // "0", while no results at all leave the count blank.
    form.setResults(&none);
    EXPECT_EQ(ui->laResultCount->text(), QStringLiteral("0"));
    EXPECT_FALSE(ui->btClear->isEnabled());
    form.setResults(nullptr);
    EXPECT_EQ(ui->laResultCount->text(), QString());
    // Results: rows newest first, Clear on once the search stops.
    events.addSignal(serverSignal("Motion", 45000.0, 1, 1, "older"));
    events.addSignal(serverSignal("Motion", 45001.0, 1, 1, "newer"));
    {
        // The list belongs to the tab, so its lock is held while the form takes it over.
        kova::TReadLocker reader(events.results()->rwLock);
        form.setResults(&events.results()->value);
    }
    EXPECT_EQ(ui->laResultCount->text(), QStringLiteral("2"));
    EXPECT_EQ(form.resultsModel().resultAt(0)->getValue(), "newer");
    // The rows came in before this call; Clear is expected to be on only after it.
    form.stopRunning();
    EXPECT_TRUE(ui->btClear->isEnabled());
    form.setSearchEnabled(false);
    // Only the search button follows this switch. Results that are already shown can still be
    // cleared.
    EXPECT_FALSE(ui->btSearch->isEnabled());
    EXPECT_TRUE(ui->btClear->isEnabled());
    form.selectRow(1);
    EXPECT_EQ(form.currentResult()->getValue(), "older");
    // There are only two rows, so row 7 does not exist and the earlier choice stays.
    form.selectRow(7);
    EXPECT_EQ(form.currentResult()->getValue(), "older");
    form.clearResults();
    EXPECT_EQ(form.resultsModel().rowCount(), 0);
    // Clearing also switches the search button on again, which was turned off a few steps above.
    EXPECT_TRUE(ui->btSearch->isEnabled());
    EXPECT_FALSE(ui->btClear->isEnabled());
    // The tabs are declared after the form and are destroyed before it, so their views are taken
    // out of the form first.
    form.removeTab(events.view());
    form.removeTab(plate.view());
}

TEST_F(SearchViews, TheAnalyticsTabHasSevenColumns)
{
    TfoKovaSearch form;
    std::vector<std::unique_ptr<CtrlSearchEvents>> tabs;
    // All six pages are events tabs. The column layout thus goes by the page's position, index 5,
    // and not by the kind of tab standing there.
    for (int i = 0; i < 6; ++i) {
        tabs.push_back(std::make_unique<CtrlSearchEvents>());
        form.addTab(tabs.back()->view());
    }
    form.setCurrentIndex(5);
    EXPECT_EQ(form.resultsModel().columnCount(), 7);
    EXPECT_EQ(form.resultsTable()->horizontalHeader()->count(), 7);
    EXPECT_EQ(form.resultsModel().headerData(6, Qt::Horizontal).toString(), QStringLiteral("Object Life Time"));
    // Going back must remove the two extra columns again, in the header as well as in the model.
    form.setCurrentIndex(2);
    EXPECT_EQ(form.resultsTable()->horizontalHeader()->count(), 5);
    for (auto& tab : tabs) {
        form.removeTab(tab->view());
    }
}

// The analytics tab sizes the columns to their headers; a result shown afterwards on any tab still reads on one
// line in each column but the last (which stretches), and a column the user widened keeps its width.
TEST_F(SearchViews, ResultColumnsWidenToTheirTextsAndKeepAWiderWidth)
{
    TfoKovaSearch form;
    std::vector<std::unique_ptr<CtrlSearchEvents>> tabs;
    for (int i = 0; i < 6; ++i) {
        tabs.push_back(std::make_unique<CtrlSearchEvents>());
        form.addTab(tabs.back()->view());
    }
    form.resize(1400, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The visit to index 5 sizes the columns to their headers, which leaves them narrower than the
    // texts that come later on index 2.
    form.setCurrentIndex(5);
    form.setCurrentIndex(2);
    QTableView* table = form.resultsTable();
    QHeaderView* header = table->horizontalHeader();
    CtrlSearchEvents& events = *tabs[2];
    events.setSearchedSpanUnbounded();
    events.addSignal(serverSignal("CamAlarmInputHigh", 45000.5, 1, 1, "Door open"));
    // Hands the same results to the form again each time it is called. The later calls check how
    // the widths behave when results arrive, not what they contain.
    const auto show = [&] {
        kova::TReadLocker reader(events.results()->rwLock);
        form.setResults(&events.results()->value);
    };
    show();
    ASSERT_EQ(form.resultsModel().rowCount(), 1);
    const QFontMetrics metrics(table->font());
    // A cell's text stands inside the style's text margin on either side.
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const QString time = form.resultsModel().index(0, 0).data().toString();
    ASSERT_FALSE(time.isEmpty());
    // The last column is left out because it stretches to fill the table, so its width says
    // nothing about its text.
    for (int column = 0; column < header->count() - 1; ++column) {
        const QString text = form.resultsModel().index(0, column).data().toString();
        EXPECT_GE(header->sectionSize(column), metrics.horizontalAdvance(text) + margins)
            << "column " << column << " \"" << text.toStdString() << "\"";
    }
    // Narrower than its texts before the result came: the time did not fit on a line.
    form.clearResultDisplay();
    form.setCurrentIndex(5);
    form.setCurrentIndex(2);
    // Checks the starting point. If the column were wide enough already, the expectation after the
    // next show would pass without proving anything.
    ASSERT_LT(header->sectionSize(0), metrics.horizontalAdvance(time) + margins) << "the case shows no narrow column";
    show();
    EXPECT_GE(header->sectionSize(0), metrics.horizontalAdvance(time) + margins);

    // 400 pixels stand for a width set by the user. A new result may widen a column but must not
    // pull it back to the width of its text.
    header->resizeSection(1, 400);
    show();
    EXPECT_EQ(header->sectionSize(1), 400);
    for (auto& tab : tabs) {
        form.removeTab(tab->view());
    }
}

TEST_F(SearchViews, ExportWritesTheHeaderEvenWithoutRowsAndReportsIt)
{
    vexor::test::TempDir folder;
    TfoKovaSearch form;
    std::string chosen = folder.file("results.csv");
    // Takes the place of the file dialog. The path is captured by reference, so emptying it later
    // turns the same function into a cancelled choice.
    form.chooseExportFile = [&] { return chosen; };
    {
        // The block ends the first watcher before the second is created, so each of them sees only
        // the boxes of its own click.
        BoxWatcher boxes;
        form.widgets()->btExport->click();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], "Export done");
        EXPECT_EQ(boxes.icons[0], QMessageBox::Information);
    }
    // Every title is quoted and followed by a semicolon, the last one too, and the line ends with
    // CR LF. No result row follows it.
    EXPECT_EQ(vexor::test::readFile(chosen), "\"Date/Time\";\"Server\";\"Device\";\"Event type\";\"Value\";\r\n");
    // Cancelled: nothing written, nothing shown.
    chosen.clear();
    BoxWatcher boxes;
    form.widgets()->btExport->click();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(form.widgets()->btExport->isEnabled());
}

// ---- object names, texts, limits and tab order

// The widgets reached from `first` by Tab, in order, until `count` were seen.
std::vector<std::string> viewsTabOrder(QWidget* first, size_t count)
{
    std::vector<std::string> order;
    QWidget* at = first;
    // Stops after `count` widgets, so a form can be checked up to a certain field without listing
    // what follows. A null `first` gives an empty list.
    for (size_t i = 0; i < count && at != nullptr; ++i) {
        order.push_back(at->objectName().toStdString());
        at = at->nextInFocusChain();
        // The focus chain holds every widget, labels included, so those without Tab focus and
        // those that pass the focus on are skipped. Reaching `first` again ends the search, which
        // keeps it from running round the ring for ever. Disabled widgets are not skipped, so
        // fields that start switched off still count.
        while (at != nullptr && at != first && (!(at->focusPolicy() & Qt::TabFocus) || at->focusProxy() != nullptr)) {
            at = at->nextInFocusChain();
        }
    }
    return order;
}

TEST_F(SearchViews, HostFormWidgets)
{
    TfoKovaSearch form;
    Ui_foKovaSearch* ui = form.widgets();
    EXPECT_EQ(form.objectName(), QStringLiteral("foKovaSearch"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vexor Search"));
    EXPECT_EQ(form.size(), QSize(1253, 843));
    EXPECT_EQ(ui->splitter->orientation(), Qt::Horizontal);
    EXPECT_EQ(ui->splitter->handleWidth(), 5);
    EXPECT_FALSE(ui->splitter->childrenCollapsible());
    EXPECT_TRUE(ui->splitter->opaqueResize());
    EXPECT_EQ(ui->laSearchResults->text(), QStringLiteral("Search Result"));
    EXPECT_EQ(ui->laSearchRunning->text(), QStringLiteral("Search query running"));
    EXPECT_EQ(ui->btExport->text(), QStringLiteral("Export results"));
    EXPECT_EQ(ui->btExport->minimumSize(), QSize(125, 25));
    EXPECT_EQ(ui->btExport->maximumSize(), QSize(125, 25));
    EXPECT_EQ(ui->btClear->text(), QStringLiteral("Clear"));
    EXPECT_EQ(ui->btSearch->text(), QStringLiteral("Search"));
    EXPECT_EQ(ui->btSearch->minimumSize(), QSize(100, 25));
    EXPECT_EQ(ui->laLiveVideo->text(), QStringLiteral("  Live Video"));
    EXPECT_EQ(ui->laEventImage->text(), QStringLiteral("  Event Image"));
    EXPECT_EQ(form.livePanelArea()->objectName(), QStringLiteral("paLive"));
    EXPECT_EQ(form.eventPanelArea()->objectName(), QStringLiteral("paEvent"));
    EXPECT_EQ(ui->paLive->minimumSize(), QSize(380, 256));
    EXPECT_EQ(ui->paEvent->maximumSize(), QSize(380, 256));
    EXPECT_EQ(ui->paSetupButtons->maximumHeight(), 32);
    EXPECT_EQ(ui->laSpinner->minimumSize(), QSize(20, 20));
    QTableView* table = ui->lvSearchResults;
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    // The minimum and default widths are the base from which columns are widened to their texts in
    // the column width test.
    EXPECT_EQ(table->horizontalHeader()->minimumSectionSize(), 100);
    EXPECT_EQ(table->horizontalHeader()->defaultSectionSize(), 150);
    EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    // isVisibleTo asks whether the widget would show if the form did. The form is never shown
    // here, so isVisible would be false for every widget and prove nothing.
    EXPECT_FALSE(ui->laSpinner->isVisibleTo(&form));
    EXPECT_FALSE(ui->laSearchRunning->isVisibleTo(&form));
    // Without pages the index is -1, and the name and the current result must cope with that by
    // being empty.
    EXPECT_EQ(ui->tbSearchTabs->currentIndex(), -1);
    EXPECT_EQ(form.currentTabName(), "");
    EXPECT_EQ(form.currentResult(), nullptr);
}

TEST_F(SearchViews, EventsFormWidgets)
{
    CtrlSearchEvents tab;
    TfoKovaSearchEvents* form = tab.form();
    Ui_foKovaSearchEvents* ui = form->widgets();
    EXPECT_EQ(tab.name(), "KovaSearchEvents");
    EXPECT_EQ(form->objectName(), QStringLiteral("foKovaSearchEvents"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Events"));
    EXPECT_EQ(ui->laStartDateTime->text(), QStringLiteral("Start date/time"));
    EXPECT_EQ(ui->laEndDateTime->text(), QStringLiteral("End date/time"));
    EXPECT_EQ(ui->laEventText->text(), QStringLiteral("Event text"));
    EXPECT_EQ(ui->laStartDateTime->minimumWidth(), 125);
    EXPECT_EQ(ui->dtStartDateTime->minimumSize(), QSize(200, 25));
    EXPECT_EQ(ui->dtEndDateTime->maximumWidth(), 200);
    EXPECT_TRUE(ui->dtStartDateTime->wrapping());
    EXPECT_TRUE(ui->dtStartDateTime->calendarPopup());
    EXPECT_EQ(ui->lvLocations->horizontalHeaderItem(0)->text(), QStringLiteral("Locations"));
    EXPECT_EQ(ui->lvDevices->horizontalHeaderItem(0)->text(), QStringLiteral("Devices"));
    EXPECT_EQ(ui->lvSignals->horizontalHeaderItem(0)->text(), QStringLiteral("Event Type"));
    EXPECT_EQ(ui->lvLocations->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(ui->lvDevices->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(ui->lvSignals->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The settings common to the three tables; their selection modes differ and are checked one by
    // one above.
    for (QTableWidget* table : {ui->lvLocations, ui->lvDevices, ui->lvSignals}) {
        EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(table->isSortingEnabled());
        EXPECT_FALSE(table->verticalHeader()->isVisible());
        EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
    }
    // The order follows the form from top to bottom, ending in the event text.
    EXPECT_EQ(viewsTabOrder(ui->dtStartDateTime, 6),
              (std::vector<std::string>{"dtStartDateTime", "dtEndDateTime", "lvLocations", "lvDevices", "lvSignals",
                                        "meEventText"}));
    // This form has no preview panel, unlike the plate form, so callers must expect null here.
    EXPECT_EQ(form->panel(), nullptr);
    EXPECT_EQ(form->selectedDevice(), nullptr);
}

TEST_F(SearchViews, PlateFormWidgets)
{
    CtrlSearchPlavik tab;
    TfoKovaSearchPlavik* form = tab.form();
    Ui_foKovaSearchPlavik* ui = form->widgets();
    EXPECT_EQ(tab.name(), "KovaSearchPlavik");
    EXPECT_EQ(form->objectName(), QStringLiteral("foKovaSearchPlavik"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ANPR"));
    EXPECT_EQ(ui->cxStartDateTime->text(), QStringLiteral("Start date/time"));
    EXPECT_FALSE(ui->cxStartDateTime->isChecked());
    EXPECT_EQ(ui->cxStartDateTime->maximumWidth(), 125);
    // Both fields start disabled because the check box in front of them starts unchecked.
    EXPECT_FALSE(ui->dtStartDateTime->isEnabled());
    EXPECT_FALSE(ui->dtEndDateTime->isEnabled());
    EXPECT_EQ(ui->laEndDateTime->text(), QStringLiteral("End date/time"));
    EXPECT_EQ(ui->laEndDateTime->indent(), 20);
    EXPECT_EQ(ui->laLicense->text(), QStringLiteral("License plate"));
    EXPECT_EQ(ui->laLocation->text(), QStringLiteral("Location"));
    EXPECT_EQ(ui->edLicensePlate->minimumSize(), QSize(200, 25));
    EXPECT_EQ(ui->cxDevices->text(), QStringLiteral("Devices"));
    EXPECT_TRUE(ui->cxDevices->isChecked());
    EXPECT_EQ(ui->cbLocationList->maximumWidth(), 200);
    EXPECT_EQ(ui->lvDevices->minimumSize(), QSize(200, 350));
    EXPECT_EQ(ui->lvDevices->horizontalHeaderItem(0)->text(), QStringLiteral("Devices"));
    // Sorting is on here, while the tables of the events form have it off. A row number therefore
    // says nothing about the order in which the cameras were added.
    EXPECT_TRUE(ui->lvDevices->isSortingEnabled());
    EXPECT_EQ(ui->lvDevices->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(ui->paVideo->minimumSize(), QSize(450, 350));
    // The preview is a live panel in paVideo that leaves the mouse alone.
    auto* preview = dynamic_cast<TfoViewerPanelVideo*>(form->panel());
    // The cast gives null for no panel as well as for a panel of another type, and the checks
    // below would read through it.
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getPanelType(), 1);
    EXPECT_EQ(preview->parentWidget(), ui->paVideo);
    EXPECT_FALSE(preview->mouseEnabled);
    EXPECT_FALSE(preview->selectOnChildClick);
    // Both date-time fields are disabled at this point and still belong to the order, as the
    // helper goes by the focus policy alone.
    EXPECT_EQ(viewsTabOrder(ui->cxStartDateTime, 5),
              (std::vector<std::string>{"cxStartDateTime", "dtStartDateTime", "dtEndDateTime", "edLicensePlate",
                                        "cxDevices"}));
}

TEST_F(SearchViews, PosFormWidgets)
{
    CtrlSearchPOS tab;
    TfoKovaSearchPOS* form = tab.form();
    Ui_foKovaSearchPOS* ui = form->widgets();
    EXPECT_EQ(tab.name(), "KovaSearchPos");
    EXPECT_EQ(form->objectName(), QStringLiteral("foKovaSearchPOS"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("POS"));
    EXPECT_EQ(ui->laServer->text(), QStringLiteral("Server"));
    EXPECT_EQ(ui->cxDateTimeRange->text(), QStringLiteral("Start date/time"));
    EXPECT_EQ(ui->laDateTimeRange->text(), QStringLiteral("End date/time"));
    EXPECT_EQ(ui->cxEventType->text(), QStringLiteral("Event type"));
    EXPECT_EQ(ui->cxPump->text(), QStringLiteral("Pump"));
    EXPECT_EQ(ui->cxFillingToken->text(), QStringLiteral("FillingToken"));
    EXPECT_EQ(ui->cxTicket->text(), QStringLiteral("Ticket"));
    for (QCheckBox* box : {ui->cxDateTimeRange, ui->cxEventType, ui->cxPump, ui->cxFillingToken, ui->cxTicket}) {
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(box->minimumWidth(), 125);
    }
    // All the fields are held by their base type so that one loop can check that nothing is open
    // for input while its box is off.
    for (QWidget* field : std::vector<QWidget*>{ui->dtStartDateTime, ui->dtEndDateTime, ui->cbEventType, ui->sePump,
                                                ui->edFillingToken, ui->edTicket}) {
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
    }
    // Asserted, since entry 3 is read next. It is the entry that the criteria test turns into
    // group 1 and code 2.
    ASSERT_EQ(ui->cbEventType->count(), 4);
    EXPECT_EQ(ui->cbEventType->currentText(), QStringLiteral("NozzleOut"));
    EXPECT_EQ(ui->cbEventType->itemText(3), QStringLiteral("FillingEnded"));
    EXPECT_EQ(ui->sePump->minimum(), 1);
    EXPECT_EQ(ui->sePump->maximum(), 64);
    EXPECT_EQ(ui->sePump->value(), 1);
    EXPECT_EQ(ui->laDateTimeRange->indent(), 20);
    EXPECT_EQ(ui->cbServer->maximumWidth(), 200);
    // The form's own connections: each box enables its field.
    ui->cxPump->click();
    ui->cxFillingToken->click();
    ui->cxTicket->click();
    ui->cxEventType->click();
    EXPECT_TRUE(ui->sePump->isEnabled());
    EXPECT_TRUE(ui->edFillingToken->isEnabled());
    EXPECT_TRUE(ui->edTicket->isEnabled());
    EXPECT_TRUE(ui->cbEventType->isEnabled());
    // Each check box comes directly before the field it enables, so a user can switch a criterion
    // on and go straight to its input.
    EXPECT_EQ(viewsTabOrder(ui->cbServer, 12),
              (std::vector<std::string>{"cbServer", "cxDateTimeRange", "dtStartDateTime", "dtEndDateTime",
                                        "cxEventType", "cbEventType", "cxPump", "sePump", "cxFillingToken",
                                        "edFillingToken", "cxTicket", "edTicket"}));
}

TEST_F(SearchViews, IntercomFormWidgets)
{
    CtrlSearchIntercom tab;
    TfoKovaSearchIntercom* form = tab.form();
    Ui_foKovaSearchIntercom* ui = form->widgets();
    EXPECT_EQ(tab.name(), "KovaSearchIntercom");
    EXPECT_EQ(form->objectName(), QStringLiteral("foKovaSearchIntercom"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Intercom"));
    EXPECT_EQ(ui->laKovaServer->text(), QStringLiteral("Vexor Server"));
    EXPECT_EQ(ui->laIntercomServer->text(), QStringLiteral("Intercom Server"));
    EXPECT_EQ(ui->laStation1->text(), QStringLiteral("Station 1"));
    EXPECT_EQ(ui->laStation2->text(), QStringLiteral("Station 2"));
    EXPECT_EQ(ui->laStation2->minimumSize(), QSize(125, 25));
    // All four boxes share one size, so a longer server or station name does not widen the form.
    for (QComboBox* box : {ui->cbKovaServerList, ui->cbIntercomServerList, ui->cbStationList1, ui->cbStationList2}) {
        EXPECT_EQ(box->minimumSize(), QSize(200, 25));
        EXPECT_EQ(box->maximumWidth(), 200);
    }
    EXPECT_EQ(ui->cbStationList1->itemText(0), QStringLiteral("Select station"));
    EXPECT_EQ(form->stationText1(), "Select station");
    // Without servers there is no pointer and the id is 0, so both must be expected before
    // setServers has been called.
    EXPECT_EQ(form->selectedServer(), nullptr);
    EXPECT_EQ(form->selectedServerId(), 0u);
}

}  // namespace
