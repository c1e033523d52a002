// The right side of the calendar screen: the week that holds the selected date, one entry for every
// occurrence of an event that begins on one of its days, and the adding and opening of events from it.
// CtrlPluginCalendarWeek owns the week view, its model and the event controller and edits the calendar
// copy; CtrlPluginCalendarDetail holds it in the detail container and follows the selected date.
//
//   CtrlPluginCalendarDetail detail(&configCtrl, macroCtrl, &calendar);
//   detail.setModel(&screenModel);           // the week of screenModel.selectedDate
//   detail.refresh();                        // again, after the date or the calendar changed
//
// Edits change only the calendar copy and its marks and set the change flag; nothing is sent until the
// calendar controller saves. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/plugins/calendar/ctrl_plugin_calendar_event.h"
#include "client/plugins/calendar/plugin_calendar_containers.h"
#include "client/plugins/calendar/plugin_calendar_models.h"
#include "client/plugins/calendar/plugin_calendar_week_view.h"
#include "client/plugins/plugin_config_ctrl.h"
#include "common/macros/plugin_calendar.h"

class CtrlPluginCalendarWeek {
public:
    // Neither is owned; both outlive the controller. configCtrl may be null.
    CtrlPluginCalendarWeek(IPluginConfigCtrl* configCtrl, IPluginCalendarMacroCtrl& macroCtrl);
    ~CtrlPluginCalendarWeek();
    CtrlPluginCalendarWeek(const CtrlPluginCalendarWeek&) = delete;
    CtrlPluginCalendarWeek& operator=(const CtrlPluginCalendarWeek&) = delete;

    // The calendar copy (not owned; null: none) whose events are shown and edited.
    void setCalendar(vms_common::kova_core::plugin::Calendar* calendar) { calendar_ = calendar; }
    // Shows the week that holds the date, beginning on the locale's first weekday.
    void setDate(const kova::TDateTime& date);
    // Lists the occurrences that begin on the days from `from` while `to` is later.
    void fillWeek(const kova::TDateTime& from, const kova::TDateTime& to);
    // A new event over the selected slots, appended when the dialog accepts it; the week then shows it.
    void addEvent();
    // Opens the event with that client-side key (its place in the calendar), else the first with that id
    // (id -1: the first with that summary).
    void editEvent(int id, int key, const std::string& summary);
    // Whether an event of the calendar, deleted or not, has the summary in any letter case; unchanged
    // without a calendar.
    void summaryExists(const std::string& name, bool* exists) const;
    // "New event", or "New event1", "New event2", ... when taken.
    std::string newEventName() const;
    // "Monday 5 May".
    static std::string dayLabel(const kova::TDateTime& date);

    PluginCalendarWeekView& view() { return view_; }
    PluginCalendarWeekModel& model() { return model_; }
    CtrlPluginCalendarEvent& eventCtrl() { return eventCtrl_; }

    // Run after an event was added, changed or deleted, once the week shows it; the month column's event
    // marks follow it at once.
    std::function<void()> eventsChanged;

private:
    // Lists the shown week's occurrences again, after an edit.
    void refreshWeek();

    IPluginConfigCtrl* configCtrl_;  // Not owned.
    PluginCalendarWeekView view_;
    PluginCalendarWeekModel model_;
    CtrlPluginCalendarEvent eventCtrl_;
    vms_common::kova_core::plugin::Calendar* calendar_ = nullptr;  // Not owned.
};

class CtrlPluginCalendarDetail {
public:
    // None is owned; all outlive the controller.
    CtrlPluginCalendarDetail(IPluginConfigCtrl* configCtrl, IPluginCalendarMacroCtrl& macroCtrl,
                             vms_common::kova_core::plugin::Calendar* calendar);
    ~CtrlPluginCalendarDetail();

    // Not owned; shows the week of its selected date.
    void setModel(PluginCalendarModel* model);
    void setActive(bool active);
    // Shows the week of the model's selected date.
    void refresh();

    PluginCalendarDetailView& view() { return view_; }
    CtrlPluginCalendarWeek& week() { return week_; }

private:
    PluginCalendarDetailView view_;
    PluginCalendarModel* model_ = nullptr;  // Not owned.
    CtrlPluginCalendarWeek week_;
};
