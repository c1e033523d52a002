/*
 * Converts an event to the dialog's numeric model and back around one run of the dialog. edit
 * loads model_ through fromEvent, lends it to the dialog, and after an accepted run copies the
 * dialog's values into model_ so that toEvent can write them out. validate, installed as the
 * dialog's validator, compares the dialog's values with model_, so model_ has to stand for the
 * event as it was opened while the dialog runs.
 */
#include "client/plugins/calendar/ctrl_plugin_calendar_event.h"

#include <string_view>

namespace {

using vms_common::kova_core::plugin::Event;

// Indexed by the model's frequency minus one, so the order has to match the numbers from
// pcceFrequency: "monthly" is read as 3 and written back from index 2.
constexpr const char* kPcceFrequencies[] = {"daily", "weekly", "monthly", "yearly"};

int pcceFrequency(const std::string& text)
{
    if (text == "weekly") {
        return 2;
    }
    if (text == "monthly") {
        return 3;
    }
    if (text == "yearly") {
        return 4;
    }
    // "daily" ends up here, and so does every text not matched above, including an empty one.
    return 1;
}

// Only the pieces that are exactly one weekday digit count.
std::vector<int> pcceWeekdays(const std::string& pattern)
{
    std::vector<int> weekdays;
    size_t begin = 0;
    // The <= lets an empty pattern, or one ending in a comma, yield a last empty piece; begin then
    // passes the size and the loop ends. "2,4,12" gives 2 and 4, and the "0" that toEvent writes
    // for a rule that is not weekly gives no weekdays.
    while (begin <= pattern.size()) {
        size_t end = pattern.find(',', begin);
        if (end == std::string::npos) {
            end = pattern.size();
        }
        const std::string_view piece(pattern.data() + begin, end - begin);
        if (piece.size() == 1 && piece[0] >= '1' && piece[0] <= '7') {
            weekdays.push_back(piece[0] - '0');
        }
        begin = end + 1;
    }
    return weekdays;
}

std::string pccePattern(const std::vector<int>& weekdays)
{
    std::string pattern;
    for (int weekday : weekdays) {
        if (weekday < 1 || weekday > 7) {
            continue;
        }
        if (!pattern.empty()) {
            pattern += ',';
        }
        pattern += static_cast<char>('0' + weekday);
    }
    return pattern;
}

}  // namespace

CtrlPluginCalendarEvent::CtrlPluginCalendarEvent(IPluginCalendarMacroCtrl& macroCtrl) : dialog_(macroCtrl)
{
    dialog_.validator = [this] { return validate(); };
}

CtrlPluginCalendarEvent::~CtrlPluginCalendarEvent()
{
    // model_ is declared after dialog_ and therefore destroyed before it, so the dialog has to let
    // go of the pointer here.
    dialog_.validator = nullptr;
    dialog_.setModel(nullptr);
}

void CtrlPluginCalendarEvent::fromEvent(const Event& event)
{
    model_.summary = event.summary;
    model_.notifyViews();
    model_.start = event.startDayCount;
    model_.end = event.endDayCount;
    model_.notifyViews();
    model_.interval = event.rule.interval;
    model_.notifyViews();
    model_.frequency = pcceFrequency(event.rule.frequency);
    model_.notifyViews();
    model_.weekdays = pcceWeekdays(event.rule.pattern);
    model_.notifyViews();
    // A positive count wins when the rule also has an until day. rangeEnd becomes 3 for a count, 2
    // for an until day and 1 for neither; the fields not in use still get starting values, a count
    // of 1 or the day after the event's end.
    if (event.rule.count > 0) {
        model_.rangeEnd = 3;
        model_.count = event.rule.count;
        model_.until = model_.end + 1;
    } else if (event.rule.untilDayCount > 0) {
        model_.rangeEnd = 2;
        model_.count = 1;
        model_.until = event.rule.untilDayCount;
    } else {
        model_.rangeEnd = 1;
        model_.count = 1;
        model_.until = model_.end + 1;
    }
    model_.notifyViews();
    model_.action = 0;
    model_.notifyViews();
}

void CtrlPluginCalendarEvent::toEvent(Event& event) const
{
    event.summary = model_.summary;
    event.startDayCount = model_.start.value();
    event.endDayCount = model_.end.value();
    event.rule.interval = model_.interval;
    event.rule.frequency = model_.frequency >= 1 && model_.frequency <= 4 ? kPcceFrequencies[model_.frequency - 1] : "";
    event.rule.pattern = model_.frequency == 2 ? pccePattern(model_.weekdays) : "0";
    // Clearing both limits first means that at most one of them is set afterwards, so a limit from
    // the event's earlier rule cannot survive a change of rangeEnd.
    event.rule.count = 0;
    event.rule.untilDayCount = 0;
    if (model_.rangeEnd == 2) {
        event.rule.untilDayCount = model_.until.value();
    } else if (model_.rangeEnd == 3) {
        event.rule.count = model_.count;
    }
    if (model_.action == 1) {
        event.changed = true;
    }
}

bool CtrlPluginCalendarEvent::edit(Event& event)
{
    fromEvent(event);
    dialog_.setModel(&model_);
    const bool accepted = dialog_.execute(event.isNew);
    const PluginCalendarEventModel values = dialog_.values();
    event.deleted = values.action == 2;
    bool result = false;
    if (accepted && values.validate().empty()) {
        model_ = values;
        toEvent(event);
        result = true;
    }
    dialog_.setModel(nullptr);
    return result;
}

std::string CtrlPluginCalendarEvent::validate() const
{
    const PluginCalendarEventModel values = dialog_.values();
    // A summary left as it was loaded skips the check, since an event already in the calendar
    // would be found under its own name.
    if (summaryCheck && values.summary != model_.summary) {
        bool exists = false;
        summaryCheck(values.summary, &exists);
        if (exists) {
            return PluginCalendarEventDialog::kDuplicateSummary;
        }
    }
    return values.validate();
}
