#include "client/plugins/calendar/ctrl_plugin_calendar.h"

#include "client/plugins/plugin_api.h"
#include "common/system/logger/log_entry.h"

namespace {

using vms_common::kova_core::plugin::Calendar;
using vms_common::kova_core::plugin::Event;

// The refused events come back into the fresh calendar, so that their marks survive the read and the next
// save sends them again: a new one is appended, a stored one replaces the plug-in's version of it.
void pccKeepRefused(Calendar& calendar, const std::vector<Event>& refused)
{
    for (const Event& event : refused) {
        bool placed = false;
        if (event.id != 0) {
            for (Event& stored : calendar.events) {
                if (stored.id == event.id) {
                    stored = event;
                    placed = true;
                    break;
                }
            }
        }
        if (!placed) {
            calendar.events.push_back(event);
        }
    }
}

}  // namespace

CtrlPluginCalendar::CtrlPluginCalendar(kova::PluginApi& api, IPluginConfigCtrl& configCtrl,
                                       IPluginCalendarMacroCtrl& macroCtrl)
    : api_(api), master_(&calendar_), detail_(&configCtrl, macroCtrl, &calendar_)
{
    view_.addMaster(&master_.view());
    view_.addDetail(&detail_.view());
    master_.setModel(&model_);
    detail_.setModel(&model_);
    master_.onChanged = [this] { detail_.refresh(); };
    detail_.week().eventsChanged = [this] { master_.refreshMarks(); };
    model_.monthCount = 1;
    model_.notifyViews();
    view_.hide();
}

CtrlPluginCalendar::~CtrlPluginCalendar()
{
    alive_.reset();
    master_.onChanged = nullptr;
    detail_.week().eventsChanged = nullptr;
    master_.view().setParent(nullptr);
    detail_.view().setParent(nullptr);
}

void CtrlPluginCalendar::read(const char* command, bool redraw, std::function<void()> after,
                              std::shared_ptr<const std::vector<Event>> keep)
{
    std::weak_ptr<bool> alive = alive_;
    const std::string name = command;
    api_.getCalendar(
        kGetCalendarPath,
        [this, alive, redraw, after, keep](const Calendar& calendar) {
            if (alive.expired()) {
                return;
            }
            calendar_.id = calendar.id;
            calendar_.type = calendar.type;
            calendar_.href = calendar.href;
            calendar_.events = calendar.events;
            if (keep) {
                pccKeepRefused(calendar_, *keep);
            }
            if (redraw) {
                master_.rebuild();
                detail_.refresh();
            }
            if (after) {
                after();
            }
        },
        [alive, name, after](int status) {
            if (alive.expired()) {
                return;
            }
            Error entry(0);
            entry.cmd(name).add("status", status);
            if (after) {
                after();
            }
        });
}

void CtrlPluginCalendar::setActive(bool active)
{
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active) {
        read("revert", true, nullptr, nullptr);
    }
    view_.setVisible(active);
    master_.setActive(active);
    detail_.setActive(active);
}

void CtrlPluginCalendar::revert()
{
    read("revert", true, nullptr, nullptr);
}

void CtrlPluginCalendar::save(SaveDone done)
{
    std::vector<Event> deleted;
    std::vector<Event> updated;
    std::vector<Event> added;
    for (const Event& event : calendar_.events) {
        // One list per event: an event the plug-in never stored has nothing to delete or update, and a
        // deleted one is neither updated nor added.
        if (event.deleted) {
            if (event.id != 0) {
                deleted.push_back(event);
            }
        } else if (event.id == 0) {
            added.push_back(event);
        } else if (event.changed) {
            updated.push_back(event);
        }
    }
    auto state = std::make_shared<std::vector<Event>>();
    for (const auto& list : {std::make_pair(kDeletePath, &deleted), std::make_pair(kUpdatePath, &updated),
                             std::make_pair(kAddPath, &added)}) {
        for (const Event& event : *list.second) {
            api_.postCalendarEvent(
                list.first, event, [] {}, [state, event](int) { state->push_back(event); });
        }
    }
    // The client answers in call order, so the read's answer comes after every post's.
    read(
        "save", true,
        [state, done] {
            if (done) {
                done(state->empty());
            }
        },
        state);
}
