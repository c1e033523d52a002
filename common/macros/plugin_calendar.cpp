#include "common/macros/plugin_calendar.h"

#include <cmath>
#include <memory>

#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core::plugin {

namespace {

using data_dict::reflect::MemberMap;

// 0001-01-01 and the day after 9999-12-31: the years a date can be written in.
constexpr double kCalendarFirstDay = -693593.0;
constexpr double kCalendarEndDay = 2958466.0;

bool calendarDayCountUsable(double value)
{
    return std::isfinite(value) && value >= kCalendarFirstDay && value < kCalendarEndDay;
}

// Whole days of a usable day count (truncated toward zero; it fits in 32 bits).
int32_t calendarWholeDays(double value)
{
    return static_cast<int32_t>(std::trunc(value));
}

struct CalendarDate {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
};

CalendarDate calendarDateOf(double value)
{
    const kova::TDateTime time(value);
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    time.decodeDate(year, month, day);
    return {year, month, day};
}

void addCalendarText(MemberMap& map, const char* name, std::string& field)
{
    map.add(name, std::make_unique<data_dict::reflect::TypeMember<std::string>>(&field, 0));
}

void addCalendarInt(MemberMap& map, const char* name, int32_t& field)
{
    map.add(name, std::make_unique<data_dict::reflect::TypeMember<int>>(&field, 0));
}

}  // namespace

void Rule::members(MemberMap& map)
{
    map.clear();
    addCalendarText(map, "frequency", frequency);
    addCalendarText(map, "pattern", pattern);
    addCalendarInt(map, "interval", interval);
    addCalendarText(map, "until", until);
    addCalendarInt(map, "count", count);
}

void Event::members(MemberMap& map)
{
    map.clear();
    addCalendarInt(map, "id", id);
    addCalendarText(map, "summary", summary);
    addCalendarText(map, "starttime", starttime);
    addCalendarText(map, "endtime", endtime);
    map.add("rule", std::make_unique<data_dict::reflect::ObjectMember<Rule>>(&rule));
}

void Calendar::members(MemberMap& map)
{
    map.clear();
    map.add("events", std::make_unique<data_dict::reflect::ArrayMember<Event>>(&events));
}

bool Rule::isOccurrence(int32_t step, double date) const
{
    if (step == 0) {
        return true;
    }
    if (!std::isfinite(untilDayCount) || untilDayCount < 0) {
        return false;
    }
    if (interval < 1 || step < 0) {
        return false;
    }
    if (step % interval != 0) {
        return false;
    }
    if (count < 0 || (count > 0 && step / interval >= count)) {
        return false;
    }
    if (!std::isfinite(date)) {
        return false;
    }
    if (untilDayCount > 0 && std::trunc(date) >= std::trunc(untilDayCount)) {
        return false;
    }
    return true;
}

namespace {

// The asked date, decoded once for every event tested against it.
struct CalendarAskedDay {
    explicit CalendarAskedDay(double value) : value(value)
    {
        if (!calendarDayCountUsable(value)) {
            return;
        }
        usable = true;
        wholeDays = calendarWholeDays(value);
        const kova::TDateTime time(value);
        uint16_t y = 0;
        uint16_t m = 0;
        uint16_t d = 0;
        time.decodeDate(y, m, d);
        fields = {y, m, d};
        weekdayDigit = static_cast<char>('0' + time.dayOfWeek());
    }

    double value;
    bool usable = false;
    int32_t wholeDays = 0;
    CalendarDate fields;
    char weekdayDigit = '0';
};

enum class CalendarFrequency { none, daily, weekly, monthly, yearly };

CalendarFrequency calendarFrequencyOf(const std::string& text)
{
    if (text == "daily") {
        return CalendarFrequency::daily;
    }
    if (text == "weekly") {
        return CalendarFrequency::weekly;
    }
    if (text == "monthly") {
        return CalendarFrequency::monthly;
    }
    if (text == "yearly") {
        return CalendarFrequency::yearly;
    }
    return CalendarFrequency::none;
}

bool calendarOccursOn(const Rule& rule, double start, double end, const CalendarAskedDay& date, int32_t& matchedDay)
{
    const CalendarFrequency kind = calendarFrequencyOf(rule.frequency);
    if (kind == CalendarFrequency::none || !date.usable || !calendarDayCountUsable(start) ||
        !calendarDayCountUsable(end)) {
        return false;
    }
    const int32_t span = calendarWholeDays(end) - calendarWholeDays(start);
    if (span < 0) {
        return false;
    }
    // The weekday test does not depend on the candidate day.
    if (kind == CalendarFrequency::weekly && rule.pattern != "0" &&
        rule.pattern.find(date.weekdayDigit) == std::string::npos) {
        return false;
    }
    for (int32_t i = 0; i <= span; ++i) {
        const double candidate = start + i;
        const int32_t candidateDays = calendarWholeDays(candidate);
        // A recurrence that begins after the date cannot cover it, nor can any later candidate: the
        // loop ends at the date however far away the event's end lies.
        if (candidateDays > date.wholeDays) {
            break;
        }
        bool match = false;
        switch (kind) {
        case CalendarFrequency::daily:
            match = rule.isOccurrence(date.wholeDays - candidateDays, date.value);
            break;
        case CalendarFrequency::weekly:
            match = rule.isOccurrence((date.wholeDays - candidateDays) / 7, date.value);
            break;
        case CalendarFrequency::monthly: {
            const CalendarDate first = calendarDateOf(candidate);
            if (first.day == date.fields.day) {
                const int32_t months = (date.fields.month + 12 * date.fields.year) - (first.month + 12 * first.year);
                match = rule.isOccurrence(months, date.value);
            }
            break;
        }
        case CalendarFrequency::yearly: {
            const CalendarDate first = calendarDateOf(candidate);
            if (first.month == date.fields.month && first.day == date.fields.day) {
                match = rule.isOccurrence(date.fields.year - first.year, date.value);
            }
            break;
        }
        case CalendarFrequency::none:
            break;
        }
        if (match) {
            matchedDay = i + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

bool Rule::occursOn(double start, double end, double date, int32_t& matchedDay) const
{
    return calendarOccursOn(*this, start, end, CalendarAskedDay(date), matchedDay);
}

bool Calendar::hasEventOn(uint16_t year, uint16_t month, uint16_t day) const
{
    kova::TDateTime time;
    time.encodeDate(year, month, day);
    if (time.value() == 0 && !(year == 1899 && month == 12 && day == 30)) {
        return false;  // no such date
    }
    const CalendarAskedDay date(time.value());
    for (const Event& event : events) {
        int32_t matchedDay = 0;
        if (!event.deleted && calendarOccursOn(event.rule, event.startDayCount, event.endDayCount, date, matchedDay)) {
            return true;
        }
    }
    return false;
}

std::vector<Event> Calendar::changedEvents() const
{
    std::vector<Event> selected;
    for (const Event& event : events) {
        if (event.changed) {
            selected.push_back(event);
        }
    }
    return selected;
}

std::vector<Event> Calendar::newEvents() const
{
    std::vector<Event> selected;
    for (const Event& event : events) {
        if (event.id == 0) {
            selected.push_back(event);
        }
    }
    return selected;
}

std::vector<Event> Calendar::deletedEvents() const
{
    std::vector<Event> selected;
    for (const Event& event : events) {
        if (event.deleted) {
            selected.push_back(event);
        }
    }
    return selected;
}

}  // namespace vms_common::kova_core::plugin
