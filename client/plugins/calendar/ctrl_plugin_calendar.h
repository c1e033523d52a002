// The controller behind the plugins page's "calendar" tab: the one client-side copy of the calendar
// plug-in's calendar, the screen built over it (months on the left, the week of the selected day on the
// right), its reading on activation and on revert, and its saving as deleted, changed and new events
// followed by a fresh read.
//
//   CtrlPluginCalendar calendar(api, configCtrl, macroCtrl);
//   tabs.addTab(&calendar.view(), "calendar");
//   calendar.setActive(true);                // reads the calendar
//   calendar.save([&](bool accepted) { if (accepted) configCtrl.setChanged(false); });
//
// Nothing reaches the plug-in before save. Replies that arrive after the controller is gone are dropped.
// UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "client/plugins/calendar/ctrl_plugin_calendar_master.h"
#include "client/plugins/calendar/ctrl_plugin_calendar_week.h"
#include "client/plugins/calendar/plugin_calendar_containers.h"
#include "client/plugins/calendar/plugin_calendar_models.h"
#include "client/plugins/plugin_config_ctrl.h"
#include "common/macros/plugin_calendar.h"

namespace kova {
class PluginApi;
}

class CtrlPluginCalendar {
public:
    static constexpr const char* kGetCalendarPath = "/plugins/voverir/getcalendar";
    static constexpr const char* kDeletePath = "/plugins/voverir/deleteevent";
    static constexpr const char* kUpdatePath = "/plugins/voverir/updateevent";
    static constexpr const char* kAddPath = "/plugins/voverir/addevent";

    // accepted: every post of the save was accepted by the plug-in manager.
    using SaveDone = std::function<void(bool accepted)>;

    // None is owned; all outlive the controller. Does not contact the plug-in manager.
    CtrlPluginCalendar(kova::PluginApi& api, IPluginConfigCtrl& configCtrl, IPluginCalendarMacroCtrl& macroCtrl);
    ~CtrlPluginCalendar();
    CtrlPluginCalendar(const CtrlPluginCalendar&) = delete;
    CtrlPluginCalendar& operator=(const CtrlPluginCalendar&) = delete;

    // Shows or hides the screen; becoming active reads the calendar.
    void setActive(bool active);
    bool isActive() const { return active_; }
    // Reads the calendar again, dropping the local changes, and redraws once it arrives.
    void revert();
    // Posts the deleted events (already stored), then the changed ones (stored, not deleted), then the new
    // ones (not deleted), each event once, then reads the calendar; done runs after that read (either
    // way), with whether every post was accepted. A refused post keeps its marks, so the next save sends
    // it again.
    void save(SaveDone done = nullptr);

    PluginCalendarView& view() { return view_; }
    const vms_common::kova_core::plugin::Calendar& calendar() const { return calendar_; }
    vms_common::kova_core::plugin::Calendar& calendar() { return calendar_; }
    PluginCalendarModel& model() { return model_; }
    CtrlPluginCalendarMaster& master() { return master_; }
    CtrlPluginCalendarDetail& detail() { return detail_; }

private:
    // redraw: rebuild the months and the week once the reply is in; keep: events (with their marks) put back
    // into the fresh calendar; after: run once the read ended either way.
    void read(const char* command, bool redraw, std::function<void()> after,
              std::shared_ptr<const std::vector<vms_common::kova_core::plugin::Event>> keep);

    kova::PluginApi& api_;
    vms_common::kova_core::plugin::Calendar calendar_;
    PluginCalendarView view_;
    PluginCalendarModel model_;
    CtrlPluginCalendarMaster master_;
    CtrlPluginCalendarDetail detail_;
    bool active_ = false;
    // Released first on destruction: replies still on their way find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
