// The period picker: day ranges chosen by click and shift-click on the calendar, the period it gives, and
// the dialog around it.
#include "client/widgets/pickers/date_time_filter_picker.h"
#include "client/widgets/pickers/date_time_picker_dialog.h"
#include "client/widgets/pickers/range_selectable_calendar.h"

#include "tests/widgets/widgets_test_support.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// Must equal the background the calendar gives the days of a range: highlighted() compares it
// exactly, so a new shade there has to be changed here as well.
const QColor kRangeColour(189, 228, 61);

// A calendar on screen showing March 2024, clicked as the operator clicks it.
class CalendarTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        picker.show();
        calendar().setCurrentPage(2024, 3);
        // This is the object name Qt gives the table inside its calendar widget. The assertion
        // stops a test before its body if no such table is found.
        view = calendar().findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(view, nullptr);
    }

    RangeSelectableCalendar& calendar() { return *picker.calendar(); }

    // Clicks a day of March 2024 between the 8th and the 22nd (day numbers the grid shows only once).
    void click(int day, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Shown with March 2024, the grid also holds the last days of February and the first of
        // April, so a 5 or a 27 could be found twice. A failed assertion leaves only this
        // function, not the test that called it.
        ASSERT_TRUE(day >= 8 && day <= 22);
        QAbstractItemModel* model = view->model();
        // Row 0 names the weekdays, column 0 numbers the weeks.
        for (int row = 1; row < model->rowCount(); ++row) {
            for (int column = 1; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                // A cell is recognised by the text it displays; the grid position of a date
                // depends on the first day of the week, so it is not computed.
                if (model->data(index).toString() == QString::number(day)) {
                    const QPoint centre = view->visualRect(index).center();
                    // visualRect gives viewport coordinates, and the viewport is what receives a
                    // table's mouse events. The modifiers go with both press and release.
                    widgets_test::press(view->viewport(), centre, Qt::LeftButton, modifiers);
                    widgets_test::release(view->viewport(), centre, Qt::LeftButton, modifiers);
                    return;
                }
            }
        }
        FAIL() << "day " << day << " not on the calendar";
    }

    bool highlighted(int day)
    {
        // A day without a format of its own has an empty brush, whose colour is black, so it does
        // not count as highlighted.
        return calendar().dateTextFormat(QDate(2024, 3, day)).background().color() == kRangeColour;
    }

    int highlightedDays()
    {
        int count = 0;
        for (int day = 1; day <= 31; ++day) {
            count += highlighted(day) ? 1 : 0;
        }
        return count;
    }

    DateTimeFilterPicker picker;
    // Owned by the picker's calendar; found anew in SetUp for each test.
    QTableView* view = nullptr;
};

}  // namespace

TEST_F(CalendarTest, APlainClickIsOneDayFromFiveToEleven)
{
    click(12);
    EXPECT_EQ(calendar().selectedDate(), QDate(2024, 3, 12));
    EXPECT_EQ(picker.startDateTime(), QDateTime(QDate(2024, 3, 12), QTime(5, 0), Qt::LocalTime));
    EXPECT_EQ(picker.endDateTime(), QDateTime(QDate(2024, 3, 12), QTime(23, 0), Qt::LocalTime));
    EXPECT_EQ(picker.startDateTime().timeSpec(), Qt::LocalTime);
    // A single day is the selection but no range, so nothing is coloured.
    EXPECT_EQ(highlightedDays(), 0);
    picker.startTimeEdit()->setTime(QTime(7, 30));
    // The time is read from the edit when asked for: the change shows without another click on the
    // calendar.
    EXPECT_EQ(picker.startDateTime().time(), QTime(7, 30));
}

TEST_F(CalendarTest, ShiftClickThreeDaysOnHighlightsFourFourDaysCollapses)
{
    click(12);
    click(15, Qt::ShiftModifier);
    EXPECT_EQ(calendar().rangeStart(), QDate(2024, 3, 12));
    EXPECT_EQ(calendar().rangeEnd(), QDate(2024, 3, 15));
    // Both ends count: 12, 13, 14 and 15 are four days, the longest range that is kept.
    EXPECT_EQ(highlightedDays(), 4);
    for (int day = 12; day <= 15; ++day) {
        EXPECT_TRUE(highlighted(day)) << day;
        EXPECT_EQ(calendar().dateTextFormat(QDate(2024, 3, day)).foreground().color(), QColor(Qt::black));
    }
    EXPECT_EQ(picker.endDateTime(), QDateTime(QDate(2024, 3, 15), QTime(23, 0), Qt::LocalTime));
    EXPECT_FALSE(widgets_test::saveScreenshot(picker.grab().toImage(), "date_range_four_days").empty());

    // The plain click sets a new anchor. From 12 to 16 would be five days, so the range shrinks to
    // the day just clicked: start and end are both the 16th, without highlight.
    click(12);
    click(16, Qt::ShiftModifier);
    EXPECT_EQ(highlightedDays(), 0) << "a range over four days collapses";
    EXPECT_EQ(calendar().rangeStart(), QDate(2024, 3, 16));
    EXPECT_EQ(calendar().rangeEnd(), QDate(2024, 3, 16));
}

TEST_F(CalendarTest, ShiftClickBeforeTheAnchorEndsOnTheAnchor)
{
    click(15);
    click(13, Qt::ShiftModifier);
    // The ends are put in order, so the earlier day is the start although it was clicked second.
    EXPECT_EQ(calendar().rangeStart(), QDate(2024, 3, 13));
    EXPECT_EQ(calendar().rangeEnd(), QDate(2024, 3, 15));
    EXPECT_EQ(highlightedDays(), 3);
    EXPECT_EQ(picker.startDateTime(), QDateTime(QDate(2024, 3, 13), QTime(5, 0), Qt::LocalTime));
    // The anchor stays: another shift-click measures from it.
    click(18, Qt::ShiftModifier);
    // Measured from the 15th, the 18th makes four days. Measured from the 13th it would be six and
    // collapse, so this tells the two apart.
    EXPECT_EQ(calendar().rangeStart(), QDate(2024, 3, 15));
    EXPECT_EQ(calendar().rangeEnd(), QDate(2024, 3, 18));
    EXPECT_EQ(highlightedDays(), 4);
}

TEST_F(CalendarTest, APlainClickClearsTheHighlight)
{
    click(10);
    click(12, Qt::ShiftModifier);
    EXPECT_EQ(highlightedDays(), 3);
    click(20);
    EXPECT_EQ(highlightedDays(), 0);
    EXPECT_EQ(calendar().rangeStart(), QDate(2024, 3, 20));
}

TEST(DateTimePickerDialog, ButtonsFormAndDragging)
{
    // There is no fixture here, and a widget needs the application object to exist first.
    widgets_test::app();
    DateTimePickerDialog dialog;
    EXPECT_EQ(dialog.size(), QSize(459, 385));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Date and time"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.picker()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog.picker()->startTimeEdit()->time(), QTime(5, 0));
    EXPECT_EQ(dialog.picker()->endTimeEdit()->time(), QTime(23, 0));
    EXPECT_EQ(dialog.picker()->startTimeEdit()->displayFormat(), QStringLiteral("hh:mm:ss"));
    dialog.move(100, 100);
    dialog.show();

    const QPoint start = dialog.pos();
    widgets_test::press(&dialog, QPoint(10, 10));
    // A move without a held button must neither shift the dialog nor disturb the grabbed point.
    widgets_test::move(&dialog, QPoint(30, 25), Qt::NoButton);
    EXPECT_EQ(dialog.pos(), start) << "no button, no drag";
    widgets_test::move(&dialog, QPoint(30, 25), Qt::LeftButton);
    // The dialog moves by the distance from the grabbed point: (30, 25) - (10, 10) = (20, 15).
    EXPECT_EQ(dialog.pos(), start + QPoint(20, 15));
    widgets_test::release(&dialog, QPoint(30, 25));

    dialog.picker()->calendar()->setCurrentPage(2024, 3);
    const QImage shot = dialog.grab().toImage();
    EXPECT_FALSE(widgets_test::saveScreenshot(shot, "date_time_picker_dialog").empty());

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    // Rejected is also the result a new dialog starts with, so the signal count is what proves
    // that the button worked.
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancel has closed the dialog; it is shown again so that the search button is tried on an
    // open one.
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("searchButton"))->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.startDateTime(), dialog.picker()->startDateTime());
}
