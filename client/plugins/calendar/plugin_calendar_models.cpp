/*
 * Compares the screen's models field by field and checks an edited event before it is accepted.
 * The comparisons let a view see whether its last drawn copy is out of date, so a new field has to
 * be added to its operator== or a change in it goes unnoticed. Validation stops at the first
 * broken rule and returns its message, with the limits filled in by a small formatter.
 */
#include "client/plugins/calendar/plugin_calendar_models.h"

#include <cstdio>

namespace {

// The pattern must hold exactly one %d. Text beyond 127 characters is cut off, not written past
// the buffer.
std::string pcmFilled(const char* pattern, int value)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace

bool PluginCalendarDay::operator==(const PluginCalendarDay& other) const
{
    return isToday == other.isToday && hasEvent == other.hasEvent && day == other.day && dayOfWeek == other.dayOfWeek &&
           date == other.date;
}

bool PluginCalendarMonthModel::operator==(const PluginCalendarMonthModel& other) const
{
    return selectedDay == other.selectedDay && year == other.year && navigationVisible == other.navigationVisible &&
           mondayFirst == other.mondayFirst && monthName == other.monthName && days == other.days &&
           weekdayNames == other.weekdayNames;
}

bool PluginCalendarWeekEvent::operator==(const PluginCalendarWeekEvent& other) const
{
    // The key counts too: two unstored events with id 0 and the same summary and times still
    // differ by it.
    return id == other.id && summary == other.summary && start == other.start && end == other.end && key == other.key;
}

bool PluginCalendarWeekModel::operator==(const PluginCalendarWeekModel& other) const
{
    return rowLabels == other.rowLabels && columnLabels == other.columnLabels && dates == other.dates &&
           events == other.events;
}

bool PluginCalendarEventModel::operator==(const PluginCalendarEventModel& other) const
{
    return summary == other.summary && start == other.start && end == other.end && until == other.until &&
           weekdays == other.weekdays && frequency == other.frequency && rangeEnd == other.rangeEnd &&
           action == other.action && interval == other.interval && count == other.count;
}

std::string PluginCalendarEventModel::validate() const
{
    if (summary.empty()) {
        return "Please specify a summary";
    }
    if (start.value() <= 0) {
        return "Please specify a valid start date/time";
    }
    if (end.value() <= 0) {
        return "Please specify a valid end date/time";
    }
    // Equal times are refused as well: 10:00 to 10:00 is not an event.
    if (!(start < end)) {
        return "End time must be after Start time";
    }
    if (frequency == 2 && weekdays.empty()) {
        return "Please specify at least one recurrent day";
    }
    if (frequency < 1 || frequency > 4) {
        return "Please specify a valid frequency pattern";
    }
    // Read as unsigned, so that a negative interval is out of range too.
    if (static_cast<unsigned>(interval) > static_cast<unsigned>(kMaxInterval)) {
        return pcmFilled("Please specify an interval between 0 and %d", kMaxInterval);
    }
    // Only the field that belongs to the chosen condition is checked; with 1, whatever until and
    // count hold is ignored.
    switch (rangeEnd) {
    case 1:
        return {};
    case 2:
        if (until.value() <= 0) {
            return "Please specify a valid 'End by' date";
        }
        // The limit is a midnight: an event ending on 5 May at 10:00 is refused with 5 May, which
        // is 00:00 that day, and accepted with 6 May.
        if (!(end < until)) {
            return "Please specify an 'End by' date ahead of the event end date";
        }
        return {};
    case 3:
        if (count < 1 || count > kMaxCount) {
            return pcmFilled("Please specify an 'End after' count between 1 and %d", kMaxCount);
        }
        return {};
    // Also takes the unset 0, which the dialog reports when no range button is checked.
    default:
        return "Please specify a valid range end condition";
    }
}
