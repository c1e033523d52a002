// The calendar plug-in's Designer forms: object names, texts and the properties their hosts rely on, after
// set-up and again after the translation step ran a second time.
#include "tests/plugins/plugins_test_app.h"

#include "client/widgets/base/custom_widget.h"
#include "client/widgets/controls/custom_table_widget.h"

#include "ui_plugin_calendar_day_widget.h"
#include "ui_plugin_calendar_detail_view.h"
#include "ui_plugin_calendar_event_dialog.h"
#include "ui_plugin_calendar_master_view.h"
#include "ui_plugin_calendar_month_view.h"
#include "ui_plugin_calendar_view.h"
#include "ui_plugin_calendar_week_view.h"

#include <QDialog>
#include <QHeaderView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PcfProperty {
    const char* object;
    const char* property;
    const char* value;
};

void pcfCheck(QWidget& top, const std::vector<PcfProperty>& cases)
{
    for (const PcfProperty& c : cases) {
        QObject* object = top.objectName() == c.object ? &top : top.findChild<QObject*>(c.object);
        ASSERT_NE(object, nullptr) << c.object;
        EXPECT_EQ(object->property(c.property).toString().toStdString(), c.value) << c.object << "." << c.property;
    }
}

TEST(PluginCalendarForms, EventDialogForm)
{
    plugins_test::application();
    QDialog dialog;
    Ui_PluginCalendarEventDialog ui;
    ui.setupUi(&dialog);
    const std::vector<PcfProperty> texts = {
        {"PluginCalendarEventDialog", "windowTitle", "Edit Event"},
        {"laTitleBar", "text", "Edit Event"},
        {"laSummary", "text", "Summary"},
        {"edSummary", "text", ""},
        {"laStart", "text", "Start"},
        {"label", "text", "-"},
        {"laEnd", "text", "End"},
        {"label_2", "text", "-"},
        {"laPattern", "text", "Pattern"},
        {"laFreq", "text", "Frequency"},
        {"laInterval", "text", "Interval"},
        {"cxMonday", "text", "Monday"},
        {"cxTuesday", "text", "Tuesday"},
        {"cxWednesday", "text", "Wednesday"},
        {"cxThursday", "text", "Thursday"},
        {"cxFriday", "text", "Friday"},
        {"cxSaturday", "text", "Saturday"},
        {"cxSunday", "text", "Sunday"},
        {"laRange", "text", "Range"},
        {"rbRangeEndNever", "text", "End never"},
        {"rbRangeEndBy", "text", "End by"},
        {"rbRangeEndAfter", "text", "End after"},
        {"laRangeTimes", "text", "Times"},
        {"laMacros", "text", "Macros"},
        {"laServerMacros", "text", "Server macro"},
        {"btServerMacroStart", "text", "Start"},
        {"btServerMacroEnd", "text", "End"},
        {"laViewermacros", "text", "Viewer macro"},
        {"btViewerMacroStart", "text", "Start"},
        {"btViewerMacroEnd", "text", "End"},
        {"laError", "styleSheet", "color:red;"},
        {"laError", "placeholderText", "Display validation errors here"},
        {"btSave", "text", "Save"},
        {"btDelete1", "text", "Delete"},
        {"btCancel", "text", "Cancel"},
    };
    for (const char* stage : {"built", "retranslated"}) {
        SCOPED_TRACE(stage);
        pcfCheck(dialog, texts);
        EXPECT_EQ(dialog.size(), QSize(550, 660));
        EXPECT_EQ(dialog.minimumWidth(), 550);
        EXPECT_EQ(dialog.maximumWidth(), 550);
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(ui.laTitleBar->alignment(), Qt::AlignCenter);
        EXPECT_EQ(ui.laTitleBar->minimumHeight(), 25);
        EXPECT_EQ(ui.laTitleBar->maximumHeight(), 25);
        EXPECT_EQ(ui.edSummary->maximumHeight(), 25);
        ASSERT_EQ(ui.cbFrequency->count(), 4);
        EXPECT_EQ(ui.cbFrequency->itemText(0), "Daily");
        EXPECT_EQ(ui.cbFrequency->itemText(1), "Weekly");
        EXPECT_EQ(ui.cbFrequency->itemText(2), "Monthly");
        EXPECT_EQ(ui.cbFrequency->itemText(3), "Yearly");
        // The editors keep the toolkit's range, so neither the interval nor the count passes 99.
        for (QSpinBox* box : {ui.sbInterval, ui.sbCount}) {
            EXPECT_EQ(box->minimum(), 0);
            EXPECT_EQ(box->maximum(), 99);
        }
        EXPECT_EQ(ui.sbCount->minimumWidth(), 50);
        EXPECT_EQ(ui.sbCount->maximumWidth(), 50);
        EXPECT_EQ(ui.frPattern->minimumHeight(), 225);
        EXPECT_EQ(ui.btSave->minimumSize(), QSize(75, 25));
        EXPECT_EQ(ui.btSave->maximumSize(), QSize(75, 25));
        EXPECT_EQ(ui.btDelete1->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        EXPECT_EQ(ui.btDelete1->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(ui.laPattern->palette().color(QPalette::Active, QPalette::WindowText), QColor(128, 128, 128));
        EXPECT_EQ(ui.laMacros->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(128, 128, 128));
        EXPECT_EQ(ui.frame->frameShape(), QFrame::StyledPanel);
        EXPECT_EQ(ui.line_3->frameShape(), QFrame::HLine);
        EXPECT_EQ(ui.line_3->frameShadow(), QFrame::Sunken);
        // One auto-exclusive group, none on.
        for (QRadioButton* button : {ui.rbRangeEndNever, ui.rbRangeEndBy, ui.rbRangeEndAfter}) {
            EXPECT_FALSE(button->isChecked());
            EXPECT_TRUE(button->autoExclusive());
            EXPECT_EQ(button->parentWidget(), ui.frRange);
        }
        EXPECT_FALSE(ui.dpStartDate->calendarPopup());
        // The border frame holds the blocks top to bottom in this order.
        const std::vector<QWidget*> blocks = {ui.frame, ui.frPattern, ui.frRange, ui.frMacros, ui.line_3, ui.frButtons};
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(ui.verticalLayout_5->indexOf(blocks[i]), static_cast<int>(i));
        }
        ui.retranslateUi(&dialog);
    }
}

TEST(PluginCalendarForms, PageAndColumnForms)
{
    plugins_test::application();
    QWidget page;
    Ui_PluginCalendarView pageUi;
    pageUi.setupUi(&page);
    pcfCheck(page, {{"PluginCalendarView", "windowTitle", "Form"}});
    EXPECT_EQ(page.size(), QSize(1013, 300));
    EXPECT_EQ(page.minimumHeight(), 300);
    EXPECT_EQ(page.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(pageUi.horizontalLayout->indexOf(pageUi.paMaster), 0);
    EXPECT_EQ(pageUi.horizontalLayout->indexOf(pageUi.paDetail), 1);
    EXPECT_EQ(pageUi.paDetail->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(pageUi.gridLayoutMaster->spacing(), 0);
    EXPECT_EQ(pageUi.gridLayoutDetail->contentsMargins(), QMargins(0, 0, 0, 0));
    // The month column keeps its width whatever room the page has.
    page.resize(1600, 900);
    page.show();
    EXPECT_EQ(pageUi.paMaster->width(), 350);
    EXPECT_EQ(pageUi.paMaster->minimumSize(), QSize(350, 300));
    page.hide();

    QCustomWidget master;
    Ui_PluginCalendarMasterView masterUi;
    masterUi.setupUi(&master);
    pcfCheck(master, {{"PluginCalendarMasterView", "windowTitle", "PluginCalendarMasterView"}});
    EXPECT_EQ(master.size(), QSize(376, 494));
    EXPECT_EQ(master.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(masterUi.verticalLayout->sizeConstraint(), QLayout::SetNoConstraint);
    EXPECT_EQ(masterUi.gridLayout_2->itemAtPosition(0, 0)->layout(), masterUi.verticalLayout);

    QWidget detail;
    Ui_PluginCalendarDetailView detailUi;
    detailUi.setupUi(&detail);
    pcfCheck(detail, {{"PluginCalendarDetailView", "windowTitle", "CalendarDetailView"}});
    EXPECT_EQ(detail.size(), QSize(947, 629));
    EXPECT_EQ(detailUi.gridLayout_2->itemAtPosition(0, 0)->layout(), detailUi.gridLayout);
    EXPECT_EQ(detailUi.gridLayout->spacing(), 0);
}

TEST(PluginCalendarForms, MonthAndDayForms)
{
    plugins_test::application();
    QCustomWidget month;
    Ui_PluginCalendarMonthView ui;
    ui.setupUi(&month);
    pcfCheck(month, {{"PluginCalendarMonthView", "windowTitle", "Form"},
                     {"laMonth", "text", ""},  // the month is written by the view, never a sample
                     {"btPrev", "text", ""},
                     {"btNext", "text", ""}});
    EXPECT_EQ(month.size(), QSize(345, 260));
    ASSERT_EQ(ui.twCalendar->columnCount(), 7);
    EXPECT_EQ(ui.twCalendar->rowCount(), 6);
    const char* heads[] = {"sun", "mo", "tue", "wed", "thu", "fri", "sat"};
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(ui.twCalendar->horizontalHeaderItem(column)->text().toStdString(), heads[column]);
    }
    EXPECT_EQ(ui.twCalendar->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(ui.twCalendar->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(ui.twCalendar->hasAutoScroll());
    EXPECT_EQ(ui.twCalendar->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(ui.twCalendar->tabKeyNavigation());
    EXPECT_FALSE(ui.twCalendar->showDropIndicator());
    EXPECT_FALSE(ui.twCalendar->dragDropOverwriteMode());
    EXPECT_EQ(ui.twCalendar->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(ui.twCalendar->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(ui.twCalendar->wordWrap());
    EXPECT_FALSE(ui.twCalendar->isCornerButtonEnabled());
    EXPECT_EQ(ui.twCalendar->horizontalHeader()->minimumSectionSize(), 25);
    EXPECT_FALSE(ui.twCalendar->horizontalHeader()->highlightSections());
    EXPECT_TRUE(ui.twCalendar->verticalHeader()->isHidden());
    EXPECT_EQ(ui.twCalendar->verticalHeader()->defaultSectionSize(), 25);
    EXPECT_EQ(ui.btPrev->minimumSize(), QSize(25, 25));
    EXPECT_EQ(ui.btNext->maximumSize(), QSize(25, 25));
    EXPECT_EQ(ui.btNext->iconSize(), QSize(16, 25));
    EXPECT_EQ(ui.btPrev->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    EXPECT_EQ(ui.frHeader->minimumHeight(), 25);
    EXPECT_EQ(ui.verticalLayout->contentsMargins().top(), 9);
    // The month cannot grow in height.
    QWidget holder;
    QVBoxLayout layout(&holder);
    layout.addWidget(&month);
    holder.resize(400, 900);
    holder.show();
    EXPECT_EQ(month.height(), 260);
    holder.hide();
    layout.removeWidget(&month);
    month.setParent(nullptr);

    QCustomWidget day;
    Ui_PluginCalendarDayWidget dayUi;
    dayUi.setupUi(&day);
    pcfCheck(day, {{"PluginCalendarDayWidget", "windowTitle", "Form"},
                   {"laCurrentDay", "text", "22"},
                   {"laHasEvent", "styleSheet", "color:#c2cd23;"}});
    EXPECT_EQ(day.size(), QSize(45, 34));
    EXPECT_EQ(dayUi.laHasEvent->text(), QString(QChar(0x00B7)));
    EXPECT_EQ(dayUi.laHasEvent->font().pointSize(), 25);
    EXPECT_EQ(dayUi.laHasEvent->minimumHeight(), 15);
    EXPECT_EQ(dayUi.laHasEvent->maximumHeight(), 15);
    EXPECT_EQ(dayUi.laCurrentDay->minimumHeight(), 15);
    EXPECT_EQ(dayUi.laCurrentDay->alignment(), Qt::AlignCenter);
    EXPECT_EQ(dayUi.frContainer->frameShape(), QFrame::StyledPanel);
}

TEST(PluginCalendarForms, WeekForm)
{
    plugins_test::application();
    QCustomWidget week;
    Ui_PluginCalendarWeekView ui;
    ui.setupUi(&week);
    pcfCheck(week, {{"PluginCalendarWeekView", "windowTitle", "Form"}});
    EXPECT_EQ(week.size(), QSize(400, 300));
    EXPECT_EQ(ui.tableWidget->columnCount(), 7);
    EXPECT_EQ(ui.tableWidget->rowCount(), 48);
    EXPECT_EQ(ui.tableWidget->font().weight(), QFont::Normal);
    EXPECT_EQ(ui.tableWidget->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(ui.tableWidget->alternatingRowColors());
    EXPECT_EQ(ui.tableWidget->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(ui.tableWidget->showGrid());
    EXPECT_FALSE(ui.tableWidget->horizontalHeader()->highlightSections());
    EXPECT_FALSE(ui.tableWidget->verticalHeader()->highlightSections());
    EXPECT_EQ(ui.tableWidget->verticalHeader()->minimumSectionSize(), 25);
    EXPECT_EQ(ui.tableWidget->verticalHeader()->defaultSectionSize(), 25);
}

}  // namespace
