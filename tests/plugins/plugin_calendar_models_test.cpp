#include "client/plugins/calendar/plugin_calendar_models.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A weekly event from 10:00 to 11:00 on 2024-05-06 with no end: valid as it stands.
PluginCalendarEventModel pcmValidEvent()
{
    PluginCalendarEventModel event;
    event.summary = "Opening hours";
    event.start.encodeDateTime(2024, 5, 6, 10, 0, 0, 0);
    event.end.encodeDateTime(2024, 5, 6, 11, 0, 0, 0);
    event.frequency = 2;
    event.weekdays = {2, 4};
    event.interval = 1;
    event.rangeEnd = 1;
    return event;
}

struct PcmValidationCase {
    const char* name;
    std::function<void(PluginCalendarEventModel&)> change;
    const char* message;
};

TEST(PluginCalendarEventModel, ValidationReportsTheFirstBrokenRuleWithItsLimits)
{
    const char* kInterval = "Please specify an interval between 0 and 99";
    const char* kCount = "Please specify an 'End after' count between 1 and 99";
    const PcmValidationCase cases[] = {
        {"valid", [](PluginCalendarEventModel&) {}, ""},
        {"no summary", [](PluginCalendarEventModel& e) { e.summary.clear(); }, "Please specify a summary"},
        {"no start", [](PluginCalendarEventModel& e) { e.start = 0; }, "Please specify a valid start date/time"},
        {"negative start", [](PluginCalendarEventModel& e) { e.start = -3; }, "Please specify a valid start date/time"},
        {"no end", [](PluginCalendarEventModel& e) { e.end = 0; }, "Please specify a valid end date/time"},
        {"start = end", [](PluginCalendarEventModel& e) { e.end = e.start; }, "End time must be after Start time"},
        {"end before start by minutes", [](PluginCalendarEventModel& e) { e.end = e.start.plusMinutes(-1); },
         "End time must be after Start time"},
        {"weekly without days", [](PluginCalendarEventModel& e) { e.weekdays.clear(); },
         "Please specify at least one recurrent day"},
        {"daily without days",
         [](PluginCalendarEventModel& e) {
             e.frequency = 1;
             e.weekdays.clear();
         },
         ""},
        {"frequency 0", [](PluginCalendarEventModel& e) { e.frequency = 0; },
         "Please specify a valid frequency pattern"},
        {"frequency 5", [](PluginCalendarEventModel& e) { e.frequency = 5; },
         "Please specify a valid frequency pattern"},
        {"interval 99", [](PluginCalendarEventModel& e) { e.interval = 99; }, ""},
        {"interval 0", [](PluginCalendarEventModel& e) { e.interval = 0; }, ""},
        {"interval 100", [](PluginCalendarEventModel& e) { e.interval = 100; }, kInterval},
        {"interval -1", [](PluginCalendarEventModel& e) { e.interval = -1; }, kInterval},
        {"until 0", [](PluginCalendarEventModel& e) { e.rangeEnd = 2; }, "Please specify a valid 'End by' date"},
        {"until = end",
         [](PluginCalendarEventModel& e) {
             e.rangeEnd = 2;
             e.until = e.end;
         },
         "Please specify an 'End by' date ahead of the event end date"},
        {"until after end",
         [](PluginCalendarEventModel& e) {
             e.rangeEnd = 2;
             e.until = e.end + 1;
         },
         ""},
        {"count 0", [](PluginCalendarEventModel& e) { e.rangeEnd = 3; }, kCount},
        {"count 1",
         [](PluginCalendarEventModel& e) {
             e.rangeEnd = 3;
             e.count = 1;
         },
         ""},
        {"count 99",
         [](PluginCalendarEventModel& e) {
             e.rangeEnd = 3;
             e.count = 99;
         },
         ""},
        {"count 100",
         [](PluginCalendarEventModel& e) {
             e.rangeEnd = 3;
             e.count = 100;
         },
         kCount},
        {"never ignores until and count",
         [](PluginCalendarEventModel& e) {
             e.until = e.start - 10;
             e.count = 500;
         },
         ""},
        {"rangeEnd 0", [](PluginCalendarEventModel& e) { e.rangeEnd = 0; },
         "Please specify a valid range end condition"},
        {"rangeEnd 4", [](PluginCalendarEventModel& e) { e.rangeEnd = 4; },
         "Please specify a valid range end condition"},
    };
    for (const PcmValidationCase& c : cases) {
        PluginCalendarEventModel event = pcmValidEvent();
        c.change(event);
        const PluginCalendarEventModel before = event;
        EXPECT_EQ(event.validate(), c.message) << c.name;
        EXPECT_TRUE(event == before) << c.name << ": validation changed the model";
    }
}

TEST(PluginCalendarEventModel, FreshModelAsksForTheSummaryFirst)
{
    EXPECT_EQ(PluginCalendarEventModel().validate(), "Please specify a summary");
    PluginCalendarEventModel event;
    event.summary = "x";
    event.start = 45000.5;
    event.end = 45000.75;
    EXPECT_EQ(event.validate(), "Please specify a valid frequency pattern");
    event.frequency = 2;
    EXPECT_EQ(event.validate(), "Please specify at least one recurrent day");
}

TEST(PluginCalendarModels, EqualityCoversEveryFieldAndCopiesKeepTheirObservers)
{
    PluginCalendarMonthModel month;
    month.days.resize(3);
    month.weekdayNames = {{1, "Sun"}, {2, "Mon"}};
    PluginCalendarMonthModel other;
    other = month;
    EXPECT_TRUE(other == month);
    other.navigationVisible = true;
    EXPECT_FALSE(other == month);
    other = month;
    other.days[2].hasEvent = true;
    EXPECT_FALSE(other == month);
    other = month;
    other.weekdayNames[2] = "Mo";
    EXPECT_FALSE(other == month);

    PluginCalendarWeekModel week;
    PluginCalendarWeekEvent event;
    event.start.encodeDateTime(2024, 5, 6, 10, 0, 0, 0);
    event.end.encodeDateTime(2024, 5, 6, 11, 0, 0, 0);
    week.events = {event};
    PluginCalendarWeekModel changed = week;
    changed.events[0].end.encodeDateTime(2024, 5, 6, 11, 30, 0, 0);
    EXPECT_FALSE(changed == week);
    changed = week;
    changed.events[0].key = 4;
    EXPECT_FALSE(changed == week) << "the client-side key tells apart events that share id 0";

    // Assignment copies the values, never the observers of the source.
    struct Counter : GenericView {
        int updates = 0;
        void update(const GenericModel*) override { ++updates; }
    } view;
    PluginCalendarEventModel observed;
    observed.addView(&view);
    PluginCalendarEventModel source = pcmValidEvent();
    source.notificationsBlocked = true;
    observed = source;
    EXPECT_TRUE(observed == source);
    ASSERT_EQ(observed.registeredViews().size(), 1u);
    EXPECT_FALSE(observed.notificationsBlocked);
    observed.notifyViews();
    EXPECT_EQ(view.updates, 1);
    EXPECT_TRUE(source.registeredViews().empty());
    observed.removeView(&view);
}

}  // namespace
