// The controller of the setup's "Calendar" page: it owns the page's model (the selected server's weekly
// profile calendar) and view, keeps the calendar as last taken from the server or last saved so that the
// page can be reverted, tracks unsaved changes and reports them to the settings bar, and reports the choice
// of a profile to the setup root controller.
//
//   CalendarCtrl calendar([](CalendarModel& model) { return std::make_unique<WeekCalendarView>(model); });
//   calendar.modifiedChanged = [&](bool modified) { bar.enableSave(modified); };
//   calendar.activate();
//   calendar.setServer(&server->Lists());       // its calendar becomes the saved text
//   calendar.setCalendarText(textFromServer);   // a calendar the server reports
//   calendar.setActive(true);                   // the tab is shown
//   calendar.save();  send(calendar.savedText());
//
// UI thread only.
#pragma once

#include "client/admin/calendar/calendar_view.h"

#include <functional>
#include <memory>
#include <string>

class CalendarModel;

namespace vms_common::kova_core {
class TProfileList;
}
namespace vms_common::kova_core_client {
class KovaServerLists;
}

class CalendarCtrl {
public:
    using ViewFactory = std::function<std::unique_ptr<CalendarView>(CalendarModel& model)>;

    // Creates the model, then the view on it.
    explicit CalendarCtrl(const ViewFactory& makeView);
    ~CalendarCtrl();
    CalendarCtrl(const CalendarCtrl&) = delete;
    CalendarCtrl& operator=(const CalendarCtrl&) = delete;

    // The selected server's lists (null: no server). Its calendar becomes the saved text; a server without
    // a calendar, or none, leaves no saved text, so a revert never brings back another server's calendar.
    void setServer(const vms_common::kova_core_client::KovaServerLists* serverLists);
    void setProfiles(std::shared_ptr<vms_common::kova_core::TProfileList> profiles);
    // A calendar the server reported for the selected server: on an unmodified page it is shown and
    // becomes the saved text; a page with unsaved changes keeps them.
    void setCalendarText(const std::string& text);
    // Hides the view, reloads the model and connects the view's events; once.
    void activate();
    void setActive(bool on);
    // The model's calendar becomes the saved text; the page is unmodified.
    void save();
    // Only when modified: the saved text back into the model; the page is unmodified.
    void revert();

    bool isModified() const { return modified; }
    bool isActive() const { return active; }
    bool isProfilesReady() const { return profilesReady; }
    const std::string& savedText() const { return saved; }
    CalendarModel& calendarModel() { return *model; }
    CalendarView& calendarView() { return *view; }

    // The settings bar's: the page has (true) unsaved changes; called only while active.
    std::function<void(bool modified)> modifiedChanged;
    // The root controller's: the chosen profile's index in the list (-1: not in it); only while active.
    std::function<void(int profileIndex)> profileSelected;

private:
    void markModified();

    std::unique_ptr<CalendarModel> model;
    std::unique_ptr<CalendarView> view;
    const vms_common::kova_core_client::KovaServerLists* serverLists = nullptr;  // Not owned.
    std::string saved;
    bool profilesReady = false;
    bool modified = false;
    bool active = false;
};
