// Marking the days of a month view (42 days, six weeks) of a calendar with 500 events of every kind of
// recurrence. The baseline decodes one date per day and event (21,000 decodeDate calls), the least a
// view that looks at every event on every day has to do. Events that span years are measured against the
// day-by-day walk the direct computation replaced.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "common/macros/plugin_calendar.h"
#include "common/system/datetime/date_time.h"
#include "tests/macros/plugin_calendar_walk.h"

namespace {

using vms_common::kova_core::plugin::Calendar;
using vms_common::kova_core::plugin::Event;

constexpr int eventCount = 500;
constexpr int viewDays = 42;

double benchDayOf(uint16_t year, uint16_t month, uint16_t day)
{
    kova::TDateTime time;
    time.encodeDate(year, month, day);
    return time.value();
}

Calendar benchCalendar()
{
    const char* const frequencies[] = {"daily", "weekly", "monthly", "yearly", ""};
    const char* const patterns[] = {"0", "2,4", "1,7", "3"};
    Calendar calendar;
    // Events that began in the year before the view, so most of them recur into it.
    const double first = benchDayOf(2023, 6, 1);
    for (int i = 0; i < eventCount; ++i) {
        Event event;
        event.id = i + 1;
        event.startDayCount = first + (i * 37) % 365 + 0.25;
        event.endDayCount = event.startDayCount + (i % 3) + 0.5;
        event.rule.frequency = frequencies[i % 5];
        event.rule.pattern = patterns[i % 4];
        event.rule.interval = 1 + i % 4;
        event.rule.count = i % 7 == 0 ? 5 : 0;
        event.rule.untilDayCount = i % 11 == 0 ? benchDayOf(2024, 5, 15) : 0;
        calendar.events.push_back(event);
    }
    return calendar;
}

// The view of May 2024: Sunday 28 April to Saturday 8 June.
struct ViewDay {
    uint16_t year;
    uint16_t month;
    uint16_t day;
};

std::vector<ViewDay> benchView()
{
    std::vector<ViewDay> days;
    const double start = benchDayOf(2024, 4, 28);
    for (int i = 0; i < viewDays; ++i) {
        uint16_t y, m, d;
        kova::TDateTime(start + i).decodeDate(y, m, d);
        days.push_back({y, m, d});
    }
    return days;
}

void CalendarMonthView(benchmark::State& state)
{
    const Calendar calendar = benchCalendar();
    const std::vector<ViewDay> view = benchView();
    int marked = 0;
    for (auto _ : state) {
        marked = 0;
        for (const ViewDay& day : view) {
            marked += calendar.hasEventOn(day.year, day.month, day.day) ? 1 : 0;
        }
        benchmark::DoNotOptimize(marked);
    }
    state.counters["marked"] = marked;
}
BENCHMARK(CalendarMonthView)->MeasureProcessCPUTime();

// Worst case for the view: no day has an event, so every event is tested on every day.
void CalendarMonthViewNoMatch(benchmark::State& state)
{
    Calendar calendar = benchCalendar();
    for (Event& event : calendar.events) {
        event.rule.untilDayCount = benchDayOf(2024, 1, 1);
        event.rule.frequency = event.rule.frequency.empty() ? "daily" : event.rule.frequency;
    }
    const std::vector<ViewDay> view = benchView();
    for (auto _ : state) {
        int marked = 0;
        for (const ViewDay& day : view) {
            marked += calendar.hasEventOn(day.year, day.month, day.day) ? 1 : 0;
        }
        benchmark::DoNotOptimize(marked);
    }
}
BENCHMARK(CalendarMonthViewNoMatch)->MeasureProcessCPUTime();

// Long events: 500 events whose spans of `years` end just before the view (every frequency; the
// recurrences of most ended before the view too, so they occur on none of its days and each test looks
// through the whole span), the view's 42 days tested against each until one occurs, as
// Calendar::hasEventOn does. Each event is answered by
// Rule::occursOn, which computes the recurrences directly, or, as the reference, by the day-by-day walk
// it replaced (tests/macros/plugin_calendar_walk.h); both must mark the same days.
std::vector<Event> benchLongEvents(int years)
{
    const char* const frequencies[] = {"daily", "weekly", "monthly", "yearly"};
    const char* const patterns[] = {"0", "2,4", "1,7", "3"};
    const double view = benchDayOf(2024, 4, 28);
    std::vector<Event> events;
    for (int i = 0; i < eventCount; ++i) {
        Event event;
        event.endDayCount = view - 1 - i % 30 + 0.75;
        event.startDayCount = event.endDayCount - 365.25 * years - 0.5;
        event.rule.frequency = frequencies[i % 4];
        event.rule.pattern = patterns[i % 4];
        // Intervals that miss most days, so that most tests look through the whole span.
        event.rule.interval = 5 + i % 9;
        event.rule.count = i % 7 == 0 ? 3 : 0;
        event.rule.untilDayCount = i % 25 == 0 ? 0 : view - 30;
        events.push_back(event);
    }
    return events;
}

template <bool walk>
void CalendarLongEvents(benchmark::State& state)
{
    const std::vector<Event> events = benchLongEvents(static_cast<int>(state.range(0)));
    const double view = benchDayOf(2024, 4, 28);
    int marked = 0;
    for (auto _ : state) {
        marked = 0;
        for (int day = 0; day < viewDays; ++day) {
            for (const Event& event : events) {
                int32_t matchedDay = 0;
                const bool occurs =
                    walk ? vexor::test::calendarWalkOccursOn(event.rule, event.startDayCount, event.endDayCount,
                                                             view + day, matchedDay)
                         : event.rule.occursOn(event.startDayCount, event.endDayCount, view + day, matchedDay);
                if (occurs) {
                    ++marked;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(marked);
    }
    state.counters["marked"] = marked;
}
BENCHMARK_TEMPLATE(CalendarLongEvents, false)
    ->Name("CalendarLongEventsDirect")
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->MeasureProcessCPUTime();
BENCHMARK_TEMPLATE(CalendarLongEvents, true)
    ->Name("CalendarLongEventsWalk")
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void DecodeDatePerDayAndEvent(benchmark::State& state)
{
    const double start = benchDayOf(2024, 4, 28);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int day = 0; day < viewDays; ++day) {
            for (int event = 0; event < eventCount; ++event) {
                uint16_t y, m, d;
                const kova::TDateTime time(start + day);
                time.decodeDate(y, m, d);
                sum += d;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(DecodeDatePerDayAndEvent)->MeasureProcessCPUTime();

}  // namespace
