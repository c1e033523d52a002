// The month column of the calendar screen: as many consecutive months as fit its height, today and the
// days with events marked, the previous and next buttons on the first month, and the selected day, which
// lives in the screen's PluginCalendarModel and survives rebuilds (moved into an adjacent month when its
// own month leaves the column).
//
//   CtrlPluginCalendarMaster column(&calendar);
//   column.onChanged = [&] { week.showWeekOf(model.selectedDate); };
//   column.setModel(&model);
//   column.setActive(true);                  // builds the months; later resizes choose their number
//
// Month controllers are kept in a spare list when they leave the column and reused. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "client/plugins/calendar/plugin_calendar_containers.h"
#include "client/plugins/calendar/plugin_calendar_models.h"
#include "client/plugins/calendar/plugin_calendar_month_view.h"
#include "common/macros/plugin_calendar.h"

// One month of the column.
class CtrlPluginCalendarMonth {
public:
    CtrlPluginCalendarMonth();
    ~CtrlPluginCalendarMonth();
    CtrlPluginCalendarMonth(const CtrlPluginCalendarMonth&) = delete;
    CtrlPluginCalendarMonth& operator=(const CtrlPluginCalendarMonth&) = delete;

    // Fills the model with the month of the date: its days, today (the local date), the days on which an
    // event that is not deleted occurs (none without a calendar), the week start of the user's locale.
    void load(const kova::TDateTime& date, const vms_common::kova_core::plugin::Calendar* calendar);
    // Sets the selected day and notifies; clearSelection writes -1.
    void select(int day);
    void clearSelection();
    // The selected day of the shown month at 00:00; 0 without a month or a day.
    kova::TDateTime selectedDate() const;
    void setVisible(bool visible);

    PluginCalendarMonthView& view() { return *view_; }
    PluginCalendarMonthModel& model() { return model_; }
    const kova::TDateTime& date() const { return date_; }

    // Run after the view's selection changed; set by the column.
    std::function<void(CtrlPluginCalendarMonth*)> dayClicked;

private:
    void onDaySelected();

    std::unique_ptr<PluginCalendarMonthView> view_;
    PluginCalendarMonthModel model_;
    kova::TDateTime date_ = 0;
};

class CtrlPluginCalendarMaster {
public:
    // The calendar is not owned and outlives the column; it may be null.
    explicit CtrlPluginCalendarMaster(const vms_common::kova_core::plugin::Calendar* calendar);
    ~CtrlPluginCalendarMaster();
    CtrlPluginCalendarMaster(const CtrlPluginCalendarMaster&) = delete;
    CtrlPluginCalendarMaster& operator=(const CtrlPluginCalendarMaster&) = delete;

    // Not owned; outlives the column. Rebuilds.
    void setModel(PluginCalendarModel* model);
    // Shows the column and follows its resizes, or hides it and its months.
    void setActive(bool active);
    void rebuild();
    // Chooses the number of months from the column's height; rebuilds when it changes.
    void updateMonthCount();
    void nextMonth();
    void previousMonth();
    // Marks the event days of the shown months again from the calendar (after an edit), keeping the
    // months and the selection.
    void refreshMarks();

    PluginCalendarMasterView& view() { return view_; }
    const std::vector<std::unique_ptr<CtrlPluginCalendarMonth>>& shownMonths() const { return shown_; }
    size_t spareCount() const { return spare_.size(); }

    // Run every time the column sets the selected date.
    std::function<void()> onChanged;

private:
    void onDayClicked(CtrlPluginCalendarMonth* month);
    void changed();

    const vms_common::kova_core::plugin::Calendar* calendar_;  // Not owned.
    PluginCalendarMasterView view_;
    PluginCalendarModel* model_ = nullptr;  // Not owned.
    std::vector<std::unique_ptr<CtrlPluginCalendarMonth>> shown_;
    std::vector<std::unique_ptr<CtrlPluginCalendarMonth>> spare_;
    // A date inside the first shown month.
    kova::TDateTime firstDate_;
};
