#include "common/macros/plugin_calendar.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "common/system/datetime/date_time.h"
#include "common/system/datetime/date_time_civil.h"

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

// The step-independent half of Rule::isOccurrence: whether any step above 0 can be an occurrence on the
// date. Steps above 0 then need to be a multiple of the interval below count intervals.
bool calendarRepeats(const Rule& rule, const CalendarAskedDay& date)
{
    return std::isfinite(rule.untilDayCount) && rule.untilDayCount >= 0 && rule.interval >= 1 && rule.count >= 0 &&
           std::isfinite(date.value) &&
           !(rule.untilDayCount > 0 && std::trunc(date.value) >= std::trunc(rule.untilDayCount));
}

// The largest step of at most `most` that is a multiple of the interval and within the count (0 when
// there is none above 0).
int64_t calendarLargestStep(const Rule& rule, int64_t most)
{
    int64_t intervals = most / rule.interval;
    if (rule.count > 0) {
        intervals = std::min<int64_t>(intervals, rule.count - 1);
    }
    return intervals * rule.interval;
}

int64_t calendarDayOf(int64_t year, int month, int day)
{
    return kova::civil::daysFromCivil(year, month, day) + kova::civil::kUnixEpochDay;
}

// The recurrences of an event are tried with each day of its span as their first day; candidate day r
// (a whole day) matches the date by the frequency's rule of steps from r to the date. These find the
// earliest matching r in [from, last] directly; the date lies at or after last.
class CalendarMatcher {
public:
    CalendarMatcher(const Rule& rule, CalendarFrequency kind, const CalendarAskedDay& date)
        : rule_(rule), kind_(kind), date_(date), repeats_(calendarRepeats(rule, date))
    {
    }

    std::optional<int64_t> earliest(int64_t from, int64_t last) const
    {
        if (from > last) {
            return std::nullopt;
        }
        switch (kind_) {
        case CalendarFrequency::daily:
            return stepDays(from, last, 1);
        case CalendarFrequency::weekly:
            return stepDays(from, last, 7);
        case CalendarFrequency::monthly:
            return monthly(from, last);
        case CalendarFrequency::yearly:
            return yearly(from, last);
        case CalendarFrequency::none:
            break;
        }
        return std::nullopt;
    }

private:
    // Daily (unit 1) and weekly (unit 7): step = (date - r) / unit.
    std::optional<int64_t> stepDays(int64_t from, int64_t last, int64_t unit) const
    {
        const int64_t nearest = date_.wholeDays - last;
        const int64_t farthest = date_.wholeDays - from;
        if (repeats_) {
            const int64_t step = calendarLargestStep(rule_, farthest / unit);
            // Any distance from step * unit to step * unit + unit - 1 is that step.
            if (step >= 1 && step * unit + unit - 1 >= nearest) {
                return date_.wholeDays - std::min(farthest, step * unit + unit - 1);
            }
        }
        // Step 0: r within one unit before the date.
        if (nearest <= unit - 1) {
            return date_.wholeDays - std::min(farthest, unit - 1);
        }
        return std::nullopt;
    }

    // The same day of the month, a whole number of months before the date.
    std::optional<int64_t> monthly(int64_t from, int64_t last) const
    {
        const kova::civil::CivilDate first = kova::civil::civilFromDays(from - kova::civil::kUnixEpochDay);
        const int64_t askedMonth = int64_t{date_.fields.year} * 12 + (date_.fields.month - 1);
        return stepsBack(from, last, askedMonth - (first.year * 12 + (first.month - 1)),
                         [&](int64_t step) -> std::optional<int64_t> {
                             const int64_t month = askedMonth - step;
                             const int64_t year = month / 12;
                             const int monthOfYear = static_cast<int>(month % 12) + 1;
                             if (date_.fields.day > kova::civil::daysInMonthOf(year, monthOfYear)) {
                                 return std::nullopt;
                             }
                             return calendarDayOf(year, monthOfYear, date_.fields.day);
                         });
    }

    // The same month and day, a whole number of years before the date.
    std::optional<int64_t> yearly(int64_t from, int64_t last) const
    {
        const kova::civil::CivilDate first = kova::civil::civilFromDays(from - kova::civil::kUnixEpochDay);
        return stepsBack(from, last, date_.fields.year - first.year, [&](int64_t step) -> std::optional<int64_t> {
            const int64_t year = date_.fields.year - step;
            if (date_.fields.day > kova::civil::daysInMonthOf(year, date_.fields.month)) {
                return std::nullopt;  // 29 February of a common year
            }
            return calendarDayOf(year, date_.fields.month, date_.fields.day);
        });
    }

    // The earliest day in [from, last] that starts a recurrence some steps of the rule before the date,
    // the largest step of at most `most` first; dayOfStep gives the start day of a step, or nothing when
    // the calendar has no such day. Later steps lie later, so the walk ends once past `last`.
    template <typename DayOfStep>
    std::optional<int64_t> stepsBack(int64_t from, int64_t last, int64_t most, DayOfStep dayOfStep) const
    {
        if (repeats_) {
            for (int64_t step = calendarLargestStep(rule_, most); step >= 1; step -= rule_.interval) {
                const std::optional<int64_t> day = dayOfStep(step);
                if (!day) {
                    continue;
                }
                if (*day > last) {
                    break;
                }
                if (*day >= from) {
                    return day;
                }
            }
        }
        return sameDay(from, last);
    }

    // Step 0: the date itself as the recurrence's first day.
    std::optional<int64_t> sameDay(int64_t from, int64_t last) const
    {
        if (from <= date_.wholeDays && date_.wholeDays <= last) {
            return date_.wholeDays;
        }
        return std::nullopt;
    }

    const Rule& rule_;
    CalendarFrequency kind_;
    const CalendarAskedDay& date_;
    bool repeats_;
};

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
    // Candidate i of the span is the whole day of start + i (so a day can come twice where the counts
    // cross 0, and the days of the span run without a gap). Candidates after the date cannot cover it.
    const auto candidateDay = [start](int64_t i) { return calendarWholeDays(start + static_cast<double>(i)); };
    const int64_t first = candidateDay(0);
    const int64_t last = std::min<int64_t>(candidateDay(span), date.wholeDays);
    const CalendarMatcher matcher(rule, kind, date);
    for (std::optional<int64_t> day = matcher.earliest(first, last); day; day = matcher.earliest(*day + 1, last)) {
        // The first candidate on that day; a neighbour too, should rounding have moved a day.
        for (int64_t i = std::max<int64_t>(0, *day - first - 1); i <= std::min<int64_t>(span, *day - first + 1); ++i) {
            if (candidateDay(i) == *day) {
                matchedDay = static_cast<int32_t>(i + 1);
                return true;
            }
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
