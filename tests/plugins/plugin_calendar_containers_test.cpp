// The calendar page's containers: month views stack from the top of the column in the order added with
// the filler last, the column reports each of its resizes, and its model changes nothing shown.
#include "client/plugins/calendar/plugin_calendar_containers.h"
#include "tests/plugins/plugins_test_app.h"

#include "ui_plugin_calendar_master_view.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(PluginCalendarContainers, MonthsStackFromTheTopWithTheFillerLast)
{
    plugins_test::application();
    PluginCalendarView page;
    PluginCalendarMasterView column;
    PluginCalendarDetailView detail;
    page.addMaster(&column);
    page.addDetail(&detail);
    QWidget months[3];
    for (QWidget& month : months) {
        month.setFixedHeight(120);
        column.addWidget(&month);
    }
    QVBoxLayout* layout = column.form()->verticalLayout;
    ASSERT_EQ(layout->count(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layout->itemAt(i)->widget(), &months[i]) << i;
    }
    EXPECT_EQ(layout->itemAt(3)->widget(), column.filler());

    page.resize(1013, 700);
    page.show();
    EXPECT_EQ(months[0].y(), 0);
    EXPECT_EQ(months[1].y(), months[0].geometry().bottom() + 1);
    EXPECT_EQ(months[2].y(), months[1].geometry().bottom() + 1);
    EXPECT_GT(column.filler()->height(), 0) << "the filler takes the rest";
    EXPECT_EQ(column.availableHeight(), column.form()->widget->height());
    EXPECT_GT(column.availableHeight(), 360);
    EXPECT_LE(column.width(), 350);

    column.removeWidget(&months[1]);
    EXPECT_EQ(layout->count(), 3);
    EXPECT_EQ(layout->itemAt(2)->widget(), column.filler());
    page.hide();
    for (QWidget& month : months) {
        column.removeWidget(&month);
        month.setParent(nullptr);
    }
}

TEST(PluginCalendarContainers, ColumnReportsEachResizeAndItsModelShowsNothing)
{
    plugins_test::application();
    PluginCalendarView page;
    PluginCalendarMasterView column;
    page.addMaster(&column);
    page.resize(1013, 400);  // no handler yet: nothing happens
    page.show();
    int resized = 0;
    column.resizedHandler = [&] { ++resized; };
    page.resize(1013, 800);
    EXPECT_EQ(resized, 1);
    page.resize(1013, 600);
    EXPECT_EQ(resized, 2);
    page.resize(1100, 600);  // the column keeps its width and height
    EXPECT_EQ(resized, 2);

    const QPixmap before = column.grab();
    PluginCalendarModel model;
    model.monthCount = 3;
    column.setModel(&model);
    EXPECT_EQ(model.registeredViews().size(), 1u);
    model.notifyViews();
    column.setModel(nullptr);
    EXPECT_TRUE(model.registeredViews().empty());
    EXPECT_EQ(column.grab().toImage(), before.toImage());
    page.hide();
}

}  // namespace
