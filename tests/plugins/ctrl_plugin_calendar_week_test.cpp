// The week side: the week of a date for either week start, the hour labels of a 24- and a 12-hour locale,
// the occurrences that begin on the week's days (not the deleted, an overnight one ending on the next
// day), the names of new events, the summary check, and adding and opening events through the dialog.
#include "client/plugins/calendar/ctrl_plugin_calendar_week.h"
#include "tests/plugins/plugin_calendar_locale.h"
#include "tests/plugins/plugins_test_app.h"

#include "ui_plugin_calendar_event_dialog.h"
#include "ui_plugin_calendar_week_view.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::plugin::Calendar;
using vms_common::kova_core::plugin::Event;

struct PccwRecordingConfig : IPluginConfigCtrl {
    void setChanged(bool value) override
    {
        changed = value;
        reports.push_back(value);
    }
    bool isChanged() const override { return changed; }
    bool changed = false;
    std::vector<bool> reports;
};

struct PccwNoMacros : IPluginCalendarMacroCtrl {
    void editServerMacro(int, const std::string&) override {}
    void editViewerMacro(int, const std::string&) override {}
};

kova::TDateTime pccwTime(int month, int day, int hour, int minute)
{
    kova::TDateTime value;
    value.encodeDateTime(2024, static_cast<uint16_t>(month), static_cast<uint16_t>(day), static_cast<uint16_t>(hour),
                         static_cast<uint16_t>(minute), 0, 0);
    return value;
}

Event pccwEvent(int id, const char* summary, kova::TDateTime start, kova::TDateTime end, const char* frequency,
                const char* pattern, int interval)
{
    Event event;
    event.id = id;
    event.summary = summary;
    event.startDayCount = start.value();
    event.endDayCount = end.value();
    event.rule.frequency = frequency;
    event.rule.pattern = pattern;
    event.rule.interval = interval;
    return event;
}

std::string pccwText(const kova::TDateTime& value)
{
    return value.format("yyyy-mm-dd hh:nn");
}

class CtrlPluginCalendarWeekTest : public ::testing::Test {
protected:
    CtrlPluginCalendarWeek& week()
    {
        if (!week_) {
            week_ = std::make_unique<CtrlPluginCalendarWeek>(&config, macros);
            week_->setCalendar(&calendar);
        }
        return *week_;
    }

    bool editWith(std::function<void(Ui_PluginCalendarEventDialog&)> steps, std::function<void()> run)
    {
        bool ran = false;
        QTimer::singleShot(0, &week().eventCtrl().dialog(), [&] {
            ran = true;
            steps(*week().eventCtrl().dialog().form());
        });
        run();
        return ran;
    }

    QApplication& app = plugins_test::application();  // before any widget
    PccwRecordingConfig config;
    PccwNoMacros macros;
    Calendar calendar;
    std::unique_ptr<CtrlPluginCalendarWeek> week_;
};

TEST_F(CtrlPluginCalendarWeekTest, MondayFirstLocaleShowsMondayToSundayWith24HourLabels)
{
    plugins_test::ScopedIcuLocale british("en_GB");
    week().setDate(pccwTime(5, 12, 15, 0));  // a Sunday
    const PluginCalendarWeekModel& model = week().model();
    ASSERT_EQ(model.dates.size(), 7u);
    EXPECT_EQ(pccwText(model.dates.front()), "2024-05-06 00:00");
    EXPECT_EQ(pccwText(model.dates.back()), "2024-05-12 00:00");
    EXPECT_EQ(model.columnLabels.front(), "Monday 6 May");
    EXPECT_EQ(model.columnLabels.back(), "Sunday 12 May");
    ASSERT_EQ(model.rowLabels.size(), 24u);
    EXPECT_EQ(model.rowLabels[0], "00:00");
    EXPECT_EQ(model.rowLabels[13], "13:00");
    // The week view shows the labels on the full hours.
    EXPECT_EQ(week().view().form()->tableWidget->verticalHeaderItem(26)->text(), "13:00");
    EXPECT_EQ(week().view().form()->tableWidget->verticalHeaderItem(27)->text(), " ");
}

TEST_F(CtrlPluginCalendarWeekTest, SundayFirstLocaleShowsSundayToSaturdayWith12HourLabels)
{
    plugins_test::ScopedIcuLocale american("en_US");
    week().setDate(pccwTime(5, 12, 15, 0));
    const PluginCalendarWeekModel& model = week().model();
    EXPECT_EQ(pccwText(model.dates.front()), "2024-05-12 00:00");
    EXPECT_EQ(model.columnLabels.front(), "Sunday 12 May");
    week().setDate(pccwTime(5, 8, 0, 0));  // a Wednesday
    EXPECT_EQ(pccwText(week().model().dates.front()), "2024-05-05 00:00");
    ASSERT_EQ(model.rowLabels.size(), 24u);
    EXPECT_EQ(model.rowLabels[0], "12:00 AM");
    EXPECT_EQ(model.rowLabels[1], "01:00 AM");
    EXPECT_EQ(model.rowLabels[12], "12:00 PM");
    EXPECT_EQ(model.rowLabels[23], "11:00 PM");
    EXPECT_EQ(CtrlPluginCalendarWeek::dayLabel(pccwTime(5, 5, 0, 0)), "Sunday 5 May");
}

TEST_F(CtrlPluginCalendarWeekTest, WeekListsTheOccurrencesThatBeginOnItsDays)
{
    plugins_test::ScopedIcuLocale british("en_GB");
    calendar.events = {
        pccwEvent(1, "weekly", pccwTime(4, 29, 10, 0), pccwTime(4, 29, 11, 0), "weekly", "2,4", 1),
        pccwEvent(2, "gone", pccwTime(5, 7, 9, 0), pccwTime(5, 7, 9, 30), "daily", "0", 0),
        pccwEvent(0, "night", pccwTime(5, 9, 23, 0), pccwTime(5, 10, 1, 0), "daily", "0", 0),
        pccwEvent(0, "later", pccwTime(5, 20, 9, 0), pccwTime(5, 20, 9, 30), "daily", "0", 0),
    };
    calendar.events[1].deleted = true;
    week().setDate(pccwTime(5, 8, 12, 0));
    struct Entry {
        int id;
        int key;
        std::string summary;
        std::string start;
        std::string end;
    };
    const std::vector<Entry> expected = {
        {1, 0, "weekly", "2024-05-06 10:00", "2024-05-06 11:00"},
        {1, 0, "weekly", "2024-05-08 10:00", "2024-05-08 11:00"},
        {0, 2, "night", "2024-05-09 23:00", "2024-05-10 01:00"},
    };
    const std::vector<PluginCalendarWeekEvent>& events = week().model().events;
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].id, expected[i].id) << i;
        EXPECT_EQ(events[i].key, expected[i].key) << i;
        EXPECT_EQ(events[i].summary, expected[i].summary) << i;
        EXPECT_EQ(pccwText(events[i].start), expected[i].start) << i;
        EXPECT_EQ(pccwText(events[i].end), expected[i].end) << i;
    }

    CtrlPluginCalendarWeek alone(&config, macros);
    alone.setDate(pccwTime(5, 8, 12, 0));
    EXPECT_TRUE(alone.model().events.empty()) << "no calendar: no entries";
}

TEST_F(CtrlPluginCalendarWeekTest, SummariesAreComparedWithoutCaseAndNewNamesCountOn)
{
    EXPECT_EQ(week().newEventName(), "New event");
    calendar.events = {pccwEvent(1, "New event", 1, 2, "daily", "0", 0),
                       pccwEvent(2, "new EVENT1", 1, 2, "daily", "0", 0)};
    calendar.events[1].deleted = true;  // deleted events keep their names until saved
    EXPECT_EQ(week().newEventName(), "New event2");
    bool exists = false;
    week().summaryExists("NEW event", &exists);
    EXPECT_TRUE(exists);
    week().summaryExists("New event ", &exists);
    EXPECT_FALSE(exists);

    CtrlPluginCalendarWeek alone(&config, macros);
    exists = true;
    alone.summaryExists("anything", &exists);
    EXPECT_TRUE(exists) << "without a calendar the flag is left as it was";
}

TEST_F(CtrlPluginCalendarWeekTest, AddingOverTheSelectedSlotsAppendsASavedEvent)
{
    plugins_test::ScopedIcuLocale british("en_GB");
    week().setDate(pccwTime(5, 8, 12, 0));
    QTableWidget* table = week().view().form()->tableWidget;
    table->setRangeSelected(QTableWidgetSelectionRange(18, 0, 20, 0), true);  // Monday 09:00 to 10:30
    std::string shownSummary;
    EXPECT_TRUE(editWith(
        [&](Ui_PluginCalendarEventDialog& ui) {
            shownSummary = ui.edSummary->text().toStdString();
            ui.btSave->click();
        },
        [&] { week().addEvent(); }));
    EXPECT_EQ(shownSummary, "New event");
    ASSERT_EQ(calendar.events.size(), 1u);
    const Event& added = calendar.events.front();
    EXPECT_EQ(added.id, 0);
    EXPECT_TRUE(added.isNew);
    EXPECT_TRUE(added.changed);
    EXPECT_EQ(pccwText(kova::TDateTime(added.startDayCount)), "2024-05-06 09:00");
    EXPECT_EQ(pccwText(kova::TDateTime(added.endDayCount)), "2024-05-06 10:30");
    EXPECT_EQ(config.reports, std::vector<bool>{true});
    ASSERT_EQ(week().model().events.size(), 1u) << "the week shows the new event at once";
    EXPECT_EQ(week().model().events[0].summary, "New event");

    // Cancelled: nothing appended, the flag not touched.
    EXPECT_TRUE(editWith([](Ui_PluginCalendarEventDialog& ui) { ui.btCancel->click(); }, [&] { week().addEvent(); }));
    EXPECT_EQ(calendar.events.size(), 1u);
    EXPECT_EQ(config.reports.size(), 1u);
}

TEST_F(CtrlPluginCalendarWeekTest, OpeningAnEntryEditsTheEventItShowsAlsoAmongUnstoredOnes)
{
    plugins_test::ScopedIcuLocale british("en_GB");
    calendar.events = {pccwEvent(0, "first", pccwTime(5, 6, 10, 0), pccwTime(5, 6, 11, 0), "daily", "0", 0),
                       pccwEvent(0, "second", pccwTime(5, 6, 14, 0), pccwTime(5, 6, 15, 0), "daily", "0", 0)};
    week().setDate(pccwTime(5, 6, 0, 0));
    ASSERT_EQ(week().model().events.size(), 2u);
    const PluginCalendarWeekEvent entry = week().model().events[1];
    EXPECT_TRUE(editWith(
        [](Ui_PluginCalendarEventDialog& ui) {
            ui.edSummary->setText("second, renamed");
            ui.btSave->click();
        },
        [&] { week().view().openEventHandler(entry.id, entry.key, ""); }));
    EXPECT_EQ(calendar.events[0].summary, "first");
    EXPECT_FALSE(calendar.events[0].changed);
    EXPECT_EQ(calendar.events[1].summary, "second, renamed");
    EXPECT_TRUE(calendar.events[1].changed);
    EXPECT_EQ(config.reports, std::vector<bool>{true});

    // Deleting is a change too.
    EXPECT_TRUE(editWith([](Ui_PluginCalendarEventDialog& ui) { ui.btDelete1->click(); },
                         [&] { week().editEvent(0, 0, "first"); }));
    EXPECT_TRUE(calendar.events[0].deleted);
    EXPECT_EQ(config.reports, (std::vector<bool>{true, true}));
    week().setDate(pccwTime(5, 6, 0, 0));
    ASSERT_EQ(week().model().events.size(), 1u) << "a deleted event is not listed, even before it is saved";
    EXPECT_EQ(week().model().events[0].summary, "second, renamed");
}

TEST_F(CtrlPluginCalendarWeekTest, DeletingAnEventWhoseFieldsDoNotPassIsAChangeToSave)
{
    plugins_test::ScopedIcuLocale british("en_GB");
    calendar.events = {pccwEvent(4, "stored", pccwTime(5, 6, 10, 0), pccwTime(5, 6, 11, 0), "daily", "0", 0)};
    week().setDate(pccwTime(5, 6, 0, 0));
    EXPECT_TRUE(editWith(
        [](Ui_PluginCalendarEventDialog& ui) {
            ui.edSummary->clear();  // no longer valid
            ui.btDelete1->click();
        },
        [&] { week().editEvent(4, 0, "stored"); }));
    EXPECT_TRUE(calendar.events[0].deleted);
    EXPECT_EQ(calendar.events[0].summary, "stored");
    EXPECT_EQ(config.reports, std::vector<bool>{true}) << "the deletion waits for Save, so Save is enabled";
    EXPECT_TRUE(week().model().events.empty());
}

}  // namespace
