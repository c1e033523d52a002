// The recurrence test of the calendar plug-in as it was first built, walking the event's span one day at
// a time: the reference the direct computation is compared with (its tests) and measured against (its
// benchmark). Same inputs, same result and matched day as Rule::occursOn.
#pragma once

#include "common/macros/plugin_calendar.h"
#include "common/system/datetime/date_time.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace vexor::test {

inline bool calendarWalkOccursOn(const vms_common::kova_core::plugin::Rule& rule, double start, double end, double date,
                                 int32_t& matchedDay)
{
    const auto usable = [](double value) { return std::isfinite(value) && value >= -693593.0 && value < 2958466.0; };
    const std::string& frequency = rule.frequency;
    const bool daily = frequency == "daily";
    const bool weekly = frequency == "weekly";
    const bool monthly = frequency == "monthly";
    const bool yearly = frequency == "yearly";
    if (!(daily || weekly || monthly || yearly) || !usable(date) || !usable(start) || !usable(end)) {
        return false;
    }
    const auto wholeDays = [](double value) { return static_cast<int32_t>(std::trunc(value)); };
    const int32_t span = wholeDays(end) - wholeDays(start);
    if (span < 0) {
        return false;
    }
    const kova::TDateTime asked(date);
    uint16_t askedYear = 0;
    uint16_t askedMonth = 0;
    uint16_t askedDay = 0;
    asked.decodeDate(askedYear, askedMonth, askedDay);
    const int32_t askedDays = wholeDays(date);
    if (weekly && rule.pattern != "0" &&
        rule.pattern.find(static_cast<char>('0' + asked.dayOfWeek())) == std::string::npos) {
        return false;
    }
    for (int32_t i = 0; i <= span; ++i) {
        const double candidate = start + i;
        const int32_t candidateDays = wholeDays(candidate);
        if (candidateDays > askedDays) {
            break;
        }
        uint16_t year = 0;
        uint16_t month = 0;
        uint16_t day = 0;
        kova::TDateTime(candidate).decodeDate(year, month, day);
        bool match = false;
        if (daily) {
            match = rule.isOccurrence(askedDays - candidateDays, date);
        } else if (weekly) {
            match = rule.isOccurrence((askedDays - candidateDays) / 7, date);
        } else if (monthly) {
            match = day == askedDay && rule.isOccurrence((askedMonth + 12 * askedYear) - (month + 12 * year), date);
        } else {
            match = month == askedMonth && day == askedDay && rule.isOccurrence(askedYear - year, date);
        }
        if (match) {
            matchedDay = i + 1;
            return true;
        }
    }
    return false;
}

}  // namespace vexor::test
