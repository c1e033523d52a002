// The month column: the first selection, the number of months from the column's height, the selected day
// carried into the next month (also into a shorter one), the day clicked, the marks of today and of event
// days, the week start of ICU's default locale, and the months reused from the spare list.
#include "client/plugins/calendar/ctrl_plugin_calendar_master.h"
#include "tests/plugins/plugin_calendar_locale.h"
#include "tests/plugins/plugins_test_app.h"

#include "common/platform/platform_locale.h"

#include "ui_plugin_calendar_master_view.h"
#include "ui_plugin_calendar_month_view.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using vms_common::kova_core::plugin::Calendar;
using vms_common::kova_core::plugin::Event;

std::string pccmText(const kova::TDateTime& date)
{
    return date.value() <= 0 ? std::string("none") : date.format("yyyy-mm-dd");
}

kova::TDateTime pccmDay(int year, int month, int day)
{
    kova::TDateTime date;
    date.encodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day));
    return date;
}

class CtrlPluginCalendarMasterTest : public ::testing::Test {
protected:
    ~CtrlPluginCalendarMasterTest() override { column.view().hide(); }

    void start(int months)
    {
        model.monthCount = months;
        column.setModel(&model);
        column.setActive(true);
    }

    // Moves the first shown month forward to that month number.
    void goTo(int month)
    {
        for (int step = 0; step < 12 && column.shownMonths().front()->date().month() != month; ++step) {
            column.nextMonth();
        }
        ASSERT_EQ(column.shownMonths().front()->date().month(), month);
    }

    QApplication& app = plugins_test::application();  // before any widget
    plugins_test::ScopedIcuLocale locale{"en_GB"};
    Calendar calendar;
    PluginCalendarModel model;
    CtrlPluginCalendarMaster column{&calendar};
    int changes = 0;
    bool counting = [this] {
        column.onChanged = [this] { ++changes; };
        return true;
    }();
};

TEST_F(CtrlPluginCalendarMasterTest, FirstActivationSelectsDayOneOfTheFirstMonthNotToday)
{
    start(2);
    ASSERT_EQ(column.shownMonths().size(), 2u);
    const kova::TDateTime now = kova::TDateTime::now();
    EXPECT_EQ(pccmText(model.selectedDate), pccmText(pccmDay(now.year(), now.month(), 1)));
    EXPECT_GE(changes, 1);
    EXPECT_EQ(column.shownMonths()[0]->model().selectedDay, 1);
    EXPECT_LT(column.shownMonths()[1]->model().selectedDay, 1);
    EXPECT_TRUE(column.shownMonths()[0]->model().navigationVisible);
    EXPECT_FALSE(column.shownMonths()[1]->model().navigationVisible);
    EXPECT_EQ(column.shownMonths()[1]->date().month(), now.month() % 12 + 1);
    QVBoxLayout* layout = column.view().form()->verticalLayout;
    EXPECT_EQ(layout->itemAt(0)->widget(), &column.shownMonths()[0]->view());
    EXPECT_EQ(layout->itemAt(1)->widget(), &column.shownMonths()[1]->view());
}

TEST_F(CtrlPluginCalendarMasterTest, MonthsThatOnlyJustFitLeaveOneOut)
{
    start(1);
    column.view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column.view()));
    const int month = column.shownMonths().front()->view().height();
    ASSERT_EQ(month, 260);
    const QMargins margins = column.view().form()->verticalLayout_2->contentsMargins();
    struct Case {
        int available;
        int months;
    };
    // Growing only: the column is held at the height of the months it shows.
    for (const Case& c : {Case{month, 1}, Case{month + month / 2, 1}, Case{2 * month + month / 100, 1},
                          Case{2 * month + month / 10, 2}, Case{3 * month, 2}, Case{3 * month + month / 2, 3}}) {
        column.view().resize(350, c.available + margins.top() + margins.bottom());
        EXPECT_EQ(column.view().availableHeight(), c.available);
        EXPECT_EQ(model.monthCount, c.months) << c.available;
        EXPECT_EQ(column.shownMonths().size(), static_cast<size_t>(c.months)) << c.available;
    }
}

TEST_F(CtrlPluginCalendarMasterTest, NextCarriesTheSelectedDayIntoTheFollowingMonth)
{
    start(1);
    goTo(12);
    const int year = column.shownMonths().front()->date().year();
    model.selectedDate = pccmDay(year, 12, 10);
    column.rebuild();
    EXPECT_EQ(pccmText(model.selectedDate), pccmText(pccmDay(year, 12, 10)));
    column.nextMonth();
    EXPECT_EQ(column.shownMonths().front()->date().month(), 1);
    EXPECT_EQ(pccmText(model.selectedDate), pccmText(pccmDay(year + 1, 1, 10)));
    EXPECT_EQ(column.shownMonths().front()->model().selectedDay, 10);
    column.previousMonth();
    EXPECT_EQ(pccmText(model.selectedDate), pccmText(pccmDay(year, 12, 10)));
}

TEST_F(CtrlPluginCalendarMasterTest, TheThirtyFirstBecomesTheLastDayOfAShorterMonth)
{
    start(1);
    goTo(10);
    const int year = column.shownMonths().front()->date().year();
    model.selectedDate = pccmDay(year, 10, 31);
    column.rebuild();
    column.nextMonth();
    EXPECT_EQ(pccmText(model.selectedDate), pccmText(pccmDay(year, 11, 30)));
}

TEST_F(CtrlPluginCalendarMasterTest, ClickedDaySelectsItsDateAndClearsTheOtherMonths)
{
    start(2);
    column.view().show();
    CtrlPluginCalendarMonth& second = *column.shownMonths()[1];
    const int changesBefore = changes;
    // The 15th's row; with Monday first its first day of the month is the Monday of that week.
    const kova::TDateTime fifteenth = pccmDay(second.date().year(), second.date().month(), 15);
    const int monday = 15 - (fifteenth.dayOfWeek() + 5) % 7;
    QTableWidget* table = second.view().form()->twCalendar;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 7; ++column) {
            auto* widget = qobject_cast<PluginCalendarDayWidget*>(table->cellWidget(row, column));
            if (widget != nullptr && widget->day().day == 15) {
                QTest::mouseClick(widget, Qt::LeftButton);
            }
        }
    }
    EXPECT_EQ(pccmText(model.selectedDate),
              pccmText(pccmDay(second.date().year(), second.date().month(), std::max(monday, 1))));
    EXPECT_GT(changes, changesBefore);
    EXPECT_LT(column.shownMonths()[0]->model().selectedDay, 1);
    EXPECT_EQ(column.shownMonths()[0]->view().selectedDay().day, 0);

    // A selection that ends up empty leaves the date and the other months alone.
    const kova::TDateTime kept = model.selectedDate;
    table->clearSelection();
    EXPECT_EQ(second.model().selectedDay, 0);
    EXPECT_EQ(pccmText(model.selectedDate), pccmText(kept));
    EXPECT_LT(column.shownMonths()[0]->model().selectedDay, 1);
}

TEST_F(CtrlPluginCalendarMasterTest, MonthMarksEventDaysAndTheLocalToday)
{
    Event once;
    once.startDayCount = pccmDay(2024, 5, 15).value() + 0.4;
    once.endDayCount = once.startDayCount + 0.1;
    once.rule.frequency = "daily";  // interval 0: no repetition
    Event deleted = once;
    deleted.startDayCount = pccmDay(2024, 5, 20).value() + 0.4;
    deleted.endDayCount = deleted.startDayCount + 0.1;
    deleted.deleted = true;
    Event unknown = once;
    unknown.startDayCount = pccmDay(2024, 5, 22).value() + 0.4;
    unknown.endDayCount = unknown.startDayCount + 0.1;
    unknown.rule.frequency = "hourly";
    calendar.events = {once, deleted, unknown};
    CtrlPluginCalendarMonth month;
    month.load(pccmDay(2024, 5, 3), &calendar);
    std::set<int> marked;
    for (const PluginCalendarDay& day : month.model().days) {
        if (day.hasEvent) {
            marked.insert(day.day);
        }
        EXPECT_EQ(day.dayOfWeek, day.date.dayOfWeek());
    }
    EXPECT_EQ(marked, std::set<int>{15});
    EXPECT_EQ(month.model().days.size(), 31u);
    EXPECT_EQ(month.model().monthName, "May");
    EXPECT_EQ(month.model().year, 2024);
    EXPECT_EQ(month.model().weekdayNames.at(1), "Su");
    month.load(pccmDay(2024, 2, 3), nullptr);
    EXPECT_EQ(month.model().days.size(), 29u);
    month.select(29);
    EXPECT_EQ(pccmText(month.selectedDate()), "2024-02-29");

    const kova::TDateTime now = kova::TDateTime::now();
    month.load(now, &calendar);
    int today = 0;
    for (const PluginCalendarDay& day : month.model().days) {
        if (day.isToday) {
            today = day.day;
        }
    }
    EXPECT_EQ(today, now.day()) << "today is the local date";
}

TEST_F(CtrlPluginCalendarMasterTest, WeekStartFollowsIcusDefaultLocale)
{
    CtrlPluginCalendarMonth month;
    {
        plugins_test::ScopedIcuLocale british("en_GB");
        EXPECT_EQ(vexor::platform::firstDayOfWeek(), 2);
        EXPECT_TRUE(vexor::platform::uses24HourClock());
        month.load(pccmDay(2024, 9, 1), nullptr);
        EXPECT_TRUE(month.model().mondayFirst);
    }
    {
        plugins_test::ScopedIcuLocale american("en_US");
        EXPECT_EQ(vexor::platform::firstDayOfWeek(), 1);
        EXPECT_FALSE(vexor::platform::uses24HourClock());
        month.load(pccmDay(2024, 9, 1), nullptr);
        EXPECT_FALSE(month.model().mondayFirst);
    }
}

TEST_F(CtrlPluginCalendarMasterTest, MonthsLeavingTheColumnAreReused)
{
    start(3);
    std::set<const PluginCalendarMonthView*> views;
    for (const auto& month : column.shownMonths()) {
        views.insert(&month->view());
    }
    model.monthCount = 1;
    column.rebuild();
    EXPECT_EQ(column.shownMonths().size(), 1u);
    EXPECT_EQ(column.spareCount(), 2u);
    model.monthCount = 3;
    column.rebuild();
    EXPECT_EQ(column.spareCount(), 0u);
    for (const auto& month : column.shownMonths()) {
        EXPECT_EQ(views.count(&month->view()), 1u) << "a new month widget was made";
    }
    column.setActive(false);
    EXPECT_TRUE(column.view().isHidden());
    for (const auto& month : column.shownMonths()) {
        EXPECT_TRUE(month->view().isHidden());
    }
}

}  // namespace
