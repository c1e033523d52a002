// Edits one event of the calendar plug-in at a time in the event dialog: converts the event into the
// dialog's model and back, runs the dialog, marks the event changed or deleted, and refuses a summary that
// another event of the calendar has already (the summary names the event's macros).
//
//   CtrlPluginCalendarEvent ctrl(macroCtrl);
//   ctrl.summaryCheck = [&](const std::string& summary, bool* exists) { *exists = taken(summary); };
//   if (ctrl.edit(event)) redraw();          // accepted and valid: the event holds the dialog's values
//
// The event's texts (starttime, endtime, until) are not touched: the day values are, and the request that
// posts the event writes them as text. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "client/plugins/calendar/plugin_calendar_event_dialog.h"
#include "client/plugins/calendar/plugin_calendar_models.h"
#include "common/macros/plugin_calendar.h"

class CtrlPluginCalendarEvent {
public:
    using SummaryCheck = std::function<void(const std::string& summary, bool* exists)>;

    // The macro controller is not owned and outlives the controller.
    explicit CtrlPluginCalendarEvent(IPluginCalendarMacroCtrl& macroCtrl);
    ~CtrlPluginCalendarEvent();
    CtrlPluginCalendarEvent(const CtrlPluginCalendarEvent&) = delete;
    CtrlPluginCalendarEvent& operator=(const CtrlPluginCalendarEvent&) = delete;

    // Runs the dialog on the event. The deleted mark follows the dialog's Delete whatever else happens;
    // true only when Save or Delete closed it and the values are valid: the event then holds them (Save
    // also sets the changed mark).
    bool edit(vms_common::kova_core::plugin::Event& event);
    // The event into the model, notifying after each field.
    void fromEvent(const vms_common::kova_core::plugin::Event& event);
    // The model into the event.
    void toEvent(vms_common::kova_core::plugin::Event& event) const;
    // The dialog's current message: "Summary name already exists" for a changed summary that the check
    // finds, else the values' own validation.
    std::string validate() const;

    PluginCalendarEventDialog& dialog() { return dialog_; }
    const PluginCalendarEventModel& model() const { return model_; }

    // Set by the owner; unset: summaries are not compared.
    SummaryCheck summaryCheck;

private:
    PluginCalendarEventDialog dialog_;
    PluginCalendarEventModel model_;
};
