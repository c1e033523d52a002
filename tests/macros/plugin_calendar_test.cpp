// The calendar plug-in's records: the recurrence test on the days of a month view, the reflected
// members through which a calendar is read and written, the selections of what to send back, and a
// calendar written and read as JSON.
#include "common/macros/plugin_calendar.h"

#include "common/marshalling/data_dict/data_dict_serialization.h"
#include "common/system/datetime/date_time.h"
#include "tests/macros/plugin_calendar_walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vms_common::kova_core::plugin;
using vms_common::data_dict::reflect::ITypeMember;
using vms_common::data_dict::reflect::MemberMap;

double dayOf(uint16_t year, uint16_t month, uint16_t day)
{
    kova::TDateTime time;
    time.encodeDate(year, month, day);
    return time.value();
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// 2024-01-01, a Monday.
const double kMonday = dayOf(2024, 1, 1);

struct RecurrenceCase {
    const char* what;
    const char* frequency;
    const char* pattern;
    int32_t interval;
    int32_t count;
    double until;
    double start;
    double end;
    double date;
    int32_t matchedDay;  // 0: no match
};

Rule ruleOf(const RecurrenceCase& c)
{
    Rule rule;
    rule.frequency = c.frequency;
    rule.pattern = c.pattern;
    rule.interval = c.interval;
    rule.count = c.count;
    rule.untilDayCount = c.until;
    return rule;
}

TEST(PluginCalendar, RecurrenceOnTheDaysAsked)
{
    const double m = kMonday;
    const double jan31 = dayOf(2024, 1, 31);
    const double leap = dayOf(2024, 2, 29);
    const double s = dayOf(2024, 3, 10) + 0.375;  // a three-day event starting at 09:00
    const RecurrenceCase cases[] = {
        {"daily: the start day", "daily", "0", 1, 0, 0, m, m, m, 1},
        {"daily: every later day", "daily", "0", 1, 0, 0, m, m, m + 400, 1},
        {"daily: not before the start", "daily", "0", 1, 0, 0, m, m, m - 1, 0},
        {"daily every 2, three times: D", "daily", "0", 2, 3, 0, m, m, m, 1},
        {"daily every 2, three times: D+2", "daily", "0", 2, 3, 0, m, m, m + 2, 1},
        {"daily every 2, three times: D+4", "daily", "0", 2, 3, 0, m, m, m + 4, 1},
        {"daily every 2, three times: not D+1", "daily", "0", 2, 3, 0, m, m, m + 1, 0},
        {"daily every 2, three times: not D+6", "daily", "0", 2, 3, 0, m, m, m + 6, 0},
        {"daily until U: U-1", "daily", "0", 1, 0, m + 10, m, m, m + 9, 1},
        {"daily until U: not U", "daily", "0", 1, 0, m + 10, m, m, m + 10, 0},
        {"daily until U at noon: not U either", "daily", "0", 1, 0, m + 10.5, m, m, m + 10, 0},
        {"interval 0: the own day", "daily", "0", 0, 0, 0, m, m, m, 1},
        {"interval 0: no repetition", "daily", "0", 0, 0, 0, m, m, m + 1, 0},
        {"interval 0: every day of the span", "daily", "0", 0, 0, 0, m, m + 2, m + 2, 3},
        {"weekly 2,4 every 2: that Monday", "weekly", "2,4", 2, 0, 0, m, m, m, 1},
        {"weekly 2,4 every 2: the Wednesday after", "weekly", "2,4", 2, 0, 0, m, m, m + 2, 1},
        {"weekly 2,4 every 2: not next week's Monday", "weekly", "2,4", 2, 0, 0, m, m, m + 7, 0},
        {"weekly 2,4 every 2: not next week's Wednesday", "weekly", "2,4", 2, 0, 0, m, m, m + 9, 0},
        {"weekly 2,4 every 2: the Monday two weeks on", "weekly", "2,4", 2, 0, 0, m, m, m + 14, 1},
        {"weekly 2,4 every 2: the Wednesday two weeks on", "weekly", "2,4", 2, 0, 0, m, m, m + 16, 1},
        {"weekly 2,4 every 2: never a Friday", "weekly", "2,4", 2, 0, 0, m, m, m + 4, 0},
        {"weekly 2,4 every 2: not the Monday before", "weekly", "2,4", 2, 0, 0, m, m, m - 14, 0},
        {"weekly 0: every day of week 0", "weekly", "0", 1, 0, 0, m, m, m + 3, 1},
        {"weekly 0: every day of week 1", "weekly", "0", 1, 0, 0, m, m, m + 10, 1},
        {"weekly list: a span day whose weekday is missing", "weekly", "2", 0, 0, 0, m, m + 2, m + 1, 0},
        {"monthly on the 31st: March 31", "monthly", "0", 1, 0, 0, jan31, jan31, dayOf(2024, 3, 31), 1},
        {"monthly on the 31st: not February 29", "monthly", "0", 1, 0, 0, jan31, jan31, dayOf(2024, 2, 29), 0},
        {"monthly on the 31st: not April 30", "monthly", "0", 1, 0, 0, jan31, jan31, dayOf(2024, 4, 30), 0},
        {"monthly on the 31st: December 31", "monthly", "0", 1, 0, 0, jan31, jan31, dayOf(2024, 12, 31), 1},
        {"monthly twice: January 31", "monthly", "0", 1, 2, 0, jan31, jan31, jan31, 1},
        {"monthly twice: February counts, so no March", "monthly", "0", 1, 2, 0, jan31, jan31, dayOf(2024, 3, 31), 0},
        {"yearly on February 29: 2028", "yearly", "0", 1, 0, 0, leap, leap, dayOf(2028, 2, 29), 1},
        {"yearly on February 29: not 2025-02-28", "yearly", "0", 1, 0, 0, leap, leap, dayOf(2025, 2, 28), 0},
        {"yearly on February 29: not 2025-03-01", "yearly", "0", 1, 0, 0, leap, leap, dayOf(2025, 3, 1), 0},
        {"yearly on February 29: not 2027-02-28", "yearly", "0", 1, 0, 0, leap, leap, dayOf(2027, 2, 28), 0},
        {"three days every 7: S+7", "daily", "0", 7, 0, 0, s, s + 2, s + 7, 1},
        {"three days every 7: S+8 is day 2", "daily", "0", 7, 0, 0, s, s + 2, s + 8, 2},
        {"three days every 7: S+9 is day 3", "daily", "0", 7, 0, 0, s, s + 2, s + 9, 3},
        {"three days every 7: not S+10", "daily", "0", 7, 0, 0, s, s + 2, s + 10, 0},
        {"three days every 7: the date's own hour does not matter", "daily", "0", 7, 0, 0, s, s + 2,
         std::trunc(s) + 8.99, 2},
        {"no frequency: not even the start day", "", "0", 1, 0, 0, m, m, m, 0},
        {"unknown frequency", "hourly", "0", 1, 0, 0, m, m, m, 0},
        {"frequency in capitals", "Daily", "0", 1, 0, 0, m, m, m, 0},
        {"the span ignores count, interval and until", "daily", "0", 0, -1, kNan, m, m + 2, m + 1, 2},
        {"negative count: only the span", "daily", "0", 1, -1, 0, m, m, m + 1, 0},
        {"until not a number: only the span", "daily", "0", 1, 0, kNan, m, m, m + 1, 0},
        {"until endless: only the span", "daily", "0", 1, 0, kInf, m, m, m + 1, 0},
        {"negative until: only the span", "daily", "0", 1, 0, -5, m, m, m + 1, 0},
        {"end before start", "daily", "0", 1, 0, 0, m, m - 1, m, 0},
        {"start not a number", "daily", "0", 1, 0, 0, kNan, m, m, 0},
        {"date endless", "daily", "0", 1, 0, 0, m, m, kInf, 0},
        {"end endless", "daily", "0", 1, 0, 0, m, kInf, m, 0},
        {"an end thousands of years away", "daily", "0", 1, 0, 0, m, dayOf(9999, 12, 31), m + 5, 1},
        {"an end past the year 9999", "daily", "0", 1, 0, 0, m, 3e6, m + 5, 0},
    };
    for (const RecurrenceCase& c : cases) {
        const Rule rule = ruleOf(c);
        int32_t matchedDay = -7;
        const bool match = rule.occursOn(c.start, c.end, c.date, matchedDay);
        EXPECT_EQ(match, c.matchedDay != 0) << c.what;
        // Written only on a match.
        EXPECT_EQ(matchedDay, c.matchedDay != 0 ? c.matchedDay : -7) << c.what;
    }
}

// The direct computation of each frequency's recurrences gives what walking the span day by day gives,
// matched day included, over many random events: short and decades-long spans, starts before and after
// 1899-12-30 (where day counts are negative), every frequency, interval, count and until, and dates
// before, inside and long after the events.
TEST(PluginCalendar, SameAnswersAsTheDayByDayWalk)
{
    std::mt19937 random(20240531);
    const auto pick = [&random](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(random);
    };
    // Whole milliseconds of a day, as date-time texts give them.
    const auto timeOfDay = [&] { return static_cast<double>(pick(0, 86399999)) / 86400000.0; };
    const char* const frequencies[] = {"daily", "weekly", "monthly", "yearly", "hourly"};
    const char* const patterns[] = {"0", "2,4", "1,7", "3", "1,2,3,4,5,6,7", "6"};
    const int32_t spans[] = {0, 0, 1, 2, 6, 30, 365, 3652, 18262};
    const double firstDay = dayOf(1400, 1, 1);
    const double lastDay = dayOf(9999, 12, 31);
    int matches = 0;
    for (int n = 0; n < 60000; ++n) {
        Rule rule;
        rule.frequency = frequencies[pick(0, 4)];
        rule.pattern = patterns[pick(0, 5)];
        rule.interval = static_cast<int32_t>(pick(-1, 13));
        rule.count = n % 3 == 0 ? 0 : static_cast<int32_t>(pick(-1, 40));
        const int64_t untilKind = pick(0, 9);
        // Mostly a day near the starts: a start near 1899-12-30 reaches across day count 0 and its rounding.
        const bool nearZero = n % 5 == 0;
        const double startDay =
            nearZero ? static_cast<double>(pick(-4000, 400)) : static_cast<double>(pick(-693593 + 30000, 2900000));
        const double sign = startDay < 0 ? -1.0 : 1.0;
        const double start = startDay + sign * (n % 4 == 0 ? 0.0 : timeOfDay());
        const double end = start + spans[pick(0, 8)] + (n % 7 == 0 ? -1.0 : 0.0) + timeOfDay() * (n % 2);
        const double offsets[] = {-3.0, 0.0, 1.0, 7.0, 30.0, 31.0, 365.0, 366.0, 1461.0, 3653.0, 20000.0};
        double date = std::trunc(start) + offsets[pick(0, 10)] + static_cast<double>(pick(-40, 40));
        date += n % 6 == 0 ? timeOfDay() * (date < 0 ? -1.0 : 1.0) : 0.0;
        rule.untilDayCount = untilKind == 0   ? kNan
                             : untilKind == 1 ? -2.0
                             : untilKind <= 4 ? date + static_cast<double>(pick(-400, 400)) + timeOfDay()
                                              : 0.0;
        if (n % 10 == 1 || n % 10 == 2) {
            // Days that not every month or year has: 29 February, the 30th and 31st, within the span.
            uint16_t year = 0;
            uint16_t month = 0;
            uint16_t day = 0;
            kova::TDateTime(end + static_cast<double>(pick(-400, 400))).decodeDate(year, month, day);
            const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
            date = n % 10 == 1 ? (leap ? dayOf(year, 2, 29) : dayOf(year, 3, 31)) : dayOf(year, 1, 30 + (n / 10) % 2);
        }
        if (date < firstDay - 1000 || date > lastDay) {
            date = start;
        }
        int32_t walked = -7;
        int32_t direct = -7;
        const bool walkMatch = vexor::test::calendarWalkOccursOn(rule, start, end, date, walked);
        const bool directMatch = rule.occursOn(start, end, date, direct);
        ASSERT_EQ(directMatch, walkMatch)
            << rule.frequency << " pattern " << rule.pattern << " interval " << rule.interval << " count " << rule.count
            << " until " << rule.untilDayCount << " start " << start << " end " << end << " date " << date;
        ASSERT_EQ(direct, walked) << rule.frequency << " start " << start << " date " << date;
        matches += walkMatch ? 1 : 0;
    }
    // Both kinds of answer were asked for often.
    EXPECT_GT(matches, 6000);
    EXPECT_LT(matches, 54000);
}

TEST(PluginCalendar, StepsOfTheRule)
{
    Rule rule;
    rule.interval = 3;
    rule.count = 2;
    const double date = kMonday;
    EXPECT_TRUE(rule.isOccurrence(0, kNan));  // the first occurrence asks nothing more
    EXPECT_TRUE(rule.isOccurrence(3, date));
    EXPECT_FALSE(rule.isOccurrence(6, date));  // a third occurrence
    EXPECT_FALSE(rule.isOccurrence(2, date));
    EXPECT_FALSE(rule.isOccurrence(-3, date));
    EXPECT_FALSE(rule.isOccurrence(3, kNan));
    rule.count = 0;
    EXPECT_TRUE(rule.isOccurrence(3000, date));
    rule.untilDayCount = date;
    EXPECT_FALSE(rule.isOccurrence(3, date));
    EXPECT_TRUE(rule.isOccurrence(3, date - 1));
}

TEST(PluginCalendar, DaysOfAMonthViewSkipDeletedEvents)
{
    Calendar calendar;
    Event cancelled;
    cancelled.id = 1;
    cancelled.startDayCount = dayOf(2024, 5, 6);
    cancelled.endDayCount = cancelled.startDayCount;
    cancelled.rule.frequency = "daily";
    cancelled.rule.interval = 1;
    cancelled.deleted = true;
    Event weekly;
    weekly.id = 2;
    weekly.startDayCount = dayOf(2024, 5, 7) + 0.5;  // a Tuesday, noon to 14:00
    weekly.endDayCount = weekly.startDayCount + 2.0 / 24;
    weekly.rule.frequency = "weekly";
    weekly.rule.pattern = "3";
    weekly.rule.interval = 1;
    calendar.events = {cancelled, weekly};

    std::vector<int> days;
    for (uint16_t day = 1; day <= 31; ++day) {
        if (calendar.hasEventOn(2024, 5, day)) {
            days.push_back(day);
        }
    }
    EXPECT_EQ(days, (std::vector<int>{7, 14, 21, 28}));
    EXPECT_FALSE(calendar.hasEventOn(2024, 2, 30));  // no such day
    EXPECT_FALSE(calendar.hasEventOn(2024, 13, 1));

    calendar.events[0].deleted = false;
    EXPECT_TRUE(calendar.hasEventOn(2024, 5, 8));
    EXPECT_FALSE(calendar.hasEventOn(2024, 5, 5));

    Calendar dayZero;
    Event first;
    first.rule.frequency = "yearly";
    dayZero.events = {first};
    EXPECT_TRUE(dayZero.hasEventOn(1899, 12, 30));
    EXPECT_TRUE(Calendar().events.empty());
    EXPECT_FALSE(Calendar().hasEventOn(2024, 5, 7));
}

std::vector<std::string> namesOf(const MemberMap& map)
{
    std::vector<std::string> names;
    for (const auto& entry : map) {
        names.push_back(entry.first);
    }
    return names;
}

TEST(PluginCalendar, ReflectedMembers)
{
    Event event;
    event.id = 5;
    event.summary = "Opening hours";
    event.rule.frequency = "weekly";
    event.rule.count = 4;
    MemberMap map;
    event.members(map);
    event.members(map);  // twice on the same map: one member per name
    EXPECT_EQ(namesOf(map), (std::vector<std::string>{"endtime", "id", "rule", "starttime", "summary"}));
    EXPECT_EQ(map.find("type"), nullptr);
    EXPECT_EQ(map.find("href"), nullptr);
    auto* id = dynamic_cast<ITypeMember*>(map.find("id"));
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->isInt());
    EXPECT_EQ(id->toString(), "5");
    id->fromString("77");
    EXPECT_EQ(event.id, 77);
    dynamic_cast<ITypeMember&>(map.at("summary")).fromString("Closed");
    EXPECT_EQ(event.summary, "Closed");

    auto* rule = dynamic_cast<vms_common::data_dict::reflect::IObjectMember*>(map.find("rule"));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(namesOf(rule->members()),
              (std::vector<std::string>{"count", "frequency", "interval", "pattern", "until"}));
    EXPECT_EQ(dynamic_cast<ITypeMember&>(rule->members().at("count")).toString(), "4");
    dynamic_cast<ITypeMember&>(rule->members().at("frequency")).fromString("daily");
    EXPECT_EQ(event.rule.frequency, "daily");

    Calendar calendar;
    MemberMap calendarMap;
    calendar.members(calendarMap);
    calendar.members(calendarMap);
    EXPECT_EQ(namesOf(calendarMap), (std::vector<std::string>{"events"}));
    auto* events = dynamic_cast<vms_common::data_dict::reflect::IArrayMember*>(calendarMap.find("events"));
    ASSERT_NE(events, nullptr);
    dynamic_cast<ITypeMember&>(events->element(0).at("summary")).fromString("added");
    ASSERT_EQ(calendar.events.size(), 1u);
    EXPECT_EQ(calendar.events[0].summary, "added");
}

Event eventOf(int32_t id, bool changed, bool deleted)
{
    Event event;
    event.id = id;
    event.summary = "event " + std::to_string(id);
    event.changed = changed;
    event.deleted = deleted;
    return event;
}

std::vector<std::string> summariesOf(const std::vector<Event>& events)
{
    std::vector<std::string> summaries;
    for (const Event& event : events) {
        summaries.push_back(event.summary);
    }
    return summaries;
}

TEST(PluginCalendar, SelectionsOfWhatToSendBack)
{
    Calendar calendar;
    EXPECT_TRUE(calendar.changedEvents().empty());
    EXPECT_TRUE(calendar.newEvents().empty());
    EXPECT_TRUE(calendar.deletedEvents().empty());

    calendar.events = {eventOf(1, false, false), eventOf(0, false, false), eventOf(2, true, false),
                       eventOf(0, false, true),  eventOf(3, true, true),   eventOf(0, true, false)};
    calendar.events[1].summary = "new A";
    calendar.events[3].summary = "new deleted";
    calendar.events[5].summary = "new changed";
    EXPECT_EQ(summariesOf(calendar.changedEvents()), (std::vector<std::string>{"event 2", "event 3", "new changed"}));
    EXPECT_EQ(summariesOf(calendar.newEvents()), (std::vector<std::string>{"new A", "new deleted", "new changed"}));
    EXPECT_EQ(summariesOf(calendar.deletedEvents()), (std::vector<std::string>{"new deleted", "event 3"}));
    // The calendar itself is not changed by the selections.
    ASSERT_EQ(calendar.events.size(), 6u);
    EXPECT_TRUE(calendar.events[4].changed);
    EXPECT_TRUE(calendar.events[4].deleted);
}

TEST(PluginCalendar, CopiesTakeEveryField)
{
    Event event = eventOf(9, true, true);
    event.unused = true;
    event.isNew = true;
    event.starttime = "2024-05-07 12:00:00";
    event.startDayCount = 45419.5;
    event.endDayCount = 45419.75;
    event.rule.frequency = "monthly";
    event.rule.pattern = "0";
    event.rule.interval = 2;
    event.rule.until = "2025-01-01";
    event.rule.count = 6;
    event.rule.untilDayCount = 45658;
    event.id = 9;
    Calendar calendar;
    calendar.events = {event};
    const Calendar copy = calendar;
    const Event& back = copy.events.at(0);
    EXPECT_EQ(back.id, 9);
    EXPECT_EQ(back.starttime, event.starttime);
    EXPECT_EQ(back.startDayCount, 45419.5);
    EXPECT_EQ(back.endDayCount, 45419.75);
    EXPECT_TRUE(back.changed && back.deleted && back.unused && back.isNew);
    EXPECT_EQ(back.rule.frequency, "monthly");
    EXPECT_EQ(back.rule.interval, 2);
    EXPECT_EQ(back.rule.until, "2025-01-01");
    EXPECT_EQ(back.rule.count, 6);
    EXPECT_EQ(back.rule.untilDayCount, 45658);
}

// Typed by hand: the JSON writer lists members by name and writes texts as UTF-8.
const char* const kCalendarJson =
    R"({"events":[{"endtime":"2024-05-31 18:00:00","id":12,"rule":{"count":3,"frequency":"weekly","interval":2,)"
    R"("pattern":"2,4","until":"2024-12-31"},"starttime":"2024-05-31 08:00:00","summary":"Opening hours"},)"
    R"({"endtime":"","id":0,"rule":{"count":0,"frequency":"","interval":0,"pattern":"0","until":""},)"
    R"("starttime":"","summary":"Caf)"
    "\xc3\xa9"
    R"( \"Zur Post\""}]})";

TEST(PluginCalendar_parser, WrittenAndReadAsJson)
{
    using namespace vms_common::data_dict::serialization;
    Calendar calendar;
    Event opening;
    opening.id = 12;
    opening.summary = "Opening hours";
    opening.starttime = "2024-05-31 08:00:00";
    opening.endtime = "2024-05-31 18:00:00";
    opening.rule.frequency = "weekly";
    opening.rule.pattern = "2,4";
    opening.rule.interval = 2;
    opening.rule.until = "2024-12-31";
    opening.rule.count = 3;
    opening.changed = true;  // editing marks are never written
    Event cafe;
    cafe.summary = "Caf\xc3\xa9 \"Zur Post\"";
    cafe.rule.pattern = "0";
    cafe.startDayCount = 45000;
    calendar.events = {opening, cafe};

    vms_common::data_dict::SecureBuffer body;
    JsonSerializer(0).serialize(calendar, body);
    EXPECT_EQ(std::string(body.begin(), body.end()), kCalendarJson);

    // Read back from the hand-typed text, laid out differently.
    std::string spaced = kCalendarJson;
    for (size_t at = spaced.find(",\""); at != std::string::npos; at = spaced.find(",\"", at + 4)) {
        spaced.replace(at, 1, ",\n  ");
    }
    Calendar back;
    JsonDeserializer reader;
    reader.fromText(spaced, back);
    ASSERT_EQ(back.events.size(), 2u);
    EXPECT_EQ(back.events[0].id, 12);
    EXPECT_EQ(back.events[0].summary, "Opening hours");
    EXPECT_EQ(back.events[0].starttime, "2024-05-31 08:00:00");
    EXPECT_EQ(back.events[0].endtime, "2024-05-31 18:00:00");
    EXPECT_EQ(back.events[0].rule.frequency, "weekly");
    EXPECT_EQ(back.events[0].rule.pattern, "2,4");
    EXPECT_EQ(back.events[0].rule.interval, 2);
    EXPECT_EQ(back.events[0].rule.until, "2024-12-31");
    EXPECT_EQ(back.events[0].rule.count, 3);
    EXPECT_FALSE(back.events[0].changed);
    EXPECT_EQ(back.events[1].id, 0);
    EXPECT_EQ(back.events[1].summary, "Caf\xc3\xa9 \"Zur Post\"");
    EXPECT_EQ(back.events[1].rule.pattern, "0");
    EXPECT_EQ(back.events[1].startDayCount, 0);  // day counts are not marshalled

    vms_common::data_dict::SecureBuffer again;
    JsonSerializer(0).serialize(back, again);
    EXPECT_EQ(std::string(again.begin(), again.end()), kCalendarJson);
}

TEST(PluginCalendar_parser, JsonOfTheWrongShapeKeepsWhatItCannotRead)
{
    using namespace vms_common::data_dict::serialization;
    Calendar calendar;
    JsonDeserializer reader;
    reader.fromText(R"({"events":[{"id":"seven","summary":5,"rule":[1,2]},{"id":3.9,"rule":{"interval":"x"}}]})",
                    calendar);
    ASSERT_EQ(calendar.events.size(), 2u);
    EXPECT_EQ(calendar.events[0].id, 0);
    EXPECT_EQ(calendar.events[0].summary, "");
    EXPECT_EQ(calendar.events[1].id, 3);
    EXPECT_EQ(calendar.events[1].rule.interval, 0);
    Calendar untouched;
    reader.fromText("not json", untouched);
    reader.fromText(std::string(100000, '[') + std::string(100000, ']'), untouched);
    EXPECT_TRUE(untouched.events.empty());
}

}  // namespace
