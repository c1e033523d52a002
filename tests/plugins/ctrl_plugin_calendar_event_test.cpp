// The event controller: a calendar event into the dialog's model and back (recurrence pieces it cannot
// read are dropped, the range end chosen by count first), the marks that Save, Delete and Cancel leave,
// and the refusal of a summary that another event has, whatever its case.
#include "client/plugins/calendar/ctrl_plugin_calendar_event.h"
#include "tests/plugins/plugins_test_app.h"

#include "ui_plugin_calendar_event_dialog.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::plugin::Event;

// Fills the constructor argument of the controller; macro editing does nothing here.
struct PcceNoMacros : IPluginCalendarMacroCtrl {
    void editServerMacro(int, const std::string&) override {}
    void editViewerMacro(int, const std::string&) override {}
};

// Day counts hold the date in the whole part and the time of day in the fraction: 0.375 of 24
// hours is 09:00. The times used are exact binary fractions, so the tests can compare them with
// plain equality. The rule's count and until are left at their defaults, which read as a
// recurrence without an end.
Event pcceEvent(const std::string& frequency, const std::string& pattern)
{
    Event event;
    event.id = 7;
    event.summary = "Opening";
    event.startDayCount = 45418.375;  // 2024-05-06 09:00
    event.endDayCount = 45418.5;  // 12:00
    event.rule.frequency = frequency;
    event.rule.pattern = pattern;
    event.rule.interval = 2;
    return event;
}

class CtrlPluginCalendarEventTest : public ::testing::Test {
protected:
    // Runs edit with the given steps done inside the dialog's modal loop.
    bool editWith(Event& event, std::function<void(Ui_PluginCalendarEventDialog&)> steps)
    {
        // The timer is set before edit is called, because edit returns only once the dialog has
        // closed; the steps then run from the dialog's event loop. They must finish with a click
        // that closes the dialog, or the test hangs.
        QTimer::singleShot(0, &ctrl.dialog(), [&] { steps(*ctrl.dialog().form()); });
        return ctrl.edit(event);
    }

    QApplication& app = plugins_test::application();  // before any widget
    PcceNoMacros macros;
    // Members are built in the order they are declared, so the application and the macro stub
    // exist before the controller. Keep it last.
    CtrlPluginCalendarEvent ctrl{macros};
};

TEST_F(CtrlPluginCalendarEventTest, EventIntoTheModel)
{
    struct Case {
        const char* name;
        std::function<void(Event&)> change;
        int frequency;
        std::vector<int> weekdays;
        int rangeEnd;
        int count;
        double until;
    };
    // Without an until date in use, the model offers one day after the event's end: 45418.5 + 1 =
    // 45419.5. That also holds when count wins, so the event's own 45500 is then not shown. In the
    // rows, rangeEnd is 1 for no end, 2 for until and 3 for count. Of "1,,22, 3,7,0,8" only 1 and
    // 7 survive: the others are empty, two digits, led by a blank, or outside 1 to 7.
    const double end = 45418.5;
    const Case cases[] = {
        {"weekly, unknown pieces dropped", [](Event&) {}, 2, {2, 4}, 1, 1, end + 1},
        {"daily", [](Event& e) { e.rule.frequency = "daily"; }, 1, {2, 4}, 1, 1, end + 1},
        {"empty frequency reads as daily", [](Event& e) { e.rule.frequency.clear(); }, 1, {2, 4}, 1, 1, end + 1},
        {"monthly", [](Event& e) { e.rule.frequency = "monthly"; }, 3, {2, 4}, 1, 1, end + 1},
        {"yearly", [](Event& e) { e.rule.frequency = "yearly"; }, 4, {2, 4}, 1, 1, end + 1},
        {"pattern pieces must be one digit",
         [](Event& e) { e.rule.pattern = "1,,22, 3,7,0,8"; },
         2,
         {1, 7},
         1,
         1,
         end + 1},
        {"until", [](Event& e) { e.rule.untilDayCount = 45500; }, 2, {2, 4}, 2, 1, 45500},
        {"count wins over until",
         [](Event& e) {
             e.rule.untilDayCount = 45500;
             e.rule.count = 5;
         },
         2,
         {2, 4},
         3,
         5,
         end + 1},
    };
    for (const Case& c : cases) {
        Event event = pcceEvent("weekly", "2,4,9");
        c.change(event);
        // One controller serves all rows, so fromEvent has to overwrite everything the row before
        // left in the model, such as an until of 45500.
        ctrl.fromEvent(event);
        const PluginCalendarEventModel& model = ctrl.model();
        EXPECT_EQ(model.summary, "Opening") << c.name;
        EXPECT_EQ(model.start.value(), 45418.375) << c.name;
        EXPECT_EQ(model.end.value(), end) << c.name;
        EXPECT_EQ(model.interval, 2) << c.name;
        EXPECT_EQ(model.frequency, c.frequency) << c.name;
        EXPECT_EQ(model.weekdays, c.weekdays) << c.name;
        EXPECT_EQ(model.rangeEnd, c.rangeEnd) << c.name;
        EXPECT_EQ(model.count, c.count) << c.name;
        EXPECT_EQ(model.until.value(), c.until) << c.name;
        EXPECT_EQ(model.action, 0) << c.name;
    }
}

TEST_F(CtrlPluginCalendarEventTest, ModelBackIntoTheEvent)
{
    Event weekly = pcceEvent("weekly", "2,4,9");
    ctrl.fromEvent(weekly);
    ctrl.toEvent(weekly);
    EXPECT_EQ(weekly.rule.pattern, "2,4");
    EXPECT_EQ(weekly.rule.frequency, "weekly");
    EXPECT_FALSE(weekly.changed) << "only a Save marks the event changed";

    // Only the limit in use is written back: with a count of 5 the until date becomes 0, and
    // fields such as starttime keep their value.
    Event counted = pcceEvent("weekly", "3");
    counted.rule.count = 5;
    counted.rule.untilDayCount = 45500;
    counted.starttime = "kept";
    ctrl.fromEvent(counted);
    ctrl.toEvent(counted);
    EXPECT_EQ(counted.rule.count, 5);
    EXPECT_EQ(counted.rule.untilDayCount, 0);
    EXPECT_EQ(counted.starttime, "kept");

    Event until = pcceEvent("weekly", "3");
    until.rule.untilDayCount = 45500;
    until.rule.count = 0;
    ctrl.fromEvent(until);
    ctrl.toEvent(until);
    EXPECT_EQ(until.rule.untilDayCount, 45500);
    EXPECT_EQ(until.rule.count, 0);

    // The model still loads weekdays 2 and 4 for a daily event, but they are not written back: its
    // pattern becomes "0". With no range end, both limits are written as 0.
    Event daily = pcceEvent("daily", "2,4");
    ctrl.fromEvent(daily);
    ctrl.toEvent(daily);
    EXPECT_EQ(daily.rule.pattern, "0");
    EXPECT_EQ(daily.rule.frequency, "daily");
    EXPECT_EQ(daily.rule.untilDayCount, 0);
    EXPECT_EQ(daily.rule.count, 0);
}

TEST_F(CtrlPluginCalendarEventTest, SaveWithoutChangesMarksTheEventChanged)
{
    Event event = pcceEvent("weekly", "2,4");
    // Starts as the opposite of the expected value, so the test fails if the steps never ran.
    bool deleteEnabled = false;
    EXPECT_TRUE(editWith(event, [&](Ui_PluginCalendarEventDialog& ui) {
        deleteEnabled = ui.btDelete1->isEnabled();
        ui.btSave->click();
    }));
    EXPECT_TRUE(deleteEnabled);
    EXPECT_TRUE(event.changed);
    EXPECT_FALSE(event.deleted);
    EXPECT_EQ(event.rule.pattern, "2,4");
    EXPECT_EQ(event.startDayCount, 45418.375);
    EXPECT_TRUE(ctrl.model().registeredViews().empty()) << "the dialog is detached after the edit";
}

TEST_F(CtrlPluginCalendarEventTest, SaveWritesTheEditedValues)
{
    Event event = pcceEvent("weekly", "2,4");
    event.isNew = true;
    bool deleteEnabled = true;
    EXPECT_TRUE(editWith(event, [&](Ui_PluginCalendarEventDialog& ui) {
        deleteEnabled = ui.btDelete1->isEnabled();
        ui.edSummary->setText("Closing");
        ui.dpEndTime->setTime(QTime(13, 30));
        ui.cxFriday->setChecked(true);
        ui.btSave->click();
    }));
    EXPECT_FALSE(deleteEnabled) << "a new event cannot be deleted";
    EXPECT_EQ(event.summary, "Closing");
    // 13:30 is 13.5 / 24 = 0.5625 of a day. Friday is written as 6, so weekdays count from Sunday
    // as 1.
    EXPECT_EQ(event.endDayCount, 45418.5625);
    EXPECT_EQ(event.rule.pattern, "2,4,6");
}

TEST_F(CtrlPluginCalendarEventTest, DeleteMarksTheEventDeletedEvenWhenItsValuesAreInvalid)
{
    Event event = pcceEvent("weekly", "2,4");
    EXPECT_TRUE(editWith(event, [](Ui_PluginCalendarEventDialog& ui) { ui.btDelete1->click(); }));
    EXPECT_TRUE(event.deleted);
    EXPECT_FALSE(event.changed);

    Event invalid = pcceEvent("weekly", "2,4");
    // With an empty summary edit returns false and yet the deleted mark is set, so a caller that
    // looks only at the result would miss the deletion.
    EXPECT_FALSE(editWith(invalid, [](Ui_PluginCalendarEventDialog& ui) {
        ui.edSummary->clear();
        ui.btDelete1->click();
    }));
    EXPECT_TRUE(invalid.deleted);
    EXPECT_EQ(invalid.summary, "Opening") << "an invalid edit leaves the fields";
}

TEST_F(CtrlPluginCalendarEventTest, CancelClearsTheDeletedMarkAndChangesNothing)
{
    Event event = pcceEvent("weekly", "2,4");
    // Set beforehand, so that the test can see Cancel clear it.
    event.deleted = true;
    EXPECT_FALSE(editWith(event, [](Ui_PluginCalendarEventDialog& ui) {
        ui.edSummary->setText("Other");
        ui.btCancel->click();
    }));
    EXPECT_FALSE(event.deleted);
    EXPECT_FALSE(event.changed);
    EXPECT_EQ(event.summary, "Opening");
}

TEST_F(CtrlPluginCalendarEventTest, ASummaryOfTheCalendarIsRefusedWhateverItsCase)
{
    const std::vector<std::string> summaries = {"Opening", "Cleaning"};
    std::vector<std::string> asked;
    // Stands in for the calendar's lookup: it answers through exists and records each summary it
    // is asked about, which the last check relies on.
    ctrl.summaryCheck = [&](const std::string& summary, bool* exists) {
        asked.push_back(summary);
        auto lower = [](std::string text) {
            // The parameter is an unsigned char because tolower is undefined for negative values
            // other than EOF.
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
            return text;
        };
        *exists = std::any_of(summaries.begin(), summaries.end(),
                              [&](const std::string& s) { return lower(s) == lower(summary); });
    };
    Event event = pcceEvent("weekly", "2,4");
    struct Seen {
        std::string message;
        bool save;
        bool macros;
    };
    // Widget states are copied while the dialog is open: as opened, then after each of the three
    // summaries typed.
    std::vector<Seen> seen;
    EXPECT_FALSE(editWith(event, [&](Ui_PluginCalendarEventDialog& ui) {
        auto look = [&] {
            seen.push_back(
                {ui.laError->text().toStdString(), ui.btSave->isEnabled(), ui.btServerMacroStart->isEnabled()});
        };
        look();
        // This differs from the event's own summary only in case and is still refused: the
        // exemption covers the exact text the dialog opened with.
        ui.edSummary->setText("opening");
        look();
        ui.edSummary->setText("CLEANING");
        look();
        ui.edSummary->setText("Opening hours");
        look();
        ui.btCancel->click();
    }));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].message, "") << "the event's own summary as it opened is not compared";
    EXPECT_TRUE(seen[0].save);
    // A refused summary blocks the server macro button as well as Save, and entry 3 shows that a
    // unique summary lifts the refusal.
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(seen[i].message, "Summary name already exists") << i;
        EXPECT_FALSE(seen[i].save) << i;
        EXPECT_FALSE(seen[i].macros) << i;
    }
    EXPECT_EQ(seen[3].message, "");
    EXPECT_TRUE(seen[3].save);
    // The opening summary never reaches the check at all; it is not merely accepted afterwards.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Opening"), 0);
}

}  // namespace
