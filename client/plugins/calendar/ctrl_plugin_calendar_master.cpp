/*
 * Builds a column of consecutive month views and keeps one selected day across them. A click goes
 * from the month's view to onDaySelected, which stores the day in the month's model, and from
 * there through dayClicked to the column, which clears the other months and writes the shared
 * selectedDate. Paging, and resizing when it alters the number of months, go through rebuild,
 * which lays the months out from firstDate_ and settles the selection again. Without a model the
 * column builds no months.
 */
#include "client/plugins/calendar/ctrl_plugin_calendar_master.h"

#include <cmath>
#include <cstring>

#include "common/platform/platform_locale.h"

namespace {

constexpr const char* kPccmMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};

kova::TDateTime pccmDate(int year, int month, int day)
{
    kova::TDateTime date;
    date.encodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day));
    return date;
}

// Months counted from year 0, so that neighbours differ by one also across a new year.
int pccmMonthIndex(int year, int month)
{
    // December 2023 gives 24287 and January 2024 gives 24288.
    return year * 12 + month - 1;
}

}  // namespace

CtrlPluginCalendarMonth::CtrlPluginCalendarMonth() : view_(std::make_unique<PluginCalendarMonthView>())
{
    view_->setModel(&model_);
    view_->selectionChangedHandler = [this] { onDaySelected(); };
}

CtrlPluginCalendarMonth::~CtrlPluginCalendarMonth()
{
    // The handler goes first, so that nothing the detaching sets off can reach onDaySelected. The
    // model is detached because model_ is declared after view_ and is destroyed before it.
    view_->selectionChangedHandler = nullptr;
    view_->setParent(nullptr);
    view_->setModel(nullptr);
}

// Leaves the model's selectedDay alone, which is why refreshMarks can load the same month again
// without losing the selection. A month taken from the spare list therefore arrives with its old
// day until rebuild selects or clears it.
void CtrlPluginCalendarMonth::load(const kova::TDateTime& date, const vms_common::kova_core::plugin::Calendar* calendar)
{
    date_ = date;
    const kova::TDateTime today = kova::TDateTime::now();
    const int year = date.year();
    const int month = date.month();
    std::vector<PluginCalendarDay> days;
    for (int day = 1; day <= date.daysInMonth(); ++day) {
        PluginCalendarDay cell;
        cell.date = pccmDate(year, month, day);
        cell.day = cell.date.day();
        cell.dayOfWeek = cell.date.dayOfWeek();
        cell.hasEvent =
            calendar != nullptr &&
            calendar->hasEventOn(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day));
        cell.isToday = today.year() == year && today.month() == month && today.day() == day;
        days.push_back(cell);
    }
    // The views are held back until the days, the names and the year belong to the same month,
    // then told once.
    model_.notificationsBlocked = true;
    model_.mondayFirst = vexor::platform::firstDayOfWeek() == 2;
    model_.days = std::move(days);
    // The keys are dayOfWeek numbers, where 1 is Sunday, and stay the same whichever day starts
    // the week; mondayFirst carries that choice.
    model_.weekdayNames = {{1, "Su"}, {2, "Mo"}, {3, "Tu"}, {4, "We"}, {5, "Th"}, {6, "Fr"}, {7, "Sa"}};
    model_.monthName = kPccmMonthNames[month - 1];
    model_.year = year;
    model_.notificationsBlocked = false;
    model_.notifyViews();
}

void CtrlPluginCalendarMonth::select(int day)
{
    model_.selectedDay = day;
    model_.notifyViews();
}

void CtrlPluginCalendarMonth::clearSelection()
{
    select(-1);
}

kova::TDateTime CtrlPluginCalendarMonth::selectedDate() const
{
    if (model_.monthName.empty()) {
        return 0;
    }
    // The model keeps the month as a name, so its number is recovered by searching the same table
    // that load took the name from. A selectedDay of -1, as clearSelection leaves it, gives 0.
    for (int month = 1; month <= 12; ++month) {
        if (model_.monthName == kPccmMonthNames[month - 1]) {
            if (model_.selectedDay < 1 || model_.selectedDay > 31) {
                return 0;
            }
            return pccmDate(model_.year, month, model_.selectedDay);
        }
    }
    return 0;
}

void CtrlPluginCalendarMonth::setVisible(bool visible)
{
    view_->setVisible(visible);
}

void CtrlPluginCalendarMonth::onDaySelected()
{
    // The view selects whole week rows. A row that still holds the selected day keeps it, so that a day
    // chosen by the column (the 10th carried into the next month) is not moved to the row's first day.
    int day = view_->selectedDay().day;
    if (day > 0 && model_.selectedDay > 0 && view_->rowHoldsSelection(model_.selectedDay)) {
        day = model_.selectedDay;
    }
    // The day has to be in the model before dayClicked runs, because the column's onDayClicked
    // reads it from there.
    model_.selectedDay = day;
    model_.notifyViews();
    if (dayClicked) {
        dayClicked(this);
    }
}

CtrlPluginCalendarMaster::CtrlPluginCalendarMaster(const vms_common::kova_core::plugin::Calendar* calendar)
    : calendar_(calendar), firstDate_(kova::TDateTime::now())
{
    view_.hide();
}

CtrlPluginCalendarMaster::~CtrlPluginCalendarMaster()
{
    view_.resizedHandler = nullptr;
    view_.setModel(nullptr);
    // The views leave the column's container while their months still exist; clearing the lists
    // below destroys them.
    for (const auto& month : shown_) {
        view_.removeWidget(&month->view());
    }
    shown_.clear();
    spare_.clear();
}

void CtrlPluginCalendarMaster::setModel(PluginCalendarModel* model)
{
    model_ = model;
    view_.setModel(model);
    rebuild();
}

void CtrlPluginCalendarMaster::setActive(bool active)
{
    view_.setVisible(active);
    if (active) {
        view_.resizedHandler = [this] { updateMonthCount(); };
        rebuild();
        return;
    }
    view_.resizedHandler = nullptr;
    for (const auto& month : shown_) {
        month->setVisible(false);
    }
}

void CtrlPluginCalendarMaster::updateMonthCount()
{
    if (model_ == nullptr) {
        return;
    }
    int wanted = 1;
    if (!shown_.empty()) {
        const int height = shown_.front()->view().height();
        if (height > 0) {
            // With months 200 high, a height of 650 gives a ratio of 3.25 and three months, while
            // 604 gives 3.02, which is under the 0.04 margin, and so two. The height of the first
            // shown month stands for them all.
            const double ratio = static_cast<double>(view_.availableHeight()) / height;
            const int whole = static_cast<int>(std::floor(ratio));
            // A column that only just fits its months keeps one fewer, so that their frames are never cut.
            wanted = ratio - whole < 0.04 && whole > 1 ? whole - 1 : whole;
        }
    }
    // Most steps of a resize end here; without this check each one would rebuild the column.
    if (wanted == model_->monthCount) {
        return;
    }
    model_->monthCount = wanted;
    model_->notifyViews();
    rebuild();
}

void CtrlPluginCalendarMaster::changed()
{
    if (onChanged) {
        onChanged();
    }
}

void CtrlPluginCalendarMaster::refreshMarks()
{
    for (auto& month : shown_) {
        month->load(month->date(), calendar_);
    }
}

// Parks the shown months, lays out monthCount months from firstDate_, then settles the selection
// in this order: the model's selected date if its month is shown, the first day of the column if
// no earlier selection was found, or the same day in a month next to the earlier one.
void CtrlPluginCalendarMaster::rebuild()
{
    if (model_ == nullptr) {
        return;
    }
    kova::TDateTime previous = 0;
    for (auto& month : shown_) {
        // The earlier selection has to be read now, since the month may be reused and loaded with
        // another date further down.
        if (month->view().selectedDay().day > 0) {
            previous = month->selectedDate();
        }
        view_.removeWidget(&month->view());
        month->setVisible(false);
        spare_.push_back(std::move(month));
    }
    // The pointers left behind by the moves are null, so the list is emptied before it is filled
    // again.
    shown_.clear();

    bool found = false;
    for (int i = 0; i < model_->monthCount; ++i) {
        std::unique_ptr<CtrlPluginCalendarMonth> month;
        if (spare_.empty()) {
            month = std::make_unique<CtrlPluginCalendarMonth>();
        } else {
            month = std::move(spare_.back());
            spare_.pop_back();
        }
        month->view().setParent(&view_);
        // The first month keeps firstDate_ as it is, with its day; the later ones start on the
        // 1st, because each step goes to the first of the next month.
        kova::TDateTime date = firstDate_;
        for (int step = 0; step < i; ++step) {
            date = date.firstOfNextMonth();
        }
        month->model().navigationVisible = i == 0;
        month->model().notifyViews();
        month->dayClicked = [this](CtrlPluginCalendarMonth* clicked) { onDayClicked(clicked); };
        month->view().nextHandler = [this] { nextMonth(); };
        month->view().previousHandler = [this] { previousMonth(); };
        view_.addWidget(&month->view());
        month->load(date, calendar_);
        // The reference stays valid after the move, since only the pointer changes hands and the
        // month itself stays where it is.
        CtrlPluginCalendarMonth& shown = *month;
        shown_.push_back(std::move(month));
        shown.setVisible(true);

        const kova::TDateTime selected = model_->selectedDate;
        if (selected.value() > 0 && date.year() == selected.year() && date.month() == selected.month()) {
            shown.select(selected.day());
            // Writes the same day back without its time part.
            model_->selectedDate = pccmDate(selected.year(), selected.month(), selected.day());
            model_->notifyViews();
            changed();
            found = true;
        } else {
            shown.clearSelection();
        }
    }
    if (found || shown_.empty()) {
        return;
    }
    // No earlier day is known, as on the first build when the model's date lies outside the shown
    // months, so the 1st of the first month is taken.
    if (previous.value() <= 0) {
        CtrlPluginCalendarMonth& first = *shown_.front();
        first.select(1);
        model_->selectedDate = pccmDate(first.date().year(), first.date().month(), 1);
        model_->notifyViews();
        changed();
        return;
    }
    // With 31 January selected and the column moved on to start in February, February is one index
    // away and takes the 28th, or the 29th in a leap year. Going back works the same way with the
    // last shown month.
    const int previousIndex = pccmMonthIndex(previous.year(), previous.month());
    for (const auto& month : shown_) {
        const int index = pccmMonthIndex(month->date().year(), month->date().month());
        if (index == previousIndex + 1 || index == previousIndex - 1) {
            // The 31st carried into a 30-day month (or February) becomes that month's last day.
            const int day = std::min(previous.day(), month->date().daysInMonth());
            month->select(day);
            model_->selectedDate = pccmDate(month->date().year(), month->date().month(), day);
            model_->notifyViews();
            changed();
            return;
        }
    }
    // No shown month is next to the earlier one: selectedDate keeps its value and no day is
    // marked, but the listener still runs.
    changed();
}

void CtrlPluginCalendarMaster::nextMonth()
{
    firstDate_ = firstDate_.firstOfNextMonth();
    rebuild();
}

void CtrlPluginCalendarMaster::previousMonth()
{
    // Subtracting the day alone would reach the last day of the previous month; one more gives the
    // day before it, so 15 March becomes 27 February in a common year. The result is inside the
    // previous month for any starting day.
    firstDate_ = firstDate_ - (firstDate_.day() + 1);
    rebuild();
}

void CtrlPluginCalendarMaster::onDayClicked(CtrlPluginCalendarMonth* month)
{
    const int day = month->model().selectedDay;
    if (day <= 0 || model_ == nullptr) {
        return;
    }
    // Only one month may show a selection, because rebuild takes the earlier date from the months
    // that have one.
    for (const auto& other : shown_) {
        if (other.get() != month) {
            other->clearSelection();
        }
    }
    model_->selectedDate = pccmDate(month->date().year(), month->date().month(), day);
    model_->notifyViews();
    changed();
}
