// One month of the month column offscreen: where the days fall for either first weekday, what a model
// equal to the drawn one changes (nothing), the week-row selection in both directions, the navigation
// buttons, the event dot and today's border, and the grid that fills the table.
#include "client/plugins/calendar/plugin_calendar_month_view.h"
#include "tests/plugins/plugins_test_app.h"

#include "ui_plugin_calendar_day_widget.h"
#include "ui_plugin_calendar_month_view.h"

#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

void pcmvFill(PluginCalendarMonthModel& model, int year, int month, bool mondayFirst)
{
    kova::TDateTime first;
    first.encodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month), 1);
    model.year = year;
    model.monthName = first.monthName();
    model.mondayFirst = mondayFirst;
    model.days.clear();
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        PluginCalendarDay entry;
        entry.day = day;
        entry.date = first + (day - 1);
        entry.dayOfWeek = entry.date.dayOfWeek();
        model.days.push_back(entry);
    }
    model.weekdayNames = {{1, "Su"}, {2, "Mo"}, {3, "Tu"}, {4, "We"}, {5, "Th"}, {6, "Fr"}, {7, "Sa"}};
}

// The cell that shows the day number, as (row, column); (-1, -1) when none.
std::pair<int, int> pcmvCellOf(PluginCalendarMonthView& view, int day)
{
    QTableWidget* table = view.form()->twCalendar;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            auto* widget = qobject_cast<PluginCalendarDayWidget*>(table->cellWidget(row, column));
            if (widget != nullptr && widget->form()->laCurrentDay->text() == QString::number(day)) {
                return {row, column};
            }
        }
    }
    return {-1, -1};
}

std::set<int> pcmvSelectedRows(PluginCalendarMonthView& view)
{
    std::set<int> rows;
    for (QTableWidgetItem* item : view.form()->twCalendar->selectedItems()) {
        rows.insert(item->row());
    }
    return rows;
}

class PluginCalendarMonthViewTest : public ::testing::Test {
protected:
    ~PluginCalendarMonthViewTest() override { view.setModel(nullptr); }

    QApplication& app = plugins_test::application();  // before any widget
    PluginCalendarMonthModel model;
    PluginCalendarMonthView view;
};

TEST_F(PluginCalendarMonthViewTest, DaysStartInTheirWeekdayColumnAndFillUpToSixRows)
{
    struct Case {
        int year;
        int month;
        bool mondayFirst;
        std::pair<int, int> first;
        std::pair<int, int> last;
    };
    const Case cases[] = {
        {2024, 9, false, {0, 0}, {4, 1}},  // the 1st a Sunday, 30 days
        {2024, 9, true, {0, 6}, {5, 0}},  // Sunday last: the 30th is a Monday in row 5
        {2025, 3, false, {0, 6}, {5, 1}},  // 31 days from a Saturday use 6 rows
        {2024, 12, true, {0, 6}, {5, 1}},  // 31 days from a Sunday, Monday first, use 6 rows
        {2024, 12, false, {0, 0}, {4, 2}},  // the same month Sunday first: 5 rows
        {2026, 2, true, {0, 6}, {4, 5}},  // 28 days from a Sunday
    };
    for (const Case& c : cases) {
        const std::string name =
            std::to_string(c.year) + "-" + std::to_string(c.month) + (c.mondayFirst ? " Mo" : " Su");
        pcmvFill(model, c.year, c.month, c.mondayFirst);
        model.notifyViews();
        view.setModel(&model);
        EXPECT_EQ(pcmvCellOf(view, 1), c.first) << name;
        EXPECT_EQ(pcmvCellOf(view, static_cast<int>(model.days.size())), c.last) << name;
        // Cells before the 1st show nothing.
        QTableWidget* table = view.form()->twCalendar;
        for (int column = 0; column < c.first.second; ++column) {
            auto* widget = qobject_cast<PluginCalendarDayWidget*>(table->cellWidget(0, column));
            EXPECT_TRUE(widget == nullptr || widget->form()->laCurrentDay->text().isEmpty()) << name << column;
        }
        const QString firstHeading = table->horizontalHeaderItem(0)->text();
        EXPECT_EQ(firstHeading, c.mondayFirst ? "Mo" : "Su") << name;
        EXPECT_EQ(table->horizontalHeaderItem(6)->text(), c.mondayFirst ? "Su" : "Sa") << name;
    }
    EXPECT_EQ(view.form()->laMonth->text().toStdString(), model.monthName + " 2026");
}

TEST_F(PluginCalendarMonthViewTest, AnEqualModelChangesNothingNotEvenTheSelection)
{
    pcmvFill(model, 2024, 9, true);
    view.setModel(&model);
    view.form()->twCalendar->selectRow(2);
    view.form()->laMonth->setText("touched");
    model.notifyViews();
    EXPECT_EQ(pcmvSelectedRows(view), std::set<int>{2});
    EXPECT_EQ(view.form()->laMonth->text(), "touched");
}

TEST_F(PluginCalendarMonthViewTest, SelectedDayOfTheModelSelectsItsRowAndMinusOneClearsIt)
{
    pcmvFill(model, 2024, 9, true);
    view.setModel(&model);
    EXPECT_EQ(view.selectedDay().day, 0) << "no selection: the empty day";
    EXPECT_EQ(view.selectedDay().date.value(), 0);

    int changes = 0;
    view.selectionChangedHandler = [&] { ++changes; };
    model.selectedDay = 18;  // a Wednesday, row 3 with Monday first
    model.notifyViews();
    EXPECT_EQ(pcmvSelectedRows(view), std::set<int>{3});
    EXPECT_GT(changes, 0);
    // The row's first day of the month.
    EXPECT_EQ(view.selectedDay().day, 16);

    model.selectedDay = -1;
    model.notifyViews();
    EXPECT_TRUE(pcmvSelectedRows(view).empty());
    EXPECT_EQ(view.selectedDay().day, 0);

    model.selectedDay = 1;
    model.notifyViews();
    EXPECT_EQ(pcmvSelectedRows(view), std::set<int>{0});
    EXPECT_EQ(view.selectedDay().day, 1);
}

TEST_F(PluginCalendarMonthViewTest, CellsLeftEmptyByAnotherMonthAnswerWithNoDay)
{
    pcmvFill(model, 2024, 10, true);  // the 1st a Tuesday: row 0 holds the 1st to the 6th
    view.setModel(&model);
    pcmvFill(model, 2024, 9, true);  // the 1st a Sunday: row 0 holds the 1st alone
    model.notifyViews();
    view.form()->twCalendar->selectRow(0);
    const PluginCalendarDay day = view.selectedDay();
    EXPECT_EQ(day.day, 1);
    EXPECT_EQ(day.date.format("yyyy-mm-dd"), "2024-09-01") << "not a day of the month shown before";
    EXPECT_TRUE(view.rowHoldsSelection(1));
    EXPECT_FALSE(view.rowHoldsSelection(2));
}

TEST_F(PluginCalendarMonthViewTest, ClickingADaySelectsItsWeekRow)
{
    pcmvFill(model, 2024, 9, false);
    view.resize(345, 260);
    view.show();
    view.setModel(&model);
    int changes = 0;
    view.selectionChangedHandler = [&] { ++changes; };
    const auto cell = pcmvCellOf(view, 12);  // Thursday, row 1 with Sunday first
    ASSERT_EQ(cell, std::make_pair(1, 4));
    QWidget* widget = view.form()->twCalendar->cellWidget(cell.first, cell.second);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(pcmvSelectedRows(view), std::set<int>{1});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view.selectedDay().day, 8);
    EXPECT_EQ(view.form()->twCalendar->selectedItems().size(), 7);
    view.hide();
}

TEST_F(PluginCalendarMonthViewTest, NavigationButtonsFollowTheModelAndRunTheirHandlers)
{
    EXPECT_TRUE(view.form()->btPrev->isHidden());
    EXPECT_TRUE(view.form()->btNext->isHidden());
    pcmvFill(model, 2024, 9, false);
    view.setModel(&model);
    EXPECT_TRUE(view.form()->btNext->isHidden()) << "false as by default: still hidden";
    model.navigationVisible = true;
    model.notifyViews();
    EXPECT_FALSE(view.form()->btPrev->isHidden());
    EXPECT_FALSE(view.form()->btNext->isHidden());
    int previous = 0;
    int next = 0;
    view.previousHandler = [&] { ++previous; };
    view.nextHandler = [&] { ++next; };
    view.form()->btPrev->click();
    view.form()->btNext->click();
    view.form()->btNext->click();
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(next, 2);
    model.navigationVisible = false;
    model.notifyViews();
    EXPECT_TRUE(view.form()->btPrev->isHidden());
    EXPECT_TRUE(view.form()->btNext->isHidden());
}

TEST_F(PluginCalendarMonthViewTest, EventDotAndTodayBorderFollowTheDays)
{
    pcmvFill(model, 2024, 9, false);
    model.days[4].hasEvent = true;
    model.days[9].isToday = true;
    view.setModel(&model);
    QTableWidget* table = view.form()->twCalendar;
    auto dayWidget = [&](int day) {
        const auto cell = pcmvCellOf(view, day);
        return qobject_cast<PluginCalendarDayWidget*>(table->cellWidget(cell.first, cell.second));
    };
    EXPECT_FALSE(dayWidget(5)->form()->laHasEvent->isHidden());
    EXPECT_TRUE(dayWidget(6)->form()->laHasEvent->isHidden());
    EXPECT_EQ(dayWidget(10)->form()->frContainer->styleSheet(), PluginCalendarMonthView::kTodayStyle);
    EXPECT_TRUE(dayWidget(11)->form()->frContainer->styleSheet().isEmpty());

    // The next month reuses the cells: the border and the dot go with the old days.
    PluginCalendarDayWidget* reused = dayWidget(10);
    pcmvFill(model, 2024, 10, false);
    model.notifyViews();
    EXPECT_TRUE(reused->form()->frContainer->styleSheet().isEmpty());
    for (const PluginCalendarDay& day : model.days) {
        EXPECT_TRUE(dayWidget(day.day)->form()->laHasEvent->isHidden()) << day.day;
    }
}

TEST_F(PluginCalendarMonthViewTest, GridFillsTheTableBelowItsHeaderInEqualParts)
{
    pcmvFill(model, 2024, 9, false);
    view.setModel(&model);
    view.show();
    for (const QSize size : {QSize(345, 260), QSize(702, 260)}) {
        view.resize(size);
        QTableWidget* table = view.form()->twCalendar;
        const int width = table->width() / 7;
        const int height = (table->height() - table->horizontalHeader()->height()) / 6;
        for (int column = 0; column < 7; ++column) {
            EXPECT_EQ(table->columnWidth(column), width) << size.width();
        }
        for (int row = 0; row < 6; ++row) {
            EXPECT_EQ(table->rowHeight(row), height) << size.width();
        }
        EXPECT_GT(width, size.width() / 8);
    }
    view.hide();
}

}  // namespace
