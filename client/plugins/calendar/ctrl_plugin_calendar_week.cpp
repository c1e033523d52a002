/*
 * Shows one week of a calendar and lets the user add, change and delete its events. setDate turns
 * a date into the seven days of its week, and fillWeek expands the events' rules into one entry
 * for each occurrence that begins in those days. Each entry carries the event's index as its key,
 * which editEvent uses to find the event again. After an accepted edit or a deletion the week is
 * filled again and eventsChanged runs. CtrlPluginCalendarDetail hosts the week and feeds it the
 * date selected in the shared model.
 */
#include "client/plugins/calendar/ctrl_plugin_calendar_week.h"

#include <cstdio>

#include "common/platform/platform_locale.h"

namespace {

using vms_common::kova_core::plugin::Calendar;
using vms_common::kova_core::plugin::Event;

constexpr const char* kPccwWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kPccwMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

char pccwFold(char c)
{
    // Folds only A to Z, so letters outside ASCII have to match exactly when summaries are
    // compared.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool pccwSameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (pccwFold(a[i]) != pccwFold(b[i])) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> pccwHourLabels()
{
    std::vector<std::string> labels;
    char text[32];
    if (vexor::platform::uses24HourClock()) {
        for (int hour = 0; hour < 24; ++hour) {
            std::snprintf(text, sizeof text, "%02d:00", hour);
            labels.emplace_back(text);
        }
        return labels;
    }
    for (const char* half : {"AM", "PM"}) {
        for (int hour = 0; hour < 12; ++hour) {
            // Hour 0 of each half is written as 12, so the labels run from 12:00 AM to 11:00 AM
            // and then from 12:00 PM to 11:00 PM. Either clock gives 24 labels.
            std::snprintf(text, sizeof text, "%02d:00 %s", hour == 0 ? 12 : hour, half);
            labels.emplace_back(text);
        }
    }
    return labels;
}

// Takes the date from day and the hour and minute from time; seconds are dropped.
kova::TDateTime pccwAt(const kova::TDateTime& day, const kova::TDateTime& time)
{
    kova::TDateTime value;
    value.encodeDateTime(static_cast<uint16_t>(day.year()), static_cast<uint16_t>(day.month()),
                         static_cast<uint16_t>(day.day()), static_cast<uint16_t>(time.hour()),
                         static_cast<uint16_t>(time.minute()), 0, 0);
    return value;
}

}  // namespace

CtrlPluginCalendarWeek::CtrlPluginCalendarWeek(IPluginConfigCtrl* configCtrl, IPluginCalendarMacroCtrl& macroCtrl)
    : configCtrl_(configCtrl), eventCtrl_(macroCtrl)
{
    // The event controller knows nothing of the calendar, so its duplicate check is answered from
    // here.
    eventCtrl_.summaryCheck = [this](const std::string& name, bool* exists) { summaryExists(name, exists); };
    view_.newEventHandler = [this] { addEvent(); };
    view_.openEventHandler = [this](int id, int key, const std::string& summary) { editEvent(id, key, summary); };
    view_.setModel(&model_);
    model_.rowLabels = pccwHourLabels();
    model_.notifyViews();
}

CtrlPluginCalendarWeek::~CtrlPluginCalendarWeek()
{
    eventCtrl_.summaryCheck = nullptr;
    view_.newEventHandler = nullptr;
    view_.openEventHandler = nullptr;
    view_.setModel(nullptr);
}

void CtrlPluginCalendarWeek::setDate(const kova::TDateTime& date)
{
    view_.clearSelection();
    const int first = vexor::platform::firstDayOfWeek() == 2 ? 2 : 1;
    const int weekday = date.dayOfWeek();
    kova::TDateTime start = date.dateOf();
    // The first branch is met only by a Sunday in a week that starts on Monday: 2 > 1, and 8 - 2
    // goes back six days. Otherwise the distance is the plain difference, so a Wednesday (4) goes
    // back two days to Monday (2) or three to Sunday (1).
    if (first > weekday) {
        start = start - (8 - first);
    } else if (first < weekday) {
        start = start - (weekday - first);
    }
    std::vector<kova::TDateTime> dates;
    std::vector<std::string> labels;
    for (int day = 0; day < 7; ++day) {
        dates.push_back(start + day);
        labels.push_back(dayLabel(dates.back()));
    }
    // Dates and labels change without a notification of their own; the one at the end of fillWeek
    // shows them together with the new events.
    model_.notificationsBlocked = true;
    model_.dates = dates;
    model_.columnLabels = labels;
    model_.notificationsBlocked = false;
    kova::TDateTime to = dates.back();
    to.encodeDateTime(static_cast<uint16_t>(to.year()), static_cast<uint16_t>(to.month()),
                      static_cast<uint16_t>(to.day()), 23, 59, 59, 0);
    fillWeek(dates.front(), to);
}

void CtrlPluginCalendarWeek::fillWeek(const kova::TDateTime& from, const kova::TDateTime& to)
{
    std::vector<PluginCalendarWeekEvent> entries;
    if (calendar_ != nullptr) {
        // from is a midnight and to is 23:59:59 of the last day, so the seventh day is still below
        // to and the following midnight is not.
        for (kova::TDateTime day = from; to > day; day = day + 1) {
            for (size_t index = 0; index < calendar_->events.size(); ++index) {
                const Event& event = calendar_->events[index];
                if (event.deleted) {
                    continue;
                }
                int32_t matched = 0;
                if (!event.rule.occursOn(event.startDayCount, event.endDayCount, day.value(), matched) ||
                    matched != 1) {
                    continue;  // no occurrence begins on this day
                }
                PluginCalendarWeekEvent entry;
                entry.id = event.id;
                // The index counts deleted events too, although they are skipped here, because
                // editEvent applies the key to the whole list. New events are appended, so they do
                // not shift the keys already handed out.
                entry.key = static_cast<int>(index);
                entry.summary = event.summary;
                // The date comes from the day being filled and the time from the event's first
                // start: an event first held on the 1st from 22:00 to 02:00 gives, for the 8th, an
                // entry from 22:00 on the 8th to 02:00 on the 9th.
                entry.start = pccwAt(day, kova::TDateTime(event.startDayCount));
                // An occurrence lasts as long as its event, so one that runs past midnight ends on a later
                // day rather than before its own start.
                entry.end = entry.start + (event.endDayCount - event.startDayCount);
                entries.push_back(entry);
            }
        }
    }
    model_.events = std::move(entries);
    model_.notifyViews();
}

void CtrlPluginCalendarWeek::addEvent()
{
    if (calendar_ == nullptr) {
        return;
    }
    // The event is edited as a local copy and joins the calendar only after edit has accepted it,
    // so a cancelled dialog leaves the list untouched.
    Event event;
    event.isNew = true;
    event.summary = newEventName();
    event.startDayCount = view_.selectionStart().value();
    event.endDayCount = view_.selectionEnd().value();
    if (!eventCtrl_.edit(event)) {
        return;
    }
    calendar_->events.push_back(event);
    if (event.changed && configCtrl_ != nullptr) {
        configCtrl_->setChanged(true);
    }
    refreshWeek();
    if (eventsChanged) {
        eventsChanged();
    }
}

void CtrlPluginCalendarWeek::refreshWeek()
{
    // Before the first setDate there is no week to fill. Unlike setDate, this keeps the dates, the
    // labels and the view's selection.
    if (model_.dates.size() != 7) {
        return;
    }
    kova::TDateTime to = model_.dates.back();
    to.encodeDateTime(static_cast<uint16_t>(to.year()), static_cast<uint16_t>(to.month()),
                      static_cast<uint16_t>(to.day()), 23, 59, 59, 0);
    fillWeek(model_.dates.front(), to);
}

void CtrlPluginCalendarWeek::editEvent(int id, int key, const std::string& summary)
{
    if (calendar_ == nullptr || calendar_->events.empty()) {
        return;
    }
    Event* found = nullptr;
    // The key decides when it is a valid index. Otherwise the first event with the id is taken or,
    // for an id of -1, the first with exactly this summary, case included.
    if (key >= 0 && static_cast<size_t>(key) < calendar_->events.size()) {
        found = &calendar_->events[static_cast<size_t>(key)];
    } else {
        for (Event& event : calendar_->events) {
            if (id == -1 ? event.summary == summary : event.id == id) {
                found = &event;
                break;
            }
        }
    }
    if (found == nullptr) {
        return;
    }
    const bool accepted = eventCtrl_.edit(*found);
    // A Delete marks the event deleted even when the values in the dialog did not pass: that deletion is a
    // change to save like any other.
    if (((accepted && found->changed) || found->deleted) && configCtrl_ != nullptr) {
        configCtrl_->setChanged(true);
    }
    if (accepted || found->deleted) {
        refreshWeek();
        if (eventsChanged) {
            eventsChanged();
        }
    }
}

void CtrlPluginCalendarWeek::summaryExists(const std::string& name, bool* exists) const
{
    // Without a calendar *exists is not written, so callers set it to false beforehand, as
    // newEventName and the event controller do.
    if (calendar_ == nullptr || exists == nullptr) {
        return;
    }
    bool found = false;
    for (const Event& event : calendar_->events) {
        if (pccwSameIgnoringCase(event.summary, name)) {
            found = true;
        }
    }
    *exists = found;
}

// Tries "New event", "New event1", "New event2" and so on until one is free; the list is finite,
// so the loop ends. The name must be free already, because the dialog's validation does not check
// a summary that the user leaves unchanged.
std::string CtrlPluginCalendarWeek::newEventName() const
{
    std::string name = "New event";
    for (int counter = 1;; ++counter) {
        bool exists = false;
        summaryExists(name, &exists);
        if (!exists) {
            return name;
        }
        name = "New event" + std::to_string(counter);
    }
}

std::string CtrlPluginCalendarWeek::dayLabel(const kova::TDateTime& date)
{
    const int weekday = date.dayOfWeek();
    const int month = date.month();
    // The tables start at 0 while dayOfWeek and month start at 1. A label reads like "Wednesday 15
    // May", without the year.
    const char* weekdayName = weekday >= 1 && weekday <= 7 ? kPccwWeekdays[weekday - 1] : "unknown";
    const char* monthName = month >= 1 && month <= 12 ? kPccwMonths[month - 1] : "unknown";
    return std::string(weekdayName) + " " + std::to_string(date.day()) + " " + monthName;
}

CtrlPluginCalendarDetail::CtrlPluginCalendarDetail(IPluginConfigCtrl* configCtrl, IPluginCalendarMacroCtrl& macroCtrl,
                                                   vms_common::kova_core::plugin::Calendar* calendar)
    : week_(configCtrl, macroCtrl)
{
    view_.addWidget(&week_.view());
    week_.setCalendar(calendar);
}

CtrlPluginCalendarDetail::~CtrlPluginCalendarDetail()
{
    // The week's view is a member of week_, not owned by the container, so it is taken out and
    // left without a parent before both are destroyed.
    view_.removeWidget(&week_.view());
    week_.view().setParent(nullptr);
}

void CtrlPluginCalendarDetail::setModel(PluginCalendarModel* model)
{
    model_ = model;
    refresh();
}

void CtrlPluginCalendarDetail::setActive(bool active)
{
    view_.setVisible(active);
    if (active) {
        // The selected date may have changed while the screen was hidden, so the week is filled
        // again before its view is shown.
        refresh();
    }
    week_.view().setVisible(active);
}

void CtrlPluginCalendarDetail::refresh()
{
    // Goes through setDate, so each refresh also clears the selection in the week view. Until a
    // model is set there is no date and the week stays as it is.
    if (model_ != nullptr) {
        week_.setDate(model_->selectedDate);
    }
}
