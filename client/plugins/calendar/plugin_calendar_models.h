// The models of the calendar plug-in's screen: plain values that the calendar controllers fill and the
// month, week and event views observe. Each view keeps a copy of the last value it drew and compares it
// with the model, so every model here copies and compares all of its fields; copying leaves the target's
// observers and its blocked flag alone (GenericModel's copy does that).
//
//   PluginCalendarEventModel event;
//   event.summary = "Opening hours";
//   ...
//   if (std::string message = event.validate(); !message.empty()) showError(message);
//
// Weekdays are numbered as kova::TDateTime::dayOfWeek numbers them: 1 Sunday .. 7 Saturday. A date-time
// of 0 or below is "not set". UI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/base/models/generic_model.h"
#include "common/system/datetime/date_time.h"

// The state of the whole calendar screen.
class PluginCalendarModel : public GenericModel {
public:
    // Month views shown in the month column.
    int monthCount = 0;
    // The week that holds it is shown beside the months.
    kova::TDateTime selectedDate = 0;
};

// One day of a month; the empty value (all false and 0) stands for no day.
struct PluginCalendarDay {
    bool isToday = false;
    // An event or an occurrence falls on the day.
    bool hasEvent = false;
    // 1 to 31.
    int day = 0;
    // 1 Sunday .. 7 Saturday.
    int dayOfWeek = 0;
    // The day at 00:00.
    kova::TDateTime date = 0;

    bool operator==(const PluginCalendarDay& other) const;
    bool operator!=(const PluginCalendarDay& other) const { return !(*this == other); }
};

// One month of the month column.
class PluginCalendarMonthModel : public GenericModel {
public:
    bool operator==(const PluginCalendarMonthModel& other) const;
    bool operator!=(const PluginCalendarMonthModel& other) const { return !(*this == other); }

    // Day of the month whose week row is selected; below 1: none.
    int selectedDay = 0;
    int year = 0;
    // Previous and next buttons shown (the first month of the column only).
    bool navigationVisible = false;
    // Weeks begin on Monday, otherwise on Sunday.
    bool mondayFirst = false;
    std::string monthName;
    // One per day of the month, the 1st first.
    std::vector<PluginCalendarDay> days;
    // Column heading per weekday number 1 to 7.
    std::map<int, std::string> weekdayNames;
};

// One occurrence of an event drawn in the week.
struct PluginCalendarWeekEvent {
    // The event's id; 0 for an event the plug-in does not store yet.
    int id = 0;
    std::string summary;
    kova::TDateTime start = 0;
    kova::TDateTime end = 0;
    // Which event of the calendar this occurrence shows, on this client only: tells apart the events that
    // all have id 0 before the plug-in stored them. -1: none.
    int key = -1;

    bool operator==(const PluginCalendarWeekEvent& other) const;
    bool operator!=(const PluginCalendarWeekEvent& other) const { return !(*this == other); }
};

// The week beside the months.
class PluginCalendarWeekModel : public GenericModel {
public:
    bool operator==(const PluginCalendarWeekModel& other) const;
    bool operator!=(const PluginCalendarWeekModel& other) const { return !(*this == other); }

    // 48 (one per half hour) or 24 (one per hour); other counts are not shown.
    std::vector<std::string> rowLabels;
    // Exactly 7 are shown, other counts are not.
    std::vector<std::string> columnLabels;
    // The date of each day column, left to right.
    std::vector<kova::TDateTime> dates;
    // In drawing order.
    std::vector<PluginCalendarWeekEvent> events;
};

// One event as the event dialog edits it.
class PluginCalendarEventModel : public GenericModel {
public:
    static constexpr int kMaxInterval = 99;
    static constexpr int kMaxCount = 99;

    bool operator==(const PluginCalendarEventModel& other) const;
    bool operator!=(const PluginCalendarEventModel& other) const { return !(*this == other); }

    // Empty when the event is valid, otherwise the message of the first rule it breaks. Changes nothing.
    std::string validate() const;

    // Also names the event's macros.
    std::string summary;
    kova::TDateTime start = 0;
    kova::TDateTime end = 0;
    // The "End by" day at 00:00.
    kova::TDateTime until = 0;
    // Recurrence days of a weekly event.
    std::vector<int> weekdays;
    // 1 daily, 2 weekly, 3 monthly, 4 yearly.
    int frequency = 0;
    // 1 never ends, 2 ends by until, 3 ends after count occurrences.
    int rangeEnd = 0;
    // How the dialog was closed: 0 cancel, 1 save, 2 delete.
    int action = 0;
    int interval = 0;
    int count = 0;
};
