// The calendar of the server's calendar plug-in, whose event starts and ends raise the macro signals
// "voverir.start.%s" and "voverir.end.%s": events with an optional recurrence rule, and the test
// whether an event occurs on a given day. The plug-in screens read a calendar through the reflected
// members below, fill the day counts from the texts, show the days with events and send back the
// events the user added, changed or deleted.
//
// Day counts are kova::TDateTime values: days since 1899-12-30, the fraction being the time of day;
// "whole days" truncate toward zero. An event covers the whole days from its start day to its end day.
//
//   plugin::Calendar calendar;                               // filled from the plug-in's reply
//   if (calendar.hasEventOn(2024, 5, 31)) markDay(...);
//   for (const plugin::Event& e : calendar.deletedEvents()) api.postCalendarEvent("deleteevent", e);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/marshalling/data_dict/data_dict_resources.h"

namespace vms_common::kova_core::plugin {

// Reflected members, in name order: "count", "frequency", "interval", "pattern", "until".
class Rule : public data_dict::resources::Object {
public:
    // Empties the map, then adds "frequency", "pattern", "interval", "until" and "count".
    void members(data_dict::reflect::MemberMap& map) override;

    // Whether step k of the rule (0 is the event's own first day) is an occurrence when the date (a day
    // count) is asked for. Step 0 always is. Otherwise it needs a finite untilDayCount of at least 0, an
    // interval of at least 1, k a positive multiple of the interval, fewer than count intervals when
    // count is above 0 (a negative count allows none), a finite date, and, with an until day, the date's
    // day before it (the until day itself is no occurrence).
    bool isOccurrence(int32_t step, double date) const;
    // Whether some recurrence of an event spanning start..end covers the date: each day r of the span is
    // taken in turn as the first day of a recurrence that reaches the date on its (r - start + 1)-th
    // day, and tested by frequency ("daily": steps of days; "weekly": whole weeks from r, the date's
    // weekday digit 1 = Sunday .. 7 = Saturday listed in pattern unless pattern is "0"; "monthly": the
    // same day of month, steps of months; "yearly": the same month and day, steps of years; any other
    // frequency never occurs). On a match, matchedDay is set to that position (1 when r is the start).
    // Day counts that are not finite or lie outside the years 1 to 9999 match nothing.
    bool occursOn(double start, double end, double date, int32_t& matchedDay) const;

    // "daily", "weekly", "monthly" or "yearly"; any other text: no recurrence.
    std::string frequency;
    // Weekly: weekday digits joined with ","; "0": every weekday.
    std::string pattern;
    // Every this many days, weeks, months or years; below 1 no repetition.
    int32_t interval = 0;
    // End of the recurrence as the plug-in writes it.
    std::string until;
    // Occurrences including the first; 0: unlimited.
    int32_t count = 0;
    // The until text as a day count, kept in step by the owner; 0: no end. Not reflected.
    double untilDayCount = 0;
};

// Reflected members, in name order: "endtime", "id", "rule", "starttime", "summary".
class Event : public data_dict::resources::Object {
public:
    // Empties the map, then adds "id", "summary", "starttime", "endtime" and "rule".
    void members(data_dict::reflect::MemberMap& map) override;

    // The plug-in's event id; 0 for an event the plug-in does not know yet.
    int32_t id = 0;
    std::string summary;
    std::string starttime;
    std::string endtime;
    // Start and end as day counts, kept in step with the texts by the owner. Not reflected.
    double startDayCount = 0;
    double endDayCount = 0;
    Rule rule;

    // Editing marks of the plug-in screens; copied with the event, never sent.
    bool changed = false;  // to be sent as an update
    bool deleted = false;  // to be sent as a delete; a deleted event occurs on no day
    bool unused = false;
    bool isNew = false;  // made on this client
};

// Reflected member: "events".
class Calendar : public data_dict::resources::Object {
public:
    // Empties the map, then adds "events".
    void members(data_dict::reflect::MemberMap& map) override;

    // Whether an event that is not deleted occurs on that date (at 00:00). An impossible date (30
    // February) has no events.
    bool hasEventOn(uint16_t year, uint16_t month, uint16_t day) const;

    // Copies of the events marked changed, in calendar order.
    std::vector<Event> changedEvents() const;
    // Copies of the events whose id is 0, in calendar order.
    std::vector<Event> newEvents() const;
    // Copies of the events marked deleted, in calendar order.
    std::vector<Event> deletedEvents() const;

    // In the order the plug-in sent them.
    std::vector<Event> events;
};

}  // namespace vms_common::kova_core::plugin
